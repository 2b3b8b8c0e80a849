/*
 * Checks the sticky-note card on its own: paper colour, footer label, clamping and expanding,
 * copying, deleting and the source name in its header, plus the column arithmetic of the notes
 * grid. Each run gets a new PagesFixture whose note store, pasteboard and clock the cards work on.
 * Most tests build a card from a note, call its methods directly and read the result from the
 * card, the store or the pasteboard. Cards that need a layout are sized by hand through
 * heightForWidth(), since no grid surrounds them.
 */
#include "UI/Pages/Notes/BubbleStickyNote.h"

#include "PagesFixture.h"
#include "UI/Pages/Notes/ClampedText.h"
#include "UI/Pages/Notes/NotePaper.h"
#include "UI/Pages/Notes/NotesGrid.h"
#include "UI/Pages/PageLabel.h"
#include "UI/Theme/Theme.h"

#include <QBuffer>
#include <QFile>
#include <QImage>
#include <QImageWriter>
#include <QTest>
#include <QToolButton>

class TestBubbleStickyNote : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Qt Test runs init() and cleanup() around each data row too, so no notes or pasteboard
    // contents carry over. Cards are locals of the test functions and are gone before cleanup()
    // frees the services they were given.
    void init() { m_f = std::make_unique<PagesFixture>(); }
    void cleanup() { m_f.reset(); }

    void paperFollowsTheIdsBytes_data()
    {
        QTest::addColumn<QString>("id");
        QTest::addColumn<int>("variation");
        // The byte sums of the upper-case forms, modulo 4.
        QTest::newRow("all zeros") << "00000000-0000-0000-0000-000000000000" << 0;
        // The next three ids differ only in the last digit, which moves the sum by the same
        // amount. Ending in 1 gives 3, ending in 3 gives (3 + 2) mod 4 = 1, and ending in 4 gives
        // (3 + 3) mod 4 = 2. Letter case cannot matter, because upper and lower case are 32 apart,
        // a multiple of 4.
        QTest::newRow("ends in 1") << "e621e1f8-c36c-495a-93fc-0c247a3e6e51" << 3;
        QTest::newRow("ends in 3") << "E621E1F8-C36C-495A-93FC-0C247A3E6E53" << 1;
        QTest::newRow("ends in 4") << "e621e1f8-c36c-495a-93fc-0c247a3e6e54" << 2;
    }

    void paperFollowsTheIdsBytes()
    {
        QFETCH(QString, id);
        QFETCH(int, variation);
        const QUuid uuid(id);
        QCOMPARE(NotePaper::variation(uuid), variation);
        // The position in this array is the variation number, so reordering it would change which
        // colour each id is expected to get.
        const ThemeColor papers[] = {Theme::goldWash, Theme::orangeWash, Theme::surfaceRaised, Theme::lilacWash};
        QCOMPARE(NotePaper::color(uuid), papers[variation]);
    }

    void footerLabel_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("image");
        QTest::addColumn<QString>("label");
        QTest::newRow("nothing at all") << "" << false << "0 words";
        QTest::newRow("one word") << "hello" << false << "1 word";
        // Runs of blanks, tabs and newlines separate words but add none, so this text counts as 2.
        QTest::newRow("blanks add no words") << "  two\n\n\twords  " << false << "2 words";
        // The word "Image" stands in only when the text has no words. With a caption the word
        // count wins, as the next row shows.
        QTest::newRow("image without words") << " \n" << true << "Image";
        QTest::newRow("image with a caption") << "a caption" << true << "2 words";
    }

    void footerLabel()
    {
        QFETCH(QString, text);
        QFETCH(bool, image);
        QFETCH(QString, label);
        BubbleNote note {QUuid::createUuid(), text, m_f->app.base.clock.now()};
        // A file name is enough to make this an image note for the label; no such file is created.
        if (image)
            note.imageFileName = QStringLiteral("missing.png");
        QCOMPARE(BubbleStickyNote::footerLabel(note), label);
    }

    void showMoreFrom221Characters_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("offered");
        QTest::newRow("220 letters") << QString(220, QLatin1Char('a')) << false;
        QTest::newRow("221 letters") << QString(221, QLatin1Char('a')) << true;
        // 220 user-perceived characters, though far more code units.
        QTest::newRow("220 emoji with modifiers") << QStringLiteral("👍🏽").repeated(220) << false;
        // One repeat is two code points in four UTF-16 units. Counting units would offer the
        // button from the 56th emoji on (224 units), not from the 221st.
        QTest::newRow("221 emoji with modifiers") << QStringLiteral("👍🏽").repeated(221) << true;
    }

    void showMoreFrom221Characters()
    {
        QFETCH(QString, text);
        QFETCH(bool, offered);
        BubbleStickyNote card(m_f->services, BubbleNote {QUuid::createUuid(), text, m_f->app.base.clock.now()});
        QCOMPARE(card.offersShowMore(), offered);
    }

    void clampsToSevenLinesUntilExpanded()
    {
        const QString lines = QStringLiteral("one\ntwo\nthree\nfour\nfive\nsix\nseven\neight\nnine");
        BubbleStickyNote shortCard(m_f->services, BubbleNote {QUuid::createUuid(), lines, m_f->app.base.clock.now()});
        shortCard.show();
        // No layout sizes a free-standing card, so it takes the height it asks for at 260 pixels.
        // The line clamp is judged at that width.
        shortCard.resize(260, shortCard.heightForWidth(260));
        auto* text = shortCard.findChild<ClampedText*>(QStringLiteral("noteText"));
        QVERIFY(text->isTruncated());
        QVERIFY(!text->text().contains(QStringLiteral("eight")));
        // Nine lines are cut to seven, yet the text has just 44 characters. The button follows the
        // character count, not the truncation, so a card can be truncated without offering it.
        QVERIFY(!shortCard.offersShowMore());

        // 300 times five characters makes 1500, well past the limit of 220, and wraps to far more
        // than seven lines at this width.
        const QString long_ = QStringLiteral("word ").repeated(300);
        BubbleStickyNote longCard(m_f->services, BubbleNote {QUuid::createUuid(), long_, m_f->app.base.clock.now()});
        longCard.show();
        longCard.resize(260, longCard.heightForWidth(260));
        auto* longText = longCard.findChild<ClampedText*>(QStringLiteral("noteText"));
        // Taken before the toggle, because the same call returns the expanded height afterwards.
        const int clampedHeight = longCard.heightForWidth(260);
        QVERIFY(longText->isTruncated());
        longCard.toggleExpanded();
        // Expanding changes the wanted height, so the card is resized before its full text is
        // read.
        longCard.resize(260, longCard.heightForWidth(260));
        QCOMPARE(longText->text(), long_);
        QVERIFY(longCard.heightForWidth(260) > clampedHeight);
        QCOMPARE(longCard.findChild<QToolButton*>(QStringLiteral("showMore"))->text(), QStringLiteral("Show less"));
    }

    void copyPutsTextOrPicture()
    {
        m_f->addNote(QStringLiteral("pick up milk"));
        BubbleStickyNote textCard(m_f->services, m_f->notes.notes().first());
        textCard.copy();
        QCOMPARE(m_f->pasteboard.string(), QStringLiteral("pick up milk"));

        QImage picture(8, 8, QImage::Format_ARGB32);
        picture.fill(Qt::red);
        QByteArray png;
        QBuffer buffer(&png);
        // The buffer must be open for writing before save(); the encoded bytes end up in `png`,
        // which is later compared with the pasteboard.
        buffer.open(QIODevice::WriteOnly);
        picture.save(&buffer, "PNG");
        const std::optional<BubbleNote> imageNote
            = m_f->notes.addImageNote(png, QStringLiteral("caption"), std::nullopt, std::nullopt);
        QVERIFY(imageNote);
        BubbleStickyNote imageCard(m_f->services, *imageNote);
        QVERIFY(imageCard.hasThumbnail());
        imageCard.copy();
        const QMap<QString, QByteArray> copied = m_f->pasteboard.contents();
        // The stored bytes are offered as they are. A re-encoded picture could look the same and
        // still fail this comparison.
        QCOMPARE(copied.value(QStringLiteral("image/png")), png);
        // A TIFF copy is expected exactly when Qt's image writers include the format, which
        // depends on the installed plugins, so the test asks instead of assuming.
        QCOMPARE(copied.contains(QStringLiteral("image/tiff")), QImageWriter::supportedImageFormats().contains("tiff"));
        QVERIFY(!copied.contains(QStringLiteral("text/plain")));

        // Without its file the note still counts as an image note, but copies its text.
        QFile::remove(*m_f->notes.imageURL(*imageNote));
        // The note value still carries its image file name, but the card finds no picture to show.
        // Copying then falls back to the caption.
        BubbleStickyNote orphan(m_f->services, *imageNote);
        QVERIFY(!orphan.hasThumbnail());
        orphan.copy();
        QCOMPARE(m_f->pasteboard.string(), QStringLiteral("caption"));
    }

    void copiedEndsOneSecondAndAHalfAfterTheFirstClick()
    {
        m_f->addNote(QStringLiteral("note"));
        BubbleStickyNote card(m_f->services, m_f->notes.notes().first());
        QVERIFY(!card.actionsShown());
        card.copy();
        QVERIFY(card.isCopied());
        // Copying brings the actions up without any hover, so the copied state has somewhere to
        // show.
        QVERIFY(card.actionsShown());
        m_f->app.base.main.advance(1.0);
        // A second copy does not restart the countdown. At 1.2 after the first copy the mark is
        // gone, although only 0.2 has passed since this one.
        card.copy();
        m_f->app.base.main.advance(0.2);
        QVERIFY(!card.isCopied());
    }

    void deleteRemovesTheNote()
    {
        m_f->addNote(QStringLiteral("keep"));
        const QUuid gone = m_f->addNote(QStringLiteral("gone"));
        BubbleStickyNote card(m_f->services, m_f->notes.notes().first());
        // The newest note comes first in the store. This check makes sure the card holds the note
        // that is about to be deleted.
        QCOMPARE(card.note().id, gone);
        card.remove();
        QCOMPARE(m_f->notes.notes().size(), 1);
        QCOMPARE(m_f->notes.notes().first().text, QStringLiteral("keep"));
    }

    void headerNamesTheSource()
    {
        m_f->addNote(QStringLiteral("from an app"), 0, QStringLiteral("Text Editor"));
        BubbleStickyNote named(m_f->services, m_f->notes.notes().first());
        QCOMPARE(named.accessibleDescription(), QStringLiteral("From Text Editor"));
        // These cards are never shown, so isVisible() would be false for both. isHidden() reads
        // the label's own state instead.
        QVERIFY(!named.findChild<QWidget*>(QStringLiteral("noteAppName"))->isHidden());
        m_f->addNote(QStringLiteral("no app"));
        BubbleStickyNote unnamed(m_f->services, m_f->notes.notes().first());
        QCOMPARE(unnamed.accessibleDescription(), QString());
        QVERIFY(unnamed.findChild<QWidget*>(QStringLiteral("noteAppName"))->isHidden());
    }

    // The name takes the room of the hidden buttons, and a name that still does not fit ends in "…".
    void theSourceNameFitsOrEndsInAnEllipsis_data()
    {
        QTest::addColumn<int>("width");
        QTest::addColumn<bool>("hovering");
        QTest::addColumn<bool>("whole");
        QTest::newRow("a two-column card") << 262 << false << true;
        // The width equals that of the row above; only the hover differs. The buttons it brings up
        // take enough room that the name no longer fits.
        QTest::newRow("a two-column card, hovered") << 262 << true << false;
        QTest::newRow("a narrow card") << 150 << false << false;
    }
    void theSourceNameFitsOrEndsInAnEllipsis()
    {
        QFETCH(int, width);
        QFETCH(bool, hovering);
        QFETCH(bool, whole);
        m_f->addNote(QStringLiteral("from a terminal"), 0, QStringLiteral("Xfce Terminal"));
        BubbleStickyNote card(m_f->services, m_f->notes.notes().first());
        if (hovering) {
            // The hover is sent as an event, so the result does not depend on where the real
            // pointer is. It comes before the card is sized and shown, so the layout already
            // counts the buttons.
            QEnterEvent enter(QPointF(5, 5), QPointF(5, 5), QPointF(5, 5));
            QCoreApplication::sendEvent(&card, &enter);
        }
        card.resize(width, card.heightForWidth(width));
        card.show();
        // The shown text depends on the final widths, so the name is read after the window is
        // exposed.
        QVERIFY(QTest::qWaitForWindowExposed(&card));
        auto* name = card.findChild<PageLabel*>(QStringLiteral("noteAppName"));
        // This is the text after cutting, not the full name. The size check below rejects a label
        // that has shrunk to the ellipsis alone.
        const QString shown = name->shownText();
        if (whole)
            QCOMPARE(shown, QStringLiteral("Xfce Terminal"));
        else
            QVERIFY2(shown.endsWith(QStringLiteral("…")) && shown.size() > 1, qPrintable(shown));
    }

    void adaptiveColumns_data()
    {
        QTest::addColumn<int>("width");
        QTest::addColumn<int>("count");
        QTest::addColumn<int>("columnWidth");
        QTest::newRow("narrower than one column") << 200 << 1 << 200;
        QTest::newRow("one column, capped") << 400 << 1 << 320;
        // The rows agree with columns of at least 230, gaps of 22 and a cap of 320. Two columns
        // need 2 × 230 + 22 = 482, exactly this width.
        QTest::newRow("two exactly") << 482 << 2 << 230;
        // Four columns leave 1000 − 3 × 22 = 934, and 934 / 4 rounds down to 233.
        QTest::newRow("four") << 1000 << 4 << 233;
        // A fourth column would need 4 × 230 + 3 × 22 = 986, so 976 stays at three: (976 − 44) / 3
        // rounds down to 310.
        QTest::newRow("page column") << 976 << 3 << 310;
    }

    void adaptiveColumns()
    {
        QFETCH(int, width);
        QFETCH(int, count);
        QFETCH(int, columnWidth);
        const NotesGrid::Columns columns = NotesGrid::columnsFor(width);
        QCOMPARE(columns.count, count);
        QCOMPARE(columns.width, columnWidth);
    }

private:
    std::unique_ptr<PagesFixture> m_f;
};

QTEST_MAIN(TestBubbleStickyNote)
#include "TestBubbleStickyNote.moc"
