/*
 * Smooths the raw level and emits each stored value, even an unchanged one.
 */
#include "UI/HUD/PetSignals.h"

PetSignals::PetSignals(QObject* parent)
    : QObject(parent)
{
}

void PetSignals::setLevel(double level)
{
    m_level = level;
    Q_EMIT levelChanged(m_level);
}

void PetSignals::update(float level)
{
    const double next = double(level);
    // From 0, an input of 1 gives 0.65; a following 0 gives 0.52.
    setLevel(next > m_level ? 0.65 * next + 0.35 * m_level : 0.2 * next + 0.8 * m_level);
}
