/*
 * Calls Paths::runtime inside a throwaway temporary folder, with no session folder in the
 * environment. Before each test and each data row, init points TMPDIR at a new folder and works
 * out the fixed path that the call should use. One test lets the call create that path; the other
 * first puts something unsuitable there and expects an empty result, a problem text and an
 * untouched file system.
 */
#include "Platform/Foundation/Paths.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

#include <sys/stat.h>
#include <unistd.h>

namespace {

// The defaults stand for a path that could not be read. An owner of 0 is also root's, so
// isRealFolder has to be checked before the owner means anything.
struct FolderState
{
    bool isRealFolder = false;
    uid_t owner = 0;
    mode_t mode = 0;
};

FolderState folderState(const QString& path)
{
    struct stat info
    { };
    // lstat describes a symlink itself and does not follow it, so a link to a folder is not taken
    // for a real folder.
    if (lstat(QFile::encodeName(path).constData(), &info) != 0)
        return {};
    // The mask drops the file type and keeps the permission, set-id and sticky bits: 040700
    // becomes 0700.
    return {S_ISDIR(info.st_mode), info.st_uid, info.st_mode & 07777};
}

} // namespace

// The runtime folder outside a session: the fixed name in the temporary folder, which every
// launch finds, used only when it is ours alone.
class TestPaths : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Read once, before init changes TMPDIR, which QDir::tempPath follows. Read later, it would
    // name the previous test's folder, which cleanup has removed.
    void initTestCase() { m_systemTemp = QDir::tempPath(); }

    void init()
    {
        m_tmp = std::make_unique<QTemporaryDir>(m_systemTemp + QStringLiteral("/TestPaths-XXXXXX"));
        QVERIFY(m_tmp->isValid());
        qputenv("TMPDIR", QFile::encodeName(m_tmp->path()));
        qunsetenv("XDG_RUNTIME_DIR");
        m_fixed = m_tmp->path() + QStringLiteral("/mirvane-%1").arg(getuid());
    }

    void cleanup() { m_tmp.reset(); }

    void createsAPrivateFolderUnderTheFixedName()
    {
        const QString runtime = Paths::runtime();
        QCOMPARE(runtime, m_fixed + QStringLiteral("/mirvane"));
        for (const QString& folder : {m_fixed, runtime}) {
            const FolderState state = folderState(folder);
            QVERIFY(state.isRealFolder);
            QCOMPARE(state.owner, getuid());
            QCOMPARE(state.mode, mode_t(0700));
        }
        // The second call meets the folders made by the first and must accept them.
        QCOMPARE(Paths::runtime(), runtime);
    }

    void hostileFixedFolderIsNotUsed_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::newRow("owned by another user") << QStringLiteral("foreign");
        QTest::newRow("open to everyone") << QStringLiteral("open");
        QTest::newRow("symlink to a folder") << QStringLiteral("symlink");
        QTest::newRow("a file") << QStringLiteral("file");
        QTest::newRow("inner folder open to everyone") << QStringLiteral("inner");
    }

    void hostileFixedFolderIsNotUsed()
    {
        QFETCH(QString, kind);
        const QString planted = m_tmp->path() + QStringLiteral("/planted");
        QVERIFY(QDir().mkpath(planted));
        const QByteArray fixed = QFile::encodeName(m_fixed);
        if (kind == QLatin1String("foreign")) {
            QVERIFY(mkdir(fixed.constData(), 0700) == 0);
            // Only root can give a folder away, so for an ordinary user this row ends here.
            if (getuid() != 0)
                QSKIP("needs root to give the folder to another user");
            QVERIFY(chown(fixed.constData(), 65534, 65534) == 0);
        } else if (kind == QLatin1String("open")) {
            QVERIFY(mkdir(fixed.constData(), 0700) == 0);
            QVERIFY(chmod(fixed.constData(), 0777) == 0);
        } else if (kind == QLatin1String("symlink")) {
            // The target is private and our own, which leaves the link itself as the one reason to
            // refuse it.
            QVERIFY(chmod(QFile::encodeName(planted).constData(), 0700) == 0);
            QVERIFY(symlink(QFile::encodeName(planted).constData(), fixed.constData()) == 0);
        } else if (kind == QLatin1String("file")) {
            QFile file(m_fixed);
            QVERIFY(file.open(QIODevice::WriteOnly));
        } else {
            QVERIFY(mkdir(fixed.constData(), 0700) == 0);
            QVERIFY(mkdir((fixed + "/mirvane").constData(), 0777) == 0);
            // The umask cuts down the mode given to mkdir: with 022, 0777 becomes 0755. chmod is
            // not affected by it. The outer folder stays at 0700, so the inner one must be checked
            // by itself.
            QVERIFY(chmod((fixed + "/mirvane").constData(), 0777) == 0);
        }
        const FolderState before = folderState(m_fixed);

        // Never a folder of another name, which the next launch would not find.
        QString problem;
        QVERIFY(Paths::runtime(&problem).isEmpty());
        QVERIFY2(problem.startsWith(QStringLiteral("the runtime folder %1").arg(m_fixed)), qPrintable(problem));
        QVERIFY2(problem.contains(QStringLiteral("is not ours alone")), qPrintable(problem));
        // No substitute folder may appear, not even a hidden one. entryList sorts by name, so
        // "mirvane-" comes before "planted".
        QCOMPARE(QDir(m_tmp->path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
            QStringList({QFileInfo(m_fixed).fileName(), QStringLiteral("planted")}));
        QCOMPARE(folderState(m_fixed).mode, before.mode);
        QCOMPARE(folderState(m_fixed).owner, before.owner);
        // In the symlink row this shows that nothing was created through the link.
        QVERIFY(QDir(planted).isEmpty());
    }

private:
    QString m_systemTemp;
    std::unique_ptr<QTemporaryDir> m_tmp;
    QString m_fixed;
};

QTEST_GUILESS_MAIN(TestPaths)
#include "TestPaths.moc"
