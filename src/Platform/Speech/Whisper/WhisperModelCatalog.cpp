/*
 * Resolves a model name to its repository through one compile-time table, scanned from front to
 * back. The listing and the lookup read the same table, so an added row shows up in both, and its
 * position is the order in which callers see it. The table is constant, so concurrent calls need
 * no lock.
 */
#include "Platform/Speech/Whisper/WhisperModelCatalog.h"

#include <algorithm>
#include <array>

namespace {

// WhisperKit's names: "_turbo" and the "_947MB"/"_626MB" suffixes are its own compressions of the
// same weights; the large-v3 turbo model itself is "large-v3-v20240930".
constexpr std::array kWhisperModelSources {
    WhisperModelSource {"openai_whisper-tiny", "Systran/faster-whisper-tiny"},
    WhisperModelSource {"openai_whisper-tiny.en", "Systran/faster-whisper-tiny.en"},
    WhisperModelSource {"openai_whisper-base", "Systran/faster-whisper-base"},
    WhisperModelSource {"openai_whisper-base.en", "Systran/faster-whisper-base.en"},
    WhisperModelSource {"openai_whisper-small", "Systran/faster-whisper-small"},
    WhisperModelSource {"openai_whisper-small.en", "Systran/faster-whisper-small.en"},
    WhisperModelSource {"openai_whisper-medium", "Systran/faster-whisper-medium"},
    WhisperModelSource {"openai_whisper-medium.en", "Systran/faster-whisper-medium.en"},
    WhisperModelSource {"distil-whisper_distil-large-v3", "Systran/faster-distil-whisper-large-v3"},
    WhisperModelSource {"distil-whisper_distil-large-v3_turbo", "Systran/faster-distil-whisper-large-v3"},
    WhisperModelSource {"openai_whisper-large-v3-v20240930", "mobiuslabsgmbh/faster-whisper-large-v3-turbo"},
    WhisperModelSource {"openai_whisper-large-v3-v20240930_626MB", "mobiuslabsgmbh/faster-whisper-large-v3-turbo"},
    WhisperModelSource {"openai_whisper-large-v3", "Systran/faster-whisper-large-v3"},
    WhisperModelSource {"openai_whisper-large-v3_947MB", "Systran/faster-whisper-large-v3"},
    WhisperModelSource {"openai_whisper-large-v3_turbo", "Systran/faster-whisper-large-v3"},
};

} // namespace

namespace WhisperModelCatalog {

std::span<const WhisperModelSource> sources()
{
    // The span views static storage, so it stays valid for the life of the program.
    return kWhisperModelSources;
}

// The match is exact and case-sensitive: "openai_whisper-tiny" gives
// "Systran/faster-whisper-tiny", while "tiny" alone gives nothing.
std::optional<QString> repository(const QString& modelName)
{
    // The first matching row wins, so a name must stand in the table once.
    const auto found = std::find_if(kWhisperModelSources.begin(), kWhisperModelSources.end(),
        [&](const WhisperModelSource& source) { return modelName == QLatin1String(source.name); });
    if (found == kWhisperModelSources.end())
        return std::nullopt;
    // Table text is read as Latin-1 here and in the comparison, so new rows must keep to that
    // range.
    return QString::fromLatin1(found->repository);
}

} // namespace WhisperModelCatalog
