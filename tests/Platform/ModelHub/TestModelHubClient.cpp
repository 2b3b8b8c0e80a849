/*
 * Checks how a snapshot of a model repository gets from a hub into a local cache folder, with a
 * test server standing in for the hub. The download tests build a Hub, which ties a temporary
 * cache, an HTTP client and a server full of generated files together, ask it for a snapshot, and
 * then look at two witnesses: the folder on disk and the server's list of requests. Comparing the
 * length of that list before and after a call shows whether the network was used. One further test
 * covers the parsing of repository names and needs no server.
 */
#include "Platform/Http/CurlHttpClient.h"
#include "Platform/ModelHub/ModelFolderRecord.h"
#include "Platform/ModelHub/ModelHubClient.h"
#include "Platform/ModelHub/ModelHubError.h"
#include "support/ModelHubTestServer.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

namespace {

const QByteArray commit = ModelHubTestServer::commit;
const QString repository = QStringLiteral("mlx-community/tiny-model");

// The bytes depend only on the name, so "config.json" holds "contents of config.json". A test can
// work out the expected bytes by itself, and a file saved under another's name shows up as a
// mismatch.
QMap<QString, QByteArray> contents(const QStringList& names)
{
    QMap<QString, QByteArray> files;
    for (const QString& name : names)
        files[name] = "contents of " + name.toUtf8();
    return files;
}

// A hub on 127.0.0.1 serving one repository of `files`.
struct Hub
{
    explicit Hub(const QStringList& files) { server.addRepository(repository, contents(files)); }

    // Builds a new client for each call, so two calls share only the cache folder, the HTTP client
    // and the server. The parsed name is dereferenced unchecked, so it must have the valid
    // owner/name form.
    QString snapshot(const QStringList& patterns, const QString& name = repository)
    {
        // The callback looks at refusal at the moment it is called, so a test sets the field
        // before it asks for the snapshot.
        ModelHubClient client(http, cache.path(), server.baseUrl(), [this] { return refusal; });
        return client.snapshot(*RepositoryId::parse(name), QStringLiteral("main"), patterns);
    }

    // The expected cache layout: the slash in the repository's name becomes "--", and the snapshot
    // folder is named by the commit, not by "main".
    QString folder() const { return cache.path() + "/models--mlx-community--tiny-model/snapshots/" + commit; }

    // The files fetched so far, by name.
    QStringList fetched() const
    {
        // Requests under /api/ are not file downloads and are left out. Only the last part of a
        // path is kept, so a file in "sub/" is listed without its folder.
        QStringList names;
        for (const ModelHubTestServer::Request& request : server.requests()) {
            if (!request.path.startsWith("/api/"))
                names << QString::fromUtf8(request.path.mid(request.path.lastIndexOf('/') + 1));
        }
        return names;
    }

    // Removed with its contents when the Hub goes out of scope, so each test row starts from an
    // empty cache.
    QTemporaryDir cache;
    CurlHttpClient http;
    ModelHubTestServer server;
    std::optional<QString> refusal;
};

// A missing or unreadable file gives empty bytes, just as an empty file does. Comparing with
// non-empty contents is what tells them apart.
QByteArray read(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

void write(const QString& path, const QByteArray& bytes)
{
    // QFile does not create missing folders, so the path has to exist before the file is opened.
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

} // namespace

class TestModelHubClient : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void repositoryId_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("valid");
        QTest::newRow("owner/name") << QStringLiteral("mlx-community/gemma-4-e2b-it-4bit") << true;
        QTest::newRow("no owner") << QStringLiteral("gemma") << false;
        QTest::newRow("empty owner") << QStringLiteral("/gemma") << false;
        QTest::newRow("three parts") << QStringLiteral("a/b/c") << false;
        // Has exactly one slash, as a valid name does, so counting the parts is not enough to turn
        // it down.
        QTest::newRow("climbs up") << QStringLiteral("../etc") << false;
        QTest::newRow("space") << QStringLiteral("a b/c") << false;
    }
    void repositoryId()
    {
        QFETCH(QString, text);
        QFETCH(bool, valid);
        QCOMPARE(RepositoryId::parse(text).has_value(), valid);
    }

    void downloadsTheMatchingFilesOnce()
    {
        // Three of these four match the patterns used below. README.md is the one that must stay
        // behind, and sub/tokenizer.json shows that "*.json" also reaches into subfolders.
        Hub hub({"config.json", "model.safetensors", "README.md", "sub/tokenizer.json"});
        QList<double> fractions;
        ModelHubClient client(hub.http, hub.cache.path(), hub.server.baseUrl());
        const QString folder = client.snapshot(*RepositoryId::parse(repository), QStringLiteral("main"),
            {"*.json", "*.safetensors"}, [&](double fraction) { fractions << fraction; });
        QCOMPARE(folder, hub.folder());
        QCOMPARE(read(folder + "/config.json"), QByteArray("contents of config.json"));
        QCOMPARE(read(folder + "/sub/tokenizer.json"), QByteArray("contents of sub/tokenizer.json"));
        QCOMPARE(read(folder + "/model.safetensors"), QByteArray("contents of model.safetensors"));
        QVERIFY(!QFileInfo::exists(folder + "/README.md"));
        QVERIFY(!(QFileInfo(folder + "/config.json").permissions() & QFile::ExeUser));
        // Ties the name "main" to the commit whose folder was just filled.
        QCOMPARE(read(hub.cache.path() + "/models--mlx-community--tiny-model/refs/main"), commit);
        // Progress may repeat a value but must not go back, and it has to end at exactly 1.0.
        QVERIFY(std::is_sorted(fractions.begin(), fractions.end()));
        QCOMPARE(fractions.last(), 1.0);
        QCOMPARE(hub.fetched().size(), 3);

        const qsizetype before = hub.server.requests().size();
        QCOMPARE(hub.snapshot({"*.json", "*.safetensors"}), folder);
        QCOMPARE(hub.server.requests().size(), before + 1); // only the listing again
    }

    // What a snapshot already holds is not fetched again: asked for more, or left by an
    // earlier version of Mirvane without a record of its digests.
    void filesHereAreNotFetchedAgain_data()
    {
        // "before" picks how the folder is prepared: "*.json" makes a real first download, the
        // other two values write the files by hand. "fetched" lists what the second call may
        // download.
        QTest::addColumn<QString>("before");
        QTest::addColumn<QStringList>("fetched");
        QTest::newRow("asked for more files") << "*.json" << QStringList {"model.safetensors"};
        QTest::newRow("a folder without a record") << "unrecorded" << QStringList {};
        QTest::newRow("a folder without a record, one file changed") << "changed" << QStringList {"config.json"};
    }
    void filesHereAreNotFetchedAgain()
    {
        QFETCH(QString, before);
        QFETCH(QStringList, fetched);
        Hub hub({"config.json", "model.safetensors"});
        const QMap<QString, QByteArray> files = contents({"config.json", "model.safetensors"});
        if (before == "*.json") {
            hub.snapshot({"*.json"});
        } else {
            for (auto file = files.begin(); file != files.end(); ++file)
                write(hub.folder() + "/" + file.key(), file.value());
            // These bytes differ from the hub's, so this file, and only this one, has to be
            // fetched again.
            if (before == "changed")
                write(hub.folder() + "/config.json", "{}");
        }
        // Lets the new downloads be cut from the whole list. In the first row it is {config.json},
        // the later list is {config.json, model.safetensors}, and mid(1) leaves
        // {model.safetensors}.
        const QStringList earlier = hub.fetched();
        // Asks for the weights alone, yet the "changed" row expects config.json to be fetched:
        // files already in the folder are checked even when the patterns do not name them.
        QCOMPARE(hub.snapshot({"*.safetensors"}), hub.folder());
        QCOMPARE(hub.fetched().mid(earlier.size()), fetched);
        for (auto file = files.begin(); file != files.end(); ++file)
            QCOMPARE(read(hub.folder() + "/" + file.key()), file.value());
        // Holds for every row, so a folder that began without a record has one after the call.
        QVERIFY(ModelFolderRecord::read(hub.folder()));
    }

    // While the settings keep Mirvane to the models here (or the connection is metered), a
    // snapshot here serves without a word to the hub, and none is fetched.
    void refusedDownloads_data()
    {
        QTest::addColumn<bool>("here");
        QTest::newRow("the snapshot is here") << true;
        QTest::newRow("the snapshot is not here") << false;
    }
    void refusedDownloads()
    {
        QFETCH(bool, here);
        Hub hub({"config.json"});
        if (here)
            hub.snapshot({"*.json"});
        // Counted after the preparing download, so even a single listing request made during the
        // refusal would show.
        const qsizetype before = hub.server.requests().size();
        hub.refusal = QStringLiteral("the settings keep Mirvane to the models already here");
        try {
            QCOMPARE(hub.snapshot({"*.json"}), hub.folder());
            // Reached only when the call returned a folder, which is right only if the snapshot
            // was there beforehand. The catch branch checks the opposite case.
            QVERIFY(here);
        } catch (const ModelHubError& error) {
            QVERIFY(!here);
            QCOMPARE(error.description(),
                repository
                    + " is not here and is not downloaded: the settings keep Mirvane to the models already here");
        }
        QCOMPARE(hub.server.requests().size(), before);
    }

    void refusesFileNamesOutsideTheSnapshot_data()
    {
        QTest::addColumn<QString>("name");
        QTest::newRow("parent") << QStringLiteral("../../escape.json");
        QTest::newRow("absolute") << QStringLiteral("/tmp/escape.json");
        QTest::newRow("inner parent") << QStringLiteral("a/../../escape.json");
        QTest::newRow("backslash") << QStringLiteral("..\\escape.json");
    }
    void refusesFileNamesOutsideTheSnapshot()
    {
        QFETCH(QString, name);
        Hub hub({"config.json", name});
        QVERIFY_THROWS_EXCEPTION(ModelHubError, hub.snapshot({}));
        // One request means that the names were checked before any download: not even the harmless
        // config.json was fetched.
        QCOMPARE(hub.server.requests().size(), 1);
        QVERIFY(QDir(hub.cache.path()).isEmpty());
    }

    void failedFileFailsTheSnapshot()
    {
        Hub hub({"config.json", "tokenizer.json"});
        hub.server.setFault(ModelHubTestServer::Fault::wrongDigest, "tokenizer.json");
        try {
            // The empty pattern list has to take in tokenizer.json as well, or the damaged file
            // would not be asked for and no error would come.
            hub.snapshot({});
            QFAIL("no error");
        } catch (const ModelHubError& error) {
            QVERIFY2(error.description().startsWith("tokenizer.json of " + repository + " does not match"),
                qPrintable(error.description()));
        }
        // Nothing half made under the snapshot's name.
        QVERIFY(!QFileInfo::exists(hub.folder()));
    }

    void unknownRepository()
    {
        Hub hub({});
        // The name is well formed, so parsing succeeds and the error has to come from looking it
        // up.
        QVERIFY_THROWS_EXCEPTION(ModelHubError, hub.snapshot({}, QStringLiteral("someone/else")));
    }
};

QTEST_GUILESS_MAIN(TestModelHubClient)
#include "TestModelHubClient.moc"
