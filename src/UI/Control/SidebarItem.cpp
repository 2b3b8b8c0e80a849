/*
 * Builds and paints one clickable sidebar row. Selection, hover and press are separate states:
 * restyle pushes the selection into the icon and title, while paintEvent reads all of them to draw
 * the background. Hover runs from the enter and leave events through setHovering, which either
 * jumps to the new fill or starts an animation whose steps store the amount and repaint.
 */
#include "UI/Control/SidebarItem.h"

#include "UI/Control/SidebarIcon.h"
#include "UI/Kit/MirvaneButtonStyle.h"
#include "UI/Kit/ThemeLabel.h"
#include "UI/Theme/Theme.h"
#include "UI/Theme/ThemeFonts.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>
#include <QVariantAnimation>

namespace {

constexpr MirvaneButtonStyle rowStyle {MirvaneButtonVariant::row, MirvaneButtonSize::regular};

// Shared by painting and hit testing, so the clickable area follows the same rounded corners as
// the drawn row.
QPainterPath rowShape(const QRectF& rect)
{
    QPainterPath path;
    path.addRoundedRect(rect, SidebarItem::cornerRadius, SidebarItem::cornerRadius);
    return path;
}

} // namespace

SidebarItem::SidebarItem(SidebarSection section, QWidget* parent)
    : QAbstractButton(parent)
    , m_section(section)
{
    setObjectName(QStringLiteral("sidebarItem-") + SidebarSections::rawValue(section));
    setText(SidebarSections::title(section));
    setAccessibleName(SidebarSections::title(section));
    setFocusPolicy(Qt::TabFocus);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setMouseTracking(true);

    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(12, 9, 12, 9);
    row->setSpacing(11);
    m_icon = new SidebarIcon(SidebarSections::glyph(section), 18, false, this);
    m_title
        = new ThemeLabel(SidebarSections::title(section), ThemeFonts::sans(13.5, QFont::DemiBold), Theme::ink, this);
    // Without this the label would receive the mouse events itself, and the button beneath might
    // miss them.
    m_title->setAttribute(Qt::WA_TransparentForMouseEvents);
    m_badgeLabel = new ThemeLabel(QString(), ThemeFonts::mono(11, QFont::Medium), Theme::muted, this);
    m_badgeLabel->setObjectName(QStringLiteral("sidebarBadge"));
    m_badgeLabel->setAttribute(Qt::WA_TransparentForMouseEvents);
    m_badgeLabel->hide();
    row->addWidget(m_icon);
    row->addWidget(m_title);
    row->addStretch(1);
    // 4 - 11 is -7, which offsets the layout's own spacing of 11 to aim at a smallest gap of 4
    // before the badge.
    row->addSpacing(4 - row->spacing());
    row->addWidget(m_badgeLabel);

    m_hoverAnimation = new QVariantAnimation(this);
    m_hoverAnimation->setDuration(int(hoverSeconds * 1000));
    m_hoverAnimation->setEasingCurve(QEasingCurve::OutCubic);
    connect(m_hoverAnimation, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
        m_hoverAmount = value.toDouble();
        update();
    });
    connect(this, &QAbstractButton::pressed, this, qOverload<>(&QWidget::update));
    connect(this, &QAbstractButton::released, this, qOverload<>(&QWidget::update));
    // Called directly because setSelected(false) would return early: m_selected already starts as
    // false.
    restyle();
}

SidebarItem::~SidebarItem() = default;

void SidebarItem::setSelected(bool selected)
{
    if (m_selected == selected)
        return;
    m_selected = selected;
    restyle();
}

void SidebarItem::setBadge(std::optional<int> badge)
{
    // Only an empty optional hides the badge. A 0 is shown as "0", so a caller that wants no badge
    // for zero has to pass nullopt.
    m_badge = badge;
    m_badgeLabel->setVisible(badge.has_value());
    m_badgeLabel->setText(badge ? QString::number(*badge) : QString());
    setAccessibleDescription(badge ? QString::number(*badge) : QString());
}

void SidebarItem::restyle()
{
    m_icon->setBold(m_selected);
    m_icon->setColor(m_selected ? Theme::ink : Theme::inkSoft);
    m_title->setFont(ThemeFonts::sans(13.5, m_selected ? QFont::Bold : QFont::DemiBold));
    m_title->setColor(m_selected ? Theme::ink : Theme::ink.at(0.88));
    update();
}

QSize SidebarItem::sizeHint() const
{
    return layout()->sizeHint();
}

bool SidebarItem::hitButton(const QPoint& pos) const
{
    return rowShape(rect()).contains(pos);
}

void SidebarItem::enterEvent(QEnterEvent* event)
{
    setHovering(true);
    QAbstractButton::enterEvent(event);
}

void SidebarItem::leaveEvent(QEvent* event)
{
    setHovering(false);
    QAbstractButton::leaveEvent(event);
}

void SidebarItem::setHovering(bool hovering)
{
    // A repeated call with the same state must not restart a fade that is already running.
    if (m_hovering == hovering)
        return;
    m_hovering = hovering;
    const double target = hovering ? 1 : 0;
    m_hoverAnimation->stop();
    if (m_reduceMotion) {
        m_hoverAmount = target;
        update();
        return;
    }
    // Starts from the amount drawn now, not from the opposite end: leaving when the fill stands at
    // 0.4 fades from 0.4 to 0 without a jump.
    m_hoverAnimation->setStartValue(m_hoverAmount);
    m_hoverAnimation->setEndValue(target);
    m_hoverAnimation->start();
}

void SidebarItem::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // The inset of half a pixel keeps a border one pixel wide inside the widget, since a pen is
    // centred on its path.
    const QPainterPath shape = rowShape(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5));
    // Selection takes precedence over the hover fill. At a hover amount of 0.5 an unselected row
    // gets ink at 0.04 * 0.5 = 0.02.
    if (m_selected)
        painter.fillPath(shape, Theme::color(Theme::paperLight.at(0.95), this));
    else if (m_hoverAmount > 0)
        painter.fillPath(shape, Theme::color(Theme::ink.at(0.04 * m_hoverAmount), this));

    MirvaneButtonState state;
    state.enabled = isEnabled();
    state.hovering = m_hovering;
    state.focused = hasFocus();
    state.pressed = isDown();
    const MirvaneButtonLook look = rowStyle.look(state);
    // The style's fill and border go on top of the row's own fill, so they show on a selected row
    // too.
    painter.fillPath(shape, Theme::color(look.hoverFill, this));
    if (look.border.opacity > 0) {
        painter.setPen(QPen(Theme::color(look.border, this), look.borderWidth));
        painter.drawPath(shape);
    }
}
