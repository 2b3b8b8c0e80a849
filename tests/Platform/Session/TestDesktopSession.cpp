/*
 * Feeds hand-built session facts to DesktopSession::fromFacts and checks which display server and
 * compositor come out, so no real display is needed. A data table covers the classification: each
 * row becomes one Facts value, and the two results are compared with the row's last columns. A
 * separate test checks that the Wayland globals and their versions can be read back from the
 * resulting session.
 */
#include "Platform/Session/DesktopSession.h"

#include <QTest>

// QTest keeps column values by meta type, so both enums must be declared before addColumn and
// QFETCH can use them.
Q_DECLARE_METATYPE(DesktopSession::DisplayServer)
Q_DECLARE_METATYPE(DesktopSession::Compositor)

class TestDesktopSession : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void classifiesTheSession_data()
    {
        // The rows stream plain string literals into the QString columns; QTest stores a literal
        // as a QString, so the types match at QFETCH.
        QTest::addColumn<QString>("sessionType");
        QTest::addColumn<QString>("desktop");
        QTest::addColumn<QString>("swaySocket");
        QTest::addColumn<bool>("connected");
        QTest::addColumn<QStringList>("globals");
        QTest::addColumn<DesktopSession::DisplayServer>("server");
        QTest::addColumn<DesktopSession::Compositor>("compositor");

        using S = DesktopSession::DisplayServer;
        using C = DesktopSession::Compositor;
        // Shared by the sway, Plasma and X11 rows as well as the wlroots one, so these globals
        // alone do not settle the compositor: a name or the socket has to come first.
        const QStringList wlr {QStringLiteral("zwlr_data_control_manager_v1"), QStringLiteral("wl_seat")};
        QTest::newRow("x11 session") << "x11"
                                     << "XFCE"
                                     << "" << false << QStringList() << S::x11 << C::none;
        // A nested compositor inside an X11 session leaves the session X11.
        QTest::newRow("x11 with a reachable wayland display") << "x11"
                                                              << "KDE"
                                                              << "" << true << wlr << S::x11 << C::none;
        // The session type says wayland, yet x11 is expected: without a connection the type alone
        // is not enough.
        QTest::newRow("wayland display that does not answer") << "wayland"
                                                              << "GNOME"
                                                              << "" << false << QStringList() << S::x11 << C::none;
        QTest::newRow("sway by its socket") << "wayland"
                                            << ""
                                            << "/run/sway.sock" << true << wlr << S::wayland << C::sway;
        // The session type is empty here, so the live connection has to be what makes this
        // Wayland.
        QTest::newRow("sway by name") << ""
                                      << "sway"
                                      << "" << true << wlr << S::wayland << C::sway;
        QTest::newRow("plasma") << "wayland"
                                << "KDE"
                                << "" << true << wlr << S::wayland << C::kwin;
        // XDG_CURRENT_DESKTOP can be a colon-separated list, so GNOME must be found as one entry
        // of it. No globals are given that could help.
        QTest::newRow("ubuntu gnome") << "wayland"
                                      << "ubuntu:GNOME"
                                      << "" << true << QStringList() << S::wayland << C::mutter;
        // With no desktop name and no socket, a single telling global has to decide, here and in
        // the mutter row.
        QTest::newRow("unnamed kwin by its globals")
            << "wayland"
            << ""
            << "" << true << QStringList {QStringLiteral("org_kde_kwin_blur_manager")} << S::wayland << C::kwin;
        QTest::newRow("unnamed mutter by its globals")
            << "wayland"
            << ""
            << "" << true << QStringList {QStringLiteral("gtk_shell1")} << S::wayland << C::mutter;
        QTest::newRow("another wlroots compositor") << "wayland"
                                                    << "Hyprland"
                                                    << "" << true << wlr << S::wayland << C::wlroots;
        // A seat says nothing about who the compositor is, so the answer is unknown rather than
        // none, which the X11 rows expect.
        QTest::newRow("unknown") << "wayland"
                                 << ""
                                 << "" << true << QStringList {QStringLiteral("wl_seat")} << S::wayland << C::unknown;
    }

    void classifiesTheSession()
    {
        QFETCH(QString, sessionType);
        QFETCH(QString, desktop);
        QFETCH(QString, swaySocket);
        QFETCH(bool, connected);
        QFETCH(QStringList, globals);
        QFETCH(DesktopSession::DisplayServer, server);
        QFETCH(DesktopSession::Compositor, compositor);
        DesktopSession::Facts facts;
        facts.sessionType = sessionType;
        // One column drives both the display name and the connected flag, so the table has no row
        // where they disagree.
        facts.waylandDisplay = connected ? QStringLiteral("wayland-1") : QString();
        facts.currentDesktop = desktop;
        facts.swaySocket = swaySocket;
        facts.waylandConnected = connected;
        for (const QString& global : globals)
            facts.globals.insert(global, 1);
        const DesktopSession session = DesktopSession::fromFacts(facts);
        QCOMPARE(session.displayServer, server);
        QCOMPARE(session.compositor, compositor);
    }

    // The two globals get different versions, 2 and 1, so a lookup that returned a fixed 1 would
    // fail. The fake input global is left out to prove that offers() can also say no.
    void reportsTheGlobalsItBinds()
    {
        DesktopSession::Facts facts;
        facts.sessionType = QStringLiteral("wayland");
        facts.swaySocket = QStringLiteral("/run/sway.sock");
        facts.waylandConnected = true;
        facts.globals.insert(QStringLiteral("zwlr_data_control_manager_v1"), 2);
        facts.globals.insert(QStringLiteral("zwp_virtual_keyboard_manager_v1"), 1);
        const DesktopSession session = DesktopSession::fromFacts(facts);
        QCOMPARE(session.globalVersion(DesktopSession::dataControlManager), 2u);
        QVERIFY(session.offers(DesktopSession::virtualKeyboardManager));
        QVERIFY(!session.offers(DesktopSession::kdeFakeInput));
        QVERIFY(session.describe().contains(QLatin1String("zwlr_data_control_manager_v1")));
    }
};

QTEST_GUILESS_MAIN(TestDesktopSession)
#include "TestDesktopSession.moc"
