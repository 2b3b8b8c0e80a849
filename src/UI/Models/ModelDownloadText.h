#pragma once

#include "Engine/Transcription/ModelDownloads.h"

#include <QString>

// How a speech model's download reads where the user looks.
namespace ModelDownloadText {

// "Whisper small"; the name itself for a model the catalog does not know.
QString title(const QString& model);
// "312 of 484 MB · 8.2 MB/s · about 2 min left"; the reason when it failed.
QString detail(const ModelDownloads::Status& status);
// The HUD's line: "Downloading Whisper small · 42% · 2 min left".
QString hudLine(const ModelDownloads::Status& status);

} // namespace ModelDownloadText
