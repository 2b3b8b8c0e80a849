/*
 * Checks text shortcuts from two sides: how a list of spoken phrases is replaced inside a text,
 * and how the store keeps that list in a settings file across restarts. The expansion rows need no
 * file and hand a list straight to TextShortcutExpander. The store tests share one path that is
 * emptied before each run, and they imitate a restart by opening a second UserDefaults on it.
 * Entries that cannot be read must end up under a separate key while the readable ones go on
 * working.
 */
#include "Engine/Vocabulary/TextShortcutExpander.h"
#include "Engine/Vocabulary/TextShortcutStore.h"
#include "Engine/Vocabulary/VocabularySettingsKeys.h"
#include "Platform/Foundation/Log.h"
#include "Platform/Foundation/UserDefaults.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

namespace Keys = VocabularySettingsKeys;

using Pairs = QList<std::pair<QString, QString>>;
// The alias is needed here: the comma in the pair's template arguments would split the macro's
// argument in two. The registration lets a test table hold a Pairs column.
Q_DECLARE_METATYPE(Pairs)

namespace {

// Keeps the order and the duplicates of the pairs, because both decide the result when phrases
// have equal length or are the same.
QList<TextShortcut> shortcuts(const Pairs& pairs)
{
    QList<TextShortcut> list;
    for (const auto& [spoken, replacement] : pairs)
        list.append(TextShortcut::make(spoken, replacement));
    return list;
}

} // namespace

class TestTextShortcuts : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Qt Test calls this before each test function and again before each data row, so settings
    // saved by one row cannot leak into the next.
    void init()
    {
        QVERIFY(m_dir.isValid());
        QFile::remove(path());
    }

    void expanding_data()
    {
        QTest::addColumn<Pairs>("list");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("expected");
        const Pairs btw {{"btw", "by the way"}};
        QTest::newRow("start, any case") << btw << "Btw, see you"
                                         << "by the way, see you";
        QTest::newRow("upper case before a stop") << btw << "BTW."
                                                  << "by the way.";
        QTest::newRow("brackets") << btw << "(btw)"
                                  << "(by the way)";
        // An apostrophe or underscore ends a word, so a phrase beside one is still replaced; a
        // letter or digit on either side blocks it.
        QTest::newRow("apostrophe") << btw << "btw's"
                                    << "by the way's";
        QTest::newRow("underscore") << btw << "_btw"
                                    << "_by the way";
        QTest::newRow("inside words and numbers") << btw << "btws abtw btw2 ébtw"
                                                  << "btws abtw btw2 ébtw";
        // The bold A is a letter stored as two UTF-16 units, so looking at a single unit beside
        // the phrase would miss it. The emoji also takes two units but is no letter.
        QTest::newRow("letters beyond the basic plane") << btw << "𝐀btw btw𝐀 🙂btw"
                                                        << "𝐀btw btw𝐀 🙂by the way";
        // The candidate after the x is refused, yet its second "ab" begins the valid match. The
        // search must therefore resume inside the refused text, not behind it.
        QTest::newRow("a refused match does not hide the next") << Pairs {{"ab ab", "X"}} << "xab ab ab"
                                                                << "xab X";
        const Pairs newLine {{"new line", "\n"}};
        // The spaces around the phrase belong to the text and stay; only the phrase itself gives
        // way to the line break.
        QTest::newRow("single space") << newLine << "a new line b"
                                      << "a \n b";
        QTest::newRow("three spaces, any case") << newLine << "New   Line"
                                                << "\n";
        // A space in a phrase stands for a run of whitespace of any length, line breaks included.
        QTest::newRow("line break between words") << newLine << "new\nline"
                                                  << "\n";
        // Blanks at the ends of a phrase are ignored, and a run of blanks inside it counts as one.
        QTest::newRow("spaces around the phrase") << Pairs {{"  new  line ", "X"}} << "new line"
                                                  << "X";
        QTest::newRow("dots are literal") << Pairs {{"e.g.", "for example"}} << "e.g. egg eXg."
                                          << "for example egg eXg.";
        QTest::newRow("hash after a space") << Pairs {{"#tag", "T"}} << "see #tag"
                                            << "see T";
        // The rule about the preceding letter holds even when the phrase itself starts with a
        // sign.
        QTest::newRow("hash after a letter") << Pairs {{"#tag", "T"}} << "a#tag"
                                             << "a#tag";
        // Dollar and backslash sequences have a meaning in regular expression replacements, so
        // they must reach the text unchanged.
        QTest::newRow("replacement taken literally") << Pairs {{"price", "$1 \\1 \\"}} << "the price"
                                                     << "the $1 \\1 \\";
        // With the short phrase first, the text would become "my B and B" and the longer phrase
        // could no longer match.
        QTest::newRow("longest first") << Pairs {{"address", "B"}, {"my address", "A"}} << "my address and address"
                                       << "A and B";
        // Phrases run one after another over the whole text, longest first: "signature" turns into
        // "kind regards", in which the shorter "regards" is then found.
        QTest::newRow("result fed to shorter phrases")
            << Pairs {{"signature", "kind regards"}, {"regards", "R"}} << "signature"
            << "kind R";
        QTest::newRow("same phrase: the first wins") << Pairs {{"ok", "fine"}, {"ok", "okay"}} << "ok"
                                                     << "fine";
        // Among equal lengths the list order decides: ab becomes cd, and the later cd rule turns
        // that into ef. In the next row the cd rule has already run, so cd remains.
        QTest::newRow("equal lengths in list order") << Pairs {{"ab", "cd"}, {"cd", "ef"}} << "ab"
                                                     << "ef";
        QTest::newRow("equal lengths, other order") << Pairs {{"cd", "ef"}, {"ab", "cd"}} << "ab"
                                                    << "cd";
        QTest::newRow("length in characters")
            << Pairs {{"e\u0301t\u00e9", "A"}, {"abcd", "B"}, {"abc", "Q"}} << "abcd e\u0301t\u00e9"
            << "B A";
        // A phrase without visible characters must be passed over, as it would otherwise match
        // between letters or in plain gaps.
        QTest::newRow("empty and blank phrases") << Pairs {{"", "x"}, {" \t ", "y"}} << "a \t b"
                                                 << "a \t b";
        // Unlike a space, a tab in a phrase matches just a tab, so the second "a b" is left alone.
        QTest::newRow("tab inside a phrase stays") << Pairs {{"a\tb", "Z"}} << "a\tb a b"
                                                   << "Z a b";
        QTest::newRow("no shortcuts") << Pairs {} << "  keep  "
                                      << "  keep  ";
    }

    void expanding()
    {
        QFETCH(Pairs, list);
        QFETCH(QString, text);
        QFETCH(QString, expected);
        QCOMPARE(TextShortcutExpander::apply(text, shortcuts(list)), expected);
    }

    void storeSavesEveryChange()
    {
        UserDefaults defaults(path());
        TextShortcutStore store(defaults);
        QVERIFY(store.snapshot().isEmpty());
        const TextShortcut btw = TextShortcut::make(QStringLiteral("btw"), QStringLiteral("by the way"));
        const TextShortcut sig = TextShortcut::make(QStringLiteral("sig"), QStringLiteral("Best"));
        store.add(btw);
        store.add(sig);
        // The same record is added twice, yet one removal by its id must leave none of it.
        store.add(btw);
        store.remove(btw.id);
        QCOMPARE(store.snapshot(), QList<TextShortcut> {sig});

        // The spy starts after the earlier changes, so it counts the next call alone. Removing an
        // unknown id still writes once.
        QSignalSpy writes(&defaults, &UserDefaults::changed);
        store.remove(QUuid::createUuid());
        QCOMPARE(writes.count(), 1);

        // The first store is still alive here, so the data must have reached the file with the
        // change itself and not at destruction.
        UserDefaults reread(path());
        QCOMPARE(TextShortcutStore(reread).snapshot(), QList<TextShortcut> {sig});
        const QJsonObject saved = reread.json(Keys::textShortcuts).value.toArray().at(0).toObject();
        // The id is saved in upper case without braces, although lower-case ids are accepted on
        // loading.
        QCOMPARE(saved.value(QStringLiteral("id")).toString(), sig.id.toString(QUuid::WithoutBraces).toUpper());
    }

    void unreadableEntriesAreSetAside_data()
    {
        QTest::addColumn<QByteArray>("stored");
        QTest::addColumn<int>("loaded");
        // An empty text in this column means that nothing is set aside.
        QTest::addColumn<QByteArray>("setAside");
        // ID stands for a valid UUID in lower case.
        const auto row = [](const char* name, const char* json, int loaded, const char* setAside) {
            const QByteArray id = "0b9a4c9e-8f52-4b0e-9d5e-3d2a1c6f7e80";
            // The replacement is case-sensitive, so the key "id" stays and only the upper-case ID
            // is filled in.
            QTest::newRow(name) << QByteArray(json).replace("ID", id) << loaded
                                << QByteArray(setAside).replace("ID", id);
        };
        row("lower-case id, extra key", R"([{"id":"ID","spoken":"a","replacement":"b","x":0}])", 1, "");
        // One bad record does not cost the good one: the first loads, and the copy holds a list
        // with just the second.
        row("record without replacement", R"([{"id":"ID","spoken":"a","replacement":"b"},{"id":"ID","spoken":"c"}])", 1,
            R"([{"id":"ID","spoken":"c"}])");
        row("id that is no uuid", R"([{"id":"A1","spoken":"a","replacement":"b"}])", 0,
            R"([{"id":"A1","spoken":"a","replacement":"b"}])");
        row("number for a text", R"([{"id":"ID","spoken":1,"replacement":"b"}])", 0,
            R"([{"id":"ID","spoken":1,"replacement":"b"}])");
        row("text instead of a record", R"(["btw"])", 0, R"(["btw"])");
        // A value that is no list has no entries to sort, so it is set aside whole and in its own
        // shape.
        row("not a list", R"({"spoken":"a"})", 0, R"({"spoken":"a"})");
    }

    void unreadableEntriesAreSetAside()
    {
        QFETCH(QByteArray, stored);
        QFETCH(int, loaded);
        QFETCH(QByteArray, setAside);
        {
            // The scope ends this object before the file is opened again, so the store below
            // starts from what was saved.
            UserDefaults defaults(path());
            defaults.setJson(Keys::textShortcuts, parse(stored));
        }
        // The capture must exist before the store, because loading is what logs the message.
        LogCapture log;
        UserDefaults defaults(path());
        TextShortcutStore store(defaults);
        QCOMPARE(store.snapshot().size(), loaded);
        QCOMPARE(log.contains(QStringLiteral("stored text shortcuts could not be read")), !setAside.isEmpty());
        QCOMPARE(defaults.contains(Keys::corruptCopy(Keys::textShortcuts)), !setAside.isEmpty());
        if (!setAside.isEmpty())
            QCOMPARE(defaults.json(Keys::corruptCopy(Keys::textShortcuts)).value, parse(setAside));

        // The good entries keep applying after the next change and a restart.
        const TextShortcut added = TextShortcut::make(QStringLiteral("x"), QStringLiteral("y"));
        store.add(added);
        UserDefaults reread(path());
        const QList<TextShortcut> restarted = TextShortcutStore(reread).snapshot();
        // The count also shows that entries set aside do not come back into the list.
        QCOMPARE(restarted.size(), loaded + 1);
        QCOMPARE(restarted.last(), added);
    }

    void laterUnreadableEntriesKeepTheEarlierCopy()
    {
        const QJsonValue first = parse(R"([{"spoken":"first"}])");
        const QJsonValue second = parse(R"([{"spoken":"second"}])");
        {
            UserDefaults defaults(path());
            defaults.setJson(Keys::textShortcuts, first);
            // Creating the store makes the first copy; the second unreadable value then replaces
            // the stored list.
            TextShortcutStore store(defaults);
            defaults.setJson(Keys::textShortcuts, second);
        }
        UserDefaults defaults(path());
        TextShortcutStore store(defaults);
        QCOMPARE(defaults.json(Keys::corruptCopy(Keys::textShortcuts)).value, first);
        // The key for the first copy is taken, so the second goes under a key numbered 2 instead
        // of overwriting it.
        QCOMPARE(defaults.json(Keys::corruptCopy(Keys::textShortcuts, 2)).value, second);
    }

private:
    // A JSON document has a list or an object at its top, so the text is wrapped in a list and
    // taken out again; that way a value of another kind parses too. Text that is not valid JSON
    // gives an undefined value.
    static QJsonValue parse(const QByteArray& text) { return QJsonDocument::fromJson("[" + text + "]").array().at(0); }

    QString path() const { return m_dir.filePath(QStringLiteral("defaults.json")); }

    QTemporaryDir m_dir;
};

QTEST_GUILESS_MAIN(TestTextShortcuts)
#include "TestTextShortcuts.moc"
