#pragma once

#include <QMargins>

class QBoxLayout;
class QScrollArea;
class QWidget;

// The column of a page: at most 1040 pt wide including its side insets, centred in (or at the
// leading edge of) the width the page has.
namespace PageColumn {

// Adds a wrapped text centred in `column`, at most `maximumWidth` wide. An alignment flag would
// give it its one-line size hint and cut it short; beside stretches its height follows its width.
void addCentredText(QBoxLayout& column, QWidget* text, int maximumWidth);

inline constexpr int maximumWidth = 1040;

// A widget holding `content` in such a column, with `insets` around it.
QWidget* wrap(QWidget* content, const QMargins& insets, bool centred = true);
// A vertical scroll area without a frame that makes its content as wide as the page.
QScrollArea* scrollArea(QWidget* content, bool showsIndicators = true);

} // namespace PageColumn
