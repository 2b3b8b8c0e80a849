/*
 * Tests how shipped model folders are copied into the speech engine's cache, and when a copy
 * already there is kept, replaced or refused. Before each test a fresh resources folder is named
 * in the environment and the cache is deleted; the test then ships files, seeds, and compares the
 * cache and the captured log with what it expects. Tests about an existing copy seed a second
 * time, in some cases after damaging it. For the race between two launches the executable starts
 * itself twice as a child that seeds on a signal, so it has a main of its own.
 */
#include "Engine/Transcription/BundledModels.h"
#include "Platform/Foundation/FileTree.h"
#include "Platform/Foundation/JsonCoding.h"
#include "Platform/Foundation/Log.h"
#include "Platform/ModelHub/ModelFolderRecord.h"
#include "Platform/Speech/SpeechEngine.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTest>

#include <cstdio>
#include <cstring>
#include <iostream>
#include <string>

namespace {

// Creates the parent folders and replaces whatever the file held. QVERIFY returns from this helper
// alone: when the file can't be opened the test is marked as failed, but its remaining lines still
// run.
void writeFile(const QString& path, const QByteArray& bytes)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

// A file that can't be opened reads as empty, so a comparison with non-empty text also proves that
// the file exists.
QString readFile(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

// What the cache holds besides the lock file that seeding takes.
QStringList cacheEntries()
{
    // Hidden entries are listed so that a staging folder such as ".seeding-x" left behind shows up
    // in the comparisons. A cache folder that doesn't exist gives an empty list.
    QStringList entries
        = QDir(SpeechEngine::cacheRoot())
              .entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
    entries.removeOne(QStringLiteral(".lock"));
    return entries;
}

// The fixed seed makes each call start the same sequence, so a shorter result is the beginning of
// a longer one: randomBytes(4095) equals the first 4095 bytes of randomBytes(4096).
QByteArray randomBytes(qsizetype size)
{
    QByteArray bytes(size, Qt::Uninitialized);
    QRandomGenerator generator(7);
    for (char& byte : bytes)
        byte = char(generator.bounded(256));
    return bytes;
}

QByteArray sha256(const QByteArray& bytes)
{
    return QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex();
}

// The second process of the seeding race: says it is ready, waits for the start signal on its
// input, seeds.
constexpr char kSeedChild[] = "seed-child";

int runSeedChild()
{
    std::puts("ready");
    // Standard output is a pipe here and therefore buffered; without the flush the parent would
    // wait for "ready" while this process waits for the parent.
    std::fflush(stdout);
    std::string go;
    std::getline(std::cin, go);
    BundledModels::seedCacheIfNeeded();
    // The exit code says nothing about how the seeding went; the parent judges that by the log on
    // standard error and by the cache.
    return 0;
}

} // namespace

class TestBundledModels : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Qt Test calls this before each test function and each data row, so no row sees the models or
    // the cache of the one before.
    void init()
    {
        m_resources = std::make_unique<QTemporaryDir>();
        // Set in the process environment, which the child processes of the race inherit, so they
        // seed from the same shipped folder.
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
            // Two lines for three entries: both folders are seeded, the hidden one included, while
            // the plain file beside them is passed over without a message.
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
        // This model ships without a record, so there is nothing to hold the cached copy to, and
        // the changed source goes unnoticed.
        QVERIFY(log.lines().isEmpty());
        QCOMPARE(readFile(SpeechEngine::cacheRoot() + QStringLiteral("/x/sub/a.txt")), QStringLiteral("shipped"));
    }

    void skipsAnIncompleteCachedCopySilently()
    {
        writeFile(models() + QStringLiteral("/x/a.txt"), "shipped");
        // An empty folder under the model's name is enough to count as cached when the model has
        // no record. With a record the same state leads to a new copy, as the row "an empty
        // folder" further down expects.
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
        // Neither the staging folder nor its content may survive: "x" stands alone in the cache,
        // and the next check finds a.txt in it without half.txt.
        QCOMPARE(cacheEntries(), QStringList({QStringLiteral("x")}));
        QCOMPARE(QDir(SpeechEngine::cacheRoot() + QStringLiteral("/x")).entryList(QDir::Files),
            QStringList({QStringLiteral("a.txt")}));
    }

    void aFailedCopyAffectsOnlyItsModel()
    {
        writeFile(models() + QStringLiteral("/good/a.txt"), "shipped");
        QVERIFY(QDir().mkpath(models() + QStringLiteral("/bad")));
        // The link points at nothing, so copying this folder fails partway through the set of
        // models, which the other two must survive.
        QVERIFY(QFile::link(QStringLiteral("/nonexistent/mirvane"), models() + QStringLiteral("/bad/broken")));
        // A link to a folder counts as a shipped folder and is copied as one.
        QTemporaryDir outside;
        writeFile(outside.path() + QStringLiteral("/c.txt"), "linked");
        QVERIFY(QFile::link(outside.path(), models() + QStringLiteral("/linked")));

        LogCapture log;
        BundledModels::seedCacheIfNeeded();
        // Besides "bad" itself, this rules out a staging folder left over from its failed copy.
        QCOMPARE(cacheEntries(), QStringList({QStringLiteral("good"), QStringLiteral("linked")}));
        // The cache must hold the files themselves; a copied link would stop working once the
        // folder it points to is gone.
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
        // The failure is reported under the model's name, and the file in the way is neither
        // removed nor replaced.
        QCOMPARE(log.lines().size(), 1);
        QVERIFY(log.lines()[0].startsWith(QStringLiteral("mirvane: ⚠︎ couldn't seed bundled model 'x': ")));
        QVERIFY(QFileInfo(SpeechEngine::cacheRoot()).isFile());
    }

    void withoutShippedModelsNothingHappens()
    {
        LogCapture log;
        BundledModels::seedCacheIfNeeded();
        QVERIFY(log.lines().isEmpty());
        // With nothing to seed, not even the cache folder is created, and so no lock file either.
        QVERIFY(!QFileInfo::exists(SpeechEngine::cacheRoot()));
    }

    // A seeded copy is held to what setup recorded of its model.bin at every start: one that
    // no longer matches is seeded again; a matching one is left as it is.
    void aCachedCopyIsCheckedAgainstTheRecord_data()
    {
        // "damage" names what is done to the cached copy and "mismatch" the reason expected in the
        // log; an empty mismatch means that the second seeding must stay silent.
        QTest::addColumn<QString>("damage");
        QTest::addColumn<bool>("sizeRecorded");
        QTest::addColumn<QString>("mismatch");
        QTest::newRow("intact") << QString() << true << QString();
        QTest::newRow("intact, record without a size") << QString() << false << QString();
        QTest::newRow("model.bin missing") << QStringLiteral("remove") << true << QStringLiteral("no model.bin");
        // The recorded size settles this case, so the message gives both sizes. In the next row
        // the record has no size, and the same cut to 1000 bytes is reported as a differing hash.
        QTest::newRow("truncated") << QStringLiteral("truncate") << true
                                   << QStringLiteral("model.bin: 1000 bytes, 4096 recorded");
        QTest::newRow("truncated, record without a size")
            << QStringLiteral("truncate") << false << QStringLiteral("model.bin: SHA-256 differs");
        QTest::newRow("one byte changed")
            << QStringLiteral("flip") << true << QStringLiteral("model.bin: SHA-256 differs");
        QTest::newRow("an empty folder") << QStringLiteral("empty") << true << QStringLiteral("no model.bin");
    }

    void aCachedCopyIsCheckedAgainstTheRecord()
    {
        QFETCH(QString, damage);
        QFETCH(bool, sizeRecorded);
        QFETCH(QString, mismatch);
        const QByteArray weights = randomBytes(4096);
        shipModel(weights, sizeRecorded);
        BundledModels::seedCacheIfNeeded();
        const QString cached = SpeechEngine::cacheRoot() + QStringLiteral("/m");
        const QString model = cached + QStringLiteral("/model.bin");
        QFile file(model);
        // Read before the damage, since changing the file moves its modification time.
        const QDateTime modified = QFileInfo(model).lastModified();
        if (damage == QLatin1String("remove")) {
            QVERIFY(file.remove());
        } else if (damage == QLatin1String("truncate")) {
            QVERIFY(file.resize(1000));
        } else if (damage == QLatin1String("flip")) {
            QByteArray changed = weights;
            // Flips the lowest bit of one byte. The length stays at 4096, so the size agrees with
            // the record and the hash has to reveal the change.
            changed[2000] = char(changed[2000] ^ 1);
            writeFile(model, changed);
        } else if (damage == QLatin1String("empty")) {
            QVERIFY(FileTree::remove(cached));
            QVERIFY(QDir().mkpath(cached));
        }
        // The change shows in the modification time, even when made within the copy's millisecond.
        if (!damage.isEmpty() && file.exists()) {
            // Setting the time needs an open file, and WriteOnly would empty it; ReadWrite keeps
            // the damaged content.
            QVERIFY(file.open(QIODevice::ReadWrite));
            QVERIFY(file.setFileTime(modified.addSecs(-10), QFileDevice::FileModificationTime));
            file.close();
        }

        LogCapture log;
        BundledModels::seedCacheIfNeeded();
        if (mismatch.isEmpty()) {
            QVERIFY(log.lines().isEmpty());
        } else {
            // The whole log is compared, so the warning has to come first, the new copy second,
            // and nothing else may be logged.
            QCOMPARE(log.lines(),
                QStringList(
                    {QStringLiteral("mirvane: ⚠︎ cached model 'm' does not match what setup verified (%1) — "
                                    "seeding it again")
                            .arg(mismatch),
                        QStringLiteral("mirvane: 📦 seeded bundled model 'm' → cache (offline-ready)")}));
        }
        // An unreadable file becomes an empty array, which never equals the 4096 bytes shipped.
        QCOMPARE(JsonFile::readBytes(model).value_or(QByteArray()), weights);
        QCOMPARE(cacheEntries(), QStringList {QStringLiteral("m")});
    }

    // Damage that keeps each file's size and modification time, as bit rot or a stray write
    // does, in any file setup recorded: the copy is seeded again, whole.
    void everyRecordedFileIsCheckedAndHealed_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<QString>("damage");
        QTest::newRow("config.json, a head out of range") << "config.json"
                                                          << "rewrite";
        QTest::newRow("config.json missing") << "config.json"
                                             << "remove";
        QTest::newRow("vocabulary.json, one byte changed") << "vocabulary.json"
                                                           << "rewrite";
        QTest::newRow("vocabulary.json missing") << "vocabulary.json"
                                                 << "remove";
        // Here the file is deleted and created anew under the same name, while "rewrite" changes
        // the content of the existing file.
        QTest::newRow("tokenizer.json replaced by a copy") << "tokenizer.json"
                                                           << "replace";
        QTest::newRow("model.bin, one byte changed") << "model.bin"
                                                     << "rewrite";
        QTest::newRow("intact") << ""
                                << "";
    }
    void everyRecordedFileIsCheckedAndHealed()
    {
        QFETCH(QString, file);
        QFETCH(QString, damage);
        const QMap<QString, QByteArray> shipped {{"model.bin", randomBytes(4096)},
            {"config.json", R"({"alignment_heads":[[3,1]]})"}, {"vocabulary.json", R"(["a","b"])"},
            {"tokenizer.json", "{}"}};
        // Unlike shipModel, which records model.bin alone, this record lists all four files with
        // their hashes.
        ModelFolderRecord record {QStringLiteral("test"), {}};
        for (auto entry = shipped.cbegin(); entry != shipped.cend(); ++entry) {
            writeFile(models() + "/m/" + entry.key(), entry.value());
            record.files.append({entry.key(), sha256(entry.value())});
        }
        QVERIFY(record.write(models() + "/m"));
        BundledModels::seedCacheIfNeeded();
        const QString cached = SpeechEngine::cacheRoot() + "/m/";
        if (!file.isEmpty()) {
            const QString path = cached + file;
            const QDateTime modified = QFileInfo(path).lastModified();
            QByteArray changed = shipped[file];
            // Both changes keep the length. In config.json "[[3,1]]" and "[[9,9]]" have seven
            // characters each; elsewhere one bit of the second byte flips, which turns the "{}" of
            // tokenizer.json into "{|". The index needs a file of at least two bytes.
            if (file == "config.json")
                changed.replace("[[3,1]]", "[[9,9]]");
            else
                changed[1] = char(changed[1] ^ 1);
            if (damage == "remove") {
                QVERIFY(QFile::remove(path));
            } else {
                if (damage == "replace")
                    QVERIFY(QFile::remove(path));
                // ReadWrite doesn't truncate, so a "rewrite" overwrites the old bytes from the
                // start, and after a "replace" the open creates the file.
                QFile out(path);
                QVERIFY(out.open(QIODevice::ReadWrite));
                out.write(changed);
                QVERIFY(out.setFileTime(modified, QFileDevice::FileModificationTime));
                out.close();
                // Guards the test itself: with another size the damage could be noticed without
                // looking at the content.
                QCOMPARE(QFileInfo(path).size(), qint64(shipped[file].size()));
            }
        }
        LogCapture log;
        BundledModels::seedCacheIfNeeded();
        if (file.isEmpty()) {
            QVERIFY(log.lines().isEmpty());
        } else {
            // One warning and one new copy, even though a single file was damaged.
            QCOMPARE(log.lines().size(), 2);
            QVERIFY2(log.lines().first().contains(
                         damage == "remove" ? "(no " + file + ")" : "(" + file + ": SHA-256 differs)"),
                qPrintable(log.lines().first()));
        }
        // Compares all the shipped files, not just the damaged one, because the folder is replaced
        // as a whole.
        for (auto entry = shipped.cbegin(); entry != shipped.cend(); ++entry)
            QCOMPARE(JsonFile::readBytes(cached + entry.key()).value_or(QByteArray()), entry.value());
    }

    void aShippedCopyThatDoesNotMatchItsRecordIsNotSeeded()
    {
        shipModel(randomBytes(4096), true);
        // Overwrites the weights but leaves the record as it was. The 4095 bytes repeat the start
        // of the recorded ones and 'x' brings the size back to 4096, so the hash decides.
        writeFile(models() + QStringLiteral("/m/model.bin"), randomBytes(4095) + 'x');
        LogCapture log;
        BundledModels::seedCacheIfNeeded();
        QCOMPARE(log.lines(),
            QStringList {
                QStringLiteral("mirvane: ⚠︎ couldn't seed bundled model 'm': the shipped copy does not match "
                               "its record (model.bin: SHA-256 differs) — will download on demand")});
        // The refused model leaves neither a folder of its own nor a staging folder.
        QCOMPARE(cacheEntries(), QStringList());
    }

    // Two launches at once (autostart and a click, or the program and its eval command), started
    // together by a shared signal: every round leaves one whole copy, seeded by one of them.
    void twoProcessesSeedingAtOnceLeaveAUsableModel()
    {
        // At 2 MiB a copy takes longer than with the 4096 bytes used elsewhere, which gives the
        // two processes more time to overlap.
        const QByteArray weights = randomBytes(2 * 1024 * 1024);
        shipModel(weights, true);
        for (int round = 0; round < 20; ++round) {
            QVERIFY(FileTree::remove(SpeechEngine::cacheRoot()));
            QProcess first;
            QProcess second;
            for (QProcess* child : {&first, &second}) {
                // Runs this same executable; main recognizes the argument and goes to runSeedChild
                // instead of the tests.
                child->start(QCoreApplication::applicationFilePath(), {QString::fromLatin1(kSeedChild)});
                QVERIFY(child->waitForStarted());
            }
            // Both children must have reported before either gets its signal, otherwise the time a
            // process needs to start would keep their seeding apart.
            for (QProcess* child : {&first, &second}) {
                // One wake-up may bring just part of the line, so the wait repeats until the line
                // is complete.
                while (!child->canReadLine())
                    QVERIFY(child->waitForReadyRead());
                QCOMPARE(child->readLine(), QByteArray("ready\n"));
            }
            for (QProcess* child : {&first, &second})
                child->write("go\n");
            // QProcess buffers what is written to it; waiting here pushes the signal into the
            // pipes, as no event loop is running.
            for (QProcess* child : {&first, &second})
                QVERIFY(child->waitForBytesWritten());
            QString log;
            for (QProcess* child : {&first, &second}) {
                QVERIFY(child->waitForFinished());
                QCOMPARE(child->exitCode(), 0);
                log += QString::fromUtf8(child->readAllStandardError());
            }
            // The output of both children together is a single line, so one seeded while the other
            // found a matching copy and stayed silent.
            QCOMPARE(log, QStringLiteral("mirvane: 📦 seeded bundled model 'm' → cache (offline-ready)\n"));
            QCOMPARE(cacheEntries(), QStringList {QStringLiteral("m")});
            QCOMPARE(
                JsonFile::readBytes(SpeechEngine::cacheRoot() + QStringLiteral("/m/model.bin")).value_or(QByteArray()),
                weights);
        }
    }

private:
    // Built from m_resources on each call, so it follows the folder that init puts in place.
    QString models() const { return m_resources->path() + QStringLiteral("/Models"); }

    // A model folder as setup lays it out, with its record of model.bin.
    void shipModel(const QByteArray& weights, bool sizeRecorded) const
    {
        writeFile(models() + QStringLiteral("/m/model.bin"), weights);
        writeFile(models() + QStringLiteral("/m/config.json"), "{}");
        // The record is one line of label, hash and, if asked for, size: "test <hash> 4096" or
        // "test <hash>". config.json isn't listed in it.
        writeFile(models() + QStringLiteral("/m/.verified"),
            "test " + sha256(weights) + (sizeRecorded ? ' ' + QByteArray::number(weights.size()) : QByteArray())
                + '\n');
    }

    // Replaced by init; destroying the old object deletes its folder from the disk.
    std::unique_ptr<QTemporaryDir> m_resources;
};

int main(int argc, char* argv[])
{
    // Checked before Qt Test sees the arguments, since it would take "seed-child" for the name of
    // a test function.
    if (argc == 2 && std::strcmp(argv[1], kSeedChild) == 0)
        return runSeedChild();
    // Needed before the tests run: the race asks it for the path of the executable.
    QCoreApplication application(argc, argv);
    TestBundledModels test;
    return QTest::qExec(&test, argc, argv);
}
#include "TestBundledModels.moc"
