// An eval case folder: the input names files and gives their contents ("name\0content\0…").
// Whatever is there, the cases found are recordings of the folder with their references.
#include "Eval/EvalCases.h"
#include "FuzzInput.h"

#include <QFileInfo>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QString folder = FuzzInput::emptyFolder();
    const QList<QByteArray> parts = FuzzInput::bytes(data, size).split('\0');
    for (qsizetype i = 0; i + 1 < parts.size() && i < 32; i += 2) {
        QByteArray name = parts.at(i).left(200);
        name.replace('/', '_');
        if (name.isEmpty() || name == "." || name == "..")
            continue;
        FuzzInput::writeFile(folder + QLatin1Char('/') + QFile::decodeName(name), parts.at(i + 1));
    }
    const std::optional<std::vector<EvalCase>> cases = EvalCases::load(folder);
    FuzzInput::require(cases.has_value());
    for (const EvalCase& found : *cases) {
        const QFileInfo recording(found.audioPath);
        FuzzInput::require(recording.exists() && recording.absolutePath() == QFileInfo(folder).absoluteFilePath());
        FuzzInput::require(EvalCases::isRecordingExtension(recording.suffix()));
        FuzzInput::require(found.name == recording.completeBaseName());
    }
    return 0;
}
