/*
 * Checks that a model folder which loads but decodes wrongly is refused in favour of the fallback
 * engine, that a passing verdict is kept with the folder, and that cancelling ends a check under
 * way. The first two tests build a temporary folder from the staged Whisper model and load it
 * through the router; the later ones also call ModelHealthCheck::requireHealthy directly with stub
 * recognizers. The .healthy file in the folder is the visible sign of a passed check.
 */
#include "Platform/Foundation/Paths.h"
#include "Platform/Foundation/Task.h"
#include "Platform/Speech/Health/ModelHealthCheck.h"
#include "Platform/Speech/PocketSphinxEngine.h"
#include "Platform/Speech/SpeechEngineRouter.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QTest>

#include <atomic>
#include <cstring>
#include <thread>

namespace {

const QString kBase = QStringLiteral("openai_whisper-base");

QString baseFolder()
{
    return Paths::resources() + QStringLiteral("/Models/") + kBase;
}

// A file that cannot be opened reads as empty, which callers cannot tell from an empty file.
QByteArray readAll(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Opening for writing truncates an existing file and follows a symbolic link to its target. A
// short write counts as failure.
bool writeAll(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

// Base's model.bin with the first weight of its encoder's last layer norm set to 6e4: finite,
// so the load takes it. A variable is stored as its name (u16 length with the NUL, the bytes),
// rank (u8), dimensions (u32 each), item type (u8), byte count (u32), then the items.
QByteArray withWildLayerNorm()
{
    QByteArray bytes = readAll(baseFolder() + QStringLiteral("/model.bin"));
    // The explicit length of 25 is the 24 characters and the NUL, so a longer name that merely
    // begins this way does not match.
    const QByteArray name("encoder/layer_norm/gamma\0", 25);
    qsizetype at = bytes.indexOf(name);
    // indexOf gives -1 when the name is absent, and a real entry has its two length bytes before
    // the name.
    if (at < 2)
        return {};
    at += name.size();
    const int rank = quint8(bytes[at]);
    // Steps over the rank byte and the dimensions: 5 bytes for rank 1. The item type comes next.
    at += 1 + 4 * rank;
    const int type = quint8(bytes[at]);
    // Steps over the type byte and the four-byte count, to the first item.
    at += 1 + 4;
    if (type == 4) {
        // Exponent 2^15 times (1 + 851/1024) is 60000, still below float16's largest finite value,
        // 65504.
        const quint16 half = 0x7B53; // 60000 in float16
        std::memcpy(bytes.data() + at, &half, sizeof half);
    } else if (type == 0) {
        const float wild = 6e4f;
        std::memcpy(bytes.data() + at, &wild, sizeof wild);
    } else {
        // An item type not handled here yields empty bytes, which the caller's QVERIFY turns into
        // a failure.
        return {};
    }
    return bytes;
}

} // namespace

class TestModelHealthCheck : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        // A skip in initTestCase skips every test in the class.
        if (!QFileInfo::exists(baseFolder() + QStringLiteral("/model.bin")))
            QSKIP("the Whisper base model is not staged (scripts/setup fetches it)");
        // The refused rows expect this engine to take over, so its model must be there too.
        if (!QFileInfo::exists(PocketSphinxEngine::defaultSourceFolder()))
            QSKIP("PocketSphinx's model is not installed");
    }

    // Folders that load, each damaged in one file; the router refuses the ones that hear wrong.
    void aModelThatLoadsButHearsWrongNeedsRepair_data()
    {
        // The damage strings must match those compared in the test body. The intact row shows that
        // an undamaged folder passes.
        QTest::addColumn<QString>("damage");
        QTest::addColumn<bool>("refused");
        QTest::newRow("intact") << "" << false;
        QTest::newRow("an encoder layer norm weight of 6e4") << "layer norm" << true;
        QTest::newRow("config.json names heads the decoder lacks") << "heads" << true;
        QTest::newRow("vocabulary.json missing") << "vocabulary" << true;
    }
    void aModelThatLoadsButHearsWrongNeedsRepair()
    {
        QFETCH(QString, damage);
        QFETCH(bool, refused);
        QTemporaryDir base;
        const QString folder = base.filePath(kBase);
        QVERIFY(QDir().mkpath(folder));
        for (const QString& name : QDir(baseFolder()).entryList(QDir::Files)) {
            // The damaged file must not be linked: writing through the link would change the
            // staged model itself. A missing vocabulary needs no further step than being left out
            // here.
            if (!(damage == "layer norm" && name == "model.bin") && !(damage == "heads" && name == "config.json")
                && !(damage == "vocabulary" && name == "vocabulary.json"))
                QVERIFY(QFile::link(baseFolder() + '/' + name, folder + '/' + name));
        }
        if (damage == "layer norm") {
            const QByteArray wild = withWildLayerNorm();
            QVERIFY(!wild.isEmpty());
            QVERIFY(writeAll(folder + "/model.bin", wild));
        } else if (damage == "heads") {
            QJsonObject config = QJsonDocument::fromJson(readAll(baseFolder() + "/config.json")).object();
            QVERIFY(config.contains("alignment_heads"));
            config.insert("alignment_heads", QJsonArray {QJsonArray {99, 99}});
            QVERIFY(writeAll(folder + "/config.json", QJsonDocument(config).toJson()));
        }

        SpeechEngineRouter router;
        const std::shared_ptr<SpeechRecognizer> recognizer
            = router.loadRecognizer(folder, kBase, ComputeUnits::cpuOnly);
        // Holds for the refused rows as well: refusal shows in modelNeedsRepair and the engine's
        // name, not in a null recognizer.
        QVERIFY(recognizer);
        QCOMPARE(router.modelNeedsRepair(), refused);
        QCOMPARE(recognizer->engineName(), refused ? QStringLiteral("pocketsphinx") : QStringLiteral("whisper"));
        QCOMPARE(QFileInfo::exists(folder + "/.healthy"), !refused);
    }

    // The verdict holds for that version of the files: the next load does not decode, and a
    // folder written since is checked again.
    void theVerdictIsKeptPerVersionOfTheFiles()
    {
        QTemporaryDir base;
        const QString folder = base.filePath(kBase);
        QVERIFY(QDir().mkpath(folder));
        // Copies rather than links, because config.json is rewritten in place below.
        for (const QString& name : QDir(baseFolder()).entryList(QDir::Files))
            QVERIFY(QFile::copy(baseFolder() + '/' + name, folder + '/' + name));
        SpeechEngineRouter router;
        QVERIFY(router.loadRecognizer(folder, kBase, ComputeUnits::cpuOnly));
        QVERIFY(!router.modelNeedsRepair());

        // Stands in for the engine to count decodes. An exception from requireHealthy would fail
        // the test, so its fixed answer has to pass as healthy.
        struct Counting final : SpeechRecognizer
        {
            int decodes = 0;
            Recognition decode(std::span<const float>, const QString&) override
            {
                ++decodes;
                return {QStringLiteral("Mirvane is ready."), 1.0f, std::nullopt};
            }
            QString engineName() const override { return QStringLiteral("counting"); }
        } counting;
        // The router's load left the verdict, made with another recognizer; it is found by the
        // folder, so this one is not asked to decode.
        ModelHealthCheck::requireHealthy(counting, folder);
        QCOMPARE(counting.decodes, 0);

        // The same bytes written again are another version as far as anyone can tell.
        QVERIFY(writeAll(folder + "/config.json", readAll(folder + "/config.json")));
        ModelHealthCheck::requireHealthy(counting, folder);
        QCOMPARE(counting.decodes, 1);
    }

    // A quit cancels the load that checks: the check ends with it, not at its budget.
    void aCancelledLoadEndsTheCheck()
    {
        struct Endless final : SpeechRecognizer
        {
            // Atomic because the decode runs in the task while the test polls the flag.
            std::atomic<bool> started = false;
            Recognition decode(std::span<const float>, const QString&) override
            {
                started = true;
                // Only the exception from checkCancellation leaves this loop, so no return value
                // is needed.
                while (true) {
                    CurrentTask::checkCancellation();
                    std::this_thread::yield();
                }
            }
            QString engineName() const override { return QStringLiteral("endless"); }
        } endless;
        QTemporaryDir folder;
        // Declared after endless and folder, which the task uses by reference, so the scope is
        // destroyed before them.
        TaskScope tasks;
        Task<void> load
            = Task<void>::start(tasks, [&] { ModelHealthCheck::requireHealthy(endless, folder.path(), 3600); });
        // Waits until the decode is running; an earlier cancel could end the task before the check
        // began.
        QVERIFY(QTest::qWaitFor([&] { return endless.started.load(); }));
        load.cancel();
        QVERIFY_THROWS_EXCEPTION(CancelledError, load.wait());
        // A check that was cut short must leave no passing verdict for later loads.
        QVERIFY(!QFileInfo::exists(folder.filePath(".healthy")));
    }
};

QTEST_GUILESS_MAIN(TestModelHealthCheck)
#include "TestModelHealthCheck.moc"
