#pragma once

#include <QString>

#include <optional>
#include <vector>

// The evaluation cases of one folder: each recording ("wav", "aiff", "aif", "m4a" or "caf" in
// any letter case) beside a UTF-8 reference "<name>.txt".
struct EvalCase
{
    // The recording's file name without its extension.
    QString name;
    QString audioPath;
    // The reference file's whole content, not trimmed.
    QString ref;

    bool operator==(const EvalCase&) const = default;
};

namespace EvalCases {

// Sorted by name (code points of the composed form, stable); a recording without a readable
// UTF-8 reference is not a case. None when the folder cannot be listed.
std::optional<std::vector<EvalCase>> load(const QString& dir);

bool isRecordingExtension(const QString& extension);

// The report line of a folder without a case.
QString noPairsLine(const QString& dir);

} // namespace EvalCases
