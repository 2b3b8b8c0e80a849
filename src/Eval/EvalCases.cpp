/*
 * Pairs the recordings in a folder with their reference texts and returns them in a repeatable
 * order. load() walks the folder without descending into subfolders, filters by extension, reads
 * each reference as strict UTF-8 and sorts what remains.
 */
#include "Eval/EvalCases.h"

#include "Platform/Foundation/Text.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringDecoder>

#include <algorithm>
#include <filesystem>

namespace EvalCases {

namespace {

std::optional<QString> readUtf8(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    // Stateless makes a sequence cut off at the end of the file an error instead of input still to
    // be continued.
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = decoder.decode(file.readAll());
    if (decoder.hasError())
        return std::nullopt;
    return text;
}

} // namespace

bool isRecordingExtension(const QString& extension)
{
    static const QStringList kExtensions {QStringLiteral("wav"), QStringLiteral("aiff"), QStringLiteral("m4a"),
        QStringLiteral("caf"), QStringLiteral("aif")};
    return kExtensions.contains(extension.toLower());
}

QString noPairsLine(const QString& dir)
{
    return QStringLiteral("eval: no <name>.wav + <name>.txt pairs in %1 — record some: mirvane eval record --dir %1")
        .arg(dir);
}

std::optional<std::vector<EvalCase>> load(const QString& dir)
{
    std::error_code error;
    std::filesystem::directory_iterator entries(QFile::encodeName(dir).toStdString(), error);
    if (error)
        return std::nullopt;
    std::vector<EvalCase> cases;
    for (const std::filesystem::directory_entry& entry : entries) {
        const QFileInfo recording(QFile::decodeName(QByteArray::fromStdString(entry.path().string())));
        if (recording.isDir() || !isRecordingExtension(recording.suffix()))
            continue;
        // Strips the last extension alone: "a.b.wav" becomes "a.b" and looks for "a.b.txt".
        // "x.wav" and "x.m4a" both pair with "x.txt" and give two cases.
        const QString base = recording.completeBaseName();
        const std::optional<QString> ref = readUtf8(recording.dir().filePath(base + QStringLiteral(".txt")));
        if (ref)
            cases.push_back({base, recording.filePath(), *ref});
    }
    // QString's own order compares UTF-16 units and would put U+1F600, stored as 0xD83D first,
    // before U+FF21; UCS-4 compares the real code points.
    std::stable_sort(cases.begin(), cases.end(),
        [](const EvalCase& a, const EvalCase& b) { return Text::nfc(a.name).toUcs4() < Text::nfc(b.name).toUcs4(); });
    return cases;
}

} // namespace EvalCases
