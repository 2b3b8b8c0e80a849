#include "App/TerminationSignal.h"

#include <QCoreApplication>
#include <QProcess>
#include <QTest>
#include <QTimer>

#include <csignal>
#include <cstring>
#include <unistd.h>

namespace {

// The program's quit in a child of its own: it says "ready" once its event loop runs; with `stuck`
// the quit never returns, as when it waits on a decode that does not stop.
int runChild(int argc, char* argv[], bool stuck)
{
    QCoreApplication application(argc, argv);
    TerminationSignal termination;
    if (stuck)
        QObject::connect(&application, &QCoreApplication::aboutToQuit, [] {
            for (;;)
                ::pause();
        });
    QTimer::singleShot(0, [] { [[maybe_unused]] const ssize_t written = ::write(STDOUT_FILENO, "ready\n", 6); });
    return application.exec();
}

} // namespace

class TestTerminationSignal : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void sigtermEndsTheProgram_data()
    {
        QTest::addColumn<QString>("mode");
        QTest::addColumn<bool>("orderly");
        QTest::newRow("quit returns") << QStringLiteral("--quitting-child") << true;
        QTest::newRow("quit never returns") << QStringLiteral("--stuck-child") << false;
    }

    void sigtermEndsTheProgram()
    {
        QFETCH(QString, mode);
        QFETCH(bool, orderly);
        QProcess child;
        child.setProcessChannelMode(QProcess::MergedChannels);
        child.start(QCoreApplication::applicationFilePath(), {mode});
        QByteArray output;
        while (!output.contains("ready\n") && child.waitForReadyRead(30000))
            output += child.readAll();
        QVERIFY2(output.contains("ready\n"), output.constData());
        ::kill(pid_t(child.processId()), SIGTERM);
        QVERIFY(child.waitForFinished(30000));
        output += child.readAll();
        if (orderly) {
            QCOMPARE(child.exitStatus(), QProcess::NormalExit);
            QCOMPARE(child.exitCode(), 0);
        } else {
            // Ended by the signal itself, after a line that says why.
            QCOMPARE(child.exitStatus(), QProcess::CrashExit);
            QVERIFY2(output.contains("ending at once"), output.constData());
        }
    }
};

int main(int argc, char* argv[])
{
    if (argc == 2 && (std::strcmp(argv[1], "--quitting-child") == 0 || std::strcmp(argv[1], "--stuck-child") == 0))
        return runChild(argc, argv, std::strcmp(argv[1], "--stuck-child") == 0);
    QCoreApplication application(argc, argv);
    TestTerminationSignal test;
    return QTest::qExec(&test, argc, argv);
}

#include "TestTerminationSignal.moc"
