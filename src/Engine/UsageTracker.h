#pragma once

#include "Platform/Foundation/SerialQueue.h"
#include "Platform/Keychain/KeychainItem.h"

#include <QByteArray>
#include <QDateTime>
#include <QJsonObject>
#include <QList>
#include <QMap>
#include <QString>
#include <QTimeZone>

#include <optional>

class Clock;

// The local usage statistics: words per recent day, in all and in how many dictations, and the
// audio they came from. One JSON record in the keychain; the record in memory is the truth for
// the run. Main thread only; the keychain writes run on a queue of their own, in booking order,
// because a keychain write can take hundreds of milliseconds and a booking precedes each paste.
class UsageTracker
{
public:
    static inline const QString keychainService = QStringLiteral("app.mirvane.usage");
    static inline const QString keychainAccount = QStringLiteral("usage-ledger");

    // Reads the ledger once. `timeZone` decides where a day begins, for the whole run.
    UsageTracker(Keychain& keychain, Clock& clock, const QTimeZone& timeZone = QTimeZone::systemTimeZone());
    // Waits for the queued writes.
    ~UsageTracker();
    Q_DISABLE_COPY(UsageTracker)

    // Non-empty pieces of the text cut at white space and line breaks.
    static qint64 wordCount(const QString& text);

    // Books one dictation and returns its word count; a text without words books nothing.
    // While the keychain cannot be read the ledger is left alone and nothing is booked.
    // Returns before the ledger is written.
    qint64 record(const QString& text, double audioSeconds);
    // Returns once every booking made so far has been written or has failed.
    void waitForSaves();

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
    // On the write queue. Copies an unreadable ledger to an account of its own, named after
    // `stamp`; false when it could not be kept.
    bool keepUnreadableLedger(const QString& stamp);
    QString dayKey(const QDateTime& moment) const;

    Record m_record;
    QTimeZone m_timeZone;
    KeychainItem m_store;
    Keychain& m_keychain;
    Clock& m_clock;
    // Set while the keychain could not be read: nothing is booked then.
    std::optional<QString> m_unavailableReason;
    // A stored ledger that could not be read, until a copy of it is kept. Read only before the
    // first write is queued, then only on the write queue.
    std::optional<QByteArray> m_unreadableLedger;
    // Last, so that it finishes its writes while the members they use still exist.
    SerialQueue m_writes {QStringLiteral("usage ledger writes")};
};
