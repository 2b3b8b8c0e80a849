#pragma once

#include "Platform/TextNormalization/Fst/FstBuilder.h"

#include <cstdint>
#include <vector>

namespace itn {

// A grammar frozen into flat arrays for matching. Immutable, so any number of threads may
// match against it at once.
class CompiledFst
{
public:
    struct Match
    {
        size_t length = 0; // input labels consumed
        float weight = 0;
        std::vector<int32_t> output;
    };

    CompiledFst() = default;
    explicit CompiledFst(const Fst& grammar);

    // The best path for every prefix of `labels` (at most `maxLength` long) that the grammar
    // accepts, shortest first.
    std::vector<Match> matchPrefixes(const int32_t* labels, size_t count, size_t maxLength) const;

    bool isEmpty() const { return m_states.empty(); }

private:
    struct Arc
    {
        int32_t input;
        int32_t output;
        float weight;
        uint32_t next;
    };
    struct State
    {
        uint32_t first;
        uint32_t epsilonEnd; // arcs [first, epsilonEnd) read no input
        uint32_t end;
        float final; // infinity when not final
    };

    std::vector<State> m_states;
    std::vector<Arc> m_arcs;
    uint32_t m_start = 0;
};

} // namespace itn
