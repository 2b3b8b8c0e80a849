/*
 * Checks how an optional stored name becomes a path under a fixed image folder. Each row pairs a
 * name with the path expected, or with no value where the name must be refused, and that one row
 * then drives both the path lookup and the yes-or-no check.
 */
#include "Engine/Notes/NoteImageFile.h"

#include <QTest>

Q_DECLARE_METATYPE(std::optional<QString>)

class TestNoteImageFile : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Only a bare file name inside the image folder addresses a note's image.
    void location_data()
    {
        QTest::addColumn<std::optional<QString>>("name");
        QTest::addColumn<std::optional<QString>>("expected");
        const auto some = [](const char* text) { return std::optional<QString>(QString::fromUtf8(text)); };
        QTest::newRow("bare name") << some("3F2A.png") << some("/notes/note-images/3F2A.png");
        QTest::newRow("no name") << std::optional<QString>() << std::optional<QString>();
        QTest::newRow("empty") << some("") << std::optional<QString>();
        QTest::newRow("the folder itself") << some(".") << std::optional<QString>();
        QTest::newRow("the folder above") << some("..") << std::optional<QString>();
        QTest::newRow("a path up") << some("../notes.json") << std::optional<QString>();
        QTest::newRow("an absolute path") << some("/etc/passwd") << std::optional<QString>();
        // Only the exact names "." and ".." are refused, not a leading pair of dots, so "..png"
        // still gets a path in the folder.
        QTest::newRow("dots inside a name") << some("..png") << some("/notes/note-images/..png");
    }

    void location()
    {
        QFETCH(std::optional<QString>, name);
        QFETCH(std::optional<QString>, expected);
        QCOMPARE(NoteImageFile::location(QStringLiteral("/notes/note-images"), name), expected);
        // Holds the two functions together: a name is usable exactly when it has a location.
        QCOMPARE(NoteImageFile::isUsable(name), expected.has_value());
    }
};

QTEST_GUILESS_MAIN(TestNoteImageFile)
#include "TestNoteImageFile.moc"
