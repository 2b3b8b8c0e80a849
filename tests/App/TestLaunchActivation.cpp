#include "App/LaunchActivation.h"

#include <QProcessEnvironment>
#include <QTest>

class TestLaunchActivation : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // A menu or launcher hands over a token and the window takes the focus; a launch at login
    // or from a terminal has none and leaves the focus where it is.
    void aLauncherTokenAsksForTheFocus_data()
    {
        QTest::addColumn<QString>("variable");
        QTest::addColumn<QString>("value");
        QTest::addColumn<bool>("requested");
        QTest::newRow("X11 startup notification")
            << QStringLiteral("DESKTOP_STARTUP_ID") << QStringLiteral("plasmashell-1234-host-_TIME5678") << true;
        QTest::newRow("Wayland activation token")
            << QStringLiteral("XDG_ACTIVATION_TOKEN") << QStringLiteral("kwin-42") << true;
        QTest::newRow("an empty token") << QStringLiteral("DESKTOP_STARTUP_ID") << QString() << false;
        QTest::newRow("at login or from a terminal") << QString() << QString() << false;
    }

    void aLauncherTokenAsksForTheFocus()
    {
        QFETCH(QString, variable);
        QFETCH(QString, value);
        QFETCH(bool, requested);
        QProcessEnvironment environment;
        environment.insert(QStringLiteral("PATH"), QStringLiteral("/usr/bin"));
        if (!variable.isEmpty())
            environment.insert(variable, value);
        QCOMPARE(LaunchActivation::requested(environment), requested);
    }
};

QTEST_GUILESS_MAIN(TestLaunchActivation)
#include "TestLaunchActivation.moc"
