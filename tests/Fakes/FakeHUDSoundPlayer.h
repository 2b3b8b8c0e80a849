#pragma once

#include "UI/HUD/HUDSoundPlayer.h"

#include <QStringList>

// Records what it was asked to load and play: "load Deep", "play Deep 0.7".
class FakeHUDSoundPlayer final : public HUDSoundPlayer
{
public:
    void preload(HUDSoundEffect effect) override { calls << QStringLiteral("load ") + label(effect); }
    void play(HUDSoundEffect effect, double volume) override
    {
        calls << QStringLiteral("play %1 %2").arg(label(effect)).arg(volume);
    }

    QStringList calls;
};
