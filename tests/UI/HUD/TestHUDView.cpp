/*
 * Renders the indicator's panel into images and judges it by its pixels, its shape region and its
 * signals. A Rig ties a model, a sound level and a hand-driven clock to one panel; a test changes
 * the model, moves the clock, renders and then reads the view's layout to know where to look. Two
 * ways of showing are covered: with blending, where clear pixels let the desktop through, and with
 * setBlends(false), where the window's shape must match what is painted. Each slot builds its own
 * Rig, so nothing carries over.
 */
#include "UI/HUD/HUDInk.h"
#include "UI/HUD/HUDModel.h"
#include "UI/HUD/HUDPanel.h"
#include "UI/HUD/HUDView.h"
#include "UI/HUD/PetSignals.h"

#include "Fakes/ManualClock.h"
#include "support/Legibility.h"
#include "support/Screenshots.h"

#include <QApplication>
#include <QDir>
#include <QPainter>
#include <QSignalSpy>
#include <QTest>

Q_DECLARE_METATYPE(HUDPhase)
Q_DECLARE_METATYPE(HUDDockEdge)
Q_DECLARE_METATYPE(HUDStyle)

using P = HUDPhase;

namespace {

// The panel is constructed from the three members above it, so it has to stay last: it is then
// built after them and destroyed before them. A new model is in the hidden phase, so a test that
// wants a pill sets a phase itself.
struct Rig
{
    HUDModel model;
    PetSignals signals;
    ManualClock clock;
    HUDPanel panel {model, signals, clock};

    Rig()
    {
        model.setSpeechModelState(SpeechModelState::ready);
        model.setVisible(true);
    }

    // Ends running transitions first, so the picture shows the final state and not one on the way
    // to it. The grab works without the panel being shown, and the format keeps the alpha channel
    // the tests read.
    QImage render()
    {
        panel.view().finishTransitions();
        return panel.grab().toImage().convertToFormat(QImage::Format_ARGB32);
    }
};

// Saves the render over a desktop-like backdrop, for a person to look at.
void keep(const QImage& image, const QString& name)
{
    if (!Screenshots::wanted())
        return;
    // Twice the size, to make details easy to see. The image starts with undefined contents; the
    // backdrop covers them all before the render is drawn over it.
    QImage shot(image.size() * 2, QImage::Format_ARGB32);
    QPainter painter(&shot);
    QLinearGradient backdrop(0, 0, shot.width(), shot.height());
    backdrop.setColorAt(0, QColor(88, 110, 140));
    backdrop.setColorAt(1, QColor(200, 190, 170));
    painter.fillRect(shot.rect(), backdrop);
    painter.drawImage(QRect(QPoint(), shot.size()), image);
    painter.end();
    Screenshots::save(shot, name);
}

// Completely transparent, nothing less: a faint trace of a shadow or an edge already counts as
// drawn.
bool isClear(const QImage& image, QPoint at)
{
    return qAlpha(image.pixel(at)) == 0;
}

} // namespace

class TestHUDView : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void rendersEachPhase_data();
    void rendersEachPhase();
    void hiddenDrawsNothingButTheConfetti();
    void borderTintsFollowThePhase();
    void buttonsFollowThePhaseAndReportTheirFrames();
    void hoverShowsTheHelpBubble();
    void sideDockShowsTheStatusInABubble();
    void frameClockRunsOnlyWhileSomethingMoves();
    void withoutACompositorOnlyPaintedPixelsAreShown();
    void withoutACompositorTheConfettiFillsItsShapeInEveryFrame();
    void withoutACompositorTheRestingPillHasNoBlackCorners();
    void restingPillStepsAsideForTheProgramsWindows();
    void glassHidesTheTextBehind_data();
    void glassHidesTheTextBehind();
};

void TestHUDView::rendersEachPhase_data()
{
    QTest::addColumn<HUDPhase>("phase");
    QTest::addColumn<HUDDockEdge>("edge");
    QTest::addColumn<HUDStyle>("style");
    QTest::addColumn<double>("level");
    QTest::newRow("resting") << P::resting << HUDDockEdge::bottom << HUDStyle::minimal << 0.0;
    QTest::newRow("listening") << P::listening << HUDDockEdge::bottom << HUDStyle::minimal << 0.6;
    QTest::newRow("listening-pet") << P::listening << HUDDockEdge::bottom << HUDStyle::pet << 0.6;
    QTest::newRow("warmingUp") << P::warmingUp << HUDDockEdge::bottom << HUDStyle::minimal << 0.0;
    QTest::newRow("working") << P::working << HUDDockEdge::bottom << HUDStyle::minimal << 0.0;
    QTest::newRow("working-pet") << P::working << HUDDockEdge::top << HUDStyle::pet << 0.0;
    QTest::newRow("failure") << P::failure << HUDDockEdge::bottom << HUDStyle::minimal << 0.0;
    QTest::newRow("empty") << P::empty << HUDDockEdge::bottom << HUDStyle::minimal << 0.0;
    QTest::newRow("listening-left") << P::listening << HUDDockEdge::left << HUDStyle::minimal << 0.4;
    QTest::newRow("resting-right") << P::resting << HUDDockEdge::right << HUDStyle::minimal << 0.0;
}

void TestHUDView::rendersEachPhase()
{
    QFETCH(HUDPhase, phase);
    QFETCH(HUDDockEdge, edge);
    QFETCH(HUDStyle, style);
    QFETCH(double, level);
    Rig rig;
    rig.model.setStyle(style);
    rig.model.setDockEdge(edge);
    rig.model.setPhase(phase);
    if (phase == P::failure)
        rig.model.setFailureMessage(QStringLiteral("Couldn’t transcribe — try again"));
    rig.signals.setLevel(level);
    const QImage image = rig.render();
    keep(image, QStringLiteral("hud-") + QString::fromLatin1(QTest::currentDataTag()));

    const QRectF pill = rig.panel.view().currentLayout().pill;
    // Drawn inside the pill, nothing far outside it (no bubble without a hover or a side dock).
    QVERIFY(!isClear(image, pill.center().toPoint()));
    QVERIFY(isClear(image, QPoint(2, 2)));
    // The opposite corner of the 320 × 108 panel, 2 px in from the last pixel.
    QVERIFY(isClear(image, QPoint(317, 105)));
    if (phase == P::resting) {
        QCOMPARE(pill.size(), isVertical(edge) ? QSizeF(8, 40) : QSizeF(40, 8));
        // An exact match, possible because the fill at rest is opaque and the pill's middle is
        // free of text and symbols.
        QCOMPARE(image.pixel(pill.center().toPoint()), QColor::fromRgbF(0.16f, 0.16f, 0.16f).rgba());
    }
}

void TestHUDView::hiddenDrawsNothingButTheConfetti()
{
    Rig rig;
    QImage image = rig.render();
    // Every third pixel in both directions is enough to find anything drawn, at a ninth of the
    // cost.
    for (int y = 0; y < image.height(); y += 3) {
        for (int x = 0; x < image.width(); x += 3)
            QVERIFY(isClear(image, QPoint(x, y)));
    }
    // The burst plays although the phase is still hidden, and a screen reader learns of the paste
    // through the view's name.
    rig.model.setCelebration(QUuid::createUuid());
    QCOMPARE(rig.panel.view().accessibleName(), QStringLiteral("Pasted"));
    // Half-way through the burst every piece is out.
    rig.clock.advance(0.44);
    image = rig.render();
    keep(image, QStringLiteral("hud-confetti"));
    int coloured = 0;
    // Every pixel counts here, unlike above: the pieces are small, and the count must exceed 100
    // nearly opaque ones.
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x)
            coloured += qAlpha(image.pixel(x, y)) > 200 ? 1 : 0;
    }
    QVERIFY(coloured > 100);
    rig.clock.advance(1.0);
    image = rig.render();
    QVERIFY(isClear(image, QPoint(160, 54)));
}

// A window that cannot be translucent shows every pixel of its shape: a pixel inside the shape
// that the view leaves clear is a black spot over the application below, and one it leaves half
// clear (an antialiased or fading piece of confetti) is darkened.
void TestHUDView::withoutACompositorOnlyPaintedPixelsAreShown()
{
    Rig rig;
    rig.panel.show();
    rig.panel.view().setBlends(false);
    rig.model.setPhase(P::listening);
    // Puts the help bubble on screen, so the shape under test holds the pill and the bubble, not
    // the pill alone. The event is delivered directly; no pointer has to move.
    QEvent enter(QEvent::Enter);
    QCoreApplication::sendEvent(rig.panel.findChild<QWidget*>(QStringLiteral("hudStop")), &enter);
    // Taken before the burst starts. What the shape gains afterwards is confetti, and the last
    // check expects exactly this region back.
    const QRegion withoutBurst = rig.panel.view().drawnRegion();
    rig.model.setCelebration(QUuid::createUuid());
    // The share of the shape's pixels the view leaves (nearly) clear, a rim of antialiasing only;
    // and how many of the confetti's pixels are not opaque.
    const auto clearShare = [&rig, &withoutBurst](int& translucentConfetti) {
        // Rendered before the region is read, so both describe the view after its transitions have
        // ended.
        const QImage image = rig.render();
        int clear = 0;
        int all = 0;
        translucentConfetti = 0;
        // The rectangles of a region do not overlap, so no pixel is counted twice. Their bottom
        // and right are the last row and column inside, hence the loops include them.
        for (const QRect& band : rig.panel.view().drawnRegion()) {
            for (int y = band.top(); y <= band.bottom(); ++y) {
                for (int x = band.left(); x <= band.right(); ++x) {
                    const bool inside = image.rect().contains(x, y);
                    const int alpha = inside ? qAlpha(image.pixel(x, y)) : 0;
                    ++all;
                    // A pixel of the shape outside the image has alpha 0 here and counts as clear,
                    // but the confetti count below leaves it out.
                    clear += alpha < 40 ? 1 : 0;
                    translucentConfetti += inside && alpha < 255 && !withoutBurst.contains(QPoint(x, y)) ? 1 : 0;
                }
            }
        }
        // The lower bound of 1 avoids dividing by zero for an empty shape.
        return double(clear) / std::max(all, 1);
    };
    // Early, half-way, and while the pieces would fade.
    for (double elapsed : {0.1, 0.24, 0.2, 0.3}) {
        // The steps add up: the burst is looked at 0.1, 0.34, 0.54 and 0.84 s after its start.
        rig.clock.advance(elapsed);
        int translucentConfetti = 0;
        const double share = clearShare(translucentConfetti);
        QVERIFY2(share < 0.05, qPrintable(QString::number(share)));
        QCOMPARE(translucentConfetti, 0);
    }
    // After the burst nothing of it is left in the shape.
    rig.clock.advance(1.2);
    rig.render();
    QCOMPARE(rig.panel.view().drawnRegion(), withoutBurst);
}

// Without a compositor each frame sets the window's shape to the pieces, then paints them. On a
// busy machine time passes between the two; the pieces painted must still fill the shape, or its
// unpainted pixels show black at their edges.
void TestHUDView::withoutACompositorTheConfettiFillsItsShapeInEveryFrame()
{
    Rig rig;
    HUDView& view = rig.panel.view();
    view.setBlends(false);
    // Every reading of the clock moves it on, as when a frame is late.
    rig.clock.stepOnEveryReading(0.004);
    rig.model.setCelebration(QUuid::createUuid());
    QSignalSpy frames(&view, &HUDView::drawnRegionChanged);
    int frameCount = 0;
    int shaped = 0;
    int unpainted = 0;
    // The limit of 1000 frames keeps a burst that does not end from looping forever; the check
    // after the loop then fails because the view is still animating.
    while (view.isAnimating() && frameCount < 1000) {
        QVERIFY(frames.wait());
        ++frameCount;
        // The shape is read first and the painting happens in the grab after it, with the clock
        // moving on in between. That is the late frame the test is after. The grab is made
        // directly, because Rig::render would end transitions and so alter the frame.
        const QRegion shape = view.drawnRegion();
        const QImage image = rig.panel.grab().toImage().convertToFormat(QImage::Format_ARGB32);
        if (frameCount == 20)
            keep(image, QStringLiteral("hud-confetti-no-compositor"));
        for (const QRect& band : shape) {
            for (int y = band.top(); y <= band.bottom(); ++y) {
                for (int x = band.left(); x <= band.right(); ++x) {
                    // Beyond the window the shape shows nothing.
                    if (!image.rect().contains(x, y))
                        continue;
                    ++shaped;
                    // Anything short of fully opaque counts, as half-clear pixels would be
                    // darkened too.
                    unpainted += qAlpha(image.pixel(x, y)) < 255 ? 1 : 0;
                }
            }
        }
    }
    QVERIFY(!view.isAnimating());
    // Without a fair number of pixels examined, finding none unpainted would mean nothing.
    QVERIFY2(shaped > 1000, qPrintable(QString::number(shaped)));
    QCOMPARE(unpainted, 0);
    // The last frame leaves nothing of the burst in the shape.
    QVERIFY(view.drawnRegion().isEmpty());
}

// Without a compositor the resting pill's shape is all pill: no corner pixel left clear (black),
// and none outside the outline painted in the pill's dark fill, where the outline is light.
void TestHUDView::withoutACompositorTheRestingPillHasNoBlackCorners()
{
    Rig rig;
    rig.panel.view().setBlends(false);
    rig.model.setPhase(P::resting);
    const QImage image = rig.render();
    keep(image, QStringLiteral("hud-resting-no-compositor"));
    const QPainterPath outline = HUDInk::capsule(rig.panel.view().currentLayout().pill);
    int clear = 0;
    int darkOutside = 0;
    for (const QRect& band : rig.panel.view().drawnRegion()) {
        for (int y = band.top(); y <= band.bottom(); ++y) {
            for (int x = band.left(); x <= band.right(); ++x) {
                clear += qAlpha(image.pixel(x, y)) < 255 ? 1 : 0;
                // A pixel is judged by its centre, hence the half. The fill at rest is 0.16 grey,
                // about 41 of 255, so spilling over the outline puts it well under the limit of
                // 128.
                if (!outline.contains(QPointF(x + 0.5, y + 0.5)))
                    darkOutside += qGray(image.pixel(x, y)) < 128 ? 1 : 0;
            }
        }
    }
    QCOMPARE(clear, 0);
    QCOMPARE(darkOutside, 0);
}

// The control window under the resting pill hides the pill (and its input); a window elsewhere,
// a floating tool window or an active pill do not.
void TestHUDView::restingPillStepsAsideForTheProgramsWindows()
{
    Rig rig;
    rig.model.setPhase(P::resting);
    rig.panel.moveTo(QPointF(480, 600));
    rig.panel.showWithoutActivating();
    rig.panel.setIgnoresMouse(false);
    // Gives the panel an area that takes input, so that an empty input region further down can be
    // put down to the hiding.
    rig.panel.setInteractiveRect(rig.panel.view().currentLayout().pill);
    HUDView& view = rig.panel.view();
    const QRect pill = view.currentLayout().pill.translated(rig.panel.pos()).toAlignedRect();
    QVERIFY(!view.hidesRestingPill());

    QWidget control;
    // 600 × 400 with the pill in its middle. The checks follow without any waiting, so the view
    // has to react as soon as the window is shown, moved or hidden.
    control.setGeometry(QRect(pill.center() - QPoint(300, 200), QSize(600, 400)));
    control.show();
    QVERIFY(view.hidesRestingPill());
    QVERIFY(view.drawnRegion().isEmpty());
    QVERIFY(rig.panel.inputRegion().isEmpty());
    QVERIFY(isClear(rig.render(), view.currentLayout().pill.center().toPoint()));

    // An active pill stays visible over the program's window; once it rests again the window,
    // which has not moved, hides it again.
    rig.model.setPhase(P::listening);
    QVERIFY(!view.hidesRestingPill());
    rig.model.setPhase(P::resting);
    QVERIFY(view.hidesRestingPill());

    // 20 px right of the pill, so the two no longer overlap.
    control.move(pill.right() + 20, 0);
    QVERIFY(!view.hidesRestingPill());
    QVERIFY(!rig.panel.inputRegion().isEmpty());
    QWidget floating(nullptr, Qt::Tool | Qt::FramelessWindowHint);
    floating.setGeometry(QRect(pill.topLeft() - QPoint(10, 10), QSize(200, 100)));
    floating.show();
    // Makes sure of the overlap; otherwise the next check would pass for the wrong reason.
    QVERIFY(floating.geometry().intersects(pill));
    QVERIFY(!view.hidesRestingPill());
    // Back over the pill, then hidden: a window that is not visible must not count, wherever it
    // lies.
    control.move(pill.topLeft() - QPoint(10, 10));
    control.hide();
    QVERIFY(!view.hidesRestingPill());
}

void TestHUDView::glassHidesTheTextBehind_data()
{
    QTest::addColumn<HUDPhase>("phase");
    QTest::addColumn<HUDDockEdge>("edge");
    QTest::newRow("didn't catch that") << P::empty << HUDDockEdge::bottom;
    QTest::newRow("failure notice") << P::failure << HUDDockEdge::bottom;
    QTest::newRow("listening") << P::listening << HUDDockEdge::bottom;
    QTest::newRow("side bubble") << P::listening << HUDDockEdge::left;
}

// Over a page of black text on white, with a compositor that does not blur: inside the glass
// and its bubble the page's text stays below what an eye tells apart (1.1:1).
void TestHUDView::glassHidesTheTextBehind()
{
    QFETCH(HUDPhase, phase);
    QFETCH(HUDDockEdge, edge);
    Rig rig;
    rig.model.setStyle(HUDStyle::pet);
    rig.model.setDockEdge(edge);
    rig.model.setPhase(phase);
    if (phase == P::failure)
        rig.model.setFailureMessage(QStringLiteral("Couldn’t transcribe — try again"));
    const QImage glass = rig.render();
    // Lays the same glass over a white page with or without text. The two results differ only
    // where the text shows through, so comparing them pixel by pixel measures the glass and leaves
    // its own text and symbols out.
    const auto over = [&glass](bool text) {
        QImage page(glass.size(), QImage::Format_ARGB32);
        page.fill(Qt::white);
        QPainter painter(&page);
        if (text) {
            painter.setPen(Qt::black);
            painter.setFont(QFont(QStringLiteral("Inter"), 11, QFont::Bold));
            for (int y = 0; y < page.height(); y += 9)
                painter.drawText(
                    QPoint(0, y), QStringLiteral("WWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWW"));
        }
        painter.drawImage(0, 0, glass);
        return page;
    };
    const QImage withText = over(true);
    const QImage plain = over(false);
    keep(withText, QStringLiteral("hud-over-text-") + QString::fromLatin1(QTest::currentDataTag()).replace(' ', '-'));
    // Inset by 2 px, and the bubble by 8, to leave out the antialiased edges and rounded corners,
    // where the page may show.
    QPainterPath inside = HUDInk::capsule(rig.panel.view().currentLayout().pill.adjusted(2, 2, -2, -2));
    if (rig.panel.view().bubbleText())
        inside.addRect(rig.panel.view().bubbleRect().adjusted(8, 8, -8, -8));
    // 1 is the contrast of two equal colours, the lowest there is.
    double strongest = 1;
    int measured = 0;
    for (int y = 0; y < glass.height(); ++y) {
        for (int x = 0; x < glass.width(); ++x) {
            if (!inside.contains(QPointF(x + 0.5, y + 0.5)))
                continue;
            ++measured;
            strongest = std::max(strongest, Legibility::contrast(withText.pixelColor(x, y), plain.pixelColor(x, y)));
        }
    }
    QVERIFY(measured > 200);
    QVERIFY2(strongest < 1.1, qPrintable(QStringLiteral("the page reads through at %1:1").arg(strongest)));
}

void TestHUDView::borderTintsFollowThePhase()
{
    Rig rig;
    rig.model.setPhase(P::failure);
    QImage image = rig.render();
    const QRectF pill = rig.panel.view().currentLayout().pill;
    // The top edge of the capsule, over its middle.
    const QPoint rim(int(pill.center().x()), int(pill.top()));
    // Making a QColor from a pixel drops its alpha, so what is compared is the tint and not how
    // strongly it covers.
    const QColor failureRim = image.pixel(rim);
    QVERIFY2(failureRim.red() > failureRim.blue() + 40, qPrintable(failureRim.name(QColor::HexArgb)));

    rig.model.setPhase(P::empty);
    // The point found for the failure pill is used again, which relies on both pills having their
    // top edge at the same height.
    image = rig.render();
    const QColor emptyRim = image.pixel(rim);
    QVERIFY2(emptyRim.blue() >= emptyRim.red(), qPrintable(emptyRim.name(QColor::HexArgb)));

    rig.model.setPhase(P::listening);
    rig.model.setMode(HUDMode::captureNotes);
    image = rig.render();
    // Looked up anew, since the layout has changed with the phase and the mode.
    const QPoint notesRim(
        int(rig.panel.view().currentLayout().pill.center().x()), int(rig.panel.view().currentLayout().pill.top()));
    const QColor amberRim = image.pixel(notesRim);
    QVERIFY2(amberRim.red() > amberRim.blue() + 20, qPrintable(amberRim.name(QColor::HexArgb)));
}

void TestHUDView::buttonsFollowThePhaseAndReportTheirFrames()
{
    Rig rig;
    QSignalSpy frames(&rig.panel.view(), &HUDView::controlFramesChanged);
    auto* stop = rig.panel.findChild<QWidget*>(QStringLiteral("hudStop"));
    auto* cancel = rig.panel.findChild<QWidget*>(QStringLiteral("hudCancel"));
    QVERIFY(stop && cancel);
    // A child of a hidden window reports itself as not visible, so the panel has to be shown
    // before the buttons are checked.
    rig.panel.show();

    rig.model.setPhase(P::listening);
    QVERIFY(stop->isVisible() && cancel->isVisible());
    QVERIFY(!frames.isEmpty());
    // Two buttons, yet one rectangle: it covers the pair. With no button left, the last signal
    // carries an empty list.
    QCOMPARE(frames.last().at(0).value<QList<QRectF>>().size(), 1);
    QCOMPARE(stop->accessibleName(), QStringLiteral("Stop & transcribe"));

    rig.model.setPhase(P::working);
    QVERIFY(!stop->isVisible() && cancel->isVisible());

    rig.model.setPhase(P::failure);
    QVERIFY(!cancel->isVisible());
    QVERIFY(frames.last().at(0).value<QList<QRectF>>().isEmpty());

    QSignalSpy stopped(&rig.panel, &HUDPanel::stopClicked);
    rig.model.setPhase(P::listening);
    rig.model.setMode(HUDMode::captureNotes);
    // The same button changes its name with the mode while the phase stays the same, so the name
    // has to follow both.
    QCOMPARE(stop->accessibleName(), QStringLiteral("Stop & save note"));
    QTest::mouseClick(stop, Qt::LeftButton, {}, stop->rect().center());
    QCOMPARE(stopped.count(), 1);
}

void TestHUDView::hoverShowsTheHelpBubble()
{
    Rig rig;
    rig.panel.show();
    rig.model.setPhase(P::listening);
    auto* stop = rig.panel.findChild<QWidget*>(QStringLiteral("hudStop"));
    QEvent enter(QEvent::Enter);
    // Sent straight to the button, which makes the test independent of where the pointer is.
    QCoreApplication::sendEvent(stop, &enter);
    HUDView& view = rig.panel.view();
    QCOMPARE(view.bubbleText(), std::optional<QString>(QStringLiteral("Stop & transcribe")));
    // Docked at the bottom: 38 px above the pill's centre.
    QCOMPARE(view.bubbleRect().center().y(), view.currentLayout().pill.center().y() - 38);
    const QImage image = rig.render();
    keep(image, QStringLiteral("hud-hover"));
    QVERIFY(!isClear(image, view.bubbleRect().center().toPoint()));

    // Another button's leave does not clear it.
    auto* cancel = rig.panel.findChild<QWidget*>(QStringLiteral("hudCancel"));
    QEvent leave(QEvent::Leave);
    QCoreApplication::sendEvent(cancel, &leave);
    QVERIFY(view.hoveredHelp());
    QCoreApplication::sendEvent(stop, &leave);
    QVERIFY(!view.hoveredHelp());
}

void TestHUDView::sideDockShowsTheStatusInABubble()
{
    Rig rig;
    rig.model.setStyle(HUDStyle::pet);
    rig.model.setDockEdge(HUDDockEdge::left);
    rig.model.setPhase(P::listening);
    HUDView& view = rig.panel.view();
    QCOMPARE(view.bubbleText(), std::optional<QString>(QStringLiteral("Listening…")));
    // With a bubble 124 px wide, half of it 62, its near edge is 28 px from the pill's centre;
    // beside a pill 40 px wide that leaves a gap of 8.
    QCOMPARE(view.bubbleRect().center().x(), view.currentLayout().pill.center().x() + 90);
    QCOMPARE(view.bubbleRect().width(), 124.0);
    keep(rig.render(), QStringLiteral("hud-listening-pet-left"));
    // Minimal style with a ready model has no text, so no bubble.
    rig.model.setStyle(HUDStyle::minimal);
    QVERIFY(!view.bubbleText());
}

void TestHUDView::frameClockRunsOnlyWhileSomethingMoves()
{
    Rig rig;
    HUDView& view = rig.panel.view();
    rig.model.setPhase(P::resting);
    // The change to resting is itself animated, so it has to be over before the view can be
    // expected to stand still.
    view.finishTransitions();
    QVERIFY(!view.isAnimating());
    rig.model.setPhase(P::listening);
    // Listening needs frames for as long as it lasts, and they have to start with the phase
    // change, without a further trigger.
    QVERIFY(view.isAnimating());
    rig.model.setPhase(P::failure);
    // Moves past the time-driven part of the failure phase; together with the finished transitions
    // nothing is left to ask for another frame.
    rig.clock.advance(1);
    view.finishTransitions();
    QVERIFY(!view.isAnimating());
}

// The panel and its buttons are widgets and need the QApplication this main creates.
QTEST_MAIN(TestHUDView)
#include "TestHUDView.moc"
