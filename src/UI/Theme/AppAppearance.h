#pragma once

#include "UI/Theme/AppearanceSetting.h"

#include <QObject>

class ColorScheme;

// Applies the user's appearance choice to the whole application; with "system" it follows the
// desktop's colour scheme as it changes. Main thread only.
class AppAppearance : public QObject
{
    Q_OBJECT

public:
    explicit AppAppearance(ColorScheme& scheme, QObject* parent = nullptr);
    Q_DISABLE_COPY(AppAppearance)

    void apply(AppearanceSetting setting);

private:
    void follow();

    ColorScheme& m_scheme;
    AppearanceSetting m_setting = AppearanceSetting::light;
};
