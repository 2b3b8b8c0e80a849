/*
 * Checks one note card against a real BubbleNotesStore: editing, layout, image notes, clipboard,
 * buttons, board dragging and the pixels it paints. A test usually gets its card from makeCard,
 * which adds a note to the store and builds the card on it, so results can be read both from the
 * card and from the store. The keyboard hand-back runs on a manual main queue, so time passes only
 * where a test advances it. Cards die with their parent widget, before the store they work on.
 */
#include "UI/Bubble/BubbleCardView.h"

#include "BubbleShots.h"
#include "Engine/Notes/BubbleNotesStore.h"
#include "Fakes/ManualClock.h"
#include "Fakes/ManualMainQueue.h"
#include "UI/Bubble/BubbleActionButton.h"
#include "UI/Bubble/BubbleImageViewer.h"
#include "UI/Bubble/BubbleImageViewerPanel.h"
#include "UI/Bubble/BubbleTheme.h"
#include "UI/Kit/DayTextField.h"
#include "UI/Kit/PanelFocusCoordinator.h"

#include <QApplication>
#include <QBuffer>
#include <QClipboard>
#include <QFontMetrics>
#include <QMimeData>
#include <QTemporaryDir>
#include <QTest>

#include <climits>
#include <memory>

namespace {

const QString shortText = QStringLiteral("Buy milk");
// Must stay too long for one line in a 360 px card, since textPlacement relies on it wrapping.
const QString longText = QStringLiteral("Call the plumber about the kitchen sink before Friday, and ask whether the "
                                        "boiler service can happen the same morning");

QByteArray pngOf(QSize size, QColor colour)
{
    QImage image(size, QImage::Format_ARGB32);
    image.fill(colour);
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return png;
}

// The height of the card's 14 px text at a width, as the card measures it.
int textHeight(const QString& text, int width)
{
    QFont font;
    font.setPixelSize(14);
    // Half of INT_MAX leaves the height practically unbounded while sums on the rectangle's edges
    // stay clear of integer overflow.
    return std::max(
        QFontMetrics(font).boundingRect(QRect(0, 0, width, INT_MAX / 2), Qt::TextWordWrap, text).height(), 17);
}

} // namespace

class TestBubbleCardView : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init()
    {
        // A fresh folder means no notes from an earlier row, which is what lets tests read their
        // note with notes().first().
        m_folder = std::make_unique<QTemporaryDir>();
        m_store = std::make_unique<BubbleNotesStore>(m_clock, m_folder->path());
        m_focus = std::make_unique<PanelFocusCoordinator>(m_mainQueue);
        m_list = std::make_unique<QWidget>();
        m_list->resize(400, 600);
        m_list->show();
    }

    void cleanup()
    {
        // Order matters: the cards are children of m_list and were given the store and the focus
        // coordinator, so they have to go before either.
        m_list.reset();
        m_focus.reset();
        m_store.reset();
    }

    void clickEditsAndKeysEndTheEdit_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<int>("key");
        QTest::addColumn<QString>("stored");

        // The typed text lands after "Buy milk", and its trailing space shows that storing trims:
        // "Buy milk and eggs " becomes "Buy milk and eggs".
        QTest::newRow("Return stores the text")
            << QStringLiteral(" and eggs ") << int(Qt::Key_Return) << QStringLiteral("Buy milk and eggs");
        QTest::newRow("Esc restores the text") << QStringLiteral(" and eggs") << int(Qt::Key_Escape) << shortText;
        // An empty typed value tells the test to clear the editor and type three spaces, so blank
        // text is covered as well as deleted text.
        QTest::newRow("an emptied note keeps its text") << QString() << int(Qt::Key_Return) << shortText;
    }

    void clickEditsAndKeysEndTheEdit()
    {
        QFETCH(QString, typed);
        QFETCH(int, key);
        QFETCH(QString, stored);
        BubbleCardView& card = makeCard(shortText, 360);
        int changes = 0;
        card.onStateChanged = [&] { ++changes; };
        int returned = 0;
        m_focus->onReturn = [&] { ++returned; };

        QTest::mouseClick(&card, Qt::LeftButton, {}, QPoint(60, 20));
        QVERIFY(card.isEditing());
        QVERIFY(m_focus->isBorrowed());
        if (typed.isEmpty()) {
            card.editor()->selectAll();
            QTest::keyClick(card.editor(), Qt::Key_Delete);
            QTest::keyClicks(card.editor(), QStringLiteral("   "));
        } else {
            QTest::keyClicks(card.editor(), typed);
        }
        QVERIFY(changes > 0);
        QTest::keyClick(card.editor(), Qt::Key(key));

        QVERIFY(!card.isEditing());
        QCOMPARE(m_store->notes().first().text, stored);
        QCOMPARE(card.transcript(), stored);
        QCOMPARE(card.labelText(), stored);
        QVERIFY(!card.editor()->toPlainText().contains(QLatin1Char('\n')));
        // The editor ended once: the keyboard goes back 0.15 s later, once.
        QCOMPARE(m_focus->activeEditors(), 0);
        // 0.2 s is past the 0.15 s delay, so a second scheduled return would be counted too.
        m_mainQueue.advance(0.2);
        QCOMPARE(returned, 1);
    }

    void textPlacement_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("board");
        QTest::addColumn<bool>("topStrip");
        QTest::addColumn<QPoint>("textOrigin");

        QTest::newRow("one line beside the buttons") << shortText << false << false << QPoint(34, 9);
        QTest::newRow("wrapping text below them") << longText << false << true << QPoint(10, 32);
        QTest::newRow("on the board always below") << shortText << true << true << QPoint(10, 32);
    }

    void textPlacement()
    {
        QFETCH(QString, text);
        QFETCH(bool, board);
        QFETCH(bool, topStrip);
        QFETCH(QPoint, textOrigin);
        const int width = 360;
        BubbleCardView& card = makeCard(text, width);
        if (board)
            card.setBoardControls(3);
        card.resize(width, card.heightForCardWidth(width));

        QCOMPARE(card.usesTopStrip(width), topStrip);
        QCOMPARE(card.textFrame().topLeft(), textOrigin);
        // Four buttons (the checkbox hidden on the board) beside an inline text.
        const int reserve = board ? 3 * 20 + 2 * 2 + 24 : 4 * 20 + 3 * 2 + 24;
        // Inline at 360 px, four buttons take 80, their three gaps 6 and the remaining spacing 24.
        // That reserves 110 and leaves the text 360 - 20 - 110 = 230; below the buttons it gets
        // 340.
        const int textWidth = topStrip ? width - 20 : width - 20 - reserve;
        QCOMPARE(card.textFrame().width(), textWidth);
        const int textH = textHeight(text, textWidth);
        // A 17 px line gives max(17 + 9, 28) + 8 = 36 inline. Below the buttons the same line
        // would give 57, and on the board 81, which is 24 more.
        const int expected = board ? textH + 64 : topStrip ? textH + 40 : std::max(textH + 9, 28) + 8;
        QCOMPARE(card.heightForCardWidth(width), expected);
        if (!board && !topStrip)
            QCOMPARE(card.heightForCardWidth(width), 36);
        QCOMPARE(card.checkbox().isHidden(), board);
        // Buttons stand at a 22 px pitch with the rightmost at width - 30. Three slots further
        // left is x = 264; on the board, with the checkbox gone, two slots give 286.
        QCOMPARE(card.removeButton().geometry(), QRect(width - 30 - (board ? 2 : 3) * 22, 8, 20, 20));
    }

    // usesTopStrip keeps its answer until the edit ends. Otherwise the text would jump below the
    // buttons in the middle of typing, as soon as it grew too long.
    void stripDecisionHoldsWhileEditing()
    {
        const int width = 360;
        BubbleCardView& card = makeCard(shortText, width);
        QVERIFY(!card.usesTopStrip(width));
        card.beginEditing();
        QTest::keyClicks(card.editor(), QStringLiteral(" and a great many other things for the whole week"));
        QVERIFY(!card.usesTopStrip(width));
        QTest::keyClick(card.editor(), Qt::Key_Return);
        QVERIFY(card.usesTopStrip(width));
    }

    // Without a caption the card is 136 px high: 32 px above the thumbnail, 96 px of thumbnail and
    // 8 px below it.
    void imageNoteHeights()
    {
        const auto note = m_store->addImageNote(pngOf(QSize(64, 48), Qt::red), QString(), std::nullopt, std::nullopt);
        QVERIFY(note);
        auto* card = new BubbleCardView(*note, *m_store, m_list.get());
        card->focusCoordinator = m_focus.get();
        const int width = 300;
        card->resize(width, card->heightForCardWidth(width));
        QVERIFY(card->hasImage());
        QCOMPARE(card->heightForCardWidth(width), 136);
        QCOMPARE(card->thumbnailFrame(), QRect(10, 32, 144, 96));
        QCOMPARE(card->textFrame().height(), 0);
        // Editing opens room for the empty caption: one 17 px line plus 7 px of spacing, 160 in
        // all.
        card->beginEditing();
        QCOMPARE(card->heightForCardWidth(width), 136 + 17 + 7);
        card->endEditing(false);
        // The caption room is gone again, so this 160 is 136 plus the board's 24 px and matches
        // the height while editing only by chance.
        card->setBoardControls(3);
        QCOMPARE(card->heightForCardWidth(width), 160);
    }

    void clickOnTheThumbnailOpensTheViewer()
    {
        const auto note = m_store->addImageNote(
            pngOf(QSize(64, 48), Qt::red), QStringLiteral("Receipt"), std::nullopt, std::nullopt);
        auto* card = new BubbleCardView(*note, *m_store, m_list.get());
        card->resize(300, card->heightForCardWidth(300));
        card->show();
        QTest::mouseClick(card, Qt::LeftButton, {}, QPoint(60, 80));
        QVERIFY(!card->isEditing());
        BubbleImageViewerPanel* viewer = BubbleImageViewer::panel();
        QVERIFY(viewer && viewer->isVisible());
        QCOMPARE(viewer->windowTitle(), QStringLiteral("Receipt"));
        viewer->close();
        // Elsewhere on the card the click edits the caption.
        QTest::mouseClick(card, Qt::LeftButton, {}, QPoint(250, 20));
        QVERIFY(card->isEditing());
    }

    void copyingAnImageNotePutsOnlyTheImage()
    {
        const QByteArray png = pngOf(QSize(20, 20), Qt::blue);
        const auto note = m_store->addImageNote(png, QStringLiteral("caption"), std::nullopt, std::nullopt);
        auto* card = new BubbleCardView(*note, *m_store, m_list.get());
        card->copyNote();
        const QMimeData* copied = QGuiApplication::clipboard()->mimeData();
        QVERIFY(copied);
        // The comparison is on bytes: what lands on the clipboard equals the PNG that was added,
        // not merely the same picture.
        QCOMPARE(copied->data(QStringLiteral("image/png")), png);
        QVERIFY(!copied->hasText());
        QCOMPARE(card->copyButton().shownSymbol(), QStringLiteral("checkmark"));

        BubbleCardView& text = makeCard(shortText, 300);
        text.copyNote();
        QCOMPARE(QGuiApplication::clipboard()->text(), shortText);
    }

    void buttonsWriteThrough()
    {
        BubbleCardView& card = makeCard(shortText, 300);
        int changes = 0;
        card.onStateChanged = [&] { ++changes; };
        QTest::mouseClick(&card.checkbox(), Qt::LeftButton);
        QVERIFY(m_store->notes().first().done);
        QCOMPARE(card.checkbox().shownSymbol(), QStringLiteral("checkmark.circle.fill"));
        QCOMPARE(card.fillColor(), BubbleTheme::doneFill());
        QTest::mouseClick(&card.starButton(), Qt::LeftButton);
        QVERIFY(m_store->notes().first().pinned);
        QCOMPARE(card.starButton().shownSymbol(), QStringLiteral("star.fill"));
        QCOMPARE(changes, 2);
        // On the board done is a column: the note is not shown as finished there.
        card.setBoardControls(3);
        QCOMPARE(card.fillColor(), BubbleTheme::rowFill());
        // The done note sits in the last of the three columns, index 2 of 0 to 2, so there is
        // nowhere further right. Moving it left to 1 also takes its done mark away.
        QCOMPARE(card.columnIndex(), 2);
        QVERIFY(!card.moveRightButton()->isEnabled());
        QTest::mouseClick(card.moveLeftButton(), Qt::LeftButton);
        QCOMPARE(m_store->notes().first().columnIndex, 1);
        QVERIFY(!m_store->notes().first().done);
        QVERIFY(card.moveRightButton()->isEnabled());
    }

    void boardDragReportsPastTheThreshold()
    {
        BubbleCardView& card = makeCard(shortText, 200);
        card.setBoardControls(3);
        // The offset makes the coordinate system visible: the callbacks report points in the
        // parent's coordinates, so x = 60 on the card arrives as 60 + 8 = 68.
        card.move(8, 34);
        QStringList events;
        card.onBoardDragBegan = [&](BubbleCardView&, QPoint p) { events << QStringLiteral("began %1").arg(p.x()); };
        card.onBoardDragMoved = [&](BubbleCardView&, QPoint p) { events << QStringLiteral("moved %1").arg(p.x()); };
        card.onBoardDragEnded = [&](BubbleCardView&, QPoint p) { events << QStringLiteral("ended %1").arg(p.x()); };
        QTest::mousePress(&card, Qt::LeftButton, {}, QPoint(50, 20));
        // 3 px from the press is below the threshold; the next move, at 10 px, is past it. That
        // move reports both began and moved, and began carries the current point 68, not the press
        // point 58.
        moveHeld(card, QPoint(53, 20));
        QVERIFY(events.isEmpty());
        moveHeld(card, QPoint(60, 20));
        moveHeld(card, QPoint(70, 20));
        QTest::mouseRelease(&card, Qt::LeftButton, {}, QPoint(70, 20));
        QCOMPARE(events,
            QStringList({QStringLiteral("began 68"), QStringLiteral("moved 68"), QStringLiteral("moved 78"),
                QStringLiteral("ended 78")}));
        // A release after a drag must not count as the click that starts an edit.
        QVERIFY(!card.isEditing());
    }

    // Cards stand 8 px apart, as the panel places them, and each paints its body over its whole
    // frame with its text clear of the bottom border.
    void renderedCards()
    {
        QWidget sheet;
        sheet.resize(380, 600);
        QPalette colours = sheet.palette();
        colours.setColor(QPalette::Window, QColor(28, 25, 22));
        sheet.setPalette(colours);
        sheet.setAutoFillBackground(true);
        int y = 8;
        QList<QRect> frames;
        const auto place = [&](BubbleCardView* card) {
            // setParent hides a widget, so show has to follow. The height is read here, so done,
            // pinned and board state are set before placing. The first card is 36 px high at y =
            // 8, which puts the second at 8 + 36 + 8 = 52.
            card->setParent(&sheet);
            card->show();
            card->setGeometry(8, y, 360, card->heightForCardWidth(360));
            frames.append(card->geometry());
            y += card->height() + 8;
        };
        place(&makeCard(shortText, 360));
        place(&makeCard(longText, 360));
        BubbleCardView& done = makeCard(QStringLiteral("Send the invoice"), 360);
        done.toggleDone();
        done.togglePinned();
        place(&done);
        const auto image = m_store->addImageNote(pngOf(QSize(160, 90), QColor(90, 140, 200)),
            QStringLiteral("Whiteboard from the planning call"), QStringLiteral("org.gnome.TextEditor"),
            QStringLiteral("Text Editor"));
        place(new BubbleCardView(*image, *m_store, &sheet));
        BubbleCardView& board = makeCard(QStringLiteral("On the board"), 360);
        board.setBoardControls(3);
        place(&board);
        sheet.show();
        QImage rendered = sheet.grab().toImage();
        // The text is drawn: the inline card's text area is not a flat fill.
        const QImage textArea = rendered.copy(QRect(8 + 34, 8 + 9, 60, 17));
        QVERIFY(hasInk(textArea));
        const QRgb sheetColour = rendered.pixel(2, 2);
        const int middle = 8 + 180;
        for (const QRect& frame : frames) {
            QVERIFY2(rendered.pixel(middle, frame.top()) != sheetColour, "top edge");
            QVERIFY2(rendered.pixel(middle, frame.bottom()) != sheetColour, "bottom edge");
            for (int gap = 1; gap <= 8; ++gap)
                QCOMPARE(rendered.pixel(middle, frame.bottom() + gap), sheetColour);
            // Five rows, from 6 to 2 px above the frame's last row, inset 14 px on both sides to
            // leave out side borders and corners.
            const QImage bottomBand
                = rendered.copy(QRect(frame.left() + 14, frame.bottom() - 6, frame.width() - 28, 5));
            QVERIFY2(!hasInk(bottomBand), "nothing is drawn on the card's last rows above its border");
        }
        keepShot(sheet, QStringLiteral("bubble-cards"));
    }

private:
    // m_list owns the card, so the reference holds until cleanup unless a test gives the card
    // another parent.
    BubbleCardView& makeCard(const QString& text, int width)
    {
        const auto note = m_store->addNote(text, std::nullopt, std::nullopt);
        auto* card = new BubbleCardView(*note, *m_store, m_list.get());
        card->focusCoordinator = m_focus.get();
        card->resize(width, card->heightForCardWidth(width));
        card->show();
        return *card;
    }

    // A move event names no button as its cause, so the held left button is passed only in the
    // second button argument.
    static void moveHeld(QWidget& widget, QPoint point)
    {
        QMouseEvent move(QEvent::MouseMove, point, widget.mapToGlobal(point), Qt::NoButton, Qt::LeftButton, {});
        QCoreApplication::sendEvent(&widget, &move);
    }

    // True when some pixel differs from the top-left one, so a flat area of whatever colour counts
    // as empty. The image must have at least one pixel.
    static bool hasInk(const QImage& image)
    {
        const QRgb first = image.pixel(0, 0);
        for (int y = 0; y < image.height(); ++y) {
            for (int x = 0; x < image.width(); ++x) {
                if (image.pixel(x, y) != first)
                    return true;
            }
        }
        return false;
    }

    ManualClock m_clock;
    ManualMainQueue m_mainQueue;
    std::unique_ptr<QTemporaryDir> m_folder;
    std::unique_ptr<BubbleNotesStore> m_store;
    std::unique_ptr<PanelFocusCoordinator> m_focus;
    std::unique_ptr<QWidget> m_list;
};

QTEST_MAIN(TestBubbleCardView)
#include "TestBubbleCardView.moc"
