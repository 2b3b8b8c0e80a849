#include "Platform/Permissions/MicrophonePermissionPulse.h"
#include "support/SoundTestMain.h"

#include <QAudioDevice>
#include <QtTest>

namespace {

// Granted in the desktop session; its run without a sound server says "denied".
bool expectGranted()
{
    return qEnvironmentVariable("MIRVANE_TEST_EXPECT_MIC") != QLatin1String("denied");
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
        QCOMPARE(opens, 3);
    }
};

MIRVANE_SOUND_GUILESS_TEST_MAIN(TestMicrophonePermissionPulse)
#include "TestMicrophonePermissionPulse.moc"
