/*
 * Runs the settings store against real files in a temporary folder and judges it by its typed
 * reads, by the bytes left on disk and by the log lines it writes. A test prepares the folder,
 * builds a UserDefaults on a path inside it, sets values and then reads back through the file or a
 * second store. Failed saves come from a NoRoomToWrite held for one scope, and a LogCapture has to
 * be alive before the calls whose lines are checked.
 */
#include "Platform/Foundation/JsonCoding.h"
#include "Platform/Foundation/Log.h"
#include "Platform/Foundation/UserDefaults.h"
#include "support/NoRoomToWrite.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QTemporaryDir>
#include <QTest>

class TestUserDefaults : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void typedReadsTellAbsentFromWrongType_data()
    {
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<QString>("reader");
        QTest::addColumn<int>("status");

        // The statuses travel as int because the column is declared as int, and the test casts
        // what it found the same way.
        const int absent = int(DefaultsStatus::absent);
        const int wrong = int(DefaultsStatus::wrongType);
        const int present = int(DefaultsStatus::present);
        QTest::newRow("bool present") << QByteArray(R"({"k":true})") << "boolean" << present;
        // A number is not converted: 1 under a key read as a boolean is a wrong type, not true.
        QTest::newRow("bool from number") << QByteArray(R"({"k":1})") << "boolean" << wrong;
        QTest::newRow("bool absent") << QByteArray(R"({"other":true})") << "boolean" << absent;
        QTest::newRow("integer present") << QByteArray(R"({"k":3})") << "integer" << present;
        // A fraction is refused rather than rounded, while the 3 in the row before is accepted.
        QTest::newRow("integer from fraction") << QByteArray(R"({"k":3.5})") << "integer" << wrong;
        QTest::newRow("integer from string") << QByteArray(R"({"k":"3"})") << "integer" << wrong;
        // 1e300 is valid JSON and has no fraction, but it is far beyond the largest signed 64-bit
        // value, about 9.2e18. It must come back as a wrong type, since converting such a double
        // to an integer is undefined in C++.
        QTest::newRow("integer past 64 bits") << QByteArray(R"({"k":1e300})") << "integer" << wrong;
        QTest::newRow("date past year 9999") << QByteArray(R"({"k":1e300})") << "date" << wrong;
        QTest::newRow("number from integer") << QByteArray(R"({"k":3})") << "number" << present;
        QTest::newRow("string present") << QByteArray(R"({"k":"x"})") << "string" << present;
        // An explicit null still means the key is there, so the answer is wrongType and not
        // absent.
        QTest::newRow("string from null") << QByteArray(R"({"k":null})") << "string" << wrong;
        // Zero is a real date value and must not be taken for a missing one.
        QTest::newRow("date from number") << QByteArray(R"({"k":0})") << "date" << present;
        QTest::newRow("date from string") << QByteArray(R"({"k":"2001"})") << "date" << wrong;
        QTest::newRow("json array") << QByteArray(R"({"k":[1,2]})") << "json" << present;
        QTest::newRow("json absent") << QByteArray(R"({})") << "json" << absent;
    }

    void typedReadsTellAbsentFromWrongType()
    {
        QFETCH(QByteArray, file);
        QFETCH(QString, reader);
        QFETCH(int, status);
        QTemporaryDir folder;
        const QString path = folder.filePath(QStringLiteral("defaults.json"));
        QFile out(path);
        QVERIFY(out.open(QIODevice::WriteOnly));
        out.write(file);
        // Closing flushes QFile's buffer; without it the store could find the file still empty.
        out.close();

        UserDefaults defaults(path);
        const QString key = QStringLiteral("k");
        // The last branch takes every reader name not matched before it, so a misspelt name in the
        // table would silently run the json read.
        DefaultsStatus found = DefaultsStatus::absent;
        if (reader == QLatin1String("boolean"))
            found = defaults.boolean(key).status;
        else if (reader == QLatin1String("integer"))
            found = defaults.integer(key).status;
        else if (reader == QLatin1String("number"))
            found = defaults.number(key).status;
        else if (reader == QLatin1String("string"))
            found = defaults.string(key).status;
        else if (reader == QLatin1String("date"))
            found = defaults.date(key).status;
        else
            found = defaults.json(key).status;
        QCOMPARE(int(found), status);
    }

    void valuesPersistAsReadableJson()
    {
        QTemporaryDir folder;
        // The folder "sub" does not exist yet, so the first save has to create it.
        const QString path = folder.filePath(QStringLiteral("sub/defaults.json"));
        const QDateTime when(QDate(2026, 3, 4), QTime(5, 6, 7), Qt::UTC);
        {
            // The first store ends with this scope, so what the second one returns can only have
            // come from the file.
            UserDefaults defaults(path);
            defaults.setBoolean(QStringLiteral("mirvane.history.enabled"), true);
            defaults.setInteger(QStringLiteral("count"), 12);
            defaults.setDate(QStringLiteral("when"), when);
            defaults.setJson(QStringLiteral("mirvane.customWords"), QJsonArray {QStringLiteral("Mirvane")});
            defaults.setString(QStringLiteral("gone"), QStringLiteral("x"));
            defaults.remove(QStringLiteral("gone"));
        }
        UserDefaults reloaded(path);
        QCOMPARE(reloaded.boolean(QStringLiteral("mirvane.history.enabled")).value, true);
        QCOMPARE(reloaded.integer(QStringLiteral("count")).value, 12);
        QCOMPARE(reloaded.date(QStringLiteral("when")).value, when);
        QVERIFY(reloaded.string(QStringLiteral("gone")).isAbsent());
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        // A dotted key stays one flat key instead of becoming nested objects, and the array is
        // stored as JSON, not as an encoded string.
        QVERIFY(file.readAll().contains(R"("mirvane.customWords":["Mirvane"])"));
        // The mask keeps the read bits of group and others, and both must be clear: mode 0600
        // passes, 0644 does not. Write bits are not looked at here.
        QCOMPARE(file.permissions() & (QFile::ReadOther | QFile::ReadGroup), QFile::Permissions());
    }

    void corruptFileIsMovedAsideNotOverwritten()
    {
        QTemporaryDir folder;
        const QString path = folder.filePath(QStringLiteral("defaults.json"));
        QFile out(path);
        QVERIFY(out.open(QIODevice::WriteOnly));
        out.write("{\"mirvane.hotkey.v2\": {broken");
        out.close();

        LogCapture log;
        UserDefaults defaults(path);
        // Nothing can be parsed, so the key reads as absent, even though its name stands in the
        // broken text.
        QVERIFY(defaults.json(QStringLiteral("mirvane.hotkey.v2")).isAbsent());
        // This save would destroy the broken text if it were still under the settings name, so the
        // move aside has to come before it.
        defaults.setBoolean(QStringLiteral("k"), true);

        const QStringList aside = QDir(folder.path()).entryList({QStringLiteral("defaults.json.corrupt-*")});
        QCOMPARE(aside.size(), 1);
        QFile kept(folder.filePath(aside.first()));
        QVERIFY(kept.open(QIODevice::ReadOnly));
        QCOMPARE(kept.readAll(), QByteArray("{\"mirvane.hotkey.v2\": {broken"));
        QVERIFY(log.contains(QStringLiteral("could not be read")));
    }

    // The name is 240 letters plus ".json", 245 bytes. The usual Linux file systems allow 255, and
    // ".corrupt-" takes 9 more, which leaves a single byte for the stamp.
    void fileThatCannotBeMovedAsideIsNeverWritten()
    {
        QTemporaryDir folder;
        // The name leaves no room for the ".corrupt-<stamp>" suffix, so the move aside fails.
        const QString path = folder.filePath(QString(240, QLatin1Char('d')) + QStringLiteral(".json"));
        const QByteArray unreadable("{\"mirvane.customWords\": [broken");
        QFile out(path);
        QVERIFY(out.open(QIODevice::WriteOnly));
        out.write(unreadable);
        out.close();

        LogCapture log;
        UserDefaults defaults(path);
        defaults.setBoolean(QStringLiteral("k"), true);
        // The new value still holds in memory for this run, although it was not saved.
        QVERIFY(defaults.boolean(QStringLiteral("k")).value);
        // Hidden files are listed too, so a temporary file left behind would make the count 2.
        QCOMPARE(QDir(folder.path()).entryList(QDir::Files | QDir::Hidden).size(), 1);
        QCOMPARE(JsonFile::readBytes(path).value_or(QByteArray()), unreadable);
        QVERIFY(log.contains(QStringLiteral("could not move the unreadable")));
        QVERIFY(log.contains(QStringLiteral("did not save the settings")));
    }

    void fullDiskKeepsTheSettingsFile()
    {
        QTemporaryDir folder;
        const QString path = folder.filePath(QStringLiteral("defaults.json"));
        UserDefaults defaults(path);
        defaults.setString(QStringLiteral("mirvane.hotkey.v2"), QStringLiteral("right-alt"));
        const QByteArray saved = JsonFile::readBytes(path).value_or(QByteArray());
        // Proves that the first save worked; otherwise the later comparison could pass with two
        // empty arrays.
        QVERIFY(saved.contains("right-alt"));

        LogCapture log;
        {
            NoRoomToWrite full;
            defaults.setBoolean(QStringLiteral("mirvane.history.enabled"), true);
        }
        QCOMPARE(JsonFile::readBytes(path).value_or(QByteArray()), saved);
        // The failed save must also clear up after itself: a partial file, hidden or not, would
        // show up in this list.
        QCOMPARE(
            QDir(folder.path()).entryList(QDir::Files | QDir::Hidden), QStringList {QStringLiteral("defaults.json")});
        QCOMPARE(log.lines().size(), 1);
        QVERIFY(log.contains(QStringLiteral("could not save the settings")));
    }

    // A start sets many values as they already are: the file is not written again (and a full
    // disk is not reported once per start), but a change whose write failed is retried.
    void settingAValueAsItIsWritesNothing()
    {
        QTemporaryDir folder;
        const QString path = folder.filePath(QStringLiteral("defaults.json"));
        const QString hotkey = QStringLiteral("mirvane.hotkey.v2");
        const QString history = QStringLiteral("mirvane.history.enabled");
        UserDefaults defaults(path);
        defaults.setString(hotkey, QStringLiteral("right-alt"));
        defaults.setBoolean(history, true);
        const QByteArray saved = JsonFile::readBytes(path).value_or(QByteArray());

        LogCapture log;
        int changes = 0;
        // Counts the signals from here on; the two sets above are already done.
        connect(&defaults, &UserDefaults::changed, this, [&changes] { ++changes; });
        {
            NoRoomToWrite full;
            defaults.setString(hotkey, QStringLiteral("right-alt"));
            defaults.setBoolean(history, true);
            // With no room on the disk, any attempt to write would have logged a failure, so an
            // empty log shows that none was made.
            QVERIFY(log.lines().isEmpty());
            // The signal is sent for a set that changes nothing as well: two sets, two signals.
            QCOMPARE(changes, 2);
            defaults.setBoolean(history, false);
            QCOMPARE(log.lines().size(), 1);
        }
        QCOMPARE(JsonFile::readBytes(path).value_or(QByteArray()), saved);
        // Memory already holds false, but the file still says true. A store that compared the new
        // value with memory alone would skip this write and lose the change.
        defaults.setBoolean(history, false);
        // A fresh store reads the file, and comparing optionals demands a stored false; a missing
        // key cannot pass for one.
        QCOMPARE(UserDefaults(path).boolean(history).optional(), std::optional(false));
    }

    void interruptedWriteIsRemovedAtStart()
    {
        QTemporaryDir folder;
        const QString leftover = folder.filePath(QStringLiteral(".defaults.json.mirvane-AbCdEf.partial"));
        // Opening for writing creates the empty file, and the temporary QFile closes it at the end
        // of the statement.
        QVERIFY(QFile(leftover).open(QIODevice::WriteOnly));
        // A copy the user made is theirs.
        const QString backup = folder.filePath(QStringLiteral("defaults.json.backup"));
        QVERIFY(QFile(backup).open(QIODevice::WriteOnly));
        // Building the store is enough to trigger the cleanup; nothing is read or set.
        UserDefaults defaults(folder.filePath(QStringLiteral("defaults.json")));
        QVERIFY(!QFile::exists(leftover));
        QVERIFY(QFile::exists(backup));
    }
};

QTEST_GUILESS_MAIN(TestUserDefaults)
#include "TestUserDefaults.moc"
