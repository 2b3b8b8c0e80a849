// The program's memory while a paste saves and restores a large clipboard that another program
// owns (xclip on X11, wl-copy through data-control), side by side with reading it whole as the
// paste did before: peak and resident megabytes during the save and restore, resident after.
// Run inside a desktop session; data-control only where the compositor offers it (the sway
// session of scripts/lib/with-sway-session.sh):
//   BenchClipboardMemory [megabytes]

#include "Engine/Insertion/ClipboardPasteInserter.h"
#include "Platform/Foundation/HeapPolicy.h"
#include "Platform/Pasteboard/PasteboardDataControl.h"
#include "Platform/Pasteboard/PasteboardQt.h"
#include "SpinUntil.h"

#include <QDeadlineTimer>
#include <QFile>
#include <QGuiApplication>
#include <QProcess>
#include <QTemporaryDir>

#include <cstdio>
#include <functional>

namespace {

// A /proc/self/status figure in MB.
double statusMegabytes(const char* field)
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith(field))
            return line.mid(qstrlen(field)).trimmed().split(' ').value(0).toDouble() / 1024.0;
    }
    return 0;
}

// Resets the peak resident size, so that it tells one round's peak.
void resetPeak()
{
    QFile clear(QStringLiteral("/proc/self/clear_refs"));
    if (clear.open(QIODevice::WriteOnly))
        clear.write("5");
}

struct Owner
{
    QString program;
    QStringList arguments;
    bool fromStdin;
};

// One save and restore of the clipboard that `owner` holds, the paste's bounded way or the
// whole read; prints its figures.
void round(
    const char* backend, const char* way, Pasteboard& board, const Owner& owner, const QString& file, bool bounded)
{
    QProcess process;
    if (owner.fromStdin)
        process.setStandardInputFile(file);
    process.start(owner.program, owner.fromStdin ? owner.arguments : owner.arguments + QStringList {file});
    const qint64 before = board.changeCount();
    if (!process.waitForStarted() || !spinUntil([&] { return board.changeCount() > before; }, 20000)) {
        std::printf("%-12s %-22s owner did not take the clipboard\n", backend, way);
        return;
    }
    spinUntil([] { return false; }, 300);
    resetPeak();
    const double resident = statusMegabytes("VmRSS:");
    std::optional<QString> saved;
    QString failure;
    if (bounded) {
        PasteboardTextRead read = board.boundedString(
            ClipboardPasteInserter::savedTextMaxBytes, ClipboardPasteInserter::savedTextMilliseconds);
        saved = std::move(read.text);
        failure = read.failure;
    } else {
        saved = board.string();
    }
    board.setString(QStringLiteral("dictated text"), false);
    if (saved)
        board.setString(*saved, false);
    const qsizetype savedBytes = saved ? saved->toUtf8().size() : 0;
    saved.reset();
    const double peak = statusMegabytes("VmHWM:");
    board.setString(QStringLiteral("done"), false);
    spinUntil([] { return false; }, 300);
    std::printf("%-12s %-22s resident %6.0f MB  peak %6.0f MB  after %6.0f MB  restored %5.0f MB %s\n", backend, way,
        resident, peak, statusMegabytes("VmRSS:"), double(savedBytes) / (1024 * 1024), qPrintable(failure));
    process.kill();
    process.waitForFinished();
}

} // namespace

int main(int argc, char** argv)
{
    // As the program does.
    HeapPolicy::returnLargeBlocksToTheSystem();
    QGuiApplication application(argc, argv);
    const qsizetype megabytes = argc > 1 ? QByteArray(argv[1]).toLongLong() : 200;
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("clipboard.txt"));
    {
        QFile out(file);
        if (!out.open(QIODevice::WriteOnly))
            return 1;
        const QByteArray line("0123456789abcde\n");
        const QByteArray block = line.repeated(65536);
        for (qsizetype written = 0; written < megabytes * 1024 * 1024; written += block.size())
            out.write(block);
    }
    std::printf("a %lld MB text on the clipboard; the paste keeps at most %lld MB, read within %d ms\n",
        static_cast<long long>(megabytes),
        static_cast<long long>(ClipboardPasteInserter::savedTextMaxBytes / (1024 * 1024)),
        ClipboardPasteInserter::savedTextMilliseconds);

    if (QGuiApplication::platformName() == QLatin1String("xcb")) {
        PasteboardQt board;
        const Owner xclip {QStringLiteral("xclip"),
            {QStringLiteral("-i"), QStringLiteral("-selection"), QStringLiteral("clipboard"), QStringLiteral("-quiet")},
            false};
        round("X11", "bounded save (ours)", board, xclip, file, true);
        round("X11", "whole read (before)", board, xclip, file, false);
    }
    PasteboardDataControl dataControl;
    if (dataControl.isAvailable()) {
        const Owner wlCopy {QStringLiteral("wl-copy"), {QStringLiteral("--foreground")}, true};
        round("data-control", "bounded save (ours)", dataControl, wlCopy, file, true);
        round("data-control", "whole read (before)", dataControl, wlCopy, file, false);
    } else {
        std::printf("data-control: %s\n", qPrintable(dataControl.failure()));
    }
    return 0;
}
