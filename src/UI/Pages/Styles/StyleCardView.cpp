/*
 * Builds and paints one clickable style card. The constructor stacks the name, the rule and a
 * preview of the tab's sample, while paintEvent draws the fill, border and check badge beneath
 * those children. Two flags drive the painting: selection is fixed at construction, so showing a
 * different selection takes a new card, and hover follows the enter and leave events, which each
 * request a repaint.
 */
#include "UI/Pages/Styles/StyleCardView.h"

#include "UI/Kit/Pictograms.h"
#include "UI/Kit/ThemeLabel.h"
#include "UI/Pages/Styles/StylePreviewSurface.h"
#include "UI/Theme/Theme.h"
#include "UI/Theme/ThemeFonts.h"

#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

StyleCardView::StyleCardView(const StyleCardSpec& card, StyleTab tab, bool isSelected, QWidget* parent)
    : QAbstractButton(parent)
    , m_card(card)
    , m_selected(isSelected)
{
    setObjectName(QStringLiteral("styleCard"));
    setCursor(Qt::PointingHandCursor);
    setMinimumHeight(196);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Minimum);
    setToolTip(card.rule);
    setAccessibleName(card.name + QStringLiteral(", ") + card.rule);
    setCheckable(false);

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(16, 16, 16, 16);
    column->setSpacing(4);
    auto* name = new ThemeLabel(card.name, ThemeFonts::serif(15.5, QFont::DemiBold), Theme::ink);
    name->setObjectName(QStringLiteral("cardName"));
    column->addWidget(name);
    auto* rule = new ThemeLabel(card.rule, ThemeFonts::sans(11.5), Theme::muted);
    rule->setObjectName(QStringLiteral("cardRule"));
    // An ignored width hint lets the rule be squeezed down to 10 pixels, so a long rule doesn't
    // dictate how wide the card must be.
    rule->setMinimumWidth(10);
    rule->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    column->addWidget(rule);
    column->addSpacing(16);
    column->addStretch(1);
    m_surface
        = new StylePreviewSurface(StylePreviewSurface::kindFor(tab), StylePreviewSurface::sampleFor(tab), card.style);
    column->addWidget(m_surface);
    // Labels and the preview would otherwise receive the presses meant for the button. The
    // attribute also covers each child's own children, so direct ones are enough, but the loop
    // must run after the last widget is added.
    for (QWidget* child : findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly))
        child->setAttribute(Qt::WA_TransparentForMouseEvents);
}

void StyleCardView::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF r = QRectF(rect());
    QPainterPath shape;
    shape.addRoundedRect(r, 12, 12);
    const ThemeColor fill = m_selected ? Theme::forest.at(0.06) : (m_hovering ? Theme::cream : Theme::cream.at(0.7));
    painter.fillPath(shape, Theme::color(fill, this));
    const double width = m_selected ? 1.5 : 1;
    const ThemeColor border = m_selected ? Theme::forest : (m_hovering ? Theme::line : Theme::hairline);
    painter.setPen(QPen(Theme::color(border, this), width));
    // A stroke is centred on its path, so the outline moves in by half its width to avoid being
    // clipped: a 1.5 pen gives an inset of 0.75 and a radius of 11.25.
    painter.drawRoundedRect(r.adjusted(width / 2, width / 2, -width / 2, -width / 2), 12 - width / 2, 12 - width / 2);
    if (!m_selected)
        return;
    const QRectF badge(r.right() - 13 - 17, r.top() + 13, 17, 17);
    painter.setPen(Qt::NoPen);
    painter.setBrush(Theme::color(Theme::forestFill, this));
    painter.drawEllipse(badge);
    Pictograms::paint(painter, PictogramFamily::overlay, QStringLiteral("checkmark"), badge, 8,
        Theme::color(Theme::onForestFill, this));
}

void StyleCardView::enterEvent(QEnterEvent* event)
{
    QAbstractButton::enterEvent(event);
    m_hovering = true;
    update();
}

void StyleCardView::leaveEvent(QEvent* event)
{
    QAbstractButton::leaveEvent(event);
    m_hovering = false;
    update();
}
