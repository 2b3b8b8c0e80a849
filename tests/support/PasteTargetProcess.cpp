/*
 * Runs a program as a child process and talks to it in lines of text. start has to succeed before
 * ask is used, since it consumes the "ready" line that would otherwise be taken for the first
 * answer. Both wait in waitForLine, which keeps the event loop running, and the destructor ends
 * the child through stop.
 */
#include "support/PasteTargetProcess.h"

#include <QDeadlineTimer>
#include <QProcessEnvironment>
#include <QTest>

PasteTargetProcess::PasteTargetProcess(QString program, QString platform)
    : m_program(std::move(program))
    , m_platform(std::move(platform))
{
}

PasteTargetProcess::~PasteTargetProcess()
{
    stop();
}

bool PasteTargetProcess::start()
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("QT_LINUX_ACCESSIBILITY_ALWAYS_ON"), QStringLiteral("1"));
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), m_platform);
    m_process.setProcessEnvironment(environment);
    // The child's error output appears in the test's own and never mixes with the answers on
    // standard output.
    m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    m_process.start(m_program, {});
    if (!m_process.waitForStarted() || !waitForLine())
        return false;
    return QString::fromUtf8(m_process.readLine()).trimmed() == QLatin1String("ready");
}

void PasteTargetProcess::stop()
{
    if (m_process.state() == QProcess::NotRunning)
        return;
    m_process.closeWriteChannel();
    if (!m_process.waitForFinished(5000))
        m_process.kill();
}

QString PasteTargetProcess::ask(const QString& command)
{
    m_process.write((command + QLatin1Char('\n')).toUtf8());
    if (!waitForLine())
        return QStringLiteral("<no answer>");
    // Cuts only the newline, so blanks at the ends of an answer survive.
    return QString::fromUtf8(m_process.readLine()).chopped(1);
}

bool PasteTargetProcess::waitForLine()
{
    QDeadlineTimer deadline(10000);
    while (!m_process.canReadLine()) {
        if (deadline.hasExpired())
            return false;
        QTest::qWait(5);
    }
    return true;
}
