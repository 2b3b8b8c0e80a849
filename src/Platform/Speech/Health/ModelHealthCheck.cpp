#include "Platform/Speech/Health/ModelHealthCheck.h"

#include "Platform/Foundation/JsonCoding.h"
#include "Platform/Foundation/Task.h"
#include "Platform/ModelHub/ModelFolderRecord.h"
#include "Platform/Speech/SpeechEngine.h"

#include <QDir>
#include <QFile>
#include <QtEndian>

#include <algorithm>
#include <chrono>
#include <future>
#include <stop_token>
#include <thread>
#include <vector>

// The recording lives in a static library, so it is registered by hand.
static void initHealthResources()
{
    Q_INIT_RESOURCE(health);
}

namespace ModelHealthCheck {

namespace {

const QString kVerdictFile = QStringLiteral(".healthy");
// "Mirvane is ready", 2 s at 16 kHz. A sound model hears a few English words in it, even a weak
// one ("Mermaid is ready"); one that hears garbage hears nothing, or far more, or other scripts.
constexpr qsizetype kLongestText = 80;
constexpr qsizetype kMostWords = 8;

bool soundsLikeTheRecording(const QString& text)
{
    const QStringList words = text.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    if (text.size() > kLongestText || words.isEmpty() || words.size() > kMostWords)
        return false;
    return std::all_of(text.begin(), text.end(),
        [](QChar character) { return !character.isLetter() || character.script() == QChar::Script_Latin; });
}

} // namespace

const std::vector<float>& knownRecording()
{
    static const std::vector<float> samples = [] {
        initHealthResources();
        QFile file(QStringLiteral(":/speech-health/known-recording.wav"));
        std::vector<float> values;
        if (!file.open(QIODevice::ReadOnly))
            return values;
        const QByteArray bytes = file.readAll();
        const qsizetype data = bytes.indexOf("data");
        if (data < 0 || data + 8 > bytes.size())
            return values;
        const auto* first = reinterpret_cast<const uchar*>(bytes.constData() + data + 8);
        const qsizetype count = (bytes.size() - data - 8) / 2;
        values.reserve(size_t(count));
        for (qsizetype i = 0; i < count; ++i)
            values.push_back(float(qFromLittleEndian<qint16>(first + 2 * i)) / 32768.0f);
        return values;
    }();
    return samples;
}

namespace {

// The identity of every file of the folder, in name order.
QByteArray folderIdentity(const QString& folder)
{
    QByteArray identity;
    for (const QString& name : QDir(folder).entryList(QDir::Files, QDir::Name))
        identity += name.toUtf8() + ' '
            + ModelFolderRecord::fileIdentity(folder + QLatin1Char('/') + name).value_or("?") + '\n';
    return identity;
}

} // namespace

void requireHealthy(SpeechRecognizer& recognizer, const QString& folder, double budgetSeconds)
{
    const QString verdictPath = folder + QLatin1Char('/') + kVerdictFile;
    const QByteArray identity = folderIdentity(folder);
    if (JsonFile::readBytes(verdictPath) == identity)
        return;
    const std::vector<float> samples = knownRecording();
    // A model that hears garbage decodes on to the engine's time limit; the check stops sooner.
    std::stop_source stop;
    // A quit, or a cancelled load, ends the check at once.
    const std::stop_callback cancelled(CurrentTask::stopToken(), [&stop] { stop.request_stop(); });
    std::promise<QString> heard;
    std::future<QString> text = heard.get_future();
    std::jthread decode([&] {
        const CurrentTask::Scope scope(stop.get_token());
        try {
            heard.set_value(recognizer.decode(samples, QStringLiteral("en")).text);
        } catch (...) {
            heard.set_exception(std::current_exception());
        }
    });
    if (text.wait_for(std::chrono::duration<double>(budgetSeconds)) != std::future_status::ready) {
        stop.request_stop();
        decode.join();
        throw SpeechEngineError(QStringLiteral("it heard nothing of a known 2 s recording in %1 s").arg(budgetSeconds));
    }
    QString heardText;
    try {
        heardText = text.get();
    } catch (const SpeechEngineError& error) {
        throw SpeechEngineError(QStringLiteral("it fails on a known recording (%1)").arg(error.description()));
    }
    if (!soundsLikeTheRecording(heardText))
        throw SpeechEngineError(QStringLiteral("it hears “%1” in a known recording of “Mirvane is ready”")
                                    .arg(heardText.left(kLongestText).trimmed()));
    // A folder that cannot be written in is checked again at the next load.
    JsonFile::writeAtomically(verdictPath, identity);
}

} // namespace ModelHealthCheck
