#pragma once

#include <QByteArray>
#include <QJsonDocument>
#include <QString>

#include <functional>

// The one JSON file a store keeps its state in. A file that is there but that the store cannot
// use is moved aside (JsonFile::moveAside) as soon as it is read, so that what it held is never
// lost; while it cannot be moved, nothing replaces or deletes it. Every fault is logged and
// kept in problem() for the page that shows the store.
class StoreFile
{
public:
    explicit StoreFile(QString path);

    const QString& path() const { return m_path; }
    // What the user should be told about the file: that it could not be read and where it was
    // kept, or that the last change was not saved. Empty while all is well.
    const QString& problem() const { return m_problem; }
    // Called after problem() changed.
    void setOnProblemChanged(std::function<void()> onProblemChanged)
    {
        m_onProblemChanged = std::move(onProblemChanged);
    }
    // True from a failed write or removal until one succeeds: the file lags behind the store.
    bool isBehind() const { return m_behind; }

    // Reads the file and hands its document to `use`, which takes what it can and answers
    // whether the file was usable. A missing file is not handed on and is no fault; one that does
    // not parse, or that `use` refuses, is moved aside at once. Temporaries that interrupted
    // writes left beside the file are removed first.
    void load(const std::function<bool(const QJsonDocument&)>& use);

    // Replaces the file whole (JsonFile::writeAtomically). False when nothing was written:
    // `error` then says why, or stays empty when an unusable file could not be moved aside
    // (moveAside logs that).
    bool write(const QByteArray& bytes, QString* error = nullptr);
    // Deletes the file; false when it is still there.
    bool remove();

private:
    // False while an unusable file is still in the way.
    bool unusableFileMovedAside();
    void setProblem(const QString& problem);
    void failed(const QString& reason);
    // The file holds the store again: a write problem is over.
    void caughtUp();

    QString m_path;
    bool m_unusable = false;
    bool m_behind = false;
    bool m_problemIsWrite = false;
    QString m_problem;
    std::function<void()> m_onProblemChanged;
};
