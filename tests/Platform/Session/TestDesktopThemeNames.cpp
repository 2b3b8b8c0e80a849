/*
 * Writes small KDE and GTK settings files into a temporary directory, builds an environment to go
 * with them, and checks what DesktopThemeNames::prefersDark concludes. Each data row gives the
 * file contents, the GTK_THEME value, the desktop name and the expected answer. The rows cover
 * single sources first and then the order of precedence between them.
 */
#include "Platform/Session/DesktopThemeNames.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

// Lets the three-way answer be a test column: dark, light, or empty when nothing names a theme.
Q_DECLARE_METATYPE(std::optional<bool>)

// What the desktop's theme names say of its light or dark preference, where the portal says none.
class TestDesktopThemeNames : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void readsTheThemeNames_data()
    {
        // An empty value in the first three columns means that the file or variable is absent, not
        // that it exists with no content.
        QTest::addColumn<QByteArray>("kdeglobals");
        QTest::addColumn<QByteArray>("gtkSettings");
        QTest::addColumn<QString>("gtkTheme");
        QTest::addColumn<QString>("desktop");
        QTest::addColumn<std::optional<bool>>("prefersDark");
        // These two disagree on purpose, one dark and one light, so in the rows that use both the
        // result shows which source won.
        const QByteArray breezeDark("[General]\nColorScheme=BreezeDark\n");
        const QByteArray adwaita("[Settings]\ngtk-theme-name=Adwaita\n");
        QTest::newRow("nothing named") << QByteArray() << QByteArray() << QString() << QString()
                                       << std::optional<bool>();
        QTest::newRow("Breeze Dark") << breezeDark << QByteArray() << QString() << QStringLiteral("KDE")
                                     << std::optional<bool>(true);
        QTest::newRow("Breeze") << QByteArray("[General]\nColorScheme=BreezeLight\n") << QByteArray() << QString()
                                << QStringLiteral("KDE") << std::optional<bool>(false);
        QTest::newRow("look-and-feel package alone")
            << QByteArray("[KDE]\nLookAndFeelPackage=org.kde.breezedark.desktop\n") << QByteArray() << QString()
            << QStringLiteral("KDE") << std::optional<bool>(true);
        QTest::newRow("Adwaita-dark") << QByteArray() << QByteArray("[Settings]\ngtk-theme-name=Adwaita-dark\n")
                                      << QString() << QStringLiteral("GNOME") << std::optional<bool>(true);
        // The theme name alone would read as light; the separate preference key has to override
        // it.
        QTest::newRow("GTK's dark preference")
            << QByteArray() << QByteArray("[Settings]\ngtk-theme-name=Adwaita\ngtk-application-prefer-dark-theme=1\n")
            << QString() << QStringLiteral("XFCE") << std::optional<bool>(true);
        // The variant after the colon makes this dark, while the settings file says light, so true
        // proves that the variable wins.
        QTest::newRow("GTK_THEME over the settings file")
            << QByteArray() << adwaita << QStringLiteral("Adwaita:dark") << QString() << std::optional<bool>(true);
        QTest::newRow("KDE's own file first on KDE")
            << breezeDark << adwaita << QString() << QStringLiteral("KDE") << std::optional<bool>(true);
        // Same files as the row above, only the desktop differs, and the answer flips from true to
        // false.
        QTest::newRow("GTK's file first elsewhere")
            << breezeDark << adwaita << QString() << QStringLiteral("GNOME") << std::optional<bool>(false);
        QTest::newRow("KDE's file where GTK names none")
            << breezeDark << QByteArray() << QString() << QStringLiteral("GNOME") << std::optional<bool>(true);
    }

    void readsTheThemeNames()
    {
        QFETCH(QByteArray, kdeglobals);
        QFETCH(QByteArray, gtkSettings);
        QFETCH(QString, gtkTheme);
        QFETCH(QString, desktop);
        QFETCH(std::optional<bool>, prefersDark);
        QTemporaryDir config;
        if (!kdeglobals.isEmpty())
            QVERIFY(write(config.filePath(QStringLiteral("kdeglobals")), kdeglobals));
        if (!gtkSettings.isEmpty())
            QVERIFY(write(config.filePath(QStringLiteral("gtk-3.0/settings.ini")), gtkSettings));
        // Starts out empty instead of copying the system environment, so a GTK_THEME set where the
        // test runs cannot change a result.
        QProcessEnvironment environment;
        if (!gtkTheme.isEmpty())
            environment.insert(QStringLiteral("GTK_THEME"), gtkTheme);
        environment.insert(QStringLiteral("XDG_CURRENT_DESKTOP"), desktop);
        QCOMPARE(DesktopThemeNames::prefersDark(config.path(), environment), prefersDark);
    }

private:
    // Creates the parent directory first, since QFile does not and gtk-3.0 is not there yet. The
    // file is closed on return, so its bytes are on disk before prefersDark reads them.
    static bool write(const QString& path, const QByteArray& bytes)
    {
        QDir().mkpath(QFileInfo(path).absolutePath());
        QFile file(path);
        return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
    }
};

QTEST_GUILESS_MAIN(TestDesktopThemeNames)
#include "TestDesktopThemeNames.moc"
