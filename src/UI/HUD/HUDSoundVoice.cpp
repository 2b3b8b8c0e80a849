/*
 * Gives each sound effect its notes for the synthesizer and its line of text for the settings, and
 * splits the effects into two groups. The lists are built on first use and kept for the run, so
 * the references stay valid. notes() feeds HUDSounds, which renders and caches the result; a new
 * effect needs a case in both notes() and detail().
 */
#include "UI/HUD/HUDSoundVoice.h"

namespace HUDSoundVoice {

const QList<HUDSoundEffect>& tonal()
{
    static const QList<HUDSoundEffect> effects {
        HUDSoundEffect::soft, HUDSoundEffect::deep, HUDSoundEffect::lift, HUDSoundEffect::settle};
    return effects;
}

const QList<HUDSoundEffect>& classic()
{
    // Built as whatever tonal() leaves out, in the order of the enumeration: 14 effects less 4
    // give 10. An effect added to the enumeration lands here unless it is also named in tonal().
    static const QList<HUDSoundEffect> effects = [] {
        QList<HUDSoundEffect> rest;
        for (HUDSoundEffect effect : allHUDSoundEffects()) {
            if (!tonal().contains(effect))
                rest << effect;
        }
        return rest;
    }();
    return effects;
}

QList<ToneSynth::Note> notes(HUDSoundEffect effect)
{
    using E = HUDSoundEffect;
    // Without a default case the compiler can warn when an effect has no notes.
    switch (effect) {
    case E::soft:
        return {{196.0, 0.0, 0.13, 1.0}};
    case E::deep:
        return {{130.81, 0.0, 0.19, 1.0}, {261.63, 0.0, 0.11, 0.22}};
    case E::lift:
        // Lift and settle share the pitches 196.0 and 261.63 in opposite order, which makes one
        // rise and the other fall. Changing the order here would belie their texts in detail().
        return {{196.0, 0.0, 0.10, 1.0}, {261.63, 0.055, 0.19, 1.0}};
    case E::settle:
        return {{261.63, 0.0, 0.10, 1.0}, {196.0, 0.055, 0.21, 1.0}};
    // Stand-ins, each after its detail text.
    case E::blow:
        return {{311.13, 0.0, 0.32, 0.5}, {466.16, 0.02, 0.28, 0.3}, {622.25, 0.04, 0.24, 0.2}};
    case E::bottle:
        return {{440.0, 0.0, 0.16, 1.0}, {880.0, 0.0, 0.05, 0.2}};
    case E::funk:
        return {{233.08, 0.0, 0.12, 1.0}, {349.23, 0.0, 0.12, 0.7}, {466.16, 0.06, 0.14, 0.8}};
    case E::glass:
        return {{1318.51, 0.0, 0.6, 1.0}, {2637.02, 0.0, 0.3, 0.25}};
    case E::hero:
        return {{392.0, 0.0, 0.14, 1.0}, {523.25, 0.11, 0.14, 1.0}, {659.25, 0.22, 0.36, 1.0}};
    case E::ping:
        return {{1760.0, 0.0, 0.45, 1.0}};
    case E::pop:
        return {{880.0, 0.0, 0.04, 1.0}};
    case E::purr:
        return {{110.0, 0.0, 0.3, 1.0}, {116.54, 0.0, 0.3, 0.8}};
    case E::submarine:
        return {{98.0, 0.0, 0.7, 1.0}, {196.0, 0.0, 0.4, 0.3}};
    case E::tink:
        return {{2093.0, 0.0, 0.08, 1.0}};
    }
    // Reached only by a value outside the enumeration.
    return {};
}

QString detail(HUDSoundEffect effect)
{
    using E = HUDSoundEffect;
    switch (effect) {
    case E::soft:
        return QStringLiteral("Low, minimal blip");
    case E::deep:
        return QStringLiteral("Deeper and rounder");
    case E::lift:
        return QStringLiteral("Two low notes, rising");
    case E::settle:
        return QStringLiteral("Two low notes, falling");
    case E::blow:
        return QStringLiteral("Airy whoosh");
    case E::bottle:
        return QStringLiteral("Hollow tap");
    case E::funk:
        return QStringLiteral("Upbeat stab");
    case E::glass:
        return QStringLiteral("Soft ding");
    case E::hero:
        return QStringLiteral("Short fanfare");
    case E::ping:
        return QStringLiteral("Clean chime");
    case E::pop:
        return QStringLiteral("Light click");
    case E::purr:
        return QStringLiteral("Gentle roll");
    case E::submarine:
        return QStringLiteral("Low tone");
    case E::tink:
        return QStringLiteral("Soft tick");
    }
    return {};
}

} // namespace HUDSoundVoice
