#include "Platform/Speech/SpeechProfile.h"

#include <array>

namespace {

const QString kModelFolder = QStringLiteral("pocketsphinx-en-us");

// No flat-lexicon pass and narrow beams: about a third of the standard cost.
SpeechProfile quick()
{
    return SpeechProfile {QStringLiteral("quick"), kModelFolder, 1e-40, 1e-24, 1e-40, false, 10000};
}

// The command-line decoder's own settings, so that the default dictation costs what
// pocketsphinx_continuous costs on the same audio.
SpeechProfile standard()
{
    return SpeechProfile {QStringLiteral("standard"), kModelFolder, 1e-48, 7e-29, 1e-48, true, 30000};
}

// Wider beams and more active HMMs: fewer search errors on hard audio, at a higher cost.
SpeechProfile wide()
{
    return SpeechProfile {QStringLiteral("wide"), kModelFolder, 1e-56, 1e-36, 1e-56, true, 50000};
}

struct Entry
{
    const char* modelName;
    SpeechProfile (*profile)();
};

// NOTE: the Parakeet names are the ones the transcriber asks for by version; the Whisper names
// are the variants a user may put in MIRVANE_WHISPER_MODEL. Whisper base and small also stand for
// Parakeet v2 and v3, so where no Whisper model is installed they keep those versions' profiles.
const std::array kModels {
    Entry {"parakeet-tdt-0.6b-v2", standard},
    Entry {"parakeet-tdt-0.6b-v3", wide},
    // The custom-word booster's model: the same acoustic model, aligned rather than decoded.
    Entry {"parakeet-ctc-110m", standard},
    Entry {"openai_whisper-tiny", quick},
    Entry {"openai_whisper-tiny.en", quick},
    Entry {"openai_whisper-base", standard},
    Entry {"openai_whisper-base.en", quick},
    Entry {"openai_whisper-small", wide},
    Entry {"openai_whisper-small.en", standard},
    Entry {"openai_whisper-large-v3", wide},
    Entry {"openai_whisper-large-v3_turbo", wide},
    Entry {"distil-whisper_distil-large-v3", wide},
    Entry {"distil-whisper_distil-large-v3_turbo", wide},
};

} // namespace

std::optional<SpeechProfile> SpeechProfile::forModel(const QString& modelName)
{
    for (const Entry& entry : kModels) {
        if (modelName == QLatin1String(entry.modelName))
            return entry.profile();
    }
    return std::nullopt;
}
