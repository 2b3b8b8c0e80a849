#pragma once

#include <QMargins>

class QScrollArea;
class QWidget;

// The column of a page: at most 1040 pt wide including its side insets, centred in (or at the
// leading edge of) the width the page has.
namespace PageColumn {

inline constexpr int maximumWidth = 1040;

// A widget holding `content` in such a column, with `insets` around it.
QWidget* wrap(QWidget* content, const QMargins& insets, bool centred = true);
// A vertical scroll area without a frame that makes its content as wide as the page.
QScrollArea* scrollArea(QWidget* content, bool showsIndicators = true);

} // namespace PageColumn
