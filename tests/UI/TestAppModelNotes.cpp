/*
 * Checks that the application model's copies of notes, goals and day data match the stores behind
 * them, that its change signals fire only when a copy really differs, and how a note's picture is
 * looked up, shown and copied. The fixture is rebuilt around each test, and its temporary folder
 * holds the JSON files for the goals and day stores. Those files are written before the stores or
 * the model are made, so the values are there to be loaded. Later changes are made on the stores
 * directly, and the tests watch what arrives at the model through its signals and getters.
 */
#include "Platform/Foundation/JsonCoding.h"
#include "UI/AppModelFixture.h"

#include <QBuffer>
#include <QFile>
#include <QImageWriter>
#include <QJsonArray>
#include <QJsonObject>
#include <QSignalSpy>
#include <QTest>

namespace {

// Fixed, because the goal written to goals.json and the later log call must name the same goal.
const QUuid goalID = QUuid::fromString(QStringLiteral("{6f1c2b3a-0000-4000-8000-00000000a001}"));

// Encodes a plain image in memory. The caller picks the size, so a test can recognise the picture
// later by its dimensions alone.
QByteArray pngBytes(QSize size)
{
    QImage image(size, QImage::Format_ARGB32);
    // A newly made QImage has uninitialised pixels, so it is filled before it is encoded.
    image.fill(Qt::blue);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

} // namespace

// The notes, goals and day mirrors of the application model and its note actions.
class TestAppModelNotes : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<AppModelFixture> m_f;

    // QVERIFY returns from this helper only: a failed open marks the test as failed, but the
    // caller carries on. The file is closed when it goes out of scope, which flushes the bytes
    // before a store reads them.
    void writeFile(const QString& name, const QJsonObject& object)
    {
        QFile file(QDir(m_f->dir.path()).filePath(name));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(QJsonDocument(object).toJson());
    }

    void writeGoalsAndDay()
    {
        const QJsonObject goal {{"id", JsonCoding::encodeUuid(goalID)}, {"title", QStringLiteral("Stretch")},
            {"target", 1}, {"createdOn", QStringLiteral("2000-01-01")}};
        // Hour 6 differs from the 4 that the model reports when nothing is stored, so a mirror
        // that ignored the file would be noticed.
        writeFile(QStringLiteral("goals.json"),
            QJsonObject {{"goals", QJsonArray {goal}}, {"entries", QJsonArray {}}, {"dayStartHour", 6}});
        // The stored word "long" has to come back as DayStore::FocusRhythm::long_, again different
        // from the standard rhythm expected without a file.
        writeFile(QStringLiteral("day.json"),
            QJsonObject {{"routines", QJsonArray {QJsonObject {{"title", QStringLiteral("Nap")}}}},
                {"routinesEdited", true}, {"focusRhythm", QStringLiteral("long")}});
    }

private Q_SLOTS:
    // Qt Test runs this before each data row too, so rows share no files, stores or model.
    void init() { m_f = std::make_unique<AppModelFixture>(); }
    void cleanup() { m_f.reset(); }

    void mirrorsReadTheStores_data()
    {
        QTest::addColumn<bool>("filled");
        QTest::newRow("nothing stored") << false;
        QTest::newRow("notes, goals and day stored") << true;
    }

    void mirrorsReadTheStores()
    {
        QFETCH(bool, filled);
        if (filled)
            writeGoalsAndDay();
        // The stores are made and filled before the model exists. It therefore has to read the
        // present values when it is built and cannot rely on change signals it was not there to
        // receive.
        m_f->makeStores();
        BubbleNotesStore& notes = *m_f->notes;
        if (filled) {
            notes.addNote(QStringLiteral("Buy oat milk"), QStringLiteral("org.gnome.TextEditor"), std::nullopt);
            notes.addNote(QStringLiteral("Call the bakery"), std::nullopt, std::nullopt);
            notes.setPanelVisible(true);
            notes.setPanelCollapsed(true);
            notes.setPlugin(NotesPlugin::cards, true);
            notes.setNoteLayout(BubbleNoteLayout::cards);
            notes.setCardColumns(3);
        }
        const AppModel& model = m_f->makeModel();
        QCOMPARE(model.bubbleNotes(), notes.notes());
        QCOMPARE(model.bubbleNotesVisible(), filled);
        QCOMPARE(model.bubbleNotesCollapsed(), filled);
        QCOMPARE(model.notesLayout(), filled ? BubbleNoteLayout::cards : BubbleNoteLayout::rows);
        QCOMPARE(model.notesPlugins(), notes.plugins());
        QCOMPARE(model.notesPlugins().cardColumns, filled ? 3 : 2);
        // Neither row touches the kanban columns, so 3 is expected both times, while the card
        // columns go from 2 to 3.
        QCOMPARE(model.notesPlugins().kanbanColumns, 3);
        QCOMPARE(model.notesPlugins().enabled, filled ? QSet<NotesPlugin> {NotesPlugin::cards} : QSet<NotesPlugin> {});
        QCOMPARE(model.goals(), m_f->goals->goals());
        QCOMPARE(model.goals().size(), filled ? 1 : 0);
        QCOMPARE(model.goalDayStartHour(), filled ? 6 : 4);
        QCOMPARE(model.dayRoutines(), m_f->day->routines());
        QCOMPARE(model.dayFocusRhythm(), filled ? DayStore::FocusRhythm::long_ : DayStore::FocusRhythm::standard);
    }

    // A change made to the notes store by anyone reaches the model without a call to it.
    void notesStoreChangesReachTheModel()
    {
        AppModel& model = m_f->makeModel();
        BubbleNotesStore& notes = *m_f->notes;
        // The spies are attached once the model exists, so signals sent while it was being built
        // are not counted.
        QSignalSpy notesSpy(&model, &AppModel::bubbleNotesChanged);
        QSignalSpy visibleSpy(&model, &AppModel::bubbleNotesVisibleChanged);
        QSignalSpy collapsedSpy(&model, &AppModel::bubbleNotesCollapsedChanged);
        QSignalSpy layoutSpy(&model, &AppModel::notesLayoutChanged);
        QSignalSpy pluginsSpy(&model, &AppModel::notesPluginsChanged);

        notes.addNote(QStringLiteral("Draft the agenda"), std::nullopt, std::nullopt);
        QCOMPARE(notesSpy.count(), 1);
        QCOMPARE(model.bubbleNotes(), notes.notes());
        notes.setPanelVisible(true);
        QCOMPARE(visibleSpy.count(), 1);
        QVERIFY(model.bubbleNotesVisible());
        notes.setPanelCollapsed(true);
        QCOMPARE(collapsedSpy.count(), 1);
        QVERIFY(model.bubbleNotesCollapsed());
        notes.setPlugin(NotesPlugin::cards, true);
        QCOMPARE(pluginsSpy.count(), 1);
        QCOMPARE(model.notesPlugins().enabled, QSet<NotesPlugin> {NotesPlugin::cards});
        notes.setNoteLayout(BubbleNoteLayout::cards);
        QCOMPARE(layoutSpy.count(), 1);
        QCOMPARE(model.notesLayout(), BubbleNoteLayout::cards);
        // The column count is part of the plugins value, so this raises the plugins count from 1
        // to 2. The layout change just before added nothing to it.
        notes.setCardColumns(4);
        QCOMPARE(pluginsSpy.count(), 2);
        QCOMPARE(model.notesPlugins().cardColumns, 4);
        // The list signal stands at 2, one for the add and one for this removal, so the panel,
        // plugin and layout changes in between did not set it off.
        notes.remove(notes.notes().first().id);
        QCOMPARE(notesSpy.count(), 2);
        QVERIFY(model.bubbleNotes().isEmpty());
        // A store change that changes nothing announces nothing.
        notes.setPanelVisible(true);
        QCOMPARE(visibleSpy.count(), 1);
    }

    // The goals and day stores announce every save; only a changed mirror is published.
    void storeSavesThatChangeNoMirrorAnnounceNothing()
    {
        // The goal has to be in the file before the model is made, because log is given its id
        // below and must succeed.
        writeGoalsAndDay();
        AppModel& model = m_f->makeModel();
        QSignalSpy goalsSpy(&model, &AppModel::goalsChanged);
        QSignalSpy hourSpy(&model, &AppModel::goalDayStartHourChanged);
        QSignalSpy routinesSpy(&model, &AppModel::dayRoutinesChanged);
        QSignalSpy rhythmSpy(&model, &AppModel::dayFocusRhythmChanged);
        // These two watch the stores themselves. Without them the zero counts on the model would
        // also pass if nothing had been saved.
        QSignalSpy goalsSaved(m_f->goals.get(), &DailyGoalsStore::didChange);
        QSignalSpy dayChanged(m_f->day.get(), &DayStore::didChange);

        // Neither the logged amount nor the new block alters the goal list, the start hour, the
        // routines or the rhythm, so all four model signals stay silent.
        QVERIFY(m_f->goals->log(goalID, 1));
        m_f->day->addBlock(TimeBlock::make(m_f->goals->today(), 600, 30, QStringLiteral("Write")));
        QCOMPARE(goalsSaved.count(), 1);
        QCOMPARE(dayChanged.count(), 1);
        QCOMPARE(goalsSpy.count(), 0);
        QCOMPARE(hourSpy.count(), 0);
        QCOMPARE(routinesSpy.count(), 0);
        QCOMPARE(rhythmSpy.count(), 0);
        QCOMPARE(model.dayRoutines(), m_f->day->routines());
    }

    // A note's image is only ever a bare file name inside the image folder.
    void noteImages_data()
    {
        // name is what the note carries, and fileAt is where the bytes are written, relative to
        // the image folder; an empty fileAt writes no file. A null name leaves the note without an
        // image name, while an empty one sets it to an empty string.
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("fileAt");
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("isImage");

        const QByteArray png = pngBytes({6, 4});
        QTest::newRow("image") << "a.png"
                               << "a.png" << png << "Whiteboard" << true;
        QTest::newRow("image without caption") << "a.png"
                                               << "a.png" << png << "" << true;
        // The file exists, but outside the image folder.
        QTest::newRow("separator") << "../outside.png"
                                   << "../outside.png" << png << "Caption" << false;
        QTest::newRow("dot") << "."
                             << "" << QByteArray() << "Caption" << false;
        QTest::newRow("dot dot") << ".."
                                 << "" << QByteArray() << "Caption" << false;
        QTest::newRow("empty name") << ""
                                    << "" << QByteArray() << "Caption" << false;
        QTest::newRow("missing file") << "gone.png"
                                      << "" << QByteArray() << "Caption" << false;
        // The name is acceptable and the file exists, but its bytes do not decode, so the note is
        // treated as text and its caption is what gets copied.
        QTest::newRow("not an image") << "a.png"
                                      << "a.png" << QByteArray("hello") << "Caption" << false;
        QTest::newRow("text note") << QString() << "" << QByteArray() << "Buy oat milk" << false;
        QTest::newRow("empty text note") << QString() << "" << QByteArray() << "" << false;
    }

    // Sends one note through lookup, display and copy, which must agree on whether it has a usable
    // image.
    void noteImages()
    {
        QFETCH(QString, name);
        QFETCH(QString, fileAt);
        QFETCH(QByteArray, bytes);
        QFETCH(QString, text);
        QFETCH(bool, isImage);
        AppModel& model = m_f->makeModel();
        const QDir images(m_f->notes->imageFolder());
        // QFile creates no folders, so the image folder must exist before a file can be opened in
        // it.
        QVERIFY(QDir().mkpath(images.path()));
        if (!fileAt.isEmpty()) {
            // The file object lives only in this block, so it is flushed and closed before the
            // model reads the image.
            QFile file(images.filePath(fileAt));
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(bytes);
        }
        BubbleNote note;
        note.id = QUuid::createUuid();
        note.text = text;
        // Testing for null and not for empty keeps the "empty name" row different from the text
        // notes.
        if (!name.isNull())
            note.imageFileName = name;
        // Earlier content is put on the pasteboard so that the checks below can tell a replaced
        // pasteboard from an untouched one.
        m_f->pasteboard.setString(QStringLiteral("earlier copy"), false);

        QCOMPARE(model.bubbleNoteImage(note).isNull(), !isImage);
        if (isImage)
            QCOMPARE(model.bubbleNoteImage(note).size(), QSize(6, 4));

        model.showBubbleNoteImage(note);
        QCOMPARE(m_f->shownImages.size(), isImage ? 1 : 0);
        if (isImage) {
            QCOMPARE(m_f->shownImages.first().size, QSize(6, 4));
            QCOMPARE(m_f->shownImages.first().path, images.filePath(name));
            QCOMPARE(m_f->shownImages.first().caption, text);
        }

        model.copyBubbleNote(note);
        const QMap<QString, QByteArray> copied = m_f->pasteboard.contents();
        if (isImage) {
            // The PNG entry must equal the file byte for byte.
            QCOMPARE(copied.value(QStringLiteral("image/png")), bytes);
            // Whether Qt can write TIFF depends on the installed image plugins, so the expectation
            // is asked from Qt at run time.
            QCOMPARE(
                copied.contains(QStringLiteral("image/tiff")), QImageWriter::supportedImageFormats().contains("tiff"));
            // The caption goes to the viewer but is not copied along with the picture.
            QVERIFY(!copied.contains(QStringLiteral("text/plain")));
        } else if (!text.isEmpty()) {
            QCOMPARE(m_f->pasteboard.string(), std::optional<QString>(text));
            QCOMPARE(copied.size(), 1);
        } else {
            // The earlier copy is gone all the same.
            QVERIFY(copied.isEmpty());
        }
    }
};

// A core application is enough here, since QImage works without a GUI application and no window is
// opened.
QTEST_GUILESS_MAIN(TestAppModelNotes)
#include "TestAppModelNotes.moc"
