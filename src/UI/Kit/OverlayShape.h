#pragma once

#include <QObject>

class QWidget;

// Keeps a frameless, translucent floating window on every desktop and, where no compositing
// manager runs (its transparent pixels would show black), draws only its rounded form. A window
// that never takes focus is also kept from the focus where the compositor would give it one.
class OverlayShape final : public QObject
{
    Q_OBJECT

public:
    enum class Focus { mayTake, never };

    // Owned by `window`; `cornerRadius` half the side makes a circle.
    static void attach(QWidget& window, double cornerRadius, Focus focus = Focus::mayTake);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    OverlayShape(QWidget& window, double cornerRadius, Focus focus);
    void applyShape();

    QWidget& m_window;
    double m_cornerRadius = 0;
    Focus m_focus = Focus::mayTake;
};
