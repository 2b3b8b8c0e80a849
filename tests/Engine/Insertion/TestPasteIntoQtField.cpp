#include "Engine/Insertion/ClipboardPasteInserter.h"
#include "Engine/Insertion/CorrectionProbe.h"
#include "Engine/Insertion/FocusInspector.h"
#include "Engine/Insertion/FocusLedgers.h"
#include "Engine/Insertion/InjectedPasteKeySender.h"
#include "Engine/Insertion/PasteDeliveryVerifier.h"
#include "Platform/Accessibility/AccessibilityAtspi.h"
#include "Platform/Accessibility/FocusAccessibilityAtspi.h"
#include "Platform/Events/KeyInjectorX11.h"
#include "Platform/Foundation/Clock.h"
#include "Platform/Foundation/QtMainQueue.h"
#include "Platform/Foundation/Task.h"
#include "Platform/Pasteboard/PasswordManagerHint.h"
#include "Platform/Pasteboard/PasteboardQt.h"
#include "Platform/Windows/WorkspaceX11.h"
#include "support/DesktopTestMain.h"

#include <QDeadlineTimer>
#include <QProcess>
#include <QTest>

#include <atomic>
#include <memory>
#include <mutex>
#include <vector>

namespace {

// The application's main queue, which can hold back delayed work until the test releases
// it, and which counts the delayed items that have run.
class ObservedMainQueue final : public MainQueue
{
public:
    void post(std::function<void()> fn) override { m_queue.post(std::move(fn)); }
    WorkItem after(double seconds, std::function<void()> fn) override
    {
        std::lock_guard lock(m_mutex);
        if (m_holding) {
            m_held.push_back(std::move(fn));
            return WorkItem::make();
        }
        return m_queue.after(seconds, [this, fn = std::move(fn)] {
            fn();
            ++m_fired;
        });
    }
    bool isMainThread() const override { return m_queue.isMainThread(); }

    int fired() const { return m_fired; }
    void hold()
    {
        std::lock_guard lock(m_mutex);
        m_holding = true;
    }
    // Runs what was held, on the main thread, and stops holding.
    void release()
    {
        std::vector<std::function<void()>> held;
        {
            std::lock_guard lock(m_mutex);
            held.swap(m_held);
            m_holding = false;
        }
        for (auto& fn : held)
            fn();
    }

private:
    QtMainQueue m_queue;
    std::mutex m_mutex;
    bool m_holding = false;
    std::vector<std::function<void()>> m_held;
    std::atomic<int> m_fired = 0;
};

} // namespace

class TestPasteIntoQtField : public QObject
{
    Q_OBJECT

private:
    QString ask(const QString& command)
    {
        m_target.write((command + QLatin1Char('\n')).toUtf8());
        // The target may ask this program for the clipboard before it answers, so the event
        // loop keeps running meanwhile.
        QDeadlineTimer deadline(10000);
        while (!m_target.canReadLine()) {
            if (deadline.hasExpired())
                return QStringLiteral("<no answer>");
            QTest::qWait(5);
        }
        return QString::fromUtf8(m_target.readLine()).chopped(1);
    }

    // Puts text on the clipboard from the target program and waits until this program has
    // seen the change.
    bool copyFromTarget(const QString& text)
    {
        const qint64 before = m_pasteboard->changeCount();
        if (ask(QStringLiteral("copy ") + text) != QLatin1String("ok"))
            return false;
        QDeadlineTimer deadline(10000);
        while (m_pasteboard->changeCount() == before) {
            if (deadline.hasExpired())
                return false;
            QTest::qWait(5);
        }
        return true;
    }

    InsertionOutcome insert(const QString& text)
    {
        Task<InsertionOutcome> task
            = Task<InsertionOutcome>::start(m_tasks, [this, text] { return m_inserter->insert(text); });
        // The clipboard is served from this thread while the paste runs.
        while (!task.isFinished())
            QTest::qWait(5);
        return task.wait();
    }

    QProcess m_target;
    std::unique_ptr<ObservedMainQueue> m_mainQueue;
    std::unique_ptr<AccessibilityAtspi> m_atspi;
    std::unique_ptr<FocusAccessibilityAtspi> m_accessibility;
    std::unique_ptr<WorkspaceX11> m_workspace;
    std::unique_ptr<PasteboardQt> m_pasteboard;
    std::unique_ptr<KeyInjectorX11> m_injector;
    std::unique_ptr<InjectedPasteKeySender> m_keys;
    std::unique_ptr<FocusLedgers> m_ledgers;
    std::unique_ptr<FocusInspector> m_focus;
    std::unique_ptr<PasteDeliveryVerifier> m_verifier;
    std::unique_ptr<CorrectionProbe> m_probe;
    std::unique_ptr<ClipboardPasteInserter> m_inserter;
    // NOTE: last, so that its tasks end before anything they use.
    TaskScope m_tasks;

private Q_SLOTS:
    void initTestCase()
    {
        m_mainQueue = std::make_unique<ObservedMainQueue>();
        m_atspi = std::make_unique<AccessibilityAtspi>();
        QVERIFY(m_atspi->isAvailable());
        m_accessibility = std::make_unique<FocusAccessibilityAtspi>(m_atspi->worker());
        m_workspace = std::make_unique<WorkspaceX11>();
        QVERIFY(m_workspace->isAvailable());
        m_pasteboard = std::make_unique<PasteboardQt>();
        m_injector = std::make_unique<KeyInjectorX11>();
        QVERIFY(m_injector->isAvailable());
        m_keys = std::make_unique<InjectedPasteKeySender>(*m_injector);
        m_ledgers = std::make_unique<FocusLedgers>();
        m_focus = std::make_unique<FocusInspector>(
            *m_accessibility, *m_workspace, *m_mainQueue, Clock::system(), *m_ledgers);
        m_verifier = std::make_unique<PasteDeliveryVerifier>(*m_accessibility, Clock::system());
        m_probe = std::make_unique<CorrectionProbe>(*m_accessibility, Clock::system(), m_tasks, false);
        m_inserter = std::make_unique<ClipboardPasteInserter>(
            *m_focus, *m_verifier, *m_probe, *m_pasteboard, *m_keys, *m_mainQueue, m_tasks, Clock::system());

        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("QT_LINUX_ACCESSIBILITY_ALWAYS_ON"), QStringLiteral("1"));
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
        m_target.setProcessEnvironment(environment);
        m_target.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        m_target.start(QStringLiteral(MIRVANE_PASTE_TARGET_APP), {});
        QVERIFY(m_target.waitForStarted());
        QTRY_VERIFY_WITH_TIMEOUT(m_target.canReadLine(), 10000);
        QCOMPARE(QString::fromUtf8(m_target.readLine()).trimmed(), QStringLiteral("ready"));
        const qint64 pid = m_target.processId();
        QTRY_VERIFY_WITH_TIMEOUT(m_workspace->frontmostApplication().value_or(ApplicationInfo {}).pid == pid, 10000);
    }

    void cleanupTestCase()
    {
        m_target.closeWriteChannel();
        if (!m_target.waitForFinished(5000))
            m_target.kill();
    }

    void pastesIntoTheLineEditAndRestoresTheClipboard()
    {
        QVERIFY(copyFromTarget(QStringLiteral("earlier")));
        QCOMPARE(ask(QStringLiteral("field Hello world|6")), QStringLiteral("ok"));
        const int firedBefore = m_mainQueue->fired();
        QCOMPARE(insert(QStringLiteral("there ")), InsertionOutcome::pasted);
        QCOMPARE(ask(QStringLiteral("text")), QStringLiteral("Hello there world"));
        QTRY_COMPARE_WITH_TIMEOUT(m_mainQueue->fired(), firedBefore + 1, 10000);
        QCOMPARE(ask(QStringLiteral("clipboard")), QStringLiteral("earlier"));
    }

    void focusedButtonIsNoEditableField()
    {
        QVERIFY(copyFromTarget(QStringLiteral("earlier2")));
        QCOMPARE(ask(QStringLiteral("field Hello world|6")), QStringLiteral("ok"));
        QCOMPARE(ask(QStringLiteral("button")), QStringLiteral("ok"));
        const qint64 countBefore = m_pasteboard->changeCount();
        QCOMPARE(insert(QStringLiteral("there ")), InsertionOutcome::noEditableField);
        QCOMPARE(m_pasteboard->changeCount(), countBefore);
        QCOMPARE(ask(QStringLiteral("clipboard")), QStringLiteral("earlier2"));
        QCOMPARE(ask(QStringLiteral("text")), QStringLiteral("Hello world"));
    }

    void newerClipboardContentIsKept()
    {
        QVERIFY(copyFromTarget(QStringLiteral("earlier3")));
        QCOMPARE(ask(QStringLiteral("field Hello world|6")), QStringLiteral("ok"));
        const int firedBefore = m_mainQueue->fired();
        QCOMPARE(insert(QStringLiteral("there ")), InsertionOutcome::pasted);
        QVERIFY(copyFromTarget(QStringLiteral("newer")));
        QTRY_COMPARE_WITH_TIMEOUT(m_mainQueue->fired(), firedBefore + 1, 10000);
        QCOMPARE(ask(QStringLiteral("clipboard")), QStringLiteral("newer"));
    }

    void fieldThatIgnoresThePasteIsUnchanged()
    {
        QVERIFY(copyFromTarget(QStringLiteral("earlier5")));
        QCOMPARE(ask(QStringLiteral("readonly Hello world|6")), QStringLiteral("ok"));
        const int firedBefore = m_mainQueue->fired();
        QCOMPARE(insert(QStringLiteral("there ")), InsertionOutcome::targetUnchanged);
        QCOMPARE(ask(QStringLiteral("text")), QStringLiteral("Hello world"));
        QTRY_COMPARE_WITH_TIMEOUT(m_mainQueue->fired(), firedBefore + 1, 10000);
        QCOMPARE(ask(QStringLiteral("clipboard")), QStringLiteral("earlier5"));
    }

    void editableFieldUnderAPoint()
    {
        const auto point = [this](const QString& widget) {
            const QStringList xy = ask(QStringLiteral("where ") + widget).split(QLatin1Char(' '));
            return QPoint(xy.value(0).toInt(), xy.value(1).toInt());
        };
        QVERIFY(m_focus->hasEditableField(point(QStringLiteral("field"))));
        QVERIFY(!m_focus->hasEditableField(point(QStringLiteral("button"))));
    }

    void passwordFieldTextCarriesTheSecretHint()
    {
        QVERIFY(copyFromTarget(QStringLiteral("earlier4")));
        QCOMPARE(ask(QStringLiteral("password")), QStringLiteral("ok"));
        m_mainQueue->hold();
        QCOMPARE(insert(QStringLiteral("hunter2")), InsertionOutcome::pasted);
        QVERIFY(ask(QStringLiteral("formats")).split(QLatin1Char(',')).contains(PasswordManagerHint::mimeType()));
        m_mainQueue->release();
        QCOMPARE(ask(QStringLiteral("clipboard")), QStringLiteral("earlier4"));
        QVERIFY(!ask(QStringLiteral("formats")).split(QLatin1Char(',')).contains(PasswordManagerHint::mimeType()));
    }
};

MIRVANE_DESKTOP_TEST_MAIN(TestPasteIntoQtField)
#include "TestPasteIntoQtField.moc"
