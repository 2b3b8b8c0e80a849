#pragma once

#include <QColor>
#include <QFont>
#include <QString>

#include <Qt>

class QLabel;
class QWidget;

// The Day views' text helpers: caption labels, plain labels and text measuring.
namespace DayText {

// Upper-cased, semibold, letter-spaced by 0.13 × size.
QFont capsFont(double size);
void caps(QLabel& label, const QString& text, double size, const QColor& color);
// Word-wrapped, at most `lines` lines high.
void wrap(QLabel& label, int lines);
// A non-selectable label that never takes the keyboard; a single line ends in "…" when it does not fit.
QLabel* label(QWidget* parent, const QFont& font, const QColor& color, Qt::Alignment alignment = Qt::AlignLeft,
    const QString& objectName = QString());
void setColor(QLabel& label, const QColor& color);
QColor color(const QLabel& label);
// The width the label's text takes, rounded up.
int textWidth(const QLabel& label);
// The height the label's wrapped text takes at `width`, rounded up.
int textHeight(const QLabel& label, int width);

} // namespace DayText
