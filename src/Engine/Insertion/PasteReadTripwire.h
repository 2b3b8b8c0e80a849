#pragma once

#include "Engine/Insertion/PasteChord.h"
#include "Platform/Pasteboard/Pasteboard.h"

#include <QDateTime>
#include <QString>

#include <condition_variable>
#include <mutex>
#include <optional>

class Clock;

// The promise of a paste's text on the clipboard: the text is produced only when a reader
// asks, and the first request is remembered, so that a log line can say whether anything took
// the text and how soon after it was armed. Reads after the paste key count apart: a clipboard
// manager copies every new clipboard at once, the target only when the key reaches it.
class PasteReadTripwire final : public PasteboardTextProvider
{
public:
    PasteReadTripwire(QString text, QDateTime armedAt, Clock& clock);

    QString provideText() override;

    // Whole milliseconds from arming to the first request; absent while nothing has asked.
    std::optional<qint64> readDelayMs() const;
    void logVerdict(const QString& appName, const QString& bundleID, int characters) const;

    // From now on a request is taken as the target's read of the paste.
    void chordSent(PasteChord chord);
    // Waits up to `seconds` (real time) for a request after the paste key; true when one came.
    bool waitForReadAfterChord(double seconds) const;

private:
    const QString m_text;
    const QDateTime m_armedAt;
    Clock& m_clock;
    mutable std::mutex m_mutex;
    mutable std::condition_variable m_read;
    std::optional<QDateTime> m_firstReadAt;
    std::optional<PasteChord> m_chordSent;
    bool m_readAfterChord = false;
};
