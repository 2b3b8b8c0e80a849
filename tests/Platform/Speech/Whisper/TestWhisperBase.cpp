/*
 * Loads the Whisper base weights from a folder named by an environment variable, checks their
 * dimensions and token lists, and decodes one reading in two precisions. The model is loaded once
 * and shared; when the weights are absent, initTestCase skips the whole class. A further test
 * expects a truncated model file to be refused with an error naming the tensor. Decoding runs from
 * log-mel to encode, reset and repeated append, and the chosen tokens are turned back into bytes
 * through the vocabulary file.
 */
#include "Platform/Speech/SpeechEngine.h"
#include "Platform/Speech/Whisper/WhisperFrontEnd.h"
#include "Platform/Speech/Whisper/WhisperModel.h"
#include "Platform/Speech/Whisper/WhisperSession.h"
#include "support/SpeechRecordings.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>

// Lets the precision be a column of test data.
Q_DECLARE_METATYPE(WhisperPrecision)

namespace {

QString whisperBaseFolder()
{
    // With the variable unset this is a folder under the root, so the tests are skipped unless a
    // model is there.
    return qEnvironmentVariable("MIRVANE_WHISPER_MODELS") + QStringLiteral("/openai_whisper-base");
}

// The byte each code point of a GPT-2 vocabulary string stands for.
QByteArray tokenBytes(const QString& token)
{
    // Printable bytes stand for themselves and the other 68 take the code points from 256 up in
    // byte order, so 512 entries are ample. The space, 0x20, is the 33rd of those and becomes 256
    // + 32 = 288, the "Ġ" seen in such vocabularies.
    std::vector<int> byteOf(512, -1);
    int next = 256;
    for (int byte = 0; byte < 256; ++byte) {
        const bool printable = (byte >= 0x21 && byte <= 0x7E) || (byte >= 0xA1 && byte <= 0xAC) || byte >= 0xAE;
        // next moves on only for a byte that isn't printable, which keeps the numbering dense.
        byteOf[printable ? byte : next++] = byte;
    }
    // Returned as bytes because a token can end in the middle of a UTF-8 character; the caller
    // joins all tokens before decoding. Code points outside the table are dropped.
    QByteArray bytes;
    for (const QChar c : token)
        if (c.unicode() < byteOf.size() && byteOf[c.unicode()] >= 0)
            bytes.append(char(byteOf[c.unicode()]));
    return bytes;
}

} // namespace

// The real Whisper base weights that scripts/setup fetched: what they hold, and one decode.
class TestWhisperBase : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        // A skip in initTestCase skips every test of the class, so the others can rely on m_model
        // being set.
        if (!QFile::exists(whisperBaseFolder() + QStringLiteral("/model.bin")))
            QSKIP("the Whisper base weights are not installed (scripts/setup fetches them)");
        m_model = WhisperModel::load(whisperBaseFolder(), WhisperPrecision::float32);
    }

    void holdsThePublishedModel()
    {
        const auto& d = m_model->dimensions();
        QCOMPARE(d.melBins, 80);
        QCOMPARE(d.width, 512);
        QCOMPARE(d.audioPositions, 1500);
        QCOMPARE(d.textPositions, 448);
        QCOMPARE(d.audioHeads, 8);
        QCOMPARE(d.textHeads, 8);
        QCOMPARE(d.audioLayers, 6);
        QCOMPARE(d.textLayers, 6);
        QCOMPARE(d.vocabularySize, 51865);

        // Pairs of layer and head, both counted from zero: the first stays below the 6 text
        // layers, the second below the 8 heads.
        const std::vector<std::pair<int, int>> heads {{3, 1}, {4, 2}, {4, 3}, {4, 7}, {5, 1}, {5, 2}, {5, 4}, {5, 6}};
        QCOMPARE(m_model->alignmentHeads(), heads);
        // The non-speech tokens of the multilingual vocabulary, then sot, translate, transcribe, startoflm,
        // startofprev and nospeech.
        const std::vector<int> suppressed {1, 2, 7, 8, 9, 10, 14, 25, 26, 27, 28, 29, 31, 58, 59, 60, 61, 62, 63, 90,
            91, 92, 93, 359, 503, 522, 542, 873, 893, 902, 918, 922, 931, 1350, 1853, 1982, 2460, 2627, 3246, 3253,
            3268, 3536, 3846, 3961, 4183, 4667, 6585, 6647, 7273, 9061, 9383, 10428, 10929, 11938, 12033, 12331, 12562,
            13793, 14157, 14635, 15265, 15618, 16553, 16604, 18362, 18956, 20075, 21675, 22520, 26130, 26161, 26435,
            28279, 29464, 31650, 32302, 32470, 36865, 42863, 47425, 49870, 50254, 50258, 50358, 50359, 50360, 50361,
            50362};
        QCOMPARE(m_model->suppressIds(), suppressed);
        QCOMPARE(m_model->suppressIdsBegin(), (std::vector<int> {220, 50257}));
        // The ids run without a gap: 50357 - 50259 + 1 = 99.
        QCOMPARE(m_model->languageIds().size(), std::size_t(99));
        QCOMPARE(m_model->languageIds().front(), 50259);
        QCOMPARE(m_model->languageIds().back(), 50357);

        QFile vocabularyFile(whisperBaseFolder() + QStringLiteral("/vocabulary.json"));
        QVERIFY(vocabularyFile.open(QIODevice::ReadOnly));
        // One entry for each token id, as the decoding below looks tokens up by their index.
        QCOMPARE(QJsonDocument::fromJson(vocabularyFile.readAll()).array().size(), d.vocabularySize);
    }

    void refusesTheTruncatedSmallModel()
    {
        const QString file = qEnvironmentVariable("MIRVANE_WHISPER_SMALL_FILE");
        // Also skips when the variable is unset, as an empty path doesn't exist.
        if (!QFile::exists(file))
            QSKIP("the truncated Whisper small file was not fetched");
        QTemporaryDir folder;
        // load takes a folder and looks for model.bin in it, so the file is linked under that name
        // rather than copied.
        QVERIFY(QFile::link(file, folder.filePath(QStringLiteral("model.bin"))));
        try {
            WhisperModel::load(folder.path(), WhisperPrecision::float32);
            QFAIL("the truncated small model was loaded");
        } catch (const SpeechEngineError& error) {
            const QString description = error.description();
            // The text must name the tensor at which the file ran out. Its number before "of 406"
            // is left out of the match.
            QVERIFY2(description.contains(
                         QStringLiteral("of 406, “decoder/layer_3/self_attention/linear_0/weight” (truncated)")),
                qPrintable(description));
        }
    }

    // Greedy decoding, no timestamps, of one LibriVox reading: the words must come out.
    void transcribesAReading_data()
    {
        QTest::addColumn<WhisperPrecision>("precision");
        QTest::newRow("float32") << WhisperPrecision::float32;
        QTest::newRow("int8") << WhisperPrecision::int8;
    }

    void transcribesAReading()
    {
        QFETCH(WhisperPrecision, precision);
        // float32 uses the model already loaded; int8 is loaded anew from the same folder.
        const auto model
            = precision == WhisperPrecision::float32 ? m_model : WhisperModel::load(whisperBaseFolder(), precision);
        const auto recording = SpeechRecordings::librivox().at(1);
        const auto samples = SpeechRecordings::readSamples(recording.path);
        QVERIFY(!samples.empty());

        WhisperSession session(model, 1);
        // The order matters: the audio is encoded first, then the decoder is reset, and only then
        // are tokens appended.
        session.encode(whisperLogMel(samples, model->dimensions().melBins));
        session.reset(1);
        // The prompt: start of transcript, English, transcribe, no timestamps.
        std::vector<int> tokens {50258, 50259, 50359, 50363};
        std::vector<int> step = tokens;
        // Only the logits after the last prompt token are wanted, row 3 of the four.
        const std::vector<int> last {int(step.size()) - 1};
        auto logits = session.append(step, int(step.size()), last);
        QByteArray text;
        QFile vocabularyFile(whisperBaseFolder() + QStringLiteral("/vocabulary.json"));
        QVERIFY(vocabularyFile.open(QIODevice::ReadOnly));
        const auto vocabulary = QJsonDocument::fromJson(vocabularyFile.readAll()).array();
        // Sixty tokens at most, so a decode that never reaches the end token still stops.
        for (int i = 0; i < 60; ++i) {
            const int token = int(std::max_element(logits.begin(), logits.end()) - logits.begin());
            // 50257 ends the text. Ids above it are special tokens: they add no text but are still
            // fed back like the others.
            if (token == 50257)
                break;
            if (token < 50257)
                text += tokenBytes(vocabulary.at(token).toString());
            // The session remembers what was appended before, so each step passes only the new
            // token and asks for row 0, the only one.
            const int next[] {token};
            const int row[] {0};
            logits = session.append(next, 1, row);
        }
        // Hyphens become spaces before the other marks are removed, or "well-known" would turn
        // into one word and count as an error.
        const QString heard = QString::fromUtf8(text)
                                  .toLower()
                                  .replace(QLatin1Char('-'), QLatin1Char(' '))
                                  .remove(QRegularExpression(QStringLiteral("[^a-z' ]")));
        // Against a reference of 20 words, three errors give 0.15 and pass, four give 0.20 and
        // fail.
        QVERIFY2(SpeechRecordings::wordErrorRate(recording.reference, heard) <= 0.15, qPrintable(heard));
    }

private:
    // Const, as the float32 decode uses the same model the other tests inspect.
    std::shared_ptr<const WhisperModel> m_model;
};

QTEST_GUILESS_MAIN(TestWhisperBase)
#include "TestWhisperBase.moc"
