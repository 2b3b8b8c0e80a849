#pragma once

#include <QString>
#include <QStringList>
#include <optional>
#include <vector>

// One custom word as the booster hands it to the speech engine's rescorer.
struct VocabularyTerm
{
    // The canonical spelling, trimmed.
    QString text;
    std::optional<QStringList> aliases;
    // The term's CTC token ids, when the booster tokenized it.
    std::optional<std::vector<int>> tokenIds;

    bool operator==(const VocabularyTerm&) const = default;
};
