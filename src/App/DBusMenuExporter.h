#pragma once

#include "App/StatusNotifierTypes.h"

#include <QDBusConnection>
#include <QDBusVariant>
#include <QHash>
#include <QPointer>
#include <QStringList>

class QAction;
class QMenu;

// Shows a QMenu to a StatusNotifierItem host over com.canonical.dbusmenu, which the host draws
// in its own style. Items keep their id while they live; any change to a menu's items makes the
// host fetch the layout again.
class DBusMenuExporter final : public QObject
{
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "com.canonical.dbusmenu")
    Q_PROPERTY(uint Version READ version)
    Q_PROPERTY(QString TextDirection READ textDirection)
    Q_PROPERTY(QString Status READ status)
    Q_PROPERTY(QStringList IconThemePath READ iconThemePath)

public:
    DBusMenuExporter(QMenu& menu, QDBusConnection bus, const QString& path);
    ~DBusMenuExporter() override;

    uint version() const { return 3; }
    QString textDirection() const { return QStringLiteral("ltr"); }
    QString status() const { return QStringLiteral("normal"); }
    QStringList iconThemePath() const { return {}; }

    // The label a host shows for an action's text: "&" mnemonics as "_", literal "_" doubled,
    // and no tab-separated tail.
    static QString label(const QString& actionText);

public Q_SLOTS:
    uint GetLayout(int parentId, int recursionDepth, const QStringList& propertyNames,
        StatusNotifierTypes::MenuLayoutItem& layout);
    QList<StatusNotifierTypes::MenuItemProperties> GetGroupProperties(
        const QList<int>& ids, const QStringList& propertyNames);
    QDBusVariant GetProperty(int id, const QString& name);
    void Event(int id, const QString& eventId, const QDBusVariant& data, uint timestamp);
    bool AboutToShow(int id);

Q_SIGNALS:
    void LayoutUpdated(uint revision, int parent);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    int idOf(QAction* action);
    QMenu* menuOf(int id) const;
    QVariantMap properties(int id);
    StatusNotifierTypes::MenuLayoutItem layoutOf(int id, QMenu* menu, int depth);
    void scheduleLayoutUpdate();

    QMenu& m_menu;
    QDBusConnection m_bus;
    QString m_path;
    QHash<QAction*, int> m_ids;
    QHash<int, QPointer<QAction>> m_actions;
    int m_nextId = 1;
    uint m_revision = 1;
    bool m_updatePending = false;
};
