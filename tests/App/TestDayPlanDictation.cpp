#include "Coordinator/DictationCoordinator.h"
#include "Engine/Day/DayStore.h"
#include "Fakes/ManualMainQueue.h"
#include "UI/AppModelFixture.h"
#include "UI/Bubble/BubbleController.h"
#include "UI/Bubble/BubbleShots.h"
#include "UI/Bubble/BubbleTheme.h"
#include "UI/Day/BubbleDayView.h"
#include "UI/Day/DayPlanOverlayView.h"
#include "UI/Kit/DayMicButton.h"
#include "support/StartupEnvironment.h"

#include <QPainter>
#include <QTest>

namespace {

// The Day tab as the panel shows it, over the panel's glass.
void keepDayShot(BubbleDayView& day, const QString& name)
{
    QWidget panel;
    panel.setAutoFillBackground(true);
    QPalette palette;
    palette.setColor(QPalette::Window, BubbleTheme::panelBackground());
    panel.setPalette(palette);
    panel.resize(day.size());
    QWidget* owner = day.parentWidget();
    const bool hidden = day.isHidden();
    day.setParent(&panel);
    day.show();
    keepShot(panel, name);
    day.setParent(owner);
    day.setHidden(hidden);
}

// Berlin's dates and a 24-hour en_GB clock ("09:00").
const StartupEnvironment berlinInBritishEnglish = StartupEnvironment::zoneAndLocale("Europe/Berlin", "en_GB.UTF-8");

} // namespace

// A plan spoken into the Day tab's planner goes the whole way: the planner's microphone starts a
// dictation with the day destination, the coordinator runs it through the pipeline, the shelf
// hands the text to the planner, which turns it into rows, and saving them writes "day.json".
// It is 08:00 on Monday 1 July 2024.
class TestDayPlanDictation : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void aSpokenPlanBecomesTheDaysBlocks()
    {
        AppModelFixture app;
        app.base.clock.set(QDateTime(QDate(2024, 7, 1), QTime(8, 0), Qt::LocalTime));
        app.makeStores();
        BubbleController& shelf = *app.bubble;
        DictationCoordinator& coordinator = app.base.coordinator;
        // The application's Day hand-offs.
        shelf.onRequestDayVoice = [&](DayVoiceTarget target) {
            if (coordinator.state() == DictationState::recording)
                coordinator.stop(DictationDestination::day(target));
            else if (coordinator.state() == DictationState::idle)
                coordinator.start(DictationDestination::day(target));
        };
        coordinator.onStateChange = [&](DictationState state, DictationDestination destination) {
            if (destination.kind == DictationDestination::Kind::day)
                shelf.setDayVoiceListening(
                    state == DictationState::idle ? std::nullopt : std::optional(destination.dayTarget));
        };
        QStringList delivered;
        coordinator.onDayTranscript = [&](const QString& text, DayVoiceTarget target) {
            if (target == DayVoiceTarget::plan && shelf.deliverDayTranscript(text, target))
                delivered << text;
        };

        shelf.present(QStringLiteral("call the dentist"), std::nullopt, std::nullopt);
        BubbleDayView* day = shelf.dayView();
        QVERIFY(day);
        // The size the Day tab has in a panel of its default size, for the pictures.
        day->resize(700, 900 - 42);
        day->openPlanner();
        DayPlanOverlayView& planner = *day->planOverlay();
        QVERIFY(!planner.isHidden());
        QVERIFY(planner.rows().isEmpty());
        auto* mic = planner.findChild<DayMicButton*>(QStringLiteral("planMic"));
        QVERIFY(mic);

        FakeAudioCapture& capture = app.base.capture;
        QTest::mouseClick(mic, Qt::LeftButton);
        QCOMPARE(coordinator.state(), DictationState::recording);
        QVERIFY(coordinator.destination() == DictationDestination::day(DayVoiceTarget::plan));
        QVERIFY(mic->isListening());
        QVERIFY(app.base.main.runUntil([&] { return !capture.startedDevices().isEmpty() && capture.isOpen(); }));
        QVERIFY(capture.deliver(std::vector<float>(8000, 0.25f)));
        app.base.transcriber.result.text = QStringLiteral("nine to ten deep work, then lunch at noon for an hour");
        QTest::mouseClick(mic, Qt::LeftButton);
        QVERIFY(app.base.runUntilIdle());
        QCOMPARE(delivered.size(), 1);
        QVERIFY(!mic->isListening());

        const QList<DayPlanRow> rows = planner.rows();
        QCOMPARE(rows.size(), 2);
        QCOMPARE(rows[0].timeText, QStringLiteral("09:00"));
        QCOMPARE(rows[0].title.toLower(), QStringLiteral("deep work"));
        QCOMPARE(rows[1].timeText, QStringLiteral("12:00"));
        QCOMPARE(rows[1].title.toLower(), QStringLiteral("lunch"));
        QVERIFY(rows[0].fromSpeech && rows[1].fromSpeech);

        QWidget* save = planner.findChild<QWidget*>(QStringLiteral("planSave"));
        QVERIFY(save);
        QTest::mouseClick(save, Qt::LeftButton);
        QVERIFY(planner.isHidden());
        keepDayShot(*day, QStringLiteral("day-tab-planned"));
        // The store writes its file a moment after the change.
        app.base.main.advance(1);
        DayStore reread([] { return 4; }, app.base.clock, app.base.main, app.dir.path());
        const QList<TimeBlock> blocks = reread.blocks(QStringLiteral("2024-07-01"));
        QCOMPARE(blocks.size(), 2);
        QCOMPARE(blocks[0].start, 540);
        QCOMPARE(blocks[0].duration, 60);
        QVERIFY(blocks[0].isFocus);
        QCOMPARE(blocks[1].start, 720);
        QCOMPARE(blocks[1].duration, 60);
        QCOMPARE(blocks[1].title.toLower(), QStringLiteral("lunch"));
        QVERIFY(!blocks[1].isFocus);
    }
};

QTEST_MAIN(TestDayPlanDictation)
#include "TestDayPlanDictation.moc"
