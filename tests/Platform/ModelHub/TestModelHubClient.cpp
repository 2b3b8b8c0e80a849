#include "Platform/Http/CurlHttpClient.h"
#include "Platform/ModelHub/ModelHubClient.h"
#include "Platform/ModelHub/ModelHubError.h"
#include "support/TestHttpServer.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QTest>

namespace {

const QByteArray commit = "0123456789abcdef0123456789abcdef01234567";

// A hub on 127.0.0.1 serving one repository whose listing names `files`.
struct Hub
{
    explicit Hub(QStringList files)
        : names(std::move(files))
    {
        server.setHandler([this](const TestHttpServer::Request& request) {
            TestHttpServer::Response response;
            if (request.path == "/api/models/mlx-community/tiny-model/revision/main") {
                QJsonArray siblings;
                for (const QString& name : names)
                    siblings.append(QJsonObject {{"rfilename", name}});
                response.body
                    = QJsonDocument(QJsonObject {{"sha", QString::fromLatin1(commit)}, {"siblings", siblings}})
                          .toJson(QJsonDocument::Compact);
                return response;
            }
            const QByteArray prefix = "/mlx-community/tiny-model/resolve/" + commit + "/";
            if (request.path.startsWith(prefix)) {
                response.contentType = "application/octet-stream";
                response.body = "contents of " + QByteArray::fromPercentEncoding(request.path.mid(prefix.size()));
                return response;
            }
            response.status = 404;
            response.body = R"({"error":"not found"})";
            return response;
        });
    }

    QString snapshot(
        const QStringList& patterns, const QString& repository = QStringLiteral("mlx-community/tiny-model"))
    {
        ModelHubClient client(http, cache.path(), server.baseUrl());
        return client.snapshot(*RepositoryId::parse(repository), QStringLiteral("main"), patterns, 8);
    }

    QStringList names;
    QTemporaryDir cache;
    CurlHttpClient http;
    TestHttpServer server {[](const TestHttpServer::Request&) { return TestHttpServer::Response {}; }};
};

QByteArray read(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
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
        Hub hub({"config.json", "model.safetensors", "README.md", "sub/tokenizer.json"});
        const QString folder = hub.snapshot({"*.json", "*.safetensors"});
        QCOMPARE(folder, hub.cache.path() + "/models--mlx-community--tiny-model/snapshots/" + commit);
        QCOMPARE(read(folder + "/config.json"), QByteArray("contents of config.json"));
        QCOMPARE(read(folder + "/sub/tokenizer.json"), QByteArray("contents of sub/tokenizer.json"));
        QCOMPARE(read(folder + "/model.safetensors"), QByteArray("contents of model.safetensors"));
        QVERIFY(!QFileInfo::exists(folder + "/README.md"));
        QVERIFY(!(QFileInfo(folder + "/config.json").permissions() & QFile::ExeUser));
        QCOMPARE(read(hub.cache.path() + "/models--mlx-community--tiny-model/refs/main"), commit);
        QCOMPARE(hub.server.requests().size(), 4);

        QCOMPARE(hub.snapshot({"*.json", "*.safetensors"}), folder);
        QCOMPARE(hub.server.requests().size(), 5); // only the listing again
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
        QCOMPARE(hub.server.requests().size(), 1);
        QVERIFY(QDir(hub.cache.path()).isEmpty());
    }

    void failedFileFailsTheSnapshot()
    {
        Hub hub({"config.json"});
        hub.names << QStringLiteral("missing.json");
        hub.server.setHandler([](const TestHttpServer::Request& request) {
            TestHttpServer::Response response;
            if (request.path.contains("/revision/")) {
                response.body = R"({"sha":"abc","siblings":[{"rfilename":"missing.json"}]})";
                return response;
            }
            response.status = 404;
            return response;
        });
        try {
            hub.snapshot({});
            QFAIL("no error");
        } catch (const ModelHubError& error) {
            QVERIFY(error.description().endsWith(QStringLiteral("missing.json: HTTP 404")));
        }
    }

    void unknownRepository()
    {
        Hub hub({});
        QVERIFY_THROWS_EXCEPTION(ModelHubError, hub.snapshot({}, QStringLiteral("someone/else")));
    }
};

QTEST_GUILESS_MAIN(TestModelHubClient)
#include "TestModelHubClient.moc"
