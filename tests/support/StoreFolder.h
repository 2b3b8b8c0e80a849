#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QTemporaryDir>

// A temporary folder for a store under test, with the store's one file read and written from
// outside the store: as a person or an older build would leave it, and as the store left it.
class StoreFolder : public QTemporaryDir
{
public:
    explicit StoreFolder(QString fileName);

    QString storeFile() const { return filePath(m_fileName); }
    // False when the file could not be written.
    bool write(const QByteArray& bytes) const;
    // Empty when the file is missing.
    QByteArray read() const;
    // What the copies the store moved aside ("<file>.corrupt-…") hold, in name order.
    QList<QByteArray> movedAside() const;

private:
    QString m_fileName;
};
