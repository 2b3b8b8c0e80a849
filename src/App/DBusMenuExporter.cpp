/*
 * Publishes a QMenu as a D-Bus object so that another process can draw it and send back clicks.
 * Actions get numeric ids as the layout is walked, and two tables map between action and id; later
 * requests find their action through them, with 0 standing for the root menu. An event filter on
 * the menus notices changes and gathers them into one signal with a new revision, upon which the
 * host can ask for the layout again.
 */
#include "App/DBusMenuExporter.h"

#include <QAction>
#include <QActionGroup>
#include <QEvent>
#include <QKeySequence>
#include <QMenu>
#include <QTimer>

namespace {

// A key sequence's first chord as dbusmenu's list of key names, such as ["Control", "q"].
QStringList shortcutKeys(const QKeySequence& sequence)
{
    // An empty list makes properties() leave the shortcut out.
    if (sequence.isEmpty())
        return {};
    const QKeyCombination chord = sequence[0];
    QStringList keys;
    const Qt::KeyboardModifiers modifiers = chord.keyboardModifiers();
    if (modifiers & Qt::ControlModifier)
        keys << QStringLiteral("Control");
    if (modifiers & Qt::AltModifier)
        keys << QStringLiteral("Alt");
    if (modifiers & Qt::ShiftModifier)
        keys << QStringLiteral("Shift");
    if (modifiers & Qt::MetaModifier)
        keys << QStringLiteral("Super");
    // The key is turned into text without its modifiers, which are already in the list:
    // Ctrl+Shift+Q gives `Control`, `Shift`, `q`.
    keys << QKeySequence(chord.key()).toString().toLower();
    return keys;
}

} // namespace

// The menu becomes the parent and so deletes the exporter; the destructor uses only the bus, as
// the menu is then already being torn down. The D-Bus types are registered before the object,
// whose slots use them.
DBusMenuExporter::DBusMenuExporter(QMenu& menu, QDBusConnection bus, const QString& path)
    : QObject(&menu)
    , m_menu(menu)
    , m_bus(std::move(bus))
    , m_path(path)
{
    StatusNotifierTypes::registerTypes();
    m_menu.installEventFilter(this);
    m_bus.registerObject(m_path, this,
        QDBusConnection::ExportAllSlots | QDBusConnection::ExportAllSignals | QDBusConnection::ExportAllProperties);
}

DBusMenuExporter::~DBusMenuExporter()
{
    m_bus.unregisterObject(m_path);
}

// `&Quit`, a tab and `Ctrl+Q` become `_Quit`; `Save && exit` becomes `Save & exit`; `a_b` becomes
// `a__b`, so that its underscore is not taken for a mnemonic.
QString DBusMenuExporter::label(const QString& actionText)
{
    const QString text = actionText.section(QLatin1Char('\t'), 0, 0);
    QString result;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (c == QLatin1Char('_')) {
            result += QStringLiteral("__");
        } else if (c == QLatin1Char('&')) {
            // "&&" is a literal ampersand; "&x" marks x as the mnemonic.
            if (i + 1 < text.size() && text[i + 1] == QLatin1Char('&')) {
                result += QLatin1Char('&');
                ++i;
            } else {
                result += QLatin1Char('_');
            }
        } else {
            result += c;
        }
    }
    return result;
}

// Qt sends the return value as the first reply value and the reference parameter as the second, so
// the revision precedes the layout. The host gets every property that is set, whichever names it
// asked for.
uint DBusMenuExporter::GetLayout(
    int parentId, int recursionDepth, const QStringList&, StatusNotifierTypes::MenuLayoutItem& layout)
{
    layout = layoutOf(parentId, menuOf(parentId), recursionDepth);
    return m_revision;
}

QList<StatusNotifierTypes::MenuItemProperties> DBusMenuExporter::GetGroupProperties(
    const QList<int>& ids, const QStringList&)
{
    QList<StatusNotifierTypes::MenuItemProperties> result;
    for (const int id : ids) {
        // Ids that were never given out, or whose action is gone, are left out of the reply.
        if (id == 0 || m_actions.value(id))
            result.append({id, properties(id)});
    }
    return result;
}

QDBusVariant DBusMenuExporter::GetProperty(int id, const QString& name)
{
    return QDBusVariant(properties(id).value(name));
}

// The timer has the action as its context, so a click on an action deleted in the meantime does
// nothing. `opened` refreshes submenus here; the root is refreshed through AboutToShow().
void DBusMenuExporter::Event(int id, const QString& eventId, const QDBusVariant&, uint)
{
    if (eventId == QLatin1String("clicked")) {
        // After the reply: the action may open a window or start a recording.
        if (QAction* action = m_actions.value(id))
            QTimer::singleShot(0, action, &QAction::trigger);
    } else if (eventId == QLatin1String("opened") && id != 0) {
        if (QMenu* menu = menuOf(id))
            Q_EMIT menu->aboutToShow();
    }
}

bool DBusMenuExporter::AboutToShow(int id)
{
    QMenu* menu = menuOf(id);
    if (!menu)
        return false;
    // The host draws the menu: its items are brought up to date now, and what changes while
    // it is open reaches the host as a layout update.
    Q_EMIT menu->aboutToShow();
    if (menu == &m_menu)
        Q_EMIT menu->aboutToHide();
    // True when the handlers just run, or an earlier change, left a layout update waiting; this
    // tells the host to fetch the layout before it draws.
    return m_updatePending;
}

bool DBusMenuExporter::eventFilter(QObject* watched, QEvent* event)
{
    switch (event->type()) {
    case QEvent::ActionAdded:
    case QEvent::ActionRemoved:
    case QEvent::ActionChanged:
        scheduleLayoutUpdate();
        break;
    default:
        break;
    }
    // The event is only observed: the base class returns false, so the menu still handles it.
    return QObject::eventFilter(watched, event);
}

int DBusMenuExporter::idOf(QAction* action)
{
    if (const auto found = m_ids.constFind(action); found != m_ids.cend())
        return *found;
    // Ids start at 1 because 0 is the root, and the counter only rises, so a removed action's id
    // does not pass to a later one.
    const int id = m_nextId++;
    m_ids.insert(action, id);
    m_actions.insert(id, action);
    // The captured pointer serves as a key and is not dereferenced. Without this clean-up a new
    // action at the same address would inherit the old id.
    connect(action, &QObject::destroyed, this, [this, action, id] {
        m_ids.remove(action);
        m_actions.remove(id);
    });
    // The root's filter does not see changes inside a submenu, so each submenu is watched from the
    // moment its action gets an id.
    if (QMenu* submenu = action->menu<QMenu*>())
        submenu->installEventFilter(this);
    return id;
}

// Null for an unknown id, a deleted action or an item without a submenu; callers have to check.
QMenu* DBusMenuExporter::menuOf(int id) const
{
    if (id == 0)
        return &m_menu;
    const QAction* action = m_actions.value(id);
    return action ? action->menu<QMenu*>() : nullptr;
}

// Only what differs from the protocol's defaults is sent: an item without `visible` or `enabled`
// counts as both. A separator returns early, as it has no label or state.
QVariantMap DBusMenuExporter::properties(int id)
{
    QVariantMap result;
    if (id == 0) {
        result.insert(QStringLiteral("children-display"), QStringLiteral("submenu"));
        return result;
    }
    const QAction* action = m_actions.value(id);
    if (!action)
        return result;
    if (!action->isVisible())
        result.insert(QStringLiteral("visible"), false);
    if (action->isSeparator()) {
        result.insert(QStringLiteral("type"), QStringLiteral("separator"));
        return result;
    }
    result.insert(QStringLiteral("label"), label(action->text()));
    if (!action->isEnabled())
        result.insert(QStringLiteral("enabled"), false);
    if (action->isCheckable()) {
        // An action in an exclusive group is shown as a radio item, any other checkable one as a
        // check mark.
        const bool radio = action->actionGroup() && action->actionGroup()->isExclusive();
        result.insert(QStringLiteral("toggle-type"), radio ? QStringLiteral("radio") : QStringLiteral("checkmark"));
        result.insert(QStringLiteral("toggle-state"), action->isChecked() ? 1 : 0);
    }
    if (const QStringList keys = shortcutKeys(action->shortcut()); !keys.isEmpty())
        result.insert(QStringLiteral("shortcut"), QVariant::fromValue(QList<QStringList> {keys}));
    if (action->menu<QMenu*>())
        result.insert(QStringLiteral("children-display"), QStringLiteral("submenu"));
    return result;
}

// Depth 0 gives the item alone, 1 adds its children without theirs, and a negative depth stays at
// -1 and walks the whole tree. The walk also hands out ids to actions seen for the first time.
StatusNotifierTypes::MenuLayoutItem DBusMenuExporter::layoutOf(int id, QMenu* menu, int depth)
{
    StatusNotifierTypes::MenuLayoutItem item;
    item.id = id;
    item.properties = properties(id);
    if (!menu || depth == 0)
        return item;
    for (QAction* action : menu->actions()) {
        const int childId = idOf(action);
        item.children.append(layoutOf(childId, action->menu<QMenu*>(), depth < 0 ? -1 : depth - 1));
    }
    return item;
}

// Many changes in one turn of the event loop yield one signal. The flag is cleared before the
// signal goes out, so a change made in response schedules another. The revision starts at 1, so
// the first update announces 2, the number GetLayout() then returns; parent 0 means the whole
// tree.
void DBusMenuExporter::scheduleLayoutUpdate()
{
    if (m_updatePending)
        return;
    m_updatePending = true;
    QTimer::singleShot(0, this, [this] {
        m_updatePending = false;
        Q_EMIT LayoutUpdated(++m_revision, 0);
    });
}
