/*
 * Checks how the merge's optional text switches turn into a flag, a byte count or a number of
 * seconds. Each test sets one MergeSettings field directly, so the process environment is not
 * touched, and calls the matching accessor. The enabled check also takes stored defaults, written
 * to a file in a temporary directory. Rows cover unset, empty and malformed texts, which don't all
 * fall back in the same way.
 */
#include "Engine/Formatting/FormattingSettingsKeys.h"
#include "Engine/Formatting/MergeSettings.h"
#include "Platform/Foundation/UserDefaults.h"

#include <QJsonValue>
#include <QTemporaryDir>
#include <QTest>

using Text = std::optional<QString>;
// Lets a table column hold an optional, so that a row can tell an unset switch from one set to an
// empty text.
Q_DECLARE_METATYPE(Text)

// The merge's switches: MIRVANE_MERGE over the setting, the gate bypass, the idle-unload time
// and the buffer-cache cap.
class TestMergeSettings : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void isEnabled_data()
    {
        QTest::addColumn<Text>("environment");
        QTest::addColumn<QJsonValue>("stored"); // undefined: absent
        QTest::addColumn<bool>("enabled");
        const Text unset;
        QTest::newRow("nothing set") << unset << QJsonValue(QJsonValue::Undefined) << false;
        QTest::newRow("setting on") << unset << QJsonValue(true) << true;
        QTest::newRow("setting off") << unset << QJsonValue(false) << false;
        // The stored value must be a JSON boolean; the text "true" counts as off.
        QTest::newRow("setting stored as text") << unset << QJsonValue(QStringLiteral("true")) << false;
        QTest::newRow("OFF beats the setting") << Text(QStringLiteral("OFF")) << QJsonValue(true) << false;
        QTest::newRow("0 beats the setting") << Text(QStringLiteral("0")) << QJsonValue(true) << false;
        // With the variable set, just "0" and "off" in the tested letter case appear here as
        // switching off. Other texts, even "false" and the empty one, switch the merge on.
        QTest::newRow("false switches it on") << Text(QStringLiteral("false")) << QJsonValue(false) << true;
        QTest::newRow("empty switches it on") << Text(QString()) << QJsonValue(QJsonValue::Undefined) << true;
        QTest::newRow("1") << Text(QStringLiteral("1")) << QJsonValue(QJsonValue::Undefined) << true;
    }
    void isEnabled()
    {
        QFETCH(Text, environment);
        QFETCH(QJsonValue, stored);
        QFETCH(bool, enabled);
        QTemporaryDir dir;
        UserDefaults defaults(dir.filePath(QStringLiteral("defaults.json")));
        // For an undefined value the key is not written at all, which is the case of a fresh
        // installation.
        if (!stored.isUndefined())
            defaults.setJson(FormattingSettingsKeys::mergeEnabled, stored);
        MergeSettings settings;
        settings.merge = environment;
        QCOMPARE(settings.isEnabled(&defaults), enabled);
    }

    void gateDisabled_data()
    {
        QTest::addColumn<Text>("value");
        QTest::addColumn<bool>("disabled");
        QTest::newRow("unset") << Text() << false;
        QTest::newRow("1") << Text(QStringLiteral("1")) << true;
        QTest::newRow("true") << Text(QStringLiteral("true")) << false;
    }
    void gateDisabled()
    {
        QFETCH(Text, value);
        QFETCH(bool, disabled);
        MergeSettings settings;
        settings.mergeAlways = value;
        QCOMPARE(settings.gateDisabled(), disabled);
    }

    // The default is 128 MB, 128 * 1024 * 1024 = 134217728 bytes. Text that isn't a whole number
    // falls back to it, whereas a negative number is valid input and gives 0.
    void cacheLimit_data()
    {
        QTest::addColumn<Text>("value");
        QTest::addColumn<qint64>("bytes");
        QTest::newRow("unset") << Text() << qint64(134217728);
        QTest::newRow("256") << Text(QStringLiteral("256")) << qint64(268435456);
        QTest::newRow("+64") << Text(QStringLiteral("+64")) << qint64(67108864);
        QTest::newRow("negative") << Text(QStringLiteral("-5")) << qint64(0);
        QTest::newRow("a word") << Text(QStringLiteral("lots")) << qint64(134217728);
        QTest::newRow("a fraction") << Text(QStringLiteral("1.5")) << qint64(134217728);
        QTest::newRow("empty") << Text(QString()) << qint64(134217728);
        // The number itself fits into 64 bits, but times 1048576 it is about 9.4e21, beyond the
        // 9.2e18 of a qint64. The multiplication has to be checked, not just the parsing.
        QTest::newRow("overflowing") << Text(QStringLiteral("9000000000000000")) << qint64(134217728);
    }
    void cacheLimit()
    {
        QFETCH(Text, value);
        QFETCH(qint64, bytes);
        MergeSettings settings;
        settings.cacheMegabytes = value;
        QCOMPARE(settings.cacheLimitBytes(), bytes);
    }

    // Zero and negative values come through unchanged, so the caller must treat them as "no
    // timer". "inf" can be parsed as a double and therefore needs its own check before the default
    // of 1800 s applies.
    void idleUnload_data()
    {
        QTest::addColumn<Text>("value");
        QTest::addColumn<double>("seconds");
        QTest::newRow("unset") << Text() << 1800.0;
        QTest::newRow("90.7") << Text(QStringLiteral("90.7")) << 90.7;
        QTest::newRow("0") << Text(QStringLiteral("0")) << 0.0;
        QTest::newRow("negative") << Text(QStringLiteral("-3")) << -3.0;
        QTest::newRow("not a number") << Text(QStringLiteral("soon")) << 1800.0;
        QTest::newRow("infinite") << Text(QStringLiteral("inf")) << 1800.0;
    }
    void idleUnload()
    {
        QFETCH(Text, value);
        QFETCH(double, seconds);
        MergeSettings settings;
        settings.idleUnloadSeconds = value;
        // QCOMPARE compares doubles with a small relative tolerance, so 90.7 needs no exact bit
        // match.
        QCOMPARE(settings.idleUnloadSecondsValue(), seconds);
    }
};

QTEST_GUILESS_MAIN(TestMergeSettings)
#include "TestMergeSettings.moc"
