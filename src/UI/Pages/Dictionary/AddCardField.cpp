/*
 * Builds a titled input row: title and optional badge above, and a plain field on a fixed-height
 * rounded shape below. The field reports focus changes to setFocusedLook, which records the state
 * for isFocusedLook and redraws the outline through showFocus. Text passes straight to and from
 * the inner field, so no second copy can get out of step.
 */
#include "UI/Pages/Dictionary/AddCardField.h"

#include "UI/Kit/RoundedPanel.h"
#include "UI/Kit/ThemeLabel.h"
#include "UI/Pages/PlainField.h"
#include "UI/Theme/Theme.h"
#include "UI/Theme/ThemeFonts.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

namespace {

// The outline darkens and thickens while the field has the keyboard focus.
void showFocus(RoundedPanel& shape, bool focused)
{
    if (focused)
        shape.setBorder(Theme::ink.at(0.55), 1.5);
    else
        shape.setBorder(Theme::line, 1);
}

} // namespace

AddCardField::AddCardField(
    const QString& title, const std::optional<QString>& badge, const QString& placeholder, QWidget* parent)
    : QWidget(parent)
{
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(6);

    auto* labelRow = new QHBoxLayout;
    labelRow->setSpacing(6);
    labelRow->addWidget(new ThemeLabel(title, ThemeFonts::sans(12.5, QFont::Medium), Theme::ink));
    if (badge) {
        // The fixed size policy keeps the capsule at the size of its text; the stretch after it
        // takes the spare width.
        auto* capsule = new RoundedPanel(9, Theme::paperLight, Theme::hairline);
        capsule->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
        auto* capsuleLayout = new QHBoxLayout(capsule);
        capsuleLayout->setContentsMargins(7, 2, 7, 2);
        capsuleLayout->addWidget(new ThemeLabel(*badge, ThemeFonts::sans(10.5, QFont::Medium), Theme::muted));
        labelRow->addWidget(capsule);
    }
    labelRow->addStretch(1);
    column->addLayout(labelRow);

    // The initial Theme::line outline matches the unfocused look, as m_focusedLook starts false.
    m_shape = new RoundedPanel(9, Theme::paperLight.at(0.9), Theme::line);
    m_shape->setFixedHeight(38);
    auto* shapeLayout = new QHBoxLayout(m_shape);
    shapeLayout->setContentsMargins(12, 0, 12, 0);
    m_field = new PlainField(placeholder, ThemeFonts::sans(13));
    shapeLayout->addWidget(m_field);
    column->addWidget(m_shape);

    // Connected last, because setFocusedLook dereferences m_shape.
    connect(m_field, &PlainField::focusChanged, this, &AddCardField::setFocusedLook);
}

QString AddCardField::text() const
{
    return m_field->text();
}

void AddCardField::setText(const QString& text)
{
    m_field->setText(text);
}

void AddCardField::setFocusedLook(bool focused)
{
    m_focusedLook = focused;
    showFocus(*m_shape, focused);
}
