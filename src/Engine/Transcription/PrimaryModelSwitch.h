#pragma once

#include "Platform/Foundation/RuntimeSettings.h"

#include <QMetaObject>

#include <memory>

class ModelDownloads;
class SwitchableTranscriber;
class UserDefaults;
class WhisperTranscriber;

// Puts the primary model chosen in Settings to work at once: one that is here loads now (a
// dictation already being decoded finishes on the old one); one that is not downloads first,
// and takes over when it has landed whole, the old one hearing until then. While
// MIRVANE_MAIN_MODEL or MIRVANE_WHISPER_MODEL is set, it chooses, and a choice changes nothing.
class PrimaryModelSwitch
{
public:
    PrimaryModelSwitch(SwitchableTranscriber& transcriber, WhisperTranscriber& whisper, ModelDownloads* downloads,
        UserDefaults& defaults, RuntimeSettings runtime);
    ~PrimaryModelSwitch();
    PrimaryModelSwitch(const PrimaryModelSwitch&) = delete;
    PrimaryModelSwitch& operator=(const PrimaryModelSwitch&) = delete;

private:
    struct Shared;

    std::shared_ptr<Shared> m_shared;
    QMetaObject::Connection m_connection;
};
