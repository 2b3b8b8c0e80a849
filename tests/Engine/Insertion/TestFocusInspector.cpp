#include "Engine/Insertion/FocusInspector.h"
#include "Engine/Insertion/FocusLedgers.h"
#include "Fakes/FakeFocusAccessibility.h"
#include "Fakes/FakeWorkspace.h"
#include "Fakes/ManualClock.h"
#include "Fakes/ManualMainQueue.h"
#include "Platform/Foundation/Log.h"
#include "Platform/Foundation/Task.h"

#include <QTest>

#include <unistd.h>

Q_DECLARE_METATYPE(PasteChord)

using Target = FocusInspector::Target;
using Field = FakeFocusAccessibility::Field;

Q_DECLARE_METATYPE(Target)
Q_DECLARE_METATYPE(Field)
Q_DECLARE_METATYPE(AccessibilityError)

namespace {

constexpr qint64 appPid = 4242;

ApplicationInfo editor()
{
    return {QStringLiteral("org.example.Editor"), QStringLiteral("Editor"), appPid};
}

Field element(std::optional<QString> role, bool selection, bool settableString, bool settableNumber = false)
{
    Field field;
    field.pid = appPid;
    if (role)
        field.role = AccessibilityResult<QString>::of(*role);
    if (selection)
        field.selection = AccessibilityResult<TextRange>::of({0, 0});
    if (settableString || settableNumber)
        field.settable = AccessibilityResult<bool>::of(true);
    if (settableString)
        field.value = AccessibilityResult<QString>::of(QStringLiteral("text"));
    if (settableNumber)
        field.value = AccessibilityResult<QString> {};
    return field;
}

} // namespace

class TestFocusInspector : public QObject
{
    Q_OBJECT

private:
    struct Fixture
    {
        FakeFocusAccessibility accessibility;
        FakeWorkspace workspace;
        ManualMainQueue mainQueue;
        ManualClock clock;
        FocusLedgers ledgers;
        FocusInspector inspector {accessibility, workspace, mainQueue, clock, ledgers};
        TaskScope tasks;

        // Runs fn on a worker, as the inserter does; the clock moves on whenever it waits.
        template <typename F> auto onWorker(F fn)
        {
            auto task = Task<std::invoke_result_t<F>>::start(tasks, fn);
            mainQueue.runUntil([&] {
                clock.advanceToNextWake();
                return task.isFinished();
            });
            return task.wait();
        }
    };

private Q_SLOTS:
    void classification_data()
    {
        QTest::addColumn<Field>("field");
        QTest::addColumn<Target>("target");
        QTest::newRow("text field without a selection") << element(u"AXTextField"_qs, false, false) << Target::editable;
        QTest::newRow("other role answering a selection") << element(u"AXGroup"_qs, true, false) << Target::editable;
        QTest::newRow("other role with a settable string") << element(u"AXWebArea"_qs, false, true) << Target::editable;
        // An icon view or a canvas: it says it has no text at all.
        QTest::newRow("other role without any text") << element(u"AXPanel"_qs, false, false) << Target::noEditable;
        Field late = element(u"AXPanel"_qs, false, false);
        late.selection = AccessibilityResult<TextRange>::failed(AccessibilityError::cannotComplete);
        QTest::newRow("other role whose text did not answer in time") << late << Target::unknown;
        QTest::newRow("button with neither") << element(u"AXButton"_qs, false, false) << Target::noEditable;
        QTest::newRow("settable number is no text")
            << element(u"AXSlider"_qs, false, false, true) << Target::noEditable;
        QTest::newRow("no role") << element(std::nullopt, false, false) << Target::unknown;
    }

    void classification()
    {
        QFETCH(Field, field);
        QFETCH(Target, target);
        Fixture f;
        f.workspace.setFrontmost(editor());
        f.accessibility.setFocused(appPid, f.accessibility.add(field));
        LogCapture log;
        const FocusInspector::Inspection inspection = f.inspector.inspectFocused();
        QCOMPARE(inspection.target, target);
        QVERIFY(inspection.focused);
        QCOMPARE(inspection.pid, std::optional<qint64>(appPid));
        QVERIFY(!inspection.unaimed);
        QVERIFY(f.ledgers.hasPublished(appPid));
        QCOMPARE(log.lines(),
            QStringList {QStringLiteral("mirvane: 🔎 focus [Editor] err=ok role=%1 subrole=nil → %2 (0ms)")
                             .arg(field.role.value.value_or(u"nil"_qs), FocusInspector::targetName(target))});
    }

    // A budget spent before the element's role comes back leaves the target open rather than
    // judging it from missing answers.
    void spentBudgetLeavesTheTargetUnknown()
    {
        Fixture f;
        f.workspace.setFrontmost(editor());
        f.accessibility.setFocused(appPid, f.accessibility.add(element(u"AXPanel"_qs, false, false)));
        const AccessibilityBudget spent(f.clock, 0.0);
        const FocusInspector::Inspection inspection = f.inspector.inspectFocused(spent);
        QCOMPARE(inspection.target, Target::unknown);
        QVERIFY(!inspection.unaimed);
    }

    // Whether the focus is on a password field is answered, or known to be unanswered: a read
    // that fails is never taken for a plain field. It has time of its own beyond the budget;
    // without the bus or without a focused element there is nobody to ask.
    void passwordQuestion_data()
    {
        QTest::addColumn<AccessibilityError>("focus");
        QTest::addColumn<AccessibilityError>("subrole");
        QTest::addColumn<double>("budget");
        QTest::addColumn<bool>("secure");
        QTest::addColumn<bool>("unanswered");
        using E = AccessibilityError;
        const double budget = FocusInspector::inspectionBudget;
        QTest::newRow("plain field") << E::success << E::noValue << budget << false << false;
        QTest::newRow("password field") << E::success << E::success << budget << true << false;
        QTest::newRow("password field, budget spent") << E::success << E::success << 0.0 << true << false;
        QTest::newRow("field without a marking to read")
            << E::success << E::attributeUnsupported << budget << false << false;
        QTest::newRow("marking not read in time") << E::success << E::cannotComplete << budget << false << true;
        QTest::newRow("field gone before its marking") << E::success << E::invalidElement << budget << false << true;
        QTest::newRow("focus not read in time") << E::cannotComplete << E::noValue << budget << false << true;
        QTest::newRow("no accessibility bus") << E::apiDisabled << E::noValue << budget << false << false;
        QTest::newRow("no focused element") << E::noValue << E::noValue << budget << false << false;
    }

    void passwordQuestion()
    {
        QFETCH(AccessibilityError, focus);
        QFETCH(AccessibilityError, subrole);
        QFETCH(double, budget);
        QFETCH(bool, secure);
        QFETCH(bool, unanswered);
        Fixture f;
        f.workspace.setFrontmost(editor());
        Field field = FakeFocusAccessibility::textField(appPid, QString(), {0, 0});
        field.subrole = subrole == AccessibilityError::success
            ? AccessibilityResult<QString>::of(u"AXSecureTextField"_qs)
            : AccessibilityResult<QString>::failed(subrole);
        const AccessibleElement element = f.accessibility.add(field);
        f.accessibility.setFocused(appPid,
            {focus == AccessibilityError::success ? AccessibilityResult<AccessibleElement>::of(element)
                                                  : AccessibilityResult<AccessibleElement>::failed(focus)});
        const FocusInspector::Inspection inspection = f.inspector.inspectFocused(AccessibilityBudget(f.clock, budget));
        QCOMPARE(inspection.isSecureField(), secure);
        QCOMPARE(inspection.secureFieldUnanswered, unanswered);
        QCOMPARE(inspection.focused.has_value(), focus == AccessibilityError::success);
    }

    // A tree that was asleep when the dictation came and does not answer its polls in time is
    // as one switched off: nobody can say, so the question is not left open.
    void wokenTreeThatDoesNotAnswerLeavesNoQuestionOpen()
    {
        Fixture f;
        f.workspace.setFrontmost(editor());
        f.accessibility.setWakeAnswer(AccessibilityError::success);
        f.accessibility.setFocused(appPid,
            {AccessibilityResult<AccessibleElement>::failed(AccessibilityError::noValue),
                AccessibilityResult<AccessibleElement>::failed(AccessibilityError::cannotComplete)});
        const FocusInspector::Inspection inspection = f.onWorker([&] { return f.inspector.inspectFocused(); });
        QCOMPARE(inspection.target, Target::unknown);
        QVERIFY(!inspection.unaimed);
        QVERIFY(!inspection.secureFieldUnanswered);
    }

    void noFrontmostApplication()
    {
        Fixture f;
        LogCapture log;
        const FocusInspector::Inspection inspection = f.inspector.inspectFocused();
        QCOMPARE(inspection.target, Target::unknown);
        QCOMPARE(inspection.appName, u"?"_qs);
        QCOMPARE(inspection.bundleID, u"?"_qs);
        QCOMPARE(inspection.pid, std::nullopt);
        QVERIFY(!inspection.unaimed);
        QVERIFY(log.lines().isEmpty());
    }

    void refusedWakeIsTriedOnce()
    {
        Fixture f;
        f.workspace.setFrontmost(editor());
        LogCapture log;
        FocusInspector::Inspection inspection = f.inspector.inspectFocused();
        QCOMPARE(inspection.target, Target::unknown);
        QVERIFY(inspection.unaimed);
        inspection = f.inspector.inspectFocused();
        QVERIFY(inspection.unaimed);
        QCOMPARE(f.accessibility.wakeAttempts(), 1);
        QCOMPARE(log.lines(),
            (QStringList {
                u"mirvane: 🔎 wake accessibility tree [Editor] — refused (err=unsupported); focus stays "
                u"unknown here"_qs,
                u"mirvane: 🔎 focus [Editor] err=no-value role=nil subrole=nil → unknown (0ms)"_qs,
                u"mirvane: 🔎 no focused element in [Editor] — its accessibility tree cannot be woken"_qs,
                u"mirvane: 🔎 focus [Editor] err=no-value role=nil subrole=nil → unknown (0ms)"_qs,
            }));
    }

    void acceptedWakeFindsTheFieldOnTheSecondPoll()
    {
        Fixture f;
        f.workspace.setFrontmost(editor());
        f.accessibility.setWakeAnswer(AccessibilityError::success);
        const AccessibleElement field = f.accessibility.add(FakeFocusAccessibility::textField(appPid, u"a"_qs, {1, 0}));
        const auto none = AccessibilityResult<AccessibleElement>::failed(AccessibilityError::noValue);
        f.accessibility.setFocused(appPid, {none, none, AccessibilityResult<AccessibleElement>::of(field)});
        LogCapture log;
        const FocusInspector::Inspection inspection = f.onWorker([&] { return f.inspector.inspectFocused(); });
        QCOMPARE(inspection.target, Target::editable);
        QVERIFY(!inspection.unaimed);
        QVERIFY(f.ledgers.hasPublished(appPid));
        QCOMPARE(log.lines().value(0),
            u"mirvane: 🔎 woke accessibility tree [Editor] — focused element appeared after 200ms"_qs);
        QCOMPARE(log.lines().value(1),
            u"mirvane: 🔎 focus [Editor] err=ok role=AXTextField subrole=nil → editable (200ms)"_qs);
    }

    void unansweredFocusIsUnknownButNotUnaimed()
    {
        Fixture f;
        f.workspace.setFrontmost(editor());
        f.accessibility.setFocused(
            appPid, {AccessibilityResult<AccessibleElement>::failed(AccessibilityError::cannotComplete)});
        const FocusInspector::Inspection inspection = f.inspector.inspectFocused();
        QCOMPARE(inspection.target, Target::unknown);
        QVERIFY(!inspection.unaimed);
        QCOMPARE(f.accessibility.wakeAttempts(), 0);
    }

    void stillUnaimedTellsSilenceFromBlindness_data()
    {
        QTest::addColumn<bool>("publishedBefore");
        QTest::addColumn<PasteChord>("chord");
        QTest::addColumn<QString>("line");
        QTest::newRow("answered before") << true << PasteChord::ctrlV
                                         << u"mirvane: 🔎 unaimed paste [Editor|org.example.Editor] — still no focused "
                                            u"element 300ms after Ctrl+V, from a tree that has answered before "
                                            u"(diagnostic only — no card is raised for this)"_qs;
        // The line names the chord that was sent.
        QTest::newRow("never answered, a terminal's chord")
            << false << PasteChord::ctrlShiftV
            << u"mirvane: 🔎 blind paste unverifiable [Editor|org.example.Editor] — still no "
               u"focused element 300ms after Ctrl+Shift+V, but this app has never published one; "
               u"silence is blindness, not an answer"_qs;
    }

    void stillUnaimedTellsSilenceFromBlindness()
    {
        QFETCH(bool, publishedBefore);
        QFETCH(PasteChord, chord);
        QFETCH(QString, line);
        Fixture f;
        if (publishedBefore)
            f.ledgers.recordPublished(appPid);
        LogCapture log;
        QCOMPARE(
            f.onWorker([&] { return f.inspector.stillUnaimed(appPid, u"Editor"_qs, u"org.example.Editor"_qs, chord); }),
            publishedBefore);
        QCOMPARE(log.lines(),
            (QStringList {
                u"mirvane: 🔎 aim [Editor] system-wide-focus=none(err=no-value) mirvane-key-window=none"_qs, line}));
    }

    void ownWindowsHaveNoEditableField()
    {
        Fixture f;
        const AccessibleElement own = f.accessibility.add(FakeFocusAccessibility::textField(getpid(), u"a"_qs, {0, 0}));
        f.accessibility.setElementAtPoint(AccessibilityResult<AccessibleElement>::of(own));
        QVERIFY(!f.inspector.hasEditableField({10, 10}));
        const AccessibleElement other = f.accessibility.add(FakeFocusAccessibility::textField(appPid, u"a"_qs, {0, 0}));
        f.accessibility.setElementAtPoint(AccessibilityResult<AccessibleElement>::of(other));
        QVERIFY(f.inspector.hasEditableField({10, 10}));
        // Under a window of another program, the field does not count.
        QVERIFY(!f.inspector.hasEditableField({10, 10}, appPid + 1));
        QVERIFY(f.inspector.hasEditableField({10, 10}, appPid));
    }
};

QTEST_GUILESS_MAIN(TestFocusInspector)
#include "TestFocusInspector.moc"
