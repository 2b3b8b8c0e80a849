#pragma once

#include "Engine/DictationState.h"
#include "Engine/SpeechModelState.h"
#include "UI/HUD/HUDDockEdge.h"
#include "UI/HUD/HUDMode.h"
#include "UI/HUD/HUDPhase.h"
#include "UI/HUD/HUDStyle.h"

#include <QObject>
#include <QString>
#include <QUuid>

#include <optional>

// The indicator's state: written by the controller, drawn by the pill. Every setter that
// changes a value emits `changed`, after the value is stored. Main thread only.
class HUDModel : public QObject
{
    Q_OBJECT

public:
    explicit HUDModel(QObject* parent = nullptr);

    HUDPhase phase() const { return m_phase; }
    bool visible() const { return m_visible; }
    DictationState raw() const { return m_raw; }
    SpeechModelState speechModelState() const { return m_speechModelState; }
    HUDStyle style() const { return m_style; }
    HUDMode mode() const { return m_mode; }
    const std::optional<QString>& failureMessage() const { return m_failureMessage; }
    HUDDockEdge dockEdge() const { return m_dockEdge; }
    const std::optional<QUuid>& celebration() const { return m_celebration; }
    // A shortcut was pressed while the dictation is still on its way: the pill says what it is
    // busy with even where it otherwise shows no text.
    bool busyPressed() const { return m_busyPressed; }
    // The recording was started by a tap and ends with the next one (the desktop tells of no
    // hold of the key): the listening pill says so even where it otherwise shows no text.
    bool tapToStop() const { return m_tapToStop; }

    void setPhase(HUDPhase phase);
    void setVisible(bool visible);
    void setRaw(DictationState raw);
    void setSpeechModelState(SpeechModelState state);
    void setStyle(HUDStyle style);
    void setMode(HUDMode mode);
    void setFailureMessage(std::optional<QString> message);
    void setDockEdge(HUDDockEdge edge);
    void setCelebration(std::optional<QUuid> celebration);
    void setBusyPressed(bool pressed);
    void setTapToStop(bool tapToStop);

Q_SIGNALS:
    void changed();

private:
    template <typename T> bool assign(T& field, T value);

    HUDPhase m_phase = HUDPhase::hidden;
    bool m_visible = false;
    DictationState m_raw = DictationState::idle;
    SpeechModelState m_speechModelState = SpeechModelState::notStarted;
    HUDStyle m_style = HUDStyle::minimal;
    HUDMode m_mode = HUDMode::dictation;
    std::optional<QString> m_failureMessage;
    HUDDockEdge m_dockEdge = HUDDockEdge::bottom;
    std::optional<QUuid> m_celebration;
    bool m_busyPressed = false;
    bool m_tapToStop = false;
};
