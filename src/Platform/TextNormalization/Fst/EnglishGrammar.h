#pragma once

#include "Platform/TextNormalization/Fst/CompiledFst.h"
#include "Platform/TextNormalization/Fst/Vocabulary.h"

#include <vector>

namespace itn {

enum class GrammarClass {
    cardinal,
    ordinal,
    decimal,
    fraction,
    money,
    measure,
    percent,
    date,
    time,
    telephone,
    electronic,
    whitelist,
    symbol,
    year,
    // Years of any century ("eleven sixty six"); only read when compound numbers are asked for.
    compoundYear,
    custom
};

struct ClassGrammar
{
    GrammarClass kind;
    // Added to every span the class writes; a lower cost wins between readings of the same
    // words, every class costs less than keeping its words, and no two classes cost the same,
    // so that no tie is settled by the order of the classes.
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
