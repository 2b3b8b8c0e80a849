/*
 * Holds the style cards' preview text to the output of the real cleanup, and checks which
 * characters a preview marks. Rows from a _data slot feed the test slot of the same name. The card
 * rows go through StylePreviewText::build with the tab's own sample, while the highlight rows hand
 * finished text straight to StylePreviewText::highlight. Built previews stay in a cache that
 * outlives a single test, so the cache test compares counts before and after and needs a sample of
 * its own.
 */
#include "UI/Pages/Styles/StylePreviewText.h"

#include "Engine/Formatting/DeterministicFormatter.h"
#include "Engine/Formatting/MergeGate.h"
#include "Engine/Personalization/FormattingStyle.h"
#include "Engine/Personalization/StyleCardSpec.h"
#include "Engine/Personalization/StyleTab.h"
#include "UI/Pages/Styles/StylePreviewSurface.h"

#include <QTest>

// addColumn and QFETCH carry the tab inside a QVariant, which needs the type known to the
// meta-type system.
Q_DECLARE_METATYPE(StyleTab)

class TestStylePreviewText : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void everyCardShowsWhatTheCleanupMakesOfItsSample()
    {
        for (const StyleTab tab : StyleTabs::all()) {
            const QString sample = StylePreviewSurface::sampleFor(tab);
            for (const StyleCardSpec& card : StyleTabs::cards(tab)) {
                const QString shown = StylePreviewText::build(sample, card.style).text();
                // The card's style goes through previewStyle first, because the comparison needs
                // the style a preview is built with and not the card's raw one.
                const QString cleaned
                    = DeterministicFormatter::clean(sample, StylePreviewText::previewStyle(card.style), {}, false);
                QCOMPARE(shown, cleaned);
                // The self-correction merge of the formatting switch leaves text its gate refuses.
                QVERIFY2(!MergeGate::passes(shown), qPrintable(shown));
            }
        }
    }

    void marksOfTheCards_data()
    {
        QTest::addColumn<StyleTab>("tab");
        QTest::addColumn<QString>("card");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("marked");

        // The sample ends without a full stop, so the rows can tell the styles apart: formal adds
        // one and marks it, casual leaves the end open. H opens the text and L follows the
        // question mark, while the 12 is not marked.
        const QString lunch = QStringLiteral("Hey, are you free for lunch tomorrow? Let's do 12 if that works for you");
        QTest::newRow("messages formal") << StyleTab::messages << "formal" << lunch + QLatin1Char('.') << "HL.";
        QTest::newRow("messages casual") << StyleTab::messages << "casual" << lunch << "HL";
        // With no capital and no closing stop there is nothing to point out, so the marks are
        // empty although the text was changed.
        QTest::newRow("messages very casual") << StyleTab::messages << "veryCasual" << lunch.toLower() << "";
        QTest::newRow("code card") << StyleTab::code << "code"
                                   << "npm run build and then check the output"
                                   << "";
        QTest::newRow("everywhere has its own sample")
            << StyleTab::everywhere << "formal"
            << "Thanks for sending that over. I'll take a look this afternoon."
            << "TI.";
    }

    void marksOfTheCards()
    {
        QFETCH(StyleTab, tab);
        QFETCH(QString, card);
        QFETCH(QString, text);
        QFETCH(QString, marked);
        // Cards are looked up by id. The return after the first match means that the failure at
        // the end is reached only when the row names a card the tab lacks.
        for (const StyleCardSpec& spec : StyleTabs::cards(tab)) {
            if (spec.id != card)
                continue;
            const StylePreview preview = StylePreviewText::build(StylePreviewSurface::sampleFor(tab), spec.style);
            QCOMPARE(preview.text(), text);
            QCOMPARE(preview.markedCharacters(), marked);
            return;
        }
        QFAIL("no such card on the tab");
    }

    void highlight_data()
    {
        QTest::addColumn<QString>("cleaned");
        QTest::addColumn<QString>("marked");

        // The quotation mark and the digit are passed over until a letter comes, and that letter
        // is marked even in lower case.
        QTest::newRow("first letter after a quotation mark and a digit") << "\"3 quick\" ones."
                                                                         << "q.";
        // The point inside 3.14 counts as the end of a sentence. The digits after it are passed
        // over, so the a of "and" is marked.
        QTest::newRow("after a decimal point") << "Pi is 3.14 and more."
                                               << "Pa.";
        // No list of abbreviations is consulted: the stop after Dr makes W a first letter.
        QTest::newRow("after an abbreviation") << "Dr. Who came."
                                               << "DW.";
        // Closing marks other than the full stop start a new sentence but are not marked
        // themselves.
        QTest::newRow("question mark ends without a mark") << "Really? Yes!"
                                                           << "RY";
        // The letter and its accent are two code units, and both have to land in the same mark or
        // the accent would be torn off.
        QTest::newRow("a letter with a combining mark is one character") << "e\u0301te."
                                                                         << "e\u0301.";
        QTest::newRow("empty") << ""
                               << "";
    }

    void highlight()
    {
        QFETCH(QString, cleaned);
        QFETCH(QString, marked);
        const StylePreview preview = StylePreviewText::highlight(cleaned, FormattingStyle::standard());
        // Splitting the text into marked and unmarked parts must lose nothing: joined again, they
        // give the input.
        QCOMPARE(preview.text(), cleaned);
        QCOMPARE(preview.markedCharacters(), marked);
    }

    void aPreviewIsBuiltOncePerCardAndSample()
    {
        const QString sample = QStringLiteral("a sample only this test uses.");
        // Other tests in this process may have filled the cache already, so the count is not
        // assumed to start at zero.
        const int before = StylePreviewText::cachedCount();
        StylePreviewText::build(sample, StyleCardSpec::casual().style);
        StylePreviewText::build(sample, StyleCardSpec::casual().style);
        // Digits cannot change a preview, so a style differing only there shares the entry.
        FormattingStyle withDigits = StyleCardSpec::casual().style;
        withDigits.numbersAsDigits = true;
        StylePreviewText::build(sample, withDigits);
        // Three builds, one new entry: the second repeats the first, and the third differs only in
        // numbersAsDigits.
        QCOMPARE(StylePreviewText::cachedCount(), before + 1);
        StylePreviewText::build(sample, StyleCardSpec::formal().style);
        QCOMPARE(StylePreviewText::cachedCount(), before + 2);
    }

    void aPreviewNeverTurnsWordsIntoFigures()
    {
        // The words come back exactly as they went in, so the code card's style adds no capital
        // and no closing stop here either.
        const StylePreview preview
            = StylePreviewText::build(QStringLiteral("twelve colon five slash two"), StyleCardSpec::code().style);
        QCOMPARE(preview.text(), QStringLiteral("twelve colon five slash two"));
    }
};

QTEST_GUILESS_MAIN(TestStylePreviewText)
#include "TestStylePreviewText.moc"
