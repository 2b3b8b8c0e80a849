#include "Engine/Insertion/CorrectionProbe.h"
#include "Fakes/FakeFocusAccessibility.h"
#include "Fakes/ManualClock.h"
#include "Platform/Foundation/Log.h"
#include "Platform/Foundation/TaskScope.h"

#include <QDeadlineTimer>
#include <QTest>

using Probe = CorrectionProbe;
using Anchor = Probe::Anchor;

Q_DECLARE_METATYPE(Anchor)

namespace {

FocusInspector::Inspection inspectionOf(std::optional<AccessibleElement> element)
{
    FocusInspector::Inspection inspection;
    inspection.target = element ? FocusInspector::Target::editable : FocusInspector::Target::unknown;
    inspection.focused = std::move(element);
    inspection.appName = QStringLiteral("Editor");
    inspection.bundleID = QStringLiteral("org.example.Editor");
    inspection.pid = 42;
    return inspection;
}

// Waits for the probe's one line, which its own task writes; empty when none comes.
// The probe's line, once its task has logged it; the clock moves on whenever the task waits.
QString probeLine(const LogCapture& log, ManualClock& clock)
{
    QDeadlineTimer deadline(10000);
    while (!deadline.hasExpired()) {
        clock.advanceToNextWake();
        for (const QString& line : log.lines()) {
            if (line.contains(QStringLiteral("🔬 probe")))
                return line;
        }
        QTest::qWait(10);
    }
    return {};
}

} // namespace

class TestCorrectionProbe : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void anchor_data()
    {
        QTest::addColumn<QString>("before");
        QTest::addColumn<QString>("after");
        QTest::addColumn<QString>("pasted");
        QTest::addColumn<Anchor>("anchor");
        QTest::addColumn<std::optional<int>>("offset");
        QTest::addColumn<int>("matches");
        QTest::newRow("insertion at the caret") << u"Hello world"_qs << u"Hello there world"_qs << u"there "_qs
                                                << Anchor::held << std::optional<int>(6) << 1;
        QTest::newRow("both ends of a repeat")
            << u"ab"_qs << u"abab"_qs << u"ab"_qs << Anchor::held << std::optional<int>(0) << 2;
        QTest::newRow("selection replaced") << u"Hello big world"_qs << u"Hello small world"_qs << u"small"_qs
                                            << Anchor::held << std::optional<int>(6) << 1;
        QTest::newRow("found where the old text was too short")
            << u"x"_qs << u"y z"_qs << u"z"_qs << Anchor::found << std::optional<int>(2) << 1;
        QTest::newRow("unchanged") << u"abc"_qs << u"abc"_qs << u"x"_qs << Anchor::unchanged << std::optional<int>()
                                   << 0;
        QTest::newRow("not in the new text")
            << u"abc"_qs << u"abcd"_qs << u"xy"_qs << Anchor::notFound << std::optional<int>() << 0;
        QTest::newRow("only where it already was")
            << u"xab"_qs << u"zab"_qs << u"ab"_qs << Anchor::notFound << std::optional<int>() << 0;
        QTest::newRow("empty paste") << u"a"_qs << u"ab"_qs << QString() << Anchor::notFound << std::optional<int>()
                                     << 0;
        QTest::newRow("counted in user-perceived characters")
            << u"e\u0301 x"_qs << u"e\u0301 yx"_qs << u"y"_qs << Anchor::held << std::optional<int>(2) << 1;
    }

    void anchor()
    {
        QFETCH(QString, before);
        QFETCH(QString, after);
        QFETCH(QString, pasted);
        QFETCH(Anchor, anchor);
        QFETCH(std::optional<int>, offset);
        QFETCH(int, matches);
        QCOMPARE(Probe::anchor(before, after, pasted), (Probe::Verdict {anchor, offset, matches}));
    }

    void enabledOnlyByOne_data()
    {
        QTest::addColumn<std::optional<QString>>("variable");
        QTest::addColumn<bool>("enabled");
        QTest::newRow("1") << std::optional<QString>(u"1"_qs) << true;
        QTest::newRow("true") << std::optional<QString>(u"true"_qs) << false;
        QTest::newRow("0") << std::optional<QString>(u"0"_qs) << false;
        QTest::newRow("unset") << std::optional<QString>() << false;
    }

    void enabledOnlyByOne()
    {
        QFETCH(std::optional<QString>, variable);
        QFETCH(bool, enabled);
        QCOMPARE(Probe::isEnabledIn(variable), enabled);
    }

    void offProbeTakesNoSnapshot()
    {
        FakeFocusAccessibility accessibility;
        ManualClock clock;
        TaskScope tasks;
        Probe probe(accessibility, clock, tasks, false);
        const AccessibleElement field = accessibility.add(FakeFocusAccessibility::textField(42, u"a"_qs, {1, 0}));
        QVERIFY(!probe.begin(inspectionOf(field)));
        QCOMPARE(accessibility.valueReads(), 0);
    }

    void summaries()
    {
        Probe::Read read;
        read.status = {Probe::ReadStatus::Kind::ok, AccessibilityError::success};
        read.units = 12;
        read.elapsedMs = 3.44;
        QCOMPARE(read.summary(), u"ok(12u16,3.4ms)"_qs);
        read.status = {Probe::ReadStatus::Kind::failed, AccessibilityError::failure};
        read.units.reset();
        read.elapsedMs = 0;
        QCOMPARE(read.summary(), u"err(failed)(0.0ms)"_qs);
    }

    void tooLargeFieldIsNotCopied()
    {
        FakeFocusAccessibility accessibility;
        ManualClock clock;
        TaskScope tasks;
        Probe probe(accessibility, clock, tasks, true);
        FakeFocusAccessibility::Field field = FakeFocusAccessibility::textField(42, u"a"_qs, {1, 0});
        field.characters = AccessibilityResult<qint64>::of(25000);
        const std::optional<Probe::Snapshot> snapshot = probe.begin(inspectionOf(accessibility.add(field)));
        QVERIFY(snapshot);
        QCOMPARE(snapshot->before.summary(), u"too-large(25000u16,0.0ms)"_qs);
        QCOMPARE(accessibility.valueReads(), 0);
    }

    void lineWithoutFocusedElement()
    {
        FakeFocusAccessibility accessibility;
        ManualClock clock;
        TaskScope tasks;
        Probe probe(accessibility, clock, tasks, true);
        LogCapture log;
        probe.finish(probe.begin(inspectionOf(std::nullopt)), u"hi"_qs);
        QCOMPARE(probeLine(log, clock),
            u"mirvane: 🔬 probe [Editor|org.example.Editor] target=unknown subrole=- before=no-element(0.0ms) "
            u"after=no-element(0.0ms) anchor=noElement editable-ancestor=- pasted=2ch"_qs);
    }

    void secureFieldIsNeverRead()
    {
        FakeFocusAccessibility accessibility;
        ManualClock clock;
        TaskScope tasks;
        Probe probe(accessibility, clock, tasks, true);
        FocusInspector::Inspection inspection
            = inspectionOf(accessibility.add(FakeFocusAccessibility::textField(42, u"pw"_qs, {2, 0})));
        inspection.subrole = u"AXSecureTextField"_qs;
        LogCapture log;
        probe.finish(probe.begin(inspection), u"hi"_qs);
        QCOMPARE(probeLine(log, clock),
            u"mirvane: 🔬 probe [Editor|org.example.Editor] target=editable subrole=AXSecureTextField "
            u"before=secure-field(0.0ms) after=secure-field(0.0ms) anchor=secure editable-ancestor=- "
            u"pasted=2ch"_qs);
        QCOMPARE(accessibility.valueReads(), 0);
    }

    void retryShowsTheSecondReading()
    {
        FakeFocusAccessibility accessibility;
        ManualClock clock;
        TaskScope tasks;
        Probe probe(accessibility, clock, tasks, true);
        const AccessibleElement field
            = accessibility.add(FakeFocusAccessibility::textField(42, u"Hello world"_qs, {6, 0}));
        const std::optional<Probe::Snapshot> snapshot = probe.begin(inspectionOf(field));
        // The field shows the paste only at the third read (the retry).
        accessibility.onValueRead([&](const AccessibleElement& element, int number) {
            if (number == 3)
                accessibility.update(element, [](auto& f) {
                    f.value.value = u"Hello there world"_qs;
                    f.characters.value = 17;
                });
        });
        LogCapture log;
        probe.finish(snapshot, u"there "_qs);
        QCOMPARE(probeLine(log, clock),
            u"mirvane: 🔬 probe [Editor|org.example.Editor] target=editable subrole=- before=ok(11u16,0.0ms) "
            u"after=ok(17u16,0.0ms) anchor=held@6 editable-ancestor=unsupported pasted=6ch (was unchanged "
            u"before retry)"_qs);
    }
};

QTEST_GUILESS_MAIN(TestCorrectionProbe)
#include "TestCorrectionProbe.moc"
