#pragma once

#include <QAbstractButton>
#include <QAbstractScrollArea>
#include <QColor>
#include <QHash>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QRegularExpression>
#include <QStringList>
#include <QTextDocument>
#include <QWidget>

#include <algorithm>
#include <cmath>

// What a person cannot read in a rendered window: text that hardly stands out from the pixels
// behind it, and wrapped text cut short by its box.
namespace Legibility {

inline double luminance(const QColor& colour)
{
    const auto channel = [](double c) { return c <= 0.03928 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4); };
    return 0.2126 * channel(colour.redF()) + 0.7152 * channel(colour.greenF()) + 0.0722 * channel(colour.blueF());
}

inline double contrast(const QColor& a, const QColor& b)
{
    const double la = luminance(a);
    const double lb = luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

inline QColor over(const QColor& top, const QColor& below)
{
    const double a = top.alphaF();
    return QColor::fromRgbF(float(top.redF() * a + below.redF() * (1 - a)),
        float(top.greenF() * a + below.greenF() * (1 - a)), float(top.blueF() * a + below.blueF() * (1 - a)));
}

// The colour most of the box's pixels have: what the text stands on.
inline QColor background(const QImage& image, const QRect& box)
{
    QHash<QRgb, int> counts;
    const QRect inside = box.intersected(image.rect());
    for (int y = inside.top(); y <= inside.bottom(); ++y) {
        for (int x = inside.left(); x <= inside.right(); ++x)
            ++counts[image.pixel(x, y) | 0xff000000u];
    }
    QRgb best = 0;
    int bestCount = -1;
    for (auto it = counts.cbegin(); it != counts.cend(); ++it) {
        if (it.value() > bestCount) {
            best = it.key();
            bestCount = it.value();
        }
    }
    return QColor::fromRgb(best);
}

// Large text (24 px, or 18.7 px bold) needs 3:1, the rest 4.5:1.
inline double requiredContrast(const QFont& font)
{
    const double pixels = font.pixelSize() > 0 ? font.pixelSize() : font.pointSizeF() * 96.0 / 72.0;
    const bool bold = font.weight() >= QFont::DemiBold;
    return pixels >= 24 || (bold && pixels >= 18.66) ? 3.0 : 4.5;
}

inline bool shownWhole(const QWidget& widget, const QWidget& root)
{
    if (!widget.isVisibleTo(&root) || widget.width() <= 0 || widget.height() <= 0)
        return false;
    // Scrolled partly out of sight is not cut short.
    for (const QWidget* w = widget.parentWidget(); w && w != &root; w = w->parentWidget()) {
        if (const auto* area = qobject_cast<const QAbstractScrollArea*>(w)) {
            const QRect shown(widget.mapTo(area->viewport(), QPoint()), widget.size());
            if (!area->viewport()->rect().contains(shown))
                return false;
        }
    }
    return true;
}

// The colours a label draws its text in: those its rich text names, else its palette's.
inline QList<QColor> textColors(const QLabel& label)
{
    QList<QColor> colours;
    if (label.textFormat() == Qt::RichText
        || (label.textFormat() == Qt::AutoText && Qt::mightBeRichText(label.text()))) {
        static const QRegularExpression named(QStringLiteral("color:\\s*(#[0-9a-fA-F]{6,8})"));
        for (auto it = named.globalMatch(label.text()); it.hasNext();)
            colours << QColor::fromString(it.next().captured(1));
    }
    if (colours.isEmpty())
        colours << label.palette().color(label.foregroundRole());
    return colours;
}

// What a single-line field shows: its text, or while empty its placeholder, which needs 3:1.
inline QStringList fieldFaults(const QWidget& root, const QImage& pixels)
{
    QStringList found;
    for (const QLineEdit* field : root.findChildren<QLineEdit*>()) {
        const bool empty = field->text().isEmpty();
        const QString shown = empty ? field->placeholderText() : field->text();
        if (shown.trimmed().isEmpty() || !field->isEnabled() || !shownWhole(*field, root))
            continue;
        const QRect box(field->mapTo(&root, QPoint()), field->size());
        const QColor behind = background(pixels, box);
        const QColor drawn = field->palette().color(empty ? QPalette::PlaceholderText : QPalette::Text);
        const QColor text = over(drawn, behind);
        const double ratio = contrast(text, behind);
        if (ratio < (empty ? 3.0 : requiredContrast(field->font())))
            found << QStringLiteral("field “%1” (%2) has contrast %3:1 (%4 on %5)")
                         .arg(shown.left(40), field->objectName())
                         .arg(ratio, 0, 'f', 2)
                         .arg(text.name(), behind.name());
    }
    return found;
}

// The strongest contrast of a box's pixels against the colour most of them have: for text a
// widget paints itself, measured where it is drawn.
inline double strongestInBox(const QImage& pixels, const QRect& box, QColor* behindOut = nullptr)
{
    const QRect inside = box.intersected(pixels.rect());
    const QColor behind = background(pixels, inside);
    if (behindOut)
        *behindOut = behind;
    double strongest = 1;
    for (int y = inside.top(); y <= inside.bottom(); ++y) {
        for (int x = inside.left(); x <= inside.right(); ++x)
            strongest = std::max(strongest, contrast(QColor::fromRgb(pixels.pixel(x, y)), behind));
    }
    return strongest;
}

// Buttons paint their own titles: every enabled one's title, measured on the pixels.
inline QStringList buttonFaults(const QWidget& root, const QImage& pixels)
{
    QStringList found;
    for (const QAbstractButton* button : root.findChildren<QAbstractButton*>()) {
        // A switch's title only names it for accessibility; a button with labels has them checked.
        if (button->text().trimmed().isEmpty() || !button->isEnabled() || !shownWhole(*button, root)
            || button->inherits("ToggleSwitch") || !button->findChildren<QLabel*>().isEmpty())
            continue;
        QColor behind;
        const double ratio = strongestInBox(pixels, QRect(button->mapTo(&root, QPoint()), button->size()), &behind);
        if (ratio < requiredContrast(button->font()))
            found << QStringLiteral("button “%1” (%2) has contrast %3:1 on %4")
                         .arg(button->text().left(40), button->objectName())
                         .arg(ratio, 0, 'f', 2)
                         .arg(behind.name());
    }
    return found;
}

// Every fault of the labels, fields and buttons under `root`, drawn as `image` (a grab of `root`, device
// pixel ratio 1).
inline QStringList faults(const QWidget& root, const QImage& image)
{
    const QImage pixels = image.convertToFormat(QImage::Format_ARGB32);
    QStringList found = fieldFaults(root, pixels) + buttonFaults(root, pixels);
    for (const QLabel* label : root.findChildren<QLabel*>()) {
        if (label->text().trimmed().isEmpty() || !label->isEnabled() || !shownWhole(*label, root))
            continue;
        const QString name
            = QStringLiteral("“%1” (%2)")
                  .arg(label->text().left(40),
                      label->objectName().isEmpty() ? QString::fromLatin1(label->metaObject()->className())
                                                    : label->objectName());
        if (label->wordWrap() && label->height() + 1 < label->heightForWidth(label->width()))
            found << QStringLiteral("%1 is cut short: %2 px of %3")
                         .arg(name)
                         .arg(label->height())
                         .arg(label->heightForWidth(label->width()));
        const QRect box(label->mapTo(&root, QPoint()), label->size());
        const QColor behind = background(pixels, box);
        for (const QColor& drawn : textColors(*label)) {
            const QColor text = over(drawn, behind);
            const double ratio = contrast(text, behind);
            if (ratio < requiredContrast(label->font()))
                found << QStringLiteral("%1 has contrast %2:1 (%3 on %4)")
                             .arg(name)
                             .arg(ratio, 0, 'f', 2)
                             .arg(text.name(), behind.name());
        }
    }
    return found;
}

} // namespace Legibility
