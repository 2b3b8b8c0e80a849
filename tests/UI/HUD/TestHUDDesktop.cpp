/*
 * Drives the recording indicator and the copy toast on a live X11 screen while a second program
 * holds the keyboard focus. The class starts that program once, talks to it in single lines over
 * its standard streams, and keeps one indicator, one toast and one set of fakes for all test
 * slots, so a slot that starts a dictation brings the indicator back to rest before it ends.
 * Clicks go through the X server, dictation states are fed in by direct calls, and results are
 * read from signals, the fakes' records and pixels grabbed from the screen.
 */
#include "Platform/Foundation/Clock.h"
#include "Platform/Foundation/QtMainQueue.h"
#include "Platform/Foundation/UserDefaults.h"
#include "Platform/Windows/OverlayWindow.h"
#include "Platform/Windows/WorkspaceX11.h"
#include "UI/HUD/HUDPanel.h"
#include "UI/HUD/HUDView.h"
#include "UI/HUD/RecordingHUD.h"
#include "UI/Toast/CopyToast.h"

#include "Fakes/FakeHUDSoundPlayer.h"
#include "Fakes/FakePasteboard.h"
#include "support/Screenshots.h"

#include <QApplication>
#include <QDir>
#include <QMouseEvent>
#include <QProcess>
#include <QScreen>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QWidget>

#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>

namespace {

// A window of this process lying under the indicator; it counts the clicks it gets and, like
// the indicator, never takes the focus.
class ClickCounter final : public QWidget
{
public:
    ClickCounter()
        : QWidget(nullptr, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowDoesNotAcceptFocus)
    {
        setAttribute(Qt::WA_ShowWithoutActivating);
        setAttribute(Qt::WA_X11DoNotAcceptFocus);
        setAutoFillBackground(true);
        // The confetti test depends on this colour: no channel is below 40, so it does not count
        // as black, and red and blue differ by exactly 60, just short of the more than 60 that
        // counts as coloured.
        setPalette(QPalette(QColor(70, 96, 130)));
    }
    int presses = 0;

protected:
    void mousePressEvent(QMouseEvent*) override { ++presses; }
};

// Works under the xcb platform plugin alone, which initTestCase checks before a test gets here.
Display* display()
{
    return qGuiApp->nativeInterface<QNativeInterface::QX11Application>()->display();
}

// Moves the pointer and presses and releases button 1 through the X server, which itself picks the
// window that receives the click. A mouse event sent by Qt to a chosen widget would skip that
// choice, and the test is about it. The flush sends the requests without waiting for their effect,
// so callers poll for the result.
void click(QPoint global)
{
    Display* dpy = display();
    XTestFakeMotionEvent(dpy, -1, global.x(), global.y(), 0);
    XTestFakeButtonEvent(dpy, 1, True, 0);
    XTestFakeButtonEvent(dpy, 1, False, 0);
    XFlush(dpy);
}

// Asks the X server, so the answer holds even when the focused window belongs to another process,
// which Qt's own focus calls cannot tell.
unsigned long inputFocus()
{
    Window focus = 0;
    int revert = 0;
    XGetInputFocus(display(), &focus, &revert);
    return focus;
}

// A screenshot of the whole screen for a person to look at; it asserts nothing.
void shoot(const QString& name)
{
    if (Screenshots::wanted())
        Screenshots::save(QGuiApplication::primaryScreen()->grabWindow(0).toImage(), QStringLiteral("desktop-") + name);
}

} // namespace

class TestHUDDesktop : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    // The queue, the defaults and the fakes are handed to the indicator and the toast, so they are
    // declared first: members are destroyed in reverse order.
    std::unique_ptr<UserDefaults> m_defaults;
    std::unique_ptr<QtMainQueue> m_queue;
    FakeHUDSoundPlayer m_sounds;
    FakePasteboard m_pasteboard;
    WorkspaceX11 m_workspace;
    std::unique_ptr<RecordingHUD> m_hud;
    std::unique_ptr<CopyToast> m_toast;
    QProcess m_target;

    // One command, one reply line. The replies carry nothing that ties them to a command, so a
    // reply left unread would be taken for the answer to the next one. After 10 s of silence the
    // result is a null string, which fails the caller's comparison.
    QString ask(const QString& command)
    {
        m_target.write(command.toUtf8() + '\n');
        if (!m_target.waitForReadyRead(10000))
            return {};
        return QString::fromUtf8(m_target.readLine()).trimmed();
    }

    bool targetIsFront()
    {
        return m_workspace.frontmostApplication().value_or(ApplicationInfo {}).pid == m_target.processId();
    }

    // Waits for the phase, then for the view to come to rest. Listening and working pass the
    // second wait at once, because the view may keep moving for as long as they last.
    void waitForPhase(HUDPhase phase)
    {
        QTRY_VERIFY_WITH_TIMEOUT(m_hud->model().phase() == phase, 10000);
        QTRY_VERIFY_WITH_TIMEOUT(
            !m_hud->panel()->view().isAnimating() || phase == HUDPhase::listening || phase == HUDPhase::working, 10000);
    }

private Q_SLOTS:
    void initTestCase()
    {
        QCOMPARE(QGuiApplication::platformName(), QStringLiteral("xcb"));
        m_defaults = std::make_unique<UserDefaults>(m_dir.filePath(QStringLiteral("defaults.json")));
        m_queue = std::make_unique<QtMainQueue>();
        m_hud = std::make_unique<RecordingHUD>(
            RecordingHUD::Services {*m_queue, Clock::system(), *m_defaults, m_sounds, &m_workspace, {}});
        m_toast = std::make_unique<CopyToast>(CopyToast::Services {*m_queue, m_pasteboard, {}});

        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
        m_target.setProcessEnvironment(environment);
        // The target's errors go to the test's own error stream, which leaves its standard output
        // to the replies.
        m_target.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        m_target.start(QStringLiteral(MIRVANE_PASTE_TARGET_APP), {});
        QVERIFY(m_target.waitForStarted());
        // A whole line has to be there first; readLine would otherwise return whatever part of it
        // had arrived.
        QTRY_VERIFY_WITH_TIMEOUT(m_target.canReadLine(), 10000);
        QCOMPARE(QString::fromUtf8(m_target.readLine()).trimmed(), QStringLiteral("ready"));
        QTRY_VERIFY_WITH_TIMEOUT(targetIsFront(), 10000);
        QCOMPARE(ask(QStringLiteral("field Dear team|9")), QStringLiteral("ok"));
    }

    void cleanupTestCase()
    {
        m_toast.reset();
        m_hud.reset();
        // The end of its input is the target's cue to exit; one still running 5 s later is killed.
        m_target.closeWriteChannel();
        if (!m_target.waitForFinished(5000))
            m_target.kill();
    }

    void clicksOutsideThePillReachTheWindowBelow()
    {
        const unsigned long focus = inputFocus();
        m_hud->prepare();
        m_hud->update(DictationState::recording, HUDMode::dictation);
        HUDPanel* panel = m_hud->panel();
        QTRY_VERIFY_WITH_TIMEOUT(panel->windowHandle() && panel->windowHandle()->isExposed(), 10000);

        ClickCounter below;
        // 40 px larger than the panel on every side, so a click beside the pill still has this
        // window under it.
        below.setGeometry(QRect(panel->pos() - QPoint(40, 40), panel->size() + QSize(80, 80)));
        below.show();
        QTRY_VERIFY_WITH_TIMEOUT(below.windowHandle() && below.windowHandle()->isExposed(), 10000);
        // The window just shown may lie on top of the panel; without this the click on the pill
        // could land in it.
        panel->raise();
        QTest::qWait(0);

        // The layout is in the view's coordinates, the clicks are in screen coordinates.
        const QRectF pill = panel->view().currentLayout().pill.translated(panel->pos());
        QSignalSpy drags(panel, &HUDPanel::dragWillBegin);
        // 5 px left of the pill: through to the window below.
        click(QPoint(int(pill.left()) - 5, int(pill.center().y())));
        QTRY_COMPARE_WITH_TIMEOUT(below.presses, 1, 10000);
        QCOMPARE(drags.count(), 0);
        // On the pill's body (its status slot): the indicator takes it.
        click(QPoint(int(pill.left()) + 10, int(pill.center().y())));
        QTRY_COMPARE_WITH_TIMEOUT(drags.count(), 1, 10000);
        QCOMPARE(below.presses, 1);

        // The field of the other program kept the focus throughout.
        QVERIFY(targetIsFront());
        QCOMPARE(inputFocus(), focus);
        QVERIFY(!panel->isActiveWindow());
        m_hud->update(DictationState::idle, HUDMode::dictation);
        waitForPhase(HUDPhase::resting);
        QVERIFY(targetIsFront());
    }

    // Without a compositor the confetti on the screen has no black rim: the pixels of each
    // frame's shape are the pieces painted in it. The window below is blue, so black shows.
    void confettiWithoutACompositorHasNoBlackRim()
    {
        if (OverlayWindow::compositorRunning())
            QSKIP("a compositor runs");
        m_hud->update(DictationState::recording, HUDMode::dictation);
        waitForPhase(HUDPhase::listening);
        HUDPanel* panel = m_hud->panel();
        const QRect frame(panel->pos(), panel->size());
        ClickCounter below;
        below.setGeometry(frame);
        below.show();
        QTRY_VERIFY_WITH_TIMEOUT(below.windowHandle() && below.windowHandle()->isExposed(), 10000);
        panel->raise();
        m_hud->update(DictationState::transcribing, HUDMode::dictation);
        m_hud->update(DictationState::inserting, HUDMode::dictation);
        m_hud->update(DictationState::idle, HUDMode::dictation);
        QTRY_VERIFY_WITH_TIMEOUT(m_hud->model().celebration(), 10000);

        HUDView& view = panel->view();
        QSignalSpy frames(&view, &HUDView::drawnRegionChanged);
        int frameCount = 0;
        int coloured = 0;
        int black = 0;
        // Each pass waits for the view to report a new shape and then photographs the screen,
        // until the burst ends or 5 s go by without a frame.
        while (view.isAnimating() && frames.wait(5000)) {
            ++frameCount;
            // Grabbed from the root window, not from the widget: black inside the window's shape
            // exists only on the screen, where the server combines the windows.
            const QImage screen = QGuiApplication::primaryScreen()
                                      ->grabWindow(0, frame.x(), frame.y(), frame.width(), frame.height())
                                      .toImage()
                                      .convertToFormat(QImage::Format_RGB32);
            // The pill is dark by design.
            const QRect pill = view.currentLayout().pill.toAlignedRect().adjusted(-3, -3, 3, 3);
            for (int y = 0; y < screen.height(); ++y) {
                for (int x = 0; x < screen.width(); ++x) {
                    const QRgb pixel = screen.pixel(x, y);
                    if (pill.contains(x, y))
                        continue;
                    black += qRed(pixel) < 40 && qGreen(pixel) < 40 && qBlue(pixel) < 40 ? 1 : 0;
                    coloured += qAbs(qRed(pixel) - qBlue(pixel)) > 60 ? 1 : 0;
                }
            }
        }
        // These two guard the black count: with no frames or no confetti seen, it would be zero
        // without proving anything.
        QVERIFY2(frameCount > 5, qPrintable(QString::number(frameCount)));
        QVERIFY(coloured > 100);
        QCOMPARE(black, 0);
        waitForPhase(HUDPhase::resting);
    }

    void walksThroughADictation()
    {
        const unsigned long focus = inputFocus();
        m_hud->update(DictationState::recording, HUDMode::dictation);
        m_hud->signals().setLevel(0.7);
        waitForPhase(HUDPhase::listening);
        QTest::qWait(400);
        shoot(QStringLiteral("listening"));
        m_hud->update(DictationState::transcribing, HUDMode::dictation);
        waitForPhase(HUDPhase::working);
        QTest::qWait(400);
        shoot(QStringLiteral("working"));
        m_hud->update(DictationState::inserting, HUDMode::dictation);
        m_hud->update(DictationState::idle, HUDMode::dictation);
        QTRY_VERIFY_WITH_TIMEOUT(m_sounds.calls.contains(QStringLiteral("play Lift 0.7")), 10000);
        QTRY_VERIFY_WITH_TIMEOUT(m_hud->model().celebration(), 10000);
        QTest::qWait(400);
        shoot(QStringLiteral("pasted"));
        QTRY_VERIFY_WITH_TIMEOUT(!m_hud->model().celebration(), 10000);

        // A paste that did not land: the failure beat and the toast beside the pill.
        m_sounds.calls.clear();
        // The record was emptied just before, so the check further down that the sound is absent
        // covers this second dictation alone.
        m_hud->update(DictationState::recording, HUDMode::dictation);
        m_toast->dismiss();
        m_hud->update(DictationState::transcribing, HUDMode::dictation);
        m_hud->update(DictationState::inserting, HUDMode::dictation);
        // Has to come before the change to idle: without it the same states led to the sound and
        // the confetti above.
        m_hud->notePasteFailed();
        m_toast->show(QStringLiteral("Dear team, the build is green again."), m_hud->recoveryAnchor());
        m_hud->update(DictationState::idle, HUDMode::dictation);
        QCOMPARE(m_hud->model().phase(), HUDPhase::failure);
        QVERIFY(m_toast->panel()->isVisible());
        QTest::qWait(400);
        shoot(QStringLiteral("failed"));
        QVERIFY(!m_sounds.calls.contains(QStringLiteral("play Lift 0.7")));
        QVERIFY(targetIsFront());
        QCOMPARE(inputFocus(), focus);
        waitForPhase(HUDPhase::resting);
        // The toast's own reset, not the pointer's: the object lives on until cleanupTestCase
        // destroys it.
        m_toast->reset();
    }
};

QTEST_MAIN(TestHUDDesktop)
#include "TestHUDDesktop.moc"
