#pragma once

#include "UI/HUD/HUDSoundPlayer.h"

#include <QByteArray>
#include <QHash>

#include <optional>

class SoundOutput;

// The indicator's sounds: synthesized once per effect, kept for the run, played one at a time
// on the sound output. Main thread only.
class HUDSounds final : public HUDSoundPlayer
{
public:
    explicit HUDSounds(SoundOutput& output);

    void preload(HUDSoundEffect effect) override;
    void play(HUDSoundEffect effect, double volume) override;

    // The effect's WAV file, from the cache or synthesized now; none when it makes no sound
    // (a failure is not kept, so the next call tries again).
    std::optional<QByteArray> sound(HUDSoundEffect effect);
    int cachedCount() const { return int(m_cache.size()); }

private:
    SoundOutput& m_output;
    QHash<HUDSoundEffect, QByteArray> m_cache;
};
