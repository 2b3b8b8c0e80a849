/*
 * Keeps settings as one JSON object in memory and writes the whole object to a file when it
 * changes. The typed getters fetch through lookup() and tell an absent key from a value of the
 * wrong type; the setters convert their value and pass it to store(). m_mutex guards the values
 * and is held during the save, then released before changed() is emitted. If a file that could not
 * be used also could not be moved aside, changes stay in memory and the file is left alone.
 */
#include "Platform/Foundation/UserDefaults.h"

#include "Platform/Foundation/JsonCoding.h"
#include "Platform/Foundation/Log.h"
#include "Platform/Foundation/Paths.h"

#include <QFileInfo>

UserDefaults::UserDefaults(QString path, QObject* parent)
    : QObject(parent)
    , m_path(std::move(path))
{
    const QFileInfo target(m_path);
    JsonFile::removeInterruptedWrites(target.absolutePath(), target.fileName());
    const JsonFile::ReadResult file = JsonFile::read(m_path);
    // Valid JSON whose top level is not an object, such as an array, is treated like an unreadable
    // file: it is moved aside and the settings start empty.
    if (file.status == JsonFile::ReadStatus::ok && file.document.isObject()) {
        m_values = file.document.object();
    } else if (file.status != JsonFile::ReadStatus::missing) {
        // A file that stays in place may still hold the user's settings: never write over it.
        m_fileKept = JsonFile::moveAside(m_path).isEmpty();
    }
}

UserDefaults::~UserDefaults() = default;

QString UserDefaults::standardPath()
{
    return Paths::configuration() + QStringLiteral("/defaults.json");
}

QJsonValue UserDefaults::lookup(const QString& key) const
{
    std::lock_guard lock(m_mutex);
    // An absent key yields an undefined value, which the getters test for. The value is returned
    // as a copy, so callers can use it after the lock is gone.
    return m_values.value(key);
}

bool UserDefaults::contains(const QString& key) const
{
    std::lock_guard lock(m_mutex);
    return m_values.contains(key);
}

DefaultsValue<bool> UserDefaults::boolean(const QString& key) const
{
    const QJsonValue value = lookup(key);
    if (value.isUndefined())
        return {};
    // A stored null is not undefined, so it ends up here as the wrong type rather than as an
    // absent key.
    if (!value.isBool())
        return {DefaultsStatus::wrongType, false};
    return {DefaultsStatus::present, value.toBool()};
}

DefaultsValue<qint64> UserDefaults::integer(const QString& key) const
{
    const QJsonValue value = lookup(key);
    if (value.isUndefined())
        return {};
    const std::optional<qint64> number = JsonCoding::wholeNumber<qint64>(value);
    if (!number)
        return {DefaultsStatus::wrongType, 0};
    return {DefaultsStatus::present, *number};
}

DefaultsValue<double> UserDefaults::number(const QString& key) const
{
    const QJsonValue value = lookup(key);
    if (value.isUndefined())
        return {};
    // JSON has one number type, so a value stored by setInteger() can be read here as well.
    if (!value.isDouble())
        return {DefaultsStatus::wrongType, 0.0};
    return {DefaultsStatus::present, value.toDouble()};
}

DefaultsValue<QString> UserDefaults::string(const QString& key) const
{
    const QJsonValue value = lookup(key);
    if (value.isUndefined())
        return {};
    if (!value.isString())
        return {DefaultsStatus::wrongType, {}};
    return {DefaultsStatus::present, value.toString()};
}

DefaultsValue<QDateTime> UserDefaults::date(const QString& key) const
{
    const QJsonValue value = lookup(key);
    if (value.isUndefined())
        return {};
    const auto date = JsonCoding::decodeDate(value);
    if (!date)
        return {DefaultsStatus::wrongType, {}};
    return {DefaultsStatus::present, *date};
}

DefaultsValue<QJsonValue> UserDefaults::json(const QString& key) const
{
    const QJsonValue value = lookup(key);
    if (value.isUndefined())
        return {};
    // Any stored type is acceptable here, so there is no wrong-type case and a stored null counts
    // as present.
    return {DefaultsStatus::present, value};
}

void UserDefaults::setBoolean(const QString& key, bool value)
{
    store(key, value);
}
void UserDefaults::setInteger(const QString& key, qint64 value)
{
    store(key, static_cast<double>(value));
}
void UserDefaults::setNumber(const QString& key, double value)
{
    store(key, value);
}
void UserDefaults::setString(const QString& key, const QString& value)
{
    store(key, value);
}
void UserDefaults::setDate(const QString& key, const QDateTime& value)
{
    // Dates have no JSON type of their own; date() reads this encoding back with decodeDate().
    store(key, JsonCoding::encodeDate(value));
}
void UserDefaults::setJson(const QString& key, const QJsonValue& value)
{
    store(key, value);
}

void UserDefaults::remove(const QString& key)
{
    {
        std::lock_guard lock(m_mutex);
        // Removing an absent key neither writes the file nor emits changed().
        if (!m_values.contains(key))
            return;
        m_values.remove(key);
        save();
    }
    Q_EMIT changed(key);
}

void UserDefaults::store(const QString& key, const QJsonValue& value)
{
    {
        std::lock_guard lock(m_mutex);
        // A value set again as it is costs no write (a start that changes nothing leaves the
        // file alone), unless the file missed an earlier change.
        const auto existing = m_values.constFind(key);
        // Compared before the insert below, which overwrites the old value and may invalidate the
        // iterator.
        const bool unchanged = existing != m_values.constEnd() && *existing == value;
        m_values.insert(key, value);
        if (!unchanged || m_unsaved)
            save();
    }
    // Emitted even when the value was the same or the save failed, since the value in memory is
    // what readers get. The lock is released first, so a directly connected slot can call back
    // into this object.
    Q_EMIT changed(key);
}

// Both callers hold m_mutex, so the object cannot change while it is being written.
void UserDefaults::save()
{
    if (m_fileKept) {
        mlog(QStringLiteral("✗ did not save the settings: the unreadable %1 could not be moved aside")
                 .arg(QFileInfo(m_path).fileName()));
        return;
    }
    QString error;
    // A failed write leaves m_unsaved set, so the next store() writes again even if its own value
    // is unchanged. As the whole object is written, that one save also carries the changes missed
    // before.
    m_unsaved = !JsonFile::writeAtomically(
        m_path, JsonCoding::compact(QJsonDocument(m_values)), QFileDevice::ReadOwner | QFileDevice::WriteOwner, &error);
    if (m_unsaved)
        mlog(QStringLiteral("✗ could not save the settings: %1").arg(error));
}
