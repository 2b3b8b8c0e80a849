/*
 * Takes a snapshot of the environment variables that configure a run. The texts are stored without
 * being parsed, so a malformed value goes unnoticed here and is left to the part that uses the
 * field. Later changes to the environment do not reach a snapshot already taken. A field added to
 * the struct needs its own line here, or it stays absent without any compile error.
 */
#include "Platform/Foundation/RuntimeSettings.h"

#include "Platform/Foundation/Environment.h"

RuntimeSettings RuntimeSettings::fromEnvironment()
{
    RuntimeSettings settings;
    settings.learnProbe = Environment::text("MIRVANE_LEARN_PROBE");
    settings.lowConfidenceThreshold = Environment::text("MIRVANE_LOWCONF_THRESHOLD");
    settings.rescueConfidence = Environment::text("MIRVANE_RESCUE_CONFIDENCE");
    settings.rescueDeadline = Environment::text("MIRVANE_RESCUE_DEADLINE");
    settings.secondEar = Environment::text("MIRVANE_SECOND_EAR");
    settings.secondEarModel = Environment::text("MIRVANE_SECOND_EAR_MODEL");
    settings.secondEarTrigger = Environment::text("MIRVANE_SECOND_EAR_TRIGGER");
    settings.secondEarMinProbability = Environment::text("MIRVANE_SECOND_EAR_MINPROB");
    settings.secondEarTimeout = Environment::text("MIRVANE_SECOND_EAR_TIMEOUT");
    settings.secondEarLogOnly = Environment::text("MIRVANE_SECOND_EAR_LOGONLY");
    settings.secondEarMel = Environment::text("MIRVANE_SECOND_EAR_MEL");
    settings.secondEarEncoder = Environment::text("MIRVANE_SECOND_EAR_ENCODER");
    settings.secondEarDecoder = Environment::text("MIRVANE_SECOND_EAR_DECODER");
    settings.mainModel = Environment::text("MIRVANE_MAIN_MODEL");
    settings.parakeetVersion = Environment::text("MIRVANE_PARAKEET_VERSION");
    settings.whisperModel = Environment::text("MIRVANE_WHISPER_MODEL");
    settings.telemetry = Environment::text("MIRVANE_TELEMETRY");
    settings.signInUrl = Environment::text("MIRVANE_SIGNIN_URL");
    settings.hubEndpoint = Environment::text("MIRVANE_HUB_ENDPOINT");
    // These two lack the MIRVANE_ prefix, so values already set for the hub's other tools apply
    // here too.
    settings.hfEndpoint = Environment::text("HF_ENDPOINT");
    settings.hfToken = Environment::text("HF_TOKEN");
    return settings;
}
