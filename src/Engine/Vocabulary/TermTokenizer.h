#pragma once

#include <QString>
#include <vector>

// The speech engine's CTC tokenizer, as far as the acceptance of replacements needs it.
class TermTokenizer
{
public:
    virtual ~TermTokenizer() = default;

    // Token ids of the text, with or without the word-boundary tokens.
    virtual std::vector<int> encode(const QString& text, bool withWordBoundaries) const = 0;
};
