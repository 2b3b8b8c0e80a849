/*
 * Checks that the Whisper model folder appears on demand as a direct child of the mirvane
 * directory beneath XDG_DATA_HOME, and that repeated calls agree.
 */
#include "Engine/Transcription/WhisperModelStore.h"

#include <QDir>
#include <QFileInfo>
#include <QTest>

class TestWhisperModelStore : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void folderIsCreatedUnderApplicationSupportOnce()
    {
        const QString expectedParent = qEnvironmentVariable("XDG_DATA_HOME") + QStringLiteral("/mirvane");
        QDir(expectedParent).removeRecursively();
        const QString folder = WhisperModelStore::downloadBase();
        QCOMPARE(QFileInfo(folder).absolutePath(), expectedParent);
        QVERIFY(QFileInfo(folder).isDir());
        // Removing the folder first shows that its path does not depend on it existing.
        QDir(folder).removeRecursively();
        QCOMPARE(WhisperModelStore::downloadBase(), folder);
    }
};

QTEST_GUILESS_MAIN(TestWhisperModelStore)
#include "TestWhisperModelStore.moc"
