#pragma once

#include "Platform/TextNormalization/Fst/EnglishGrammar.h"

#include <map>
#include <memory>
#include <mutex>
#include <string>

namespace itn {

struct NormalizeOptions
{
    bool concatCompoundNumbers = false;
    size_t maxSpanTokens = 16;
    bool disableBareSecond = true;
};

// The custom rules compiled into one grammar; a new set is built after each change.
struct RuleSet
{
    Vocabulary vocabulary;
    CompiledFst rules;
};

// Sentence-level normalization over the shared English grammars and the custom rules.
// Thread-safe: rule changes swap in a new compiled set under a lock, and each call works on
// the set that was current when it started.
class SentenceNormalizer
{
public:
    static SentenceNormalizer& shared();

    std::u32string inverse(const std::u32string& text, const NormalizeOptions& options);
    std::u32string forward(const std::u32string& text, size_t maxSpanTokens);

    bool addRule(const std::u32string& spoken, const std::u32string& written);
    bool removeRule(const std::u32string& spoken);
    void clearRules();
    size_t ruleCount();

private:
    std::shared_ptr<const RuleSet> currentRules();

    std::mutex m_mutex;
    std::map<std::u32string, std::u32string> m_rules; // normalized spoken words → written
    std::shared_ptr<const RuleSet> m_compiled;
};

} // namespace itn
