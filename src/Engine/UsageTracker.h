#pragma once

#include "Platform/Keychain/KeychainItem.h"

#include <QByteArray>
#include <QDateTime>
#include <QJsonObject>
#include <QList>
#include <QMap>
#include <QString>
#include <QTimeZone>

#include <memory>
#include <optional>

class Clock;
class KeychainWriteQueue;

// The local usage statistics: words per recent day, in all and in how many dictations, and the
// audio they came from. One JSON record in the keychain; the record in memory is the truth for
// the run. Main thread only; the keychain writes go through `writes`, in booking order, because
// a booking precedes each paste and must not wait for the keychain.
class UsageTracker
{
public:
    static inline const QString keychainService = QStringLiteral("app.mirvane.usage");
    static inline const QString keychainAccount = QStringLiteral("usage-ledger");

    // Reads the ledger once. `timeZone` decides where a day begins, for the whole run.
    UsageTracker(KeychainWriteQueue& writes, Clock& clock, const QTimeZone& timeZone = QTimeZone::systemTimeZone());
    Q_DISABLE_COPY(UsageTracker)

    // Non-empty pieces of the text cut at white space and line breaks.
    static qint64 wordCount(const QString& text);

    // Books one dictation and returns its word count; a text without words books nothing.
    // While the keychain cannot be read the ledger is left alone and nothing is booked.
    // Returns before the ledger is written.
    qint64 record(const QString& text, double audioSeconds);

    qint64 allTimeWords() const { return m_record.allTimeWords; }
    qint64 dictationCount() const { return m_record.dictationCount; }
    double allTimeSeconds() const { return m_record.allTimeSeconds; }
    // Words of the dictations with a positive audio length.
    qint64 timedWords() const { return m_record.timedWords; }
    // Words of each of the last seven calendar days, oldest first, today last.
    QList<qint64> lastSevenDays() const;

private:
    struct Record
    {
        QMap<QString, qint64> days;
        qint64 allTimeWords = 0;
        qint64 dictationCount = 0;
        double allTimeSeconds = 0;
        qint64 timedWords = 0;

        QJsonObject toJson() const;
        // Every key is optional; a value of the wrong type makes the record unreadable.
        static std::optional<Record> fromJson(const QByteArray& data);
    };

    void load();
    void prune();
    void save();
    QString dayKey(const QDateTime& moment) const;

    Record m_record;
    QTimeZone m_timeZone;
    KeychainWriteQueue& m_writes;
    KeychainItem m_store;
    Clock& m_clock;
    // Set while the keychain could not be read: nothing is booked then.
    std::optional<QString> m_unavailableReason;
    // A stored ledger that could not be read, until a copy of it is kept; set at the load, then
    // read and cleared only on the write queue, whose jobs share it (they may outlive the tracker).
    std::shared_ptr<std::optional<QByteArray>> m_unreadableLedger;
};
