#pragma once

#include <QByteArray>
#include <QDBusArgument>
#include <QImage>
#include <QList>
#include <QMetaType>
#include <QString>
#include <QVariantMap>

// The structures the StatusNotifierItem and com.canonical.dbusmenu interfaces pass.
namespace StatusNotifierTypes {

// One size of an icon: width, height and ARGB32 pixels in network byte order ("(iiay)").
struct IconPixmap
{
    int width = 0;
    int height = 0;
    QByteArray pixels;

    static IconPixmap fromImage(const QImage& image);
    QImage toImage() const;
};

// "(sa(iiay)ss)": icon name, icon pixmaps, title, description.
struct ToolTip
{
    QString iconName;
    QList<IconPixmap> pixmaps;
    QString title;
    QString description;
};

// A menu node with its properties and children ("(ia{sv}av)"), each child a variant holding one.
struct MenuLayoutItem
{
    int id = 0;
    QVariantMap properties;
    QList<MenuLayoutItem> children;
};

// "(ia{sv})": an item's properties.
struct MenuItemProperties
{
    int id = 0;
    QVariantMap properties;
};

// Registers the types with Qt's D-Bus marshalling; safe to call more than once.
void registerTypes();

} // namespace StatusNotifierTypes

Q_DECLARE_METATYPE(StatusNotifierTypes::IconPixmap)
Q_DECLARE_METATYPE(StatusNotifierTypes::ToolTip)
Q_DECLARE_METATYPE(StatusNotifierTypes::MenuLayoutItem)
Q_DECLARE_METATYPE(StatusNotifierTypes::MenuItemProperties)

QDBusArgument& operator<<(QDBusArgument& argument, const StatusNotifierTypes::IconPixmap& pixmap);
const QDBusArgument& operator>>(const QDBusArgument& argument, StatusNotifierTypes::IconPixmap& pixmap);
QDBusArgument& operator<<(QDBusArgument& argument, const StatusNotifierTypes::ToolTip& toolTip);
const QDBusArgument& operator>>(const QDBusArgument& argument, StatusNotifierTypes::ToolTip& toolTip);
QDBusArgument& operator<<(QDBusArgument& argument, const StatusNotifierTypes::MenuLayoutItem& item);
const QDBusArgument& operator>>(const QDBusArgument& argument, StatusNotifierTypes::MenuLayoutItem& item);
QDBusArgument& operator<<(QDBusArgument& argument, const StatusNotifierTypes::MenuItemProperties& item);
const QDBusArgument& operator>>(const QDBusArgument& argument, StatusNotifierTypes::MenuItemProperties& item);
