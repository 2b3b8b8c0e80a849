/*
 * Runs the style lookup against real windows instead of fakes. initTestCase installs a desktop
 * entry and builds the services once for both tests. Each test then brings its own window to the
 * front and calls styleOfFrontWindow, which captures the target in a task and asks the store for a
 * matching profile. One window has a desktop entry and the other has none, which covers both the
 * profile and the fallback to the default style.
 */
#include "Engine/Personalization/ActiveTargetInspector.h"
#include "Engine/Personalization/AppCatalog.h"
#include "Engine/Personalization/PersonalizationStore.h"
#include "Platform/Accessibility/AccessibilityAtspi.h"
#include "Platform/Foundation/QtMainQueue.h"
#include "Platform/Foundation/Task.h"
#include "Platform/Foundation/UserDefaults.h"
#include "Platform/Windows/WorkspaceX11.h"
#include "support/DesktopTestMain.h"
#include "support/TestX11Window.h"

#include <QDir>
#include <QFile>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

// The whole path of a dictation's style on a real X session: the window in front, its
// desktop entry, the seeded profiles and the resolution.
class TestTargetStyleOnDesktop : public QObject
{
    Q_OBJECT

private:
    // Members are destroyed from the bottom up, so the store goes before the defaults and the
    // workspace it was given, and the folder with defaults.json goes last.
    QTemporaryDir m_dir;
    std::unique_ptr<QtMainQueue> m_main;
    std::unique_ptr<WorkspaceX11> m_workspace;
    std::unique_ptr<AccessibilityAtspi> m_accessibility;
    std::unique_ptr<ActiveTargetInspector> m_inspector;
    std::unique_ptr<UserDefaults> m_defaults;
    std::unique_ptr<PersonalizationStore> m_store;
    // NOTE: last, so that its tasks end before anything they use.
    TaskScope m_tasks;

    FormattingStyle styleOfFrontWindow(TargetContext& context)
    {
        // The capture runs as a task while this thread keeps handling events in the wait below;
        // calling wait() straight away would block the thread that the main queue belongs to.
        Task<TargetContext> task = Task<TargetContext>::start(m_tasks, [this] { return m_inspector->capture(true); });
        // The macro leaves its function with a plain return, which would not compile in one that
        // returns a style, hence the lambda. After a timeout the failure is recorded, but the code
        // still goes on to wait().
        [&] { QTRY_VERIFY_WITH_TIMEOUT(task.isFinished(), 10000); }();
        context = task.wait();
        const auto profile = m_store->resolve(context);
        return profile ? profile->style : m_store->defaultStyle();
    }

private Q_SLOTS:
    void initTestCase()
    {
        // The entry is written before the workspace and the store are made, so both can find Slack
        // as an installed application.
        const QString applications = QStandardPaths::writableLocation(QStandardPaths::ApplicationsLocation);
        QVERIFY(QDir().mkpath(applications));
        QFile entry(applications + QStringLiteral("/slack.desktop"));
        QVERIFY(entry.open(QIODevice::WriteOnly));
        entry.write("[Desktop Entry]\nType=Application\nName=Slack\nExec=slack %U\n");
        entry.close();

        m_main = std::make_unique<QtMainQueue>();
        m_workspace = std::make_unique<WorkspaceX11>();
        QVERIFY(m_workspace->isAvailable());
        m_accessibility = std::make_unique<AccessibilityAtspi>();
        m_inspector = std::make_unique<ActiveTargetInspector>(*m_main, *m_workspace, *m_accessibility);
        m_defaults = std::make_unique<UserDefaults>(m_dir.filePath(QStringLiteral("defaults.json")));
        m_store = std::make_unique<PersonalizationStore>(
            *m_defaults, [this](const QString& id) { return m_workspace->isApplicationInstalled(id); });
    }

    void slackWindowGetsTheSlackStyle()
    {
        const auto profiles = m_store->profiles();
        // One profile is expected, for the one desktop entry written in initTestCase.
        QCOMPARE(profiles.size(), size_t(1));
        QCOMPARE(profiles[0].name, QStringLiteral("Slack"));

        TestX11Window window(QStringLiteral("slack"), QStringLiteral("Slack"));
        QVERIFY(window.activate());
        TargetContext context;
        const FormattingStyle style = styleOfFrontWindow(context);
        QCOMPARE(context, (TargetContext {QStringLiteral("slack"), QStringLiteral("Slack"), std::nullopt}));
        QCOMPARE(style, AppCatalog::Recipe::chat());
        // Guards the check above: if the default were the chat style too, it would pass without
        // any profile being found.
        QVERIFY(!(style == m_store->defaultStyle()));
    }

    void unknownWindowGetsTheDefaultStyle()
    {
        TestX11Window window(QStringLiteral("mystery-tool"), QStringLiteral("Mystery-tool"));
        QVERIFY(window.activate());
        TargetContext context;
        const FormattingStyle style = styleOfFrontWindow(context);
        // Without a desktop entry there is no id to report, yet the name is still taken from the
        // window.
        QCOMPARE(context.bundleID, std::nullopt);
        QCOMPARE(context.appName, std::optional(QStringLiteral("Mystery-tool")));
        QCOMPARE(style, FormattingStyle::standard());
    }

    void cleanupTestCase()
    {
        // The inspector was built on the accessibility object, so it goes first. Each capture has
        // been waited for by now, so no task still uses either.
        m_inspector.reset();
        m_accessibility.reset();
    }
};

MIRVANE_DESKTOP_GUILESS_TEST_MAIN(TestTargetStyleOnDesktop)
#include "TestTargetStyleOnDesktop.moc"
