/*
 * Wraps a text at the label's current width and shows it whole or as a prefix ending in an
 * ellipsis. The uncut text is kept apart from the label's own text, so a change of text, clamp
 * state or width goes through relayout, which derives the shown text from the full one again.
 */
#include "UI/Pages/Notes/ClampedText.h"

#include <QFontMetricsF>
#include <QTextLayout>

ClampedText::ClampedText(
    const QString& text, const QFont& font, const ThemeColor& colour, int maxLines, QWidget* parent)
    : PageLabel(text, font, colour, true, parent)
    , m_fullText(text)
    , m_maxLines(maxLines)
{
    setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    setAlignment(Qt::AlignLeft | Qt::AlignTop);
    // Ignored lets the layout set the width whatever the text's length; the cut then follows from
    // that width.
    QSizePolicy policy(QSizePolicy::Ignored, QSizePolicy::Minimum);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
}

void ClampedText::setFullText(const QString& text)
{
    m_fullText = text;
    relayout();
}

void ClampedText::setClamped(bool clamped)
{
    m_clamped = clamped;
    relayout();
}

QString ClampedText::clampedText(const QString& text, const QFont& font, int width, int maxLines)
{
    if (width <= 0 || text.isEmpty())
        return text;
    // Line breaks end lines as they do in the label; the replacement keeps every index.
    QString laidOut = text;
    laidOut.replace(QLatin1Char('\n'), QChar::LineSeparator);
    QTextLayout layout(laidOut, font);
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    layout.beginLayout();
    int lastStart = 0;
    int lines = 0;
    bool more = false;
    while (true) {
        QTextLine line = layout.createLine();
        if (!line.isValid())
            break;
        line.setLineWidth(width);
        // Tested after the line is created, so a text of exactly maxLines lines stays whole: with
        // 7, only an eighth line sets more.
        if (lines == maxLines) {
            more = true;
            break;
        }
        lastStart = line.textStart();
        ++lines;
    }
    layout.endLayout();
    if (!more)
        return text;
    // The last line shown runs to its own line break, or takes what is left, cut with an ellipsis.
    QString rest = text.mid(lastStart);
    if (const qsizetype lineBreak = rest.indexOf(QLatin1Char('\n')); lineBreak >= 0)
        rest.truncate(lineBreak);
    // The ellipsis is appended first because elidedText adds none to a line that fits.
    const QString ending = QFontMetricsF(font).elidedText(rest + QStringLiteral("…"), Qt::ElideRight, width);
    return text.left(lastStart) + ending;
}

void ClampedText::resizeEvent(QResizeEvent* event)
{
    PageLabel::resizeEvent(event);
    relayout();
}

void ClampedText::relayout()
{
    const QString shown = m_clamped ? clampedText(m_fullText, font(), contentsRect().width(), m_maxLines) : m_fullText;
    // Unchanged text skips updateGeometry, which would ask the parent for another layout pass on
    // each resize.
    if (shown != text()) {
        setText(shown);
        updateGeometry();
    }
}
