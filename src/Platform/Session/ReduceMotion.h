#pragma once

#include <QObject>

// The desktop's wish for less motion (animations switched off).
class ReduceMotion : public QObject
{
    Q_OBJECT

public:
    using QObject::QObject;
    ~ReduceMotion() override = default;

    // False when the desktop animates, has no setting or cannot be asked.
    virtual bool isOn() const = 0;

Q_SIGNALS:
    // The setting changed.
    void changed();
};
