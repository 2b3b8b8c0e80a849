/*
 * Drives the recovery policy through timed sequences of permission, tap and secure input states on
 * a manual clock, so no row really waits. Each row gets a new clock and policy, and its steps
 * share them, so the outcome of a step can depend on the earlier ones.
 */
#include "Input/ShortcutRecoveryPolicy.h"

#include "Fakes/ManualClock.h"

#include <QtTest>

namespace {

struct Check
{
    // Time since the previous step, not since the start of the row.
    double advance;
    bool granted;
    bool tapsReady;
    bool secureInput;
    ShortcutRecoveryPolicy::Outcome expected;
};

using Outcome = ShortcutRecoveryPolicy::Outcome;

} // namespace

// Lets QTest carry the vector in a data column; the macro has to stand outside the namespace.
Q_DECLARE_METATYPE(std::vector<Check>)

class TestShortcutRecoveryPolicy : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void retryWindow_data()
    {
        QTest::addColumn<std::vector<Check>>("checks");
        // Missing permission wins even when the taps are ready and secure input is on.
        QTest::newRow("not granted") << std::vector<Check> {
            {0, false, false, false, Outcome::permissions}, {30, false, true, true, Outcome::permissions}};
        QTest::newRow("ready at once") << std::vector<Check> {{0, true, true, false, Outcome::ready}};
        // The limit is inclusive: 11.9 + 0.1 reaches 12 and gives restart, which then stays.
        QTest::newRow("retrying until 12 s, then restart") << std::vector<Check> {
            {0, true, false, false, Outcome::retrying}, {11.9, true, false, false, Outcome::retrying},
            {0.1, true, false, false, Outcome::restart}, {100, true, false, false, Outcome::restart}};
        // Retrying resumes at 16, so the last step at 27 is only 11 into the new period.
        QTest::newRow("ready ends the retry period")
            << std::vector<Check> {{0, true, false, false, Outcome::retrying}, {8, true, true, false, Outcome::ready},
                   {8, true, false, false, Outcome::retrying}, {11, true, false, false, Outcome::retrying}};
        // The new period starts at 20, and 12 later, at 32, restart is due.
        QTest::newRow("secure input ends the retry period") << std::vector<Check> {
            {0, true, false, false, Outcome::retrying}, {10, true, false, true, Outcome::secureInput},
            {10, true, false, false, Outcome::retrying}, {12, true, false, false, Outcome::restart}};
        // At 16 the first period would have run out; retrying shows that a new one began.
        QTest::newRow("revoked ends the retry period")
            << std::vector<Check> {{0, true, false, false, Outcome::retrying},
                   {11, false, false, false, Outcome::permissions}, {5, true, false, false, Outcome::retrying}};
        QTest::newRow("ready with secure input on") << std::vector<Check> {{0, true, true, true, Outcome::ready}};
    }

    void retryWindow()
    {
        QFETCH(std::vector<Check>, checks);
        ManualClock clock;
        ShortcutRecoveryPolicy policy;
        int step = 0;
        for (const Check& check : checks) {
            clock.advance(check.advance);
            const Outcome outcome = policy.evaluate(check.granted, check.tapsReady, check.secureInput, clock.uptime());
            QVERIFY2(
                outcome == check.expected, qPrintable(QStringLiteral("step %1: %2").arg(step).arg(toString(outcome))));
            // The start time is kept through restart and cleared by every other outcome.
            QCOMPARE(policy.retryStartedAt.has_value(), outcome == Outcome::retrying || outcome == Outcome::restart);
            ++step;
        }
    }
};

QTEST_APPLESS_MAIN(TestShortcutRecoveryPolicy)
#include "TestShortcutRecoveryPolicy.moc"
