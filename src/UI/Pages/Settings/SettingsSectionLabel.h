#pragma once

#include "UI/Theme/ThemeColor.h"

#include <QWidget>

// The heading of a settings section: a symbol and the upper-cased title, tracked out, both in
// the section's colour; one accessibility element.
class SettingsSectionLabel final : public QWidget
{
    Q_OBJECT

public:
    SettingsSectionLabel(
        const QString& title, const QString& systemImage, const ThemeColor& colour, QWidget* parent = nullptr);

    QString title() const { return m_title; }

private:
    QString m_title;
};
