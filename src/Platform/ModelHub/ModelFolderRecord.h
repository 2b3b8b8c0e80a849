#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

#include <optional>

// What was verified of a model folder's files when it was made (by setup, or by a download
// from the hub): its ".files" record, in sha256sum's form, "<SHA-256>  <path>" a line, after
// a first line "# <source>".
struct ModelFolderRecord
{
    struct Entry
    {
        QString path;
        QByteArray sha256;

        bool operator==(const Entry&) const = default;
    };

    static inline const QString fileName = QStringLiteral(".files");

    QString source;
    QList<Entry> files;

    // Absent when the folder has no record, or one that cannot be read as a whole.
    static std::optional<ModelFolderRecord> read(const QString& folder);
    bool write(const QString& folder) const;

    // What changes whenever the file's content may have: its size, inode and inode change time
    // (a write, a copy over it, a rename onto it), whatever its modification time says. Absent
    // when it is no plain file.
    static std::optional<QByteArray> fileIdentity(const QString& path);
    // Lower-case hex; empty, with the reason, when the file cannot be read.
    static QByteArray sha256Of(const QString& path, QString* error);
};
