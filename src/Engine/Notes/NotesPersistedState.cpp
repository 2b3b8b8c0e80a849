/*
 * Translates the whole shelf state to one JSON object and back. Decoding is strict about types and
 * lenient about values: a wrongly typed key refuses the document, while missing, unknown or
 * out-of-range settings fall back to a default or the nearest limit. It first reads everything,
 * then checks for failure once, and only then fills the state, where the plugins must be settled
 * before the layout and the column count before the notes are filed. Encoding leaves out absent
 * geometry, so it reads back as absent.
 */
#include "Engine/Notes/NotesPersistedState.h"

#include "Engine/Day/DayJsonReader.h"

#include <QJsonArray>
#include <QJsonObject>

#include <algorithm>

namespace {

const QString notesKey = QStringLiteral("notes");
const QString panelXKey = QStringLiteral("panelTopLeftX");
const QString panelYKey = QStringLiteral("panelTopLeftY");
const QString ballXKey = QStringLiteral("ballTopLeftX");
const QString ballYKey = QStringLiteral("ballTopLeftY");
const QString panelVisibleKey = QStringLiteral("panelVisible");
const QString panelCollapsedKey = QStringLiteral("panelCollapsed");
const QString panelWidthKey = QStringLiteral("panelWidth");
const QString panelHeightKey = QStringLiteral("panelHeight");
const QString dayPanelWidthKey = QStringLiteral("dayPanelWidth");
const QString dayPanelHeightKey = QStringLiteral("dayPanelHeight");
const QString noteLayoutKey = QStringLiteral("noteLayout");
const QString pinTopKey = QStringLiteral("pinTop");
const QString showDoneKey = QStringLiteral("showDone");
const QString pluginsEnabledKey = QStringLiteral("pluginsEnabled");
const QString cardColumnsKey = QStringLiteral("cardColumns");
const QString kanbanColumnsKey = QStringLiteral("kanbanColumns");
const QString kanbanColumnNamesKey = QStringLiteral("kanbanColumnNames");
const QString geometryKey = QStringLiteral("geometry");
const QString topLeftGeometry = QStringLiteral("topLeft");

// A number read strictly: present and not a number fails the reader's object.
std::optional<double> number(const QJsonObject& object, const QString& key, bool& failed)
{
    const QJsonValue value = object.value(key);
    // A null counts as a missing key, not as a wrong type. `failed` is only ever set, never reset,
    // so the caller can pass one flag through many reads and test it at the end.
    if (value.isUndefined() || value.isNull())
        return std::nullopt;
    if (!value.isDouble()) {
        failed = true;
        return std::nullopt;
    }
    return value.toDouble();
}

std::optional<QStringList> strings(const QJsonObject& object, const QString& key, bool& failed)
{
    const QJsonValue value = object.value(key);
    if (value.isUndefined() || value.isNull())
        return std::nullopt;
    if (!value.isArray()) {
        failed = true;
        return std::nullopt;
    }
    QStringList list;
    for (const QJsonValue& item : value.toArray()) {
        // One item that is not a string fails the whole list; it is not skipped.
        if (!item.isString()) {
            failed = true;
            return std::nullopt;
        }
        list.append(item.toString());
    }
    return list;
}

std::optional<QPointF> point(const std::optional<double>& x, const std::optional<double>& y)
{
    // Half a position is no position: an x without its y is dropped, without failing the document.
    if (!x || !y)
        return std::nullopt;
    return QPointF(*x, *y);
}

std::optional<QSizeF> size(const std::optional<double>& width, const std::optional<double>& height)
{
    // A zero or negative side makes the size absent, which leaves the rest of the document usable.
    if (!width || !height || *width <= 0 || *height <= 0)
        return std::nullopt;
    return QSizeF(*width, *height);
}

} // namespace

std::optional<NotesPersistedState> NotesPersistedState::decode(const QJsonDocument& document)
{
    if (!document.isObject())
        return std::nullopt;
    const QJsonObject object = document.object();
    const QJsonValue notesValue = object.value(notesKey);
    // The notes array is the one key that must be present; an empty array will do.
    if (!notesValue.isArray())
        return std::nullopt;
    NotesPersistedState state;
    for (const QJsonValue& value : notesValue.toArray()) {
        const auto note = BubbleNote::fromJson(value);
        // One unreadable note refuses the whole document. Skipping it would let the next save
        // write the file without that note.
        if (!note)
            return std::nullopt;
        state.notes.append(*note);
    }

    bool failed = false;
    const auto panelX = number(object, panelXKey, failed);
    const auto panelY = number(object, panelYKey, failed);
    const auto ballX = number(object, ballXKey, failed);
    const auto ballY = number(object, ballYKey, failed);
    const auto panelWidth = number(object, panelWidthKey, failed);
    const auto panelHeight = number(object, panelHeightKey, failed);
    const auto dayWidth = number(object, dayPanelWidthKey, failed);
    const auto dayHeight = number(object, dayPanelHeightKey, failed);
    const auto pluginNames = strings(object, pluginsEnabledKey, failed);
    const auto columnNames = strings(object, kanbanColumnNamesKey, failed);
    DayJsonReader reader(object);
    const auto panelVisible = reader.boolean(panelVisibleKey);
    const auto panelCollapsed = reader.boolean(panelCollapsedKey);
    const auto layoutText = reader.string(noteLayoutKey);
    const auto pinTop = reader.boolean(pinTopKey);
    const auto showDone = reader.boolean(showDoneKey);
    const auto cardColumns = reader.integer(cardColumnsKey);
    const auto kanbanColumns = reader.integer(kanbanColumnsKey);
    const auto geometry = reader.string(geometryKey);
    // Two records of failure are joined here: the flag for numbers and lists, and the reader's own
    // for the other types.
    if (failed || reader.failed())
        return std::nullopt;

    // Without a stored value the panel shows exactly when there are notes to show.
    state.panelVisible = panelVisible.value_or(!state.notes.isEmpty());
    state.panelCollapsed = panelCollapsed.value_or(false);
    state.panelTopLeft = point(panelX, panelY);
    state.ballTopLeft = point(ballX, ballY);
    state.panelSize = size(panelWidth, panelHeight);
    state.dayPanelSize = size(dayWidth, dayHeight);
    // An unknown layout name gives rows, whereas a layout that is not a string was refused above.
    state.noteLayout = layoutText ? BubbleNoteLayouts::fromString(*layoutText).value_or(BubbleNoteLayout::rows)
                                  : BubbleNoteLayout::rows;
    state.pinTop = pinTop.value_or(false);
    state.showDone = showDone.value_or(true);

    NotesPluginConfig& plugins = state.plugins;
    // A missing list and an empty one differ. An empty list enables nothing; a missing one enables
    // the plugin of the stored layout, which would otherwise be reset to rows below. Unknown names
    // in the list are passed over.
    if (pluginNames) {
        for (const QString& name : *pluginNames) {
            if (const auto plugin = NotesPlugins::fromString(name))
                plugins.enabled.insert(*plugin);
        }
    } else if (const auto plugin = NotesPlugins::pluginOf(state.noteLayout)) {
        plugins.enabled.insert(*plugin);
    }
    // The clamp runs on 64 bits before the narrowing to int, so a huge stored number ends at the
    // maximum instead of wrapping.
    plugins.cardColumns = int(std::clamp<qint64>(cardColumns.value_or(NotesPluginConfig::defaultCardColumns),
        NotesPluginConfig::minCardColumns, NotesPluginConfig::maxCardColumns));
    plugins.kanbanColumns = int(std::clamp<qint64>(kanbanColumns.value_or(NotesPluginConfig::defaultKanbanColumns),
        NotesPluginConfig::minKanbanColumns, NotesPluginConfig::maxKanbanColumns));
    plugins.kanbanColumnNames = columnNames.value_or(QStringList());

    // This has to follow the filling of the enabled set, since it drops a layout whose plugin is
    // unavailable or switched off.
    if (const auto plugin = NotesPlugins::pluginOf(state.noteLayout)) {
        if (!NotesPlugins::isAvailable(*plugin) || !plugins.enabled.contains(*plugin))
            state.noteLayout = BubbleNoteLayout::rows;
    }
    // Filing uses the clamped column count, so a done note stored in column 2 of a board that now
    // has 4 columns moves to 3.
    for (BubbleNote& note : state.notes)
        note.fileUnderDoneColumn(plugins.kanbanColumns);
    // An absent `geometry` also compares unequal to the marker, so a file with a position and no
    // marker counts as legacy. Without any position there is nothing to convert, and the flag
    // stays false.
    state.legacyGeometry = (state.panelTopLeft || state.ballTopLeft) && geometry != topLeftGeometry;
    return state;
}

QJsonDocument NotesPersistedState::encode() const
{
    QJsonArray notesArray;
    for (const BubbleNote& note : notes)
        notesArray.append(note.toJson());
    QJsonObject object {{notesKey, notesArray}};
    // Both coordinates are written together, as point() needs the pair.
    if (panelTopLeft) {
        object.insert(panelXKey, panelTopLeft->x());
        object.insert(panelYKey, panelTopLeft->y());
    }
    if (ballTopLeft) {
        object.insert(ballXKey, ballTopLeft->x());
        object.insert(ballYKey, ballTopLeft->y());
    }
    object.insert(panelVisibleKey, panelVisible);
    object.insert(panelCollapsedKey, panelCollapsed);
    if (panelSize) {
        object.insert(panelWidthKey, panelSize->width());
        object.insert(panelHeightKey, panelSize->height());
    }
    if (dayPanelSize) {
        object.insert(dayPanelWidthKey, dayPanelSize->width());
        object.insert(dayPanelHeightKey, dayPanelSize->height());
    }
    object.insert(noteLayoutKey, BubbleNoteLayouts::toString(noteLayout));
    object.insert(pinTopKey, pinTop);
    object.insert(showDoneKey, showDone);
    object.insert(pluginsEnabledKey, QJsonArray::fromStringList(plugins.enabledNames()));
    object.insert(cardColumnsKey, plugins.cardColumns);
    object.insert(kanbanColumnsKey, plugins.kanbanColumns);
    object.insert(kanbanColumnNamesKey, QJsonArray::fromStringList(plugins.kanbanColumnNames));
    // The marker is held back while the points are still in the old origin. A save before
    // translateLegacyGeometry() therefore loads as legacy again and is still converted later.
    if ((panelTopLeft || ballTopLeft) && !legacyGeometry)
        object.insert(geometryKey, topLeftGeometry);
    return QJsonDocument(object);
}

bool NotesPersistedState::isEmpty() const
{
    // Visibility, collapsing, pinTop and showDone are not looked at, so they alone do not keep a
    // file. A new field that must survive without notes has to be added to this test.
    return notes.isEmpty() && !panelTopLeft && !ballTopLeft && !panelSize && !dayPanelSize
        && noteLayout == BubbleNoteLayout::rows && plugins == NotesPluginConfig();
}
