/*
 * Checks when a spoken address such as "ferrin at gmail dot com" is folded into a written one and
 * when the sentence must come back as it was. Qt Test calls apply_data() first and then apply()
 * once per row, so the QFETCH names and types have to match the columns. Rows that expect their
 * own input back pin the evidence needed before "at" counts as an address sign.
 */
#include "Engine/Formatting/SpokenEmailFolder.h"

#include <QTest>

class TestSpokenEmailFolder : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void apply_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QStringList>("saved");
        QTest::addColumn<QString>("expected");
        // The first "at" is followed by a name and not by a domain, so it stays a word.
        QTest::newRow("only the later at")
            << "email me at ferrin at gmail dot com" << QStringList() << "email me at ferrin@gmail.com";
        QTest::newRow("word before marker only")
            << "ferrin quill at gmail dot com" << QStringList() << "ferrin quill@gmail.com";
        // The saved entry matches despite its outer whitespace and capitals, and its trimmed,
        // lower-case form is what gets written.
        QTest::newRow("saved joins split words")
            << "ferrin quill at gmail dot com" << QStringList {" FerrinQuill@Gmail.com\t"} << "ferrinquill@gmail.com";
        QTest::newRow("no domain") << "meet me at five" << QStringList() << "meet me at five";
        // gmail.com folds without further proof, acme.io does not; later rows supply the proof by
        // a lead-in, a spoken sign or a saved address.
        QTest::newRow("unknown domain without evidence")
            << "ferrin at acme dot io" << QStringList() << "ferrin at acme dot io";
        QTest::newRow("lead-in") << "email is ferrin at acme dot io" << QStringList() << "email is ferrin@acme.io";
        QTest::newRow("lead-in too far") << "email a b c d ferrin at acme dot io" << QStringList()
                                         << "email a b c d ferrin at acme dot io";
        QTest::newRow("at sign") << "ferrin at sign acme dot io" << QStringList() << "ferrin@acme.io";
        QTest::newRow("at symbol") << "ferrin at symbol acme dot io" << QStringList() << "ferrin@acme.io";
        QTest::newRow("at rate") << "ferrin at rate acme dot io" << QStringList() << "ferrin@acme.io";
        QTest::newRow("saved address is evidence")
            << "ferrin at acme dot io" << QStringList {"ferrin@acme.io"} << "ferrin@acme.io";
        QTest::newRow("separators") << "ferrin dot quill underscore two at the rate acme dot io" << QStringList()
                                    << "ferrin.quill_two@acme.io";
        QTest::newRow("comma stops") << "ferrin, at gmail dot com" << QStringList() << "ferrin, at gmail dot com";
        QTest::newRow("stop stays outside") << "to ferrin at gmail dot com." << QStringList() << "to ferrin@gmail.com.";
        // Even an explicit "at sign" does not help when the last label is not accepted as a
        // top-level domain.
        QTest::newRow("not a top-level domain")
            << "ferrin at sign box dot local" << QStringList() << "ferrin at sign box dot local";
        QTest::newRow("two words") << "ferrin at" << QStringList() << "ferrin at";
        QTest::newRow("no standalone at") << "ferrin dot com" << QStringList() << "ferrin dot com";
        QTest::newRow("capital kept, domain lowered")
            << "Ferrin at Gmail dot Com" << QStringList() << "Ferrin@gmail.com";
        QTest::newRow("lines folded apart") << "a\nferrin at gmail dot com\n"
                                            << QStringList() << "a\nferrin@gmail.com\n";
        // None of these has exactly one at sign with text on both sides, so none is evidence for
        // acme.io.
        QTest::newRow("unsplittable saved ignored")
            << "ferrin at acme dot io" << QStringList {"@handle", "a@b@c", "x@"} << "ferrin at acme dot io";
    }

    void apply()
    {
        QFETCH(QString, text);
        QFETCH(QStringList, saved);
        QFETCH(QString, expected);
        QCOMPARE(SpokenEmailFolder::apply(text, saved), expected);
    }
};

QTEST_GUILESS_MAIN(TestSpokenEmailFolder)
#include "TestSpokenEmailFolder.moc"
