#pragma once

#include "Engine/Insertion/PasteKeySender.h"

#include <QList>

#include <functional>

// Records the chords it was asked to send; `onPost` lets the test act as the target, and
// `succeeds` says what the send reports.
class FakePasteKeySender final : public PasteKeySender
{
public:
    std::function<void(PasteChord)> onPost;
    bool succeeds = true;

    bool post(PasteChord chord) override
    {
        m_posted.append(chord);
        if (onPost)
            onPost(chord);
        return succeeds;
    }
    const QList<PasteChord>& posted() const { return m_posted; }

private:
    QList<PasteChord> m_posted;
};
