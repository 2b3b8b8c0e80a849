#pragma once

#include "Platform/TextNormalization/Fst/CompiledFst.h"
#include "Platform/TextNormalization/Fst/Vocabulary.h"

#include <vector>

namespace itn {

enum class GrammarClass { cardinal, ordinal, decimal, money, percent, time, symbol, year, custom };

struct ClassGrammar
{
    GrammarClass kind;
    // Added to every span the class writes; a lower cost wins ties between readings of the
    // same words, and every class costs less than keeping its words.
    float cost;
    CompiledFst spokenToWritten;
    // The same grammar inverted (characters in, word labels out); empty for classes that
    // are never verbalized.
    CompiledFst writtenToSpoken;
};

// The English grammars, built once; immutable afterwards.
struct EnglishGrammar
{
    Vocabulary vocabulary;
    std::vector<ClassGrammar> classes;

    static const EnglishGrammar& shared();
};

} // namespace itn
