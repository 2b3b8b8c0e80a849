#pragma once

#include <QByteArray>
#include <QJsonDocument>
#include <QString>

#include <functional>

// The one JSON file a store keeps its state in. A file that is there but that the store cannot
// use is left in place, and moved aside (JsonFile::moveAside) before the store first replaces
// or deletes it, so that what it held is never lost; while it cannot be moved, nothing replaces
// or deletes it.
class StoreFile
{
public:
    explicit StoreFile(QString path);

    const QString& path() const { return m_path; }

    // Reads the file and hands its document to `use`, which takes what it can and answers
    // whether the file was usable. A missing file is not handed on and is no fault; one that does
    // not parse, or that `use` refuses, is kept to be moved aside.
    void load(const std::function<bool(const QJsonDocument&)>& use);

    // Replaces the file whole (JsonFile::writeAtomically). False when nothing was written:
    // `error` then says why, or stays empty when an unusable file could not be moved aside
    // (moveAside logs that).
    bool write(const QByteArray& bytes, QString* error = nullptr);
    // Deletes the file.
    void remove();

private:
    // False while an unusable file is still in the way.
    bool unusableFileMovedAside();

    QString m_path;
    bool m_unusable = false;
};
