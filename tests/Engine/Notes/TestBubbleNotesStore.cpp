/*
 * Pins down how the notes store reads, corrects, saves and deletes its JSON file and the images
 * beside it. A test usually writes raw bytes into a fresh folder, builds a store on it, calls a
 * few operations, and then looks at the file itself or at a second store built on the same folder,
 * which shows what was really saved. Loading never writes; corrected values reach the file with
 * the next save. Signal spies and the presence of the file show which calls count as a change.
 */
#include "Engine/Notes/BubbleNotesStore.h"

#include "Fakes/ManualClock.h"
#include "Platform/Foundation/JsonCoding.h"
#include "Platform/Foundation/Log.h"
#include "support/StoreFolder.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonObject>
#include <QSignalSpy>
#include <QTest>

#include <memory>

namespace {

// The two notes differ on purpose: this one has an upper-case id and a whole date, the other a
// lower-case id and a date with a fraction.
const char* noteA = R"({"id":"0B7C5C1E-6F3A-4D3C-9A5E-1A2B3C4D5E6F","text":"first","date":800000000})";
const char* noteB = R"({"id":"1b7c5c1e-6f3a-4d3c-9a5e-1a2b3c4d5e6f","text":"second","date":800000001.5})";

// Builds the file's JSON object. rest holds further members without a leading comma, and an empty
// rest adds nothing: withNotes({}, {}) gives {"notes":[]}.
QByteArray withNotes(const QByteArray& rest, const QByteArray& notes = QByteArray(noteA) + "," + noteB)
{
    QByteArray json = "{\"notes\":[" + notes + "]";
    if (!rest.isEmpty())
        json += "," + rest;
    return json + "}";
}

} // namespace

class TestBubbleNotesStore : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Qt Test calls this before each test function and each data row, so no row sees files left by
    // another.
    void init()
    {
        m_folder = std::make_unique<StoreFolder>(QStringLiteral("notes.json"));
        QVERIFY(m_folder->isValid());
    }

    void decoding_data()
    {
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<bool>("visible");
        QTest::addColumn<QString>("layout");
        QTest::addColumn<QStringList>("enabled");
        QTest::addColumn<int>("cardColumns");
        QTest::addColumn<int>("kanbanColumns");
        QTest::addColumn<bool>("hasPanelPosition");
        QTest::addColumn<bool>("hasPanelSize");
        QTest::addColumn<int>("notes");

        const QStringList none;
        // Without a panelVisible key the panel is visible exactly when there are notes: true here
        // with two, false in the next row with none. The other columns show the defaults, such as
        // 2 card columns and 3 kanban columns.
        QTest::newRow("notes only") << withNotes({}) << true << "rows" << none << 2 << 3 << false << false << 2;
        QTest::newRow("no notes") << withNotes({}, {}) << false << "rows" << none << 2 << 3 << false << false << 0;
        // A null counts as a missing key, and an unknown key does not make the file unreadable.
        QTest::newRow("unknown keys and nulls") << withNotes(R"("future":1,"pinTop":null,"cardColumns":null)") << true
                                                << "rows" << none << 2 << 3 << false << false << 2;
        // Numbers out of range are moved to the nearest limit instead of being refused: 7 card
        // columns become 4 and 0 become 2, 1 kanban column becomes 2 and 9 become 5.
        QTest::newRow("card columns above")
            << withNotes(R"("cardColumns":7)") << true << "rows" << none << 4 << 3 << false << false << 2;
        QTest::newRow("card columns below")
            << withNotes(R"("cardColumns":0)") << true << "rows" << none << 2 << 3 << false << false << 2;
        QTest::newRow("kanban columns below")
            << withNotes(R"("kanbanColumns":1)") << true << "rows" << none << 2 << 2 << false << false << 2;
        QTest::newRow("kanban columns above")
            << withNotes(R"("kanbanColumns":9)") << true << "rows" << none << 2 << 5 << false << false << 2;
        // The repeated plugin is kept once and the unknown one is dropped, without costing the
        // rest of the file.
        QTest::newRow("repeated and unknown plugins")
            << withNotes(R"("pluginsEnabled":["cards","cards","calendar"],"noteLayout":"cards")") << true << "cards"
            << QStringList {"cards"} << 2 << 3 << false << false << 2;
        // With no plugin list in the file, the plugin that the layout needs is taken as enabled.
        QTest::newRow("cards layout without plugin list") << withNotes(R"("noteLayout":"cards")") << true << "cards"
                                                          << QStringList {"cards"} << 2 << 3 << false << false << 2;
        // The plugin is derived from the layout as in the row above, but the layout itself falls
        // back to rows.
        QTest::newRow("kanban layout is not offered") << withNotes(R"("noteLayout":"kanban")") << true << "rows"
                                                      << QStringList {"kanban"} << 2 << 3 << false << false << 2;
        // A list that is present but empty is a decision and wins over the layout, unlike a
        // missing list. Cards stays off, so the layout falls back to rows.
        QTest::newRow("cards layout with cards off") << withNotes(R"("pluginsEnabled":[],"noteLayout":"cards")") << true
                                                     << "rows" << none << 2 << 3 << false << false << 2;
        QTest::newRow("unknown layout") << withNotes(R"("noteLayout":"grid")") << true << "rows" << none << 2 << 3
                                        << false << false << 2;
        // Width and height are only used as a pair of valid values: a width of 0 discards the
        // height of 500 too. The same goes for a position with x but no y.
        QTest::newRow("zero width") << withNotes(R"("panelWidth":0,"panelHeight":500)") << true << "rows" << none << 2
                                    << 3 << false << false << 2;
        QTest::newRow("size") << withNotes(R"("panelWidth":340,"panelHeight":500)") << true << "rows" << none << 2 << 3
                              << false << true << 2;
        QTest::newRow("x without y") << withNotes(R"("panelTopLeftX":10)") << true << "rows" << none << 2 << 3 << false
                                     << false << 2;
        // A stored panelVisible wins over the rule that notes make the panel visible.
        QTest::newRow("position") << withNotes(R"("panelTopLeftX":10,"panelTopLeftY":20,"panelVisible":false)") << false
                                  << "rows" << none << 2 << 3 << true << false << 2;
    }

    void decoding()
    {
        QFETCH(QByteArray, file);
        QFETCH(bool, visible);
        QFETCH(QString, layout);
        QFETCH(QStringList, enabled);
        QFETCH(int, cardColumns);
        QFETCH(int, kanbanColumns);
        QFETCH(bool, hasPanelPosition);
        QFETCH(bool, hasPanelSize);
        QFETCH(int, notes);
        writeFile(file);
        BubbleNotesStore store(m_clock, m_folder->path());
        QCOMPARE(store.notes().size(), notes);
        QCOMPARE(store.isPanelVisible(), visible);
        // No row gives a usable value for collapsed, pinTop or showDone, so these checks hold the
        // defaults.
        QCOMPARE(store.isPanelCollapsed(), false);
        QCOMPARE(BubbleNoteLayouts::toString(store.noteLayout()), layout);
        QCOMPARE(store.plugins().enabledNames(), enabled);
        QCOMPARE(store.plugins().cardColumns, cardColumns);
        QCOMPARE(store.plugins().kanbanColumns, kanbanColumns);
        QCOMPARE(store.panelTopLeft().has_value(), hasPanelPosition);
        QCOMPARE(store.panelSize().has_value(), hasPanelSize);
        QCOMPARE(store.pinTop(), false);
        QCOMPARE(store.showDone(), true);
        // This also holds for the rows whose values were clamped or dropped: the old bytes stay
        // until something is saved.
        QCOMPARE(readFile(), file); // loading writes nothing back
    }

    // Notes keep file order; an upper-case id and a lower-case one both read, and dates keep
    // their fraction.
    void notesInFileOrder()
    {
        writeFile(withNotes({}));
        BubbleNotesStore store(m_clock, m_folder->path());
        QCOMPARE(store.notes().at(0).text, QStringLiteral("first"));
        // Ids are compared as QUuid values, so the letter case in the file plays no part.
        QCOMPARE(store.notes().at(1).id, QUuid(QStringLiteral("1b7c5c1e-6f3a-4d3c-9a5e-1a2b3c4d5e6f")));
        QCOMPARE(JsonCoding::encodeDate(store.notes().at(1).date), 800000001.5);
    }

    // One bad note or key must not cost the other notes: the file is moved aside before the
    // first save writes over it.
    void unreadableFileIsKept_data()
    {
        QTest::addColumn<QByteArray>("file");
        // The first note is valid and only the second lacks its date, yet the whole file is set
        // aside instead of being loaded in part.
        QTest::newRow("note without date")
            << withNotes({}, QByteArray(noteA) + R"(,{"id":"1B7C5C1E-6F3A-4D3C-9A5E-1A2B3C4D5E6F","text":"x"})");
        QTest::newRow("note without id") << withNotes({}, R"({"text":"x","date":1})");
        QTest::newRow("done as a string")
            << withNotes({}, R"({"id":"1B7C5C1E-6F3A-4D3C-9A5E-1A2B3C4D5E6F","text":"x","date":1,"done":"yes"})");
        // A number given as a string is not converted. A wrong type makes the file unreadable,
        // while a number out of range is only clamped.
        QTest::newRow("card columns as a string") << withNotes(R"("cardColumns":"3")");
        QTest::newRow("column index not whole")
            << withNotes({}, R"({"id":"1B7C5C1E-6F3A-4D3C-9A5E-1A2B3C4D5E6F","text":"x","date":1,"columnIndex":1.5})");
        QTest::newRow("plugin list holding a number") << withNotes(R"("pluginsEnabled":[1])");
        // The notes key is required. The panelVisible beside it must not be picked up either, as
        // the test expects a hidden panel.
        QTest::newRow("no notes key") << QByteArray(R"({"panelVisible":true})");
        QTest::newRow("not JSON") << QByteArray("{\"notes\":[");
    }

    void unreadableFileIsKept()
    {
        QFETCH(QByteArray, file);
        writeFile(file);
        BubbleNotesStore store(m_clock, m_folder->path());
        QVERIFY(store.notes().isEmpty());
        QCOMPARE(store.isPanelVisible(), false);
        QCOMPARE(readFile(), QByteArray());
        // The copy holds the original bytes, so nothing is lost although the store starts out
        // empty.
        QCOMPARE(m_folder->movedAside(), QList<QByteArray> {file});

        QVERIFY(store.addNote(QStringLiteral("new"), std::nullopt, std::nullopt));
        // Saving must neither touch the copy nor move a second file aside.
        QCOMPARE(m_folder->movedAside(), QList<QByteArray> {file});
        QCOMPARE(BubbleNotesStore(m_clock, m_folder->path()).notes().size(), 1);
    }

    void fileContent()
    {
        // Each of these values is corrected on loading: the repeated and the unknown plugin go,
        // kanban is not in the list and gives way to rows, and the x without a y is dropped.
        writeFile(withNotes(R"("pluginsEnabled":["cards","cards","nope"],"noteLayout":"kanban","panelTopLeftX":5)"));
        {
            BubbleNotesStore store(m_clock, m_folder->path());
            // Loading does not save, so a real change is needed to get the corrected values
            // written.
            store.setPanelCollapsed(true);
        }
        const QJsonObject saved = QJsonDocument::fromJson(readFile()).object();
        QCOMPARE(saved.value("pluginsEnabled").toArray(), QJsonArray {"cards"});
        QCOMPARE(saved.value("noteLayout").toString(), QStringLiteral("rows"));
        QVERIFY(!saved.contains("panelTopLeftX"));
        // showDone was not in the file that was loaded; defaults are written out with the rest.
        QCOMPARE(saved.value("showDone").toBool(), true);
        QCOMPARE(saved.value("kanbanColumnNames").toArray(), QJsonArray());
        const QJsonObject first = saved.value("notes").toArray().at(0).toObject();
        QCOMPARE(first.value("id").toString(), QStringLiteral("0B7C5C1E-6F3A-4D3C-9A5E-1A2B3C4D5E6F"));
        // An optional value that is not set is left out of the file, not written as null.
        QVERIFY(!first.contains("appName"));
        QCOMPARE(first.value("columnIndex").toInteger(), 0);
        const QJsonObject second = saved.value("notes").toArray().at(1).toObject();
        // The id was read in lower case and is written in upper case.
        QCOMPARE(second.value("id").toString(), QStringLiteral("1B7C5C1E-6F3A-4D3C-9A5E-1A2B3C4D5E6F"));

        writeFile(withNotes(R"("noteLayout":"kanban")"));
        BubbleNotesStore kanban(m_clock, m_folder->path());
        // The toggle only serves to cause a save. It shows that the plugin derived from the layout
        // is stored as a list, so it is not lost when the layout is written back as rows.
        kanban.togglePinTop();
        const QJsonObject written = QJsonDocument::fromJson(readFile()).object();
        QCOMPARE(written.value("pluginsEnabled").toArray(), QJsonArray {"kanban"});
        QCOMPARE(written.value("noteLayout").toString(), QStringLiteral("rows"));
    }

    // A done note is filed under the last column; a note not done cannot sit there.
    void doneColumnOnLoading()
    {
        writeFile(withNotes({},
            R"({"id":"0B7C5C1E-6F3A-4D3C-9A5E-1A2B3C4D5E6F","text":"a","date":1,"done":true,"columnIndex":0},)"
            R"({"id":"1B7C5C1E-6F3A-4D3C-9A5E-1A2B3C4D5E6F","text":"b","date":1,"columnIndex":7})"));
        BubbleNotesStore store(m_clock, m_folder->path());
        // With the default of 3 columns the last index is 2. The done note moves there from 0; the
        // open one asks for 7, is kept out of the last column and ends at 1.
        QCOMPARE(store.notes().at(0).columnIndex, 2);
        QCOMPARE(store.notes().at(1).columnIndex, 1);
    }

    void fileRemovedAtDefaults()
    {
        BubbleNotesStore store(m_clock, m_folder->path());
        const auto note = store.addNote(QStringLiteral("one"), std::nullopt, std::nullopt);
        store.toggleShowDone();
        store.setPanelVisible(true);
        QVERIFY(QFile::exists(store.filePath()));
        // Removing the last note deletes the file although showDone and the panel's visibility had
        // been changed: those alone are not worth keeping a file for.
        store.remove(note->id);
        QVERIFY(!QFile::exists(store.filePath()));
        // With the file gone, a new store starts from the defaults and the toggled showDone is
        // forgotten.
        QCOMPARE(BubbleNotesStore(m_clock, m_folder->path()).showDone(), true);

        store.togglePinTop();
        QVERIFY(!QFile::exists(store.filePath()));
        // A position of the ball does keep the file, even with no notes and after a pinTop that
        // did not.
        store.setBallTopLeft(QPointF(3, 4));
        QVERIFY(QFile::exists(store.filePath()));
    }

    void addNote()
    {
        BubbleNotesStore store(m_clock, m_folder->path());
        QSignalSpy notesChanged(&store, &BubbleNotesStore::notesChanged);
        // Text that is empty after trimming yields no note, no file and no signal.
        QVERIFY(!store.addNote(QStringLiteral("   \n "), std::nullopt, std::nullopt));
        QVERIFY(!QFile::exists(store.filePath()));
        QCOMPARE(notesChanged.count(), 0);

        store.addNote(QStringLiteral("older"), std::nullopt, std::nullopt);
        const auto note = store.addNote(
            QStringLiteral("  word \n"), QStringLiteral("org.gnome.TextEditor"), QStringLiteral("Text Editor"));
        QCOMPARE(note->text, QStringLiteral("word"));
        // The manual clock stands still, so the date can be compared exactly.
        QCOMPARE(note->date, m_clock.now());
        // New notes go to the front of the list, before "older".
        QCOMPARE(store.notes().first(), *note);
        QCOMPARE(notesChanged.count(), 2);
        QCOMPARE(BubbleNotesStore(m_clock, m_folder->path()).notes(), store.notes());
    }

    // Operations that change nothing write nothing: the file is removed under the store, and
    // it must not come back.
    void unchangedValuesDoNotSave()
    {
        BubbleNotesStore store(m_clock, m_folder->path());
        const auto note = store.addNote(QStringLiteral("text"), std::nullopt, std::nullopt);
        // Position and size are set here so that the same values further down are no change.
        store.setPanelTopLeft(QPointF(10, 20));
        store.setPanelSize(QSizeF(300, 400));
        // Created after the setup, so the count starts at zero for the calls that must do nothing.
        QSignalSpy notesChanged(&store, &BubbleNotesStore::notesChanged);
        QFile::remove(store.filePath());

        // Blank text does not empty the note; it is ignored. The next call trims to the text
        // already there, and the one after it names an id that is not in the store.
        store.setText(note->id, QStringLiteral(" \t"));
        store.setText(note->id, QStringLiteral(" text\n"));
        store.setText(QUuid::createUuid(), QStringLiteral("other"));
        store.setPinned(note->id, false);
        store.setDone(note->id, false);
        store.setPanelTopLeft(QPointF(10, 20));
        store.setPanelSize(QSizeF(300, 400));
        // This is no change either, because adding a note did not make the panel visible.
        store.setPanelVisible(false);
        store.setNoteLayout(BubbleNoteLayout::rows);
        store.remove(QUuid::createUuid());
        QVERIFY(!QFile::exists(store.filePath()));
        QCOMPARE(notesChanged.count(), 0);
        QCOMPARE(store.notes().first().text, QStringLiteral("text"));

        // The counter-check: a real change brings the file back, which shows that its absence
        // above means that nothing was saved.
        store.setPanelSize(std::nullopt);
        QVERIFY(QFile::exists(store.filePath()));
        QVERIFY(!store.panelSize());
    }

    void kanbanColumns_data()
    {
        QTest::addColumn<qint64>("startColumn");
        QTest::addColumn<bool>("startDone");
        QTest::addColumn<QString>("operation");
        QTest::addColumn<qint64>("value");
        QTest::addColumn<qint64>("column");
        QTest::addColumn<bool>("done");
        // Being done and sitting in the last column always go together. With 3 columns, moving a
        // note to index 2 marks it done, and moving it anywhere else clears the mark.
        QTest::newRow("to the last column") << qint64(0) << false << "column" << qint64(2) << qint64(2) << true;
        // The target column is clamped to the board: 9 becomes 2 and the note is done, while -1 in
        // the next row becomes 0 and the note is open.
        QTest::newRow("past the last column") << qint64(0) << false << "column" << qint64(9) << qint64(2) << true;
        QTest::newRow("before the first") << qint64(2) << true << "column" << qint64(-1) << qint64(0) << false;
        QTest::newRow("done") << qint64(0) << false << "done" << qint64(1) << qint64(2) << true;
        // A note that is no longer done cannot stay in the last column and goes to the one before
        // it, index 1.
        QTest::newRow("undone from the last") << qint64(2) << true << "done" << qint64(0) << qint64(1) << false;
        QTest::newRow("done from the middle") << qint64(1) << false << "done" << qint64(1) << qint64(2) << true;
        QTest::newRow("within the board") << qint64(2) << true << "column" << qint64(1) << qint64(1) << false;
    }

    void kanbanColumns()
    {
        QFETCH(qint64, startColumn);
        QFETCH(bool, startDone);
        QFETCH(QString, operation);
        QFETCH(qint64, value);
        QFETCH(qint64, column);
        QFETCH(bool, done);
        // The starting state has to obey the rule linking done and the last column, as loading
        // would otherwise move the note before the operation runs.
        writeFile(withNotes({},
            QStringLiteral(R"({"id":"0B7C5C1E-6F3A-4D3C-9A5E-1A2B3C4D5E6F","text":"a",)"
                           R"("date":1,"done":%1,"columnIndex":%2})")
                .arg(startDone ? "true" : "false")
                .arg(startColumn)
                .toUtf8()));
        BubbleNotesStore store(m_clock, m_folder->path());
        const QUuid id = store.notes().first().id;
        // The value is a column index for one operation and a flag for the other, where anything
        // but 0 means done.
        if (operation == QLatin1String("column"))
            store.setColumn(id, value);
        else
            store.setDone(id, value != 0);
        QCOMPARE(store.notes().first().columnIndex, column);
        QCOMPARE(store.notes().first().done, done);
        // A second store must read back the same note, so the correction on loading agrees with
        // what the operation stored.
        QCOMPARE(BubbleNotesStore(m_clock, m_folder->path()).notes().first(), store.notes().first());
    }

    void pluginsAndLayouts()
    {
        BubbleNotesStore store(m_clock, m_folder->path());
        QSignalSpy layoutDidChange(&store, &BubbleNotesStore::layoutDidChange);
        QSignalSpy layoutChanged(&store, &BubbleNotesStore::noteLayoutChanged);

        // All four calls are refused: neither layout is available here, and the kanban and day
        // plugins cannot be switched on this way. No signal is sent and no file appears.
        store.setNoteLayout(BubbleNoteLayout::cards);
        store.setNoteLayout(BubbleNoteLayout::kanban);
        store.setPlugin(NotesPlugin::kanban, true);
        store.setPlugin(NotesPlugin::day, true);
        QCOMPARE(store.noteLayout(), BubbleNoteLayout::rows);
        QVERIFY(store.plugins().enabled.isEmpty());
        QCOMPARE(layoutDidChange.count(), 0);
        QVERIFY(!QFile::exists(store.filePath()));

        // Switching the cards plugin on also selects the cards layout. Both changes together send
        // layoutDidChange once, not twice.
        store.setPlugin(NotesPlugin::cards, true);
        QCOMPARE(store.noteLayout(), BubbleNoteLayout::cards);
        QCOMPARE(layoutChanged.count(), 1);
        QCOMPARE(layoutDidChange.count(), 1);
        store.setNoteLayout(BubbleNoteLayout::rows);
        store.setNoteLayout(BubbleNoteLayout::cards);
        QCOMPARE(layoutDidChange.count(), 3);
        // The layout in use loses its plugin, so the store falls back to rows, again with a single
        // signal.
        store.setPlugin(NotesPlugin::cards, false);
        QCOMPARE(store.noteLayout(), BubbleNoteLayout::rows);
        QCOMPARE(layoutDidChange.count(), 4);

        // 9 is clamped to 4. Setting 4 afterwards is compared with the clamped value, so it is no
        // change and sends nothing.
        store.setCardColumns(9);
        QCOMPARE(store.plugins().cardColumns, 4);
        QCOMPARE(layoutDidChange.count(), 5);
        store.setCardColumns(4);
        QCOMPARE(layoutDidChange.count(), 5);
        // There are no notes at this point, so a column count other than the default is enough to
        // keep a file.
        QCOMPARE(BubbleNotesStore(m_clock, m_folder->path()).plugins().cardColumns, 4);
    }

    void imageNotes()
    {
        BubbleNotesStore store(m_clock, m_folder->path());
        // Empty image data is refused even with a caption. A missing caption is accepted, as the
        // second image below shows.
        QVERIFY(!store.addImageNote(QByteArray(), QStringLiteral("x"), std::nullopt, std::nullopt));
        const auto image = store.addImageNote("PNGBYTES", QStringLiteral(" caption "), std::nullopt, std::nullopt);
        const auto other = store.addImageNote("OTHER", QString(), std::nullopt, std::nullopt);
        QCOMPARE(image->text, QStringLiteral("caption"));
        // The file is named after the note's id in lower case, while the JSON file holds ids in
        // upper case.
        QCOMPARE(*image->imageFileName, image->id.toString(QUuid::WithoutBraces).toLower() + ".png");
        const QString path = *store.imageURL(*image);
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(), QByteArray("PNGBYTES"));
        file.close();

        // Removing a note deletes its own image and leaves the other one in place.
        store.remove(image->id);
        QVERIFY(!QFile::exists(path));
        QVERIFY(QFile::exists(*store.imageURL(*other)));
        store.removeAll();
        // removeAll takes the image folder along, and with nothing left to store the JSON file
        // goes too.
        QVERIFY(!QDir(store.imageFolder()).exists());
        QVERIFY(!QFile::exists(store.filePath()));
    }

    void imageWriteFailure()
    {
        BubbleNotesStore store(m_clock, m_folder->path());
        // A plain file at the folder's path keeps the folder from being created, so writing the
        // image has to fail.
        QFile blocker(store.imageFolder());
        QVERIFY(blocker.open(QIODevice::WriteOnly));
        blocker.close();
        LogCapture log;
        QVERIFY(!store.addImageNote("PNG", QString(), std::nullopt, std::nullopt));
        // When the image cannot be written no note is added, so none is left pointing at a missing
        // picture.
        QVERIFY(store.notes().isEmpty());
        QVERIFY(log.contains(QStringLiteral("mirvane: could not save dropped note image: ")));
    }

    // A stored name that leaves the image folder addresses no image, and removing its note
    // deletes nothing.
    void unsafeImageNames_data()
    {
        QTest::addColumn<QString>("name");
        // Taken from the image folder, this name leads to the file the test places beside it. The
        // next two rows name the store's folder and the image folder themselves, which would be
        // far worse to delete.
        QTest::newRow("path up") << "../victim.png";
        QTest::newRow("parent") << "..";
        QTest::newRow("folder") << ".";
        QTest::newRow("absolute") << "/victim.png";
    }

    void unsafeImageNames()
    {
        QFETCH(QString, name);
        const QString victim = QDir(m_folder->path()).filePath("victim.png");
        QFile file(victim);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.close();
        // The image folder has to exist: without it a path through ".." would not resolve on
        // Linux, and the file would survive for the wrong reason.
        QDir().mkpath(QDir(m_folder->path()).filePath("note-images"));
        writeFile(withNotes({},
            QStringLiteral(R"({"id":"0B7C5C1E-6F3A-4D3C-9A5E-1A2B3C4D5E6F","text":"",)"
                           R"("date":1,"imageFileName":"%1"})")
                .arg(name)
                .toUtf8()));
        BubbleNotesStore store(m_clock, m_folder->path());
        QVERIFY(!store.imageURL(store.notes().first()));
        // Removal must go by the same rule as imageURL. The checks below would catch a deleted
        // file as well as a deleted store folder.
        store.removeAll();
        QVERIFY(QFile::exists(victim));
        QVERIFY(QDir(m_folder->path()).exists());
    }

    // Positions from a file without the geometry marker were bottom-left based; they are
    // flipped once and the file then says they are top-left based.
    void legacyGeometry()
    {
        writeFile(withNotes(R"("panelTopLeftX":100,"panelTopLeftY":700,"ballTopLeftX":5,"ballTopLeftY":400)"));
        {
            BubbleNotesStore store(m_clock, m_folder->path());
            QVERIFY(store.hasLegacyGeometry());
            store.translateLegacyGeometry(800);
            // With a height of 800 the panel's y becomes 800 - 700 = 100, and x is kept. The
            // ball's 400 is mapped onto itself, so only the panel shows that the flip took place.
            QCOMPARE(*store.panelTopLeft(), QPointF(100, 100));
            QCOMPARE(*store.ballTopLeft(), QPointF(5, 400));
        }
        // The first store is gone by now, so these values come from the file: the translation
        // saves its result itself.
        BubbleNotesStore reread(m_clock, m_folder->path());
        QVERIFY(!reread.hasLegacyGeometry());
        QCOMPARE(*reread.panelTopLeft(), QPointF(100, 100));
        // The second call must do nothing. Flipping again would turn 100 back into 700.
        reread.translateLegacyGeometry(800);
        QCOMPARE(*reread.panelTopLeft(), QPointF(100, 100));
    }

private:
    // A failing QVERIFY returns only from this helper. The test is marked as failed but goes on
    // with whatever file is there.
    void writeFile(const QByteArray& bytes) { QVERIFY(m_folder->write(bytes)); }
    QByteArray readFile() const { return m_folder->read(); }

    // Shared by all tests and never advanced here, so dates taken from it can be compared for
    // equality.
    ManualClock m_clock;
    std::unique_ptr<StoreFolder> m_folder;
};

QTEST_GUILESS_MAIN(TestBubbleNotesStore)
#include "TestBubbleNotesStore.moc"
