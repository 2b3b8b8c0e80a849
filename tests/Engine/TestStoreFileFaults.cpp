/*
 * Puts four stores through the same file faults: a write that fails, a file that cannot be read,
 * and a leftover from an interrupted write. Each test runs once per store, with the rows coming
 * from stores() and the store from make(), which wraps it in a StoreUnderTest so the test bodies
 * need not know which one they have. Calling make() again with the same kind opens the same
 * folder, which is how the tests play a restart. init gives every row a folder of its own, so no
 * file passes from one store to the next.
 */
#include "Engine/Day/DailyGoalsStore.h"
#include "Engine/Day/DayStore.h"
#include "Engine/EngineSettingsKeys.h"
#include "Engine/Notes/BubbleNotesStore.h"
#include "Engine/TranscriptHistoryStore.h"
#include "Fakes/ManualClock.h"
#include "Fakes/ManualMainQueue.h"
#include "Platform/Foundation/JsonCoding.h"
#include "Platform/Foundation/Log.h"
#include "Platform/Foundation/UserDefaults.h"
#include "support/NoRoomToWrite.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonObject>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

namespace {

// Fixed, so that the goal seeded into goals.json is the same one that later calls log against,
// also after the file is opened again.
const QUuid faultsGoalID = QUuid::fromString(QStringLiteral("11111111-2222-3333-4444-555555555555"));

// One of the stores, driven the same way: one change of what it keeps, and how much it holds.
struct StoreUnderTest
{
    // Held as a plain QObject, which is enough to watch its signals. The functions below capture
    // the same shared pointer, so they keep the store alive as well.
    std::shared_ptr<QObject> store;
    QString fileName;
    // Tells whether the store took the change in memory, not whether it reached the disk;
    // problem() tells that.
    std::function<bool()> change;
    std::function<int()> count;
    std::function<QString()> problem;
    // Writes what an earlier failed save left unwritten.
    std::function<void()> saveIfBehind;
};

} // namespace

// The notes, day, goals and history stores on a full disk and over a file they cannot use.
class TestStoreFileFaults : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init()
    {
        m_folder = std::make_unique<QTemporaryDir>();
        m_defaults = std::make_unique<UserDefaults>(m_folder->filePath(QStringLiteral("defaults.json")));
        // The history store is given these defaults, and its change only counts as done when the
        // entry is really kept.
        m_defaults->setBoolean(EngineSettingsKeys::historyEnabled, true);
        m_log = std::make_unique<LogCapture>();
    }

    // Ends the capture before the next init starts one; assigning a new one there would build it
    // while the old one still existed.
    void cleanup() { m_log.reset(); }

    void failedWriteIsShownKeptAndWrittenAgain_data() { stores(); }

    void failedWriteIsShownKeptAndWrittenAgain()
    {
        QFETCH(QString, kind);
        StoreUnderTest subject = make(kind);
        // This first change goes through, so there is a good file on disk to compare with after
        // the failed write.
        QVERIFY(subject.change());
        const QByteArray before = fileBytes(subject);
        const int held = subject.count();
        // The signal is given by name because the store's own type is not known here.
        QSignalSpy problemChanged(subject.store.get(), SIGNAL(fileProblemChanged()));
        {
            // Writes fail only inside this block; the later save needs them to work again.
            NoRoomToWrite full;
            subject.change();
        }
        // Shown on screen, said in the log and on the page, and the old file left whole.
        QCOMPARE(subject.count(), held + 1);
        QVERIFY(subject.problem().startsWith(QStringLiteral("Not saved: ") + subject.fileName));
        // One signal when the problem appears, and a second below when it clears.
        QCOMPARE(problemChanged.size(), 1);
        QVERIFY(m_log->contains(QStringLiteral("✗ could not save ") + subject.fileName));
        // The failed save must not touch the old file: after one good and one failed change the
        // store holds one entry more than the file.
        QCOMPARE(fileBytes(subject), before);

        // Quitting writes it; a restart finds it.
        subject.saveIfBehind();
        QVERIFY(subject.problem().isEmpty());
        QCOMPARE(problemChanged.size(), 2);
        subject.store.reset();
        QCOMPARE(make(kind).count(), held + 1);
    }

    void unusableFileIsShownAndKeptAsideWhenRead_data() { stores(); }

    void unusableFileIsShownAndKeptAsideWhenRead()
    {
        QFETCH(QString, kind);
        // One text that is not JSON and one with a zero byte inside a string. The length 11 is
        // given because QByteArray would otherwise stop at that byte.
        for (const QByteArray& content : {QByteArray("{not json"), QByteArray("{\"a\":\"b\0c\"}", 11)}) {
            // This store is made only for its file name. For goals it also writes a seeded file,
            // which is why the file is removed next.
            const QString fileName = make(kind).fileName;
            QFile::remove(m_folder->filePath(fileName));
            // Clears the copy set aside in the round before, so that the count of one below
            // belongs to this content alone.
            for (const QString& aside : QDir(m_folder->path()).entryList({fileName + QStringLiteral(".corrupt-*")}))
                QFile::remove(m_folder->filePath(aside));
            QFile file(m_folder->filePath(fileName));
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(content);
            file.close();

            StoreUnderTest subject = make(kind);
            // An unreadable file leaves the store empty but usable.
            QCOMPARE(subject.count(), 0);
            // At once, before any write: on the page, in the log, and the file out of the way.
            QVERIFY(subject.problem().startsWith(fileName + QStringLiteral(" could not be read; it was kept as ")));
            QVERIFY(m_log->contains(fileName + QStringLiteral(" could not be read")));
            QVERIFY(!QFile::exists(m_folder->filePath(fileName)));
            const QStringList aside = QDir(m_folder->path()).entryList({fileName + QStringLiteral(".corrupt-*")});
            QCOMPARE(aside.size(), 1);
            QFile kept(m_folder->filePath(aside.first()));
            QVERIFY(kept.open(QIODevice::ReadOnly));
            // The copy must match byte for byte, including the zero byte, so nothing the user had
            // is lost.
            QCOMPARE(kept.readAll(), content);
        }
    }

    void interruptedWriteIsRemovedAtStart_data() { stores(); }

    void interruptedWriteIsRemovedAtStart()
    {
        QFETCH(QString, kind);
        const QString fileName = make(kind).fileName;
        // For the notes store this gives ".notes.json.mirvane-AbCdEf.partial": a hidden name with
        // the store's file name inside, which ties the leftover to its store.
        const QString leftover = m_folder->filePath(QStringLiteral(".%1.mirvane-AbCdEf.partial").arg(fileName));
        QFile file(leftover);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("{\"half");
        file.close();
        // The user's own copy, whatever its suffix, is never taken for one.
        const QString backup = m_folder->filePath(fileName + QStringLiteral(".backup"));
        // Opening for writing is enough to create the file; the temporary QFile closes it at once.
        QVERIFY(QFile(backup).open(QIODevice::WriteOnly));
        QVERIFY(QDir().mkpath(m_folder->filePath(QStringLiteral("note-images"))));
        const QString image = m_folder->filePath(QStringLiteral("note-images/.a.png.mirvane-QwErTy.partial"));
        QVERIFY(QFile(image).open(QIODevice::WriteOnly));

        // Making the store is all it takes; no change or save is needed for the clean-up.
        const StoreUnderTest subject = make(kind);
        QVERIFY(!QFile::exists(leftover));
        QVERIFY(QFile::exists(backup));
        // Only the notes store clears leftovers among the note images; the other three must leave
        // that folder alone.
        QCOMPARE(QFile::exists(image), kind != QLatin1String("notes"));
    }

private:
    // Shared by the _data slots. It is not a slot itself, so Qt Test does not run it as a test.
    void stores()
    {
        QTest::addColumn<QString>("kind");
        for (const char* kind : {"notes", "day", "goals", "history"})
            QTest::newRow(kind) << QString::fromLatin1(kind);
    }

    QByteArray fileBytes(const StoreUnderTest& subject) const
    {
        QFile file(m_folder->filePath(subject.fileName));
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    // Opens the store on whatever its file holds at that moment, so a fault has to be put in place
    // before the call.
    StoreUnderTest make(const QString& kind)
    {
        const QString folder = m_folder->path();
        if (kind == QLatin1String("notes")) {
            auto store = std::make_shared<BubbleNotesStore>(m_clock, folder);
            return {store, QStringLiteral("notes.json"),
                [store] { return store->addNote(QStringLiteral("note"), std::nullopt, std::nullopt).has_value(); },
                [store] { return int(store->notes().size()); }, [store] { return store->fileProblem(); },
                [store] { store->saveIfBehind(); }};
        }
        if (kind == QLatin1String("day")) {
            auto store = std::make_shared<DayStore>([] { return 4; }, m_clock, m_queue, folder);
            return {store, QStringLiteral("day.json"),
                [this, store] {
                    // Each call makes an entry with a new id, so repeated changes add up instead
                    // of meeting the same entry again.
                    JournalEntry entry;
                    entry.id = QUuid::createUuid();
                    entry.day = QStringLiteral("2026-06-01");
                    entry.minute = 600;
                    entry.text = QStringLiteral("journal line");
                    entry.loggedAt = m_clock.now();
                    const bool added = store->addJournalEntry(entry).has_value();
                    // Forces the save now instead of leaving it pending, so that a failing disk is
                    // met inside the change. The result still depends on the adding alone.
                    store->flushPendingSave();
                    return added;
                },
                [store] { return int(store->journal().size()); }, [store] { return store->fileProblem(); },
                [store] { store->flushPendingSave(); }};
        }
        if (kind == QLatin1String("goals")) {
            // The goal is written only when there is no file, so a restart keeps the logged
            // entries and a deliberately broken file is not replaced.
            if (!QFile::exists(m_folder->filePath(QStringLiteral("goals.json")))) {
                const QJsonObject goal {{"id", JsonCoding::encodeUuid(faultsGoalID)}, {"title", "walk"}, {"target", 1}};
                JsonFile::writeAtomically(m_folder->filePath(QStringLiteral("goals.json")),
                    JsonCoding::compact(
                        QJsonDocument(QJsonObject {{"goals", QJsonArray {goal}}, {"entries", QJsonArray {}}})));
            }
            auto store = std::make_shared<DailyGoalsStore>(m_clock, folder);
            return {store, QStringLiteral("goals.json"),
                [store] { return store->log(faultsGoalID, 1, QStringLiteral("a note")); },
                [store] { return int(store->entries().size()); }, [store] { return store->fileProblem(); },
                [store] { store->saveIfBehind(); }};
        }
        // Any kind not handled above ends here, so a new row in stores() needs its own branch
        // before this line.
        auto store = std::make_shared<TranscriptHistoryStore>(*m_defaults, m_clock, folder);
        return {store, QStringLiteral("history.json"),
            [store] {
                // Success is read from the number of entries, which must have grown after add().
                const qsizetype before = store->entries().size();
                store->add(QStringLiteral("dictated"));
                return store->entries().size() > before;
            },
            [store] { return int(store->entries().size()); }, [store] { return store->fileProblem(); },
            [store] { store->saveIfBehind(); }};
    }

    ManualClock m_clock;
    ManualMainQueue m_queue;
    std::unique_ptr<QTemporaryDir> m_folder;
    std::unique_ptr<UserDefaults> m_defaults;
    std::unique_ptr<LogCapture> m_log;
};

QTEST_GUILESS_MAIN(TestStoreFileFaults)
#include "TestStoreFileFaults.moc"
