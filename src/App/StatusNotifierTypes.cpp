/*
 * Converts icons between QImage and the byte layout the tray protocol carries, and teaches Qt's
 * D-Bus layer to write and read the structures. Each pair of << and >> must visit the same fields
 * in the same order, because that order is the wire signature. registerTypes() has to run before
 * one of these values is put into a message or read from one; StatusNotifierItem does so in its
 * constructor.
 */
#include "App/StatusNotifierTypes.h"

#include <QDBusMetaType>
#include <QDBusVariant>
#include <QtEndian>

namespace StatusNotifierTypes {

IconPixmap IconPixmap::fromImage(const QImage& image)
{
    const QImage argb = image.convertToFormat(QImage::Format_ARGB32);
    IconPixmap pixmap;
    pixmap.width = argb.width();
    pixmap.height = argb.height();
    // Four bytes a pixel and no padding between rows: 2 by 3 pixels give 24 bytes.
    pixmap.pixels.resize(qsizetype(argb.width()) * argb.height() * 4);
    auto* out = reinterpret_cast<quint32*>(pixmap.pixels.data());
    for (int y = 0; y < argb.height(); ++y) {
        // Taken row by row, since an image's rows may lie further apart in memory than their
        // pixels need.
        const auto* line = reinterpret_cast<const quint32*>(argb.constScanLine(y));
        // The pixel 0x80FF0000 becomes the bytes 80 FF 00 00 whatever the byte order of the
        // machine.
        for (int x = 0; x < argb.width(); ++x)
            *out++ = qToBigEndian(line[x]);
    }
    return pixmap;
}

QImage IconPixmap::toImage() const
{
    // A pixmap read from a message can claim any size, so the byte count must match it exactly: 2
    // by 3 with 20 bytes gives a null image, where the loop would otherwise read past the end.
    if (width <= 0 || height <= 0 || pixels.size() != qsizetype(width) * height * 4)
        return {};
    QImage image(width, height, QImage::Format_ARGB32);
    const auto* in = reinterpret_cast<const quint32*>(pixels.constData());
    for (int y = 0; y < height; ++y) {
        auto* line = reinterpret_cast<quint32*>(image.scanLine(y));
        for (int x = 0; x < width; ++x)
            line[x] = qFromBigEndian(*in++);
    }
    return image;
}

void registerTypes()
{
    qDBusRegisterMetaType<IconPixmap>();
    // A list needs a registration of its own; that of its element does not cover it.
    qDBusRegisterMetaType<QList<IconPixmap>>();
    qDBusRegisterMetaType<ToolTip>();
    qDBusRegisterMetaType<MenuLayoutItem>();
    qDBusRegisterMetaType<MenuItemProperties>();
    qDBusRegisterMetaType<QList<MenuItemProperties>>();
    // A menu item's "shortcut": key chords, each a list of key names.
    qDBusRegisterMetaType<QList<QStringList>>();
}

} // namespace StatusNotifierTypes

using namespace StatusNotifierTypes;

QDBusArgument& operator<<(QDBusArgument& argument, const IconPixmap& pixmap)
{
    argument.beginStructure();
    argument << pixmap.width << pixmap.height << pixmap.pixels;
    argument.endStructure();
    return argument;
}

const QDBusArgument& operator>>(const QDBusArgument& argument, IconPixmap& pixmap)
{
    argument.beginStructure();
    argument >> pixmap.width >> pixmap.height >> pixmap.pixels;
    argument.endStructure();
    return argument;
}

QDBusArgument& operator<<(QDBusArgument& argument, const ToolTip& toolTip)
{
    argument.beginStructure();
    // The pixmaps are written as an array through IconPixmap's own operator, so that type must be
    // registered too.
    argument << toolTip.iconName << toolTip.pixmaps << toolTip.title << toolTip.description;
    argument.endStructure();
    return argument;
}

const QDBusArgument& operator>>(const QDBusArgument& argument, ToolTip& toolTip)
{
    argument.beginStructure();
    argument >> toolTip.iconName >> toolTip.pixmaps >> toolTip.title >> toolTip.description;
    argument.endStructure();
    return argument;
}

QDBusArgument& operator<<(QDBusArgument& argument, const MenuLayoutItem& item)
{
    argument.beginStructure();
    argument << item.id << item.properties;
    // The elements are declared as variants because a structure that contained itself directly
    // would have no finite signature.
    argument.beginArray(qMetaTypeId<QDBusVariant>());
    // Marshalling the variant calls this operator again for the child, so the whole subtree is
    // written, depth first.
    for (const MenuLayoutItem& child : item.children)
        argument << QDBusVariant(QVariant::fromValue(child));
    argument.endArray();
    argument.endStructure();
    return argument;
}

const QDBusArgument& operator>>(const QDBusArgument& argument, MenuLayoutItem& item)
{
    argument.beginStructure();
    argument >> item.id >> item.properties;
    // The target may hold children from an earlier read, and the loop below only appends.
    item.children.clear();
    argument.beginArray();
    while (!argument.atEnd()) {
        QDBusVariant child;
        argument >> child;
        // The variant carries the child still undecoded; the cast runs this operator on it, one
        // call deeper for each menu level.
        item.children.append(qdbus_cast<MenuLayoutItem>(child.variant()));
    }
    argument.endArray();
    argument.endStructure();
    return argument;
}

QDBusArgument& operator<<(QDBusArgument& argument, const MenuItemProperties& item)
{
    argument.beginStructure();
    argument << item.id << item.properties;
    argument.endStructure();
    return argument;
}

const QDBusArgument& operator>>(const QDBusArgument& argument, MenuItemProperties& item)
{
    argument.beginStructure();
    // Property values of a compound type, such as a shortcut's key chords, stay a QDBusArgument
    // until the reader casts them.
    argument >> item.id >> item.properties;
    argument.endStructure();
    return argument;
}
