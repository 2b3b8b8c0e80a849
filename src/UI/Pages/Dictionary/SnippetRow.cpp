/*
 * Lays out one snippet as phrase, arrow, shortened replacement and a delete button. The button and
 * the menu entry both end in deleteRequested; the row removes nothing itself, so its owner has to
 * act on that signal.
 */
#include "UI/Pages/Dictionary/SnippetRow.h"

#include "UI/Kit/MirvaneButton.h"
#include "UI/Kit/PictogramView.h"
#include "UI/Kit/ThemeLabel.h"
#include "UI/Theme/Theme.h"
#include "UI/Theme/ThemeFonts.h"

#include <QHBoxLayout>
#include <QMenu>

namespace {

// Elides in the middle to the width it is given.
class MiddleElidedLabel : public ThemeLabel
{
public:
    MiddleElidedLabel(const QString& text, const QFont& font, ThemeColor colour)
        : ThemeLabel(text, font, colour)
        , m_full(text)
    {
        setMinimumWidth(40);
        // The text's width is ignored, so the layout alone sets the label's width. Otherwise a
        // long replacement would widen the row, and each elided text would ask for a new size.
        setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    }

protected:
    void resizeEvent(QResizeEvent* event) override
    {
        ThemeLabel::resizeEvent(event);
        // Elides from the full text, not the text on show, so a label that was narrowed gets its
        // missing middle back when it widens.
        setText(fontMetrics().elidedText(m_full, Qt::ElideMiddle, width()));
    }

private:
    QString m_full;
};

} // namespace

SnippetRow::SnippetRow(const TextShortcut& shortcut, QWidget* parent)
    : DictionaryRow(parent)
    , m_shortcut(shortcut)
{
    setObjectName(QStringLiteral("snippetRow"));
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(14, 10, 14, 10);
    row->setSpacing(10);
    auto* phrase = new ThemeLabel(phraseText(), ThemeFonts::sans(13, QFont::Medium), Theme::ink);
    phrase->setObjectName(QStringLiteral("snippetPhrase"));
    row->addWidget(phrase);
    row->addWidget(
        new PictogramView(PictogramFamily::dictionary, QStringLiteral("arrow.right"), 10, Theme::muted, QSize(12, 12)));
    auto* replacement = new MiddleElidedLabel(shortcut.replacement, ThemeFonts::sans(13), Theme::muted);
    replacement->setObjectName(QStringLiteral("snippetReplacement"));
    // The only stretching item: it takes the width the phrase, arrow and button leave over.
    row->addWidget(replacement, 1);
    row->addSpacing(8);
    auto* remove = new MirvaneButton(MirvaneButtonVariant::icon, MirvaneButtonSize::compact);
    remove->setObjectName(QStringLiteral("deleteSnippetButton"));
    remove->setIcon(Pictograms::icon(PictogramFamily::dictionary, QStringLiteral("trash"), 12));
    remove->setAccessibleName(QStringLiteral("Delete snippet"));
    addHoverButton(*row, remove);
    connect(remove, &MirvaneButton::clicked, this, &SnippetRow::deleteRequested);
}

QString SnippetRow::phraseText() const
{
    return QStringLiteral("\u201C") + m_shortcut.spoken + QStringLiteral("\u201D");
}

void SnippetRow::addMenuActions(QMenu& menu)
{
    // The menu owns the action, so the connection goes away with the menu.
    connect(menu.addAction(QStringLiteral("Delete")), &QAction::triggered, this, &SnippetRow::deleteRequested);
}
