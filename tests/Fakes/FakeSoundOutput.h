#pragma once

#include "Platform/Sound/SoundOutput.h"

#include <QList>
#include <QStringList>

// Records what it was asked to play: "stop", "play <bytes> <volume>".
class FakeSoundOutput final : public SoundOutput
{
public:
    bool isAvailable() const override { return true; }
    bool play(const QByteArray& wav, double volume) override
    {
        played << wav;
        calls << QStringLiteral("play %1 %2").arg(wav.size()).arg(volume);
        return true;
    }
    void stop() override { calls << QStringLiteral("stop"); }

    QList<QByteArray> played;
    QStringList calls;
};
