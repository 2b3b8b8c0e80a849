#pragma once

#include "Engine/Vocabulary/TermTokenizer.h"
#include "Platform/Speech/TermAcoustics.h"

// The engine's phones as the tokens that the acceptance rules count.
class AcousticTermTokenizer final : public TermTokenizer
{
public:
    explicit AcousticTermTokenizer(const TermAcoustics& acoustics)
        : m_acoustics(acoustics)
    {
    }

    std::vector<int> encode(const QString& text, bool withWordBoundaries) const override
    {
        return m_acoustics.encode(text, withWordBoundaries);
    }

private:
    const TermAcoustics& m_acoustics;
};
