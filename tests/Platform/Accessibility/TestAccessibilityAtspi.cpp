#include "Platform/Accessibility/AccessibilityAtspi.h"

#include <QApplication>
#include <QLineEdit>
#include <QTest>

#include <future>
#include <memory>

#include <unistd.h>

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

    void cleanupTestCase()
    {
        m_accessibility.reset();
        m_window.reset();
    }
};

QTEST_MAIN(TestAccessibilityAtspi)
#include "TestAccessibilityAtspi.moc"
