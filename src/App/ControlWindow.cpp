/*
 * Builds a top-level window from two colour-filled panels: a sidebar of fixed width with the brand
 * at its top, and an empty page area that takes the remaining width. The constructor lays these
 * out, then sizes and centres the window on the primary screen. Later calls bring the window
 * forward or, after a display change, fetch it back onto a screen. The size and position rules are
 * static and work on plain rectangles.
 */
#include "App/ControlWindow.h"

#include "UI/Kit/BrandMark.h"
#include "UI/Theme/Theme.h"
#include "UI/Theme/ThemeColor.h"

#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QScreen>
#include <QVBoxLayout>

#include <algorithm>

namespace {

constexpr int kSidebarWidth = 232;
constexpr QSize kMaximumInitial {1180, 760};
// Used when no screen is known.
constexpr QSize kFallbackVisible {1280, 800};

// A panel that fills itself with one palette colour, so it follows the appearance.
class FilledPanel final : public QWidget
{
public:
    // Keeps the palette entry, not a finished colour; paintEvent() resolves it anew at each
    // painting, so a repaint is enough to pick up a changed appearance.
    FilledPanel(const ThemeColor& colour, QWidget* parent)
        : QWidget(parent)
        , m_colour(colour)
    {
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.fillRect(rect(), Theme::color(m_colour, this));
    }

private:
    ThemeColor m_colour;
};

} // namespace

ControlWindow::ControlWindow(QWidget* parent)
    : QWidget(parent, Qt::Window)
{
    setObjectName(QStringLiteral("controlWindow"));
    setWindowTitle(QStringLiteral("mirvane"));
    // The window must outlive its closing, since bringToFront() shows the same object again.
    setAttribute(Qt::WA_DeleteOnClose, false);
    buildUi();
    setMinimumSize(minimumContent);
    QScreen* screen = QGuiApplication::primaryScreen();
    resize(initialSize(screen ? std::optional<QRect>(screen->availableGeometry()) : std::nullopt));
    if (screen)
        move(screen->availableGeometry().center() - rect().center());
}

// A 1440 × 900 area leaves 1360 × 840, which is capped at 1180 × 760. Without a known screen the
// fallback gives 1180 × 740.
QSize ControlWindow::initialSize(const std::optional<QRect>& visibleArea)
{
    const QSize visible = visibleArea ? visibleArea->size() : kFallbackVisible;
    return {std::clamp(visible.width() - 80, minimumContent.width(), kMaximumInitial.width()),
        std::clamp(visible.height() - 60, minimumContent.height(), kMaximumInitial.height())};
}

QRect ControlWindow::onScreenFrame(const QRect& frame, const QList<QRect>& areas, const QRect& target)
{
    for (const QRect& area : areas) {
        if (area.intersects(frame))
            return frame;
    }
    // Only a frame that touches no area gets here. For a target of 1280 × 800 at 0, 0, a 1180 ×
    // 760 frame at -3000, 900 ends at 0, 40: x is raised to the left edge, y lowered to 800 - 760.
    const int width = std::min(frame.width(), target.width());
    const int height = std::min(frame.height(), target.height());
    const int x = std::min(std::max(frame.x(), target.left()), target.left() + target.width() - width);
    const int y = std::min(std::max(frame.y(), target.top()), target.top() + target.height() - height);
    return {x, y, width, height};
}

void ControlWindow::bringToFront()
{
    if (isMinimized())
        setWindowState(windowState() & ~Qt::WindowMinimized);
    show();
    raise();
    activateWindow();
}

void ControlWindow::ensureOnScreen()
{
    if (!isVisible() || isFullScreen())
        return;
    QList<QRect> areas;
    for (QScreen* screen : QGuiApplication::screens())
        areas.append(screen->availableGeometry());
    // The window's own screen is preferred, then the primary one. If neither exists, the first
    // listed area or the current frame stands in, and the latter leaves the window unmoved.
    QScreen* target = screen() ? screen() : QGuiApplication::primaryScreen();
    const QRect targetArea = target ? target->availableGeometry() : (areas.isEmpty() ? frameGeometry() : areas.first());
    const QRect placed = onScreenFrame(frameGeometry(), areas, targetArea);
    if (placed != frameGeometry()) {
        // Takes the frame's loss off the inner size, because resize() does not count the
        // decorations while frameGeometry() does.
        resize(size() - (frameGeometry().size() - placed.size()));
        move(placed.topLeft());
    }
}

void ControlWindow::buildUi()
{
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    auto* sidebar = new FilledPanel(Theme::paperDeep, this);
    sidebar->setObjectName(QStringLiteral("controlSidebar"));
    sidebar->setFixedWidth(kSidebarWidth);
    auto* sidebarLayout = new QVBoxLayout(sidebar);
    sidebarLayout->setContentsMargins(20, 24, 20, 20);
    auto* brandRow = new QHBoxLayout;
    brandRow->setSpacing(10);
    brandRow->addWidget(new BrandMark(30, sidebar));
    auto* name = new QLabel(QStringLiteral("mirvane"), sidebar);
    QFont nameFont = name->font();
    nameFont.setPointSizeF(16);
    nameFont.setWeight(QFont::DemiBold);
    name->setFont(nameFont);
    brandRow->addWidget(name);
    brandRow->addStretch();
    sidebarLayout->addLayout(brandRow);
    // The stretch takes up the free height and so holds the brand row at the top.
    sidebarLayout->addStretch();

    auto* page = new FilledPanel(Theme::paper, this);
    page->setObjectName(QStringLiteral("controlPageArea"));
    m_pageArea = page;

    layout->addWidget(sidebar);
    // Only the page has a stretch factor, so it takes all extra width: in a window 1180 wide it
    // gets 1180 - 232 = 948.
    layout->addWidget(page, 1);
}
