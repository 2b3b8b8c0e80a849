/*
 * Reads, replaces and deletes one JSON file while guarding a file that could not be used. load()
 * sets m_unusable when such a file stays in place, and write() and remove() first go through
 * unusableFileMovedAside(), which tries the move again. Each of their outcomes ends in failed() or
 * caughtUp(), which keep m_behind and the problem text in step. m_problemIsWrite tells the two
 * kinds of problem apart.
 */
#include "Platform/Foundation/StoreFile.h"

#include "Platform/Foundation/JsonCoding.h"
#include "Platform/Foundation/Log.h"

#include <QFile>
#include <QFileInfo>

StoreFile::StoreFile(QString path)
    : m_path(std::move(path))
{
}

void StoreFile::load(const std::function<bool(const QJsonDocument&)>& use)
{
    const QFileInfo target(m_path);
    JsonFile::removeInterruptedWrites(target.absolutePath(), target.fileName());
    const JsonFile::ReadResult file = JsonFile::read(m_path);
    if (file.status == JsonFile::ReadStatus::missing)
        return;
    // `use` runs only after a successful read. If it refuses the document, the file counts as
    // unusable just like one that failed to parse.
    m_unusable = !(file.status == JsonFile::ReadStatus::ok && use(file.document));
    if (!m_unusable)
        return;
    const QString name = QFileInfo(m_path).fileName();
    if (!file.error.isEmpty())
        mlog(QStringLiteral("✗ %1 could not be read: %2").arg(name, file.error));
    const QString aside = QFile::exists(m_path) ? JsonFile::moveAside(m_path) : QString();
    if (!aside.isEmpty())
        m_unusable = false;
    // Marked as a read problem, so that a later successful write does not wipe the note saying
    // where the old file was kept.
    m_problemIsWrite = false;
    setProblem(aside.isEmpty()
            ? QStringLiteral("%1 could not be read and is left as it was; changes here are not saved.").arg(name)
            : QStringLiteral("%1 could not be read; it was kept as %2.").arg(name, QFileInfo(aside).fileName()));
}

bool StoreFile::write(const QByteArray& bytes, QString* error)
{
    if (!unusableFileMovedAside()) {
        failed(QString());
        return false;
    }
    QString reason;
    if (!JsonFile::writeAtomically(m_path, bytes, QFileDevice::ReadOwner | QFileDevice::WriteOwner, &reason)) {
        failed(reason);
        if (error)
            *error = reason;
        return false;
    }
    caughtUp();
    return true;
}

bool StoreFile::remove()
{
    if (!unusableFileMovedAside()) {
        failed(QString());
        return false;
    }
    QFile file(m_path);
    // A file that is already gone counts as removed.
    if (file.exists() && !file.remove()) {
        failed(file.errorString());
        return false;
    }
    caughtUp();
    return true;
}

bool StoreFile::unusableFileMovedAside()
{
    if (!m_unusable)
        return true;
    // If the file has vanished since load(), nothing is in the way and the block is lifted without
    // a move.
    if (QFile::exists(m_path) && JsonFile::moveAside(m_path).isEmpty())
        return false;
    m_unusable = false;
    return true;
}

void StoreFile::caughtUp()
{
    m_behind = false;
    if (m_problemIsWrite) {
        m_problemIsWrite = false;
        setProblem(QString());
    }
}

void StoreFile::failed(const QString& reason)
{
    const QString name = QFileInfo(m_path).fileName();
    if (!reason.isEmpty())
        mlog(QStringLiteral("✗ could not save %1: %2").arg(name, reason));
    m_behind = true;
    m_problemIsWrite = true;
    setProblem(QStringLiteral("Not saved: %1 could not be written%2. It is kept here and saved again at the next "
                              "change or when Mirvane quits.")
                   .arg(name, reason.isEmpty() ? QString() : QStringLiteral(" (%1)").arg(reason)));
}

void StoreFile::setProblem(const QString& problem)
{
    // Repeated failures with the same text notify once. The new text is stored before the
    // callback, which may read problem().
    if (problem == m_problem)
        return;
    m_problem = problem;
    if (m_onProblemChanged)
        m_onProblemChanged();
}
