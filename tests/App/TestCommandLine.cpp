/*
 * Starts the built executable as a child process and checks its exit status and what it prints,
 * then checks the manual page's text in a separate test. Each data row gives the arguments, the
 * exit status and a piece of text looked for in each output stream. The executable and the manual
 * page are found through the macros MIRVANE_EXECUTABLE and MIRVANE_MANUAL_PAGE, which the build
 * has to define. The test's own main creates no GUI application.
 */
#include "App/CommandLine.h"

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

// The program's own command line, run as a user types it: nothing here may start the program, so
// the runs have no display to start it on.
class TestCommandLine : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void theProgramAnswersItsCommandLine_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("out");
        QTest::addColumn<QString>("err");
        QTest::newRow("--help") << QStringList {"--help"} << 0 << "Usage: mirvane"
                                << "";
        QTest::newRow("-h") << QStringList {"-h"} << 0 << "shortcut talk|capture-notes|paste-last"
                            << "";
        QTest::newRow("--version") << QStringList {"--version"} << 0 << CommandLine::versionText() << "";
        QTest::newRow("an unknown option") << QStringList {"--frobnicate"} << 2 << ""
                                           << "mirvane: unknown option '--frobnicate'";
        QTest::newRow("an unknown word") << QStringList {"strat"} << 2 << ""
                                         << "mirvane: unknown command 'strat'";
        QTest::newRow("a word after a link") << QStringList {"mirvane://auth-callback", "now"} << 2 << ""
                                             << "unknown command 'now'";
        QTest::newRow("eval --help names the command") << QStringList {"eval", "--help"} << 0 << "  mirvane eval run"
                                                       << "";
        QTest::newRow("shortcut without its words") << QStringList {"shortcut"} << 2 << ""
                                                    << "usage: mirvane shortcut";
    }
    void theProgramAnswersItsCommandLine()
    {
        QFETCH(QStringList, arguments);
        QFETCH(int, status);
        QFETCH(QString, out);
        QFETCH(QString, err);
        QTemporaryDir runtime;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        // An inherited QT_QPA_PLATFORM could name a platform that needs no display, so it goes
        // along with the two display variables.
        for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"})
            environment.remove(QString::fromLatin1(name));
        // Wayland clients fall back to a default socket in this directory when WAYLAND_DISPLAY is
        // unset, so an empty directory hides the session's compositor as well.
        environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime.path());
        QProcess process;
        process.setProcessEnvironment(environment);
        process.start(QStringLiteral(MIRVANE_EXECUTABLE), arguments);
        // A program that could not be started makes this false, so a wrong path fails here and not
        // at the output checks.
        QVERIFY(process.waitForFinished(-1));
        const QString standardOut = QString::fromUtf8(process.readAllStandardOutput());
        const QString standardError = QString::fromUtf8(process.readAllStandardError());
        // The exit code means something only after a normal exit, so this comes first.
        QCOMPARE(process.exitStatus(), QProcess::NormalExit);
        QVERIFY2(process.exitCode() == status, qPrintable(standardOut + standardError));
        QVERIFY2(standardOut.contains(out), qPrintable(standardOut));
        QVERIFY2(standardError.contains(err), qPrintable(standardError));
        if (status == 0)
            QVERIFY2(standardError.isEmpty(), qPrintable(standardError));
    }

    // The manual page is the help text's longer form: a command it lacks is one a reader never finds.
    void theManualPageNamesEveryCommand()
    {
        QFile page(QStringLiteral(MIRVANE_MANUAL_PAGE));
        QVERIFY(page.open(QIODevice::ReadOnly));
        const QString manual = QString::fromUtf8(page.readAll());
        // The page is searched as roff source, not as rendered text, so the options' hyphens are
        // looked for in their escaped form.
        for (const char* word :
            {"shortcut", "eval", "format-selftest", "merge-selftest", "\\-\\-help", "\\-\\-version"})
            QVERIFY2(manual.contains(QString::fromLatin1(word)), word);
        QVERIFY(CommandLine::helpText().contains(QStringLiteral("format-selftest")));
    }
};

QTEST_GUILESS_MAIN(TestCommandLine)
#include "TestCommandLine.moc"
