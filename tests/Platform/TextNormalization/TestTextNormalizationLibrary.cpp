#include "Platform/TextNormalization/TextNormalizationApi.h"

#include <QTest>
#include <QtConcurrent>

#include <atomic>

namespace {

QString take(char* result)
{
    if (!result)
        return QStringLiteral("<null>");
    const QString text = QString::fromUtf8(result);
    mirvane_tn_free_string(result);
    return text;
}

QString inverse(const QString& text)
{
    return take(mirvane_itn_normalize_sentence(text.toUtf8().constData()));
}

QString forward(const QString& text)
{
    return take(mirvane_tn_normalize_sentence(text.toUtf8().constData()));
}

} // namespace

// The library on its own, through its C interface: one table per grammar class, the custom
// rules, options and the boundary's failure answers.
class TestTextNormalizationLibrary : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init() { mirvane_itn_clear_rules(); }

    void grammarClasses_data()
    {
        QTest::addColumn<QString>("spoken");
        QTest::addColumn<QString>("written");
        // cardinals
        QTest::newRow("unit") << "a five minute break"
                              << "a 5 minute break";
        QTest::newRow("tens and unit") << "twenty five people"
                                       << "25 people";
        QTest::newRow("hyphenated") << "twenty-five people"
                                    << "25 people";
        QTest::newRow("a hundred") << "A hundred notes."
                                   << "100 notes.";
        QTest::newRow("hundred and") << "one hundred and one dalmatians"
                                     << "101 dalmatians";
        QTest::newRow("teen hundreds") << "twelve hundred"
                                       << "1200";
        QTest::newRow("small thousands stay ungrouped") << "two thousand and five"
                                                        << "2005";
        QTest::newRow("large thousands grouped") << "two hundred fifty thousand"
                                                 << "250,000";
        QTest::newRow("millions") << "three million five"
                                  << "3,000,005";
        QTest::newRow("billions") << "two billion"
                                  << "2,000,000,000";
        QTest::newRow("zero") << "zero"
                              << "0";
        QTest::newRow("capitals read") << "Twenty Two"
                                       << "22";
        QTest::newRow("punctuation stays outside") << "(twenty two),"
                                                   << "(22),";
        QTest::newRow("comma splits numbers") << "twenty, two"
                                              << "20, 2";
        QTest::newRow("not a compound") << "the old one-two punch"
                                        << "the old one-two punch";
        QTest::newRow("written digits untouched") << "I made 3 million"
                                                  << "I made 3 million";
        // ordinals
        QTest::newRow("ordinal") << "the fifth day"
                                 << "the 5th day";
        QTest::newRow("compound ordinal") << "the twenty first century"
                                          << "the 21st century";
        QTest::newRow("teen ordinal") << "the twelfth"
                                      << "the 12th";
        QTest::newRow("hundredth") << "the one hundredth"
                                   << "the 100th";
        QTest::newRow("bare second stays") << "wait a second"
                                           << "wait a second";
        QTest::newRow("compound second converts") << "the twenty second"
                                                  << "the 22nd";
        // decimals
        QTest::newRow("decimal") << "pi is three point one four one five nine"
                                 << "pi is 3.14159";
        QTest::newRow("digit-run integer") << "one two point three four."
                                           << "12.34.";
        QTest::newRow("point alone") << "point five"
                                     << ".5";
        // clock times
        QTest::newRow("oh minutes") << "one oh five"
                                    << "01:05";
        QTest::newRow("o'clock") << "It is one o'clock."
                                 << "It is 01:00.";
        QTest::newRow("tens minutes") << "eight thirty"
                                      << "08:30";
        QTest::newRow("meridiem") << "seven fifteen pm"
                                  << "07:15 PM";
        // money
        QTest::newRow("dollars") << "five dollars"
                                 << "$5";
        QTest::newRow("dollars and cents") << "five dollars and fifty cents"
                                           << "$5.50";
        QTest::newRow("cents") << "twenty five cents"
                               << "$0.25";
        QTest::newRow("euros") << "ten euros"
                               << "€10";
        // percent
        QTest::newRow("percent") << "five percent"
                                 << "5%";
        QTest::newRow("decimal percent") << "two point five percent"
                                         << "2.5%";
        // symbols, separated by blanks
        QTest::newRow("colon") << "localhost colon 3001."
                               << "localhost : 3001.";
        QTest::newRow("slash") << "and slash or"
                               << "and / or";
        QTest::newRow("at") << "me at home"
                            << "me @ home";
        QTest::newRow("dot") << "file dot txt"
                             << "file . txt";
        // words left alone
        QTest::newRow("plain prose") << "nothing to see here"
                                     << "nothing to see here";
        QTest::newRow("blank pieces kept") << "two  words "
                                           << "2  words ";
        QTest::newRow("empty") << ""
                               << "";
    }

    void grammarClasses()
    {
        QFETCH(QString, spoken);
        QFETCH(QString, written);
        QCOMPARE(inverse(spoken), written);
    }

    void forwardNormalization_data()
    {
        QTest::addColumn<QString>("written");
        QTest::addColumn<QString>("spoken");
        QTest::newRow("cardinal") << "25 people"
                                  << "twenty five people";
        QTest::newRow("grouped") << "25,000"
                                 << "twenty five thousand";
        QTest::newRow("plain thousand") << "1000"
                                        << "one thousand";
        QTest::newRow("ordinal") << "the 21st century"
                                 << "the twenty first century";
        QTest::newRow("time") << "at 12:05."
                              << "at twelve oh five.";
        QTest::newRow("money") << "It costs $5.50 today."
                               << "It costs five dollars fifty cents today.";
        QTest::newRow("percent") << "5% off"
                                 << "five percent off";
        QTest::newRow("decimal") << "3.14"
                                 << "three point one four";
        QTest::newRow("words stay") << "hello there"
                                    << "hello there";
    }

    void forwardNormalization()
    {
        QFETCH(QString, written);
        QFETCH(QString, spoken);
        QCOMPARE(forward(written), spoken);
    }

    void customRulesWinOnlyForBareWords()
    {
        QVERIFY(mirvane_itn_add_rule("first", "<1>"));
        QVERIFY(mirvane_itn_add_rule("one", "<one>"));
        QVERIFY(mirvane_itn_add_rule("thousand", "<k>"));
        QCOMPARE(inverse("the First one"), QStringLiteral("the <1> <one>"));
        QCOMPARE(inverse("the twenty first"), QStringLiteral("the 21st"));
        QCOMPARE(inverse("one thousand people"), QStringLiteral("1000 people"));
        QCOMPARE(inverse("a thousand. thousand"), QStringLiteral("1000. <k>"));
        QCOMPARE(inverse("no one came"), QStringLiteral("no <one> came"));
    }

    void customRulesCanBeReplacedRemovedAndCleared()
    {
        QVERIFY(mirvane_itn_add_rule("Mirvane  app", "M-App"));
        QVERIFY(mirvane_itn_add_rule("mirvane app", "MApp"));
        QCOMPARE(mirvane_itn_rule_count(), 1u);
        QCOMPARE(inverse("open mirvane app now"), QStringLiteral("open MApp now"));
        QVERIFY(mirvane_itn_add_rule("zorb", "Z"));
        QCOMPARE(mirvane_itn_rule_count(), 2u);
        QVERIFY(mirvane_itn_remove_rule("MIRVANE APP"));
        QVERIFY(!mirvane_itn_remove_rule("mirvane app"));
        QCOMPARE(inverse("open mirvane app now"), QStringLiteral("open mirvane app now"));
        QCOMPARE(inverse("a zorb"), QStringLiteral("a Z"));
        mirvane_itn_clear_rules();
        QCOMPARE(mirvane_itn_rule_count(), 0u);
        QCOMPARE(inverse("a zorb"), QStringLiteral("a zorb"));
        QVERIFY(!mirvane_itn_add_rule("   ", "x"));
        QVERIFY(!mirvane_itn_add_rule(nullptr, "x"));
    }

    void optionsChangeTheReading()
    {
        QCOMPARE(take(mirvane_itn_normalize_sentence_with_options("in nineteen eighty four", 1, 0, 1)),
            QStringLiteral("in 1984"));
        QCOMPARE(take(mirvane_itn_normalize_sentence_with_options("in nineteen eighty four", 0, 0, 1)),
            QStringLiteral("in 19 84"));
        QCOMPARE(take(mirvane_itn_normalize_sentence_with_options("the second", 0, 0, 0)), QStringLiteral("the 2nd"));
        QCOMPARE(take(mirvane_itn_normalize_sentence_with_options("two hundred fifty thousand", 0, 2, 1)),
            QStringLiteral("200 50,000"));
        QCOMPARE(take(mirvane_itn_normalize("two hundred fifty thousand")), QStringLiteral("250,000"));
    }

    void failuresGiveNull()
    {
        QVERIFY(!mirvane_itn_normalize_sentence(nullptr));
        QVERIFY(!mirvane_itn_normalize_sentence("bad \xC3\x28 byte"));
        QVERIFY(!mirvane_itn_normalize_sentence("overlong \xC0\xAF"));
        QVERIFY(!mirvane_itn_normalize_sentence("cut \xE2\x82"));
        QVERIFY(!mirvane_tn_normalize_language("5", "de"));
        QCOMPARE(take(mirvane_tn_normalize_language("5", "en-GB")), QStringLiteral("five"));
        QCOMPARE(
            inverse(QStringLiteral("\U0001F600 twenty \u00E9t\u00E9")), QStringLiteral("\U0001F600 20 \u00E9t\u00E9"));
        QVERIFY(QString::fromUtf8(mirvane_tn_version()).startsWith("mirvane-tn"));
    }

    void safeFromManyThreads()
    {
        std::atomic<int> wrong {0};
        QList<int> jobs(64);
        std::iota(jobs.begin(), jobs.end(), 0);
        QtConcurrent::blockingMap(jobs, [&](int job) {
            if (job % 8 == 0)
                mirvane_itn_add_rule(QByteArray("word") + QByteArray::number(job), "W");
            if (inverse("twenty five dollars and the first") != QStringLiteral("$25 and the 1st"))
                ++wrong;
            if (forward("25%") != QStringLiteral("twenty five percent"))
                ++wrong;
        });
        QCOMPARE(wrong.load(), 0);
        QCOMPARE(mirvane_itn_rule_count(), 8u);
    }
};

QTEST_GUILESS_MAIN(TestTextNormalizationLibrary)
#include "TestTextNormalizationLibrary.moc"
