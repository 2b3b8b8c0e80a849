#pragma once

#include "Platform/TextNormalization/Fst/Vocabulary.h"

#include <fst/vector-fst.h>

#include <string>
#include <vector>

namespace itn {

using Fst = fst::StdVectorFst;

// Small combinators for writing grammars: words on the input side, characters (code points)
// on the output side, tropical weights as penalties for less likely readings.
class FstBuilder
{
public:
    explicit FstBuilder(Vocabulary& vocabulary)
        : m_vocabulary(vocabulary)
    {
    }

    // Space-separated spoken words → written text (either side may be empty).
    Fst cross(const std::string& words, const std::string& written, float penalty = 0) const;
    Fst remove(const std::string& words, float penalty = 0) const { return cross(words, "", penalty); }
    Fst insert(const std::string& written) const { return cross("", written); }

private:
    Vocabulary& m_vocabulary;
};

Fst unite(std::vector<Fst> parts);
Fst concat(std::vector<Fst> parts);
Fst optional(Fst part);
Fst plus(Fst part);
// The same mapping in fewer states and arcs; for parts that are reused.
Fst compact(Fst part);
// Removes pure epsilon arcs and sorts arcs for matching.
void optimize(Fst& grammar);

} // namespace itn
