/*
 * Turns a download's status into a detailed line and a shorter HUD line. Both gather their parts
 * in a list, leave out a speed or time that is not known, and join the rest, so no separator is
 * left dangling.
 */
#include "UI/Models/ModelDownloadText.h"

#include <cmath>

namespace ModelDownloadText {

namespace {

QString megabytes(qint64 bytes)
{
    // Decimal megabytes, with one digit after the point below ten: 4,200,000 bytes read "4.2" and
    // 312,000,000 read "312".
    return QString::number(double(bytes) / 1e6, 'f', bytes < 10'000'000 ? 1 : 0);
}

QString timeLeft(const DownloadProgress& progress)
{
    if (!progress.secondsLeft)
        return {};
    const double seconds = *progress.secondsLeft;
    // The limits must be tested in rising order. 150 seconds round to "about 3 min left"; 5400
    // give "about 1.5 h left".
    if (seconds < 60)
        return QStringLiteral("less than a minute left");
    if (seconds < 3600)
        return QStringLiteral("about %1 min left").arg(std::lround(seconds / 60));
    return QStringLiteral("about %1 h left").arg(seconds / 3600, 0, 'f', 1);
}

int percent(const DownloadProgress& progress)
{
    // Multiplying first keeps the integer division useful: 312 of 484 gives 64, where dividing
    // first would give 0.
    return progress.totalBytes > 0 ? int(progress.doneBytes * 100 / progress.totalBytes) : 0;
}

} // namespace

QString title(const QString& model)
{
    const ModelEntry* entry = ModelCatalog::find(model);
    return entry ? entry->title : model;
}

QString detail(const ModelDownloads::Status& status)
{
    // Ended downloads are handled before the progress is read, so a failure with no known total
    // shows its message, not the line about asking the hub.
    if (status.phase == ModelDownloads::Phase::failed || status.phase == ModelDownloads::Phase::cancelled)
        return status.message;
    if (status.phase == ModelDownloads::Phase::finished)
        return QStringLiteral("%1 MB, verified. The next dictation runs on it.")
            .arg(megabytes(status.progress.totalBytes));
    const DownloadProgress& progress = status.progress;
    if (progress.totalBytes == 0)
        return QStringLiteral("Asking the model hub for its files…");
    QStringList parts {
        QStringLiteral("%1 of %2 MB").arg(megabytes(progress.doneBytes), megabytes(progress.totalBytes))};
    if (progress.bytesPerSecond > 0)
        parts << QStringLiteral("%1 MB/s").arg(progress.bytesPerSecond / 1e6, 0, 'f', 1);
    if (const QString left = timeLeft(progress); !left.isEmpty())
        parts << left;
    return parts.join(QStringLiteral(" · "));
}

QString hudLine(const ModelDownloads::Status& status)
{
    QStringList parts {
        QStringLiteral("Downloading %1").arg(title(status.model)), QStringLiteral("%1%").arg(percent(status.progress))};
    if (const QString left = timeLeft(status.progress); !left.isEmpty())
        parts << left;
    return parts.join(QStringLiteral(" · "));
}

} // namespace ModelDownloadText
