/*
 * Holds the notes shelf's state in memory and mirrors it to disk. A typical setter compares with
 * the current value, changes m_state, emits its signal and then calls save(), which writes the
 * whole state again. Image notes also own a PNG file, written before the note enters the list and
 * deleted after it has left. Signals go out before the write, except layoutDidChange(), which
 * follows it.
 */
#include "Engine/Notes/BubbleNotesStore.h"

#include "Engine/Notes/NoteImageFile.h"
#include "Platform/Foundation/Clock.h"
#include "Platform/Foundation/JsonCoding.h"
#include "Platform/Foundation/Log.h"
#include "Platform/Foundation/Text.h"

#include <QDir>
#include <QFile>

#include <algorithm>

BubbleNotesStore::BubbleNotesStore(Clock& clock, const QString& folder, QObject* parent)
    : QObject(parent)
    , m_clock(clock)
    , m_file(QDir(folder).filePath(QStringLiteral("notes.json")))
    , m_imageFolder(QDir(folder).filePath(QStringLiteral("note-images")))
{
    QDir().mkpath(folder);
    JsonFile::removeInterruptedWrites(m_imageFolder, QStringLiteral("*.png"));
    m_file.setOnProblemChanged([this] { Q_EMIT fileProblemChanged(); });
    // m_state is replaced only by a document that decoded completely; otherwise the defaults stay
    // and the false result tells the file that its content was not usable.
    m_file.load([this](const QJsonDocument& document) {
        const std::optional<NotesPersistedState> state = NotesPersistedState::decode(document);
        if (state)
            m_state = *state;
        return state.has_value();
    });
}

BubbleNotesStore::~BubbleNotesStore() = default;

// The pointer leads into the list itself, so it must not be kept across anything that adds or
// removes notes.
BubbleNote* BubbleNotesStore::find(const QUuid& id)
{
    for (BubbleNote& note : m_state.notes) {
        if (note.id == id)
            return &note;
    }
    return nullptr;
}

void BubbleNotesStore::insertAtFront(const BubbleNote& note)
{
    m_state.notes.prepend(note);
    Q_EMIT notesChanged();
    save();
}

std::optional<BubbleNote> BubbleNotesStore::addNote(
    const QString& text, const std::optional<QString>& appBundleID, const std::optional<QString>& appName)
{
    const QString trimmed = Text::trimmedWhitespaceAndNewlines(text);
    if (trimmed.isEmpty())
        return std::nullopt;
    BubbleNote note;
    note.id = QUuid::createUuid();
    note.text = trimmed;
    note.date = m_clock.now();
    note.appBundleID = appBundleID;
    note.appName = appName;
    insertAtFront(note);
    return note;
}

std::optional<BubbleNote> BubbleNotesStore::addImageNote(const QByteArray& png, const QString& caption,
    const std::optional<QString>& appBundleID, const std::optional<QString>& appName)
{
    if (png.isEmpty())
        return std::nullopt;
    // The id is made before the note because it also names the file: lower case, without braces,
    // plus ".png".
    const QUuid id = QUuid::createUuid();
    const QString fileName = id.toString(QUuid::WithoutBraces).toLower() + QStringLiteral(".png");
    QString error;
    // An empty `error` is the sign of success for both steps. Writing the image before the note
    // exists means that a failure leaves no note pointing at a missing file.
    if (!QDir().mkpath(m_imageFolder))
        error = QStringLiteral("the folder %1 could not be created").arg(m_imageFolder);
    else
        JsonFile::writeAtomically(
            QDir(m_imageFolder).filePath(fileName), png, QFileDevice::ReadOwner | QFileDevice::WriteOwner, &error);
    if (!error.isEmpty()) {
        mlog(QStringLiteral("could not save dropped note image: ") + error);
        return std::nullopt;
    }
    BubbleNote note;
    note.id = id;
    // Unlike the text of addNote(), a caption may be blank, since the image alone makes the note.
    note.text = Text::trimmedWhitespaceAndNewlines(caption);
    note.date = m_clock.now();
    note.appBundleID = appBundleID;
    note.appName = appName;
    note.imageFileName = fileName;
    insertAtFront(note);
    return note;
}

void BubbleNotesStore::setText(const QUuid& id, const QString& text)
{
    BubbleNote* note = find(id);
    const QString trimmed = Text::trimmedWhitespaceAndNewlines(text);
    // Blank text keeps the old text instead of clearing it, and text that differs only in its
    // outer whitespace counts as unchanged.
    if (!note || trimmed.isEmpty() || trimmed == note->text)
        return;
    note->text = trimmed;
    Q_EMIT notesChanged();
    save();
}

void BubbleNotesStore::setDone(const QUuid& id, bool done)
{
    BubbleNote* note = find(id);
    if (!note || note->done == done)
        return;
    note->done = done;
    Q_EMIT notesChanged();
    // The old column is kept to tell whether filing moved the note. With 3 columns, reopening a
    // note in column 2 moves it to 1 and signals again, while reopening one in column 0 does not.
    // Listeners to the first signal see the new flag with the old column.
    const qint64 column = note->columnIndex;
    note->fileUnderDoneColumn(m_state.plugins.kanbanColumns);
    if (done || column != note->columnIndex)
        Q_EMIT notesChanged();
    save();
}

void BubbleNotesStore::setPinned(const QUuid& id, bool pinned)
{
    BubbleNote* note = find(id);
    if (!note || note->pinned == pinned)
        return;
    note->pinned = pinned;
    Q_EMIT notesChanged();
    save();
}

void BubbleNotesStore::setColumn(const QUuid& id, qint64 column)
{
    // With 3 columns, a request for 7 becomes 2 and marks the note done, and one for -1 becomes 0
    // and marks it open.
    const qint64 last = std::max(m_state.plugins.kanbanColumns, 1) - 1;
    const qint64 target = std::clamp<qint64>(column, 0, last);
    const bool done = target == last;
    BubbleNote* note = find(id);
    // The flag is compared too, so a note already in the right column still gets a flag that does
    // not match corrected.
    if (!note || (note->columnIndex == target && note->done == done))
        return;
    note->columnIndex = target;
    Q_EMIT notesChanged();
    note->done = done;
    Q_EMIT notesChanged();
    save();
}

std::optional<QString> BubbleNotesStore::imageURL(const BubbleNote& note) const
{
    return NoteImageFile::location(m_imageFolder, note.imageFileName);
}

void BubbleNotesStore::deleteImages(const QList<BubbleNote>& notes) const
{
    for (const BubbleNote& note : notes) {
        if (const auto path = imageURL(note))
            QFile::remove(*path);
    }
}

void BubbleNotesStore::remove(const QUuid& id)
{
    // The list is split in two rather than searched with find(), which stops at the first match.
    // The removed copies keep the image names for the deletion after the list was replaced.
    QList<BubbleNote> removed;
    QList<BubbleNote> kept;
    for (const BubbleNote& note : std::as_const(m_state.notes))
        (note.id == id ? removed : kept).append(note);
    if (removed.isEmpty())
        return;
    m_state.notes = kept;
    Q_EMIT notesChanged();
    deleteImages(removed);
    save();
}

void BubbleNotesStore::removeAll()
{
    // This copy is what still names the image files once the list is cleared.
    const QList<BubbleNote> removed = m_state.notes;
    m_state.notes.clear();
    Q_EMIT notesChanged();
    deleteImages(removed);
    // Only an empty folder goes: images of a notes file that was moved aside stay with it.
    QDir().rmdir(m_imageFolder);
    save();
}

void BubbleNotesStore::setPanelVisible(bool visible)
{
    if (m_state.panelVisible == visible)
        return;
    m_state.panelVisible = visible;
    Q_EMIT panelVisibleChanged(visible);
    save();
}

void BubbleNotesStore::setPanelCollapsed(bool collapsed)
{
    if (m_state.panelCollapsed == collapsed)
        return;
    m_state.panelCollapsed = collapsed;
    Q_EMIT panelCollapsedChanged(collapsed);
    save();
}

void BubbleNotesStore::setPanelTopLeft(const QPointF& point)
{
    // The geometry setters save without a signal.
    if (m_state.panelTopLeft == point)
        return;
    m_state.panelTopLeft = point;
    save();
}

void BubbleNotesStore::setBallTopLeft(const QPointF& point)
{
    if (m_state.ballTopLeft == point)
        return;
    m_state.ballTopLeft = point;
    save();
}

void BubbleNotesStore::setPanelSize(const std::optional<QSizeF>& size)
{
    // An absent size is a value like any other here: setting it drops the stored size.
    if (m_state.panelSize == size)
        return;
    m_state.panelSize = size;
    save();
}

void BubbleNotesStore::setDayPanelSize(const std::optional<QSizeF>& size)
{
    if (m_state.dayPanelSize == size)
        return;
    m_state.dayPanelSize = size;
    save();
}

void BubbleNotesStore::togglePinTop()
{
    m_state.pinTop = !m_state.pinTop;
    save();
}

void BubbleNotesStore::toggleShowDone()
{
    m_state.showDone = !m_state.showDone;
    save();
}

void BubbleNotesStore::translateLegacyGeometry(double originScreenHeight)
{
    if (!m_state.legacyGeometry)
        return;
    // Only y is flipped: on a screen 1080 high, a y of 900 from the bottom becomes 180 from the
    // top. An absent point stays absent.
    const auto flipped = [originScreenHeight](const std::optional<QPointF>& point) -> std::optional<QPointF> {
        if (!point)
            return std::nullopt;
        return QPointF(point->x(), originScreenHeight - point->y());
    };
    m_state.panelTopLeft = flipped(m_state.panelTopLeft);
    m_state.ballTopLeft = flipped(m_state.ballTopLeft);
    // Clearing the flag stops a second call from flipping the points back, and lets encode() mark
    // the file as top-left. It has to happen before save().
    m_state.legacyGeometry = false;
    save();
}

bool BubbleNotesStore::isLayoutAvailable(BubbleNoteLayout layout) const
{
    const auto plugin = NotesPlugins::pluginOf(layout);
    // A layout that belongs to no plugin can be chosen at any time; the others need their plugin
    // both available and enabled.
    return !plugin || (NotesPlugins::isAvailable(*plugin) && m_state.plugins.enabled.contains(*plugin));
}

void BubbleNotesStore::setNoteLayout(BubbleNoteLayout layout)
{
    if (layout == m_state.noteLayout || !isLayoutAvailable(layout))
        return;
    m_state.noteLayout = layout;
    Q_EMIT noteLayoutChanged(layout);
    save();
    Q_EMIT layoutDidChange();
}

void BubbleNotesStore::setPlugin(NotesPlugin plugin, bool enabled)
{
    if (!NotesPlugins::isAvailable(plugin) || m_state.plugins.enabled.contains(plugin) == enabled)
        return;
    const auto pluginLayout = NotesPlugins::layoutOf(plugin);
    // The layout to end with is worked out in a local first: enabling a layout plugin switches to
    // its layout, and disabling the one in use falls back to rows. m_state takes it only after
    // pluginsChanged(), so listeners to that signal still read the old layout.
    BubbleNoteLayout layout = m_state.noteLayout;
    if (enabled) {
        m_state.plugins.enabled.insert(plugin);
        if (pluginLayout)
            layout = *pluginLayout;
    } else {
        m_state.plugins.enabled.remove(plugin);
        if (pluginLayout && layout == *pluginLayout)
            layout = BubbleNoteLayout::rows;
    }
    Q_EMIT pluginsChanged();
    if (layout != m_state.noteLayout) {
        m_state.noteLayout = layout;
        Q_EMIT noteLayoutChanged(layout);
    }
    save();
    // Sent even when the layout stayed the same, since the set of plugins did change.
    Q_EMIT layoutDidChange();
}

void BubbleNotesStore::setCardColumns(int columns)
{
    // Clamping before the comparison makes a request beyond the limit a no-op when the limit is
    // already set.
    const int clamped = std::clamp(columns, NotesPluginConfig::minCardColumns, NotesPluginConfig::maxCardColumns);
    if (clamped == m_state.plugins.cardColumns)
        return;
    m_state.plugins.cardColumns = clamped;
    Q_EMIT pluginsChanged();
    save();
    Q_EMIT layoutDidChange();
}

void BubbleNotesStore::save()
{
    // A state with nothing worth keeping is stored as no file at all, which loads as the defaults.
    if (m_state.isEmpty()) {
        m_file.remove();
        return;
    }
    // A failed write keeps the old file (and says so); the state in memory stays authoritative.
    m_file.write(JsonCoding::compact(m_state.encode()));
}

void BubbleNotesStore::saveIfBehind()
{
    // Does nothing after a successful write, so it can be called at any time without rewriting the
    // file.
    if (m_file.isBehind())
        save();
}
