/*
 * Draws the five-bar mark for the tray in two forms, pixmaps and an SVG, both from the one bar
 * table, so a change to it reaches both. The pixmap path runs from the icon builder through the
 * painter routine, once per size, and can then be wrapped in an engine that adds a theme name. The
 * ink is chosen separately from the panel's colours and passed in; nothing here keeps state
 * between calls.
 */
#include "App/BrandStatusIcon.h"

#include <QIconEngine>
#include <QPainter>
#include <QPixmap>

#include <algorithm>
#include <cmath>

namespace {

// The bars in a design box of 592 × 580 units: (left edge, height); every bar is 72 wide.
constexpr double kDesignWidth = 592;
constexpr double kDesignHeight = 580;
constexpr double kBarWidth = 72;
constexpr std::pair<double, double> kBars[] = {{0, 172}, {128, 392}, {256, 580}, {392, 340}, {520, 124}};

const QColor lightInk = QColor(0xf6, 0xf5, 0xf4);
const QColor darkInk = QColor(0x24, 0x24, 0x24);

double luminance(const QColor& colour)
{
    // Undoes the sRGB gamma, since the weights below apply to linear light.
    const auto channel = [](double c) { return c <= 0.03928 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4); };
    return 0.2126 * channel(colour.redF()) + 0.7152 * channel(colour.greenF()) + 0.0722 * channel(colour.blueF());
}

double contrast(const QColor& a, const QColor& b)
{
    const double la = luminance(a);
    const double lb = luminance(b);
    // Larger over smaller, so argument order doesn't matter: 1 for equal colours, 21 for black on
    // white.
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

// Our pixmaps under a theme name: a StatusNotifierItem host gets both the name and the pixels.
class NamedIconEngine final : public QIconEngine
{
public:
    NamedIconEngine(QIcon pixmaps, QString name)
        : m_pixmaps(std::move(pixmaps))
        , m_name(std::move(name))
    {
    }

    void paint(QPainter* painter, const QRect& rect, QIcon::Mode mode, QIcon::State state) override
    {
        m_pixmaps.paint(painter, rect, Qt::AlignCenter, mode, state);
    }
    QPixmap pixmap(const QSize& size, QIcon::Mode mode, QIcon::State state) override
    {
        return m_pixmaps.pixmap(size, mode, state);
    }
    QList<QSize> availableSizes(QIcon::Mode mode, QIcon::State state) override
    {
        return m_pixmaps.availableSizes(mode, state);
    }
    QString iconName() override { return m_name; }
    // Carries the name along, so a QIcon that detaches still reports it.
    QIconEngine* clone() const override { return new NamedIconEngine(m_pixmaps, m_name); }

private:
    QIcon m_pixmaps;
    QString m_name;
};

} // namespace

namespace BrandStatusIcon {

void paint(QPainter& painter, const QRectF& rect, const QColor& colour)
{
    // Height alone sets the scale. In an 18 × 16 rect the mark is 592 × 16 / 580, about 16.3 wide,
    // and starts about 0.8 in; a rect narrower than the mark would be overdrawn on both sides.
    const double scale = rect.height() / kDesignHeight;
    const double x0 = rect.left() + (rect.width() - kDesignWidth * scale) / 2;
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(colour);
    for (const auto& [left, height] : kBars) {
        const QRectF bar(
            x0 + left * scale, rect.top() + (rect.height() - height * scale) / 2, kBarWidth * scale, height * scale);
        const double radius = bar.width() / 2;
        painter.drawRoundedRect(bar, radius, radius);
    }
    painter.restore();
}

QIcon icon(const QColor& colour, const QString& themeName)
{
    QIcon result;
    for (const int factor : {1, 2, 3, 4}) {
        QPixmap pixmap(18 * factor, 18 * factor);
        // A new QPixmap holds undefined pixels, so it is cleared before the bars go on.
        pixmap.fill(Qt::transparent);
        QPainter painter(&pixmap);
        // 18 × 16 points, centred in the tray's square slot.
        paint(painter, QRectF(0, factor, 18 * factor, 16 * factor), colour);
        // Painting must end before the pixmap is copied into the icon.
        painter.end();
        result.addPixmap(pixmap);
    }
    if (themeName.isEmpty())
        return result;
    // The QIcon takes ownership of the engine.
    return QIcon(new NamedIconEngine(result, themeName));
}

QColor idleInk(const QColor& panelBackground)
{
    // A tie goes to the light ink.
    return contrast(lightInk, panelBackground) >= contrast(darkInk, panelBackground) ? lightInk : darkInk;
}

QColor idleColour(const TrayPanel::Colours& panel, bool desktopPrefersDark)
{
    if (panel.foreground)
        return *panel.foreground;
    return idleInk(panel.background.value_or(desktopPrefersDark ? QColor(0x1d, 0x1d, 0x1d) : QColor(0xf6, 0xf5, 0xf4)));
}

QByteArray symbolicSvg(const QColor& ink)
{
    // 16 × 16 with the bars' box centred. GTK hosts fill the shapes with their own ink; KDE's
    // replace the "current-color-scheme" sheet, whose text colour the shapes are filled with.
    QString bars;
    // The view box is 592 square but the bars' box is 580 high, hence the 6 added to y: the 580
    // bar starts at 6, the 172 bar at 6 + 204 = 210.
    for (const auto& [left, height] : kBars) {
        bars += QStringLiteral(
            R"(<rect class="ColorScheme-Text" x="%1" y="%2" width="%3" height="%4" rx="%5" fill="currentColor"/>)")
                    .arg(left)
                    .arg(6 + (kDesignHeight - height) / 2)
                    .arg(kBarWidth)
                    .arg(height)
                    .arg(kBarWidth / 2);
    }
    return QStringLiteral(
        R"(<svg xmlns="http://www.w3.org/2000/svg" width="16" height="16" viewBox="0 0 %1 %1">)"
        R"(<style type="text/css" id="current-color-scheme">.ColorScheme-Text { color:%2; }</style>%3</svg>)"
        "\n")
        .arg(kDesignWidth)
        .arg(ink.name())
        .arg(bars)
        .toUtf8();
}

} // namespace BrandStatusIcon
