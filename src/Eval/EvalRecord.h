#pragma once

#include "Engine/AudioSamples.h"

#include <QString>

#include <functional>
#include <memory>
#include <optional>

class AudioRecorder;
class QTextStream;

// The "record" subcommand: a terminal dialogue that names a case, records it from the
// microphone between two presses of Enter and takes the words spoken as its reference. Each
// accepted case becomes "<name>.wav" (16-bit PCM mono, 16 kHz) and "<name>.txt" in the folder.
namespace EvalRecord {

struct Services
{
    QTextStream& out;
    // The next line of input without its line break; none at the end of input.
    std::function<std::optional<QString>()> readLine;
    // A fresh recorder for each attempt.
    std::function<std::unique_ptr<AudioRecorder>()> makeRecorder;
};

// Why a typed case name cannot name the case's files; none for a usable name.
std::optional<QString> nameProblem(const QString& name);

// Runs the dialogue until a blank name or the end of input; always 0.
int recordCases(const QString& dir, const Services& services);

} // namespace EvalRecord
