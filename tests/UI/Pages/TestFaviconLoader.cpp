/*
 * Runs FaviconLoader against a local HTTP server, a curl client and a temporary cache folder, and
 * checks which requests go out, which answers count as icons and what is remembered. Each test
 * builds a Rig whose handler plays both the site and the fallback service, then compares the image
 * handed back with the paths the server received. The tests run the manual main queue until a
 * condition holds. Where the timing matters, a Gate holds the server's handler so that a load can
 * be observed halfway.
 */
#include "UI/Pages/Styles/FaviconLoader.h"
#include "UI/Pages/Styles/WebsiteIcon.h"

#include "Fakes/ManualMainQueue.h"
#include "Platform/Foundation/TaskScope.h"
#include "Platform/Http/CurlHttpClient.h"
#include "support/Gate.h"
#include "support/TestHttpServer.h"

#include <QApplication>
#include <QBuffer>
#include <QPainter>
#include <QTemporaryDir>
#include <QTest>

namespace {

// A PNG of a few hundred bytes whose top-left pixel is `colour`.
QByteArray iconBytes(QColor colour)
{
    QImage image(16, 16, QImage::Format_ARGB32);
    for (int y = 0; y < 16; ++y) {
        // Only the corner carries the colour the tests look at. The other pixels vary with their
        // position so that the PNG does not compress to almost nothing: at (7, 5) red is 259 % 256
        // = 3 and green is 265 % 256 = 9.
        for (int x = 0; x < 16; ++x)
            image.setPixelColor(x, y, (x == 0 && y == 0) ? colour : QColor((x * 37) % 256, (y * 53) % 256, 90));
    }
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

struct Rig
{
    explicit Rig(TestHttpServer::Handler handler)
        : server(std::move(handler))
    {
    }
    // The destructor body runs before any member is destroyed, so the tasks are shut down while
    // the loader, the client, the queue and the server still exist.
    ~Rig() { tasks.shutdown(); }

    // The site's own icon at /<host>/favicon.ico, the service's at /service/<host>.ico.
    FaviconLoader::Candidates candidates()
    {
        // The base URL is copied into the lambda, so the returned function does not refer back to
        // the Rig.
        const QUrl base = server.baseUrl();
        // The order is the order of preference. The leading slash makes resolved() replace the
        // whole path, so "site.example" gives /site.example/favicon.ico first and
        // /service/site.example.ico second.
        return [base](const QString& host) {
            return QList<QUrl> {base.resolved(QUrl(QLatin1Char('/') + host + QStringLiteral("/favicon.ico"))),
                base.resolved(QUrl(QStringLiteral("/service/") + host + QStringLiteral(".ico")))};
        };
    }

    // Starts a load and runs the main queue until its callback has come. The loader is a parameter
    // so that a test can pass a second one that works on the same server and cache.
    std::optional<QImage> load(FaviconLoader& loader, const QString& host)
    {
        bool done = false;
        std::optional<QImage> result;
        loader.icon(host, [&](const std::optional<QImage>& image) {
            done = true;
            result = image;
        });
        // An empty result also stands for a failed load, so the warning is what tells a load that
        // did not end from one that found no icon.
        if (!main.runUntil([&] { return done; }))
            qWarning("the favicon load did not end");
        return result;
    }

    QStringList paths() const
    {
        QStringList list;
        for (const TestHttpServer::Request& request : server.requests())
            list << QString::fromUtf8(request.path);
        return list;
    }

    TestHttpServer server;
    QTemporaryDir cache;
    ManualMainQueue main;
    CurlHttpClient http;
    TaskScope tasks;
    // Must stay the last member: its initialiser uses the client, tasks, queue and cache, and
    // candidates() reads the server's address. Being last, it is also destroyed first.
    std::unique_ptr<FaviconLoader> loader
        = std::make_unique<FaviconLoader>(FaviconLoader::Services {http, tasks, main, cache.path(), candidates()});
};

// The type says image/png for every body, so the header gives no reason to refuse a bad one and
// the status or the bytes must do it.
TestHttpServer::Response answer(int status, const QByteArray& body)
{
    TestHttpServer::Response response;
    response.status = status;
    response.body = body;
    response.contentType = "image/png";
    return response;
}

} // namespace

// Qt Test runs a slot once for each row made by the slot of the same name ending in _data. Every
// run builds its own Rig, so no cache or request list carries over.
class TestFaviconLoader : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void onlyValidHostNamesAreAsked_data();
    void onlyValidHostNamesAreAsked();
    void theSitesOwnIconIsUsedAndTheServiceNeverAsked();
    void aRefusedAnswerFallsBackToTheService_data();
    void aRefusedAnswerFallsBackToTheService();
    void aHostWhoseCandidatesBothFailIsNeverAskedAgain();
    void callersDuringALoadShareIt();
    void theCacheFolderAnswersTheNextRun();
    void aLateLoadNeverPaintsOnATileThatMovedOn();
};

void TestFaviconLoader::onlyValidHostNamesAreAsked_data()
{
    QTest::addColumn<QString>("host");
    QTest::addColumn<bool>("valid");

    QTest::newRow("plain") << "example.com" << true;
    QTest::newRow("sub-domains and hyphens") << "mail.my-host.example.org" << true;
    QTest::newRow("punycode") << "xn--bcher-kva.example" << true;
    QTest::newRow("upper case kept as given") << "WWW.Example.COM" << true;
    // This row and the next three hold characters that have a meaning of their own in a URL, so
    // such a host could change which address is asked.
    QTest::newRow("user part") << "a@b.com" << false;
    QTest::newRow("path and query") << "x/y?.com" << false;
    QTest::newRow("port") << "example.com:8080" << false;
    QTest::newRow("fragment") << "example.com#top" << false;
    // Decoded, this would be the acceptable exAmple.com, so the check has to look at the text as
    // given.
    QTest::newRow("percent escape") << "ex%41mple.com" << false;
    QTest::newRow("space") << "ex ample.com" << false;
    QTest::newRow("single label") << "localhost" << false;
    // Four labels of permitted characters, so the rules for characters and label count alone would
    // let it through.
    QTest::newRow("address") << "192.168.1.1" << false;
    QTest::newRow("empty label") << "a..com" << false;
    QTest::newRow("leading hyphen") << "-a.com" << false;
    // The longest label DNS allows is 63 characters, and this one has 64.
    QTest::newRow("label over 63") << QString(64, QLatin1Char('a')) + QStringLiteral(".com") << false;
    QTest::newRow("non-ascii") << "bücher.example" << false;
    QTest::newRow("empty") << "" << false;
}

void TestFaviconLoader::onlyValidHostNamesAreAsked()
{
    QFETCH(QString, host);
    QFETCH(bool, valid);
    QCOMPARE(FaviconLoader::isValidHost(host), valid);
    // Every path is answered with a good icon, so a missing image can only be due to the host
    // name.
    Rig rig([](const TestHttpServer::Request&) { return answer(200, iconBytes(Qt::red)); });
    const std::optional<QImage> image = rig.load(*rig.loader, host);
    QCOMPARE(image.has_value(), valid);
    // A refused host must not cause a single request, and afterwards it reads as a miss.
    QCOMPARE(rig.server.requests().isEmpty(), !valid);
    QCOMPARE(rig.loader->isMiss(host), !valid);
}

void TestFaviconLoader::theSitesOwnIconIsUsedAndTheServiceNeverAsked()
{
    Rig rig([](const TestHttpServer::Request&) { return answer(200, iconBytes(Qt::red)); });
    const std::optional<QImage> image = rig.load(*rig.loader, QStringLiteral("site.example"));
    QVERIFY(image);
    QCOMPARE(image->pixelColor(0, 0), QColor(Qt::red));
    // Comparing the whole list shows both that the site was asked and that no second request
    // followed.
    QCOMPARE(rig.paths(), QStringList {QStringLiteral("/site.example/favicon.ico")});
    QVERIFY(rig.loader->cached(QStringLiteral("site.example")));
}

void TestFaviconLoader::aRefusedAnswerFallsBackToTheService_data()
{
    QTest::addColumn<int>("status");
    QTest::addColumn<QByteArray>("body");

    // The body is a good icon, so the status alone has to cause the refusal.
    QTest::newRow("not found") << 404 << iconBytes(Qt::red);
    // The start of a real PNG, cut off before its end.
    QTest::newRow("100 bytes") << 200 << iconBytes(Qt::red).left(100);
    QTest::newRow("not an image") << 200 << QByteArray(500, 'x');
    // A readable PNG followed by as many filler bytes as the cap allows in total, so the body
    // exceeds the cap by the length of the PNG.
    QTest::newRow("over the size cap") << 200 << iconBytes(Qt::red) + QByteArray(FaviconLoader::maxBodyBytes, '\0');
}

void TestFaviconLoader::aRefusedAnswerFallsBackToTheService()
{
    QFETCH(int, status);
    QFETCH(QByteArray, body);
    // The service answers blue and the site's rows carry red, so the corner pixel tells whose icon
    // was used.
    Rig rig([status, body](const TestHttpServer::Request& request) {
        if (request.path.startsWith("/service/"))
            return answer(200, iconBytes(Qt::blue));
        return answer(status, body);
    });
    const std::optional<QImage> image = rig.load(*rig.loader, QStringLiteral("site.example"));
    QVERIFY(image);
    QCOMPARE(image->pixelColor(0, 0), QColor(Qt::blue));
    QCOMPARE(rig.paths().size(), 2);
}

void TestFaviconLoader::aHostWhoseCandidatesBothFailIsNeverAskedAgain()
{
    Rig rig([](const TestHttpServer::Request&) { return answer(404, {}); });
    QVERIFY(!rig.load(*rig.loader, QStringLiteral("gone.example")));
    QVERIFY(!rig.load(*rig.loader, QStringLiteral("gone.example")));
    // The first load asks the site and the service, and the second adds nothing, which leaves two
    // requests.
    QCOMPARE(rig.paths().size(), 2);
    QVERIFY(rig.loader->isMiss(QStringLiteral("gone.example")));
    // Another spelling of the host is another entry.
    QVERIFY(!rig.load(*rig.loader, QStringLiteral("www.gone.example")));
    QCOMPARE(rig.paths().size(), 4);
}

void TestFaviconLoader::callersDuringALoadShareIt()
{
    // Declared before the Rig so that it outlives the server whose handler refers to it.
    Gate gate;
    Rig rig([&gate](const TestHttpServer::Request&) {
        gate.pass();
        return answer(200, iconBytes(Qt::red));
    });
    int answers = 0;
    for (int i = 0; i < 3; ++i) {
        rig.loader->icon(QStringLiteral("busy.example"), [&](const std::optional<QImage>& image) {
            if (image)
                ++answers;
        });
    }
    // All three calls are made by now, and the one request is held at the gate, so the later
    // callers cannot have been served from a finished load.
    QVERIFY(rig.main.runUntil([&] { return gate.waiting() == 1; }));
    gate.open();
    QVERIFY(rig.main.runUntil([&] { return answers == 3; }));
    QCOMPARE(rig.paths().size(), 1);
}

void TestFaviconLoader::theCacheFolderAnswersTheNextRun()
{
    Rig rig([](const TestHttpServer::Request&) { return answer(200, iconBytes(Qt::red)); });
    QVERIFY(rig.load(*rig.loader, QStringLiteral("kept.example")));
    // A new loader has nothing in memory and shares only the folder with the first, so an
    // unchanged request count means that the icon came from disk.
    auto nextRun = std::make_unique<FaviconLoader>(
        FaviconLoader::Services {rig.http, rig.tasks, rig.main, rig.cache.path(), rig.candidates()});
    const std::optional<QImage> image = rig.load(*nextRun, QStringLiteral("kept.example"));
    QVERIFY(image);
    QCOMPARE(image->pixelColor(0, 0), QColor(Qt::red));
    QCOMPARE(rig.paths().size(), 1);
}

void TestFaviconLoader::aLateLoadNeverPaintsOnATileThatMovedOn()
{
    Gate slow;
    Rig rig([&slow](const TestHttpServer::Request& request) {
        if (request.path.startsWith("/slow.example/"))
            slow.pass();
        return answer(200, iconBytes(request.path.startsWith("/slow.example/") ? Qt::red : Qt::green));
    });
    // Loaded beforehand so that the tile can later switch to a host that is already cached.
    QVERIFY(rig.load(*rig.loader, QStringLiteral("fast.example")));

    WebsiteIcon tile(*rig.loader, QStringLiteral("slow.example"), 24);
    QVERIFY(!tile.favicon());
    // Waits until the slow request has reached the server, so the tile moves on in the middle of a
    // load.
    QVERIFY(rig.main.runUntil([&] { return slow.waiting() == 1; }));
    // A cached host shows at once, before the old host's load ends.
    tile.setHost(QStringLiteral("fast.example"));
    QVERIFY(tile.favicon());
    QCOMPARE(tile.favicon()->pixelColor(0, 0), QColor(Qt::green));
    slow.open();
    // The red icon has now arrived and is cached, which is the moment a stale callback would have
    // repainted the tile.
    QVERIFY(rig.main.runUntil([&] { return rig.loader->cached(QStringLiteral("slow.example")).has_value(); }));
    QCOMPARE(tile.favicon()->pixelColor(0, 0), QColor(Qt::green));

    // Moving on to a host not loaded yet drops the old favicon at once.
    Gate later;
    rig.server.setHandler([&later](const TestHttpServer::Request&) {
        later.pass();
        return answer(404, {});
    });
    tile.setHost(QStringLiteral("new.example"));
    QVERIFY(!tile.favicon());
    later.open();
    QVERIFY(rig.main.runUntil([&] { return rig.loader->isMiss(QStringLiteral("new.example")); }));
    QVERIFY(!tile.favicon());
}

// The class is declared in a .cpp file, so the moc output has to be included below for its slots
// to be found.
QTEST_MAIN(TestFaviconLoader)
#include "TestFaviconLoader.moc"
