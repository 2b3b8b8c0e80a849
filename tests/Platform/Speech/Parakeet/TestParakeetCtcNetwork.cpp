#include "Platform/Speech/Parakeet/ParakeetCtcNetwork.h"
#include "Platform/Speech/Parakeet/ParakeetEncoder.h"
#include "Platform/Speech/Parakeet/ParakeetModel.h"
#include "Platform/Speech/SpeechEngine.h"
#include "Platform/Speech/Whisper/WhisperComputePool.h"
#include "support/SpeechRecordings.h"
#include "support/TestFixtures.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTest>

#include <cmath>
#include <cstring>

namespace {

// The reduced-width hybrid that scripts/fixtures/make-parakeet-fixtures.py built with NeMo, and
// NeMo's encoder output and CTC log-probabilities for its recordings; MIRVANE_PARAKEET_REFERENCE
// names another folder the script made (a full-size hybrid's) to compare against instead.
QString folder()
{
    const QString other = qEnvironmentVariable("MIRVANE_PARAKEET_REFERENCE");
    return other.isEmpty() ? TestFixtures::path(QStringLiteral("parakeet/parakeet-tdt_ctc-small")) : other;
}

QString archive()
{
    const QStringList archives = QDir(folder()).entryList({QStringLiteral("*.nemo")}, QDir::Files, QDir::Name);
    return archives.isEmpty() ? QString() : folder() + QLatin1Char('/') + archives.front();
}

std::vector<float> nemoFloats(const QString& recording, const QString& kind)
{
    QFile file(folder() + QStringLiteral("/reference/%1.%2.f32").arg(recording, kind));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    const QByteArray bytes = file.readAll();
    std::vector<float> values(size_t(bytes.size()) / sizeof(float));
    std::memcpy(values.data(), bytes.constData(), values.size() * sizeof(float));
    return values;
}

QString recordingPath(const QString& name)
{
    const QString shipped = TestFixtures::path(QStringLiteral("speech/%1.wav").arg(name));
    return QFile::exists(shipped) ? shipped : TestFixtures::path(QStringLiteral("parakeet/speech/%1.wav").arg(name));
}

// Log-probabilities near −5, where float32 steps by 5e-7: the head's 64-term sums and the
// log-sum-exp run in another order than NeMo's, a few steps apart (1e-6 measured).
constexpr float kHeadTolerance = 1e-5f;
// What the encoder's own tolerance (1e-4 of its largest output, 2.5 here) becomes through a head
// whose rows weigh at most 6.6 in absolute sum, counted twice for the log-softmax's normalizer
// (4e-5 measured). A missing bias or a transposed head is off by more than 0.1.
constexpr float kNetworkTolerance = 3.5e-3f;

float largestDifference(const std::vector<float>& a, const std::vector<float>& b)
{
    float largest = 0.0f;
    for (size_t i = 0; i < a.size(); ++i)
        largest = std::max(largest, std::abs(a[i] - b[i]));
    return largest;
}

} // namespace

class TestParakeetCtcNetwork : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        m_loaded = ParakeetCtcNetwork::load(archive(), WhisperPrecision::float32);
        QFile file(folder() + QStringLiteral("/reference/reference.json"));
        QVERIFY(file.open(QIODevice::ReadOnly));
        m_recordings = QJsonDocument::fromJson(file.readAll()).object().value(QStringLiteral("recordings")).toArray();
        QVERIFY(!m_recordings.isEmpty());
    }

    void matchesNeMo_data()
    {
        QTest::addColumn<QJsonObject>("recording");
        for (const QJsonValue& value : m_recordings) {
            const QJsonObject recording = value.toObject();
            QTest::newRow(qPrintable(recording.value(QStringLiteral("recording")).toString())) << recording;
        }
    }

    // The head over NeMo's own encoder output, so that a fault shows in the head alone, then the
    // whole network from the samples.
    void matchesNeMo()
    {
        QFETCH(QJsonObject, recording);
        const QString name = recording.value(QStringLiteral("recording")).toString();
        const std::vector<float> nemoEncoded = nemoFloats(name, QStringLiteral("encoded"));
        const std::vector<float> nemoLogProbs = nemoFloats(name, QStringLiteral("ctc"));
        const int steps = recording.value(QStringLiteral("steps")).toInt();
        const int classes = recording.value(QStringLiteral("ctc_classes")).toInt();
        QCOMPARE(classes, m_loaded.network->tokenCount() + 1);
        QCOMPARE(nemoLogProbs.size(), size_t(steps) * size_t(classes));

        const ParakeetModel& model = m_model();
        CtcLogProbs head;
        WhisperComputePool::run([&] {
            head = parakeetCtcLogProbs(model, ParakeetEncoding {steps, model.config().width, nemoEncoded});
        });
        QCOMPARE(head.frameCount, steps);
        QCOMPARE(head.columnCount, classes);
        QCOMPARE(head.frameDuration, 0.08);
        const float headError = largestDifference(head.values, nemoLogProbs);
        QVERIFY2(headError <= kHeadTolerance, qPrintable(QString::number(headError)));

        const CtcLogProbs whole = m_loaded.network->logProbs(SpeechRecordings::readSamples(recordingPath(name)));
        QCOMPARE(whole.frameCount, steps);
        const float wholeError = largestDifference(whole.values, nemoLogProbs);
        QVERIFY2(wholeError <= kNetworkTolerance, qPrintable(QString::number(wholeError)));
    }

    void theTokenizerIsTheArchivesOwn()
    {
        QCOMPARE(m_loaded.tokenizer->vocabularySize(), m_loaded.network->tokenCount());
        QCOMPARE(m_loaded.spotter->blankId(), m_loaded.network->tokenCount());
        for (int id = 0; id < m_loaded.tokenizer->vocabularySize(); ++id)
            QCOMPARE(m_loaded.tokenizer->piece(id), m_model().pieces()[size_t(id)]);
    }

    void aModelWithoutACtcHeadIsRefused()
    {
        const QString tdtOnly
            = TestFixtures::path(QStringLiteral("parakeet/parakeet-tdt-small/parakeet-tdt-small.nemo"));
        try {
            ParakeetCtcNetwork::load(tdtOnly, WhisperPrecision::float32);
            QFAIL("loaded a model without a CTC head");
        } catch (const SpeechEngineError& error) {
            QVERIFY2(error.description().contains(QStringLiteral("no CTC head")), qPrintable(error.description()));
        }
    }

private:
    const ParakeetModel& m_model() const { return m_loaded.network->model(); }

    ParakeetCtcNetwork::Loaded m_loaded;
    QJsonArray m_recordings;
};

QTEST_GUILESS_MAIN(TestParakeetCtcNetwork)
#include "TestParakeetCtcNetwork.moc"
