/*
 * Implements a selectable card in layers: the card paints its own fill and border, a child widget
 * holds the content, and another child paints the check on top. Both children let the mouse
 * through, so the card itself receives the clicks. Selection is set from outside through
 * setSelected(); a click does not change it here. The static paint functions depend only on their
 * arguments, so other widgets can draw the same look.
 */
#include "UI/Pages/Settings/SettingsChoiceCard.h"
#include "UI/Kit/Pictograms.h"

#include <QEvent>
#include <QGraphicsOpacityEffect>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

namespace {

// The selection check, a child drawn above the card's content.
class SelectionCheck final : public QWidget
{
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        SettingsChoiceCard::paintCheck(painter, QRectF(rect()), Theme::lilac, this);
    }
};

// The circle's 20 with 8 clear on each side, 36 in all. paintCheck() uses the same measures, so
// the circle lands at 8 to 28 in both directions.
constexpr int checkBox = 8 + 20 + 8;

QPainterPath roundedShape(const QRectF& rect)
{
    QPainterPath shape;
    shape.addRoundedRect(rect, SettingsChoiceCard::cornerRadius, SettingsChoiceCard::cornerRadius);
    return shape;
}

} // namespace

SettingsChoiceCard::SettingsChoiceCard(
    const QString& accessibleLabel, const QString& help, const QMargins& padding, int minimumHeight, QWidget* parent)
    : QAbstractButton(parent)
{
    setText(accessibleLabel);
    setAccessibleName(accessibleLabel);
    setToolTip(help);
    setCursor(Qt::PointingHandCursor);
    setMinimumHeight(minimumHeight);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    m_content = new QWidget(this);
    // Without this, labels or pictures in the content could take the press before the card sees
    // it.
    m_content->setAttribute(Qt::WA_TransparentForMouseEvents);
    m_body = new QVBoxLayout(m_content);
    m_body->setContentsMargins(padding);
    m_body->setSpacing(10);
    m_body->setAlignment(Qt::AlignTop | Qt::AlignLeft);
    outer->addWidget(m_content);
    m_check = new SelectionCheck(this);
    m_check->setAttribute(Qt::WA_TransparentForMouseEvents);
    // The check is in no layout, so that it can overlap the content; resizeEvent() keeps it in its
    // corner.
    m_check->resize(checkBox, checkBox);
    m_check->hide();
    setSelected(false);
    // Qt also sends these signals when a held pointer leaves the card and comes back, so the look
    // follows the down state and not just the click.
    connect(this, &QAbstractButton::pressed, this, &SettingsChoiceCard::applyPressedLook);
    connect(this, &QAbstractButton::released, this, &SettingsChoiceCard::applyPressedLook);
}

void SettingsChoiceCard::setSelected(bool selected)
{
    m_selected = selected;
    setAccessibleDescription(selected ? tr("Selected") : tr("Not selected"));
    m_check->setVisible(selected);
    // Children added after the check would otherwise lie above it.
    m_check->raise();
    update();
}

void SettingsChoiceCard::setReduceMotion(bool reduceMotion)
{
    m_reduceMotion = reduceMotion;
    update();
}

double SettingsChoiceCard::drawnScale() const
{
    return isDown() && !m_reduceMotion ? 0.985 : 1.0;
}

// The layout's hint, raised to the minimum height if needed: a hint of 70 with a minimum of 92
// gives 92.
QSize SettingsChoiceCard::sizeHint() const
{
    return layout()->sizeHint().expandedTo(QSize(0, minimumHeight()));
}

QSize SettingsChoiceCard::minimumSizeHint() const
{
    return QSize(layout()->minimumSize().width(), minimumHeight());
}

void SettingsChoiceCard::applyPressedLook()
{
    // Dimming applies under reduce motion too; only the shrinking is dropped.
    if (isDown()) {
        // The effect covers the children too, unlike the scale in paintEvent(), which reaches only
        // the fill and border. The widget owns its effect and deletes it when another or null is
        // set, so each press needs a new one.
        auto* dim = new QGraphicsOpacityEffect(this);
        dim->setOpacity(0.94);
        setGraphicsEffect(dim);
    } else {
        setGraphicsEffect(nullptr);
    }
    update();
}

void SettingsChoiceCard::resizeEvent(QResizeEvent* event)
{
    QAbstractButton::resizeEvent(event);
    // On a card 200 wide the check starts at 164 and its circle ends at 192, 8 before the edge.
    m_check->move(width() - checkBox, 0);
}

void SettingsChoiceCard::changeEvent(QEvent* event)
{
    QAbstractButton::changeEvent(event);
    if (event->type() == QEvent::EnabledChange)
        update();
}

// Clicks in the cut-off corners, outside the rounded shape, do not count.
bool SettingsChoiceCard::hitButton(const QPoint& pos) const
{
    return roundedShape(QRectF(rect())).contains(pos);
}

void SettingsChoiceCard::paintBackground(
    QPainter& painter, const QRectF& rect, bool selected, ChoiceAccent accent, const QWidget* widget)
{
    const QPainterPath shape = roundedShape(rect);
    if (!selected) {
        painter.fillPath(shape, Theme::color(Theme::cream.at(0.72), widget));
        return;
    }
    QLinearGradient gradient(rect.topLeft(), rect.bottomRight());
    gradient.setColorAt(0, Theme::color(ChoiceAccents::wash(accent).at(0.95), widget));
    gradient.setColorAt(1, Theme::color(Theme::cream.at(0.85), widget));
    painter.fillPath(shape, gradient);
}

void SettingsChoiceCard::paintBorder(
    QPainter& painter, const QRectF& rect, bool selected, ChoiceAccent accent, const QWidget* widget)
{
    const double width = selected ? 1.5 : 1.0;
    const QColor colour = Theme::color(selected ? ChoiceAccents::stroke(accent).at(0.72) : Theme::line, widget);
    // A stroke is centred on its path, so moving the path in by half the width keeps the whole
    // border inside the rectangle: 0.75 for the 1.5 border.
    const double inset = width / 2;
    painter.strokePath(roundedShape(rect.adjusted(inset, inset, -inset, -inset)), QPen(colour, width));
}

void SettingsChoiceCard::paintCheck(
    QPainter& painter, const QRectF& rect, const ThemeColor& colour, const QWidget* widget)
{
    const QRectF circle(rect.right() - 8 - 20, rect.top() + 8, 20, 20);
    const QColor fill = Theme::color(colour, widget);
    QColor shadow = fill;
    // The shadow scales with the fill's own alpha, so a translucent colour gets a fainter one.
    shadow.setAlphaF(0.28f * fill.alphaF());
    painter.setPen(Qt::NoPen);
    painter.setBrush(shadow);
    // Grown by 1.5 and moved down by 1, the shadow reaches 2.5 below the circle and 0.5 above,
    // within the 8 left clear around it.
    painter.drawEllipse(circle.translated(0, 1).adjusted(-1.5, -1.5, 1.5, 1.5));
    painter.setBrush(fill);
    painter.drawEllipse(circle);
    Pictograms::paint(painter, PictogramFamily::dictionary, QStringLiteral("checkmark"), circle, 10, Qt::white);
}

void SettingsChoiceCard::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF frame(rect());
    const double scale = drawnScale();
    // Moving the centre to the origin and back makes the card shrink evenly: at 0.985 a width of
    // 200 is drawn as 197, 1.5 in from each side.
    painter.translate(frame.center());
    painter.scale(scale, scale);
    painter.translate(-frame.center());
    paintBackground(painter, frame, m_selected, ChoiceAccent::lilac, this);
    paintBorder(painter, frame, m_selected, ChoiceAccent::lilac, this);
}
