/*
 * Checks how a desktop id is turned into an icon, using a small icon theme written to a temporary
 * directory. The theme is set up once and shared by the data rows. Each row installs one
 * application in a fake workspace, gives it an icon key and compares the icon's colour with the
 * image that was saved.
 */
#include "App/DesktopApplicationsX11.h"

#include "Fakes/FakeWorkspace.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>
#include <QTest>

// An application's icon is the one its desktop entry names, which is often not its id.
class TestDesktopApplicationsX11 : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Runs once before the tests. The theme files are written before Qt is pointed at them, and
    // the directory is a member so that it lasts as long as the lookups do.
    void initTestCase()
    {
        QVERIFY(m_themes.isValid());
        const QDir root(m_themes.path());
        QVERIFY(root.mkpath(QStringLiteral("hicolor/16x16/apps")));
        QFile index(root.filePath(QStringLiteral("hicolor/index.theme")));
        QVERIFY(index.open(QIODevice::WriteOnly));
        // The index has to list 16x16/apps, because theme lookup searches only the directories
        // named there.
        index.write("[Icon Theme]\nName=Hicolor\nDirectories=16x16/apps\n[16x16/apps]\nSize=16\nType=Fixed\n");
        index.close();
        m_image = QImage(16, 16, QImage::Format_ARGB32);
        m_image.fill(QColor(0x20, 0x80, 0x40));
        for (const char* name : {"kate", "org.xfce.terminal"})
            QVERIFY(m_image.save(root.filePath(QStringLiteral("hicolor/16x16/apps/%1.png").arg(QLatin1String(name)))));
        // This file lies outside the theme's listed directories, so it is there to be reached by
        // its full path.
        QVERIFY(m_image.save(root.filePath(QStringLiteral("own.png"))));
        QIcon::setThemeSearchPaths({m_themes.path()});
        QIcon::setThemeName(QStringLiteral("hicolor"));
    }

    void iconFromTheEntry_data()
    {
        QTest::addColumn<QString>("desktopId");
        QTest::addColumn<QString>("iconKey");
        QTest::addColumn<bool>("found");
        QTest::newRow("Kate: a theme name") << "org.kde.kate"
                                            << "kate" << true;
        QTest::newRow("Xfce Terminal: a theme name") << "xfce4-terminal"
                                                     << "org.xfce.terminal" << true;
        QTest::newRow("a name with its extension") << "old-style"
                                                   << "kate.png" << true;
        QTest::newRow("an absolute path") << "own"
                                          << "OWN" << true;
        QTest::newRow("none named: the id") << "kate"
                                            << "" << true;
        QTest::newRow("not in the theme") << "org.example.none"
                                          << "none-such" << false;
    }

    void iconFromTheEntry()
    {
        QFETCH(QString, desktopId);
        QFETCH(QString, iconKey);
        QFETCH(bool, found);
        FakeWorkspace workspace;
        workspace.setInstalled({desktopId});
        // The temporary path isn't known when the rows are written, so "OWN" stands for it and is
        // replaced here.
        workspace.setIcon(desktopId,
            iconKey == QLatin1String("OWN") ? QDir(m_themes.path()).filePath(QStringLiteral("own.png")) : iconKey);
        DesktopApplicationsX11 applications(workspace);
        const QIcon icon = applications.icon(desktopId);
        // Whether an icon was found is judged by its pixmap, since a QIcon can exist and still
        // have nothing to draw.
        QCOMPARE(!icon.pixmap(16, 16).isNull(), found);
        if (found)
            QCOMPARE(icon.pixmap(16, 16).toImage().pixelColor(8, 8), m_image.pixelColor(8, 8));
        // An id the workspace doesn't have installed gives a null icon.
        QVERIFY(applications.icon(QStringLiteral("not.installed")).isNull());
    }

private:
    QTemporaryDir m_themes;
    QImage m_image;
};

QTEST_MAIN(TestDesktopApplicationsX11)
#include "TestDesktopApplicationsX11.moc"
