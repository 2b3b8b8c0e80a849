/*
 * Builds weighted transducers from small pieces with OpenFST: a phrase becomes a chain of arcs,
 * and the combinators join chains by alternation, sequence, option and repetition. Joining leaves
 * behind arcs that read and write nothing. A part used in several places can be shrunk with
 * compact first, while optimize belongs at the very end, because any later union or concatenation
 * would bring such arcs back.
 */
#include "Platform/TextNormalization/Fst/FstBuilder.h"

#include "Platform/TextNormalization/Fst/Utf8.h"

#include <fst/arcsort.h>
#include <fst/closure.h>
#include <fst/concat.h>
#include <fst/script/decode.h>
#include <fst/script/determinize.h>
#include <fst/script/encode.h>
#include <fst/script/minimize.h>
#include <fst/script/rmepsilon.h>
#include <fst/union.h>

#include <algorithm>
#include <sstream>

namespace itn {

// Pairs the k-th word with the k-th character and fills the shorter side with label 0, which reads
// or writes nothing. With words "one hundred", written "100" and penalty 0.5 the arcs are one:1 at
// 0.5, hundred:0 at 0 and a last 0 without input. New words enter the shared vocabulary here,
// although the method is const.
Fst FstBuilder::cross(const std::string& words, const std::string& written, float penalty) const
{
    std::vector<int32_t> input;
    std::istringstream stream(words);
    for (std::string word; stream >> word;)
        input.push_back(m_vocabulary.add(*decodeUtf8(word)));
    const std::u32string output = *decodeUtf8(written);

    Fst result;
    const size_t length = std::max(input.size(), output.size());
    auto state = result.AddState();
    result.SetStart(state);
    for (size_t k = 0; k < length; ++k) {
        const auto next = result.AddState();
        const int32_t in = k < input.size() ? input[k] : 0;
        const int32_t out = k < output.size() ? int32_t(output[k]) : 0;
        // The penalty sits on the first arc alone, so a path pays it once whatever its length.
        result.AddArc(state, fst::StdArc(in, out, k == 0 ? penalty : 0.0f, next));
        state = next;
    }
    // With both sides empty there is no arc to carry the penalty, so the final weight does.
    result.SetFinal(state, length == 0 ? fst::TropicalWeight(penalty) : fst::TropicalWeight::One());
    return result;
}

// Needs at least one part, as the first one is the base the others are added to; concat has the
// same precondition.
Fst unite(std::vector<Fst> parts)
{
    Fst result = std::move(parts.front());
    for (size_t k = 1; k < parts.size(); ++k)
        fst::Union(&result, parts[k]);
    return result;
}

Fst concat(std::vector<Fst> parts)
{
    Fst result = std::move(parts.front());
    for (size_t k = 1; k < parts.size(); ++k)
        fst::Concat(&result, parts[k]);
    return result;
}

Fst optional(Fst part)
{
    Fst empty;
    empty.SetStart(empty.AddState());
    empty.SetFinal(0, fst::TropicalWeight::One());
    fst::Union(&part, empty);
    return part;
}

// One or more repetitions; wrap the result in optional to accept none as well.
Fst plus(Fst part)
{
    fst::Closure(&part, fst::CLOSURE_PLUS);
    return part;
}

// OpenFST's script library holds these algorithms compiled for the standard arc; instantiating
// their templates here took over a minute of compile time. The options are the templates' defaults.
namespace {

namespace script = fst::script;

// Drops arcs with label 0 on both sides. An arc with a word or a character on one side stays, and
// the zero threshold means that no path is pruned for its weight.
void removeEpsilons(script::MutableFstClass& part)
{
    const auto noThreshold = script::WeightClass::Zero(part.WeightType());
    script::RmEpsilon(
        &part, script::RmEpsilonOptions(fst::AUTO_QUEUE, true, noThreshold, fst::kNoStateId, fst::kShortestDelta));
}

Fst vectorFst(script::MutableFstClass& part)
{
    return Fst(*part.GetMutableFst<fst::StdArc>());
}

} // namespace

Fst compact(Fst part)
{
    // Labels and weights encoded together make an unweighted acceptor, which always
    // determinizes; minimizing that shares the suffixes the combinators copied.
    script::VectorFstClass encoded(part);
    // Has to come before encoding, which would turn an empty arc into an ordinary symbol and keep
    // otherwise equal paths apart.
    removeEpsilons(encoded);
    script::EncodeMapperClass encoder(encoded.ArcType(), fst::kEncodeLabels | fst::kEncodeWeights, fst::ENCODE);
    script::Encode(&encoded, &encoder);
    script::VectorFstClass deterministic(encoded.ArcType());
    const auto noThreshold = script::WeightClass::Zero(encoded.WeightType());
    script::Determinize(encoded, &deterministic, script::DeterminizeOptions(fst::kDelta, noThreshold));
    script::Minimize(&deterministic);
    // Decoding restores the label pairs, so a state may again have several arcs for one input word
    // that differ in output or weight.
    script::Decode(&deterministic, encoder);
    return vectorFst(deterministic);
}

void optimize(Fst& grammar)
{
    script::VectorFstClass part(grammar);
    removeEpsilons(part);
    grammar = vectorFst(part);
    fst::ArcSort(&grammar, fst::StdILabelCompare());
}

} // namespace itn
