/*
 * Builds a clickable list row from child widgets laid out inside a kit button. The title is kept
 * as the accessible name, which is also where title() reads it.
 */
#include "UI/Pages/RowButton.h"

#include "UI/Kit/PictogramView.h"
#include "UI/Kit/ThemeLabel.h"
#include "UI/Theme/ThemeFonts.h"

#include <QHBoxLayout>

RowButton::RowButton(const Content& content, QWidget* parent)
    : MirvaneButton(MirvaneButtonVariant::row, MirvaneButtonSize::regular, parent)
{
    // No text of the kit's own: the row lays out its label at the leading edge.
    setAccessibleName(content.title);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(10 + outerMargin, 6 + outerMargin, 10 + outerMargin, 6 + outerMargin);
    row->setSpacing(9);
    if (!content.symbol.isEmpty())
        row->addWidget(
            new PictogramView(PictogramFamily::dictionary, content.symbol, 11, content.colour, QSize(15, 15)));
    row->addWidget(new ThemeLabel(content.title, ThemeFonts::sans(12.5, QFont::Medium), content.colour), 1);
    if (!content.trailingSymbol.isEmpty())
        row->addWidget(new PictogramView(
            PictogramFamily::dictionary, content.trailingSymbol, 9, content.colour.at(0.6), QSize(12, 12)));
    // Runs after the children are added, so that presses on the symbols or the title reach the
    // button itself.
    for (QWidget* child : findChildren<QWidget*>())
        child->setAttribute(Qt::WA_TransparentForMouseEvents);
}

// The base button was given no text to measure, so the size comes from the row's own layout.
QSize RowButton::sizeHint() const
{
    return layout()->sizeHint();
}
