#pragma once

#include <QObject>

// The smoothed microphone level (0 … 1) that the waveform, the slot glow and the pet follow.
class PetSignals : public QObject
{
    Q_OBJECT

public:
    explicit PetSignals(QObject* parent = nullptr);

    double level() const { return m_level; }
    void setLevel(double level);
    // Takes the recorder's raw level: rises fast, falls slowly.
    void update(float level);

Q_SIGNALS:
    void levelChanged(double level);

private:
    double m_level = 0;
};
