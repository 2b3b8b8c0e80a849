#pragma once

#include <QFont>

// The measures the control window gives the home page.
struct HomePageLayout
{
    double contentMaxWidth = 1040;
    double contentPadding = 28;
    double sectionSpacing = 20;
    double cardGap = 16;
};

// A font with letter tracking in points (negative tightens).
inline QFont trackedFont(QFont font, double tracking)
{
    font.setLetterSpacing(QFont::AbsoluteSpacing, tracking);
    return font;
}
