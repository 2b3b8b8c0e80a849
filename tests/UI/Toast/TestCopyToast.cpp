/*
 * Drives the copy toast and its countdown through simulated time, a fake clipboard and a settable
 * pointer position. Rig wires these into a CopyToast; a test shows a transcript, advances the
 * queue, and reads the result from the toast's view, countdown and panel. Time passes only when a
 * test advances the queue, so the limits can be checked to the tick. Placement, word summaries and
 * preview height are also tested directly, through static functions that need no toast. Some tests
 * save pictures on the way when screenshots are wanted.
 */
#include "UI/Toast/CopyToast.h"
#include "UI/Toast/CopyToastView.h"
#include "UI/Toast/ToastCountdown.h"

#include "Fakes/FakePasteboard.h"
#include "Fakes/ManualMainQueue.h"
#include "support/Screenshots.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QPainter>
#include <QTest>
#include <QTextEdit>
#include <QWidget>

// Both types are used as test data columns, which are stored through Qt's meta-type system.
Q_DECLARE_METATYPE(HUDDockEdge)
Q_DECLARE_METATYPE(std::optional<InsertionOutcome>)

namespace {

// The toast comes last because it is built from the members above it; being destroyed first, it
// never outlives them. The pointer callback captures this and reads the member at each call, so a
// test moves the pointer by assigning to it. A copied Rig would still read the first one's
// pointer.
struct Rig
{
    ManualMainQueue queue;
    FakePasteboard pasteboard;
    QPointF pointer {5, 5};
    CopyToast toast {CopyToast::Services {queue, pasteboard, [this] { return pointer; }}};

    // Steps one tick at a time. The countdown tests show 30 ticks to a second, so ticks(45) is
    // about a second and a half.
    void ticks(int n)
    {
        for (int i = 0; i < n; ++i)
            queue.advance(ToastCountdown::tickSeconds);
    }
    // The panel is null once the toast has closed, so it is tested before its visibility.
    bool isUp() const { return toast.panel() && toast.panel()->isVisible(); }
};

// Saves the toast over a desktop-like backdrop, for a person to look at.
void keep(QWidget& widget, const QString& name)
{
    if (!Screenshots::wanted())
        return;
    const QImage image = widget.grab().toImage();
    // 40 pixels of backdrop on each side. A new QImage holds undefined pixels, so the gradient
    // must fill all of it before the toast is drawn.
    QImage shot(image.size() + QSize(80, 80), QImage::Format_ARGB32);
    QPainter painter(&shot);
    QLinearGradient backdrop(0, 0, shot.width(), shot.height());
    backdrop.setColorAt(0, QColor(40, 52, 70));
    backdrop.setColorAt(1, QColor(120, 110, 96));
    painter.fillRect(shot.rect(), backdrop);
    painter.drawImage(QPoint(40, 40), image);
    // Painting has to be finished before the image is saved.
    painter.end();
    Screenshots::save(shot, name);
}

} // namespace

class TestCopyToast : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void countdownDropsOnThe31stTickAndExpiresOnThe151st();
    void theLineUnderTheTitleSaysWhy_data();
    void theLineUnderTheTitleSaysWhy();
    void countdownRunsAtLeastOneSecond();
    void pointerOverTheToastPausesIt();
    void copyPutsTheTextOnTheClipboardAndCloses();
    void aNewToastOutlivesThePreviousCopysClose();
    void aSecondShowReplacesTheContent();
    void placedBesideThePill_data();
    void placedBesideThePill();
    void wordSummaries_data();
    void wordSummaries();
    void previewGrowsToItsLimit();
    void aTranscriptRefusedAtAPasswordFieldIsMasked_data();
    void aTranscriptRefusedAtAPasswordFieldIsMasked();
};

void TestCopyToast::countdownDropsOnThe31stTickAndExpiresOnThe151st()
{
    ManualMainQueue queue;
    ToastCountdown countdown(queue);
    int expired = 0;
    // Expiries are counted rather than flagged, so that a second one would show.
    countdown.start(
        5, [] { return false; }, [&] { ++expired; });
    QCOMPARE(countdown.secondsLeft(), 5);
    QCOMPARE(countdown.fraction(), 1.0);
    for (int tick = 1; tick <= 30; ++tick)
        queue.advance(ToastCountdown::tickSeconds);
    // The number shown is still 5 after 30 ticks and drops on the next. From there to the end are
    // 120 ticks for the remaining four seconds, which puts the expiry on tick 151.
    QCOMPARE(countdown.secondsLeft(), 5);
    queue.advance(ToastCountdown::tickSeconds);
    QCOMPARE(countdown.secondsLeft(), 4);
    // Starts at 32 because tick 31 was advanced on its own above.
    for (int tick = 32; tick <= 150; ++tick)
        queue.advance(ToastCountdown::tickSeconds);
    QCOMPARE(countdown.secondsLeft(), 1);
    QCOMPARE(expired, 0);
    queue.advance(ToastCountdown::tickSeconds);
    QCOMPARE(expired, 1);
    QCOMPARE(countdown.secondsLeft(), 0);
    QCOMPARE(countdown.fraction(), 0.0);
    QVERIFY(!countdown.isRunning());
    // A further second must not bring a second expiry.
    queue.advance(1);
    QCOMPARE(expired, 1);
}

void TestCopyToast::countdownRunsAtLeastOneSecond()
{
    ManualMainQueue queue;
    ToastCountdown countdown(queue);
    bool expired = false;
    countdown.start(
        0.2, [] { return false; }, [&] { expired = true; });
    // 0.2 is raised to a full second: nothing has expired at 0.5 s, and it has by 1.1 s.
    QCOMPARE(countdown.secondsLeft(), 1);
    queue.advance(0.5);
    QVERIFY(!expired);
    queue.advance(0.6);
    QVERIFY(expired);
}

void TestCopyToast::pointerOverTheToastPausesIt()
{
    Rig rig;
    rig.toast.show(QStringLiteral("hello there"), std::nullopt);
    QVERIFY(rig.isUp());
    rig.ticks(10);
    const double before = rig.toast.countdown().remaining();
    // The panel is a window of its own, so its geometry is in screen coordinates, like the
    // pointer.
    rig.pointer = QRectF(rig.toast.panel()->geometry()).center();
    // Twice the length of the whole countdown, so without the pause the toast would be gone.
    rig.ticks(300);
    QVERIFY(rig.isUp());
    QVERIFY(rig.toast.countdown().paused());
    // Not even the first tick under the pointer may take time off. Ten ticks have used a third of
    // a second, so about 4.67 remain, which the description rounds up to 5.
    QCOMPARE(rig.toast.countdown().remaining(), before);
    QVERIFY(rig.toast.view()->ringDescription().startsWith(QStringLiteral("Dismissal paused with 5 seconds")));
    rig.pointer = QPointF(5, 5);
    // A single tick is enough both to notice that the pointer has left and to count down again.
    rig.ticks(1);
    QVERIFY(!rig.toast.countdown().paused());
    QVERIFY(rig.toast.countdown().remaining() < before);
    rig.ticks(150);
    QVERIFY(!rig.toast.panel());
}

void TestCopyToast::theLineUnderTheTitleSaysWhy_data()
{
    QTest::addColumn<std::optional<InsertionOutcome>>("outcome");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("subtitle");
    QTest::newRow("unchanged") << std::optional(InsertionOutcome::targetUnchanged)
                               << QStringLiteral("This wasn’t pasted")
                               << QStringLiteral("Your last transcript is safe here");
    // No outcome at all reads the same as an unchanged target.
    QTest::newRow("paste not sent") << std::optional<InsertionOutcome>() << QStringLiteral("This wasn’t pasted")
                                    << QStringLiteral("Your last transcript is safe here");
    QTest::newRow("password field") << std::optional(InsertionOutcome::secureField)
                                    << QStringLiteral("This wasn’t pasted")
                                    << QStringLiteral("Never typed into a password field");
    QTest::newRow("unconfirmed") << std::optional(InsertionOutcome::unconfirmed) << QStringLiteral("Did this arrive?")
                                 << QStringLiteral("The app showed no sign of the paste");
}

void TestCopyToast::theLineUnderTheTitleSaysWhy()
{
    QFETCH(std::optional<InsertionOutcome>, outcome);
    QFETCH(QString, title);
    QFETCH(QString, subtitle);
    Rig rig;
    rig.toast.show(QStringLiteral("hunter two"), std::nullopt, copyToastCause(outcome));
    QCOMPARE(rig.toast.view()->title(), title);
    QCOMPARE(rig.toast.view()->subtitle(), subtitle);
    // The row's name becomes part of the picture's name: "password field" is saved as
    // toast-password-field.
    keep(*rig.toast.panel(),
        QStringLiteral("toast-") + QString::fromLatin1(QTest::currentDataTag()).replace(u' ', u'-'));
    // Copying says the same whatever the cause.
    rig.toast.view()->copy();
    QCOMPARE(rig.toast.view()->title(), QStringLiteral("Copied to clipboard"));
}

void TestCopyToast::copyPutsTheTextOnTheClipboardAndCloses()
{
    Rig rig;
    // The double space and the line break must reach the clipboard as they are, although the
    // summary counts just three words.
    rig.toast.show(QStringLiteral("the  whole\ntext"), std::nullopt);
    CopyToastView* view = rig.toast.view();
    rig.ticks(40);
    keep(*rig.toast.panel(), QStringLiteral("toast"));
    QCOMPARE(view->title(), QStringLiteral("This wasn’t pasted"));
    QCOMPARE(view->summary(), QStringLiteral("3 words · not copied yet"));
    view->copy();
    QCOMPARE(rig.pasteboard.string(), std::optional<QString>(QStringLiteral("the  whole\ntext")));
    QCOMPARE(view->title(), QStringLiteral("Copied to clipboard"));
    QCOMPARE(view->summary(), QStringLiteral("Ready to paste"));
    QCOMPARE(view->copyButtonText(), QStringLiteral("Copied"));
    keep(*rig.toast.panel(), QStringLiteral("toast-copied"));
    // Copying stops the countdown; from here a separate delay closes the toast, so the pointer
    // tests above don't cover this phase.
    QVERIFY(!rig.toast.countdown().isRunning());
    // A second click does nothing.
    rig.pasteboard.setString(QStringLiteral("other"), false);
    // The clipboard was given other text first, so a second copy would be seen to overwrite it.
    view->copy();
    QCOMPARE(rig.pasteboard.string(), std::optional<QString>(QStringLiteral("other")));
    // The two steps end at 1.39 s and 1.41 s after the copy, on either side of the 1.4 s delay.
    rig.queue.advance(1.39);
    QVERIFY(rig.isUp());
    rig.queue.advance(0.02);
    QVERIFY(!rig.toast.panel());
}

void TestCopyToast::aNewToastOutlivesThePreviousCopysClose()
{
    Rig rig;
    rig.toast.show(QStringLiteral("first"), std::nullopt);
    rig.toast.view()->copy();
    rig.queue.advance(0.5);
    rig.toast.show(QStringLiteral("second transcript"), std::nullopt);
    // 0.5 s plus 45 ticks is about 2 s after the first copy, well past the close it had scheduled.
    // A close left pending would take the second toast down here.
    rig.ticks(45);
    // The first toast's close would have come 1.4 s after its copy.
    QVERIFY(rig.isUp());
    QCOMPARE(rig.toast.view()->summary(), QStringLiteral("2 words · not copied yet"));
    // Makes 155 ticks since the second show, just past its own expiry on tick 151.
    rig.ticks(110);
    QVERIFY(!rig.toast.panel());
}

void TestCopyToast::aSecondShowReplacesTheContent()
{
    Rig rig;
    rig.toast.show(QStringLiteral("one"), std::nullopt);
    QWidget* panel = rig.toast.panel();
    rig.toast.view()->copy();
    rig.toast.show(QStringLiteral("two"), std::nullopt);
    // The panel is reused, while the copied state is cleared and the countdown, which the copy had
    // stopped, starts again at 5.
    QCOMPARE(rig.toast.panel(), panel);
    QVERIFY(!rig.toast.view()->copied());
    QCOMPARE(rig.toast.countdown().secondsLeft(), 5);
    QVERIFY(rig.toast.countdown().isRunning());
    rig.toast.dismiss();
    QVERIFY(!rig.toast.panel());
    // Resetting a toast that is already dismissed must not bring a panel back.
    rig.toast.reset();
    QVERIFY(!rig.toast.panel());
}

void TestCopyToast::placedBesideThePill_data()
{
    QTest::addColumn<HUDDockEdge>("edge");
    QTest::addColumn<QRectF>("pill");
    // The toast sits 24 from the pill, centred on it along the other axis: for the bottom dock, x
    // is 660 + 60 - 180 = 540 and y is 760 - 24 - 200 = 536.
    QTest::addColumn<QPointF>("origin");
    // Usable area 0,0 – 1440 × 900; the toast is 360 × 200.
    QTest::newRow("bottom: above") << HUDDockEdge::bottom << QRectF(660, 760, 120, 36) << QPointF(540, 760 - 24 - 200);
    QTest::newRow("top: below") << HUDDockEdge::top << QRectF(660, 20, 120, 36) << QPointF(540, 56 + 24);
    QTest::newRow("left: to the right") << HUDDockEdge::left << QRectF(10, 400, 40, 90) << QPointF(50 + 24, 445 - 100);
    QTest::newRow("right: to the left") << HUDDockEdge::right << QRectF(1390, 400, 40, 90)
                                        << QPointF(1390 - 24 - 360, 445 - 100);
    // Centred on the pill the toast would start at 868 - 100 = 768 and end at 968, below the
    // usable 900, so it is moved up to leave a margin of 8.
    QTest::newRow("right, pulled inside")
        << HUDDockEdge::right << QRectF(1390, 840, 40, 56) << QPointF(1390 - 24 - 360, 900 - 8 - 200);
    // Centring would give x = 60 - 180 = -120, so the same margin of 8 applies on the left.
    QTest::newRow("bottom, pulled from the left edge")
        << HUDDockEdge::bottom << QRectF(0, 760, 120, 36) << QPointF(8, 536);
}

void TestCopyToast::placedBesideThePill()
{
    QFETCH(HUDDockEdge, edge);
    QFETCH(QRectF, pill);
    QFETCH(QPointF, origin);
    const QRectF area(0, 0, 1440, 900);
    QCOMPARE(CopyToast::origin(HUDRecoveryAnchor {pill, edge, area}, area, QSizeF(360, 200)), origin);
    // Without a pill: centred, its bottom 150 above the usable bottom.
    QCOMPARE(CopyToast::origin(std::nullopt, area, QSizeF(360, 200)), QPointF(540, 900 - 150 - 200));
}

void TestCopyToast::wordSummaries_data()
{
    QTest::addColumn<QString>("transcript");
    QTest::addColumn<QString>("summary");
    // Words are runs of characters between white space, however much of it there is. Only a count
    // of one takes the singular; zero takes the plural. Qt Test reads these plain literals as
    // UTF-8, which keeps the middle dot.
    QTest::newRow("one word") << "hello"
                              << "1 word · not copied yet";
    QTest::newRow("double space and line break") << "one  two\nthree"
                                                 << "3 words · not copied yet";
    QTest::newRow("tabs") << "\ta\tb\t"
                          << "2 words · not copied yet";
    QTest::newRow("empty") << ""
                           << "0 words · not copied yet";
    QTest::newRow("blank") << "  \n "
                           << "0 words · not copied yet";
}

void TestCopyToast::wordSummaries()
{
    QFETCH(QString, transcript);
    QFETCH(QString, summary);
    QCOMPARE(CopyToastView::wordSummary(transcript), summary);
}

void TestCopyToast::previewGrowsToItsLimit()
{
    QCOMPARE(CopyToastView::previewHeight(QStringLiteral("x")) >= 18, true);
    QVERIFY(!CopyToastView::previewScrolls(QStringLiteral("short line")));
    const QString longText = QStringLiteral("many words in a long transcript ").repeated(30);
    // 32 characters repeated 30 times make 960, far more than fits, so the height stops at 92 and
    // the rest scrolls.
    QCOMPARE(CopyToastView::previewHeight(longText), 92.0);
    Rig rig;
    rig.toast.show(longText, std::nullopt);
    keep(*rig.toast.panel(), QStringLiteral("toast-long"));
    // The window must take the height its view asks for, even with the preview at its limit.
    QCOMPARE(rig.toast.panel()->height(), rig.toast.view()->sizeHint().height());
    QVERIFY(CopyToastView::previewScrolls(longText));
}

// It may be a spoken password: shown only when the user asks, and still copied whole.
void TestCopyToast::aTranscriptRefusedAtAPasswordFieldIsMasked_data()
{
    QTest::addColumn<std::optional<InsertionOutcome>>("outcome");
    QTest::addColumn<bool>("masked");
    QTest::newRow("password field") << std::optional(InsertionOutcome::secureField) << true;
    QTest::newRow("unchanged") << std::optional(InsertionOutcome::targetUnchanged) << false;
}

void TestCopyToast::aTranscriptRefusedAtAPasswordFieldIsMasked()
{
    QFETCH(std::optional<InsertionOutcome>, outcome);
    QFETCH(bool, masked);
    Rig rig;
    rig.toast.show(QStringLiteral("hunter two"), std::nullopt, copyToastCause(outcome));
    CopyToastView& view = *rig.toast.view();
    // The object names are the only link to these two widgets, so they must match the ones the
    // view sets.
    auto* preview = view.findChild<QTextEdit*>(QStringLiteral("copyToastPreview"));
    auto* reveal = view.findChild<QAbstractButton*>(QStringLiteral("copyToastReveal"));
    // The reveal button exists only for a masked transcript; the early return below keeps the null
    // pointer from being clicked.
    QCOMPARE(reveal != nullptr, masked);
    QCOMPARE(preview->toPlainText().contains(QStringLiteral("hunter")), !masked);
    if (!masked)
        return;
    keep(*rig.toast.panel(), QStringLiteral("toast-password-masked"));
    QTest::mouseClick(reveal, Qt::LeftButton);
    QCOMPARE(preview->toPlainText(), QStringLiteral("hunter two"));
    // The button toggles: the second click masks the text again, so the copy below is made from
    // the masked state and must still deliver the real words.
    QTest::mouseClick(reveal, Qt::LeftButton);
    QVERIFY(!preview->toPlainText().contains(QStringLiteral("hunter")));
    view.copy();
    QCOMPARE(rig.pasteboard.string(), std::optional<QString>(QStringLiteral("hunter two")));
}

QTEST_MAIN(TestCopyToast)
#include "TestCopyToast.moc"
