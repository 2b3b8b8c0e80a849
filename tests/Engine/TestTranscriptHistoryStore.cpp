/*
 * Checks what the history store keeps, what it writes to its JSON file and what it makes of a file
 * it finds there. init() gives every test, and every row of a data-driven one, a new folder and
 * settings with saving switched on. A test then drives a store from makeStore() and compares three
 * views: the entries in memory, the raw JSON from readFile(), and a second store from reopened(),
 * which can know only what reached the folder. Unreadable files must survive under another name,
 * while a cleared readable history must leave nothing behind.
 */
#include "Engine/EngineSettingsKeys.h"
#include "Engine/TranscriptHistoryStore.h"
#include "Fakes/ManualClock.h"
#include "Platform/Foundation/JsonCoding.h"
#include "Platform/Foundation/UserDefaults.h"
#include "support/StoreFolder.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QSignalSpy>
#include <QTest>

#include <memory>

#include <sys/stat.h>

class TestTranscriptHistoryStore : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init()
    {
        // Both objects are replaced for each row, so neither a file nor a setting carries over.
        // The clock is not reset; tests therefore compare with m_clock.now() or with other
        // entries, not with fixed times.
        m_folder = std::make_unique<StoreFolder>(QStringLiteral("history.json"));
        m_defaults = std::make_unique<UserDefaults>(m_folder->filePath(QStringLiteral("defaults.json")));
        m_defaults->setBoolean(EngineSettingsKeys::historyEnabled, true);
    }

    // An empty "stored" means that nothing may be kept. The first three rows show that only a real
    // JSON true switches saving on: a missing key, false and the string "true" all leave the
    // history empty.
    void addingRespectsTheSwitchAndTrims_data()
    {
        QTest::addColumn<QJsonValue>("enabled");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("stored");
        QTest::newRow("saving absent") << QJsonValue(QJsonValue::Undefined) << QStringLiteral("hello") << QString();
        QTest::newRow("saving off") << QJsonValue(false) << QStringLiteral("hello") << QString();
        QTest::newRow("saving as text") << QJsonValue(QStringLiteral("true")) << QStringLiteral("hello") << QString();
        // U+2028, the line separator, counts as blank here just like the spaces, tab and newline
        // around it, so nothing is left after trimming.
        QTest::newRow("only spaces and breaks") << QJsonValue(true) << QStringLiteral("  \n\t \u2028 ") << QString();
        QTest::newRow("word in spaces") << QJsonValue(true) << QStringLiteral("  word \n") << QStringLiteral("word");
        QTest::newRow("inner breaks kept")
            << QJsonValue(true) << QStringLiteral("one\ntwo ") << QStringLiteral("one\ntwo");
    }

    void addingRespectsTheSwitchAndTrims()
    {
        QFETCH(QJsonValue, enabled);
        QFETCH(QString, text);
        QFETCH(QString, stored);
        // Undefined stands for a key that is not there at all, so this row has to take out the
        // value that init() set.
        if (enabled.isUndefined())
            m_defaults->remove(EngineSettingsKeys::historyEnabled);
        else
            m_defaults->setJson(EngineSettingsKeys::historyEnabled, enabled);
        TranscriptHistoryStore store = makeStore();
        QSignalSpy changed(&store, &TranscriptHistoryStore::entriesChanged);
        store.add(text);
        // A refused text must have no side effect: no entry, no file created on disk, and no
        // entriesChanged that would make a listener refresh for nothing.
        if (stored.isEmpty()) {
            QVERIFY(store.entries().isEmpty());
            QVERIFY(!QFile::exists(store.filePath()));
            QCOMPARE(changed.count(), 0);
        } else {
            QCOMPARE(store.entries().size(), 1);
            QCOMPARE(store.entries().first().text, stored);
            QCOMPARE(changed.count(), 1);
            QCOMPARE(reopened().entries(), store.entries());
        }
    }

    // Pins the file format as well as the order: key names, the date encoding, the case of the ids
    // and the file mode are compared with the raw JSON, because a round trip through the store
    // alone would not notice if both reading and writing changed together.
    void fileHoldsTheEntriesNewestFirst()
    {
        TranscriptHistoryStore store = makeStore();
        store.add(QStringLiteral("first"), QStringLiteral("org.gnome.TextEditor"), QStringLiteral("Text Editor"));
        // Moves time between the two entries, so the date check below fails if the newest entry
        // carries the time of the first one, 90.5 seconds earlier.
        m_clock.advance(90.5);
        store.add(QStringLiteral("second"));

        QCOMPARE(store.filePath(), m_folder->path() + QStringLiteral("/history.json"));
        // It holds dictated text: owner only.
        struct stat status
        { };
        QCOMPARE(::stat(QFile::encodeName(store.filePath()).constData(), &status), 0);
        // st_mode also holds the file type, so the mask keeps just the nine permission bits; 0600
        // is read and write for the owner and nothing for group or others.
        QCOMPARE(status.st_mode & 0777, 0600u);
        const QJsonArray written = readFile();
        QCOMPARE(written.size(), 2);
        const QJsonObject newest = written.at(0).toObject();
        QCOMPARE(newest.value(QStringLiteral("text")).toString(), QStringLiteral("second"));
        QCOMPARE(newest.value(QStringLiteral("date")).toDouble(), JsonCoding::encodeDate(m_clock.now()));
        // An entry added without an app leaves both keys out of the object instead of writing them
        // as null.
        QVERIFY(!newest.contains(QStringLiteral("appBundleID")));
        QVERIFY(!newest.contains(QStringLiteral("appName")));
        const QString id = newest.value(QStringLiteral("id")).toString();
        // Ids are written in upper case. QUuid::toString() gives lower case, so an id written
        // straight from it would fail here, while the comparison below would still pass, since
        // parsing ignores case.
        QCOMPARE(id, id.toUpper());
        QCOMPARE(QUuid::fromString(id), store.entries().first().id);
        const QJsonObject oldest = written.at(1).toObject();
        QCOMPARE(oldest.value(QStringLiteral("appBundleID")).toString(), QStringLiteral("org.gnome.TextEditor"));
        QCOMPARE(oldest.value(QStringLiteral("appName")).toString(), QStringLiteral("Text Editor"));

        QCOMPARE(reopened().entries(), store.entries());
    }

    // The limit is 50 entries. Adding "1" to "51" makes the last add push out "1", which leaves
    // "51" at the front and "2" at the end, in memory and in the file alike.
    void theFiftyFirstEntryDropsTheOldest()
    {
        TranscriptHistoryStore store = makeStore();
        for (int i = 1; i <= 51; ++i) {
            store.add(QString::number(i));
            m_clock.advance(1);
        }
        QCOMPARE(store.entries().size(), 50);
        QCOMPARE(store.entries().first().text, QStringLiteral("51"));
        QCOMPARE(store.entries().last().text, QStringLiteral("2"));
        QCOMPARE(readFile().size(), 50);
        QCOMPARE(reopened().entries(), store.entries());
    }

    // The rows with -1 show that a file is taken whole or not at all: one bad entry, or one field
    // of the wrong type, makes the entire file unreadable, even when the other entries are fine.
    void loadingAFile_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<int>("count");
        QTest::addColumn<bool>("hasName");
        const QByteArray full = R"({"id":"5A4F6C3E-1D2B-4C8A-9E7F-0123456789AB","text":"a","date":780000000.25,)"
                                R"("appBundleID":"firefox","appName":"Firefox"})";
        // Lower-case ids must load too, although the store itself writes them in upper case. This
        // entry also has neither app key, which is allowed, just as null is in a later row.
        const QByteArray lowerId = R"({"id":"5a4f6c3e-1d2b-4c8a-9e7f-0123456789ab","text":"b","date":1})";
        QTest::newRow("complete entries") << "[" + full + "," + lowerId + "]" << 2 << true;
        QTest::newRow("names missing") << "[" + lowerId + "]" << 1 << false;
        QTest::newRow("names null") << QByteArray(
            R"([{"id":"5A4F6C3E-1D2B-4C8A-9E7F-0123456789AB","text":"a","date":1,"appName":null,)"
            R"("appBundleID":null}])")
                                    << 1 << false;
        QTest::newRow("empty array") << QByteArray("[]") << 0 << false;
        QTest::newRow("one entry without date")
            << "[" + full + R"(,{"id":"5A4F6C3E-1D2B-4C8A-9E7F-0123456789AC","text":"c"}])" << -1 << false;
        QTest::newRow("name of the wrong type")
            << QByteArray(R"([{"id":"5A4F6C3E-1D2B-4C8A-9E7F-0123456789AB","text":"a","date":1,"appName":7}])") << -1
            << false;
        QTest::newRow("id not a uuid") << QByteArray(R"([{"id":"first","text":"a","date":1}])") << -1 << false;
        QTest::newRow("date as text") << QByteArray(R"([{"id":"5A4F6C3E-1D2B-4C8A-9E7F-0123456789AB","text":"a",)"
                                                    R"("date":"2025-01-01"}])")
                                      << -1 << false;
        // The entry inside is valid; the file is refused because its outermost value has to be an
        // array.
        QTest::newRow("object, not array") << "{\"entries\":[" + full + "]}" << -1 << false;
        // The first 40 bytes of the entry end inside the id, after 33 of its 36 characters, so the
        // string, the object and the array all stay open.
        QTest::newRow("cut short") << "[" + full.left(40) << -1 << false;
    }

    // count -1: unreadable. It loads as an empty history and is moved aside at once.
    void loadingAFile()
    {
        QFETCH(QByteArray, content);
        QFETCH(int, count);
        QFETCH(bool, hasName);
        // The content has to be in place before the store is made, since the test is about what a
        // store finds when it starts.
        QVERIFY(m_folder->write(content));
        TranscriptHistoryStore store = makeStore();
        QCOMPARE(store.entries().size(), std::max(count, 0));
        // Besides selecting the rows that have a name to check, the condition keeps first() from
        // being called on an empty list.
        if (count > 0)
            QCOMPARE(store.entries().first().appName.has_value(), hasName);
        // A readable file must keep its exact bytes, so loading does not write it back in another
        // form. For an unreadable one the store's own file has to be gone by now, before anything
        // is added.
        QCOMPARE(m_folder->read(), count < 0 ? QByteArray() : content);
        QCOMPARE(m_folder->movedAside(), count < 0 ? QList<QByteArray> {content} : QList<QByteArray> {});

        store.add(QStringLiteral("new"));
        // Adding builds on what was loaded: two entries become 3, while an unreadable file counts
        // as 0 and gives 1. The set of files moved aside must not change, so the unreadable
        // content is neither lost nor kept a second time.
        QCOMPARE(readFile().size(), std::min(std::max(count, 0) + 1, 50));
        QCOMPARE(m_folder->movedAside(), count < 0 ? QList<QByteArray> {content} : QList<QByteArray> {});
    }

    // Clearing must not destroy content that the store could not read, not even with saving
    // switched off.
    void clearingAnUnreadableFileKeepsItAside()
    {
        const QString path = m_folder->storeFile();
        QVERIFY(m_folder->write("[{\"text\":\"lost?\"}]"));
        m_defaults->setBoolean(EngineSettingsKeys::historyEnabled, false);
        TranscriptHistoryStore store = makeStore();
        store.clear();
        QVERIFY(!QFile::exists(path));
        QCOMPARE(m_folder->movedAside().size(), 1);
        // Only the unreadable file is kept; a readable history is deleted for real.
        m_defaults->setBoolean(EngineSettingsKeys::historyEnabled, true);
        // Saving had to be switched on again for this add, which puts a readable file in place for
        // the second clear() to delete. The count of files moved aside therefore stays at 1.
        store.add(QStringLiteral("x"));
        store.clear();
        QVERIFY(!QFile::exists(path));
        QCOMPARE(m_folder->movedAside().size(), 1);
    }

    void removingAndClearing()
    {
        TranscriptHistoryStore store = makeStore();
        store.add(QStringLiteral("one"));
        store.add(QStringLiteral("two"));
        // The newest entry comes first, so index 0 is "two" although it was added last.
        const QUuid two = store.entries().at(0).id;
        const QUuid one = store.entries().at(1).id;
        // Created after the two adds, so that it counts only what removing and clearing emit.
        QSignalSpy changed(&store, &TranscriptHistoryStore::entriesChanged);

        // An id that is not in the history changes nothing and must not emit a signal.
        store.remove(QUuid::createUuid());
        QCOMPARE(store.entries().size(), 2);
        QCOMPARE(changed.count(), 0);

        store.remove(two);
        QCOMPARE(store.entries().size(), 1);
        QCOMPARE(readFile().size(), 1);
        QCOMPARE(reopened().entries().first().id, one);

        // Removing and clearing work with saving off.
        m_defaults->setBoolean(EngineSettingsKeys::historyEnabled, false);
        store.remove(one);
        QVERIFY(store.entries().isEmpty());
        // Removing the last entry deletes the file instead of leaving an empty array in it.
        QVERIFY(!QFile::exists(store.filePath()));
        // One signal for each entry really removed; the unknown id added none.
        QCOMPARE(changed.count(), 2);

        // Saving is switched on just long enough to add an entry, so that clear() has something to
        // delete while saving is off again.
        m_defaults->setBoolean(EngineSettingsKeys::historyEnabled, true);
        store.add(QStringLiteral("three"));
        m_defaults->setBoolean(EngineSettingsKeys::historyEnabled, false);
        store.clear();
        QVERIFY(store.entries().isEmpty());
        QVERIFY(!QFile::exists(store.filePath()));
        QVERIFY(reopened().entries().isEmpty());
        QCOMPARE(m_folder->movedAside().size(), 0);
    }

private:
    // Returned as a fresh temporary, so no copy or move of the store is needed; a QObject allows
    // neither.
    TranscriptHistoryStore makeStore() { return TranscriptHistoryStore(*m_defaults, m_clock, m_folder->path()); }
    TranscriptHistoryStore reopened() { return makeStore(); }

    // A missing or broken file gives an empty array here, so a size of 0 alone does not prove that
    // a valid file exists.
    QJsonArray readFile() const { return QJsonDocument::fromJson(m_folder->read()).array(); }

    // Members are destroyed in reverse order, so the settings go before the folder that holds
    // their file.
    std::unique_ptr<StoreFolder> m_folder;
    std::unique_ptr<UserDefaults> m_defaults;
    ManualClock m_clock;
};

// Runs with a QCoreApplication, so no display is needed. The moc include has to stay below the
// class, because Q_OBJECT is used in a .cpp file.
QTEST_GUILESS_MAIN(TestTranscriptHistoryStore)
#include "TestTranscriptHistoryStore.moc"
