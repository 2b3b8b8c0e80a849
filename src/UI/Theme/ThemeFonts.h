#pragma once

#include <QFont>
#include <QString>

// The type faces of the interface, named once. The Parts' sizes are points of the original
// desktop, which are our logical pixels.
namespace ThemeFonts {

// Debian: fonts-inter (regular, medium, semibold, bold).
inline const QString sansFamily = QStringLiteral("Inter");
// Debian: fonts-jetbrains-mono; also the face of equal-width digits.
inline const QString monoFamily = QStringLiteral("JetBrains Mono");
// Debian: fonts-linuxlibertine. Its default figures are lining ("50", not "5o"): Qt 6.4 cannot
// switch OpenType features, so a face with old-style default figures reads wrong.
inline const QString serifFamily = QStringLiteral("Linux Libertine O");
// Debian: fonts-noto-color-emoji; the fallback of every face above for emoji.
inline const QString emojiFamily = QStringLiteral("Noto Color Emoji");

QFont sans(double points, QFont::Weight weight = QFont::Normal);
QFont mono(double points, QFont::Weight weight = QFont::Normal);
QFont serif(double points, QFont::Weight weight = QFont::Normal);

// Logical pixels of a length given in points.
constexpr double pixels(double points)
{
    return points;
}

} // namespace ThemeFonts
