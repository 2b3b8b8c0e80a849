/*
 * Builds a card with a glyph, a caps title and a length-limited editor for one kind of review
 * answer. look() supplies the texts and colour for a kind, and the constructor applies them once,
 * as the kind never changes afterwards. Edits pass from the editor to the owner's onChange.
 */
#include "UI/Day/DayReviewField.h"

#include "UI/Bubble/BubbleTheme.h"
#include "UI/Day/DayText.h"
#include "UI/Kit/DayTextView.h"
#include "UI/Theme/ThemeFonts.h"

#include <QLabel>

namespace {

struct Look
{
    QString glyph;
    QColor color;
    QString title;
    QString placeholder;
};

Look look(DayReviewField::Kind kind)
{
    switch (kind) {
    case DayReviewField::Kind::highlight:
        return {QStringLiteral("☆"), BubbleTheme::accentBright(), QStringLiteral("Highlight"),
            QStringLiteral("The one thing that made today count.")};
    case DayReviewField::Kind::plus:
        return {QStringLiteral("+"), BubbleTheme::done(), QStringLiteral("Plus — what worked"),
            QStringLiteral("A condition worth repeating tomorrow.")};
    case DayReviewField::Kind::minus:
        return {QStringLiteral("−"), BubbleTheme::snag(), QStringLiteral("Minus — what dragged"),
            QStringLiteral("Where the day leaked time or attention.")};
    case DayReviewField::Kind::next:
        // Leaves the switch for the return below, so the function returns a value on every path.
        // Without a default label, compilers can warn when a new kind is not handled.
        break;
    }
    return {QStringLiteral("→"), BubbleTheme::accent(), QStringLiteral("Next — one change"),
        QStringLiteral("One block-sized change for tomorrow.")};
}

} // namespace

// Built on the first call and kept until the program ends, so the returned reference stays valid.
const QList<DayReviewField::Kind>& DayReviewField::allKinds()
{
    static const QList<Kind> kinds {Kind::highlight, Kind::plus, Kind::minus, Kind::next};
    return kinds;
}

DayReviewField::DayReviewField(Kind kind, int characterLimit, QWidget* parent)
    : DayCard(BubbleTheme::rowFill(), BubbleTheme::rowBorder(), 10, parent)
    , m_kind(kind)
    , m_glyphLabel(DayText::label(this, ThemeFonts::mono(13, QFont::Medium), look(kind).color, Qt::AlignHCenter))
    , m_titleLabel(DayText::label(this, DayText::capsFont(10), BubbleTheme::secondaryText()))
    , m_editor(new DayTextView(look(kind).placeholder, 12, this))
{
    m_glyphLabel->setText(look(kind).glyph);
    DayText::caps(*m_titleLabel, look(kind).title, 10, BubbleTheme::secondaryText());
    m_editor->characterLimit = characterLimit;
    // Checks the field's own onChange on each edit, so the owner can set it after construction.
    m_editor->onChange = [this](const QString& text) {
        if (onChange)
            onChange(text);
    };
}

void DayReviewField::setFocusCoordinator(PanelFocusCoordinator* coordinator)
{
    m_editor->focusCoordinator = coordinator;
}

void DayReviewField::resizeEvent(QResizeEvent*)
{
    // 44 is the left inset of 33 plus 11 on the right: a width of 300 leaves 256. The heights are
    // fixed, and the editor ends at 30 + 34 = 64.
    const int inner = std::max(width() - 44, 0);
    m_glyphLabel->setGeometry(11, 10, 13, 17);
    m_titleLabel->setGeometry(33, 11, inner, 13);
    m_editor->setGeometry(33, 30, inner, 34);
}
