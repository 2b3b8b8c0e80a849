/*
 * Exercises the inspector that finds which application is in front and, for a browser, which web
 * host it shows. Fakes supply the frontmost application and the document address. Each capture or
 * refresh runs on a task while the test thread serves the main queue, because application reads
 * must happen on that thread and accessibility reads must not. The tests cover when an address is
 * asked for, how answers and errors come out, what the time limit does, and what a refresh keeps.
 */
#include "Engine/Personalization/ActiveTargetInspector.h"
#include "Fakes/FakeAccessibility.h"
#include "Fakes/FakeWorkspace.h"
#include "Fakes/ManualMainQueue.h"
#include "Platform/Foundation/Log.h"
#include "Platform/Foundation/Task.h"

#include <QTest>

#include <memory>

namespace {

// The process id 42 is the key under which the tests register this browser's document address.
const ApplicationInfo chrome {QStringLiteral("google-chrome"), QStringLiteral("Google Chrome"), 42};
const ApplicationInfo slack {QStringLiteral("slack"), QStringLiteral("Slack"), 7};

} // namespace

// Lets the type travel as a column of test data.
Q_DECLARE_METATYPE(ApplicationInfo)
Q_DECLARE_METATYPE(AccessibilityText)

class TestActiveTargetInspector : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<ManualMainQueue> m_main;
    std::unique_ptr<FakeWorkspace> m_workspace;
    std::unique_ptr<FakeAccessibility> m_accessibility;
    // Declared after the fakes it is built on, so that it is destroyed before them.
    std::unique_ptr<ActiveTargetInspector> m_inspector;
    // NOTE: last, so that its tasks end before anything they use.
    TaskScope m_tasks;

    // Runs `work` as the coordinator does, on a task, while this thread serves the main queue.
    TargetContext offMain(std::function<TargetContext()> work)
    {
        Task<TargetContext> task = Task<TargetContext>::start(m_tasks, std::move(work));
        // QVERIFY returns without a value when it fails, which a function returning a
        // TargetContext can't do, so the check sits in a lambda of its own that is called at once.
        [&] { QVERIFY(m_main->runUntil([&] { return task.isFinished(); })); }();
        return task.wait();
    }

    TargetContext capture(bool siteMatching)
    {
        return offMain([this, siteMatching] { return m_inspector->capture(siteMatching); });
    }

    // Replaces the inspector but keeps the fakes, so a test can choose another time limit and go
    // on with the same set.
    void makeInspector(double limit)
    {
        m_inspector = std::make_unique<ActiveTargetInspector>(*m_main, *m_workspace, *m_accessibility, limit);
    }

private Q_SLOTS:
    void init()
    {
        m_main = std::make_unique<ManualMainQueue>();
        m_workspace = std::make_unique<FakeWorkspace>();
        m_accessibility = std::make_unique<FakeAccessibility>();
        makeInspector(3.0);
    }
    void cleanup()
    {
        // A test that stops at a failed check may leave a read held, so it is let go before the
        // inspector is destroyed.
        m_accessibility->release();
        m_inspector.reset();
    }

    void captureReadsTheFrontmostApplicationOnTheMainThread()
    {
        m_workspace->setFrontmost(slack);
        QCOMPARE(capture(true), (TargetContext {slack.desktopId, slack.name, std::nullopt}));
        QVERIFY(m_workspace->frontmostReads() > 0);
        QVERIFY(!m_workspace->readOffMainThread());
        // Slack is not a browser, so no address is asked for even with site matching on.
        QVERIFY(m_accessibility->asked().empty());
    }

    void noFrontmostApplication()
    {
        QCOMPARE(capture(true), TargetContext());
        // An application without a desktop id still passes its name on to the context.
        m_workspace->setFrontmost(ApplicationInfo {std::nullopt, QStringLiteral("xterm"), 9});
        QCOMPARE(capture(true), (TargetContext {std::nullopt, QStringLiteral("xterm"), std::nullopt}));
        QVERIFY(m_accessibility->asked().empty());
    }

    void browserHost_data()
    {
        QTest::addColumn<ApplicationInfo>("app");
        QTest::addColumn<bool>("siteMatching");
        QTest::addColumn<AccessibilityText>("answer");
        QTest::addColumn<bool>("asked");
        QTest::addColumn<QString>("host");
        QTest::addColumn<QString>("log");
        // Only the host should survive from this address: the port, path and query are dropped,
        // and the capitals stay as written.
        const AccessibilityText page {QStringLiteral("https://WWW.Example.com:8080/a?b=c"), std::nullopt};
        QTest::newRow("host as the address writes it") << chrome << true << page << true << "WWW.Example.com"
                                                       << "";
        QTest::newRow("site matching off") << chrome << false << page << false << ""
                                           << "";
        ApplicationInfo upper = chrome;
        upper.desktopId = QStringLiteral("Google-Chrome");
        // Browser ids are matched with case, so "Google-Chrome" is not taken for a browser and is
        // never asked.
        QTest::newRow("browser id in another case") << upper << true << page << false << ""
                                                    << "";
        // Without a process id there is nothing to address the read to, so none is made.
        ApplicationInfo noPid = chrome;
        noPid.pid.reset();
        QTest::newRow("no process id") << noPid << true << page << false << ""
                                       << "";
        QTest::newRow("no document") << chrome << true << AccessibilityText() << true << ""
                                     << "";
        QTest::newRow("address without host")
            << chrome << true << AccessibilityText {QStringLiteral("about:blank"), std::nullopt} << true << ""
            << "";
        // A failed read costs only the host: the application is still reported, and the reason
        // goes to the log.
        QTest::newRow("error") << chrome << true
                               << AccessibilityText {std::nullopt, QStringLiteral("not on the accessibility bus")}
                               << true << ""
                               << "mirvane: 🌐 site read skipped for google-chrome: not on the accessibility bus";
    }

    void browserHost()
    {
        QFETCH(ApplicationInfo, app);
        QFETCH(bool, siteMatching);
        QFETCH(AccessibilityText, answer);
        QFETCH(bool, asked);
        QFETCH(QString, host);
        QFETCH(QString, log);
        LogCapture logs;
        m_workspace->setFrontmost(app);
        m_accessibility->setDocumentUrl(42, answer);
        const TargetContext context = capture(siteMatching);
        QCOMPARE(context.bundleID, app.desktopId);
        QCOMPARE(context.appName, app.name);
        QCOMPARE(context.host.value_or(QString()), host);
        QCOMPARE(!m_accessibility->asked().empty(), asked);
        // Compares the whole captured log, so rows with no expected line also prove that the
        // capture stays quiet.
        QCOMPARE(logs.lines(), log.isEmpty() ? QStringList() : QStringList {log});
    }

    void tabReadsRunOneAtATimeOnTheirQueue()
    {
        m_workspace->setFrontmost(chrome);
        m_accessibility->setDocumentUrl(42, {QStringLiteral("https://github.com/"), std::nullopt});
        QCOMPARE(capture(true).host, std::optional(QStringLiteral("github.com")));
        QCOMPARE(capture(true).host, std::optional(QStringLiteral("github.com")));
        const auto threads = m_accessibility->threads();
        QCOMPARE(threads.size(), size_t(2));
        // Equal thread ids show that both reads shared one thread, and the next check that it is
        // not the one serving the main queue.
        QCOMPARE(threads[0], threads[1]);
        QVERIFY(threads[0] != std::this_thread::get_id());
    }

    void timeLimitGivesNoHost()
    {
        // The short limit lets both held reads run out quickly; the 3.0 from init() would slow the
        // test.
        makeInspector(0.05);
        LogCapture logs;
        m_workspace->setFrontmost(chrome);
        m_accessibility->setDocumentUrl(42, {QStringLiteral("https://github.com/"), std::nullopt});
        m_accessibility->hold();
        QCOMPARE(capture(true), (TargetContext {chrome.desktopId, chrome.name, std::nullopt}));
        // The first read still holds the queue, so the next one waits behind it and ends too.
        QCOMPARE(capture(true).host, std::nullopt);
        // Each of the two captures logs its own timeout, including the one whose read was still
        // waiting its turn.
        QCOMPARE(logs.lines(),
            QStringList(2, QStringLiteral("mirvane: 🌐 site read timed out for google-chrome — using app-level style")));
        m_accessibility->release();
        // A timeout ends the wait, not the read: once released, both reads run to their end, and
        // the count is taken only after that.
        m_accessibility->waitForFinished(2);
        QCOMPARE(m_accessibility->asked().size(), size_t(2));
    }

    void refreshKeepsTheCaptureWhileTheApplicationStays()
    {
        m_workspace->setFrontmost(chrome);
        m_accessibility->setDocumentUrl(42, {QStringLiteral("https://github.com/"), std::nullopt});
        const TargetContext captured = capture(true);
        // The page changes while the browser stays in front; refresh must return the old capture
        // with github.com, and the count of one shows that it didn't read again.
        m_accessibility->setDocumentUrl(42, {QStringLiteral("https://linear.app/"), std::nullopt});
        QCOMPARE(offMain([&] { return m_inspector->refresh(captured, true); }), captured);
        QCOMPARE(m_accessibility->asked().size(), size_t(1));

        m_workspace->setFrontmost(slack);
        QCOMPARE(offMain([&] { return m_inspector->refresh(captured, true); }),
            (TargetContext {slack.desktopId, slack.name, std::nullopt}));

        // With nothing in front, a capture that has no id counts as unchanged and keeps its name,
        // while one that has an id gives way to an empty context.
        m_workspace->setFrontmost(std::nullopt);
        const TargetContext noId {std::nullopt, QStringLiteral("xterm"), std::nullopt};
        QCOMPARE(offMain([&] { return m_inspector->refresh(noId, true); }), noId);
        QCOMPARE(offMain([&] { return m_inspector->refresh(captured, true); }), TargetContext());
    }
};

QTEST_GUILESS_MAIN(TestActiveTargetInspector)
#include "TestActiveTargetInspector.moc"
