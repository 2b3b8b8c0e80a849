/*
 * Checks the titles a kanban board gives its columns and the names under which enabled plugins are
 * stored. The title rows hold a column count and a list of custom names, and the loop asks for one
 * title per expected entry, so a row can also reach past the last column.
 */
#include "Engine/Notes/NotesPluginConfig.h"

#include <QTest>

class TestNotesPluginConfig : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void columnTitles_data()
    {
        QTest::addColumn<int>("columns");
        QTest::addColumn<QStringList>("names");
        QTest::addColumn<QStringList>("expected");
        QTest::newRow("two") << 2 << QStringList() << QStringList {"To do", "Done"};
        QTest::newRow("three") << 3 << QStringList() << QStringList {"To do", "Doing", "Done"};
        // Four columns use indexes 0 to 3, so the fifth title asks for index 4 and falls back to
        // its one-based number, "Column 5".
        QTest::newRow("four, index past the row")
            << 4 << QStringList() << QStringList {"To do", "Doing", "Review", "Done", "Column 5"};
        QTest::newRow("five") << 5 << QStringList()
                              << QStringList {"Backlog", "To do", "Doing", "Review", "Done", "Column 6"};
        // The blank name counts as none and gives "To do", the second loses its surrounding white
        // space, and index 2, beyond the two names, gives "Done".
        QTest::newRow("blank and padded names")
            << 3 << QStringList {"  ", "  Later \n"} << QStringList {"To do", "Later", "Done"};
    }

    void columnTitles()
    {
        QFETCH(int, columns);
        QFETCH(QStringList, names);
        QFETCH(QStringList, expected);
        NotesPluginConfig config;
        config.kanbanColumns = columns;
        config.kanbanColumnNames = names;
        for (int index = 0; index < expected.size(); ++index)
            QCOMPARE(config.kanbanColumnName(index), expected.at(index));
    }

    // The day plugin is stored as "goals", and the names are written sorted.
    void enabledNames()
    {
        NotesPluginConfig config;
        config.enabled = {NotesPlugin::kanban, NotesPlugin::day, NotesPlugin::cards};
        QCOMPARE(config.enabledNames(), (QStringList {"cards", "goals", "kanban"}));
        QCOMPARE(NotesPlugins::fromString(QStringLiteral("goals")), NotesPlugin::day);
        QCOMPARE(NotesPlugins::fromString(QStringLiteral("day")), std::nullopt);
    }
};

QTEST_GUILESS_MAIN(TestNotesPluginConfig)
#include "TestNotesPluginConfig.moc"
