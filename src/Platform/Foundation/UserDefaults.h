#pragma once

#include <QDateTime>
#include <QJsonObject>
#include <QJsonValue>
#include <QObject>
#include <QString>

#include <mutex>
#include <optional>

// What a typed read found: nothing, a value of another type, or the value.
enum class DefaultsStatus { absent, wrongType, present };

template <typename T> struct DefaultsValue
{
    DefaultsStatus status = DefaultsStatus::absent;
    T value {};

    bool isPresent() const { return status == DefaultsStatus::present; }
    bool isAbsent() const { return status == DefaultsStatus::absent; }
    bool isWrongType() const { return status == DefaultsStatus::wrongType; }
    std::optional<T> optional() const { return isPresent() ? std::optional<T>(value) : std::nullopt; }
    T valueOr(T fallback) const { return isPresent() ? value : fallback; }
};

// The user's settings: one JSON object in $XDG_CONFIG_HOME/mirvane/defaults.json, rewritten
// atomically after every change. Values that are JSON data (stores of words, styles, hotkeys)
// are kept as JSON values, so the file stays readable. Thread-safe; `changed` is emitted on
// the thread that made the change.
class UserDefaults : public QObject
{
    Q_OBJECT

public:
    // Loads the file at `path` (created on the first write). A file that cannot be parsed is
    // moved aside and the defaults start empty; when it cannot be moved, changes stay in memory
    // and the file is never written over. Temporaries of interrupted writes are removed first.
    explicit UserDefaults(QString path, QObject* parent = nullptr);
    ~UserDefaults() override;

    static QString standardPath();
    const QString& path() const { return m_path; }

    bool contains(const QString& key) const;

    DefaultsValue<bool> boolean(const QString& key) const;
    // A JSON number with no fractional part, within 64 bits.
    DefaultsValue<qint64> integer(const QString& key) const;
    // Any JSON number.
    DefaultsValue<double> number(const QString& key) const;
    DefaultsValue<QString> string(const QString& key) const;
    // A date, kept as seconds since 2001-01-01 UTC.
    DefaultsValue<QDateTime> date(const QString& key) const;
    // Whatever JSON value is stored (present unless absent).
    DefaultsValue<QJsonValue> json(const QString& key) const;

    void setBoolean(const QString& key, bool value);
    void setInteger(const QString& key, qint64 value);
    void setNumber(const QString& key, double value);
    void setString(const QString& key, const QString& value);
    void setDate(const QString& key, const QDateTime& value);
    void setJson(const QString& key, const QJsonValue& value);
    void remove(const QString& key);

Q_SIGNALS:
    void changed(const QString& key);

private:
    QJsonValue lookup(const QString& key) const;
    void store(const QString& key, const QJsonValue& value);
    void save();

    QString m_path;
    mutable std::mutex m_mutex;
    QJsonObject m_values;
    bool m_fileKept = false;
    // The last write failed: the file lacks a change that memory holds.
    bool m_unsaved = false;
};
