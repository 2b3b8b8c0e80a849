#pragma once

#include <QByteArray>
#include <QFile>
#include <QString>
#include <QTemporaryDir>

// What another clipboard owner offers in the bounded-read tests, in a file it reads: a short
// text beyond ASCII, or `size` bytes of lines.
class ClipboardOwnerText
{
    // First, for the path below.
    QTemporaryDir m_dir;

public:
    explicit ClipboardOwnerText(qsizetype size)
        : text(size > 0 ? QByteArray("0123456789abcde\n").repeated(size / 16) : QStringLiteral("Grüße, 42 €").toUtf8())
        , path(m_dir.filePath(QStringLiteral("clipboard.txt")))
    {
        QFile file(path);
        written = file.open(QIODevice::WriteOnly) && file.write(text) == text.size();
    }

    const QByteArray text;
    const QString path;
    bool written = false;
};
