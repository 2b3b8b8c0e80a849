#pragma once

#include "Engine/DayVoiceTarget.h"
#include "Platform/Foundation/WorkItem.h"
#include "UI/Bubble/BubblePanelContentView.h"

#include <QWidget>

#include <functional>
#include <optional>

class BubbleCardView;
class BubbleNotesStore;
class MainQueue;
class WindowActivation;
class Workspace;

// The notes panel's window: floats above other windows and is shown without activation. It
// takes the keyboard only while an editor in it is in use, remembering the window that had it
// and handing it back afterwards.
class BubblePanel : public QWidget
{
    Q_OBJECT

public:
    struct Source
    {
        QString bundleID;
        QString name;
    };

    BubblePanel(BubbleNotesStore& store, MainQueue& mainQueue, Workspace& workspace, WindowActivation& activation,
        const BubblePanelContentView::DayViewFactory& dayViewFactory = {},
        const BubblePanelContentView::AppIconLookup& appIcon = {});
    ~BubblePanel() override;

    BubblePanelContentView& notesView() const { return *m_notesView; }

    std::function<void()> onEmpty;
    std::function<void(const QString&, const std::optional<QString>&, const std::optional<QString>&)> onNoteComposed;
    // Image notes from the composer, with the text and the source application of typed notes.
    std::function<void(
        const QList<QByteArray>&, const QString&, const std::optional<QString>&, const std::optional<QString>&)>
        onImagesComposed;
    std::function<void()> onCloseRequested;
    std::function<void(DayVoiceTarget)> onRequestDayVoice;
    std::function<void()> onRequestSettings;
    std::function<void(bool)> onCollapsedChange;
    std::function<void(BubbleCardView&, QPoint, bool)> onCardDragEnded;

    void borrowKeyboard();
    void returnKeyboard();
    // Sets the origin, kept inside the available area of the screen under the window's centre.
    void moveClamped(QPoint point);
    std::optional<Source> frontmostSource() const;
    const std::optional<Source>& composerSource() const { return m_composerSource; }
    const std::optional<quint64>& windowToRestore() const { return m_windowToRestore; }

Q_SIGNALS:
    void moved();

protected:
    void moveEvent(QMoveEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void resizeTo(QSize size);
    void setAcceptsFocus(bool accepts);

    MainQueue& m_mainQueue;
    Workspace& m_workspace;
    WindowActivation& m_activation;
    // For a double click's time after the panel shows, clicks in it where the pointer was are
    // the rest of the click that opened it (over the control window's button, say): dropped.
    bool m_takesClicks = true;
    QPoint m_openedAt;
    WorkItem m_clickGuard;
    BubblePanelContentView* m_notesView = nullptr;
    std::optional<quint64> m_windowToRestore;
    std::optional<Source> m_composerSource;
};
