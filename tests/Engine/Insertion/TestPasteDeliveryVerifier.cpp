#include "Engine/Insertion/PasteDeliveryVerifier.h"
#include "Fakes/FakeFocusAccessibility.h"
#include "Fakes/ManualClock.h"
#include "Platform/Foundation/Log.h"
#include "Platform/Foundation/Task.h"

#include <QTest>

using Verifier = PasteDeliveryVerifier;
using FieldState = Verifier::FieldState;
using Classes = Verifier::DomClasses;
using Ancestor = Verifier::EditableAncestor;

Q_DECLARE_METATYPE(FieldState)
Q_DECLARE_METATYPE(Verifier::Comparison)
Q_DECLARE_METATYPE(Classes)
Q_DECLARE_METATYPE(Ancestor)

namespace {

// The verdict, taken on a worker as the inserter does; the clock moves on whenever it waits.
std::optional<bool> delivered(Verifier& verifier, const std::optional<Verifier::Snapshot>& snapshot, ManualClock& clock)
{
    TaskScope tasks;
    auto task = Task<std::optional<bool>>::start(tasks, [&] { return verifier.delivered(snapshot); });
    while (!task.isFinished()) {
        if (!clock.advanceToNextWake())
            task.waitFor(0.002);
    }
    return task.wait();
}

FieldState state(std::optional<QString> value, std::optional<TextRange> selection)
{
    return {std::move(value), selection};
}

Classes web(QStringList names)
{
    return {Classes::Kind::web, std::move(names)};
}

FocusInspector::Inspection inspectionOf(const AccessibleElement& element)
{
    FocusInspector::Inspection inspection;
    inspection.target = FocusInspector::Target::editable;
    inspection.focused = element;
    inspection.appName = QStringLiteral("Editor");
    inspection.bundleID = QStringLiteral("org.example.Editor");
    inspection.pid = 42;
    return inspection;
}

} // namespace

class TestPasteDeliveryVerifier : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void compare_data()
    {
        QTest::addColumn<FieldState>("before");
        QTest::addColumn<FieldState>("after");
        QTest::addColumn<Verifier::Comparison>("expected");
        const auto changed = Verifier::Comparison::changed;
        const auto unchanged = Verifier::Comparison::unchanged;
        const auto cannotTell = Verifier::Comparison::cannotTell;
        QTest::newRow("value gained text")
            << state(u"Hello"_qs, TextRange {5, 0}) << state(u"Hello there"_qs, TextRange {5, 0}) << changed;
        QTest::newRow("caret moved, value unreadable")
            << state(std::nullopt, TextRange {5, 0}) << state(std::nullopt, TextRange {17, 0}) << changed;
        QTest::newRow("same value and caret")
            << state(u"Hi"_qs, TextRange {2, 0}) << state(u"Hi"_qs, TextRange {2, 0}) << unchanged;
        QTest::newRow("same value, selection gone")
            << state(u"Hi"_qs, TextRange {0, 2}) << state(u"Hi"_qs, std::nullopt) << unchanged;
        QTest::newRow("canonically equal values")
            << state(u"caf\u00e9"_qs, std::nullopt) << state(u"cafe\u0301"_qs, std::nullopt) << unchanged;
        QTest::newRow("value unreadable after, no selection")
            << state(u"Hi"_qs, std::nullopt) << state(std::nullopt, TextRange {2, 0}) << cannotTell;
    }

    void compare()
    {
        QFETCH(FieldState, before);
        QFETCH(FieldState, after);
        QFETCH(Verifier::Comparison, expected);
        QCOMPARE(Verifier::compare(before, after), expected);
    }

    void judgeUnchanged_data()
    {
        QTest::addColumn<Classes>("classes");
        QTest::addColumn<Ancestor>("ancestor");
        QTest::addColumn<std::optional<bool>>("verdict");
        QTest::addColumn<QString>("reason");
        QTest::newRow("overlay host wins over an editable ancestor")
            << web({u"x"_qs, u"zarozid-top-scrim-host"_qs}) << Ancestor::yes << std::optional<bool>(false)
            << u"not delivered — .zarozid-top-scrim-host is an overlay, not a text input"_qs;
        QTest::newRow("no editable ancestor")
            << web({u"leaf"_qs}) << Ancestor::none << std::optional<bool>(false)
            << u"not delivered — the engine reports no editable ancestor, so this leaf is inside no text field"_qs;
        QTest::newRow("native control") << Classes {} << Ancestor::unsupported << std::optional<bool>(false)
                                        << u"not delivered"_qs;
        QTest::newRow("element stopped answering")
            << Classes {Classes::Kind::unanswered, {}} << Ancestor::timedOut << std::optional<bool>()
            << u"unverifiable — the element stopped answering"_qs;
        QTest::newRow("web page with an editable ancestor")
            << web({u"editor"_qs}) << Ancestor::yes << std::optional<bool>()
            << u"unverifiable — a page's AX mirror can lag the paste"_qs;
    }

    void judgeUnchanged()
    {
        QFETCH(Classes, classes);
        QFETCH(Ancestor, ancestor);
        QFETCH(std::optional<bool>, verdict);
        QFETCH(QString, reason);
        const Verifier::Judgement judgement = Verifier::judgeUnchanged(classes, ancestor);
        QCOMPARE(judgement.verdict, verdict);
        QCOMPARE(judgement.reason, reason);
    }

    void labels()
    {
        QCOMPARE(state(std::nullopt, std::nullopt).valueLabel(), u"unreadable"_qs);
        QCOMPARE(state(QString(), std::nullopt).valueLabel(), u"empty"_qs);
        QCOMPARE(state(u"Hello world!"_qs, TextRange {5, 0}).valueLabel(), u"12u16"_qs);
        QCOMPARE(state(u"x"_qs, TextRange {5, 0}).selectionLabel(), u"{5,0}"_qs);
        QStringList many;
        for (int i = 1; i <= 10; ++i)
            many.append(QStringLiteral("c%1").arg(i));
        QCOMPARE(web(many).label(), u"web[c1,c2,c3,c4,c5,c6,c7,c8]"_qs);
    }

    void changedAtFirstLookNeedsNoSecondLook()
    {
        FakeFocusAccessibility accessibility;
        const AccessibleElement field = accessibility.add(FakeFocusAccessibility::textField(42, u"Hello"_qs, {5, 0}));
        ManualClock clock;
        Verifier verifier(accessibility, clock);
        const std::optional<Verifier::Snapshot> snapshot = verifier.capture(inspectionOf(field));
        QVERIFY(snapshot);
        accessibility.update(field, [](auto& f) { f.value.value = u"Hello there"_qs; });
        const int readsBefore = accessibility.valueReads();
        QCOMPARE(delivered(verifier, snapshot, clock), std::optional<bool>(true));
        QCOMPARE(accessibility.valueReads(), readsBefore + 1);
    }

    void unchangedNativeFieldIsNotDelivered()
    {
        FakeFocusAccessibility accessibility;
        const AccessibleElement field = accessibility.add(FakeFocusAccessibility::textField(42, u"Hello"_qs, {5, 0}));
        accessibility.setSystemFocused(AccessibilityResult<AccessibleElement>::of(field));
        ManualClock clock;
        Verifier verifier(accessibility, clock);
        LogCapture log;
        QCOMPARE(delivered(verifier, verifier.capture(inspectionOf(field)), clock), std::optional<bool>(false));
        QCOMPARE(log.lines(),
            QStringList {u"mirvane: 🔎 unchanged after paste [Editor|org.example.Editor] value=5u16→5u16 "
                         u"selection={5,0}→{5,0} dom=native editable-ancestor=unsupported → not delivered"_qs});
    }

    void unchangedButFocusMovedCannotTell()
    {
        FakeFocusAccessibility accessibility;
        const AccessibleElement field = accessibility.add(FakeFocusAccessibility::textField(42, u"Hello"_qs, {5, 0}));
        const AccessibleElement other = accessibility.add(FakeFocusAccessibility::textField(42, u"x"_qs, {0, 0}));
        accessibility.setSystemFocused(AccessibilityResult<AccessibleElement>::of(other));
        ManualClock clock;
        Verifier verifier(accessibility, clock);
        LogCapture log;
        QCOMPARE(delivered(verifier, verifier.capture(inspectionOf(field)), clock), std::nullopt);
        QVERIFY(log.lines().isEmpty());
    }

    void overlongValueIsJudgedOnTheSelection()
    {
        FakeFocusAccessibility accessibility;
        const AccessibleElement field
            = accessibility.add(FakeFocusAccessibility::textField(42, QString(40001, u'a'), {7, 0}));
        accessibility.setSystemFocused(AccessibilityResult<AccessibleElement>::of(field));
        ManualClock clock;
        Verifier verifier(accessibility, clock);
        const std::optional<Verifier::Snapshot> snapshot = verifier.capture(inspectionOf(field));
        QVERIFY(snapshot);
        QCOMPARE(snapshot->value, std::nullopt);
        QCOMPARE(delivered(verifier, snapshot, clock), std::optional<bool>(false));
    }

    void noSnapshot_data()
    {
        QTest::addColumn<bool>("secure");
        QTest::addColumn<bool>("readable");
        QTest::addColumn<QString>("line");
        QTest::newRow("password field") << true << true << QString();
        QTest::newRow("offers neither value nor selection") << false << false << QString();
        QTest::newRow("proxy input")
            << false << true
            << u"mirvane: 🔎 verify declined [Editor] .xterm-helper-textarea is a proxy input — it never holds the "
               u"paste, so it cannot disprove one"_qs;
    }

    void noSnapshot()
    {
        QFETCH(bool, secure);
        QFETCH(bool, readable);
        QFETCH(QString, line);
        FakeFocusAccessibility accessibility;
        FakeFocusAccessibility::Field field = FakeFocusAccessibility::textField(42, QString(), {0, 0});
        field.classes = AccessibilityResult<QStringList>::of({u"xterm-helper-textarea"_qs});
        if (!readable) {
            field.value = FakeFocusAccessibility::unsupported<QString>();
            field.selection = FakeFocusAccessibility::unsupported<TextRange>();
        }
        FocusInspector::Inspection inspection = inspectionOf(accessibility.add(field));
        if (secure)
            inspection.subrole = u"AXSecureTextField"_qs;
        ManualClock clock;
        Verifier verifier(accessibility, clock);
        LogCapture log;
        const int readsBefore = accessibility.valueReads();
        const std::optional<Verifier::Snapshot> snapshot = verifier.capture(inspection);
        QVERIFY(!snapshot);
        QCOMPARE(delivered(verifier, snapshot, clock), std::nullopt);
        QCOMPARE(log.lines(), line.isEmpty() ? QStringList() : QStringList {line});
        if (secure)
            QCOMPARE(accessibility.valueReads(), readsBefore);
    }

    void inertFieldIsStillSnapshotted()
    {
        FakeFocusAccessibility accessibility;
        FakeFocusAccessibility::Field field = FakeFocusAccessibility::textField(42, QString(), {0, 0});
        field.classes = AccessibilityResult<QStringList>::of({u"ql-editor"_qs, u"focus"_qs});
        ManualClock clock;
        Verifier verifier(accessibility, clock);
        LogCapture log;
        QVERIFY(verifier.capture(inspectionOf(accessibility.add(field))));
        QCOMPARE(log.lines(),
            QStringList {u"mirvane: 🔎 inert field [Editor|org.example.Editor] subrole=- value=empty "
                         u"selection={0,0} classes=web[ql-editor,focus]"_qs});
    }
};

QTEST_GUILESS_MAIN(TestPasteDeliveryVerifier)
#include "TestPasteDeliveryVerifier.moc"
