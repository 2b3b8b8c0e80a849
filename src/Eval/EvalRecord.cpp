/*
 * Takes each case from a typed name to a saved pair of files. recordCases asks for the name,
 * records, checks length and level, asks for the reference and then calls savePair. A step that is
 * refused prints its reason and returns to the name prompt, so the folder's existing cases stay as
 * they were until the answers are accepted.
 */
#include "Eval/EvalRecord.h"

#include "Audio/AudioRecorder.h"
#include "Audio/RecorderError.h"
#include "Eval/EvalAudio.h"
#include "Platform/Foundation/Text.h"

#include <QDir>
#include <QFile>
#include <QTextStream>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>

namespace EvalRecord {

namespace {

// Half a second is 8,000 samples at 16 kHz; exactly that length is accepted.
constexpr double kMinimumSeconds = 0.5;
// Compared with the largest absolute sample, so a single louder sample is enough to pass.
constexpr float kSilenceFloor = 0.001f;

void printLine(QTextStream& out, const QString& line)
{
    out << line << '\n';
    out.flush();
}

// Without a line break the text could stay in the stream's buffer, so the flush is needed to show
// it before readLine waits.
void prompt(QTextStream& out, const QString& text)
{
    out << text;
    out.flush();
}

QString kindName(RecorderError::Kind kind)
{
    switch (kind) {
    case RecorderError::Kind::engineStartFailed:
        return QStringLiteral("engineStartFailed");
    case RecorderError::Kind::converterUnavailable:
        return QStringLiteral("converterUnavailable");
    case RecorderError::Kind::noInputDevice:
        return QStringLiteral("noInputDevice");
    }
    // Reached only by a value outside the enumeration; with no default label, a compiler can warn
    // when a new kind is not handled.
    return {};
}

// The shortest decimal that reads back as the same float.
QString shortestFloat(float value)
{
    // Tries one significant digit, then two, and so on: 0.0005 already matches at one digit, and 0
    // gives "0", which becomes "0.0".
    for (int digits = 1; digits <= std::numeric_limits<float>::max_digits10; ++digits) {
        const QString text = QString::number(double(value), 'g', digits);
        if (text.toFloat() == value)
            return text.contains(QLatin1Char('.')) || text.contains(QLatin1Char('e')) ? text
                                                                                      : text + QStringLiteral(".0");
    }
    // Nine significant digits restore any finite float, so this is left for NaN, which equals
    // nothing, itself included.
    return QString::number(double(value), 'g', std::numeric_limits<float>::max_digits10);
}

// The recording and its reference go in under temporary names first and are renamed together,
// so a failed write never leaves new audio beside an old reference, or half a file.
std::optional<QString> savePair(
    const QDir& folder, const QString& name, const AudioSamples& samples, const QString& reference)
{
    const QString wavPath = folder.filePath(name + QStringLiteral(".wav"));
    const QString txtPath = folder.filePath(name + QStringLiteral(".txt"));
    // The temporary files sit in the same folder as their targets, since a rename cannot cross
    // file systems.
    const QString wavTemporary = folder.filePath(QStringLiteral(".") + name + QStringLiteral(".wav.part"));
    const QString txtTemporary = folder.filePath(QStringLiteral(".") + name + QStringLiteral(".txt.part"));
    const auto discard = [&] {
        QFile::remove(wavTemporary);
        QFile::remove(txtTemporary);
    };
    try {
        EvalAudio::writeWav16k(samples, wavTemporary);
    } catch (const std::exception& error) {
        discard();
        return describeError(error);
    }
    QFile text(txtTemporary);
    const QByteArray bytes = reference.toUtf8();
    // The write is buffered, so a full disk may show only at the flush; both the byte count and
    // the flush have to succeed.
    if (!text.open(QIODevice::WriteOnly | QIODevice::Truncate) || text.write(bytes) != bytes.size() || !text.flush()) {
        // Read before close, which can reset the file's error.
        const QString why = text.errorString();
        text.close();
        discard();
        return why;
    }
    text.close();
    // rename(2) replaces an existing case in one step each; the reference goes last, so a case
    // is never found with a reference that does not belong to its audio.
    QFile::remove(txtPath);
    // A failed first rename skips the second, so a new reference is not put in place without its
    // recording.
    if (std::rename(QFile::encodeName(wavTemporary).constData(), QFile::encodeName(wavPath).constData()) != 0
        || std::rename(QFile::encodeName(txtTemporary).constData(), QFile::encodeName(txtPath).constData()) != 0) {
        // errno is read before discard, whose file removals may overwrite it.
        const QString why = QString::fromLocal8Bit(std::strerror(errno));
        discard();
        return why;
    }
    return std::nullopt;
}

} // namespace

// The name becomes part of a path: a slash would lead into another folder, and a NUL would cut the
// path short in the C call to rename. A blank name is not tested here because recordCases ends on
// it beforehand.
std::optional<QString> nameProblem(const QString& name)
{
    if (name == QLatin1String(".") || name == QLatin1String(".."))
        return QStringLiteral("“.” and “..” are not case names");
    if (name.contains(QLatin1Char('/')) || name.contains(QChar(0)))
        return QStringLiteral("a case name cannot hold “/” or a NUL character");
    return std::nullopt;
}

int recordCases(const QString& dir, const Services& services)
{
    QTextStream& out = services.out;
    QDir().mkpath(dir);
    const QDir folder(dir);
    printLine(out, QStringLiteral("eval: recording cases into ") + dir);
    printLine(
        out, QStringLiteral("eval: (the desktop may ask for microphone access for your terminal on first use)\n"));

    while (true) {
        prompt(out, QStringLiteral("Case name (blank to finish): "));
        const std::optional<QString> typed = services.readLine();
        if (!typed)
            break;
        const QString name = Text::trimmedSpacesAndTabs(*typed);
        if (name.isEmpty())
            break;
        if (const std::optional<QString> problem = nameProblem(name)) {
            printLine(out, QStringLiteral("  ✗ ") + *problem + QStringLiteral(" — try another name."));
            continue;
        }
        // Only a warning. The existing pair is replaced in savePair, so a recording that is
        // refused later leaves it as it was.
        if (QFile::exists(folder.filePath(name + QStringLiteral(".wav"))))
            printLine(out, QStringLiteral("  ⚠️ ") + name + QStringLiteral(".wav exists — will overwrite."));

        prompt(out, QStringLiteral("  Press Enter to START recording…"));
        services.readLine();
        // Declared outside the block so that the samples outlive the recorder, which is destroyed
        // at the end of the block, before the checks and the reference prompt. A failed start
        // leaves the block through continue and destroys it too.
        AudioSamples samples;
        {
            std::unique_ptr<AudioRecorder> recorder = services.makeRecorder();
            try {
                recorder->start();
            } catch (const RecorderError& error) {
                printLine(out,
                    QStringLiteral("  ✗ could not start the microphone (") + kindName(error.kind())
                        + QStringLiteral(") — check mic permission."));
                continue;
            } catch (const std::exception& error) {
                printLine(out,
                    QStringLiteral("  ✗ could not start the microphone (") + describeError(error)
                        + QStringLiteral(") — check mic permission."));
                continue;
            }
            prompt(out, QStringLiteral("  🎙 Recording — press Enter to STOP."));
            services.readLine();
            samples = recorder->stop();
        }

        float peak = 0.0f;
        for (const float sample : samples)
            peak = std::max(peak, std::fabs(sample));
        const double seconds = double(samples.size()) / double(EvalAudio::kSampleRate);
        // Length is tested before level, so an empty recording, whose peak is also 0, is reported
        // as too short. For example, 4,000 samples are 0.25 s and are refused.
        if (seconds < kMinimumSeconds) {
            printLine(out, QString::asprintf("  ✗ too short (%.2fs) — try again.", seconds));
            continue;
        }
        if (peak < kSilenceFloor) {
            printLine(out,
                QStringLiteral("  ⚠️ audio is silent (peak ") + shortestFloat(peak)
                    + QStringLiteral(") — likely missing mic permission; case skipped."));
            continue;
        }

        prompt(out, QStringLiteral("  Reference (the exact words you spoke): "));
        const std::optional<QString> line = services.readLine();
        // The end of input counts as an empty reference and skips the case.
        const QString reference = line ? Text::trimmedWhitespaceAndNewlines(*line) : QString();
        if (reference.isEmpty()) {
            printLine(out, QStringLiteral("  ✗ empty reference — case skipped."));
            continue;
        }
        if (const std::optional<QString> failure = savePair(folder, name, samples, reference)) {
            printLine(out, QStringLiteral("  ✗ save failed: ") + *failure);
            continue;
        }
        // The two-argument form of arg fills its places in one pass, so a case name that contains
        // "%2" is printed as typed.
        printLine(
            out, QStringLiteral("  ✓ saved %1.wav (%2s) + %1.txt\n").arg(name, QString::asprintf("%.1f", seconds)));
    }
    printLine(out, QStringLiteral("eval: done. Score with: mirvane eval run --dir ") + dir);
    return 0;
}

} // namespace EvalRecord
