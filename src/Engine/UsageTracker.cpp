/*
 * Counts the words of each dictation and keeps the totals as one JSON ledger in the keychain. The
 * constructor loads the ledger; each booking then changes the record in memory, drops old days and
 * queues the whole record, so a later write makes up for one that failed. A keychain that cannot
 * be read blocks booking until a new read gets an answer. A ledger that cannot be parsed is copied
 * to another account before it is replaced.
 */
#include "Engine/UsageTracker.h"

#include "Platform/Foundation/Clock.h"
#include "Platform/Foundation/JsonCoding.h"
#include "Platform/Foundation/Log.h"
#include "Platform/Foundation/Text.h"
#include "Platform/Keychain/KeychainWriteQueue.h"

#include <QJsonDocument>
#include <QJsonValue>

namespace {

const QString daysKey = QStringLiteral("days");
const QString allTimeWordsKey = QStringLiteral("allTimeWords");
const QString dictationCountKey = QStringLiteral("dictationCount");
const QString allTimeSecondsKey = QStringLiteral("allTimeSeconds");
const QString timedWordsKey = QStringLiteral("timedWords");

bool isMissing(const QJsonValue& value)
{
    // A null counts as a key that is not there, so both leave the default value in place.
    return value.isUndefined() || value.isNull();
}

// A whole JSON number within 64 bits.
std::optional<qint64> integer(const QJsonValue& value)
{
    return JsonCoding::wholeNumber<qint64>(value);
}

// Reads an optional integer key into `out`; false when it holds something else.
bool readInteger(const QJsonObject& object, const QString& key, qint64* out)
{
    const QJsonValue value = object.value(key);
    if (isMissing(value))
        return true;
    const auto number = integer(value);
    if (!number)
        return false;
    *out = *number;
    return true;
}

// On the write queue. Copies an unreadable ledger to an account of its own, named after `stamp`;
// false when it could not be kept.
bool keepUnreadableLedger(const KeychainItem& ledger, const QByteArray& unreadable, const QString& stamp)
{
    Keychain& keychain = ledger.keychain();
    const QString base = ledger.account() + QStringLiteral(".corrupt-") + stamp;
    KeychainItem kept(keychain, ledger.service(), base);
    // The copy needs an account that is still empty, or it would overwrite an earlier copy: when
    // `base` is taken, `base`-2 is tried, then `base`-3 and so on. A keychain that cannot answer
    // ends the search, because the account might be taken.
    for (int attempt = 2;; ++attempt) {
        const KeychainRead existing = kept.read();
        if (existing.isAbsent())
            break;
        if (existing.isUnavailable()) {
            mlog(QStringLiteral("✗ could not keep the unreadable usage ledger, so it stays unchanged: %1")
                     .arg(existing.error));
            return false;
        }
        kept = KeychainItem(keychain, ledger.service(), base + QLatin1Char('-') + QString::number(attempt));
    }
    QString error;
    if (!kept.write(unreadable, &error)) {
        mlog(QStringLiteral("✗ could not keep the unreadable usage ledger, so it stays unchanged: %1").arg(error));
        return false;
    }
    mlog(QStringLiteral("✗ the usage ledger could not be read; kept it as %1").arg(kept.account()));
    return true;
}

void logFailedSave(const QString& error)
{
    mlog(QStringLiteral("✗ could not save the usage ledger: %1").arg(error));
}

} // namespace

QJsonObject UsageTracker::Record::toJson() const
{
    // The counts go into the JSON as doubles, which hold whole numbers exactly up to 2^53.
    QJsonObject dayObject;
    for (auto day = days.cbegin(); day != days.cend(); ++day)
        dayObject.insert(day.key(), static_cast<double>(day.value()));
    return {
        {daysKey, dayObject},
        {allTimeWordsKey, static_cast<double>(allTimeWords)},
        {dictationCountKey, static_cast<double>(dictationCount)},
        {allTimeSecondsKey, allTimeSeconds},
        {timedWordsKey, static_cast<double>(timedWords)},
    };
}

std::optional<UsageTracker::Record> UsageTracker::Record::fromJson(const QByteArray& data)
{
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(data, &error);
    if (error.error != QJsonParseError::NoError || !document.isObject())
        return std::nullopt;
    const QJsonObject object = document.object();
    // Filled in locally and returned only once each key has passed, so a bad value cannot leave a
    // half-read record behind. An empty object gives a valid record of zeros, while a day with 2.5
    // words makes the whole ledger unreadable.
    Record record;
    const QJsonValue dayValue = object.value(daysKey);
    if (!isMissing(dayValue)) {
        if (!dayValue.isObject())
            return std::nullopt;
        const QJsonObject dayObject = dayValue.toObject();
        for (auto day = dayObject.begin(); day != dayObject.end(); ++day) {
            const auto words = integer(day.value());
            if (!words)
                return std::nullopt;
            record.days.insert(day.key(), *words);
        }
    }
    const QJsonValue seconds = object.value(allTimeSecondsKey);
    if (!isMissing(seconds)) {
        if (!seconds.isDouble())
            return std::nullopt;
        record.allTimeSeconds = seconds.toDouble();
    }
    if (!readInteger(object, allTimeWordsKey, &record.allTimeWords)
        || !readInteger(object, dictationCountKey, &record.dictationCount)
        || !readInteger(object, timedWordsKey, &record.timedWords))
        return std::nullopt;
    return record;
}

UsageTracker::UsageTracker(KeychainWriteQueue& writes, Clock& clock, const QTimeZone& timeZone)
    : m_timeZone(timeZone)
    , m_writes(writes)
    , m_store(writes.keychain(), keychainService, keychainAccount)
    , m_clock(clock)
{
    load();
}

qint64 UsageTracker::wordCount(const QString& text)
{
    return Text::splitOnWhitespace(text).size();
}

void UsageTracker::load()
{
    const KeychainRead read = m_writes.read(m_store);
    // Cleared first, so that a reread that gets an answer lifts the block on booking. Such a
    // reread can replace m_record without loss, since nothing was booked while the reason was set.
    m_unavailableReason.reset();
    switch (read.status) {
    case KeychainStatus::absent:
        break;
    case KeychainStatus::unavailable:
        m_unavailableReason = read.error;
        break;
    case KeychainStatus::found:
        if (const auto stored = Record::fromJson(read.data))
            m_record = *stored;
        else
            // Kept as read, so that the first booking can save it before replacing it.
            m_unreadableLedger = std::make_shared<std::optional<QByteArray>>(read.data);
        break;
    }
}

qint64 UsageTracker::record(const QString& text, double audioSeconds)
{
    const qint64 count = wordCount(text);
    if (count == 0)
        return 0;
    // Booking into an empty record would later overwrite a ledger that is merely out of reach.
    if (m_unavailableReason) {
        // Each booking tries the keychain once more; if that fails too, the caller still gets the
        // word count, although nothing was booked.
        load();
        if (m_unavailableReason) {
            mlog(QStringLiteral("✗ usage not booked: the keychain is unavailable (%1)").arg(*m_unavailableReason));
            return count;
        }
    }

    m_record.days[dayKey(m_clock.now())] += count;
    m_record.allTimeWords += count;
    m_record.dictationCount += 1;
    // Words are timed only together with their seconds, so timedWords and allTimeSeconds cover the
    // same dictations. After 30 words in 12 s and 10 words in 0 s, allTimeWords has grown by 40
    // but timedWords by 30.
    if (audioSeconds > 0) {
        m_record.allTimeSeconds += audioSeconds;
        m_record.timedWords += count;
    }
    // Pruning comes before save(), so that the dropped days leave the stored ledger as well.
    prune();
    save();
    return count;
}

QList<qint64> UsageTracker::lastSevenDays() const
{
    // The loop steps in calendar days rather than spans of 24 hours, so a day made shorter or
    // longer by a clock change still counts as one. Offsets 6 to 0 give seven entries, with 0 for
    // a day without bookings.
    const QDateTime startOfToday = m_clock.now().toTimeZone(m_timeZone).date().startOfDay(m_timeZone);
    QList<qint64> words;
    for (int offset = 6; offset >= 0; --offset) {
        const QDateTime day = startOfToday.addDays(-offset);
        words.append(day.isValid() ? m_record.days.value(dayKey(day), 0) : 0);
    }
    return words;
}

void UsageTracker::prune()
{
    // Calendar arithmetic on the moment itself, so a clock change in between does not move the
    // cut-off by a day.
    const QDateTime cutoff = m_clock.now().toTimeZone(m_timeZone).addDays(-14);
    if (!cutoff.isValid())
        return;
    // The cut-off day itself stays: on the 20th the cut-off is the 6th, so the 5th and earlier are
    // dropped.
    const QString cutoffKey = dayKey(cutoff);
    // Day keys sort as text in date order.
    while (!m_record.days.isEmpty() && m_record.days.firstKey() < cutoffKey)
        m_record.days.erase(m_record.days.begin());
}

void UsageTracker::save()
{
    // Encoded before queueing, so the job carries the record as it is now and never reads m_record
    // from the write queue.
    QByteArray data = JsonCoding::compact(QJsonDocument(m_record.toJson()));
    // Only the pointer is tested here, because the value behind it belongs to the write queue. The
    // pointer stays set for the rest of the run, so later saves also take the path below and find
    // the value empty once a copy was kept.
    if (!m_unreadableLedger) {
        m_writes.write(m_store, std::move(data), logFailedSave);
        return;
    }
    // Each write first keeps a copy of the unreadable ledger, until one is kept.
    const QString stamp = m_clock.now().toTimeZone(m_timeZone).toString(QStringLiteral("yyyyMMdd-HHmmss"));
    m_writes.async([store = m_store, unreadable = m_unreadableLedger, stamp, data = std::move(data)] {
        if (*unreadable) {
            // Without a copy the old ledger must not be overwritten, so this write is dropped. The
            // next booking queues the full record again and with it another attempt at the copy.
            if (!keepUnreadableLedger(store, **unreadable, stamp))
                return;
            unreadable->reset();
        }
        QString error;
        if (!store.write(data, &error))
            logFailedSave(error);
    });
}

QString UsageTracker::dayKey(const QDateTime& moment) const
{
    const QDate date = moment.toTimeZone(m_timeZone).date();
    if (!date.isValid())
        return QStringLiteral("0000-00-00");
    // The zero padding makes text order equal date order, which prune() needs: "-09-" sorts before
    // "-10-", but "-9-" would sort after it.
    return QString::asprintf("%04d-%02d-%02d", date.year(), date.month(), date.day());
}
