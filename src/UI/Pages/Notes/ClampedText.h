#pragma once

#include "UI/Pages/PageLabel.h"

// A selectable, wrapping text cut after a number of lines (the last one ends in "…"), or shown
// whole while the limit is lifted.
class ClampedText : public PageLabel
{
    Q_OBJECT

public:
    ClampedText(
        const QString& text, const QFont& font, const ThemeColor& colour, int maxLines, QWidget* parent = nullptr);

    const QString& fullText() const { return m_fullText; }
    void setFullText(const QString& text);
    void setClamped(bool clamped);
    bool isClamped() const { return m_clamped; }
    // Whether the text is cut at the current width.
    bool isTruncated() const { return text() != m_fullText; }

    // The text as shown within `width`: whole, or its first `maxLines` lines with an ellipsis.
    static QString clampedText(const QString& text, const QFont& font, int width, int maxLines);

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void relayout();

    QString m_fullText;
    int m_maxLines;
    bool m_clamped = true;
};
