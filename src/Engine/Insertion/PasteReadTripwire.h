#pragma once

#include "Platform/Pasteboard/Pasteboard.h"

#include <QDateTime>
#include <QString>

#include <mutex>
#include <optional>

class Clock;

// The promise of a paste's text on the clipboard, for targets whose field cannot be read back:
// the text is produced only when a reader asks, and the first request is remembered, so that
// a log line can say whether anything took the text and how soon after it was armed.
class PasteReadTripwire final : public PasteboardTextProvider
{
public:
    PasteReadTripwire(QString text, QDateTime armedAt, Clock& clock);

    QString provideText() override;

    // Whole milliseconds from arming to the first request; absent while nothing has asked.
    std::optional<qint64> readDelayMs() const;
    void logVerdict(const QString& appName, const QString& bundleID, int characters) const;

private:
    const QString m_text;
    const QDateTime m_armedAt;
    Clock& m_clock;
    mutable std::mutex m_mutex;
    std::optional<QDateTime> m_firstReadAt;
};
