/*
 * Checks the small preview card that stands for the notes window: the accessible name it derives
 * from its kind, the equality of kinds, and the picture it paints. The label rows travel through
 * the data table into a new widget for each row. The rendering test grabs every listed kind under
 * two palettes, compares the pixels, and collects the first grabs side by side in one sheet, which
 * is saved as a screenshot at the end.
 */
#include "UI/Kit/NotesShelfPreview.h"
#include "support/Screenshots.h"

#include <QDir>
#include <QPainter>
#include <QTest>

// Lets addColumn and QFETCH carry a Kind through the data table. It must stand at global scope and
// ahead of the first use.
Q_DECLARE_METATYPE(NotesShelfPreview::Kind)

class TestNotesShelfPreview : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void labels_data()
    {
        QTest::addColumn<NotesShelfPreview::Kind>("kind");
        QTest::addColumn<QString>("label");

        QTest::newRow("grid") << NotesShelfPreview::Kind::cards(3)
                              << QStringLiteral("Preview: the notes window as a grid, 3 notes per row");
        // Zero has no wording of its own: the number goes into the sentence as it is.
        QTest::newRow("grid of none still names 0") << NotesShelfPreview::Kind::cards(
            0) << QStringLiteral("Preview: the notes window as a grid, 0 notes per row");
        QTest::newRow("board") << NotesShelfPreview::Kind::board({QStringLiteral("To do"), QStringLiteral("Done")})
                               << QStringLiteral("Preview: the notes window as a board with columns To do, Done");
        // Joining an empty list adds nothing, so the expected label keeps the space after
        // "columns".
        QTest::newRow("board without titles") << NotesShelfPreview::Kind::board({})
                                              << QStringLiteral("Preview: the notes window as a board with columns ");
        QTest::newRow("rows") << NotesShelfPreview::Kind::rows()
                              << QStringLiteral("Preview: the notes window as one plain list");
    }

    void labels()
    {
        QFETCH(NotesShelfPreview::Kind, kind);
        QFETCH(QString, label);
        NotesShelfPreview preview(kind);
        QCOMPARE(preview.accessibleName(), label);
    }

    void kindsCompareByTheirPayload()
    {
        // The payload counts as well as the layout: cards(2) equals another cards(2) but not
        // cards(3), and a board with one title differs from a board with none.
        QVERIFY(NotesShelfPreview::Kind::cards(2) == NotesShelfPreview::Kind::cards(2));
        QVERIFY(!(NotesShelfPreview::Kind::cards(2) == NotesShelfPreview::Kind::cards(3)));
        QVERIFY(!(NotesShelfPreview::Kind::board({QStringLiteral("A")}) == NotesShelfPreview::Kind::board({})));
        QVERIFY(NotesShelfPreview::Kind::day() == NotesShelfPreview::Kind::day());
    }

    // Every kind draws notes below its title bar, and looks the same whatever the palette.
    void rendered()
    {
        const QList<NotesShelfPreview::Kind> kinds
            = {NotesShelfPreview::Kind::rows(), NotesShelfPreview::Kind::cards(2), NotesShelfPreview::Kind::cards(0),
                NotesShelfPreview::Kind::board({QStringLiteral("To do"), QStringLiteral("Doing"),
                    QStringLiteral("Done"), QStringLiteral("A rather long review column")}),
                NotesShelfPreview::Kind::day()};
        // Five kinds make the sheet 5 * 186 + 10 = 940 pixels wide. The cards start at x = 10,
        // 196, 382, 568 and 754.
        QImage sheet(QSize(kinds.size() * 186 + 10, 138), QImage::Format_ARGB32);
        sheet.fill(QColor(230, 230, 235));
        QPainter painter(&sheet);
        int x = 10;
        for (const NotesShelfPreview::Kind& kind : kinds) {
            NotesShelfPreview preview(kind);
            preview.resize(NotesShelfPreview::cardWidth, NotesShelfPreview::cardHeight);
            // Taken before the palette is touched; this grab is both the reference for the
            // comparison and the picture that goes into the sheet.
            const QImage dark = preview.grab().toImage();
            QPalette light = preview.palette();
            light.setColor(QPalette::Window, Qt::white);
            light.setColor(QPalette::WindowText, Qt::black);
            preview.setPalette(light);
            // Inside its rounded outline; the corners show whatever is behind it.
            const QRect inside = preview.rect().adjusted(10, 10, -10, -10);
            QCOMPARE(preview.grab().toImage().copy(inside), dark.copy(inside));
            // A mini note's fill is lighter than the glass around it.
            const QColor glass = dark.pixelColor(3, 60);
            bool lighter = false;
            // Scans down column 30 from row 26 to row 59 and stops at the first hit. The margin of
            // 4 keeps a tiny shade difference from counting as a note.
            for (int y = 26; y < 60 && !lighter; ++y)
                lighter = dark.pixelColor(30, y).lightness() > glass.lightness() + 4;
            // All kinds share one test function, so the message has to tell which one failed.
            QVERIFY2(lighter, qPrintable(NotesShelfPreview::accessibilityDescription(kind)));
            painter.drawImage(QPoint(x, 10), dark);
            x += 186;
        }
        painter.end();
        Screenshots::save(sheet, QStringLiteral("notes-shelf-previews"));
    }
};

QTEST_MAIN(TestNotesShelfPreview)
#include "TestNotesShelfPreview.moc"
