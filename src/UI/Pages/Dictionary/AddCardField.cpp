#include "UI/Pages/Dictionary/AddCardField.h"

#include "UI/Pages/PlainField.h"
#include "UI/Pages/RoundedPanel.h"
#include "UI/Pages/ThemedLabel.h"
#include "UI/Theme/Theme.h"
#include "UI/Theme/ThemeFonts.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

namespace {

RoundedPanel::Look shapeLook(bool focused)
{
    return focused ? RoundedPanel::Look {Theme::paperLight.at(0.9), Theme::ink.at(0.55), 1.5, 9}
                   : RoundedPanel::Look {Theme::paperLight.at(0.9), Theme::line, 1, 9};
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
    labelRow->addWidget(new ThemedLabel(title, ThemeFonts::sans(12.5, QFont::Medium), Theme::ink));
    if (badge) {
        auto* capsule = new RoundedPanel({Theme::paperLight, Theme::hairline, 1, 9});
        capsule->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
        auto* capsuleLayout = new QHBoxLayout(capsule);
        capsuleLayout->setContentsMargins(7, 2, 7, 2);
        capsuleLayout->addWidget(new ThemedLabel(*badge, ThemeFonts::sans(10.5, QFont::Medium), Theme::muted));
        labelRow->addWidget(capsule);
    }
    labelRow->addStretch(1);
    column->addLayout(labelRow);

    m_shape = new RoundedPanel(shapeLook(false));
    m_shape->setFixedHeight(38);
    auto* shapeLayout = new QHBoxLayout(m_shape);
    shapeLayout->setContentsMargins(12, 0, 12, 0);
    m_field = new PlainField(placeholder, ThemeFonts::sans(13));
    shapeLayout->addWidget(m_field);
    column->addWidget(m_shape);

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
    m_shape->setLook(shapeLook(focused));
}
