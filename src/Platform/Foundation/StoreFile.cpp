#include "Platform/Foundation/StoreFile.h"

#include "Platform/Foundation/JsonCoding.h"

#include <QFile>

StoreFile::StoreFile(QString path)
    : m_path(std::move(path))
{
}

void StoreFile::load(const std::function<bool(const QJsonDocument&)>& use)
{
    const JsonFile::ReadResult file = JsonFile::read(m_path);
    if (file.status == JsonFile::ReadStatus::missing)
        return;
    m_unusable = !(file.status == JsonFile::ReadStatus::ok && use(file.document));
}

bool StoreFile::write(const QByteArray& bytes, QString* error)
{
    if (!unusableFileMovedAside())
        return false;
    return JsonFile::writeAtomically(m_path, bytes, QFileDevice::ReadOwner | QFileDevice::WriteOwner, error);
}

void StoreFile::remove()
{
    if (unusableFileMovedAside())
        QFile::remove(m_path);
}

bool StoreFile::unusableFileMovedAside()
{
    if (!m_unusable)
        return true;
    if (QFile::exists(m_path) && JsonFile::moveAside(m_path).isEmpty())
        return false;
    m_unusable = false;
    return true;
}
