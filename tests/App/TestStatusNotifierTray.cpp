/*
 * Starts the real program on a private session bus and checks that its tray icon can be read
 * against dark and light panels. A test first sets up the bus, then a watcher with a host, and
 * only then the program, which registers its item there. Item then reads names and pixels over the
 * bus and clicks menu entries, while strongest() turns an image into one contrast figure to hold
 * against a limit. One test plays the host itself; the other runs a real tray bar and measures
 * grabs of its window. State changes arrive from other processes, so they are polled with a time
 * limit.
 */
#include "App/StatusNotifierTypes.h"

#include "support/DesktopTestMain.h"
#include "support/Legibility.h"
#include "support/MirvaneProcess.h"
#include "support/Screenshots.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusInterface>
#include <QDBusMessage>
#include <QDBusReply>
#include <QDBusVariant>
#include <QDir>
#include <QFile>
#include <QPainter>
#include <QProcess>
#include <QRegularExpression>
#include <QSvgRenderer>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

namespace {

// Launching loads the speech model; the idle mark is shown once it is ready.
constexpr int kLaunchMs = 60000;

// Panels: GNOME's top bar, Breeze Dark's and Breeze's panels, Adwaita's light bar.
const QColor gnomeBar(0x1d, 0x1d, 0x1d);
const QColor breezeDark(0x31, 0x36, 0x3b);
const QColor breezeLight(0xef, 0xf0, 0xf1);
const QColor adwaitaLight(0xf6, 0xf5, 0xf4);

// Goes in as the first argument of the property read; the call itself is addressed to the bus's
// standard Properties interface.
const QString itemInterface = QStringLiteral("org.kde.StatusNotifierItem");
// Serves as both the bus name and the interface name, which are the same for the watcher.
const QString watcherService = QStringLiteral("org.kde.StatusNotifierWatcher");

// Makes the parent folder first, since a path such as gtk-3.0/settings.ini lies in a folder that a
// fresh temporary directory does not have. A file that can't be opened or a short write gives
// false.
bool writeFile(const QString& path, const QByteArray& bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

// A session bus of the test's own that starts no services on demand: the program meets the
// tray host there alone, with no portal to state a colour scheme.
class QuietBus
{
public:
    // Each step feeds the next: the config file tells the daemon where to listen, the daemon
    // prints the address it chose, and the connection is made to that address.
    QuietBus()
    {
        const QString config = m_folder.filePath(QStringLiteral("bus.conf"));
        writeFile(config,
            QStringLiteral("<busconfig><type>session</type><listen>unix:dir=%1</listen><auth>EXTERNAL</auth>"
                           "<policy context=\"default\"><allow send_destination=\"*\" eavesdrop=\"true\"/>"
                           "<allow eavesdrop=\"true\"/><allow own=\"*\"/></policy></busconfig>\n")
                .arg(m_folder.path())
                .toUtf8());
        // With --nofork the daemon stays the direct child of this QProcess, so the destructor's
        // kill() reaches it. The socket's name inside the folder is picked by the daemon, so the
        // address has to be read from its standard output.
        m_daemon.start(QStringLiteral("dbus-daemon"),
            {QStringLiteral("--config-file=") + config, QStringLiteral("--nofork"), QStringLiteral("--nopidfile"),
                QStringLiteral("--print-address=1")});
        if (!m_daemon.waitForStarted())
            return;
        // Output may come in pieces, so this waits until a whole line is there. Each wait lasts at
        // most ten seconds, and the loop also ends when the daemon exits.
        while (!m_daemon.canReadLine() && m_daemon.waitForReadyRead(10000)) { }
        m_address = QString::fromUtf8(m_daemon.readLine()).trimmed();
        // The address doubles as Qt's name for the connection. It differs for each bus, so one
        // test row can't pick up the connection of another, and the destructor can close it by the
        // same string.
        m_bus = std::make_unique<QDBusConnection>(QDBusConnection::connectToBus(m_address, m_address));
    }
    ~QuietBus()
    {
        // The client side goes first: the handle is dropped, then the named connection is closed,
        // and only then is the daemon ended. Waiting for it keeps the QProcess from being
        // destroyed while its process still runs.
        m_bus.reset();
        QDBusConnection::disconnectFromBus(m_address);
        m_daemon.kill();
        m_daemon.waitForFinished();
    }
    QuietBus(const QuietBus&) = delete;
    QuietBus& operator=(const QuietBus&) = delete;

    QString address() const { return m_address; }
    QDBusConnection& bus() { return *m_bus; }

private:
    // Holds both the bus configuration and the socket, so it has to last as long as the daemon.
    QTemporaryDir m_folder;
    QProcess m_daemon;
    QString m_address;
    std::unique_ptr<QDBusConnection> m_bus;
};

// The smallest StatusNotifierWatcher with a host: it takes the program's registration and
// says a host shows items.
class Watcher final : public QObject
{
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.kde.StatusNotifierWatcher")
    Q_PROPERTY(QStringList RegisteredStatusNotifierItems READ items)
    Q_PROPERTY(bool IsStatusNotifierHostRegistered READ hostRegistered)
    Q_PROPERTY(int ProtocolVersion READ protocolVersion)

public:
    QStringList items() const { return m_items; }
    bool hostRegistered() const { return true; }
    int protocolVersion() const { return 0; }

public Q_SLOTS:
    // Entries are kept as sent, in order of arrival and without removing duplicates. A program
    // that registered twice would show up as two entries, and the test waits for exactly one.
    void RegisterStatusNotifierItem(const QString& service) { m_items.append(service); }
    void RegisterStatusNotifierHost(const QString&) { }

private:
    QStringList m_items;
};

// What a host reads of the item and sends it, over the bus.
class Item
{
public:
    // The connection is kept by reference, so the bus must outlive the item; the tests declare the
    // bus first.
    Item(QDBusConnection& bus, QString service)
        : m_bus(bus)
        , m_service(std::move(service))
    {
    }

    // Asks the program afresh on each call and blocks until it answers, so polling sees changes
    // without listening for signals. An error reply gives an invalid QVariant, which becomes an
    // empty string in iconName() and an empty list in pixmap().
    QVariant property(const QString& name) const
    {
        QDBusMessage call = QDBusMessage::createMethodCall(m_service, QStringLiteral("/StatusNotifierItem"),
            QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("Get"));
        call << itemInterface << name;
        const QDBusReply<QDBusVariant> reply = m_bus.call(call);
        return reply.isValid() ? reply.value().variant() : QVariant();
    }
    QString iconName() const { return property(QStringLiteral("IconName")).toString(); }
    // The largest size of the icon's pixels.
    QImage pixmap() const
    {
        // The pixmaps come as a list of structures that QtDBus leaves marshalled inside the
        // variant; qdbus_cast unpacks them.
        const auto pixmaps = qdbus_cast<QList<StatusNotifierTypes::IconPixmap>>(property(QStringLiteral("IconPixmap")));
        QImage largest;
        // A null image has width 0, so the first pixmap with a positive width replaces it. Of two
        // equally wide ones the earlier stays, and an empty list gives a null image.
        for (const StatusNotifierTypes::IconPixmap& pixmap : pixmaps) {
            if (pixmap.width > largest.width())
                largest = pixmap.toImage();
        }
        return largest;
    }
    // Opens the menu and clicks the item of this label, as the host does when the user chooses it.
    bool choose(const QString& label) const
    {
        // The menu is announced before it is read, as a host would do, which lets the program
        // bring its entries up to date. Id 0 stands for the root of the menu.
        QDBusInterface menu(m_service, QStringLiteral("/MenuBar"), QStringLiteral("com.canonical.dbusmenu"), m_bus);
        if (menu.call(QStringLiteral("AboutToShow"), 0).type() != QDBusMessage::ReplyMessage)
            return false;
        // Depth -1 asks for all levels, and the empty list of names asks for all properties.
        const QDBusMessage layout = menu.call(QStringLiteral("GetLayout"), 0, -1, QStringList());
        // A good answer has two values: the revision of the layout and then the root entry, which
        // is why the root is taken from index 1.
        if (layout.type() != QDBusMessage::ReplyMessage || layout.arguments().size() != 2)
            return false;
        const auto root = qdbus_cast<StatusNotifierTypes::MenuLayoutItem>(layout.arguments().at(1));
        // Looks at the direct children of the root, not into submenus, and the label must match
        // exactly. The first match decides the result.
        for (const StatusNotifierTypes::MenuLayoutItem& child : root.children) {
            if (child.properties.value(QStringLiteral("label")).toString() == label) {
                // The id comes from the layout just read. The protocol wants a variant and an
                // unsigned timestamp here, hence the QDBusVariant wrapper and 0u. A reply says
                // that the click was received, not that the icon has changed already, so callers
                // poll afterwards.
                const QDBusMessage reply = menu.call(QStringLiteral("Event"), child.id, QStringLiteral("clicked"),
                    QVariant::fromValue(QDBusVariant(QString())), 0u);
                return reply.type() == QDBusMessage::ReplyMessage;
            }
        }
        return false;
    }

private:
    QDBusConnection& m_bus;
    QString m_service;
};

// The strongest contrast of the image's pixels, laid over `behind`, against `behind`.
double strongest(const QImage& image, const QColor& behind)
{
    // A contrast ratio can't be lower than 1, so an image without pixels scores 1 and fails the
    // limits of 3.0 and 4.5.
    double best = 1;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x)
            best = std::max(best, Legibility::contrast(Legibility::over(image.pixelColor(x, y), behind), behind));
    }
    return best;
}

// Lays the icon on an opaque panel colour for the saved screenshots; the contrast checks do their
// own blending in strongest().
QImage onPanel(const QImage& icon, const QColor& panel)
{
    QImage slot(icon.size(), QImage::Format_ARGB32);
    slot.fill(panel);
    QPainter painter(&slot);
    painter.drawImage(0, 0, icon);
    return slot;
}

// The symbolic SVG drawn as it is, by a host that does not recolour it.
QImage renderedSvg(const QString& path)
{
    // A new QImage has undefined pixels, so it is cleared first. Leftover values would count as
    // ink in strongest(), while the clear background lets the panel show through.
    QImage image(48, 48, QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    QSvgRenderer renderer(path);
    // A file that can't be read as SVG gives a null image, which the caller checks for.
    if (!renderer.isValid())
        return {};
    QPainter painter(&image);
    renderer.render(&painter);
    return image;
}

// Green and blue need an upper limit because a light panel has much red too: Adwaita's bar (246,
// 245, 244) passes the first test but fails on green. A mark of (200, 60, 60) passes all three.
bool isReddish(const QColor& colour)
{
    return colour.red() > 150 && colour.green() < 110 && colour.blue() < 110;
}

// The program under test on the quiet bus, with the desktop's settings of `configHome`.
QMap<QString, QString> programEnvironment(const QuietBus& bus, const QString& configHome)
{
    // The blank desktop and theme are defaults: the first test replaces the desktop and the second
    // the theme, through insert(). NO_AT_BRIDGE keeps GTK from looking for the accessibility bus.
    return {{QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), bus.address()},
        {QStringLiteral("XDG_CONFIG_HOME"), configHome}, {QStringLiteral("XDG_CURRENT_DESKTOP"), QString()},
        {QStringLiteral("GTK_THEME"), QString()}, {QStringLiteral("NO_AT_BRIDGE"), QStringLiteral("1")}};
}

// Gives the bus name of the item if exactly one is registered, otherwise an empty string, also
// while no watcher answers. A watcher may list the object path along with the name, so
// ":1.5/StatusNotifierItem" is cut to ":1.5"; a name without a slash stays whole.
QString soleItem(QDBusConnection& bus)
{
    QDBusInterface watcher(watcherService, QStringLiteral("/StatusNotifierWatcher"), watcherService, bus);
    const QStringList items = watcher.property("RegisteredStatusNotifierItems").toStringList();
    return items.size() == 1 ? items.first().section(QLatin1Char('/'), 0, 0) : QString();
}

// The tray bar's window of gtk-sni-tray-standalone, as "0x…", once it is mapped.
QString trayWindow()
{
    QProcess tree;
    tree.start(QStringLiteral("xwininfo"), {QStringLiteral("-root"), QStringLiteral("-tree")});
    tree.waitForFinished(10000);
    // The height of 30 must agree with the --size given to the host, so windows of another height
    // are passed over. A line ending in "1920x30+0+0" matches, and its leading "0x…" id is
    // captured.
    const QRegularExpression bar(QStringLiteral(
        R"((0x[0-9a-f]+) "gtk-sni-tray-standalone": \("gtk-sni-tray-standalone" "Gtk-sni-tray-standalone"\)\s+\d+x30\+)"));
    const QRegularExpressionMatch match = bar.match(QString::fromUtf8(tree.readAllStandardOutput()));
    return match.hasMatch() ? match.captured(1) : QString();
}

// Takes the picture as PNG from the standard output of ImageMagick's import. If the grab fails
// there is nothing to decode and the image is null, which the caller treats as not drawn yet.
QImage grabWindow(const QString& window)
{
    QProcess import;
    import.start(QStringLiteral("import"), {QStringLiteral("-window"), window, QStringLiteral("png:-")});
    import.waitForFinished(10000);
    return QImage::fromData(import.readAllStandardOutput(), "PNG");
}

} // namespace

// The status item on StatusNotifierItem hosts (KDE Plasma's tray, GNOME's AppIndicator
// extension): the host gets the idle mark by name from the item's own icon theme folder, and
// pixels whose ink follows the desktop's colour scheme; recording red reads on dark and light
// panels alike.
class TestStatusNotifierTray : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void idleAndRecordingReadOnTheDesktopsPanel_data()
    {
        // Each row pairs the settings a desktop would leave behind with the panel colour the idle
        // ink must then be readable on.
        QTest::addColumn<QString>("settingsFile");
        QTest::addColumn<QByteArray>("settings");
        QTest::addColumn<QString>("desktop");
        QTest::addColumn<QColor>("panel");
        QTest::newRow("Breeze Dark") << QStringLiteral("kdeglobals")
                                     << QByteArray("[General]\nColorScheme=BreezeDark\n") << QStringLiteral("KDE")
                                     << breezeDark;
        QTest::newRow("Breeze") << QStringLiteral("kdeglobals") << QByteArray("[General]\nColorScheme=BreezeLight\n")
                                << QStringLiteral("KDE") << breezeLight;
        QTest::newRow("Adwaita-dark") << QStringLiteral("gtk-3.0/settings.ini")
                                      << QByteArray("[Settings]\ngtk-theme-name=Adwaita-dark\n")
                                      << QStringLiteral("GNOME") << gnomeBar;
        // An empty file name means that no settings are written at all; the ink must then suit a
        // light panel.
        QTest::newRow("no theme named") << QString() << QByteArray() << QStringLiteral("GNOME") << adwaitaLight;
    }

    // With a host of the test's own, which reads what a host reads.
    void idleAndRecordingReadOnTheDesktopsPanel()
    {
        QFETCH(QString, settingsFile);
        QFETCH(QByteArray, settings);
        QFETCH(QString, desktop);
        QFETCH(QColor, panel);
        QuietBus bus;
        QVERIFY(bus.bus().isConnected());
        Watcher watcher;
        // The object is registered before the name, so whoever sees the name can already call it.
        // The slots and properties aren't marked scriptable, so they are exported through the
        // explicit flags.
        QVERIFY(bus.bus().registerObject(QStringLiteral("/StatusNotifierWatcher"), &watcher,
            QDBusConnection::ExportAllSlots | QDBusConnection::ExportAllProperties));
        QVERIFY(bus.bus().registerService(watcherService));
        QTemporaryDir config;
        if (!settingsFile.isEmpty())
            QVERIFY(writeFile(config.filePath(settingsFile), settings));
        QMap<QString, QString> environment = programEnvironment(bus, config.path());
        environment.insert(QStringLiteral("XDG_CURRENT_DESKTOP"), desktop);

        MirvaneProcess app({}, environment);
        // qWaitFor keeps the event loop running, and this is needed: the registration is a call
        // into the Watcher of this very process.
        QVERIFY2(QTest::qWaitFor([&] { return watcher.items().size() == 1; }, kLaunchMs), qPrintable(app.logEnd()));
        const Item item(bus.bus(), watcher.items().first());
        QVERIFY2(QTest::qWaitFor([&] { return item.iconName() == QLatin1String("mirvane-symbolic"); }, kLaunchMs),
            qPrintable(app.logEnd()));

        // The host looks up the icon name below this folder, so the file must lie where the icon
        // theme layout puts symbolic application icons.
        const QString themePath = item.property(QStringLiteral("IconThemePath")).toString();
        const QString svg = themePath + QStringLiteral("/hicolor/symbolic/apps/mirvane-symbolic.svg");
        QVERIFY2(QFile::exists(svg), qPrintable(svg));
        // Row names become part of file names: "Breeze Dark" turns into "Breeze-Dark".
        const QString row = QString::fromUtf8(QTest::currentDataTag()).replace(QLatin1Char(' '), QLatin1Char('-'));
        // Graphics need 3:1; the idle mark is held to text's 4.5:1, as it is the item's only sign.
        const QImage idle = item.pixmap();
        QVERIFY(!idle.isNull());
        Screenshots::save(onPanel(idle, panel).scaled(idle.size() * 4), QStringLiteral("sni-idle-pixels-") + row);
        QVERIFY2(strongest(idle, panel) >= 4.5, qPrintable(QString::number(strongest(idle, panel))));
        // A host that draws the symbolic icon as it is gets the same ink.
        const QImage drawnSvg = renderedSvg(svg);
        QVERIFY(!drawnSvg.isNull());
        QVERIFY2(strongest(drawnSvg, panel) >= 4.5, qPrintable(QString::number(strongest(drawnSvg, panel))));

        QVERIFY(item.choose(QStringLiteral("Start Dictation")));
        // The recording mark comes as pixels without a name, so an empty name tells that the item
        // has changed over.
        QVERIFY2(QTest::qWaitFor([&] { return item.iconName().isEmpty(); }, 10000), qPrintable(app.logEnd()));
        const QImage recording = item.pixmap();
        Screenshots::save(
            onPanel(recording, panel).scaled(recording.size() * 4), QStringLiteral("sni-recording-pixels-") + row);
        // All four panels are tried in each row, because the red does not follow the colour
        // scheme. A null image would score 1 and fail here.
        for (const QColor& anyPanel : {gnomeBar, breezeDark, breezeLight, adwaitaLight}) {
            QVERIFY2(strongest(recording, anyPanel) >= 3.0,
                qPrintable(anyPanel.name() + QLatin1Char(' ') + QString::number(strongest(recording, anyPanel))));
        }
        QVERIFY(item.choose(QStringLiteral("Stop Dictation")));
        QVERIFY2(app.terminate() == 0, qPrintable(app.logEnd()));
    }

    void drawnByATrayHost_data()
    {
        QTest::addColumn<QString>("gtkTheme");
        QTest::addColumn<QColor>("panel");
        // GTK_THEME takes a variant after the colon, so this is Adwaita's dark form.
        QTest::newRow("dark panel") << QStringLiteral("Adwaita:dark") << gnomeBar;
        QTest::newRow("light panel") << QStringLiteral("Adwaita") << adwaitaLight;
    }

    // On screen, in gtk-sni-tray's bar: a host that draws symbolic icons as they are.
    void drawnByATrayHost()
    {
        QFETCH(QString, gtkTheme);
        QFETCH(QColor, panel);
        QuietBus bus;
        QVERIFY(bus.bus().isConnected());
        QTemporaryDir config;
        QProcess host;
        // Starts from the test's own environment, because the host still needs the display and the
        // search path; the entries below replace what must differ.
        QProcessEnvironment hostEnvironment = QProcessEnvironment::systemEnvironment();
        hostEnvironment.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), bus.address());
        hostEnvironment.insert(QStringLiteral("XDG_CONFIG_HOME"), config.path());
        hostEnvironment.insert(QStringLiteral("GTK_THEME"), gtkTheme);
        hostEnvironment.insert(QStringLiteral("NO_AT_BRIDGE"), QStringLiteral("1"));
        host.setProcessEnvironment(hostEnvironment);
        host.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        host.setStandardOutputFile(QProcess::nullDevice());
        // The quiet bus has no watcher, so the host brings its own. The bar is painted in exactly
        // the colour the contrast is later measured against, and its height is what trayWindow()
        // looks for.
        host.start(QStringLiteral("gtk-sni-tray-standalone"),
            {QStringLiteral("--watcher"), QStringLiteral("--top"), QStringLiteral("--size"), QStringLiteral("30"),
                QStringLiteral("--color"), panel.name()});
        QVERIFY2(host.waitForStarted(), "gtk-sni-tray-standalone did not start");
        QVERIFY2(QTest::qWaitFor(
                     [&] {
                         // Made anew for each poll, as the watcher may not exist yet when polling
                         // begins. Until it answers, the property is invalid and counts as false.
                         QDBusInterface watcher(
                             watcherService, QStringLiteral("/StatusNotifierWatcher"), watcherService, bus.bus());
                         return watcher.property("IsStatusNotifierHostRegistered").toBool();
                     },
                     20000),
            "the tray host did not register with its watcher");

        QMap<QString, QString> environment = programEnvironment(bus, config.path());
        environment.insert(QStringLiteral("GTK_THEME"), gtkTheme);
        MirvaneProcess app({}, environment);
        QVERIFY2(QTest::qWaitFor([&] { return !soleItem(bus.bus()).isEmpty(); }, kLaunchMs), qPrintable(app.logEnd()));
        const Item item(bus.bus(), soleItem(bus.bus()));
        QVERIFY2(QTest::qWaitFor([&] { return item.iconName() == QLatin1String("mirvane-symbolic"); }, kLaunchMs),
            qPrintable(app.logEnd()));

        const QString row = QString::fromUtf8(QTest::currentDataTag()).replace(QLatin1Char(' '), QLatin1Char('-'));
        QString window;
        // The id found by the last poll stays in `window` and is used for the grabs below.
        QVERIFY2(QTest::qWaitFor([&] { return !(window = trayWindow()).isEmpty(); }, 20000), "no tray bar on screen");
        // The host draws the item once it has read it: wait until a mark stands out of the bar.
        QImage bar;
        // Grabs the bar again and again until `shows` accepts it. The last grab stays in `bar`, so
        // the screenshots and messages that follow speak of the same picture that was judged.
        const auto drawn = [&](const std::function<bool(const QImage&)>& shows) {
            return QTest::qWaitFor(
                [&] {
                    bar = grabWindow(window);
                    return !bar.isNull() && shows(bar);
                },
                20000);
        };
        QVERIFY2(drawn([&](const QImage& image) { return strongest(image, panel) >= 4.5; }),
            qPrintable(QStringLiteral("idle mark at %1:1").arg(strongest(bar, panel))));
        // Keeps the left 60 pixels and enlarges them four times, to 240 by 120 for a bar 30 high.
        Screenshots::save(
            bar.copy(0, 0, 60, bar.height()).scaled(240, bar.height() * 4), QStringLiteral("sni-host-idle-") + row);

        QVERIFY(item.choose(QStringLiteral("Start Dictation")));
        // Contrast alone can't tell the two marks apart, since the idle one already stands out. A
        // single reddish pixel is enough to show that the icon was replaced.
        const auto redMark = [&](const QImage& image) {
            for (int y = 0; y < image.height(); ++y) {
                for (int x = 0; x < image.width(); ++x) {
                    if (isReddish(image.pixelColor(x, y)))
                        return true;
                }
            }
            return false;
        };
        QVERIFY2(drawn(redMark), "the host did not draw the recording mark");
        Screenshots::save(bar.copy(0, 0, 60, bar.height()).scaled(240, bar.height() * 4),
            QStringLiteral("sni-host-recording-") + row);
        QVERIFY2(strongest(bar, panel) >= 3.0, qPrintable(QString::number(strongest(bar, panel))));
        QVERIFY(item.choose(QStringLiteral("Stop Dictation")));
        QVERIFY2(app.terminate() == 0, qPrintable(app.logEnd()));
        // The host goes last, so its watcher is still on the bus while the program shuts down.
        host.terminate();
        host.waitForFinished(5000);
    }
};

MIRVANE_DESKTOP_TEST_MAIN(TestStatusNotifierTray)
#include "TestStatusNotifierTray.moc"
