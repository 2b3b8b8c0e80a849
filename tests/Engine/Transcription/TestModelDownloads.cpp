/*
 * Checks when speech models are fetched, how a download is cancelled, and how the settings and
 * environment variables together choose the models. Downloads run as background tasks against a
 * local model hub that serves a small made-up repository, so the tests wait on the reported phase
 * instead of on a return value. A request from a transcriber is held back by the metered setting,
 * while one from the user is not; keeping to present models binds both. The choice of models is
 * checked without any download.
 */
#include "Engine/Transcription/ModelCatalog.h"
#include "Engine/Transcription/ModelChoice.h"
#include "Engine/Transcription/ModelDownloads.h"
#include "Engine/Transcription/TranscriptionSettingsKeys.h"
#include "Platform/Foundation/FileTree.h"
#include "Platform/Foundation/Task.h"
#include "Platform/Foundation/UserDefaults.h"
#include "Platform/Http/CurlHttpClient.h"
#include "Platform/ModelHub/HubDownload.h"
#include "support/ModelHubTestServer.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <atomic>

namespace {

// The name used to look the model up in the catalog. The hub serves the same model under its
// repository name, given in init.
const QString kSmall = QStringLiteral("openai_whisper-small");

} // namespace

class TestModelDownloads : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init()
    {
        // The model's folder comes from the catalog and not from the temporary folder below, so
        // both a finished model and a half-finished staging folder left by an earlier test must be
        // cleared for the model to count as missing.
        FileTree::remove(ModelCatalog::folderFor(*ModelCatalog::find(kSmall)));
        FileTree::remove(HubDownload::stagingFolder(ModelCatalog::folderFor(*ModelCatalog::find(kSmall))));
        m_tasks = std::make_unique<TaskScope>();
        m_folder = std::make_unique<QTemporaryDir>();
        m_defaults = std::make_unique<UserDefaults>(m_folder->path() + QStringLiteral("/defaults.json"));
        m_hub = std::make_unique<ModelHubTestServer>();
        // The repository is tiny, but model.bin has 300,000 bytes, enough to be caught halfway
        // when the server slows it down.
        m_hub->addRepository(QStringLiteral("Systran/faster-whisper-small"),
            {{"model.bin", QByteArray(300'000, 'w')}, {"config.json", "{}"}, {"vocabulary.json", "[]"}});
    }

    // Whether a model missing here is fetched when a transcriber asks for it, or only when the
    // user does.
    void whatStartsADownload_data()
    {
        QTest::addColumn<bool>("presentOnly");
        QTest::addColumn<bool>("metered");
        QTest::addColumn<bool>("meteredAllowed");
        QTest::addColumn<bool>("userAsks");
        QTest::addColumn<QString>("refusal");
        // An empty refusal means that the download is expected to succeed. The user's own request
        // overrides the metered connection but not the present-only setting, which refuses in both
        // of its rows.
        QTest::newRow("asked for") << false << false << false << false << "";
        QTest::newRow("present only") << true << false << false << false
                                      << "the settings keep Mirvane to the models already here";
        QTest::newRow("present only, the user asks")
            << true << false << false << true << "the settings keep Mirvane to the models already here";
        QTest::newRow("metered") << false << true << false << false << "the connection is metered";
        QTest::newRow("metered, allowed in the settings") << false << true << true << false << "";
        QTest::newRow("metered, the user asks") << false << true << false << true << "";
    }
    void whatStartsADownload()
    {
        QFETCH(bool, presentOnly);
        QFETCH(bool, metered);
        QFETCH(bool, meteredAllowed);
        QFETCH(bool, userAsks);
        QFETCH(QString, refusal);
        // The settings are stored before the downloads object is made and asked, so each row's
        // values are already there when the decision falls.
        m_defaults->setBoolean(TranscriptionSettingsKeys::modelsPresentOnly, presentOnly);
        m_defaults->setBoolean(TranscriptionSettingsKeys::modelsOnMetered, meteredAllowed);
        ModelDownloads downloads = make([metered] { return metered; });
        std::atomic<int> ready = 0;
        downloads.addReadyListener([&](const QString& name) {
            if (name == kSmall)
                ++ready;
        });
        // start stands for the user's wish, request for a transcriber's need. request returns
        // false here because the model is not there yet, even in the rows where it sets a download
        // going.
        if (userAsks)
            downloads.start(kSmall);
        else
            QVERIFY(!downloads.request(kSmall));
        // A refusal also has to end in one of these two phases; if nothing were reported, the wait
        // would run out and fail.
        QVERIFY(QTest::qWaitFor([&] {
            const ModelDownloads::Phase phase = downloads.status().phase;
            return phase == ModelDownloads::Phase::finished || phase == ModelDownloads::Phase::failed;
        }));
        if (!refusal.isEmpty()) {
            // Only the beginning of the message is fixed by the table. The empty request list
            // shows that the refusal came before the hub was contacted at all.
            QVERIFY2(downloads.status().message.startsWith(refusal), qPrintable(downloads.status().message));
            QVERIFY(m_hub->requests().isEmpty());
            QVERIFY(!downloads.isPresent(kSmall));
            return;
        }
        // Waited for separately, because the listener may be called a little after the phase has
        // changed to finished.
        QVERIFY(QTest::qWaitFor([&] { return ready == 1; }));
        QVERIFY(downloads.isPresent(kSmall));
        // The same call that returned false before now returns true, since the model is present.
        QVERIFY(downloads.request(kSmall));
        // Removed, it is gone for good (the shipped copy of another model stays where it is).
        QVERIFY(downloads.remove(kSmall));
        QVERIFY(!downloads.isPresent(kSmall));
    }

    void aCancelLeavesNothingBehind()
    {
        // Sends model.bin slowly, so that the cancel arrives in the middle of the file and not
        // after the download is done.
        m_hub->setFault(ModelHubTestServer::Fault::trickle, QStringLiteral("model.bin"));
        // An empty function is passed for the metered question, and the download still goes ahead.
        ModelDownloads downloads = make({});
        QVERIFY(!downloads.request(kSmall));
        const QString staging = HubDownload::stagingFolder(ModelCatalog::folderFor(*ModelCatalog::find(kSmall)));
        // The staged file proves that the transfer is under way. A cancel sent earlier could pass
        // without there being anything to clean up.
        QVERIFY(QTest::qWaitFor([&] { return QFile::exists(staging + QStringLiteral("/model.bin")); }));
        downloads.cancel();
        QVERIFY(QTest::qWaitFor([&] { return downloads.status().phase == ModelDownloads::Phase::cancelled; }));
        QVERIFY(!QFile::exists(staging));
        QVERIFY(!downloads.isPresent(kSmall));
    }

    void theSettingsChooseWhereNoVariableDoes_data()
    {
        QTest::addColumn<QString>("mainVariable");
        QTest::addColumn<QString>("chosenPrimary");
        QTest::addColumn<QString>("mainModel");
        QTest::addColumn<QString>("whisperModel");
        // Empty expected values stand for settings left unset. Choosing Whisper small sets both
        // the kind of main model and the Whisper model; choosing Parakeet, or a name the catalog
        // lacks, sets neither.
        QTest::newRow("nothing chosen") << QString() << QString() << QString() << QString();
        QTest::newRow("Whisper small chosen") << QString() << kSmall << "whisper" << kSmall;
        QTest::newRow("Parakeet chosen") << QString() << "parakeet" << QString() << QString();
        QTest::newRow("a name the catalog lacks") << QString() << "openai_whisper-huge" << QString() << QString();
        // The variable overrules the stored choice as a whole: the main model is parakeet, and the
        // Whisper model stays unset although small was chosen.
        QTest::newRow("the variable wins") << "parakeet" << kSmall << "parakeet" << QString();
    }
    void theSettingsChooseWhereNoVariableDoes()
    {
        QFETCH(QString, mainVariable);
        QFETCH(QString, chosenPrimary);
        QFETCH(QString, mainModel);
        QFETCH(QString, whisperModel);
        // A null string means that nothing is stored, which is not the same as storing an empty
        // name.
        if (!chosenPrimary.isNull())
            m_defaults->setString(TranscriptionSettingsKeys::primaryModel, chosenPrimary);
        // Stored in every row to show that the second ear's model is chosen independently of the
        // primary one.
        m_defaults->setString(TranscriptionSettingsKeys::secondEarModel, "openai_whisper-medium");
        RuntimeSettings variables;
        if (!mainVariable.isNull())
            variables.mainModel = mainVariable;
        const RuntimeSettings applied = ModelChoice::applied(variables, *m_defaults);
        QCOMPARE(applied.mainModel.value_or(QString()), mainModel);
        QCOMPARE(applied.whisperModel.value_or(QString()), whisperModel);
        QCOMPARE(applied.secondEarModel.value_or(QString()), "openai_whisper-medium");
        // The variable wins for the second ear as well: the stored medium model gives way to
        // small.
        variables.secondEarModel = kSmall;
        QCOMPARE(ModelChoice::applied(variables, *m_defaults).secondEarModel.value_or(QString()), kSmall);
    }

    // The downloads' tasks end before the defaults and the hub they use.
    void cleanup() { m_tasks->shutdown(); }

private:
    ModelDownloads make(std::function<bool()> isMetered)
    {
        // Uses the task scope, defaults and hub that init made for the current test, so it must
        // not be called before them. The object is built directly in the caller's variable,
        // without a copy or move.
        return ModelDownloads(m_http, *m_tasks, *m_defaults, {m_hub->baseUrl(), {}, std::move(isMetered)});
    }

    CurlHttpClient m_http;
    // Declared before the defaults and the hub, so by member order alone it would be destroyed
    // after them; the shutdown in cleanup is what ends the tasks in time.
    std::unique_ptr<TaskScope> m_tasks;
    std::unique_ptr<QTemporaryDir> m_folder;
    std::unique_ptr<UserDefaults> m_defaults;
    std::unique_ptr<ModelHubTestServer> m_hub;
};

QTEST_GUILESS_MAIN(TestModelDownloads)
#include "TestModelDownloads.moc"
