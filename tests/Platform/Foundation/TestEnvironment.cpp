#include "Platform/Foundation/Environment.h"

#include <QTest>

class TestEnvironment : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void numberNeedsTheWholeText_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("parses");
        QTest::addColumn<double>("value");
        QTest::newRow("integer") << QStringLiteral("3") << true << 3.0;
        QTest::newRow("fraction") << QStringLiteral("0.35") << true << 0.35;
        QTest::newRow("negative exponent") << QStringLiteral("-1e-2") << true << -0.01;
        QTest::newRow("trailing text") << QStringLiteral("3s") << false << 0.0;
        QTest::newRow("leading space") << QStringLiteral(" 3") << false << 0.0;
        QTest::newRow("empty") << QString() << false << 0.0;
        QTest::newRow("nan") << QStringLiteral("nan") << false << 0.0;
    }

    void numberNeedsTheWholeText()
    {
        QFETCH(QString, text);
        QFETCH(bool, parses);
        QFETCH(double, value);
        qputenv("MIRVANE_TEST_NUMBER", text.toUtf8());
        const auto number = Environment::number("MIRVANE_TEST_NUMBER");
        QCOMPARE(number.has_value(), parses);
        if (parses)
            QCOMPARE(*number, value);
    }

    void flagWords()
    {
        const QList<QPair<QByteArray, std::optional<bool>>> cases {
            {"on", true}, {"TRUE", true}, {"1", true}, {"yes", true},
            {"off", false}, {"0", false}, {"No", false}, {"maybe", std::nullopt},
        };
        for (const auto& [text, expected] : cases) {
            qputenv("MIRVANE_TEST_FLAG", text);
            QCOMPARE(Environment::flag("MIRVANE_TEST_FLAG"), expected);
        }
        qunsetenv("MIRVANE_TEST_FLAG");
        QVERIFY(!Environment::flag("MIRVANE_TEST_FLAG"));
        QVERIFY(!Environment::text("MIRVANE_TEST_FLAG"));
    }
};

QTEST_GUILESS_MAIN(TestEnvironment)
#include "TestEnvironment.moc"
