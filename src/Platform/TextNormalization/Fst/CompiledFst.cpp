/*
 * Copies a grammar into flat state and arc arrays and finds the cheapest output for each accepted
 * prefix of a label sequence. The constructor sorts each state's arcs by input, which puts those
 * that read nothing first and allows a binary search for the rest. matchPrefixes depends on that
 * order: it moves a Frontier forward one label at a time, follows the epsilon arcs after each step
 * and reports a match wherever a final state is reached.
 */
#include "Platform/TextNormalization/Fst/CompiledFst.h"

#include <algorithm>
#include <limits>

namespace itn {

namespace {

constexpr float kInfinity = std::numeric_limits<float>::infinity();

// One way to reach a state: its summed cost and the labels written so far.
struct Hypothesis
{
    uint32_t state;
    float weight;
    std::vector<int32_t> output;
};

// Keeps the best hypothesis per state (Viterbi), which is exact for the tropical semiring.
// A frontier holds a handful of states, so a linear look-up beats hashing.
class Frontier
{
public:
    // Stores the path if the state is new or the path is strictly cheaper; on a tie the earlier
    // one stays. Label 0 is epsilon and adds nothing to the output.
    bool offer(uint32_t state, float weight, const std::vector<int32_t>& output, int32_t extra)
    {
        auto found = std::find_if(
            m_items.begin(), m_items.end(), [state](const Hypothesis& item) { return item.state == state; });
        if (found != m_items.end() && found->weight <= weight)
            return false;
        std::vector<int32_t> path;
        path.reserve(output.size() + 1);
        path = output;
        if (extra != 0)
            path.push_back(extra);
        if (found != m_items.end())
            *found = {state, weight, std::move(path)};
        else
            m_items.push_back({state, weight, std::move(path)});
        return true;
    }

    std::vector<Hypothesis>& items() { return m_items; }
    bool empty() const { return m_items.empty(); }

private:
    std::vector<Hypothesis> m_items;
};

} // namespace

CompiledFst::CompiledFst(const Fst& grammar)
{
    // A grammar without a start state leaves the arrays empty, which isEmpty reports and
    // matchPrefixes answers with no matches.
    if (grammar.Start() == fst::kNoStateId)
        return;
    m_start = uint32_t(grammar.Start());
    m_states.reserve(size_t(grammar.NumStates()));
    // States come in id order, so an arc's `next` can serve directly as an index into m_states.
    for (fst::StateIterator<Fst> states(grammar); !states.Done(); states.Next()) {
        const auto id = states.Value();
        State state {};
        state.first = uint32_t(m_arcs.size());
        std::vector<Arc> arcs;
        for (fst::ArcIterator<Fst> it(grammar, id); !it.Done(); it.Next()) {
            const auto& arc = it.Value();
            arcs.push_back({arc.ilabel, arc.olabel, arc.weight.Value(), uint32_t(arc.nextstate)});
        }
        std::stable_sort(arcs.begin(), arcs.end(), [](const Arc& a, const Arc& b) { return a.input < b.input; });
        m_arcs.insert(m_arcs.end(), arcs.begin(), arcs.end());
        state.end = uint32_t(m_arcs.size());
        // Epsilon is label 0 and sorts first, so this scan stops at the first arc that reads a
        // label.
        state.epsilonEnd = state.first;
        while (state.epsilonEnd < state.end && m_arcs[state.epsilonEnd].input == 0)
            ++state.epsilonEnd;
        const auto final = grammar.Final(id);
        // Zero of the tropical semiring means "not accepted". As infinity it can be added to any
        // path cost and still never wins.
        state.final = final == fst::TropicalWeight::Zero() ? kInfinity : final.Value();
        m_states.push_back(state);
    }
}

std::vector<CompiledFst::Match> CompiledFst::matchPrefixes(const int32_t* labels, size_t count, size_t maxLength) const
{
    std::vector<Match> matches;
    if (m_states.empty())
        return matches;

    auto close = [this](Frontier& frontier) {
        auto& items = frontier.items();
        // Loops by index because offer appends to the same list; states added on the way are
        // expanded too, so chains of epsilon arcs are followed.
        for (size_t k = 0; k < items.size(); ++k) {
            const State& state = m_states[items[k].state];
            for (uint32_t a = state.first; a < state.epsilonEnd; ++a) {
                const Arc& arc = m_arcs[a];
                const float weight = items[k].weight + arc.weight;
                const std::vector<int32_t> output = items[k].output; // offer may move the items
                frontier.offer(arc.next, weight, output, arc.output);
            }
        }
    };

    Frontier frontier;
    frontier.offer(m_start, 0, {}, 0);
    close(frontier);
    const size_t limit = std::min(count, maxLength);
    // Ends early once no path can read on. The empty prefix is never reported, since matches are
    // taken after a label has been read.
    for (size_t position = 0; position < limit && !frontier.empty(); ++position) {
        const int32_t label = labels[position];
        Frontier next;
        for (const Hypothesis& hypothesis : frontier.items()) {
            const State& state = m_states[hypothesis.state];
            auto begin = m_arcs.begin() + state.epsilonEnd;
            auto end = m_arcs.begin() + state.end;
            // Finds the first arc with this label; the loop after it takes all arcs that share it,
            // since a grammar may be ambiguous.
            auto it
                = std::lower_bound(begin, end, label, [](const Arc& arc, int32_t value) { return arc.input < value; });
            for (; it != end && it->input == label; ++it)
                next.offer(it->next, hypothesis.weight + it->weight, hypothesis.output, it->output);
        }
        close(next);
        frontier = std::move(next);
        Match best;
        best.weight = kInfinity;
        for (const Hypothesis& hypothesis : frontier.items()) {
            // The final cost counts here but is not added to the hypothesis, which may still go on
            // to a longer match.
            const float total = hypothesis.weight + m_states[hypothesis.state].final;
            if (total < best.weight) {
                best.weight = total;
                best.output = hypothesis.output;
            }
        }
        if (best.weight < kInfinity) {
            best.length = position + 1;
            matches.push_back(std::move(best));
        }
    }
    return matches;
}

} // namespace itn
