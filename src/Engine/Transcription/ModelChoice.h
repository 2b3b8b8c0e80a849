#pragma once

#include "Platform/Foundation/RuntimeSettings.h"

class SpeechEngine;
class UserDefaults;

// The models chosen in Settings, and what they are measured to cost here.
namespace ModelChoice {

// The variables as they are, with the models chosen in Settings where no variable names one:
// MIRVANE_MAIN_MODEL or MIRVANE_WHISPER_MODEL leave the primary to the variables,
// MIRVANE_SECOND_EAR_MODEL the second ear's.
RuntimeSettings applied(RuntimeSettings settings, const UserDefaults& defaults);

// Seconds from the release to the text for 5 s of speech, as measured here; absent before.
std::optional<double> speed(const UserDefaults& defaults, const QString& model);
// Loads the model, decodes 5 s of speech (the known recording, repeated) and keeps the time.
// Blocking, on a worker; a model that does not load is logged and left unmeasured.
void measureSpeed(SpeechEngine& engine, UserDefaults& defaults, const QString& model);

} // namespace ModelChoice
