#include "Permissions/MicrophonePermissionPulse.h"

#include <QtTest>

class TestMicrophonePermissionPulse : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Run with the test session's virtual microphone, and without a sound server.
    void statusFollowsTheSoundServer()
    {
        const bool expectGranted = qEnvironmentVariable("MIRVANE_TEST_EXPECT_MIC") == QLatin1String("granted");
        MicrophonePermissionPulse microphone;
        QCOMPARE(
            microphone.status(), expectGranted ? MicrophoneAuthorization::authorized : MicrophoneAuthorization::denied);
        bool answer = !expectGranted;
        microphone.requestAccess([&](bool granted) { answer = granted; });
        QCOMPARE(answer, expectGranted);
    }
};

QTEST_GUILESS_MAIN(TestMicrophonePermissionPulse)
#include "TestMicrophonePermissionPulse.moc"
