/*
 * Generates the desktop entry, the icons and the metainfo and works out where each belongs below a
 * share folder. Content and paths come from separate functions, which write() pairs up. The status
 * icon has a second route: statusIconTheme() names a folder in the runtime directory, and
 * writeStatusIconTheme() puts the mark into such a folder in a given colour.
 */
#include "App/DesktopFiles.h"

#include "App/BrandStatusIcon.h"
#include "App/DesktopExecArgument.h"
#include "Platform/Events/KeyInjectorFakeInput.h"
#include "Platform/Foundation/JsonCoding.h"
#include "Platform/Foundation/Paths.h"
#include "UI/Kit/BrandMark.h"

#include <QBuffer>
#include <QFile>
#include <QImage>
#include <QPainter>

namespace {

// The side the brand mark's proportions (its shadow margin) are drawn for.
constexpr int kDesktopIconDrawnSide = 256;
// 96 dots per inch.
constexpr int kDesktopIconDotsPerMeter = 3780;

bool writeDesktopFile(const QString& path, const QByteArray& data)
{
    return JsonFile::writeAtomically(path, data, DesktopFiles::readableByAll);
}

} // namespace

namespace DesktopFiles {

const QList<int>& iconSides()
{
    static const QList<int> sides {16, 24, 32, 48, 64, 128, 256, 512};
    return sides;
}

QByteArray desktopEntry(const QString& executable)
{
    return QStringLiteral(
        "[Desktop Entry]\nType=Application\nName=Mirvane\nGenericName=Dictation\n"
        "Comment=Push-to-talk dictation\nExec=%1 %u\nIcon=mirvane\nTerminal=false\nStartupNotify=true\n"
        "Categories=Utility;Accessibility;\nMimeType=x-scheme-handler/mirvane;\n"
        // KWin lets the program that Exec names type the paste keys without a dialog. It splits
        // the list at commas: a closing semicolon would become part of the name.
        "X-KDE-Wayland-Interfaces=%2\n")
        .arg(desktopExecArgument(executable), QString::fromLatin1(KeyInjectorFakeInput::interfaceName))
        .toUtf8();
}

QByteArray iconPng(int side)
{
    QImage image(side, side, QImage::Format_ARGB32_Premultiplied);
    // The image's resolution otherwise follows the process (with or without an application
    // object); pinned, every writer's file is the same.
    image.setDotsPerMeterX(kDesktopIconDotsPerMeter);
    image.setDotsPerMeterY(kDesktopIconDotsPerMeter);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    // The mark is drawn in 256-unit coordinates and scaled: for side 64 the factor is 0.25, for
    // 512 it is 2, so the margin keeps its share of the icon.
    painter.scale(double(side) / kDesktopIconDrawnSide, double(side) / kDesktopIconDrawnSide);
    BrandMark::paint(painter, QPointF(BrandMark::shadowMargin, BrandMark::shadowMargin),
        kDesktopIconDrawnSide - 2 * BrandMark::shadowMargin, nullptr);
    // Painting must be finished before the image is read for saving.
    painter.end();
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return png;
}

QByteArray metainfo()
{
    // The URL and version macros are string literals, joined to the raw text around them at
    // compile time. The id and the launchable must agree with appId, which names the files that
    // metainfoPath() and desktopEntryPath() return.
    return QByteArrayLiteral(R"(<?xml version="1.0" encoding="UTF-8"?>
<component type="desktop-application">
  <id>app.mirvane.mirvane</id>
  <metadata_license>CC0-1.0</metadata_license>
  <name>Mirvane</name>
  <summary>Push-to-talk dictation</summary>
  <developer_name>Mirvane</developer_name>
  <description>
    <p>Hold or toggle a global shortcut, speak, and on release the recording is transcribed on this
    machine, cleaned up and pasted into the focused field of the application in front.</p>
    <p>Speech is recognised on the device with the bundled Whisper model; writing styles adapt
    punctuation and capitals to each application, and a notes shelf keeps dictated notes.</p>
  </description>
  <launchable type="desktop-id">app.mirvane.mirvane.desktop</launchable>
  <url type="homepage">)" MIRVANE_WEBSITE_URL R"(</url>
  <screenshots>
    <screenshot type="default">
      <caption>The control window's home page</caption>
      <image>)" MIRVANE_WEBSITE_URL R"(/screenshots/home-light.png</image>
    </screenshot>
    <screenshot>
      <caption>The home page in the dark appearance</caption>
      <image>)" MIRVANE_WEBSITE_URL R"(/screenshots/home-dark.png</image>
    </screenshot>
  </screenshots>
  <releases>
    <release version=")" MIRVANE_VERSION R"(" date="2026-12-18">
      <description>
        <p>The first release: on-device dictation into any application, writing styles and notes.</p>
      </description>
    </release>
  </releases>
  <categories>
    <category>Utility</category>
    <category>Accessibility</category>
  </categories>
  <provides>
    <binary>mirvane</binary>
    <mediatype>x-scheme-handler/mirvane</mediatype>
  </provides>
  <content_rating type="oars-1.1"/>
</component>
)");
}

QString desktopEntryPath(const QString& share)
{
    return share + QStringLiteral("/applications/%1.desktop").arg(QString::fromLatin1(appId));
}

QString iconPath(const QString& share, int side)
{
    // arg() replaces both %1, so side 48 gives the folder 48x48.
    return share + QStringLiteral("/icons/hicolor/%1x%1/apps/mirvane.png").arg(side);
}

QString symbolicIconPath(const QString& share)
{
    // A share folder keeps its themes in icons/, the level that the InTheme variant starts from.
    return symbolicIconPathInTheme(share + QStringLiteral("/icons"));
}

QString symbolicIconPathInTheme(const QString& themeFolder)
{
    return themeFolder + QStringLiteral("/hicolor/symbolic/apps/") + BrandStatusIcon::symbolicName
        + QStringLiteral(".svg");
}

QString metainfoPath(const QString& share)
{
    return share + QStringLiteral("/metainfo/%1.metainfo.xml").arg(QString::fromLatin1(appId));
}

bool write(const QString& share, const QString& executable)
{
    // Earlier versions named the entry mirvane.desktop: it would stay in the menu beside the new one.
    QFile::remove(share + QStringLiteral("/applications/mirvane.desktop"));
    // Stops at the first failure; files written before it stay in place, so a false result can
    // leave a partial set, which a further call writes over.
    if (!writeDesktopFile(desktopEntryPath(share), desktopEntry(executable))
        || !writeDesktopFile(metainfoPath(share), metainfo())
        || !writeDesktopFile(symbolicIconPath(share), BrandStatusIcon::symbolicSvg()))
        return false;
    for (int side : iconSides()) {
        if (!writeDesktopFile(iconPath(share, side), iconPng(side)))
            return false;
    }
    return true;
}

QString statusIconTheme()
{
    const QString runtime = Paths::runtime();
    // Empty is passed on as empty: appending would give /icons at the file system's root.
    return runtime.isEmpty() ? QString() : runtime + QStringLiteral("/icons");
}

bool writeStatusIconTheme(const QString& folder, const QColor& ink)
{
    // The folder must not be the empty result of statusIconTheme(), or the path would start at
    // /hicolor.
    return JsonFile::writeAtomically(symbolicIconPathInTheme(folder), BrandStatusIcon::symbolicSvg(ink), readableByAll);
}

} // namespace DesktopFiles
