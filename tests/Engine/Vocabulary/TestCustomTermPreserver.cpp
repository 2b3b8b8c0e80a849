/*
 * Checks that custom words are hidden behind numbered markers before a text cleanup and put back
 * in their stored spelling afterwards. protect returns the masked text with a map from marker to
 * spelling. restore takes the cleaned text, that map and a fallback, which it returns when the
 * markers did not come through whole. The tests share a store and a preserver that init rebuilds
 * before each test and data row.
 */
#include "Engine/Vocabulary/CustomTermPreserver.h"
#include "Engine/Vocabulary/CustomVocabularyStore.h"
#include "Engine/Vocabulary/VocabularySettingsKeys.h"
#include "Platform/Foundation/Log.h"
#include "Platform/Foundation/UserDefaults.h"

#include <QJsonArray>
#include <QTemporaryDir>
#include <QTest>
#include <memory>

namespace {

// Test texts write a marker as ‹n›.
QString markers(QString text)
{
    // Both edges turn into the same private-use character, so ‹0› becomes edge, 0, edge, and an
    // opening edge cannot be told from a closing one.
    return text.replace(QStringLiteral("‹"), QChar(0xF8FF)).replace(QStringLiteral("›"), QChar(0xF8FF));
}

const QString failureLine = QStringLiteral("mirvane: custom-word marker check failed — keeping pre-cleanup text.");

} // namespace

class TestCustomTermPreserver : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init()
    {
        QVERIFY(m_dir.isValid());
        // The preserver was built on the store and the store on the defaults, so they are released
        // in that order before the file is deleted.
        m_preserver.reset();
        m_store.reset();
        m_defaults.reset();
        QFile::remove(m_dir.filePath(QStringLiteral("defaults.json")));
        m_defaults = std::make_unique<UserDefaults>(m_dir.filePath(QStringLiteral("defaults.json")));
        m_defaults->setJson(VocabularySettingsKeys::customWords, QJsonArray {});
        // Seed version 1 together with an empty list keeps the store from adding its built-in
        // word, so a row sees no words but its own.
        m_defaults->setInteger(VocabularySettingsKeys::customWordsSeedVersion, 1);
        m_store = std::make_unique<CustomVocabularyStore>(*m_defaults);
        m_preserver = std::make_unique<CustomTermPreserver>(*m_store);
    }

    // The spellings column is indexed by marker number: its first entry belongs to ‹0›, its second
    // to ‹1›.
    void masking_data()
    {
        QTest::addColumn<QStringList>("words");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("masked");
        QTest::addColumn<QStringList>("spellings");
        QTest::newRow("one word, any case") << QStringList {"Mirvane"} << "hello mirvane."
                                            << "hello ‹0›." << QStringList {"Mirvane"};
        // Within one term the numbers count from the end of the text, so the final mirvane is 0
        // and the leading one 1.
        QTest::newRow("last occurrence gets the lowest number") << QStringList {"Mirvane"} << "MIRVANE and mirvane"
                                                                << "‹1› and ‹0›" << QStringList {"Mirvane", "Mirvane"};
        // New York is masked first although York was added first. Otherwise York would take the
        // second half of "new york" and the longer term would no longer match.
        QTest::newRow("longer term first") << QStringList {"York", "New York"} << "new york and york"
                                           << "‹0› and ‹1›" << QStringList {"New York", "York"};
        // A letter or digit on either side prevents a match.
        QTest::newRow("inside words and numbers") << QStringList {"Mirvane"} << "mirvanes xmirvane mirvane2"
                                                  << "mirvanes xmirvane mirvane2" << QStringList {};
        QTest::newRow("apostrophe and brackets are boundaries") << QStringList {"Mirvane"} << "mirvane's (mirvane)"
                                                                << "‹1›'s (‹0›)" << QStringList {"Mirvane", "Mirvane"};
        // Word boundaries are not limited to ASCII: a Cyrillic letter and an Arabic-Indic digit
        // block the match too.
        QTest::newRow("other scripts are letters") << QStringList {"Mirvane"} << "жmirvane mirvane٣"
                                                   << "жmirvane mirvane٣" << QStringList {};
        QTest::newRow("aliases are not masked") << QStringList {"Mirvane"} << "mir vain"
                                                << "mir vain" << QStringList {};
        QTest::newRow("blank spelling ignored") << QStringList {"  ", "\n"} << "a   b"
                                                << "a   b" << QStringList {};
        // Read as a regular expression, a.b would match axb and C++ would not mean two plus signs.
        QTest::newRow("pattern characters are literal") << QStringList {"C++", "a.b"} << "c++ and axb"
                                                        << "‹0› and axb" << QStringList {"C++"};
        // The first marker already contains the digit 0, which the term 0 must leave alone; only
        // the free-standing 0 becomes ‹1›.
        QTest::newRow("digits never mask a marker") << QStringList {"Mirvane", "0"} << "mirvane 0"
                                                    << "‹0› ‹1›" << QStringList {"Mirvane", "0"};
        // Kubernetes takes 0 and 1 from the end, then the term 1 gets number 2 and the term 2 gets
        // number 3. The digits inside earlier markers are never taken for these terms.
        QTest::newRow("numbers that meet a later marker")
            << QStringList {"Kubernetes", "1", "2"} << "kubernetes 2 kubernetes 1"
            << "‹1› ‹3› ‹0› ‹2›" << QStringList {"Kubernetes", "Kubernetes", "1", "2"};
    }

    void masking()
    {
        QFETCH(QStringList, words);
        QFETCH(QString, text);
        QFETCH(QString, masked);
        QFETCH(QStringList, spellings);
        for (const QString& word : words)
            m_store->add(CustomWord::make(word));
        const CustomTermPreserver::Protected result = m_preserver->protect(text);
        QCOMPARE(result.masked, markers(masked));
        // Comparing the sizes catches surplus markers, while a missing one shows up below as an
        // empty spelling.
        QCOMPARE(result.map.size(), spellings.size());
        for (int i = 0; i < spellings.size(); ++i)
            QCOMPARE(result.map.value(CustomTermPreserver::marker(i)), spellings.at(i));
        // Whatever was masked comes back in its stored spelling.
        QString expected = text;
        if (!result.map.isEmpty())
            expected = CustomTermPreserver::restore(result.masked, result.map, QStringLiteral("fallback"));
        // A leftover edge would mean a marker was not replaced, and the fallback text would mean
        // restore refused markers that nobody had touched.
        QVERIFY(!expected.contains(QChar(0xF8FF)));
        QVERIFY(expected != QLatin1String("fallback"));
    }

    // Two stored words that differ only in case must not produce two markers, or one nested in the
    // other, for a single occurrence.
    void casesOfOneSpellingMaskOnce()
    {
        m_store->add(CustomWord::make(QStringLiteral("iOS")));
        m_store->add(CustomWord::make(QStringLiteral("IOS")));
        const CustomTermPreserver::Protected result = m_preserver->protect(QStringLiteral("IOS"));
        QCOMPARE(result.masked, markers(QStringLiteral("‹0›")));
        QCOMPARE(result.map.size(), 1);
    }

    void restoringSurvivesTheCleanup()
    {
        m_store->add(CustomWord::make(QStringLiteral("Mirvane")));
        m_store->add(CustomWord::make(QStringLiteral("New York")));
        const QString original = QStringLiteral("hello mirvane from new york");
        const CustomTermPreserver::Protected result = m_preserver->protect(original);
        // A cleanup that changes every word it may touch.
        QString cleaned = result.masked.toUpper() + QStringLiteral("!");
        // Upper-casing leaves digits and the private-use edges as they are, so the markers
        // survive. The lowered first letter shows that changes outside the markers are kept.
        cleaned[0] = QLatin1Char('h');
        QCOMPARE(CustomTermPreserver::restore(cleaned, result.map, original),
            QStringLiteral("hELLO Mirvane FROM New York!"));
    }

    void damagedMarkers_data()
    {
        QTest::addColumn<QString>("cleaned");
        QTest::addColumn<bool>("logged");
        QTest::newRow("marker lost") << "Hello ‹0›." << true;
        QTest::newRow("marker doubled") << "‹1› ‹1› ‹0›" << true;
        QTest::newRow("space inside a marker") << "‹ 1› ‹0›" << true;
        QTest::newRow("digit changed") << "‹7› ‹0›" << true;
        // Both markers are present once, so no failure is logged, yet the leftover edge still
        // makes restore return the original.
        QTest::newRow("stray edge beside intact markers") << "‹1› ‹0› ‹" << false;
    }

    void damagedMarkers()
    {
        QFETCH(QString, cleaned);
        QFETCH(bool, logged);
        m_store->add(CustomWord::make(QStringLiteral("Mirvane")));
        const QString original = QStringLiteral("mirvane mirvane");
        const CustomTermPreserver::Protected result = m_preserver->protect(original);
        QCOMPARE(result.masked, markers(QStringLiteral("‹1› ‹0›")));
        LogCapture log;
        // The original is in lower case and a successful restore would give "Mirvane Mirvane", so
        // the comparison tells the fallback from a real restore.
        QCOMPARE(CustomTermPreserver::restore(markers(cleaned), result.map, original), original);
        QCOMPARE(log.lines(), logged ? QStringList {failureLine} : QStringList {});
    }

    void markerCharacterAlreadyInTheText()
    {
        m_store->add(CustomWord::make(QStringLiteral("Mirvane")));
        // The loose edge is part of the user's own text. It remains after the real marker is
        // replaced, so restore gives back the original, mirvane in lower case included, without
        // logging.
        const QString original = markers(QStringLiteral("‹ from a shortcut, mirvane"));
        const CustomTermPreserver::Protected result = m_preserver->protect(original);
        QCOMPARE(result.map.size(), 1);
        LogCapture log;
        QCOMPARE(CustomTermPreserver::restore(result.masked, result.map, original), original);
        QVERIFY(log.lines().isEmpty());
    }

    void nothingMaskedLeavesTheTextAlone()
    {
        QCOMPARE(m_preserver->protect(QStringLiteral("mirvane")).map.size(), 0);
        m_store->add(CustomWord::make(QStringLiteral("Mirvane")));
        const CustomTermPreserver::Protected result = m_preserver->protect(QStringLiteral("nothing here"));
        QVERIFY(result.map.isEmpty());
        const QString withEdge = markers(QStringLiteral("odd ‹ text"));
        // With an empty map there is nothing to check, so the text passes through with its stray
        // edge and the fallback "x" is not used.
        QCOMPARE(CustomTermPreserver::restore(withEdge, result.map, QStringLiteral("x")), withEdge);
    }

private:
    // The order of these members matters: destruction runs from last to first, so the preserver
    // goes before the store, the store before the defaults, and the directory last.
    QTemporaryDir m_dir;
    std::unique_ptr<UserDefaults> m_defaults;
    std::unique_ptr<CustomVocabularyStore> m_store;
    std::unique_ptr<CustomTermPreserver> m_preserver;
};

QTEST_GUILESS_MAIN(TestCustomTermPreserver)
#include "TestCustomTermPreserver.moc"
