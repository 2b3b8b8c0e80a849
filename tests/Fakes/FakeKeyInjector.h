#pragma once

#include "Platform/Events/KeyInjector.h"

#include <QList>

// Records the keys and chords it was asked to send; `available` and `heldModifiers` are what it
// reports.
class FakeKeyInjector final : public KeyInjector
{
public:
    struct Chord
    {
        qint64 keyCode = 0;
        quint64 flags = 0;
        bool operator==(const Chord&) const = default;
    };

    bool available = true;
    quint64 heldModifiers = 0;

    bool isAvailable() const override { return available; }
    bool postKey(qint64 keyCode, bool down) override
    {
        keys.append({keyCode, down});
        return available;
    }
    bool postChord(qint64 keyCode, quint64 flags) override
    {
        chords.append({keyCode, flags});
        return available;
    }
    quint64 heldModifierFlags() override { return heldModifiers; }

    QList<std::pair<qint64, bool>> keys;
    QList<Chord> chords;
};
