#pragma once

#include <QObject>

// The desktop's light or dark preference.
class ColorScheme : public QObject
{
    Q_OBJECT

public:
    using QObject::QObject;
    ~ColorScheme() override = default;

    // False when the desktop prefers light, has no preference or cannot be asked.
    virtual bool prefersDark() const = 0;

Q_SIGNALS:
    // The preference changed.
    void changed();
};
