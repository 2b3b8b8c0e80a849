#pragma once

#include <QString>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

// An ICU regular expression, compiled once and safe to use from many threads at a time.
// Offsets are UTF-16 positions in the QString searched.
class Regex
{
public:
    enum Option {
        NoOptions = 0,
        CaseInsensitive = 1 << 0,
        // ^ and $ match at line breaks.
        Multiline = 1 << 1,
        // . matches line breaks too.
        DotAll = 1 << 2,
        // White space and #-comments in the pattern are ignored.
        Extended = 1 << 3,
    };

    struct Match
    {
        // Group 0 is the whole match. A group that took no part has start -1.
        std::vector<std::pair<int, int>> groups;
        QString subject;

        int start(int group = 0) const { return groups[group].first; }
        int end(int group = 0) const { return groups[group].second; }
        int length(int group = 0) const { return end(group) - start(group); }
        bool matched(int group) const { return group < int(groups.size()) && groups[group].first >= 0; }
        // The group's text; empty when it took no part.
        QString captured(int group = 0) const;
    };

    explicit Regex(const QString& pattern, int options = NoOptions);
    ~Regex();
    Regex(Regex&&) noexcept;
    Regex& operator=(Regex&&) noexcept;

    bool isValid() const { return m_pattern != nullptr; }
    const QString& errorText() const { return m_error; }
    const QString& pattern() const { return m_source; }

    // Whether the pattern matches anywhere in the text.
    bool contains(const QString& text) const;
    // Whether the pattern matches the whole text.
    bool matchesWhole(const QString& text) const;
    std::optional<Match> firstMatch(const QString& text, int from = 0) const;
    std::vector<Match> allMatches(const QString& text) const;

    // Replaces every match with `replacement` taken literally: "$1" and "\1" stay as written.
    QString replaceAll(const QString& text, const QString& replacement) const;
    // Replaces every match with a template in which $0..$9 name groups and \ escapes.
    QString replaceAllTemplate(const QString& text, const QString& templateText) const;
    // Replaces every match with what `replacement` returns for it.
    QString replaceAll(const QString& text, const std::function<QString(const Match&)>& replacement) const;

    // The pattern that matches `text` literally.
    static QString escaped(const QString& text);

private:
    QString m_source;
    QString m_error;
    struct Compiled;
    std::unique_ptr<Compiled> m_pattern;
};
