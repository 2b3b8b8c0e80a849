#pragma once

#include "support/TestFixtures.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QString>

#include <cstring>
#include <vector>

// The reduced-width FastConformer TDT model that scripts/fixtures/make-parakeet-fixtures.py built with
// NeMo, and what NeMo computed with it for a few recordings; MIRVANE_PARAKEET_REFERENCE names
// another folder the script made (a full-size model's) to compare against instead.
namespace ParakeetFixture {

inline QString folder()
{
    const QString other = qEnvironmentVariable("MIRVANE_PARAKEET_REFERENCE");
    return other.isEmpty() ? TestFixtures::path(QStringLiteral("parakeet/parakeet-tdt-small")) : other;
}

inline QString archive()
{
    const QStringList archives = QDir(folder()).entryList({QStringLiteral("*.nemo")}, QDir::Files, QDir::Name);
    return archives.isEmpty() ? QString() : folder() + QLatin1Char('/') + archives.front();
}

inline QJsonObject reference()
{
    QFile file(folder() + QStringLiteral("/reference/reference.json"));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QJsonDocument::fromJson(file.readAll()).object();
}

inline QString recordingPath(const QString& name)
{
    for (const QString& place : {TestFixtures::path(QStringLiteral("speech/%1.wav")),
             TestFixtures::path(QStringLiteral("parakeet/speech/%1.wav")),
             folder() + QStringLiteral("/../speech/%1.wav")})
        if (QFile::exists(place.arg(name)))
            return place.arg(name);
    return {};
}

// A float32 file of NeMo's output; empty when absent.
inline std::vector<float> floats(const QString& recording, const QString& kind)
{
    QFile file(folder() + QStringLiteral("/reference/%1.%2.f32").arg(recording, kind));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    const QByteArray bytes = file.readAll();
    std::vector<float> values(std::size_t(bytes.size()) / sizeof(float));
    std::memcpy(values.data(), bytes.constData(), values.size() * sizeof(float));
    return values;
}

inline std::vector<int> integers(const QJsonValue& value)
{
    std::vector<int> result;
    for (const QJsonValue& item : value.toArray())
        result.push_back(item.toInt());
    return result;
}

} // namespace ParakeetFixture
