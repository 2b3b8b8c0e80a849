#pragma once

#include "Backend/BackendConfig.h"
#include "Engine/Transcription/CloudTranscription.h"
#include "Platform/Foundation/Error.h"
#include "Platform/Http/HttpClient.h"

#include <QByteArray>

class AccessTokenSource;

// Sends one recording, as a 16-bit mono WAV file, to the backend's transcription function.
// Used only in fast mode, which the application never enters.
class CloudRescueClient final : public CloudTranscription
{
public:
    // A refusal of the service, or a recording it must not be sent; description() is the message.
    class RescueError : public MirvaneError
    {
    public:
        using MirvaneError::MirvaneError;
    };

    // The request never completed: no connection, a time-out. (A cancelled request throws
    // CancelledError.)
    class TransportError : public MirvaneError
    {
    public:
        using MirvaneError::MirvaneError;
    };

    static constexpr qsizetype kMaximumFileBytes = 20 * 1024 * 1024;
    static constexpr double kTimeoutSeconds = 12.0;

    // Of the backend's configuration only the base URL and the client API key are used.
    CloudRescueClient(AccessTokenSource& account, BackendConfig config, const HttpClient& http);

    // Blocking, on a worker; the calling task's cancellation cancels the request.
    QString transcribe(const AudioSamples& samples, double sampleRate) override;

    // The canonical 44-byte header and one signed 16-bit little-endian integer per sample.
    static QByteArray wav16BitMono(const AudioSamples& samples, quint32 sampleRate);

private:
    AccessTokenSource& m_account;
    BackendConfig m_config;
    const HttpClient& m_http;
};
