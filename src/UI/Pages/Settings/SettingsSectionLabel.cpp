/*
 * Lays out a section heading as a symbol and a title in one colour, packed to the left by a
 * trailing stretch.
 */
#include "UI/Pages/Settings/SettingsSectionLabel.h"

#include "UI/Kit/PictogramView.h"
#include "UI/Pages/PageLabel.h"
#include "UI/Theme/ThemeFonts.h"

#include <QHBoxLayout>

SettingsSectionLabel::SettingsSectionLabel(
    const QString& title, const QString& systemImage, const ThemeColor& colour, QWidget* parent)
    : QWidget(parent)
    , m_title(title)
{
    setObjectName(QStringLiteral("sectionLabel"));
    setAccessibleName(title);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(8);
    row->addWidget(new PictogramView(PictogramFamily::settings, systemImage, 12, colour, QSize(14, 14), this));
    QFont font = ThemeFonts::sans(11, QFont::Bold);
    font.setLetterSpacing(QFont::AbsoluteSpacing, 1.4);
    auto* label = new PageLabel(title.toUpper(), font, colour, false, this);
    // The label shows capitals, so the title as written is given separately as its accessible
    // name; title() returns that form too.
    label->setAccessibleName(title);
    row->addWidget(label);
    row->addStretch(1);
}
