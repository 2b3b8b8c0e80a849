#include "UI/Theme/ThemeFonts.h"

#include <QGuiApplication>
#include <QScreen>

namespace {

QFont make(const QString& family, QFont::StyleHint hint, double points, QFont::Weight weight)
{
    // Emoji in notes and transcripts draw in colour instead of as empty boxes.
    static const bool emojiFallbacks = [] {
        for (const QString& face : {ThemeFonts::sansFamily, ThemeFonts::monoFamily, ThemeFonts::serifFamily})
            QFont::insertSubstitution(face, ThemeFonts::emojiFamily);
        return true;
    }();
    Q_UNUSED(emojiFallbacks);
    QFont font(family);
    font.setStyleHint(hint);
    font.setWeight(weight);
    // Qt sizes fonts in typographic points of the screen's logical DPI.
    const QScreen* screen = QGuiApplication::primaryScreen();
    const double dpi = screen ? screen->logicalDotsPerInchY() : 96.0;
    font.setPointSizeF(ThemeFonts::pixels(points) * 72.0 / dpi);
    return font;
}

} // namespace

namespace ThemeFonts {

QFont sans(double points, QFont::Weight weight)
{
    return make(sansFamily, QFont::SansSerif, points, weight);
}
QFont mono(double points, QFont::Weight weight)
{
    return make(monoFamily, QFont::Monospace, points, weight);
}
QFont serif(double points, QFont::Weight weight)
{
    return make(serifFamily, QFont::Serif, points, weight);
}

} // namespace ThemeFonts
