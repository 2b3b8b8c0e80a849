#pragma once

#include <QObject>
#include <QTimer>

// The one frame clock of an overlay: ticks at display rate while something moves and not at
// all otherwise, so an idle indicator costs nothing.
class HUDAnimationClock : public QObject
{
    Q_OBJECT

public:
    explicit HUDAnimationClock(QObject* parent = nullptr);

    void setRunning(bool running);
    bool isRunning() const { return m_timer.isActive(); }

Q_SIGNALS:
    void ticked();

private:
    QTimer m_timer;
};
