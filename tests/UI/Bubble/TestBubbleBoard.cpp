/*
 * Checks the shelf's board of note columns: where cards and headers are placed, how a card is
 * dragged, and what a drop changes in the store. Each test starts with three cards over a real
 * notes store in a temporary folder, two in the first column and one in the second. A drag runs
 * from beginDrag() through updateDrag() to endDrag(), which hands the new column to the store and
 * the card; finishDrag() ends it without a drop.
 */
#include "UI/Bubble/BubbleBoard.h"

#include "BubbleShots.h"
#include "Engine/Notes/BubbleNotesStore.h"
#include "Fakes/ManualClock.h"
#include "UI/Bubble/BubbleActionButton.h"
#include "UI/Bubble/BubbleCardView.h"
#include "UI/Bubble/BubbleColumnDropIndicator.h"
#include "UI/Bubble/BubbleColumnHeaderView.h"

#include <QTemporaryDir>
#include <QTest>

#include <memory>

// A three-column board 620 wide: columns 196 wide, one every 204 from x 8.
class TestBubbleBoard : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init()
    {
        m_folder = std::make_unique<QTemporaryDir>();
        m_store = std::make_unique<BubbleNotesStore>(m_clock, m_folder->path());
        m_document = std::make_unique<QWidget>();
        m_document->resize(620, 400);
        m_document->show();
        m_board = std::make_unique<BubbleBoard>(*m_document, *m_store);
        // The cards of the previous test were deleted with their document, so the old pointers
        // must go.
        m_cards.clear();
        for (const QString& text :
            {QStringLiteral("Plan the offsite"), QStringLiteral("Book the room"), QStringLiteral("Order lunch")}) {
            const auto note = m_store->addNote(text, std::nullopt, std::nullopt);
            auto* card = new BubbleCardView(*note, *m_store, m_document.get());
            card->setBoardControls(3);
            card->show();
            // The newest note comes first, as in the store's own list, so the first card and the
            // store's first note belong together.
            m_cards.prepend(card);
        }
        // The oldest note, "Plan the offsite", goes to the middle column. The card then has to
        // take this over from the store before the layout can place it there.
        m_store->setColumn(m_cards.at(2)->noteID(), 1);
        m_cards.at(2)->syncFromStore();
        m_board->layout(m_cards, 620);
    }

    // The board refers to the document and the store, and the cards, which are children of the
    // document, refer to the store; so the store goes last.
    void cleanup()
    {
        m_board.reset();
        m_document.reset();
        m_store.reset();
    }

    void columnsAndHeaders()
    {
        const BubbleBoard::Geometry geometry = BubbleBoard::geometry(620, 3);
        // 620 less a margin of 8 on both sides and two gaps of 8 leaves 588, which is 196 for each
        // of three columns. With its gap a column takes 204.
        QCOMPARE(geometry.columnWidth, 196);
        QCOMPARE(geometry.step, 204);
        // Cards start below the header: a top margin of 8 and a header of 26 make 34.
        QCOMPARE(m_cards.at(0)->geometry().topLeft(), QPoint(8, 34));
        QCOMPARE(m_cards.at(1)->geometry().topLeft(), QPoint(8, 34 + m_cards.at(0)->height() + 8));
        QCOMPARE(m_cards.at(2)->geometry().topLeft(), QPoint(212, 34));
        const QList<BubbleColumnHeaderView*>& headers = m_board->columnHeaders();
        QCOMPARE(headers.size(), 3);
        QCOMPARE(headers.at(0)->geometry(), QRect(8, 8, 196, 26));
        QCOMPARE(headers.at(0)->toolTip(), QStringLiteral("To do · 2 notes"));
        QCOMPARE(headers.at(1)->toolTip(), QStringLiteral("Doing · 1 note"));
        QCOMPARE(headers.at(2)->toolTip(), QStringLiteral("Done · 0 notes"));
        // Zero columns hides the headers but keeps them in the list.
        m_board->syncColumnHeaders(0);
        QVERIFY(headers.at(0)->isHidden());
        QCOMPARE(m_board->columnHeaders().size(), 3);
        keepBoard(QStringLiteral("bubble-board"));
    }

    // The target is the column under the card's centre; the card stays within the board.
    void dragFollowsThePointer_data()
    {
        QTest::addColumn<QPoint>("pointer");
        QTest::addColumn<QPoint>("cardAt");
        QTest::addColumn<int>("target");

        // The card was grabbed 42 right of and 16 below its top-left corner.
        QTest::newRow("left edge at 113: still column 0") << QPoint(155, 100) << QPoint(113, 84) << 0;
        // The centre lies 98 right of the left edge. At 113 it is at 211, just short of column 1,
        // which begins at 212; at 114 it reaches it.
        QTest::newRow("left edge at 114: centre reaches column 1") << QPoint(156, 100) << QPoint(114, 84) << 1;
        // 2000 - 42 would put the card at 1958; it is held at 620 - 8 - 196 = 416, the left edge
        // of the last column.
        QTest::newRow("far right stops at the last column") << QPoint(2000, 60) << QPoint(416, 44) << 2;
        // 20 - 42 and -50 - 16 are both negative, so the card is held at the margin of 8 on both
        // axes.
        QTest::newRow("above the board stays below the top margin") << QPoint(20, -50) << QPoint(8, 8) << 0;
    }

    void dragFollowsThePointer()
    {
        QFETCH(QPoint, pointer);
        QFETCH(QPoint, cardAt);
        QFETCH(int, target);
        BubbleCardView* card = m_cards.first();
        m_board->beginDrag(*card, QPoint(50, 50));
        QVERIFY(card->isLifted());
        m_board->updateDrag(*card, pointer);
        QCOMPARE(card->pos(), cardAt);
        QCOMPARE(card->width(), 196);
        QCOMPARE(m_board->drag()->targetColumn, target);
        QVERIFY(!m_board->dropIndicator().isHidden());
        // The indicator stands out 4 around the column on every side: 196 + 8 = 204 wide, and as
        // high as the document less its two margins, plus 8.
        QCOMPARE(m_board->dropIndicator().geometry(), QRect(target * 204 + 4, 4, 204, 400 - 16 + 8));
        for (int column = 0; column < 3; ++column)
            QCOMPARE(m_board->columnHeaders().at(column)->isDropTarget(), column == target);
        // While lifted the card keeps its place in the flow; the others do not close up.
        m_board->layout(m_cards, 620);
        // A new layout during the drag must not pull the lifted card back from under the pointer.
        QCOMPARE(card->pos(), cardAt);
        QCOMPARE(m_cards.at(1)->y(), 34 + card->height() + 8);
        if (target == 1)
            keepBoard(QStringLiteral("bubble-board-drag"));
    }

    void dropping_data()
    {
        QTest::addColumn<int>("pointerX");
        QTest::addColumn<qint64>("column");
        QTest::addColumn<bool>("done");

        // With the card grabbed 42 from its left edge, 60 puts its centre at 116, in column 0; 260
        // puts it at 316, in column 1; and 470, held at the last column, at 514.
        QTest::newRow("over its own column: nothing changes") << 60 << qint64(0) << false;
        QTest::newRow("into the middle column") << 260 << qint64(1) << false;
        QTest::newRow("into the last column: done") << 470 << qint64(2) << true;
    }

    void dropping()
    {
        QFETCH(int, pointerX);
        QFETCH(qint64, column);
        QFETCH(bool, done);
        BubbleCardView* card = m_cards.first();
        int saves = 0;
        // Connected after init() has filled the store, so only changes made by the drop are
        // counted.
        connect(m_store.get(), &BubbleNotesStore::notesChanged, this, [&] { ++saves; });
        m_board->beginDrag(*card, QPoint(50, 50));
        m_board->updateDrag(*card, QPoint(pointerX, 60));
        // A drop onto the card's own column is a completed drag as well and returns true, but the
        // store is not touched.
        QVERIFY(m_board->endDrag(*card));
        QCOMPARE(saves > 0, column != 0);
        QCOMPARE(m_store->notes().first().columnIndex, column);
        // Reaching the last column marks the note as done.
        QCOMPARE(m_store->notes().first().done, done);
        QCOMPARE(card->columnIndex(), column);
        QCOMPARE(card->isDone(), done);
        // In the last column there is nothing further right to move to.
        QCOMPARE(card->moveRightButton()->isEnabled(), column < 2);
        QVERIFY(!card->isLifted());
        QVERIFY(!m_board->drag());
        QVERIFY(m_board->dropIndicator().isHidden());
        for (BubbleColumnHeaderView* header : m_board->columnHeaders())
            QVERIFY(!header->isDropTarget());
    }

    // Updates and drops for a card other than the one being dragged are ignored: it stays in
    // place, endDrag() returns false, and the running drag goes on.
    void onlyTheDraggedCardMoves()
    {
        m_board->beginDrag(*m_cards.first(), QPoint(50, 50));
        const QPoint before = m_cards.at(1)->pos();
        m_board->updateDrag(*m_cards.at(1), QPoint(400, 60));
        QCOMPARE(m_cards.at(1)->pos(), before);
        QVERIFY(!m_board->endDrag(*m_cards.at(1)));
        QVERIFY(m_board->drag());
        m_board->finishDrag();
        QVERIFY(!m_cards.first()->isLifted());
    }

    void stackedHeight()
    {
        // The fuller first column decides the height: two cards with a gap of 8, and below, the 26
        // of the header. The board's outer margins are not part of it, and without cards the
        // header's height remains.
        const int column0 = m_cards.at(0)->heightForCardWidth(196) + 8 + m_cards.at(1)->heightForCardWidth(196);
        QCOMPARE(BubbleBoard::stackedHeight(m_cards, 620, 3), column0 + 26);
        QCOMPARE(BubbleBoard::stackedHeight({}, 620, 3), 26);
    }

private:
    void keepBoard(const QString& name)
    {
        // Gives the document a dark background of its own for the picture; without the automatic
        // fill the palette colour would not be painted.
        QPalette colours = m_document->palette();
        colours.setColor(QPalette::Window, QColor(28, 25, 22));
        m_document->setPalette(colours);
        m_document->setAutoFillBackground(true);
        m_document->show();
        keepShot(*m_document, name);
    }

    ManualClock m_clock;
    std::unique_ptr<QTemporaryDir> m_folder;
    std::unique_ptr<BubbleNotesStore> m_store;
    std::unique_ptr<QWidget> m_document;
    std::unique_ptr<BubbleBoard> m_board;
    // Not owned: the document deletes the cards as its children.
    QList<BubbleCardView*> m_cards;
};

QTEST_MAIN(TestBubbleBoard)
#include "TestBubbleBoard.moc"
