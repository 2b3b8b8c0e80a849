#pragma once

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
// the run. Main thread only.
class UsageTracker
{
public:
    static inline const QString keychainService = QStringLiteral("app.mirvane.usage");
    static inline const QString keychainAccount = QStringLiteral("usage-ledger");

    // Reads the ledger once. `timeZone` decides where a day begins, for the whole run.
    UsageTracker(Keychain& keychain, Clock& clock, const QTimeZone& timeZone = QTimeZone::systemTimeZone());
    Q_DISABLE_COPY(UsageTracker)

    // Non-empty pieces of the text cut at white space and line breaks.
    static qint64 wordCount(const QString& text);

    // Books one dictation and returns its word count; a text without words books nothing.
    // While the keychain cannot be read the ledger is left alone and nothing is booked.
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

    // What the last read of the ledger found.
    enum class LedgerState { loaded, unreadable, unavailable };

    void load();
    void prune();
    void save();
    // Copies an unreadable ledger to an account of its own; false when it could not be kept.
    bool keepUnreadableLedger();
    QString dayKey(const QDateTime& moment) const;

    Record m_record;
    QTimeZone m_timeZone;
    KeychainItem m_store;
    Keychain& m_keychain;
    Clock& m_clock;
    LedgerState m_state = LedgerState::loaded;
    QByteArray m_unreadableData;
    QString m_unavailableReason;
};
