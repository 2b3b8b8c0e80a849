#pragma once

#include <QList>
#include <QRectF>
#include <QRegion>
#include <QWidget>

class Clock;
class HUDModel;
class HUDView;
class PetSignals;

// The indicator's window: a fixed 320 × 108 frameless, translucent, always-on-top tool window
// on every desktop that never takes the focus. Only the pill (plus 4 px) takes the pointer;
// clicks anywhere else reach the windows below. The resting pill steps out of sight while one of
// the program's own windows (the control window, a sheet or dialog) lies under it, so it never
// strikes through their text.
class HUDPanel : public QWidget
{
    Q_OBJECT

public:
    HUDPanel(HUDModel& model, PetSignals& signals, Clock& clock);
    ~HUDPanel() override;

    HUDView& view() const { return *m_view; }

    // Shows the window above the others without activating it.
    void showWithoutActivating();
    void orderOut();
    bool isOnScreen() const { return isVisible(); }
    void moveTo(QPointF origin);
    // Lays the pill out at once (it reports its frame).
    void layoutNow();

    // While ignoring, no part of the window takes the pointer.
    void setIgnoresMouse(bool ignores);
    bool ignoresMouse() const { return m_ignoresMouse; }
    // The pill's frame; the input area is this grown by 4 px.
    void setInteractiveRect(const QRectF& rect);
    // What takes the pointer now, in window coordinates.
    QRegion inputRegion() const;

Q_SIGNALS:
    void stopClicked();
    void cancelClicked();
    void pillFrameChanged(const QRectF& pill);
    void dragWillBegin();
    void dragEnded();
    void moved();

protected:
    void moveEvent(QMoveEvent* event) override;
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void applyShapes();
    void refreshShelter();

    HUDView* m_view = nullptr;
    bool m_ignoresMouse = true;
    QRectF m_interactiveRect;
};
