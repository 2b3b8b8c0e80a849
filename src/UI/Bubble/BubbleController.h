#pragma once

#include "Engine/DayVoiceTarget.h"

#include <QByteArray>
#include <QIcon>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QUuid>

#include <functional>
#include <optional>

class BubbleBallPanel;
class BubbleCardView;
class BubbleDayView;
class BubbleNotesStore;
class BubblePanel;
class Clock;
class DailyGoalsStore;
class DayStore;
class MainQueue;
class NoteDragOut;
class WindowActivation;
class Workspace;

// Owns the notes shelf on the desktop: the panel and the ball, where they stand, and the
// store's shelf state. Everything from outside the shelf comes in through it. Main thread only.
class BubbleController : public QObject
{
    Q_OBJECT

public:
    struct Services
    {
        Clock& clock;
        MainQueue& mainQueue;
        Workspace& workspace;
        WindowActivation& activation;
        // Pastes cards dropped on other applications; none leaves dropped cards alone.
        NoteDragOut* dragOut = nullptr;
        // The applications' icons on the cards, as every other page shows them; none draws the glyph.
        std::function<QIcon(const QString& desktopId)> appIcon = {};
    };

    static constexpr int panelMarginRight = 40;
    static constexpr int panelMarginTop = 70;
    static constexpr int ballMarginRight = 16;

    BubbleController(BubbleNotesStore& store, DailyGoalsStore& goalsStore, DayStore& dayStore, Services services,
        QObject* parent = nullptr);
    ~BubbleController() override;
    Q_DISABLE_COPY(BubbleController)

    std::function<void(DayVoiceTarget)> onRequestDayVoice;
    std::function<void()> onRequestSettings;

    BubblePanel* panel() const;
    // The Day view of the open panel; none while no panel is open.
    BubbleDayView* dayView() const;
    BubbleBallPanel* ballPanel() const;
    // The day tab can keep an empty shelf up; never in this build.
    bool canFloatWithoutNotes() const;

    void present(
        const QString& transcript, const std::optional<QString>& appBundleID, const std::optional<QString>& appName);
    void setVisible(bool visible);
    void show();
    void setCollapsed(bool collapsed);
    void removeNote(const QUuid& id);
    void reset();
    void syncToStore();
    void handleScreensChanged();
    // Shows which Day target listens to the microphone; nothing while no panel is open.
    void setDayVoiceListening(std::optional<DayVoiceTarget> target);
    // Hands a finished Day dictation to the open panel's Day view; false when no panel is open.
    bool deliverDayTranscript(const QString& text, DayVoiceTarget target);
    // Image notes from a drop, in drop order; the caption goes to the first.
    void addImageNotes(const QList<QByteArray>& images, const QString& text, const std::optional<QString>& appBundleID,
        const std::optional<QString>& appName);

private:
    void showBall();
    void showSavedNotes();
    QWidget* makeDayView(QWidget* parent);
    void dayStoresChanged();
    void positionNotes(BubblePanel& panel);
    void positionBall(BubbleBallPanel& ball);
    void closePanel();
    void closeBall();
    void addCardAtTop(const QUuid& id);
    void cardDragEnded(BubbleCardView& card, QPoint point, bool accepted);

    BubbleNotesStore& m_store;
    DailyGoalsStore& m_goalsStore;
    DayStore& m_dayStore;
    Services m_services;
    QPointer<BubblePanel> m_panel;
    QPointer<BubbleBallPanel> m_ballPanel;
};
