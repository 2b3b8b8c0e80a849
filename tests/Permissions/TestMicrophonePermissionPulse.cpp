/*
 * Checks a microphone permission against a real sound server, or against none, with an environment
 * variable saying which answer to expect. The second test wraps the real opening check in a lambda
 * that counts its calls and can refuse, so the count shows when status() opened the source and
 * when it reused an earlier answer. It then switches the default source through pactl and puts the
 * old one back.
 */
#include "Permissions/MicrophonePermissionPulse.h"

#include <QAudioDevice>
#include <QMediaDevices>
#include <QProcess>
#include <QtTest>

namespace {

bool expectGranted()
{
    return qEnvironmentVariable("MIRVANE_TEST_EXPECT_MIC") == QLatin1String("granted");
}

// Runs pactl against the test session's sound server; its output, or none when it failed.
std::optional<QString> pactl(const QStringList& arguments)
{
    QProcess process;
    process.start(QStringLiteral("pactl"), arguments);
    // waitForFinished() is also false when pactl could not be started or outlasts the default 30
    // seconds.
    if (!process.waitForFinished() || process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0)
        return std::nullopt;
    return QString::fromUtf8(process.readAllStandardOutput()).trimmed();
}

} // namespace

class TestMicrophonePermissionPulse : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Run with the test session's virtual microphone, and without a sound server.
    void statusFollowsTheSoundServer()
    {
        MicrophonePermissionPulse microphone;
        QCOMPARE(microphone.status(),
            expectGranted() ? MicrophoneAuthorization::authorized : MicrophoneAuthorization::denied);
        // Starts as the opposite of the expected answer, so the comparison fails unless the
        // callback runs before requestAccess() returns.
        bool answer = !expectGranted();
        microphone.requestAccess([&](bool granted) { answer = granted; });
        QCOMPARE(answer, expectGranted());
    }

    void sourceIsOpenedOnlyWhenTheAnswerCanChange()
    {
        if (!expectGranted())
            QSKIP("needs the test session's sound server");
        int opens = 0;
        bool serverAllows = false;
        MicrophonePermissionPulse microphone([&](const QAudioDevice& device) {
            ++opens;
            return serverAllows && MicrophonePermissionPulse::opensForRecording(device);
        });

        // A denial is checked again on every call.
        QCOMPARE(microphone.status(), MicrophoneAuthorization::denied);
        QCOMPARE(microphone.status(), MicrophoneAuthorization::denied);
        QCOMPARE(opens, 2);

        serverAllows = true;
        for (int call = 0; call < 3; ++call)
            QCOMPARE(microphone.status(), MicrophoneAuthorization::authorized);
        bool answer = false;
        microphone.requestAccess([&](bool granted) { answer = granted; });
        QVERIFY(answer);
        // Two opens for the denials plus one for the first grant: the later status calls and the
        // access request reuse that grant.
        QCOMPARE(opens, 3);

        // Another default source is opened once.
        const QByteArray before = QMediaDevices::defaultAudioInput().id();
        const auto module = pactl({QStringLiteral("load-module"), QStringLiteral("module-null-source"),
            QStringLiteral("source_name=mirvane_second_mic")});
        QVERIFY(module);
        // Made only once the load succeeded, because it dereferences module. It also runs when a
        // later check returns early.
        const auto cleanup = qScopeGuard([&] {
            pactl({QStringLiteral("set-default-source"), QString::fromUtf8(before)});
            pactl({QStringLiteral("unload-module"), *module});
        });
        QVERIFY(pactl({QStringLiteral("set-default-source"), QStringLiteral("mirvane_second_mic")}));
        // The new default reaches Qt asynchronously, so this polls while events are processed.
        QTRY_COMPARE(QMediaDevices::defaultAudioInput().id(), QByteArray("mirvane_second_mic"));
        QCOMPARE(microphone.status(), MicrophoneAuthorization::authorized);
        QCOMPARE(microphone.status(), MicrophoneAuthorization::authorized);
        QCOMPARE(opens, 4);
    }
};

QTEST_GUILESS_MAIN(TestMicrophonePermissionPulse)
#include "TestMicrophonePermissionPulse.moc"
