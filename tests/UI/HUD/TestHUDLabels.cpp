/*
 * Checks what the indicator says and how large it is for a given state, without showing a window.
 * Most slots fill a HUDModel through its setters and hand it to the functions of HUDLabels or to
 * HUDPillLayout::compute, comparing the returned text, slot or geometry with a table row. The last
 * two slots leave the model aside and check the smoothing of the sound level and the pet's drawing
 * rules with plain numbers. No state is shared between slots or rows.
 */
#include "UI/HUD/HUDLabels.h"
#include "UI/HUD/HUDModel.h"
#include "UI/HUD/HUDPillLayout.h"
#include "UI/HUD/PetSignals.h"
#include "UI/HUD/PetView.h"
#include "UI/Models/ModelDownloadText.h"

#include <QFontMetricsF>
#include <QTest>

// Makes the enums known to Qt's meta-type system, through which addColumn and QFETCH store the
// table values and check their types.
Q_DECLARE_METATYPE(HUDPhase)
Q_DECLARE_METATYPE(HUDMode)
Q_DECLARE_METATYPE(HUDStyle)
Q_DECLARE_METATYPE(DictationState)
Q_DECLARE_METATYPE(SpeechModelState)
Q_DECLARE_METATYPE(HUDLabels::Slot)
Q_DECLARE_METATYPE(HUDDockEdge)

using P = HUDPhase;
using S = HUDLabels::Slot;

// Qt Test pairs a slot with the one of the same name ending in _data and runs it once for each row
// built there.
class TestHUDLabels : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void statusText_data();
    void statusText();
    void statusSlot_data();
    void statusSlot();
    void failureMessages();
    void aDownloadShowsWhileTheModelHereHears_data();
    void aDownloadShowsWhileTheModelHereHears();
    void newModelShowsNothing();
    void pillLayoutPerPhaseAndEdge_data();
    void pillLayoutPerPhaseAndEdge();
    void levelRisesFastAndFallsSlowly();
    void petFrames();
};

void TestHUDLabels::statusText_data()
{
    QTest::addColumn<HUDPhase>("phase");
    QTest::addColumn<HUDMode>("mode");
    QTest::addColumn<HUDStyle>("style");
    QTest::addColumn<SpeechModelState>("model");
    QTest::addColumn<DictationState>("raw");
    QTest::addColumn<QString>("text");

    const auto ready = SpeechModelState::ready;
    const auto failed = SpeechModelState::failed;
    const auto dictation = HUDMode::dictation;
    const auto notes = HUDMode::captureNotes;
    const auto pet = HUDStyle::pet;
    const auto minimal = HUDStyle::minimal;
    const auto idle = DictationState::idle;
    QTest::newRow("resting says nothing") << P::resting << dictation << pet << ready << idle << QString();
    // Notes mode speaks even in the minimal style; the same state in dictation mode, further down,
    // is silent.
    QTest::newRow("notes listening ready")
        << P::listening << notes << minimal << ready << DictationState::recording << "Catching that thought…";
    QTest::newRow("notes listening not ready") << P::listening << notes << pet << SpeechModelState::preparing
                                               << DictationState::recording << "Capturing · getting ready…";
    QTest::newRow("notes warming up") << P::warmingUp << notes << pet << ready << DictationState::warmingUp
                                      << "Getting the notebook ready…";
    QTest::newRow("notes working") << P::working << notes << minimal << ready << DictationState::inserting
                                   << "Tidying up your note…";
    QTest::newRow("pet listening ready") << P::listening << dictation << pet << ready << DictationState::recording
                                         << "Listening…";
    // Anything but ready gets the "getting ready" wording, a failed model included.
    QTest::newRow("failed model is not ready")
        << P::listening << dictation << pet << failed << DictationState::recording << "Listening · getting ready…";
    QTest::newRow("minimal listening ready is silent")
        << P::listening << dictation << minimal << ready << DictationState::recording << QString();
    // Being silent in the minimal style depends on the model being ready; until then the user is
    // told why nothing happens yet.
    QTest::newRow("minimal listening not ready") << P::listening << dictation << minimal << SpeechModelState::notStarted
                                                 << DictationState::recording << "Listening · getting ready…";
    QTest::newRow("minimal warming up") << P::warmingUp << dictation << minimal << ready << DictationState::warmingUp
                                        << "Finishing setup…";
    QTest::newRow("minimal working is silent")
        << P::working << dictation << minimal << ready << DictationState::formatting << QString();
    QTest::newRow("pet formatting") << P::working << dictation << pet << ready << DictationState::formatting
                                    << "Formatting…";
    QTest::newRow("pet inserting") << P::working << dictation << pet << ready << DictationState::inserting
                                   << "Pasting…";
    QTest::newRow("pet transcribing") << P::working << dictation << pet << ready << DictationState::transcribing
                                      << "Transcribing…";
    // The phase and the raw state can disagree. When the phase is working but the raw state names
    // no step, the text falls back to the one for transcribing.
    QTest::newRow("pet working while idle") << P::working << dictation << pet << ready << idle << "Transcribing…";
    QTest::newRow("empty dictation") << P::empty << dictation << minimal << ready << idle << "Didn’t catch that";
    QTest::newRow("empty notes") << P::empty << notes << pet << ready << idle << "Nothing to save";
    // statusText sets no failure message on the model, and the phase by itself supplies no words.
    QTest::newRow("paste-failed beat has no text") << P::failure << dictation << pet << ready << idle << QString();
}

void TestHUDLabels::statusText()
{
    QFETCH(HUDPhase, phase);
    QFETCH(HUDMode, mode);
    QFETCH(HUDStyle, style);
    QFETCH(SpeechModelState, model);
    QFETCH(DictationState, raw);
    QFETCH(QString, text);
    HUDModel hud;
    hud.setPhase(phase);
    hud.setMode(mode);
    hud.setStyle(style);
    hud.setSpeechModelState(model);
    hud.setRaw(raw);
    QCOMPARE(HUDLabels::label(hud).value_or(QString()), text);
    // The line above cannot tell a missing label from an empty one, since both become an empty
    // string. This one demands that a silent state returns no value at all, so callers may take a
    // value as text to show.
    QCOMPARE(HUDLabels::label(hud).has_value(), !text.isEmpty());
}

void TestHUDLabels::aDownloadShowsWhileTheModelHereHears_data()
{
    QTest::addColumn<HUDPhase>("phase");
    QTest::addColumn<HUDStyle>("style");
    QTest::addColumn<DictationState>("raw");
    QTest::addColumn<QString>("text");
    const QString line = QStringLiteral("Downloading Whisper small · 41% · about 2 min left");
    QTest::newRow("warming up") << HUDPhase::warmingUp << HUDStyle::minimal << DictationState::warmingUp << line;
    // While transcribing, the download line follows the name of the step; while warming up it
    // stands alone.
    QTest::newRow("transcribing") << HUDPhase::working << HUDStyle::pet << DictationState::transcribing
                                  << QStringLiteral("Transcribing · ") + line;
    // Formatting comes after the transcription, so the download no longer matters to the user and
    // the line is dropped although the model still holds it.
    QTest::newRow("formatting says only that")
        << HUDPhase::working << HUDStyle::pet << DictationState::formatting << QStringLiteral("Formatting…");
    QTest::newRow("minimal working is still silent")
        << HUDPhase::working << HUDStyle::minimal << DictationState::transcribing << QString();
}

void TestHUDLabels::aDownloadShowsWhileTheModelHereHears()
{
    QFETCH(HUDPhase, phase);
    QFETCH(HUDStyle, style);
    QFETCH(DictationState, raw);
    QFETCH(QString, text);
    // The expected line follows from these numbers: 203 of 484 million is 41.9 percent, shown as
    // 41, so the share is cut off and not rounded. 140 seconds are 2.3 minutes, shown as about 2.
    ModelDownloads::Status status {QStringLiteral("openai_whisper-small"), ModelDownloads::Phase::downloading,
        {203'000'000, 484'000'000, 2'000'000, 140.0}, {}};
    HUDModel hud;
    hud.setPhase(phase);
    hud.setStyle(style);
    // The speech model in use is ready, so the download text cannot come from the "getting ready"
    // wording; it has to come from the line set below.
    hud.setSpeechModelState(SpeechModelState::ready);
    hud.setRaw(raw);
    hud.setDownloadLine(ModelDownloadText::hudLine(status));
    QCOMPARE(HUDLabels::label(hud).value_or(QString()), text);
}

void TestHUDLabels::statusSlot_data()
{
    QTest::addColumn<HUDPhase>("phase");
    QTest::addColumn<HUDStyle>("style");
    QTest::addColumn<S>("slot");
    QTest::addColumn<double>("verticalHeight");
    QTest::newRow("failure") << P::failure << HUDStyle::pet << S::failureSymbol << 21.0;
    // Failure and empty put their symbol in the slot even in the pet style; the pet appears in the
    // active phases.
    QTest::newRow("empty, even for the pet") << P::empty << HUDStyle::pet << S::emptySymbol << 21.0;
    QTest::newRow("pet listening") << P::listening << HUDStyle::pet << S::pet << 21.0;
    QTest::newRow("pet resting") << P::resting << HUDStyle::pet << S::none << 21.0;
    // This 30 and the 24 of the working dots are heights for a pill standing upright at a side;
    // the 30 comes back in the layout row "listening right".
    QTest::newRow("minimal listening") << P::listening << HUDStyle::minimal << S::waveform << 30.0;
    QTest::newRow("minimal warming up") << P::warmingUp << HUDStyle::minimal << S::workingDots << 24.0;
    QTest::newRow("minimal working") << P::working << HUDStyle::minimal << S::workingDots << 24.0;
    QTest::newRow("hidden") << P::hidden << HUDStyle::minimal << S::none << 21.0;
}

void TestHUDLabels::statusSlot()
{
    QFETCH(HUDPhase, phase);
    QFETCH(HUDStyle, style);
    QFETCH(S, slot);
    QFETCH(double, verticalHeight);
    HUDModel hud;
    hud.setPhase(phase);
    hud.setStyle(style);
    QCOMPARE(HUDLabels::statusSlot(hud), slot);
    QCOMPARE(HUDLabels::verticalSlotHeight(hud), verticalHeight);
}

void TestHUDLabels::failureMessages()
{
    QCOMPARE(HUDLabels::failureMessage(DictationFailure::microphoneUnavailable),
        QStringLiteral("Mic unavailable — check permissions"));
    QCOMPARE(HUDLabels::failureMessage(DictationFailure::transcriptionFailed),
        QStringLiteral("Couldn’t transcribe — try again"));
    // History is off by default: the notice must point at the copy toast, not claim a save.
    const QString paste = HUDLabels::failureMessage(DictationFailure::insertionFailed);
    QVERIFY(!paste.contains(QStringLiteral("History")));
    QVERIFY(paste.contains(QStringLiteral("Copy")));
    QCOMPARE(HUDLabels::liveDotTint(HUDMode::dictation), QColor::fromRgbF(1.0f, 0.36f, 0.3f));
    // Notes need a tint that differs from dictation's; which one is left open here, so it can
    // change without touching this test.
    QVERIFY(HUDLabels::liveDotTint(HUDMode::captureNotes) != HUDLabels::liveDotTint(HUDMode::dictation));
}

void TestHUDLabels::newModelShowsNothing()
{
    HUDModel model;
    QCOMPARE(model.phase(), HUDPhase::hidden);
    QVERIFY(!model.visible());
    QVERIFY(!model.failureMessage());
    QCOMPARE(model.dockEdge(), HUDDockEdge::bottom);
    QVERIFY(!model.celebration());
    // A hidden model still gets a layout, but with an empty pill, so a caller can test for that
    // instead of the phase.
    QVERIFY(HUDPillLayout::compute(model, QFontMetricsF(QFont()), {320, 108}).pill.isEmpty());
}

void TestHUDLabels::pillLayoutPerPhaseAndEdge_data()
{
    QTest::addColumn<HUDPhase>("phase");
    QTest::addColumn<HUDDockEdge>("edge");
    QTest::addColumn<QSizeF>("pill");
    QTest::addColumn<int>("buttons");
    // Minimal style with a ready model: no text, so the sizes are exact.
    QTest::newRow("resting bottom") << P::resting << HUDDockEdge::bottom << QSizeF(40, 8) << 0;
    QTest::newRow("resting left") << P::resting << HUDDockEdge::left << QSizeF(8, 40) << 0;
    // Adds up to 112 px. The 48 covers two buttons; in the working row below one button is left,
    // the term drops to 24 and the sum to 84.
    QTest::newRow("listening bottom") << P::listening << HUDDockEdge::bottom << QSizeF(16 + 28 + 8 + 48 + 12, 36) << 2;
    QTest::newRow("working top") << P::working << HUDDockEdge::top << QSizeF(16 + 24 + 8 + 24 + 12, 36) << 1;
    // Upright, the sum runs along the height: 30 + 5 + 48 + 16 = 99 px, with a fixed width of 40.
    QTest::newRow("listening right") << P::listening << HUDDockEdge::right << QSizeF(40, 30 + 5 + 48 + 16) << 2;
    QTest::newRow("failure left keeps the minimum height") << P::failure << HUDDockEdge::left << QSizeF(40, 56) << 0;
}

void TestHUDLabels::pillLayoutPerPhaseAndEdge()
{
    QFETCH(HUDPhase, phase);
    QFETCH(HUDDockEdge, edge);
    QFETCH(QSizeF, pill);
    QFETCH(int, buttons);
    HUDModel model;
    // The state has to be ready: otherwise listening shows text even in the minimal style, and the
    // width would depend on the font of the machine. The style is not set, so the exact sizes also
    // rest on a new model's default.
    model.setSpeechModelState(SpeechModelState::ready);
    model.setPhase(phase);
    model.setDockEdge(edge);
    const HUDPillLayout layout = HUDPillLayout::compute(model, QFontMetricsF(QFont()), {320, 108});
    QCOMPARE(layout.pill.size(), pill);
    // Whatever its size or edge, the pill sits in the middle of the 320 × 108 area, so a phase
    // change grows it evenly around a fixed point.
    QCOMPARE(layout.pill.center(), QPointF(160, 54));
    QCOMPARE(int(layout.showsStop) + int(layout.showsCancel), buttons);
    // Stop belongs to listening alone; a single button, as in working, is therefore cancel.
    QCOMPARE(layout.showsStop, phase == P::listening);
    if (buttons > 0)
        QVERIFY(layout.pill.contains(layout.controlsRect));
}

void TestHUDLabels::levelRisesFastAndFallsSlowly()
{
    PetSignals signals;
    // A rise takes 65 percent of the new value and 35 of the old: from 0 towards 1 that is 0.65.
    signals.update(1);
    QCOMPARE(signals.level(), 0.65);
    // A fall takes 20 percent of the new value and 80 of the old: 0.8 × 0.65 = 0.52.
    signals.update(0);
    QCOMPARE(signals.level(), 0.52);
    // As a float 0.52 is about 0.00000002 below the stored double, so it still counts as a fall.
    // The weights for a rise would give a result some 0.00000001 lower, which the tolerance of
    // 1e-12 is tight enough to reveal.
    signals.update(0.52f);
    QVERIFY(std::abs(signals.level() - (0.2 * double(0.52f) + 0.8 * 0.52)) < 1e-12);
}

void TestHUDLabels::petFrames()
{
    using M = HUDLabels::PetMood;
    // Blinks repeat every 3.4: 0.05 past the seventh multiple the pet blinks, 0.2 past it no
    // longer does. The extra parentheses keep the macro from splitting its argument at the commas
    // inside the braces.
    QVERIFY((PetView {M::listening, 3.4 * 7 + 0.05, 0}.blinks()));
    // Same moment, but the last value at 0.35 suppresses the blink.
    QVERIFY(!(PetView {M::listening, 3.4 * 7 + 0.05, 0.35}.blinks()));
    QVERIFY(!(PetView {M::listening, 3.4 * 7 + 0.2, 0}.blinks()));
    // The limit itself does not count: 0.06 shows no ticks, 0.061 does. Outside listening even the
    // full 1 shows none.
    QVERIFY(!(PetView {M::listening, 0, 0.06}.showsHearingTicks()));
    QVERIFY((PetView {M::listening, 0, 0.061}.showsHearingTicks()));
    QVERIFY(!(PetView {M::working, 0, 1}.showsHearingTicks()));
    QCOMPARE(PetView::strokeWidth(24), 1.2);
    QCOMPARE(HUDLabels::petMood(P::warmingUp), M::working);
    QCOMPARE(HUDLabels::petMood(P::listening), M::listening);
    // The opacity is to stay between 0.5 and 1 at full level; the small margin allows for
    // rounding.
    const double loud = PetView {M::listening, 1.0 / 12, 1}.hearingTickOpacity();
    QVERIFY(loud >= 0.5 - 1e-9 && loud <= 1 + 1e-9);
}

// Font metrics need a GUI application object, which this main creates before the slots run.
QTEST_MAIN(TestHUDLabels)
#include "TestHUDLabels.moc"
