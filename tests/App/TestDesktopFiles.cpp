/*
 * Produces the desktop files in two ways, through DesktopFiles::write and through `cmake
 * --install` run as a child process, and checks them with the desktop's own validators, by decoded
 * icon pixels and by byte comparison with what DesktopFiles generates. The helpers report failure
 * as a value (status -1, an empty array or an empty string) and leave it to the test slots to
 * fail. Each test that writes files does so below its own temporary folder, so the tests share no
 * state and can run in any order.
 */
#include "App/DesktopFiles.h"

#include "App/BrandStatusIcon.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

namespace {

// A status of -1 means the program never reached a normal exit; otherwise it is the exit code.
struct Finished
{
    int status = -1;
    QString output;
};

// Blocks with no time limit of its own. An empty `environment` leaves the child with the inherited
// one.
Finished run(const QString& program, const QStringList& arguments, const QProcessEnvironment& environment = {})
{
    QProcess process;
    // Standard error lands in `output` too, so a check for empty output covers both streams.
    process.setProcessChannelMode(QProcess::MergedChannels);
    if (!environment.isEmpty())
        process.setProcessEnvironment(environment);
    process.start(program, arguments);
    // waitForFinished is also false when the program could not be started. A crash counts as
    // finished, but its exit code means nothing, hence the second condition.
    if (!process.waitForFinished(-1) || process.exitStatus() != QProcess::NormalExit)
        return {-1, program + QStringLiteral(": ") + process.errorString()};
    return {process.exitCode(), QString::fromUtf8(process.readAll())};
}

QByteArray contents(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The share folder the build's install rules fill below `destination` (a DESTDIR).
QString installedShare(const QString& destination)
{
    const Finished installed = run(
        QStringLiteral(MIRVANE_CMAKE_COMMAND), {QStringLiteral("--install"), QStringLiteral(MIRVANE_BUILD_DIR)}, [&] {
            // The child's environment is replaced as a whole, so DESTDIR is added to a copy of the
            // current one to keep PATH and the rest.
            QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
            environment.insert(QStringLiteral("DESTDIR"), destination);
            return environment;
        }());
    if (installed.status != 0)
        qWarning("%s", qPrintable(installed.output));
    // DESTDIR is put in front of the absolute install path, so joining the strings is enough:
    // /tmp/x and /usr/share give /tmp/x/usr/share.
    return installed.status == 0 ? destination + QStringLiteral(MIRVANE_INSTALL_DATADIR) : QString();
}

} // namespace

// The desktop entry, icons and metainfo that the self-install writes into ~/.local/share and
// the install rules into the distribution's share folder.
class TestDesktopFiles : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void theDesktopEntryClaimsTheCallbackScheme()
    {
        const QString entry
            = QString::fromUtf8(DesktopFiles::desktopEntry(QStringLiteral("/home/a b/.local/bin/mirvane")));
        // The space in the path makes the quotes necessary, and the newlines on both sides pin the
        // whole line.
        QVERIFY2(entry.contains(QStringLiteral("\nExec=\"/home/a b/.local/bin/mirvane\" %u\n")), qPrintable(entry));
        QVERIFY(entry.contains(QStringLiteral("\nMimeType=x-scheme-handler/mirvane;\n")));
        // KWin 6 reads the list with commas between names and nothing after the last.
        QVERIFY2(
            entry.contains(QStringLiteral("\nX-KDE-Wayland-Interfaces=org_kde_kwin_fake_input\n")), qPrintable(entry));
    }

    void theFilesPassTheDesktopsValidators_data()
    {
        QTest::addColumn<bool>("installRules");
        QTest::newRow("self-install into ~/.local") << false;
        QTest::newRow("cmake --install into a DESTDIR") << true;
    }
    void theFilesPassTheDesktopsValidators()
    {
        QFETCH(bool, installRules);
        QTemporaryDir root;
        QString share = root.filePath(QStringLiteral("home/a b/.local/share"));
        if (installRules) {
            share = installedShare(root.path());
            QVERIFY(!share.isEmpty());
            const QFileInfo program(root.path() + QStringLiteral(MIRVANE_INSTALL_BINDIR "/mirvane"));
            QVERIFY2(program.isExecutable(), qPrintable(program.filePath()));
        } else {
            QVERIFY(DesktopFiles::write(share, root.filePath(QStringLiteral("home/a b/.local/bin/mirvane"))));
        }

        const Finished entry = run(QStringLiteral("desktop-file-validate"), {DesktopFiles::desktopEntryPath(share)});
        // The validator can print warnings and still exit with 0, so silence is required as well.
        QVERIFY2(entry.status == 0 && entry.output.isEmpty(), qPrintable(entry.output));
        // Without the network the result does not depend on reachable links; strict mode turns
        // lesser findings into a failing status.
        const Finished metainfo = run(QStringLiteral("appstreamcli"),
            {QStringLiteral("validate"), QStringLiteral("--no-net"), QStringLiteral("--strict"),
                DesktopFiles::metainfoPath(share)});
        QVERIFY2(metainfo.status == 0, qPrintable(metainfo.output));
        for (int side : DesktopFiles::iconSides()) {
            const QImage icon(DesktopFiles::iconPath(share, side));
            // A missing or undecodable file gives a null image of size 0x0, which stops the test
            // here before any pixel is read.
            QCOMPARE(icon.size(), QSize(side, side));
            // The tile fills the middle; the corners stay clear.
            QCOMPARE(qAlpha(icon.pixel(side / 2, side / 2)), 255);
            QCOMPARE(qAlpha(icon.pixel(0, 0)), 0);
        }
    }

    // Every screenshot the metainfo shows is one of the project's renders, which the website
    // publishes under the same name.
    void theMetainfosScreenshotsAreTheProjectsRenders()
    {
        const QString metainfo = QString::fromUtf8(DesktopFiles::metainfo());
        const QString published = QStringLiteral(MIRVANE_WEBSITE_URL "/screenshots/");
        QRegularExpressionMatchIterator images
            = QRegularExpression(QStringLiteral("<image>([^<]*)</image>")).globalMatch(metainfo);
        int count = 0;
        while (images.hasNext()) {
            const QString url = images.next().captured(1);
            QVERIFY2(url.startsWith(published), qPrintable(url));
            // `published` ends in a slash, so what remains after it is the bare file name, looked
            // up in the local folder.
            const QImage render(QStringLiteral(MIRVANE_SCREENSHOTS_DIR "/") + url.mid(published.size()));
            QVERIFY2(!render.isNull(), qPrintable(url));
            ++count;
        }
        // Without an image element the loop would never run and the test would pass having checked
        // nothing.
        QVERIFY(count >= 1);
    }

    // A distribution's package holds what the self-install writes, the program's path aside.
    void theInstallRulesInstallWhatTheSelfInstallWrites()
    {
        QTemporaryDir root;
        const QString share = installedShare(root.path());
        QVERIFY(!share.isEmpty());
        // The expected program path leaves out the temporary root: a package's entry must name the
        // final location, not the staging folder.
        QCOMPARE(contents(DesktopFiles::desktopEntryPath(share)),
            DesktopFiles::desktopEntry(QStringLiteral(MIRVANE_INSTALL_BINDIR "/mirvane")));
        QCOMPARE(contents(DesktopFiles::metainfoPath(share)), DesktopFiles::metainfo());
        QCOMPARE(contents(DesktopFiles::symbolicIconPath(share)), BrandStatusIcon::symbolicSvg());
        for (int side : DesktopFiles::iconSides())
            QVERIFY2(contents(DesktopFiles::iconPath(share, side)) == DesktopFiles::iconPng(side),
                qPrintable(QString::number(side)));
    }
};

QTEST_GUILESS_MAIN(TestDesktopFiles)
#include "TestDesktopFiles.moc"
