#pragma once

#include "Engine/DictationMode.h"
#include "Engine/DictationState.h"
#include "Engine/SpeechModelState.h"
#include "Input/TalkMode.h"
#include "UI/Control/ControlPageServices.h"
#include "UI/Kit/CardPhotoBackground.h"
#include "UI/Theme/ThemeColor.h"

class HomePage;
class QLabel;
class QVariantAnimation;
class ShortcutKeycap;
class ThemeLabel;

// The first card of the everyday home page: whether dictation is ready, running or busy, the
// talk shortcut as a keycap that starts and stops a dictation, and what to do next.
class HomeShortcutCard final : public CardPhotoBackground
{
    Q_OBJECT

public:
    HomeShortcutCard(HomePage& page, const ControlPageServices& services, QWidget* parent = nullptr);

    static QString statusTitle(DictationState state, bool hotkeyReady, SpeechModelState speech);
    static ThemeColor statusColor(DictationState state, SpeechModelState speech);
    static QString modeTitle(DictationMode mode);
    static QString shortcutHint(DictationState state, TalkMode talkMode);
    // 196 to 236 with the page's width.
    static double minimumCardHeight(double layoutProgress);

    ThemeLabel* statusLabel() const { return m_status; }
    QWidget* statusDot() const { return m_dot; }
    ThemeLabel* modeLabel() const { return m_mode; }
    ShortcutKeycap* keycap() const { return m_keycap; }
    ThemeLabel* hintLabel() const { return m_hint; }
    ThemeColor borderColor() const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void refresh();

    HomePage& m_page;
    ControlPageServices m_services;
    QWidget* m_dot = nullptr;
    ThemeLabel* m_status = nullptr;
    ThemeLabel* m_mode = nullptr;
    ShortcutKeycap* m_keycap = nullptr;
    ThemeLabel* m_hint = nullptr;
    QVariantAnimation* m_hintFade = nullptr;
    bool m_wasRecording = false;
};
