#include "Platform/Speech/SpeechEngine.h"
#include "Platform/Speech/Whisper/WhisperComputePool.h"
#include "Platform/Speech/Whisper/WhisperDecoding.h"
#include "Platform/Speech/Whisper/WhisperFrontEnd.h"
#include "Platform/Speech/Whisper/WhisperModel.h"
#include "Platform/Speech/Whisper/WhisperRecognizer.h"
#include "Platform/Speech/Whisper/WhisperSession.h"
#include "Platform/Speech/Whisper/WhisperTokenizer.h"
#include "support/SpeechRecordings.h"
#include "support/TestFixtures.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <cmath>
#include <map>

namespace {

// Our features against faster-whisper's numpy ones: both log10 of float32 mel power, floored 8
// below the loudest, so an error of 1e-4 in a feature is 0.04 % of the power where the power is
// high, and the quietest bins (80 dB down, near the floor) take float32's rounding of the
// transform most; 2e-3 holds them with room, while a wrong filterbank, window or padding misses
// by 0.05 or more.
constexpr double kFeatureTolerance = 2e-3;
// The encoder output after its last layer norm (values of order 1): CTranslate2's float32 products
// sum in another order than ours, and the error grows with the layers; a wrong convolution,
// position or attention mask is off by 0.1 or more.
constexpr double kEncoderTolerance = 2e-3;

// faster-whisper's reference of one Whisper size (scripts/fixtures/make-whisper-fixtures.py):
// the converted model folder, and what faster-whisper made of each recording.
QString sizesRoot()
{
    const QString root = qEnvironmentVariable("MIRVANE_WHISPER_SIZES");
    return root.isEmpty() ? TestFixtures::path(QStringLiteral("speech/whisper-sizes")) : root;
}

QStringList kinds()
{
    return QDir(sizesRoot()).entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name);
}

QJsonObject reference(const QString& kind)
{
    QFile file(sizesRoot() + QLatin1Char('/') + kind + QStringLiteral("/reference.json"));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QJsonDocument::fromJson(file.readAll()).object();
}

std::vector<float> floats(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    const QByteArray bytes = file.readAll();
    std::vector<float> values(size_t(bytes.size()) / sizeof(float));
    std::memcpy(values.data(), bytes.constData(), values.size() * sizeof(float));
    return values;
}

std::vector<int> ints(const QJsonValue& value)
{
    std::vector<int> result;
    for (const QJsonValue& item : value.toArray())
        result.push_back(item.toInt());
    return result;
}

// The converted folder as the engine reads it from disk. The committed kinds share their
// vocabulary, compressed beside them, which is written into a folder of their own here.
class SizeFolder
{
public:
    explicit SizeFolder(const QString& kind)
        : m_source(sizesRoot() + QLatin1Char('/') + kind)
    {
        if (QFile::exists(m_source + QStringLiteral("/vocabulary.json"))) {
            m_path = m_source;
            return;
        }
        m_path = m_copy.path();
        for (const QString& name : {QStringLiteral("model.bin"), QStringLiteral("config.json")})
            QFile::link(m_source + QLatin1Char('/') + name, m_path + QLatin1Char('/') + name);
        QFile packed(sizesRoot() + QLatin1Char('/') + reference(kind).value(QStringLiteral("vocabulary")).toString());
        QFile vocabulary(m_path + QStringLiteral("/vocabulary.json"));
        if (packed.open(QIODevice::ReadOnly) && vocabulary.open(QIODevice::WriteOnly))
            vocabulary.write(qUncompress(packed.readAll()));
    }

    const QString& path() const { return m_path; }
    QString file(const QString& name) const { return m_source + QLatin1Char('/') + name; }

private:
    QString m_source;
    QTemporaryDir m_copy;
    QString m_path;
};

// One kind loaded once for all its rows: a full-size float32 model takes gigabytes.
struct LoadedSize
{
    std::unique_ptr<SizeFolder> folder;
    std::shared_ptr<const WhisperModel> model;
    std::shared_ptr<const WhisperVocabulary> vocabulary;
    std::unique_ptr<WhisperTokenizer> tokenizer;
    std::unique_ptr<WhisperSession> session;
    // The recording the session holds encoded: a decode leaves the encoder's output as it is.
    QString encoded;
};

// faster-whisper's features of the audio, padded with zero features to the window as it pads them.
std::vector<float> paddedFeatures(const std::vector<float>& audioFrames, int mels, int frames)
{
    std::vector<float> mel(size_t(mels) * kWhisperWindowFrames, 0.0f);
    for (int bin = 0; bin < mels; ++bin)
        std::copy_n(audioFrames.begin() + std::ptrdiff_t(bin) * frames, frames,
            mel.begin() + std::ptrdiff_t(bin) * kWhisperWindowFrames);
    return mel;
}

} // namespace

// Whisper of every size, converted by CTranslate2's own converter from randomly initialized models
// of each size's configuration, against what faster-whisper makes of a recording with them: the
// dimensions, special tokens and alignment heads read from the folder, the features, the encoder
// output and the tokens of greedy and beam-5 decodes with and without timestamps. The committed
// kinds are reduced in width; MIRVANE_WHISPER_SIZES points at the script's full-size output.
class TestWhisperSizes : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        WhisperComputePool::setThreads(2);
        QVERIFY2(!kinds().isEmpty(), qPrintable(sizesRoot()));
    }

    void readsWhatDiffersFromBase_data() { kindRows(); }

    void readsWhatDiffersFromBase()
    {
        QFETCH(QString, kind);
        LoadedSize& size = loaded(kind);
        const QJsonObject expected = reference(kind).value(QStringLiteral("expected")).toObject();
        const WhisperDimensions& d = size.model->dimensions();
        QCOMPARE(d.melBins, expected.value(QStringLiteral("mels")).toInt());
        QCOMPARE(d.vocabularySize, expected.value(QStringLiteral("vocabulary")).toInt());
        QCOMPARE(size.vocabulary->size(), d.vocabularySize);
        QCOMPARE(d.width, expected.value(QStringLiteral("width")).toInt());
        QCOMPARE(d.audioLayers, expected.value(QStringLiteral("encoderLayers")).toInt());
        QCOMPARE(d.textLayers, expected.value(QStringLiteral("decoderLayers")).toInt());
        QCOMPARE(d.textHeads, expected.value(QStringLiteral("heads")).toInt());
        std::vector<std::pair<int, int>> heads;
        for (const QJsonValue& pair : expected.value(QStringLiteral("alignmentHeads")).toArray())
            heads.emplace_back(pair.toArray().at(0).toInt(), pair.toArray().at(1).toInt());
        QCOMPARE(size.model->alignmentHeads(), heads);

        // faster-whisper's tokenizer's ids: one more language in v3 moves every one after it.
        const QJsonObject ids = expected.value(QStringLiteral("specials")).toObject();
        const WhisperSpecialTokens& specials = size.vocabulary->specials();
        QCOMPARE(specials.endOfText, ids.value(QStringLiteral("eot")).toInt());
        QCOMPARE(specials.startOfTranscript, ids.value(QStringLiteral("sot")).toInt());
        QCOMPARE(specials.transcribe, ids.value(QStringLiteral("transcribe")).toInt());
        QCOMPARE(specials.startOfPrevious, ids.value(QStringLiteral("sot_prev")).toInt());
        QCOMPARE(specials.noSpeech, ids.value(QStringLiteral("no_speech")).toInt());
        QCOMPARE(specials.noTimestamps, ids.value(QStringLiteral("no_timestamps")).toInt());
        QCOMPARE(specials.timestampBegin, ids.value(QStringLiteral("timestamp_begin")).toInt());
        // What faster-whisper suppresses by default is what our decodes suppress.
        std::vector<int> suppressed = WhisperRecognizer::logitRules(*size.model, *size.tokenizer).suppress;
        std::sort(suppressed.begin(), suppressed.end());
        suppressed.erase(std::unique(suppressed.begin(), suppressed.end()), suppressed.end());
        QCOMPARE(suppressed, ints(reference(kind).value(QStringLiteral("suppressed"))));
    }

    void featuresMatch_data() { recordingRows(); }

    void featuresMatch()
    {
        QFETCH(QString, kind);
        QFETCH(QJsonObject, recording);
        LoadedSize& size = loaded(kind);
        const int mels = recording.value(QStringLiteral("mels")).toInt();
        const int frames = recording.value(QStringLiteral("frames")).toInt();
        const auto theirs = floats(
            size.folder->file(recording.value(QStringLiteral("name")).toString() + QStringLiteral(".features.f32")));
        QCOMPARE(theirs.size(), size_t(mels) * size_t(frames));
        const auto samples = SpeechRecordings::readSamples(wavOf(recording));
        int ourFrames = 0;
        const auto ours = whisperLogMel(samples, size.model->dimensions().melBins, &ourFrames);
        QCOMPARE(ourFrames, frames);
        // faster-whisper appends 160 zero samples and reflects past them; we hear silence past the
        // audio: the frames whose 400 samples end within those 160 are the same.
        const int comparable = std::min(frames, int((samples.size() + 160 - 200) / 160) + 1);
        double largest = 0.0;
        for (int bin = 0; bin < mels; ++bin)
            for (int frame = 0; frame < comparable; ++frame)
                largest = std::max(largest,
                    std::abs(double(ours[size_t(bin) * kWhisperWindowFrames + size_t(frame)])
                        - double(theirs[size_t(bin) * size_t(frames) + size_t(frame)])));
        qInfo("%s: features within %.2g of faster-whisper's over %d of %d frames", qPrintable(kind), largest,
            comparable, frames);
        QVERIFY2(largest <= kFeatureTolerance, qPrintable(QString::number(largest)));
    }

    void encoderMatches_data() { recordingRows(); }

    void encoderMatches()
    {
        QFETCH(QString, kind);
        QFETCH(QJsonObject, recording);
        LoadedSize& size = loaded(kind);
        encode(size, recording);
        const auto theirs = floats(
            size.folder->file(recording.value(QStringLiteral("name")).toString() + QStringLiteral(".encoder.f32")));
        const std::span<const float> ours = size.session->encoderOutput();
        QCOMPARE(ours.size(), theirs.size());
        double largest = 0.0;
        for (size_t i = 0; i < ours.size(); ++i)
            largest = std::max(largest, std::abs(double(ours[i]) - double(theirs[i])));
        qInfo("%s: encoder output within %.2g of faster-whisper's", qPrintable(kind), largest);
        QVERIFY2(largest <= kEncoderTolerance, qPrintable(QString::number(largest)));
    }

    // The tokens CTranslate2 generated as faster-whisper asks at temperature 0, id for id.
    void tokensMatch_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QJsonObject>("recording");
        QTest::addColumn<QJsonObject>("decode");
        for (const QString& kind : kinds())
            for (const QJsonValue& recording : reference(kind).value(QStringLiteral("recordings")).toArray())
                for (const QJsonValue& decode : recording.toObject().value(QStringLiteral("decodes")).toArray()) {
                    const QJsonObject d = decode.toObject();
                    QTest::addRow("%s, %s, beam %d, %s", qPrintable(kind),
                        qPrintable(recording.toObject().value(QStringLiteral("name")).toString()),
                        d.value(QStringLiteral("beam")).toInt(),
                        d.value(QStringLiteral("timestamps")).toBool() ? "timestamps" : "no timestamps")
                        << kind << recording.toObject() << d;
                }
    }

    void tokensMatch()
    {
        QFETCH(QString, kind);
        QFETCH(QJsonObject, recording);
        QFETCH(QJsonObject, decode);
        LoadedSize& size = loaded(kind);
        encode(size, recording);
        WhisperLogitRules::Settings settings = WhisperRecognizer::logitRules(*size.model, *size.tokenizer);
        settings.timestamps = decode.value(QStringLiteral("timestamps")).toBool();
        const WhisperLogitRules rules(size.vocabulary->specials(), settings);
        WhisperDecodingOptions options;
        options.beamSize = decode.value(QStringLiteral("beam")).toInt();
        options.sampleLength = reference(kind).value(QStringLiteral("maxNewTokens")).toInt();
        const std::vector<int> prompt = ints(decode.value(QStringLiteral("prompt")));
        WhisperDecoding decoding(*size.session, *size.tokenizer, rules, prompt, options);
        const WhisperWindowDecode result = decoding.decodeWindow(prompt, 0.0);
        QCOMPARE(result.tokens, ints(decode.value(QStringLiteral("tokens"))));
    }

    // A conversion's preprocessor_config.json must ask for the features our front end makes.
    void refusesAFrontEndItDoesNotMake_data()
    {
        QTest::addColumn<QByteArray>("preprocessor");
        QTest::addColumn<bool>("loads");
        QTest::newRow("its own mel bins") << QByteArray("{\"feature_size\": 80, \"n_fft\": 400}") << true;
        QTest::newRow("128 mel bins for conv1's 80") << QByteArray("{\"feature_size\": 128}") << false;
        QTest::newRow("another frame") << QByteArray("{\"feature_size\": 80, \"n_fft\": 512}") << false;
        QTest::newRow("not a number") << QByteArray("{\"sampling_rate\": \"16k\"}") << false;
        QTest::newRow("not JSON") << QByteArray("{") << false;
    }

    void refusesAFrontEndItDoesNotMake()
    {
        QFETCH(QByteArray, preprocessor);
        QFETCH(bool, loads);
        if (!kinds().contains(QStringLiteral("small-like")))
            QSKIP("the committed small-like kind is not among these sizes");
        const SizeFolder source(QStringLiteral("small-like"));
        QTemporaryDir folder;
        for (const QString& name : {QStringLiteral("model.bin"), QStringLiteral("config.json")})
            QVERIFY(QFile::link(source.file(name), folder.filePath(name)));
        QFile file(folder.filePath(QStringLiteral("preprocessor_config.json")));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(preprocessor);
        file.close();
        try {
            WhisperModel::load(folder.path(), WhisperPrecision::float32);
            QVERIFY(loads);
        } catch (const SpeechEngineError& error) {
            QVERIFY2(!loads, qPrintable(error.description()));
        }
    }

    void cleanupTestCase() { m_loaded.clear(); }

private:
    static void kindRows()
    {
        QTest::addColumn<QString>("kind");
        for (const QString& kind : kinds())
            QTest::newRow(qPrintable(kind)) << kind;
    }

    static void recordingRows()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QJsonObject>("recording");
        for (const QString& kind : kinds())
            for (const QJsonValue& recording : reference(kind).value(QStringLiteral("recordings")).toArray())
                QTest::addRow("%s, %s", qPrintable(kind),
                    qPrintable(recording.toObject().value(QStringLiteral("name")).toString()))
                    << kind << recording.toObject();
    }

    // The committed recordings are named below tests/fixtures; the script's full-size ones by path.
    static QString wavOf(const QJsonObject& recording)
    {
        const QString wav = recording.value(QStringLiteral("wav")).toString();
        return QDir::isAbsolutePath(wav) ? wav : TestFixtures::path(wav);
    }

    LoadedSize& loaded(const QString& kind)
    {
        auto found = m_loaded.find(kind);
        if (found != m_loaded.end())
            return found->second;
        // One size in memory at a time.
        m_loaded.clear();
        LoadedSize size;
        size.folder = std::make_unique<SizeFolder>(kind);
        size.model = WhisperModel::load(size.folder->path(), WhisperPrecision::float32);
        size.vocabulary = std::make_shared<const WhisperVocabulary>(WhisperVocabulary::load(size.folder->path()));
        size.tokenizer
            = std::make_unique<WhisperTokenizer>(size.vocabulary, std::vector<std::pair<QString, QString>> {});
        size.session = std::make_unique<WhisperSession>(size.model, 5);
        return m_loaded.emplace(kind, std::move(size)).first->second;
    }

    // Our encoder over faster-whisper's features, so that the decodes hear what the reference heard.
    static void encode(LoadedSize& size, const QJsonObject& recording)
    {
        const QString name = recording.value(QStringLiteral("name")).toString();
        if (size.encoded == name)
            return;
        const auto features = floats(size.folder->file(name + QStringLiteral(".features.f32")));
        size.session->encode(paddedFeatures(features, recording.value(QStringLiteral("mels")).toInt(),
                                 recording.value(QStringLiteral("frames")).toInt()),
            kWhisperWindowFrames / 2);
        size.encoded = name;
    }

    std::map<QString, LoadedSize> m_loaded;
};

QTEST_GUILESS_MAIN(TestWhisperSizes)
#include "TestWhisperSizes.moc"
