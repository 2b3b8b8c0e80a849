#pragma once

#include "Engine/Vocabulary/TermTokenizer.h"

#include <optional>
#include <utility>

// Counts tokens by characters: one a character with word boundaries, one per two without.
// Built with two counts, it gives those whatever the text.
class FakeTermTokenizer final : public TermTokenizer
{
public:
    FakeTermTokenizer() = default;
    FakeTermTokenizer(int withBoundaries, int without)
        : m_fixedCounts(std::pair(withBoundaries, without))
    {
    }

    std::vector<int> encode(const QString& text, bool withWordBoundaries) const override
    {
        if (m_fixedCounts)
            return std::vector<int>(withWordBoundaries ? m_fixedCounts->first : m_fixedCounts->second, 1);
        return std::vector<int>(withWordBoundaries ? text.size() : (text.size() + 1) / 2, 1);
    }

private:
    std::optional<std::pair<int, int>> m_fixedCounts;
};
