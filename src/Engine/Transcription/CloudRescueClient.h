#pragma once

#include "Engine/Transcription/CloudTranscription.h"
#include "Platform/Foundation/Error.h"
#include "Platform/Http/HttpClient.h"

#include <QByteArray>
#include <QUrl>

class AccessTokenSource;

// Sends one recording, as a 16-bit mono WAV file, to the backend's transcription function.
// Used only in fast mode, which the application never enters.
class CloudRescueClient final : public CloudTranscription
{
public:
    // The backend's address and client API key.
    struct Config
    {
        QUrl baseUrl;
        QString apiKey;
    };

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

    CloudRescueClient(AccessTokenSource& account, Config config, const HttpClient& http);

    // Blocking, on a worker; the calling task's cancellation cancels the request.
    QString transcribe(const AudioSamples& samples, double sampleRate) override;

    // The canonical 44-byte header and one signed 16-bit little-endian integer per sample.
    static QByteArray wav16BitMono(const AudioSamples& samples, quint32 sampleRate);

private:
    AccessTokenSource& m_account;
    Config m_config;
    const HttpClient& m_http;
};
