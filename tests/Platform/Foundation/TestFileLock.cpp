#include "Platform/Foundation/FileLock.h"

#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

// The lock that keeps two processes from copying into the model cache at once. Each FileLock
// opens the file on its own, so two in one process exclude each other as two processes do.
class TestFileLock : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void onlyOneHolderAtATime()
    {
        QTemporaryDir folder;
        const QString path = folder.filePath(QStringLiteral(".lock"));
        {
            const FileLock held(path);
            QVERIFY2(held.isHeld(), qPrintable(held.error()));
            const FileLock waiting(path, 0);
            QVERIFY(!waiting.isHeld());
            QCOMPARE(waiting.error(), QStringLiteral("another process has held the lock “%1” too long").arg(path));
        }
        const FileLock afterRelease(path, 0);
        QVERIFY(afterRelease.isHeld());
    }

    // A link planted at the lock's name is not followed.
    void aLinkIsNoLock()
    {
        QTemporaryDir folder;
        const QString path = folder.filePath(QStringLiteral(".lock"));
        QVERIFY(QFile::link(folder.filePath(QStringLiteral("elsewhere")), path));
        const FileLock lock(path, 0);
        QVERIFY(!lock.isHeld());
        QVERIFY2(lock.error().startsWith(QStringLiteral("couldn't open the lock")), qPrintable(lock.error()));
        QVERIFY(!QFileInfo::exists(folder.filePath(QStringLiteral("elsewhere"))));
    }
};

QTEST_GUILESS_MAIN(TestFileLock)
#include "TestFileLock.moc"
