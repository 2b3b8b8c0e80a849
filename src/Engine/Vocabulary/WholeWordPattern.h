#pragma once

#include "Platform/Foundation/Regex.h"

#include <QString>
#include <optional>
#include <vector>

// A case-insensitive pattern that matches only where neither the character before nor the one
// after is a letter or a number of any script: the lookarounds (?<![\p{L}\p{N}]) and
// (?![\p{L}\p{N}]) around the pattern. They are checked here rather than in the pattern because
// ICU takes milliseconds to compile those classes case-insensitively, and every dictation
// compiles hundreds of these.
class WholeWordPattern
{
public:
    // UTF-16 offsets.
    struct Range
    {
        int start = 0;
        int end = 0;

        bool operator==(const Range&) const = default;
    };

    // `core` is an ICU pattern without the lookarounds. Absent when it does not compile.
    static std::optional<WholeWordPattern> compile(const QString& core);

    // Non-overlapping, left to right, as a regular expression with the lookarounds would find.
    std::vector<Range> matches(const QString& text) const;
    // Every match replaced by `replacement` taken literally.
    QString replaceAll(const QString& text, const QString& replacement) const;

private:
    explicit WholeWordPattern(Regex regex);

    Regex m_regex;
};
