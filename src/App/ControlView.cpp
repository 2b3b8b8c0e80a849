/*
 * Builds and places the main window: a sidebar beside a painted, rounded panel that holds one page
 * at a time. The section is the shared state: a choice in the sidebar, a page's request for the
 * settings or an outside call goes through setSection(), which updates the sidebar and has
 * showPage() build a new page and drop the old one. Note count and reduced motion flow from their
 * services into the sidebar by signals. The sizing and placing rules are static functions of plain
 * rectangles, apart from the code that asks the screens.
 */
#include "App/ControlView.h"

#include "Engine/Notes/BubbleNotesStore.h"
#include "Platform/Foundation/Environment.h"
#include "Platform/Session/ReduceMotion.h"
#include "UI/AppModel.h"
#include "UI/Control/ControlPages.h"
#include "UI/Control/Sidebar.h"
#include "UI/Theme/Theme.h"

#include <QGuiApplication>
#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>
#include <QResizeEvent>
#include <QScreen>
#include <QVBoxLayout>
#include <QWindow>

#include <algorithm>

namespace {

constexpr QSize kMaximumInitial {1180, 760};
// Used when no screen is known.
constexpr QSize kFallbackVisible {1280, 800};

constexpr double kPanelRadius = 22;
// Top, right, bottom, left: the gap to the sidebar is the left one.
constexpr QMargins kPanelMargins {4, 36, 14, 14};

QPainterPath roundedPath(const QRectF& rect, double radius)
{
    QPainterPath path;
    path.addRoundedRect(rect, radius, radius);
    return path;
}

// The hairline drawn over the page's edge.
class PanelBorder final : public QWidget
{
public:
    explicit PanelBorder(QWidget* parent)
        : QWidget(parent)
    {
        // This widget lies on top of the page and covers it entirely, so without the attribute it
        // would take the clicks meant for the page.
        setAttribute(Qt::WA_TransparentForMouseEvents);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(QPen(Theme::color(Theme::ink.at(0.05), this), 1));
        // A pen 1 wide is centred on its path, so the path is moved in by 0.5 to keep the whole
        // line inside the widget; the radius shrinks by the same 0.5 to stay concentric with the
        // page's corner.
        painter.drawPath(roundedPath(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), kPanelRadius - 0.5));
    }
};

// The raised panel the page sits on: a soft shadow in its margins, the rounded light fill, and
// the page clipped to the rounded shape.
class PagePanel final : public QWidget
{
public:
    explicit PagePanel(QWidget* parent)
        : QWidget(parent)
        , m_border(new PanelBorder(this))
    {
        setObjectName(QStringLiteral("controlPageArea"));
    }

    // Takes the page as a child but leaves the previous one alone; showPage() removes that.
    // Reparenting hides a widget, hence the show(), and a new child is stacked on top, so the
    // border has to be raised again each time.
    void setPage(QWidget* page)
    {
        m_page = page;
        m_page->setParent(this);
        placePage();
        m_page->show();
        m_border->raise();
    }

    QRect panelRect() const { return rect().marginsRemoved(kPanelMargins); }

protected:
    void resizeEvent(QResizeEvent*) override { placePage(); }

    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const QRectF panel = panelRect();
        // Ink at 4 % spread over an 18-point blur, 6 points down.
        constexpr int layers = 9;
        // The shadow is nine nested shapes of about 0.9 % ink each, growing 9 points down to 1
        // point beyond the panel. They overlap, so the tint builds up from one layer at the outer
        // rim to nine near the panel.
        const QColor shadow = Theme::color(Theme::ink.at(0.04 / layers * 2), this);
        for (int layer = layers; layer >= 1; --layer) {
            const double spread = 18.0 * layer / layers / 2;
            painter.fillPath(
                roundedPath(panel.translated(0, 6).adjusted(-spread, -spread, spread, spread), kPanelRadius + spread),
                shadow);
        }
        painter.fillPath(roundedPath(panel, kPanelRadius), Theme::color(Theme::paperLight, this));
    }

private:
    // Runs on every resize and for each new page. A resize may come before the first page exists,
    // so the border is placed first and a missing page ends the work there.
    void placePage()
    {
        const QRect panel = panelRect();
        m_border->setGeometry(panel);
        if (!m_page)
            return;
        m_page->setGeometry(panel);
        // A mask is in the page's own coordinates, so the shape starts at 0, 0 and not at the
        // panel's position. It does not follow the widget's size and must be rebuilt with each
        // geometry.
        const QPainterPath shape = roundedPath(QRectF(0, 0, panel.width(), panel.height()), kPanelRadius);
        m_page->setMask(QRegion(shape.toFillPolygon().toPolygon()));
    }

    PanelBorder* m_border;
    QWidget* m_page = nullptr;
};

// The window's background, also behind the sidebar.
class WindowBackground final : public QWidget
{
public:
    explicit WindowBackground(QWidget* parent)
        : QWidget(parent)
    {
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.fillRect(rect(), Theme::color(Theme::paperDeep, this));
    }
};

} // namespace

ControlView::ControlView(const ControlPageServices& services, QWidget* parent)
    : QWidget(parent, Qt::Window)
    , m_services(services)
    , m_section(SidebarSections::startSection(Environment::text(startSectionVariable)))
{
    setObjectName(QStringLiteral("controlView"));
    setWindowTitle(QStringLiteral("mirvane"));
    setAttribute(Qt::WA_DeleteOnClose, false);
    buildUi();
    // buildUi() has run by now with the section chosen in the initialiser list. The minimum is set
    // before the first resize, and centring comes last because it uses the final size.
    setMinimumSize(minimumContent);
    QScreen* screen = QGuiApplication::primaryScreen();
    resize(initialSize(screen ? std::optional<QRect>(screen->availableGeometry()) : std::nullopt));
    if (screen)
        move(screen->availableGeometry().center() - rect().center());
}

// A 1280 × 800 area gives 1200 × 740 after the margin, and the upper bound makes it 1180 × 740. On
// a 1000 × 640 area the minimum wins, 960 × 620, and the margin shrinks.
QSize ControlView::initialSize(const std::optional<QRect>& visibleArea)
{
    const QSize visible = visibleArea ? visibleArea->size() : kFallbackVisible;
    return {std::clamp(visible.width() - 80, minimumContent.width(), kMaximumInitial.width()),
        std::clamp(visible.height() - 60, minimumContent.height(), kMaximumInitial.height())};
}

QRect ControlView::onScreenFrame(const QRect& frame, const QList<QRect>& areas, const QRect& target)
{
    for (const QRect& area : areas) {
        if (area.intersects(frame))
            return frame;
    }
    // With a target of 1920 × 1080 at 0, 0, a 1180 × 760 frame at 2500, 100 goes to 740, 100. The
    // size is cut first, so the upper limit never falls left of or above the target's own corner.
    // The edges use left() + width() because QRect::right() is one less.
    const int width = std::min(frame.width(), target.width());
    const int height = std::min(frame.height(), target.height());
    const int x = std::min(std::max(frame.x(), target.left()), target.left() + target.width() - width);
    const int y = std::min(std::max(frame.y(), target.top()), target.top() + target.height() - height);
    return {x, y, width, height};
}

void ControlView::bringToFront()
{
    // Clears just the minimised bit, so a maximised window comes back maximised.
    if (isMinimized())
        setWindowState(windowState() & ~Qt::WindowMinimized);
    show();
    raise();
    activateWindow();
}

void ControlView::showWithoutActivating()
{
    if (isVisible())
        return;
    // Qt's X11 platform maps a window that carries this property with a user time of 0, which
    // tells the window manager not to focus it. Only this showing carries it: a later
    // bringToFront() activates as usual.
    create();
    windowHandle()->setProperty("_q_showWithoutActivating", true);
    show();
    // Setting an invalid QVariant removes the dynamic property.
    windowHandle()->setProperty("_q_showWithoutActivating", QVariant());
}

// Hidden and full-screen windows are left as they are. Overlapping any screen, even by a little,
// counts as being on it.
void ControlView::ensureOnScreen()
{
    if (!isVisible() || isFullScreen())
        return;
    QList<QRect> areas;
    for (QScreen* screen : QGuiApplication::screens())
        areas.append(screen->availableGeometry());
    QScreen* target = screen() ? screen() : QGuiApplication::primaryScreen();
    // With no screen at all the window's own frame is the target, so the result equals the frame
    // and nothing moves.
    const QRect targetArea = target ? target->availableGeometry() : (areas.isEmpty() ? frameGeometry() : areas.first());
    const QRect placed = onScreenFrame(frameGeometry(), areas, targetArea);
    if (placed != frameGeometry()) {
        // The frame includes the desktop's decorations but resize() takes the size without them,
        // so only the difference is applied: a frame cut from 800 to 740 high takes 60 off the
        // content. move() does take the frame's corner.
        resize(size() - (frameGeometry().size() - placed.size()));
        move(placed.topLeft());
    }
}

void ControlView::buildUi()
{
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto* background = new WindowBackground(this);
    outer->addWidget(background);
    auto* layout = new QHBoxLayout(background);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    m_sidebar = new Sidebar(m_services.model, m_section, background);
    connect(m_sidebar, &Sidebar::sectionChosen, this, &ControlView::setSection);
    // The notes store may be null; the count is then 0 and no signal is connected. The call below
    // sets the first value, since the signal reports later changes only.
    if (m_services.notes)
        connect(m_services.notes, &BubbleNotesStore::notesChanged, this, &ControlView::refreshNoteCount);
    refreshNoteCount();
    ReduceMotion& reduceMotion = m_services.reduceMotion;
    m_sidebar->setReduceMotion(reduceMotion.isOn());
    connect(&reduceMotion, &ReduceMotion::changed, m_sidebar,
        [this] { m_sidebar->setReduceMotion(m_services.reduceMotion.isOn()); });

    auto* panel = new PagePanel(background);
    panel->setMinimumSize(1, 1);
    m_pageArea = panel;

    layout->addWidget(m_sidebar);
    layout->addWidget(panel, 1);
    // Comes last, because it needs the panel stored in m_pageArea.
    showPage();
}

void ControlView::setSection(SidebarSection section)
{
    m_section = section;
    m_sidebar->setSelected(section);
    showPage();
}

// The callback given to a page can replace that same page, so the old one may still be running its
// own code here. It is therefore hidden at once but deleted by deleteLater(), after control has
// returned to the event loop.
void ControlView::showPage()
{
    QWidget* old = m_page;
    m_page = ControlPages::make(
        m_section, m_services, [this] { setSection(SidebarSection::settings); }, m_pageArea);
    // The cast holds because buildUi() stores a PagePanel in m_pageArea and nothing else assigns
    // it.
    static_cast<PagePanel*>(m_pageArea)->setPage(m_page);
    if (old) {
        old->hide();
        old->deleteLater();
    }
}

void ControlView::refreshNoteCount()
{
    m_sidebar->setNoteCount(m_services.notes ? int(m_services.notes->notes().size()) : 0);
}
