/*
 * Checks how EvalCases::load pairs recordings with reference texts of the same base name, and what
 * it returns for a path that is no folder. EvalCaseFolder serves just to write small files; its
 * scripted answers are not used here.
 */
#include "Eval/EvalCases.h"
#include "EvalCaseFolder.h"

#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

class TestEvalCases : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir m_root;

private Q_SLOTS:
    void findsPairsInOrder()
    {
        EvalCaseFolder folder(m_root.filePath(QStringLiteral("cases")));
        const QStringList recordings {"b.wav", "Take1.WAV", "a.m4a", "a.wav", "Zed.aif", "x.AIFF", ".hidden.caf",
            "song.mp3", "no-reference.wav", "latin1.wav", "caf\u00e9.wav"};
        // The content is no real audio, so pairing must work from the names without decoding.
        for (const QString& name : recordings)
            folder.write(name, "audio");
        const QStringList references {"b", "Take1", "a", "Zed", "x", ".hidden", "song", "orphan", "caf\u00e9"};
        for (const QString& name : references)
            folder.write(name + QStringLiteral(".txt"), (QStringLiteral(" words of ") + name + '\n').toUtf8());
        // A lone 0xE9 byte is not valid UTF-8, so latin1.wav has no readable reference and drops
        // out.
        folder.write(QStringLiteral("latin1.txt"), "caf\xe9");
        // A directory with a fitting name and a reference is still no recording.
        QDir().mkpath(folder.path() + QStringLiteral("/folder.wav"));
        folder.write(QStringLiteral("folder.txt"), "x");

        const std::optional<std::vector<EvalCase>> cases = EvalCases::load(folder.path());
        QVERIFY(cases);
        QStringList names;
        for (const EvalCase& test : *cases) {
            names.append(test.name);
            // The reference arrives untrimmed, with its leading space and final line break.
            QCOMPARE(test.ref, QStringLiteral(" words of ") + test.name + '\n');
            QCOMPARE(QFileInfo(test.audioPath).dir().canonicalPath(), QDir(folder.path()).canonicalPath());
        }
        // Code-point order: the dot and upper case first; a.wav and a.m4a share a.txt.
        QCOMPARE(names, (QStringList {".hidden", "Take1", "Zed", "a", "a", "b", "caf\u00e9", "x"}));
    }

    void folderThatCannotBeListed_data()
    {
        QTest::addColumn<QString>("name");
        QTest::newRow("missing") << QStringLiteral("missing");
        QTest::newRow("a file") << QStringLiteral("file");
    }

    void folderThatCannotBeListed()
    {
        QFETCH(QString, name);
        EvalCaseFolder(m_root.path()).write(QStringLiteral("file"), "x");
        // Such a path gives no value at all rather than an empty list.
        QVERIFY(!EvalCases::load(m_root.filePath(name)));
    }
};

QTEST_GUILESS_MAIN(TestEvalCases)
#include "TestEvalCases.moc"
