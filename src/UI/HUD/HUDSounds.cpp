/*
 * Renders effects on demand and plays them: preload() and play() both go through sound(), so an
 * effect preloaded earlier plays without being synthesized again.
 */
#include "UI/HUD/HUDSounds.h"

#include "Platform/Sound/SoundOutput.h"
#include "UI/HUD/HUDSoundVoice.h"
#include "UI/HUD/ToneSynth.h"

HUDSounds::HUDSounds(SoundOutput& output)
    : m_output(output)
{
}

std::optional<QByteArray> HUDSounds::sound(HUDSoundEffect effect)
{
    if (auto found = m_cache.constFind(effect); found != m_cache.constEnd())
        return *found;
    std::optional<QByteArray> rendered = ToneSynth::render(HUDSoundVoice::notes(effect));
    if (rendered)
        m_cache.insert(effect, *rendered);
    return rendered;
}

void HUDSounds::preload(HUDSoundEffect effect)
{
    sound(effect);
}

void HUDSounds::play(HUDSoundEffect effect, double volume)
{
    const std::optional<QByteArray> wav = sound(effect);
    // Returns before stop(), so an effect that can't be rendered doesn't cut off the sound now
    // playing.
    if (!wav)
        return;
    m_output.stop();
    m_output.play(*wav, volume);
}
