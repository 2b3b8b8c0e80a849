#pragma once

#include <QString>

#include <optional>

// A named search configuration of the shipped acoustic model. The engine has one model on disk;
// the model names that callers ask for choose how hard the decoder searches it.
struct SpeechProfile
{
    // "quick", "standard" or "wide".
    QString name;
    // The folder, inside a model cache, of the model the profile runs.
    QString modelFolder;
    // Decoder beams (PocketSphinx -beam, -wbeam, -pbeam), as probabilities.
    double beam = 1e-48;
    double wordBeam = 7e-29;
    double phoneBeam = 1e-48;
    // A second, flat-lexicon pass over the first pass's words.
    bool flatPass = true;
    // Most active HMMs per frame; -1 for no limit.
    int maxActiveHmms = 30000;

    // The profile that a model name selects; absent for a name the engine does not know.
    static std::optional<SpeechProfile> forModel(const QString& modelName);
};
