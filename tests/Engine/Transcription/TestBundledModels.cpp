#include "Engine/Transcription/BundledModels.h"
#include "Platform/Foundation/FileTree.h"
#include "Platform/Foundation/Log.h"
#include "Platform/Speech/SpeechEngine.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

namespace {

void writeFile(const QString& path, const QByteArray& bytes)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

QString readFile(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

QStringList cacheEntries()
{
    return QDir(SpeechEngine::cacheRoot())
        .entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
}

} // namespace

class TestBundledModels : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init()
    {
        m_resources = std::make_unique<QTemporaryDir>();
        qputenv("MIRVANE_RESOURCES_DIR", m_resources->path().toUtf8());
        QVERIFY(FileTree::remove(SpeechEngine::cacheRoot()));
    }

    void seedsEachShippedFolderOnce()
    {
        writeFile(models() + QStringLiteral("/x/sub/a.txt"), "shipped");
        writeFile(models() + QStringLiteral("/.hidden/b.txt"), "hidden");
        writeFile(models() + QStringLiteral("/readme.txt"), "not a model");
        {
            LogCapture log;
            BundledModels::seedCacheIfNeeded();
            QCOMPARE(log.lines().size(), 2);
            QVERIFY(log.contains(QStringLiteral("mirvane: 📦 seeded bundled model 'x' → cache (offline-ready)")));
            QVERIFY(log.contains(QStringLiteral("mirvane: 📦 seeded bundled model '.hidden' → cache (offline-ready)")));
        }
        QCOMPARE(cacheEntries(), QStringList({QStringLiteral(".hidden"), QStringLiteral("x")}));
        QCOMPARE(readFile(SpeechEngine::cacheRoot() + QStringLiteral("/x/sub/a.txt")), QStringLiteral("shipped"));

        // A model already in the cache is never copied over, even when the shipped one changed.
        writeFile(models() + QStringLiteral("/x/sub/a.txt"), "newer");
        LogCapture log;
        BundledModels::seedCacheIfNeeded();
        QVERIFY(log.lines().isEmpty());
        QCOMPARE(readFile(SpeechEngine::cacheRoot() + QStringLiteral("/x/sub/a.txt")), QStringLiteral("shipped"));
    }

    void skipsAnIncompleteCachedCopySilently()
    {
        writeFile(models() + QStringLiteral("/x/a.txt"), "shipped");
        QVERIFY(QDir().mkpath(SpeechEngine::cacheRoot() + QStringLiteral("/x")));
        LogCapture log;
        BundledModels::seedCacheIfNeeded();
        QVERIFY(log.lines().isEmpty());
        QVERIFY(!QFile::exists(SpeechEngine::cacheRoot() + QStringLiteral("/x/a.txt")));
    }

    void replacesALeftoverStagingFolder()
    {
        writeFile(models() + QStringLiteral("/x/a.txt"), "shipped");
        writeFile(SpeechEngine::cacheRoot() + QStringLiteral("/.seeding-x/half.txt"), "interrupted");
        BundledModels::seedCacheIfNeeded();
        QCOMPARE(cacheEntries(), QStringList({QStringLiteral("x")}));
        QCOMPARE(QDir(SpeechEngine::cacheRoot() + QStringLiteral("/x")).entryList(QDir::Files),
            QStringList({QStringLiteral("a.txt")}));
    }

    void aFailedCopyAffectsOnlyItsModel()
    {
        writeFile(models() + QStringLiteral("/good/a.txt"), "shipped");
        QVERIFY(QDir().mkpath(models() + QStringLiteral("/bad")));
        QVERIFY(QFile::link(QStringLiteral("/nonexistent/mirvane"), models() + QStringLiteral("/bad/broken")));
        // A link to a folder counts as a shipped folder and is copied as one.
        QTemporaryDir outside;
        writeFile(outside.path() + QStringLiteral("/c.txt"), "linked");
        QVERIFY(QFile::link(outside.path(), models() + QStringLiteral("/linked")));

        LogCapture log;
        BundledModels::seedCacheIfNeeded();
        QCOMPARE(cacheEntries(), QStringList({QStringLiteral("good"), QStringLiteral("linked")}));
        QVERIFY(!QFileInfo(SpeechEngine::cacheRoot() + QStringLiteral("/linked")).isSymLink());
        QCOMPARE(readFile(SpeechEngine::cacheRoot() + QStringLiteral("/linked/c.txt")), QStringLiteral("linked"));
        const QStringList failures = log.lines().filter(QStringLiteral("⚠︎"));
        QCOMPARE(failures.size(), 1);
        QVERIFY2(failures[0].startsWith(QStringLiteral("mirvane: ⚠︎ couldn't seed bundled model 'bad': "))
                && failures[0].contains(QStringLiteral("broken"))
                && failures[0].endsWith(QStringLiteral(" — will download on demand")),
            qPrintable(failures[0]));
    }

    void aCacheThatCannotBeCreatedIsReported()
    {
        writeFile(models() + QStringLiteral("/x/a.txt"), "shipped");
        // A file where the cache's folder should be.
        writeFile(SpeechEngine::cacheRoot(), "in the way");
        LogCapture log;
        BundledModels::seedCacheIfNeeded();
        QCOMPARE(log.lines().size(), 1);
        QVERIFY(log.lines()[0].startsWith(QStringLiteral("mirvane: ⚠︎ couldn't seed bundled model 'x': ")));
        QVERIFY(QFileInfo(SpeechEngine::cacheRoot()).isFile());
    }

    void withoutShippedModelsNothingHappens()
    {
        LogCapture log;
        BundledModels::seedCacheIfNeeded();
        QVERIFY(log.lines().isEmpty());
        QVERIFY(!QFileInfo::exists(SpeechEngine::cacheRoot()));
    }

private:
    QString models() const { return m_resources->path() + QStringLiteral("/Models"); }

    std::unique_ptr<QTemporaryDir> m_resources;
};

QTEST_GUILESS_MAIN(TestBundledModels)
#include "TestBundledModels.moc"
