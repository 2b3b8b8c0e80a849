#include "Platform/Http/CurlHttpClient.h"
#include "Platform/ModelHub/HubDownload.h"
#include "Platform/ModelHub/ModelFolderRecord.h"
#include "Platform/ModelHub/ModelHubError.h"
#include "support/ModelHubTestServer.h"
#include "support/NoRoomToWrite.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <thread>

using Fault = ModelHubTestServer::Fault;

namespace {

const QString repository = QStringLiteral("Systran/faster-whisper-tiny");

// Makes repeatable bytes in which a misplaced block shows. The i * 7 part alone repeats every 256
// bytes, and i / 251 shifts it: with seed 'a' (97), byte 0 is 97 and byte 256 is 97 + 1792 + 1,
// which wraps to 98.
QByteArray pattern(qsizetype size, char seed)
{
    QByteArray bytes(size, Qt::Uninitialized);
    for (qsizetype i = 0; i < size; ++i)
        bytes[i] = char(seed + i * 7 + i / 251);
    return bytes;
}

const QMap<QString, QByteArray> files {
    {"model.bin", pattern(200'000, 'a')},
    {"config.json", R"({"alignment_heads":[[1,0]]})"},
    {"vocabulary.json", pattern(3000, 'v')},
    {"README.md", "not wanted"},
    {".gitattributes", "*.bin filter=lfs diff=lfs merge=lfs -text"},
};
// The last pattern matches .gitattributes on purpose: the tests expect that file to stay out even
// when a pattern asks for it. README.md matches none of them.
const QStringList patterns {"model.bin", "*.json", "*attributes"};

// The marker keeps a file that cannot be opened apart from an empty one, and it equals none of the
// contents expected here.
QByteArray read(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

struct Fixture
{
    // Puts an old model in place first, so that a failed download has something to spoil.
    Fixture()
    {
        hub.addRepository(repository, files);
        QDir().mkpath(target);
        QFile old(target + "/model.bin");
        old.open(QIODevice::WriteOnly);
        old.write("the old model");
    }

    // The error's text; empty on success.
    QString download(HubDownload::FreeSpace freeSpace = HubDownload::freeSpaceOnDisk, const QByteArray& token = {})
    {
        // Short limits keep the fault rows quick: a trickling transfer counts as stalled after a
        // second, and a Retry-After beyond 5 seconds, such as 3600, is reported instead of waited
        // out.
        HubDownload::Limits limits;
        limits.stallSeconds = 1;
        limits.longestRetryAfterSeconds = 5;
        const HubDownload downloader(http, hub.baseUrl(), limits, std::move(freeSpace), [token] { return token; });
        try {
            // Dereferenced unchecked, which is fine only because the repository name is a
            // well-formed constant.
            const RepositoryId id = *RepositoryId::parse(repository);
            downloader.download(id, downloader.listing(id, "main"), patterns, target,
                [this](const DownloadProgress& progress) { reports.append(progress); });
            return {};
        } catch (const ModelHubError& error) {
            return error.description();
        }
    }

    // Must stay ahead of target, whose initialiser uses its path.
    QTemporaryDir folder;
    QString target = folder.path() + "/openai_whisper-tiny";
    ModelHubTestServer hub;
    CurlHttpClient http;
    QList<DownloadProgress> reports;
};

} // namespace

class TestHubDownload : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void faults_data()
    {
        QTest::addColumn<int>("fault");
        QTest::addColumn<QString>("file");
        // Empty when the download ends whole; "<hub>" stands for the hub's address.
        QTest::addColumn<QString>("message");
        // The user's access token; the gated repository lets in "hf_good".
        QTest::addColumn<QByteArray>("token");
        const QByteArray none;
        QTest::newRow("no fault") << int(Fault::none) << ""
                                  << "" << none;
        QTest::newRow("cut mid-file, resumed") << int(Fault::cutOnce) << "model.bin"
                                               << "" << none;
        // The expected text stops before the position of the break, as the test only looks for it
        // inside the error.
        QTest::newRow("cut mid-file, hub gone")
            << int(Fault::cutThenGone) << "model.bin"
            << "the download of model.bin of " + repository + " broke off at" << none;
        QTest::newRow("wrong digest, large file")
            << int(Fault::wrongDigest) << "model.bin"
            << "model.bin of " + repository + " does not match the model hub's SHA-256" << none;
        QTest::newRow("wrong digest, small file") << int(Fault::wrongDigest) << "config.json"
                                                  << "config.json of " + repository + " does not match" << none;
        QTest::newRow("404") << int(Fault::notFound) << ""
                             << "the model hub has no " + repository + " (HTTP 404)" << none;
        QTest::newRow("401 gated") << int(Fault::gated) << ""
                                   << repository
                + " is gated on the model hub: sign in there, accept the model's "
                  "terms at <hub>/"
                + repository
                + ", then give an access token in Settings › Speech models (or HF_TOKEN) and try again (HTTP 401)"
                                   << none;
        QTest::newRow("401 gated, the token given") << int(Fault::gated) << ""
                                                    << "" << QByteArray("hf_good");
        QTest::newRow("401 gated, a wrong token")
            << int(Fault::gated) << ""
            << "the model hub refused the access token for " + repository << QByteArray("hf_wrong");
        // The line break in the token would let it add a header of its own. It is dropped, so the
        // hub answers as if none was given and the message is the one for a gated model, not for a
        // refused token.
        QTest::newRow("401 gated, a token that would end the header is not sent")
            << int(Fault::gated) << "" << repository + " is gated on the model hub: sign in there"
            << QByteArray("hf_good\r\nX-Injected: 1");
        QTest::newRow("429, brief Retry-After") << int(Fault::rateLimitedBriefly) << "model.bin"
                                                << "" << none;
        QTest::newRow("429, long Retry-After") << int(Fault::rateLimitedLong) << "model.bin"
                                               << "the model hub asks to wait 3600 s" << none;
        QTest::newRow("one byte a second") << int(Fault::trickle) << "vocabulary.json"
                                           << "the download of vocabulary.json of " + repository + " stalled" << none;
    }
    void faults()
    {
        QFETCH(int, fault);
        QFETCH(QString, file);
        QFETCH(QString, message);
        QFETCH(QByteArray, token);
        Fixture fixture;
        fixture.hub.setFault(Fault(fault), file);
        fixture.hub.setAccessToken("hf_good");
        // The content host differs from the hub's, as the hub's own does.
        fixture.hub.setContentHost("localhost");
        const QString error = fixture.download(HubDownload::freeSpaceOnDisk, token);
        // The server's address is known only once it runs, so the rows carry a placeholder.
        message.replace("<hub>", fixture.hub.baseUrl().toString());
        // The token goes to the hub's own host alone, never to where it redirects.
        for (const ModelHubTestServer::Request& request : fixture.hub.requests()) {
            // The hub and the content host are told apart by the host name in the request. With
            // "hf_good", a request to the hub carries "Bearer hf_good" and one to localhost
            // carries no authorization; an unusable token is sent to neither.
            const bool sent = HubDownload::isUsableToken(token) && request.host == "127.0.0.1";
            QCOMPARE(request.authorization, sent ? "Bearer " + token : QByteArray());
        }
        if (!message.isEmpty()) {
            QVERIFY2(error.startsWith(message) || error.contains(message), qPrintable(error));
            // The old model stays, whole; nothing of the new one is under its name.
            QCOMPARE(read(fixture.target + "/model.bin"), QByteArray("the old model"));
            // Hidden files count, folders do not, so partial data may stay in a staging folder for
            // a later try.
            QCOMPARE(QDir(fixture.target).entryList(QDir::Files | QDir::Hidden), QStringList {"model.bin"});
            return;
        }
        QVERIFY2(error.isEmpty(), qPrintable(error));
        for (const char* name : {"model.bin", "config.json", "vocabulary.json"})
            QCOMPARE(read(fixture.target + "/" + name), files[QString::fromLatin1(name)]);
        QVERIFY(!QFile::exists(fixture.target + "/README.md"));
        QVERIFY(!QFile::exists(fixture.target + "/.gitattributes"));
        // Once the download is complete, nothing is left to resume and the staging folder must be
        // gone.
        QVERIFY(!QFile::exists(HubDownload::stagingFolder(fixture.target)));
        const std::optional<ModelFolderRecord> record = ModelFolderRecord::read(fixture.target);
        QVERIFY(record);
        QCOMPARE(record->files.size(), 3);
        for (const ModelFolderRecord::Entry& entry : record->files)
            QCOMPARE(entry.sha256, QCryptographicHash::hash(files[entry.path], QCryptographicHash::Sha256).toHex());
        QCOMPARE(fixture.reports.last().doneBytes, fixture.reports.last().totalBytes);
        // The total covers the wanted files alone: 200,000 + 27 + 3,000 = 203,027 bytes.
        QCOMPARE(fixture.reports.last().totalBytes, qint64(200'000 + files["config.json"].size() + 3000));
        if (Fault(fault) == Fault::cutOnce) {
            const QList<ModelHubTestServer::Request> requests = fixture.hub.requests();
            // The cut comes after 100,000 of the 200,000 bytes. Offsets start at 0, so the request
            // for the rest starts at byte 100000.
            QVERIFY(std::any_of(requests.begin(), requests.end(),
                [](const ModelHubTestServer::Request& request) { return request.range == "bytes=100000-"; }));
        }
    }

    void resumesAfterACutOnTheNextTry()
    {
        Fixture fixture;
        fixture.hub.setFault(Fault::cutThenGone, "model.bin");
        QVERIFY(!fixture.download().isEmpty());
        fixture.hub.setFault(Fault::none);
        // Marks where the second try begins, so that a range request made during the first one
        // cannot satisfy the check below.
        const qsizetype before = fixture.hub.requests().size();
        QCOMPARE(fixture.download(), QString());
        // The file is joined from two tries, and its byte pattern would give away a gap or an
        // overlap at the seam.
        QCOMPARE(read(fixture.target + "/model.bin"), files["model.bin"]);
        const QList<ModelHubTestServer::Request> later = fixture.hub.requests().mid(before);
        QVERIFY(std::any_of(later.begin(), later.end(),
            [](const ModelHubTestServer::Request& request) { return request.range == "bytes=100000-"; }));
    }

    void diskFull_data()
    {
        QTest::addColumn<bool>("beforeTheStart");
        QTest::newRow("too little free space before the start") << true;
        QTest::newRow("the disk fills during the download") << false;
    }
    void diskFull()
    {
        QFETCH(bool, beforeTheStart);
        Fixture fixture;
        QString error;
        if (beforeTheStart) {
            // Pretends that 1,000,000 bytes are free. The files need only about 0.2 MB, so the 67
            // MB in the message is nearly all reserve.
            error = fixture.download([](const QString&) { return qint64(1'000'000); });
            QVERIFY2(error.contains("needs 67 MB free in " + fixture.folder.path() + ", and 1.0 MB are free"),
                qPrintable(error));
            QVERIFY(fixture.hub.requests().size() == 1); // the listing alone
        } else {
            // Starts after the fixture, which has to write the old model first, and ends before
            // the checks.
            const NoRoomToWrite full;
            error = fixture.download();
        }
        QVERIFY2(error.contains(beforeTheStart ? "free" : "couldn't write"), qPrintable(error));
        QCOMPARE(read(fixture.target + "/model.bin"), QByteArray("the old model"));
    }

    void cancelStopsTheDownload()
    {
        Fixture fixture;
        // A slow transfer leaves the download unfinished when the first bytes are reported.
        fixture.hub.setFault(Fault::trickle, "model.bin");
        std::stop_source stop;
        // Built without the fixture's one-second stall limit, which could end the trickling
        // transfer before the cancel does.
        const HubDownload downloader(fixture.http, fixture.hub.baseUrl());
        const RepositoryId id = *RepositoryId::parse(repository);
        QString error;
        std::thread worker([&] {
            try {
                downloader.download(
                    id, downloader.listing(id, "main"), patterns, fixture.target,
                    [&](const DownloadProgress& progress) {
                        // Reports with nothing received yet are passed over, so the stop arrives
                        // in the middle of the transfer.
                        if (progress.doneBytes > 0)
                            stop.request_stop();
                    },
                    stop.get_token());
            } catch (const ModelHubError& failure) {
                error = failure.description();
            }
        });
        // The worker writes error through a reference; it may be read only after the join.
        worker.join();
        QCOMPARE(error, "the download of " + repository + " was cancelled");
        QCOMPARE(read(fixture.target + "/model.bin"), QByteArray("the old model"));
    }

    // The proxy comes from the environment, as libcurl reads it: http_proxy for an http hub,
    // https_proxy for an https one, no_proxy for the hosts reached directly.
    void theProxyComesFromTheEnvironment_data()
    {
        QTest::addColumn<QString>("noProxy");
        QTest::addColumn<bool>("viaProxy");
        // A null string leaves no_proxy unset, which is not the same as setting it to an empty
        // one.
        QTest::newRow("http_proxy") << QString() << true;
        QTest::newRow("no_proxy names the hub") << "localhost" << false;
    }
    void theProxyComesFromTheEnvironment()
    {
        QFETCH(QString, noProxy);
        QFETCH(bool, viaProxy);
        Fixture fixture;
        // Nothing listens on the hub's own address: only the proxy can answer.
        const QUrl hub(QStringLiteral("http://localhost:9"));
        // Set before the transfer starts, since libcurl looks the proxy up then. For plain http it
        // reads only the lower-case name.
        qputenv("http_proxy", fixture.hub.baseUrl().toString().toUtf8());
        if (!noProxy.isNull())
            qputenv("no_proxy", noProxy.toUtf8());
        const HubDownload downloader(fixture.http, hub);
        QString error;
        try {
            const RepositoryId id = *RepositoryId::parse(repository);
            downloader.download(id, downloader.listing(id, "main"), patterns, fixture.target);
        } catch (const ModelHubError& failure) {
            error = failure.description();
        }
        // Cleared before the checks: a failing QCOMPARE returns at once and would leave the proxy
        // set for the tests that follow in this process.
        qunsetenv("http_proxy");
        qunsetenv("no_proxy");
        QCOMPARE(error.isEmpty(), viaProxy);
        // The server sees requests only when it is used as the proxy, because the hub's URL does
        // not point to it.
        QCOMPARE(!fixture.hub.requests().isEmpty(), viaProxy);
        if (viaProxy) {
            const QList<ModelHubTestServer::Request> requests = fixture.hub.requests();
            QVERIFY(std::all_of(requests.begin(), requests.end(),
                [](const ModelHubTestServer::Request& request) { return request.viaProxy; }));
            QCOMPARE(read(fixture.target + "/model.bin"), files["model.bin"]);
        } else {
            QVERIFY2(error.startsWith("the model hub could not be reached"), qPrintable(error));
        }
    }

    void endpoint_data()
    {
        QTest::addColumn<QString>("mirvane");
        QTest::addColumn<QString>("hub");
        QTest::addColumn<QString>("endpoint");
        QTest::newRow("neither") << QString() << QString() << "https://huggingface.co";
        QTest::newRow("HF_ENDPOINT") << QString() << "https://mirror.example"
                                     << "https://mirror.example";
        QTest::newRow("MIRVANE_HUB_ENDPOINT first") << "http://127.0.0.1:9"
                                                    << "https://mirror.example"
                                                    << "http://127.0.0.1:9";
        // Here the first variable is set but empty, unlike the null strings above, and the choice
        // must fall through to the second.
        QTest::newRow("empty is unset") << ""
                                        << "https://mirror.example"
                                        << "https://mirror.example";
    }
    void endpoint()
    {
        QFETCH(QString, mirvane);
        QFETCH(QString, hub);
        QFETCH(QString, endpoint);
        // Only a null string becomes nullopt. An empty one is passed on as a value, so it is
        // endpointFrom that has to treat it as unset.
        const auto optional = [](const QString& text) { return text.isNull() ? std::nullopt : std::optional(text); };
        QCOMPARE(HubDownload::endpointFrom(optional(mirvane), optional(hub)).toString(), endpoint);
    }
};

QTEST_GUILESS_MAIN(TestHubDownload)
#include "TestHubDownload.moc"
