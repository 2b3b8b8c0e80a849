/*
 * Checks two layers: JsonCoding, which converts dates, whole numbers and UUIDs to and from JSON
 * values, and JsonFile, which reads and replaces whole files. Decoding answers an unusable value
 * with an empty optional, while reading a file gives a status and an error text. The file tests
 * follow a store through its life: written in one step, left intact when a write fails, read
 * strictly, cleared of interrupted writes and moved aside when unreadable. Each works in temporary
 * folders of its own.
 */
#include "Platform/Foundation/JsonCoding.h"
#include "support/NoRoomToWrite.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <unistd.h>

class TestJsonCoding : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void datesCountFromTheReferenceDate()
    {
        // Dates are stored as seconds from this moment with fractions kept, so a day later is
        // 86400.0 and 1.5 decodes to 1500 ms after it.
        const QDateTime reference(QDate(2001, 1, 1), QTime(0, 0), Qt::UTC);
        QCOMPARE(JsonCoding::encodeDate(reference), 0.0);
        QCOMPARE(JsonCoding::encodeDate(reference.addSecs(86400)), 86400.0);
        QCOMPARE(JsonCoding::decodeDate(1.5).value(), reference.addMSecs(1500));
        // Only a JSON number is a date; digits inside a string aren't converted.
        QVERIFY(!JsonCoding::decodeDate(QJsonValue(QStringLiteral("0"))));
    }

    void datesOutsideTheCalendarAreUnreadable_data()
    {
        QTest::addColumn<double>("seconds");
        QTest::addColumn<bool>("readable");
        QTest::newRow("year 9999") << JsonCoding::encodeDate(QDateTime(QDate(9999, 12, 31), QTime(12, 0), Qt::UTC))
                                   << true;
        QTest::newRow("year 1") << JsonCoding::encodeDate(QDateTime(QDate(1, 1, 1), QTime(12, 0), Qt::UTC)) << true;
        // Noon on 31 December 9999 plus 86400 seconds is noon on 1 January 10000, the first day
        // past the readable range.
        QTest::newRow("year 10000") << JsonCoding::encodeDate(QDateTime(QDate(9999, 12, 31), QTime(12, 0), Qt::UTC))
                + 86400.0 << false;
        // Too large for any 64-bit integer, so the range has to be checked while the value is
        // still a double: converting it first would be undefined behaviour.
        QTest::newRow("1e300") << 1e300 << false;
        QTest::newRow("-1e300") << -1e300 << false;
        // The seconds fit 64 bits but the milliseconds don't: 9.3e15 * 1000 is 9.3e18, and the
        // largest qint64 is about 9.22e18.
        QTest::newRow("milliseconds past 64 bits") << 9.3e15 << false;
    }

    void datesOutsideTheCalendarAreUnreadable()
    {
        QFETCH(double, seconds);
        QFETCH(bool, readable);
        const std::optional<QDateTime> date = JsonCoding::decodeDate(QJsonValue(seconds));
        QCOMPARE(date.has_value(), readable);
        // A readable date must encode back to the number it came from, so one that was clamped or
        // shifted fails.
        if (date)
            QCOMPARE(JsonCoding::encodeDate(*date), seconds);
    }

    void wholeNumbersFitTheirType_data()
    {
        QTest::addColumn<QJsonValue>("value");
        QTest::addColumn<bool>("asInt64");
        QTest::addColumn<bool>("asInt");
        QTest::newRow("small") << QJsonValue(42) << true << true;
        QTest::newRow("negative") << QJsonValue(-7) << true << true;
        QTest::newRow("fraction") << QJsonValue(1.5) << false << false;
        // This is 2^32, whose low 32 bits are zero: cut down to an int it would pass for 0 instead
        // of being refused.
        QTest::newRow("past int") << QJsonValue(4294967296.0) << true << false;
        // The range is open at the top and closed at the bottom: 2^63 is one more than the largest
        // qint64, while -2^63 is exactly the smallest. As a double the largest qint64 rounds up to
        // 2^63, so a check for "not above the maximum" would let this row through.
        QTest::newRow("2^63") << QJsonValue(std::ldexp(1.0, 63)) << false << false;
        QTest::newRow("-2^63") << QJsonValue(-std::ldexp(1.0, 63)) << true << false;
        QTest::newRow("1e300") << QJsonValue(1e300) << false << false;
        QTest::newRow("text") << QJsonValue(QStringLiteral("3")) << false << false;
    }

    void wholeNumbersFitTheirType()
    {
        QFETCH(QJsonValue, value);
        QFETCH(bool, asInt64);
        QFETCH(bool, asInt);
        QCOMPARE(JsonCoding::wholeNumber<qint64>(value).has_value(), asInt64);
        QCOMPARE(JsonCoding::wholeNumber<int>(value).has_value(), asInt);
        if (asInt)
            QCOMPARE(double(*JsonCoding::wholeNumber<int>(value)), value.toDouble());
    }

    void uuidsAreWrittenUpperAndReadInAnyCase()
    {
        const QUuid uuid = QUuid::fromString(QStringLiteral("6f1c2d3e-4a5b-4c6d-8e7f-9a0b1c2d3e4f"));
        // Written without the braces that QUuid::toString() adds by default.
        QCOMPARE(JsonCoding::encodeUuid(uuid), QStringLiteral("6F1C2D3E-4A5B-4C6D-8E7F-9A0B1C2D3E4F"));
        QCOMPARE(JsonCoding::decodeUuid(QStringLiteral("6f1c2d3e-4a5b-4c6d-8e7f-9a0b1c2d3e4f")), uuid);
        QCOMPARE(JsonCoding::decodeUuid(QStringLiteral("6F1C2D3E-4A5B-4C6D-8E7F-9A0B1C2D3E4F")), uuid);
        QVERIFY(!JsonCoding::decodeUuid(QStringLiteral("not-a-uuid")));
        // QUuid::fromString() takes the braced form too, so decodeUuid() has to be stricter than
        // the parser.
        QVERIFY(!JsonCoding::decodeUuid(QStringLiteral("{6f1c2d3e-4a5b-4c6d-8e7f-9a0b1c2d3e4f}")));
    }

    void atomicWriteReplacesWholeFileWithPrivateMode()
    {
        QTemporaryDir folder;
        // The folder store doesn't exist yet; the first write has to create it.
        const QString path = folder.filePath(QStringLiteral("store/history.json"));
        QVERIFY(JsonFile::writeAtomically(path, "[1]"));
        QVERIFY(JsonFile::writeAtomically(path, "[1,2]"));
        QCOMPARE(JsonFile::readBytes(path).value_or(QByteArray()), QByteArray("[1,2]"));
        // Qt reports the current user's rights beside the owner's, so those two bits are masked
        // out. What remains must be read and write for the owner and nothing for group or others.
        QCOMPARE(
            QFile(path).permissions() & ~(QFile::ReadUser | QFile::WriteUser), QFile::ReadOwner | QFile::WriteOwner);
        QCOMPARE(int(JsonFile::read(path).status), int(JsonFile::ReadStatus::ok));
    }

    void failedWriteLeavesTheOldFile()
    {
        QTemporaryDir folder;
        const QString path = folder.filePath(QStringLiteral("history.json"));
        // Stored while writing still works, so that the failing write has an old file to spare.
        QVERIFY(JsonFile::writeAtomically(path, "[1,2,3]"));
        QString error;
        {
            // The block ends this object's life before the checks below read the folder again.
            NoRoomToWrite full;
            QVERIFY(!JsonFile::writeAtomically(
                path, QByteArray(4096, ' ') + "[]", QFileDevice::ReadOwner | QFileDevice::WriteOwner, &error));
        }
        QVERIFY(!error.isEmpty());
        QCOMPARE(JsonFile::readBytes(path).value_or(QByteArray()), QByteArray("[1,2,3]"));
        // Hidden files are listed because a partial file's name begins with a dot: the failed
        // write must have removed its own.
        QCOMPARE(
            QDir(folder.path()).entryList(QDir::Files | QDir::Hidden), QStringList {QStringLiteral("history.json")});
    }

    // Qt's parser takes raw control characters inside strings, which JSON does not allow; a
    // later rewrite would then drop the key they spoil.
    void rawControlCharacterInAStringMakesTheFileUnreadable_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<bool>("readable");
        // The length is passed because the constructor would otherwise stop at the NUL; the text
        // is 14 bytes long with it.
        QTest::newRow("NUL in a value") << QByteArray("{\"note\":\"a\0b\"}", 14) << false;
        QTest::newRow("NUL in a key") << QByteArray("{\"no\0te\":1}", 12) << false;
        QTest::newRow("raw tab in a value") << QByteArray("[\"a\tb\"]") << false;
        QTest::newRow("raw newline in a value") << QByteArray("[\"a\nb\"]") << false;
        // Here the file holds the escapes themselves, which are printable characters. The escaped
        // quote must not end the string, and the escaped backslash after it must not hide the
        // closing quote.
        QTest::newRow("escaped NUL and quote") << QByteArray("[\"a\\u0000\\\"\\\\\"]") << true;
        // Between values, tabs and line ends are ordinary JSON white space, so a check for control
        // characters has to know whether it is inside a string.
        QTest::newRow("newlines and tabs between values") << QByteArray("[\n\t1,\r\n 2]") << true;
    }

    void rawControlCharacterInAStringMakesTheFileUnreadable()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(bool, readable);
        QTemporaryDir folder;
        const QString path = folder.filePath(QStringLiteral("goals.json"));
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(bytes);
        // Closing flushes QFile's buffer; until then read() could find the file empty.
        file.close();
        const JsonFile::ReadResult read = JsonFile::read(path);
        QCOMPARE(read.status, readable ? JsonFile::ReadStatus::ok : JsonFile::ReadStatus::unreadable);
        QCOMPARE(read.error.isEmpty(), readable);
    }

    // An interrupted atomic write leaves ".<name>.mirvane-XXXXXX.partial" beside the file; only
    // those of the given name, plain files of this user's, are ours to remove. The user's own
    // copies, whatever their suffix, are never touched.
    void interruptedWritesAreRemoved()
    {
        QTemporaryDir folder;
        QTemporaryDir elsewhere;
        const QDir dir(folder.path());
        // Tells whether the file was really made, so a name missing at the end was removed and not
        // simply never created.
        const auto put = [&dir](const QString& name) {
            QFile file(dir.filePath(name));
            return file.open(QIODevice::WriteOnly) && file.write("{") == 1;
        };
        // Most of these come close to the pattern and miss it in one point: AbCdEfG has seven
        // characters instead of six, Ab-dEf contains a hyphen, .part is cut short, one name lacks
        // the leading dot and the last belongs to other.json.
        const QStringList kept {QStringLiteral("notes.json"), QStringLiteral("notes.json.corrupt-20260601-120000"),
            QStringLiteral("notes.json.backup"), QStringLiteral("notes.json.BACKUP"),
            QStringLiteral("notes.json.2024ab"), QStringLiteral("notes.json.old123"),
            QStringLiteral(".notes.json.mirvane-AbCdEfG.partial"), QStringLiteral(".notes.json.mirvane-Ab-dEf.partial"),
            QStringLiteral(".notes.json.mirvane-AbCdEf.part"), QStringLiteral("notes.json.mirvane-AbCdEf.partial"),
            QStringLiteral(".other.json.mirvane-AbCdEf.partial")};
        // The two names added here fit the pattern in full. They are left out of the expected list
        // below, so they must be gone afterwards.
        for (const QString& name : kept
                + QStringList {QStringLiteral(".notes.json.mirvane-AbCdEf.partial"),
                    QStringLiteral(".notes.json.mirvane-x1Y2z3.partial")})
            QVERIFY(put(name));
        const QString linkTarget = elsewhere.filePath(QStringLiteral("target"));
        QVERIFY(QFile(linkTarget).open(QIODevice::WriteOnly));
        // The link and the folder have fitting names but aren't plain files, so both stay. The
        // link's target lies in another folder, where the last check can see that it wasn't
        // deleted through the link.
        QVERIFY(QFile::link(linkTarget, dir.filePath(QStringLiteral(".notes.json.mirvane-LiNkEd.partial"))));
        QVERIFY(dir.mkdir(QStringLiteral(".notes.json.mirvane-FoLdEr.partial")));
        QStringList expected = kept
            + QStringList {QStringLiteral(".notes.json.mirvane-LiNkEd.partial"),
                QStringLiteral(".notes.json.mirvane-FoLdEr.partial")};
        // Giving a file to another user takes root's rights, so this case is added only when the
        // test runs as root.
        if (geteuid() == 0) {
            const QString foreign = QStringLiteral(".notes.json.mirvane-NoBody.partial");
            QVERIFY(put(foreign));
            QCOMPARE(chown(QFile::encodeName(dir.filePath(foreign)).constData(), 65534, 65534), 0);
            expected.append(foreign);
        }

        JsonFile::removeInterruptedWrites(folder.path(), QStringLiteral("notes.json"));
        // Hidden brings in the dot names, and System would list the link even if its target were
        // gone.
        QStringList left = dir.entryList(QDir::AllEntries | QDir::System | QDir::Hidden | QDir::NoDotAndDotDot);
        // entryList() has an order of its own, so both lists are sorted the same way before they
        // are compared.
        left.sort();
        expected.sort();
        QCOMPARE(left, expected);
        QVERIFY(QFile::exists(linkTarget));

        // A pattern names a kind of file, as the note images are.
        QVERIFY(dir.mkdir(QStringLiteral("images")));
        // The part between the leading dot and ".mirvane-" is a.png, which the pattern *.png
        // matches.
        QVERIFY(put(QStringLiteral("images/.a.png.mirvane-QwErTy.partial")));
        QVERIFY(put(QStringLiteral("images/a.png")));
        QVERIFY(put(QStringLiteral("images/a.png.backup")));
        JsonFile::removeInterruptedWrites(dir.filePath(QStringLiteral("images")), QStringLiteral("*.png"));
        QCOMPARE(QDir(dir.filePath(QStringLiteral("images"))).entryList(QDir::Files | QDir::Hidden),
            QStringList({QStringLiteral("a.png"), QStringLiteral("a.png.backup")}));
    }

    // A store kept elsewhere through a link stays linked.
    void aWriteThroughALinkReplacesTheFileItNames()
    {
        QTemporaryDir folder;
        const QDir dir(folder.path());
        const QString path = dir.filePath(QStringLiteral("notes.json"));
        QVERIFY(JsonFile::writeAtomically(path, "[1]"));
        QVERIFY(QFile::link(path, dir.filePath(QStringLiteral("linked.json"))));
        // Replacing the file under the link's own name would turn the link into a plain file and
        // leave notes.json at "[1]", so the link has to be resolved first.
        QVERIFY(JsonFile::writeAtomically(dir.filePath(QStringLiteral("linked.json")), "[2]"));
        QVERIFY(QFileInfo(dir.filePath(QStringLiteral("linked.json"))).isSymLink());
        QCOMPARE(JsonFile::readBytes(path).value_or(QByteArray()), QByteArray("[2]"));
    }

    void unreadableFileIsMovedAside()
    {
        QTemporaryDir folder;
        const QString path = folder.filePath(QStringLiteral("notes.json"));
        // The bytes are stored as given, without a check that they are JSON, so this call can
        // plant a broken file.
        QVERIFY(JsonFile::writeAtomically(path, "{not json"));
        QCOMPARE(int(JsonFile::read(path).status), int(JsonFile::ReadStatus::unreadable));
        const QString aside = JsonFile::moveAside(path);
        QVERIFY(aside.contains(QStringLiteral("notes.json.corrupt-")));
        // The file is moved and not copied: its old name is free, and the next read reports it
        // missing instead of unreadable.
        QVERIFY(!QFile::exists(path));
        QCOMPARE(JsonFile::readBytes(aside).value_or(QByteArray()), QByteArray("{not json"));
        QCOMPARE(int(JsonFile::read(path).status), int(JsonFile::ReadStatus::missing));

        // A second bad file in the same second must not replace the first one kept aside.
        QVERIFY(JsonFile::writeAtomically(path, "{also bad"));
        const QString second = JsonFile::moveAside(path);
        QVERIFY(!second.isEmpty() && second != aside);
        // Had both moves used one name, this would read "{also bad".
        QCOMPARE(JsonFile::readBytes(aside).value_or(QByteArray()), QByteArray("{not json"));
    }
};

QTEST_GUILESS_MAIN(TestJsonCoding)
#include "TestJsonCoding.moc"
