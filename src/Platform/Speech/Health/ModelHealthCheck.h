#pragma once

#include <QString>

#include <vector>

class SpeechRecognizer;

// A model that loads but is numerically wrong (a weight far out of range, a config that names
// heads the model lacks) hears garbage, or fails, on everything. Before such a model hears a
// dictation it decodes a short recording shipped with the program, whose words are known; a
// model that does not hear them is refused. The verdict is kept in the model's folder, keyed on
// its files' identity (size, inode, change time), so a model is checked once per version.
namespace ModelHealthCheck {

// The shipped recording of "Mirvane is ready", 16 kHz mono, 2 s.
const std::vector<float>& knownRecording();

// Throws SpeechEngineError, saying what it heard, when the model in `folder` does not hear the
// recording within `budgetSeconds` (room for one 30 s window of the largest model on two
// cores); returns at once when a kept verdict says it did.
void requireHealthy(SpeechRecognizer& recognizer, const QString& folder, double budgetSeconds = 20.0);

} // namespace ModelHealthCheck
