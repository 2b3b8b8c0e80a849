/*
 * Checks how the custom word list is read from UserDefaults, seeded with a built-in word, changed,
 * counted and written back. Tests that need stored state write it through a UserDefaults in an
 * inner block, which ends before the instance under test opens the same file. init deletes that
 * file before each test and data row. The version number counts changes within one store instance,
 * while the seed version is stored and records that the built-in word was already offered.
 */
#include "Engine/Vocabulary/CustomVocabularyStore.h"
#include "Engine/Vocabulary/VocabularySettingsKeys.h"
#include "Platform/Foundation/Log.h"
#include "Platform/Foundation/UserDefaults.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <atomic>
#include <thread>

namespace Keys = VocabularySettingsKeys;

namespace {

// Lower case on purpose: ids are written in upper case, but must be readable in either.
const QString someId = QStringLiteral("0b9a4c9e-8f52-4b0e-9d5e-3d2a1c6f7e80");

// The brackets make the text an array, because QJsonDocument parses a document whose root is an
// array or object; the single element is then taken out again.
QJsonValue json(const char* text)
{
    const QJsonDocument document = QJsonDocument::fromJson(QByteArray("[") + text + "]");
    return document.array().at(0);
}

// Drops ids and aliases so that rows can state the expected list by spelling and order alone.
QStringList canonicals(const QList<CustomWord>& words)
{
    QStringList result;
    for (const CustomWord& word : words)
        result.append(word.canonical);
    return result;
}

} // namespace

class TestCustomVocabularyStore : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init()
    {
        QVERIFY(m_dir.isValid());
        QFile::remove(path());
    }

    void startUp_data()
    {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<int>("seedVersion");
        QTest::addColumn<QStringList>("words");
        QTest::addColumn<int>("seedVersionAfter");
        QTest::addColumn<bool>("unreadable");
        // A null string means that no list is stored, which differs from the "[]" rows. Likewise
        // -100 means that no seed version is stored, whereas -3 is a real stored value.
        const QString absent;
        const int none = -100;
        const QString other
            = QStringLiteral(R"([{"id":"%1","canonical":"Kubernetes","aliases":["Mirvane"]}])").arg(someId);
        QTest::newRow("first start") << absent << none << QStringList {"Mirvane"} << 1 << false;
        // The search for the seed word ignores case, so nothing is added and the stored spelling
        // stays; the seed version still rises to 1.
        QTest::newRow("same spelling in another case")
            << QStringLiteral(R"([{"id":"%1","canonical":"MIRvane","aliases":[]}])").arg(someId) << none
            << QStringList {"MIRvane"} << 1 << false;
        // An alias does not count as having the word, so the seed is appended behind the existing
        // entry.
        QTest::newRow("spelling only among aliases")
            << other << none << QStringList {"Kubernetes", "Mirvane"} << 1 << false;
        // Version 1 says the seed was offered before, so a word the user deleted does not come
        // back.
        QTest::newRow("deleted after seeding") << QStringLiteral("[]") << 1 << QStringList {} << 1 << false;
        QTest::newRow("negative seed version") << QStringLiteral("[]") << -3 << QStringList {"Mirvane"} << 1 << false;
        QTest::newRow("lower-case id, extra key")
            << QStringLiteral(R"([{"id":"%1","canonical":"Kubernetes","aliases":[],"x":1}])").arg(someId) << 1
            << QStringList {"Kubernetes"} << 1 << false;
        // B has no aliases key and is dropped while A is kept. One bad entry marks the whole list
        // unreadable, and seeding is then skipped, so the seed version stays unset.
        QTest::newRow("entry without aliases")
            << QStringLiteral(R"([{"id":"%1","canonical":"A","aliases":[]},{"id":"%1","canonical":"B"}])").arg(someId)
            << none << QStringList {"A"} << none << true;
        // The stored version 0 would normally lead to seeding, but the unreadable list prevents it
        // and the number is left as it was.
        QTest::newRow("id that is no uuid")
            << QStringLiteral(R"([{"id":"x","canonical":"A","aliases":[]}])") << 0 << QStringList {} << 0 << true;
        QTest::newRow("alias that is no text")
            << QStringLiteral(R"([{"id":"%1","canonical":"A","aliases":[3]}])").arg(someId) << none << QStringList {}
            << none << true;
        QTest::newRow("not a list") << QStringLiteral(R"({"canonical":"A"})") << none << QStringList {} << none << true;
    }

    void startUp()
    {
        QFETCH(QString, stored);
        QFETCH(int, seedVersion);
        QFETCH(QStringList, words);
        QFETCH(int, seedVersionAfter);
        QFETCH(bool, unreadable);
        {
            UserDefaults defaults(path());
            if (!stored.isNull())
                defaults.setJson(Keys::customWords, json(stored.toUtf8().constData()));
            if (seedVersion != -100)
                defaults.setInteger(Keys::customWordsSeedVersion, seedVersion);
            // Stored only so that the check below can show that opening the store removes this
            // key.
            defaults.setBoolean(Keys::customWordsEnabled, true);
        }
        // The store reads its list while being constructed, so capturing has to begin before that.
        LogCapture log;
        UserDefaults defaults(path());
        const CustomVocabularyStore store(defaults);

        QCOMPARE(canonicals(store.snapshot()), words);
        // Loading and seeding are not counted as changes.
        QCOMPARE(store.versionedSnapshot().version, qint64(0));
        QCOMPARE(defaults.integer(Keys::customWordsSeedVersion).valueOr(-100), seedVersionAfter);
        QVERIFY(!defaults.contains(Keys::customWordsEnabled));
        QCOMPARE(defaults.contains(Keys::corruptCopy(Keys::customWords)), unreadable);
        QCOMPARE(log.contains(QStringLiteral("stored custom words could not be read")), unreadable);
        // What is stored is what the store holds, so the seed entry survives a restart and an
        // entry that could not be read no longer hides the good ones.
        const QJsonArray saved = defaults.json(Keys::customWords).value.toArray();
        // A failed comparison leaves the test function, which keeps the index in the loop below
        // within the snapshot.
        QCOMPARE(saved.size(), words.size());
        for (qsizetype i = 0; i < saved.size(); ++i)
            QCOMPARE(CustomWord::fromJson(saved.at(i)), std::optional(store.snapshot().at(i)));
    }

    void unreadableListSurvivesTheNextChange()
    {
        // The entry lacks its aliases, which makes the list unreadable.
        const QJsonValue bad = json(R"([{"id":"0b9a4c9e-8f52-4b0e-9d5e-3d2a1c6f7e80","canonical":"Kept"}])");
        {
            UserDefaults defaults(path());
            defaults.setJson(Keys::customWords, bad);
        }
        UserDefaults defaults(path());
        CustomVocabularyStore store(defaults);
        // This change overwrites the stored list, so from here on the unreadable value exists only
        // under the key of the corrupt copy.
        store.add(CustomWord::make(QStringLiteral("New")));

        UserDefaults reread(path());
        QCOMPARE(reread.json(Keys::corruptCopy(Keys::customWords)).value, bad);
        // The seed round skipped at the unreadable start is offered at the next one.
        QCOMPARE(canonicals(CustomVocabularyStore(reread).snapshot()), (QStringList {"New", "Mirvane"}));
    }

    void changesAreCountedAndSaved()
    {
        {
            UserDefaults defaults(path());
            defaults.setJson(Keys::customWords, QJsonArray {});
            defaults.setInteger(Keys::customWordsSeedVersion, 1);
        }
        UserDefaults defaults(path());
        CustomVocabularyStore store(defaults);
        const CustomWord first = CustomWord::make(QStringLiteral("Kubernetes"), {QStringLiteral("cooper netties")});
        const CustomWord second = CustomWord::make(QStringLiteral("Mirvane"));
        store.add(first);
        store.add(second);
        // Adding a word whose id is already present is allowed: it makes a second entry and counts
        // as the third change.
        store.add(first);
        QCOMPARE(store.versionedSnapshot().version, qint64(3));

        CustomWord renamed = first;
        renamed.canonical = QStringLiteral("K8s");
        // Two entries now share the id, and update changes only the first: K8s leads the list and
        // the last entry is still Kubernetes.
        store.update(renamed);
        QCOMPARE(canonicals(store.snapshot()), (QStringList {"K8s", "Mirvane", "Kubernetes"}));

        QSignalSpy writes(&defaults, &UserDefaults::changed);
        // No entry has this id, so the list stays the same, but the call still raises the version
        // from 4 to 5 and writes once.
        store.update(CustomWord::make(QStringLiteral("Nobody")));
        QCOMPARE(store.versionedSnapshot().version, qint64(5));
        QCOMPARE(writes.count(), 1);
        QCOMPARE(canonicals(store.snapshot()), (QStringList {"K8s", "Mirvane", "Kubernetes"}));

        // remove takes out every entry with the id, both K8s and Kubernetes. The random id after
        // it matches nothing but counts and writes as well, which gives version 7 and three
        // writes.
        store.remove(first.id);
        store.remove(QUuid::createUuid());
        const CustomVocabularyStore::VersionedSnapshot now = store.versionedSnapshot();
        QCOMPARE(now.version, qint64(7));
        QCOMPARE(now.words, QList<CustomWord> {second});
        QCOMPARE(writes.count(), 3);

        UserDefaults reread(path());
        const CustomVocabularyStore restarted(reread);
        QCOMPARE(restarted.snapshot(), QList<CustomWord> {second});
        // The version is not stored, so it starts at 0 again after a restart.
        QCOMPARE(restarted.versionedSnapshot().version, qint64(0));
    }

    void wordAndVersionAreReadTogether()
    {
        {
            UserDefaults defaults(path());
            // This keeps the seed word out, so list size and version both start at 0.
            defaults.setInteger(Keys::customWordsSeedVersion, 1);
        }
        UserDefaults defaults(path());
        CustomVocabularyStore store(defaults);
        // Each change adds one word, so the size must equal the version in every snapshot. Reading
        // the two under separate locks could pair a new list with an old number.
        constexpr int changes = 100;
        std::atomic<bool> consistent = true;
        std::thread reader([&store, &consistent] {
            for (;;) {
                const CustomVocabularyStore::VersionedSnapshot snapshot = store.versionedSnapshot();
                if (snapshot.words.size() != snapshot.version)
                    consistent = false;
                // The last add brings the version to 100, which is what ends the reader.
                if (snapshot.version == changes)
                    return;
            }
        });
        for (int i = 0; i < changes; ++i)
            store.add(CustomWord::make(QString::number(i)));
        // Joining comes before the check because a failed QVERIFY returns at once, and destroying
        // a thread that is still joinable terminates the program.
        reader.join();
        QVERIFY(consistent);
    }

    void jsonForm()
    {
        const CustomWord word {
            QUuid::fromString(someId), QStringLiteral("New York"), {QStringLiteral("new york city")}};
        const QJsonObject object = word.toJson();
        QCOMPARE(object.value(QStringLiteral("id")).toString(), someId.toUpper());
        // QJsonObject lists its keys in sorted order, so this checks which keys exist, not the
        // order of writing.
        QCOMPARE(object.keys(), (QStringList {"aliases", "canonical", "id"}));
        QCOMPARE(CustomWord::fromJson(object), std::optional(word));
    }

private:
    QString path() const { return m_dir.filePath(QStringLiteral("defaults.json")); }

    QTemporaryDir m_dir;
};

QTEST_GUILESS_MAIN(TestCustomVocabularyStore)
#include "TestCustomVocabularyStore.moc"
