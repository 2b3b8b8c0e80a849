#include "Platform/Foundation/JsonCoding.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

class TestJsonCoding : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void datesCountFromTheReferenceDate()
    {
        const QDateTime reference(QDate(2001, 1, 1), QTime(0, 0), Qt::UTC);
        QCOMPARE(JsonCoding::encodeDate(reference), 0.0);
        QCOMPARE(JsonCoding::encodeDate(reference.addSecs(86400)), 86400.0);
        QCOMPARE(JsonCoding::decodeDate(1.5), reference.addMSecs(1500));
        QVERIFY(!JsonCoding::decodeDate(QJsonValue(QStringLiteral("0"))));
    }

    void uuidsAreWrittenUpperAndReadInAnyCase()
    {
        const QUuid uuid = QUuid::fromString(QStringLiteral("6f1c2d3e-4a5b-4c6d-8e7f-9a0b1c2d3e4f"));
        QCOMPARE(JsonCoding::encodeUuid(uuid), QStringLiteral("6F1C2D3E-4A5B-4C6D-8E7F-9A0B1C2D3E4F"));
        QCOMPARE(JsonCoding::decodeUuid(QStringLiteral("6f1c2d3e-4a5b-4c6d-8e7f-9a0b1c2d3e4f")), uuid);
        QCOMPARE(JsonCoding::decodeUuid(QStringLiteral("6F1C2D3E-4A5B-4C6D-8E7F-9A0B1C2D3E4F")), uuid);
        QVERIFY(!JsonCoding::decodeUuid(QStringLiteral("not-a-uuid")));
        QVERIFY(!JsonCoding::decodeUuid(QStringLiteral("{6f1c2d3e-4a5b-4c6d-8e7f-9a0b1c2d3e4f}")));
    }

    void atomicWriteReplacesWholeFileWithPrivateMode()
    {
        QTemporaryDir folder;
        const QString path = folder.filePath(QStringLiteral("store/history.json"));
        QVERIFY(JsonFile::writeAtomically(path, "[1]"));
        QVERIFY(JsonFile::writeAtomically(path, "[1,2]"));
        QCOMPARE(JsonFile::readBytes(path).value_or(QByteArray()), QByteArray("[1,2]"));
        QCOMPARE(QFile(path).permissions() & ~(QFile::ReadUser | QFile::WriteUser),
                 QFile::ReadOwner | QFile::WriteOwner);
        QCOMPARE(int(JsonFile::read(path).status), int(JsonFile::ReadStatus::ok));
    }

    void unreadableFileIsMovedAside()
    {
        QTemporaryDir folder;
        const QString path = folder.filePath(QStringLiteral("notes.json"));
        QVERIFY(JsonFile::writeAtomically(path, "{not json"));
        QCOMPARE(int(JsonFile::read(path).status), int(JsonFile::ReadStatus::unreadable));
        const QString aside = JsonFile::moveAside(path);
        QVERIFY(aside.contains(QStringLiteral("notes.json.corrupt-")));
        QVERIFY(!QFile::exists(path));
        QCOMPARE(JsonFile::readBytes(aside).value_or(QByteArray()), QByteArray("{not json"));
        QCOMPARE(int(JsonFile::read(path).status), int(JsonFile::ReadStatus::missing));

        // A second bad file in the same second must not replace the first one kept aside.
        QVERIFY(JsonFile::writeAtomically(path, "{also bad"));
        const QString second = JsonFile::moveAside(path);
        QVERIFY(!second.isEmpty() && second != aside);
        QCOMPARE(JsonFile::readBytes(aside).value_or(QByteArray()), QByteArray("{not json"));
    }
};

QTEST_GUILESS_MAIN(TestJsonCoding)
#include "TestJsonCoding.moc"
