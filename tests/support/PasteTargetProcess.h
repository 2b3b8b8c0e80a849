#pragma once

#include <QProcess>
#include <QString>

// The paste tests' target window (PasteTargetApp) as a program of its own on the display, with
// Qt's accessibility on: one command a line on its input, one answer a line on its output.
class PasteTargetProcess
{
public:
    // `platform` is Qt's platform for it: "xcb", or "wayland" for a native Wayland window.
    explicit PasteTargetProcess(QString program, QString platform = QStringLiteral("xcb"));
    ~PasteTargetProcess();
    PasteTargetProcess(const PasteTargetProcess&) = delete;
    PasteTargetProcess& operator=(const PasteTargetProcess&) = delete;

    // Starts it and waits for its "ready"; false when it does not come up.
    bool start();
    // Ends its input and waits for it to quit; kills it if it does not.
    void stop();

    // Sends one command and waits for its answer, "<no answer>" when none comes. The event loop
    // keeps running meanwhile: the target may ask this program for the clipboard first.
    QString ask(const QString& command);

    qint64 pid() const { return m_process.processId(); }
    // For commands whose answer the test reads later itself.
    QProcess& process() { return m_process; }

private:
    bool waitForLine();

    QString m_program;
    QString m_platform;
    QProcess m_process;
};
