#pragma once

#include <QList>
#include <QRect>
#include <QSize>
#include <QWidget>

#include <optional>

class QScreen;

// The application's one regular window: a sidebar with the brand and the page area beside it
// (empty until the pages are built). Closing it only hides it; the same window is shown again.
class ControlWindow final : public QWidget
{
    Q_OBJECT

public:
    static constexpr QSize minimumContent {960, 620};

    explicit ControlWindow(QWidget* parent = nullptr);

    // The first size: the visible area less a margin, kept between the minimum and 1180 × 760.
    static QSize initialSize(const std::optional<QRect>& visibleArea);
    // Where a window at `frame` goes when it touches none of `areas` (else `frame` itself):
    // shrunk to fit `target` and moved inside it.
    static QRect onScreenFrame(const QRect& frame, const QList<QRect>& areas, const QRect& target);

    // Restores, raises and activates the window.
    void bringToFront();
    // After a display change: moves the window back onto a screen when it touches none.
    void ensureOnScreen();

    QWidget* pageArea() const { return m_pageArea; }

private:
    void buildUi();

    QWidget* m_pageArea = nullptr;
};
