#include "Platform/Accessibility/AccessibilityAtspi.h"
#include "support/DesktopTestMain.h"
#include "support/StartupEnvironment.h"

#include <QApplication>
#include <QLineEdit>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <future>
#include <memory>

#include <glib.h>
#include <unistd.h>

namespace {

// The test's own widgets answer on the accessibility bus, as the program's do.
const StartupEnvironment accessibilityAlwaysOn {{"QT_LINUX_ACCESSIBILITY_ALWAYS_ON", "1"}};

} // namespace

// This process shows a Qt window on the accessibility bus and reads it back through AT-SPI.
// Qt answers those reads on the main thread, so every query runs on a helper thread while the
// test keeps the event loop turning.
class TestAccessibilityAtspi : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<QLineEdit> m_window;
    std::unique_ptr<AccessibilityAtspi> m_accessibility;

    AccessibilityText documentUrl(qint64 pid)
    {
        std::future<AccessibilityText> answer
            = std::async(std::launch::async, [this, pid] { return m_accessibility->activeDocumentUrl(pid); });
        [&] {
            QTRY_VERIFY_WITH_TIMEOUT(answer.wait_for(std::chrono::seconds(0)) == std::future_status::ready, 20000);
        }();
        return answer.get();
    }

private Q_SLOTS:
    void initTestCase()
    {
        m_window = std::make_unique<QLineEdit>();
        m_window->setWindowTitle(QStringLiteral("Mirvane accessibility test"));
        m_window->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
        m_accessibility = std::make_unique<AccessibilityAtspi>();
        QVERIFY(m_accessibility->isAvailable());
    }

    void everyCallRunsOnTheOneWorker()
    {
        AtspiWorker& worker = m_accessibility->worker();
        const auto first = worker.submit([] { return std::this_thread::get_id(); }).get();
        const auto second = worker.submit([] { return std::this_thread::get_id(); }).get();
        QCOMPARE(first, second);
        QVERIFY(first != std::this_thread::get_id());
    }

    void applicationWithoutWebDocument()
    {
        // The application appears on the bus shortly after its window: wait until it is found.
        AccessibilityText answer;
        QTRY_VERIFY_WITH_TIMEOUT((answer = documentUrl(getpid())).error == std::nullopt, 20000);
        QCOMPARE(answer, AccessibilityText());
    }

    void processNotOnTheBus()
    {
        const AccessibilityText answer = documentUrl(0x7ffffff0);
        QCOMPARE(answer.value, std::nullopt);
        QCOMPARE(answer.error, std::optional(QStringLiteral("not on the accessibility bus")));
    }

    // The library opens a connection of its own to a GTK program's accessibility server and
    // hangs it on GLib's default main context. Only the worker may ever dispatch it, also while
    // programs come and go and the main thread keeps its event loop turning: two threads on one
    // connection abort the process inside libdbus.
    void peerConnectionsAreDispatchedByTheWorkerAlone()
    {
        QTemporaryDir home;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("HOME"), home.path());
        environment.insert(QStringLiteral("XDG_CONFIG_HOME"), home.filePath(QStringLiteral("config")));
        environment.insert(QStringLiteral("GSETTINGS_BACKEND"), QStringLiteral("memory"));
        environment.insert(QStringLiteral("GSK_RENDERER"), QStringLiteral("cairo"));
        environment.insert(QStringLiteral("GTK_A11Y"), QStringLiteral("atspi"));
        for (int round = 0; round < 5; ++round) {
            QProcess editor;
            editor.setProcessEnvironment(environment);
            editor.start(QStringLiteral("mousepad"), {QStringLiteral("--disable-server")});
            QVERIFY(editor.waitForStarted());
            const qint64 pid = editor.processId();
            // Reading its windows goes over the program's own connection.
            QTRY_VERIFY_WITH_TIMEOUT(documentUrl(pid).error == std::nullopt, 20000);
            editor.kill();
            QVERIFY(editor.waitForFinished(5000));
            QTRY_COMPARE_WITH_TIMEOUT(
                documentUrl(pid).error, std::optional(QStringLiteral("not on the accessibility bus")), 20000);
        }
        QVERIFY(!g_main_context_acquire(g_main_context_default()));
        QVERIFY(
            m_accessibility->worker().submit([] { return g_main_context_is_owner(g_main_context_default()); }).get());
    }

    void cleanupTestCase()
    {
        m_accessibility.reset();
        m_window.reset();
    }
};

MIRVANE_DESKTOP_TEST_MAIN(TestAccessibilityAtspi)
#include "TestAccessibilityAtspi.moc"
