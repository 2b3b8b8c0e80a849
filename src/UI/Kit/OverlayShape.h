#pragma once

#include <QObject>

class QWidget;

// Keeps a frameless, translucent floating window on every desktop and, where no compositing
// manager runs (its transparent pixels would show black), draws only its rounded form.
class OverlayShape final : public QObject
{
    Q_OBJECT

public:
    // Owned by `window`; `cornerRadius` half the side makes a circle.
    static void attach(QWidget& window, double cornerRadius);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    OverlayShape(QWidget& window, double cornerRadius);
    void applyShape();

    QWidget& m_window;
    double m_cornerRadius = 0;
};
