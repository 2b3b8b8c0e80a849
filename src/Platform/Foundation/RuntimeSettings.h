#pragma once

#include <QString>

#include <optional>

// The MIRVANE_* variables of one run, read once from the process environment by
// `fromEnvironment` (the composition root does it at start-up) and handed to the parts that use
// them in their constructors, so that tests set them in-process. Each field is the variable's
// text, absent when unset; its user gives it meaning with its own rule and default.
struct RuntimeSettings
{
    std::optional<QString> learnProbe; // MIRVANE_LEARN_PROBE
    std::optional<QString> lowConfidenceThreshold; // MIRVANE_LOWCONF_THRESHOLD
    std::optional<QString> rescueConfidence; // MIRVANE_RESCUE_CONFIDENCE
    std::optional<QString> rescueDeadline; // MIRVANE_RESCUE_DEADLINE
    std::optional<QString> secondEar; // MIRVANE_SECOND_EAR
    std::optional<QString> secondEarModel; // MIRVANE_SECOND_EAR_MODEL
    std::optional<QString> secondEarTrigger; // MIRVANE_SECOND_EAR_TRIGGER
    std::optional<QString> secondEarMinProbability; // MIRVANE_SECOND_EAR_MINPROB
    std::optional<QString> secondEarTimeout; // MIRVANE_SECOND_EAR_TIMEOUT
    std::optional<QString> secondEarLogOnly; // MIRVANE_SECOND_EAR_LOGONLY
    std::optional<QString> secondEarMel; // MIRVANE_SECOND_EAR_MEL
    std::optional<QString> secondEarEncoder; // MIRVANE_SECOND_EAR_ENCODER
    std::optional<QString> secondEarDecoder; // MIRVANE_SECOND_EAR_DECODER
    std::optional<QString> mainModel; // MIRVANE_MAIN_MODEL
    std::optional<QString> parakeetVersion; // MIRVANE_PARAKEET_VERSION
    std::optional<QString> whisperModel; // MIRVANE_WHISPER_MODEL
    std::optional<QString> telemetry; // MIRVANE_TELEMETRY
    std::optional<QString> signInUrl; // MIRVANE_SIGNIN_URL
    std::optional<QString> hubEndpoint; // MIRVANE_HUB_ENDPOINT
    std::optional<QString> hfEndpoint; // HF_ENDPOINT, the model hub's own
    std::optional<QString> hfToken; // HF_TOKEN, the model hub's own access token

    static RuntimeSettings fromEnvironment();
};
