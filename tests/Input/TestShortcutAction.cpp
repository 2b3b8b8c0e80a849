/*
 * Feeds command words to the shortcut parser row by row and checks which are accepted. An accepted
 * action must also survive the trip through its request item and print the same words back as a
 * command line. Request items of other shapes, callback links among them, must yield no action.
 */
#include "Input/ShortcutAction.h"

#include <QTest>

class TestShortcutAction : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void readsTheCommandWords_data()
    {
        QTest::addColumn<QStringList>("words");
        QTest::addColumn<bool>("valid");
        QTest::newRow("talk press") << QStringList {"talk", "press"} << true;
        QTest::newRow("capture-notes release") << QStringList {"capture-notes", "release"} << true;
        QTest::newRow("paste-last toggle") << QStringList {"paste-last", "toggle"} << true;
        QTest::newRow("unknown slot") << QStringList {"dictate", "press"} << false;
        QTest::newRow("unknown kind") << QStringList {"talk", "hold"} << false;
        QTest::newRow("missing kind") << QStringList {"talk"} << false;
        QTest::newRow("extra word") << QStringList {"talk", "press", "now"} << false;
        QTest::newRow("letter case counts") << QStringList {"Talk", "press"} << false;
    }

    // What a binding's command names reaches the running instance unchanged.
    void readsTheCommandWords()
    {
        QFETCH(QStringList, words);
        QFETCH(bool, valid);
        const std::optional<ShortcutAction> action = ShortcutAction::fromArguments(words);
        QCOMPARE(action.has_value(), valid);
        // A rejected row ends here, since the checks below dereference the optional.
        if (!action)
            return;
        // Comparing with the optional itself also fails when the request item does not parse back
        // at all.
        QCOMPARE(ShortcutAction::fromRequestItem(action->requestItem()), action);
        QCOMPARE(action->commandLine(), QStringLiteral("mirvane shortcut ") + words.join(QLatin1Char(' ')));
    }

    // The instance socket carries callback links as well: none of them is taken for an action.
    void linksAreNoActions()
    {
        // Near misses of the accepted form: a link scheme, a missing kind, a doubled space and a
        // different prefix.
        for (const char* item : {"mirvane://auth/callback?code=talk%20press", "mirvane-shortcut://talk/press",
                 "mirvane-shortcut talk", "mirvane-shortcut  talk press", "shortcut talk press"})
            QVERIFY2(!ShortcutAction::fromRequestItem(QString::fromLatin1(item)), item);
    }
};

QTEST_GUILESS_MAIN(TestShortcutAction)
#include "TestShortcutAction.moc"
