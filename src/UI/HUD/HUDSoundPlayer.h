#pragma once

#include "UI/HUD/HUDSoundEffect.h"

// The indicator's sound cache and player, as the settings need it.
class HUDSoundPlayer
{
public:
    virtual ~HUDSoundPlayer() = default;

    // Loads (or synthesizes) the effect into the cache without playing it.
    virtual void preload(HUDSoundEffect effect) = 0;
    // Stops whatever indicator sound is playing, then plays the effect once.
    virtual void play(HUDSoundEffect effect, double volume) = 0;
};
