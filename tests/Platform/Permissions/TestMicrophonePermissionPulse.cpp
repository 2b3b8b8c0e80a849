#include "Platform/Permissions/MicrophonePermissionPulse.h"
#include "support/SoundTestMain.h"

#include <QAudioDevice>
#include <QCoreApplication>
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

    // Qt 6.4 runs posted events inside the audio source's destructor; one that asks for the
    // status again on the same thread (the application model built by a late portal answer)
    // must get an answer, not wait on itself.
    void probeThatRunsEventsMayBeAskedAgain()
    {
        if (!expectGranted())
            QSKIP("needs the test session's sound server");
        int opens = 0;
        std::optional<MicrophoneAuthorization> nested;
        MicrophonePermissionPulse* self = nullptr;
        MicrophonePermissionPulse microphone([&](const QAudioDevice& device) {
            if (++opens == 1) {
                QMetaObject::invokeMethod(
                    QCoreApplication::instance(), [&] { nested = self->status(); }, Qt::QueuedConnection);
            }
            const bool opened = MicrophonePermissionPulse::opensForRecording(device);
            QCoreApplication::processEvents();
            return opened;
        });
        self = &microphone;
        QCOMPARE(microphone.status(), MicrophoneAuthorization::authorized);
        QCOMPARE(nested, std::optional(MicrophoneAuthorization::authorized));
        QCOMPARE(opens, 2);
        QCOMPARE(microphone.status(), MicrophoneAuthorization::authorized);
        QCOMPARE(opens, 2);
    }
};

MIRVANE_SOUND_GUILESS_TEST_MAIN(TestMicrophonePermissionPulse)
#include "TestMicrophonePermissionPulse.moc"
