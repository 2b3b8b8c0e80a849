#pragma once

#include <QScrollBar>

class QAbstractScrollArea;

// A slim scroll bar of a page: only a rounded thumb in the ink of the appearance it is drawn
// under, so it follows a change of appearance with the next repaint.
class ThemeScrollBar : public QScrollBar
{
    Q_OBJECT

public:
    explicit ThemeScrollBar(Qt::Orientation orientation, QWidget* parent = nullptr);

    // Gives `scroll` a vertical bar of this kind.
    static void installOn(QAbstractScrollArea& scroll);

protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    bool m_hovering = false;
};
