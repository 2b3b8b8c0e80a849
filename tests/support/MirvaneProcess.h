#pragma once

#include <QDeadlineTimer>
#include <QMap>
#include <QProcess>
#include <QProcessEnvironment>
#include <QStringList>

#include <algorithm>
#include <optional>

#include <csignal>

// The program under test (MIRVANE_EXECUTABLE, which the test target defines) with its log, read
// line by line as it arrives.
class MirvaneProcess
{
public:
    explicit MirvaneProcess(const QStringList& arguments = {}, const QMap<QString, QString>& extraEnvironment = {})
    {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("QT_LINUX_ACCESSIBILITY_ALWAYS_ON"), QStringLiteral("1"));
        for (auto it = extraEnvironment.cbegin(); it != extraEnvironment.cend(); ++it)
            environment.insert(it.key(), it.value());
        m_process.setProcessEnvironment(environment);
        m_process.setProcessChannelMode(QProcess::MergedChannels);
        m_process.start(QStringLiteral(MIRVANE_EXECUTABLE), arguments);
    }

    ~MirvaneProcess()
    {
        if (m_process.state() != QProcess::NotRunning) {
            m_process.kill();
            m_process.waitForFinished(5000);
        }
    }

    // Waits until a log line contains `fragment`; false when the program ends or time runs out.
    bool waitForLine(const QString& fragment, int ms)
    {
        QDeadlineTimer deadline(ms);
        while (!hasLine(fragment)) {
            if (m_process.state() == QProcess::NotRunning || deadline.hasExpired())
                return false;
            m_process.waitForReadyRead(int(std::min<qint64>(deadline.remainingTime(), 1000)));
            readLines();
        }
        return true;
    }

    bool hasLine(const QString& fragment)
    {
        readLines();
        for (const QString& line : std::as_const(m_lines)) {
            if (line.contains(fragment))
                return true;
        }
        return false;
    }

    // Ends the program with SIGTERM; its exit code, none when it did not exit normally.
    std::optional<int> terminate()
    {
        ::kill(static_cast<pid_t>(m_process.processId()), SIGTERM);
        return finish();
    }

    std::optional<int> finish()
    {
        if (!m_process.waitForFinished(30000))
            return std::nullopt;
        readLines();
        if (m_process.exitStatus() != QProcess::NormalExit)
            return std::nullopt;
        return m_process.exitCode();
    }

    // Everything logged so far, including what arrived since the last wait.
    QString log()
    {
        readLines();
        return m_lines.join(QLatin1Char('\n'));
    }
    // The log's last lines, where the cause of a failed exit is (a sanitizer's report, say):
    // QtTest cuts a message after about a thousand characters.
    QString logEnd() { return log().right(900); }
    qint64 pid() const { return m_process.processId(); }

private:
    void readLines()
    {
        m_buffer += m_process.readAll();
        qsizetype newline;
        while ((newline = m_buffer.indexOf('\n')) >= 0) {
            m_lines.append(QString::fromUtf8(m_buffer.left(newline)));
            m_buffer.remove(0, newline + 1);
        }
    }

    QProcess m_process;
    QByteArray m_buffer;
    QStringList m_lines;
};
