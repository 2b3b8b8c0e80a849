/*
 * Turns a recording into a WAV file in memory, posts it to the backend and reads the transcript
 * from the JSON reply. An empty or oversized recording ends the call before a token is asked for
 * or anything is sent. Afterwards the outcome is sorted in order: cancellation, transport failure,
 * then what the service answered.
 */
#include "Engine/Transcription/CloudRescueClient.h"

#include "Engine/Transcription/AccessTokenSource.h"
#include "Platform/AudioDevice/Pcm16.h"
#include "Platform/Foundation/Log.h"
#include "Platform/Foundation/Task.h"
#include "Platform/Foundation/Text.h"

#include <QElapsedTimer>
#include <QJsonDocument>
#include <QJsonObject>

#include <algorithm>
#include <optional>

namespace {

// Lowest byte first, whatever the host's own order: 16000 is 0x3E80 and becomes 80 3E 00 00 with
// size 4.
void appendLittleEndian(QByteArray& bytes, quint32 value, int size)
{
    for (int i = 0; i < size; ++i)
        bytes.append(char((value >> (8 * i)) & 0xff));
}

struct RescueReply
{
    // Unset when the key is missing or null, which differs from a present but empty string.
    std::optional<QString> text;
    std::optional<QString> error;
};

// A listed key whose value is neither a string nor null makes the whole body undecodable.
std::optional<RescueReply> decodeReply(const QByteArray& body)
{
    const QJsonDocument document = QJsonDocument::fromJson(body);
    if (!document.isObject())
        return std::nullopt;
    const QJsonObject object = document.object();
    RescueReply reply;
    // Pointers to the fields let one loop apply the same type rule to both keys.
    for (const auto& [key, field] :
        {std::pair {QStringLiteral("text"), &reply.text}, std::pair {QStringLiteral("error"), &reply.error}}) {
        const QJsonValue value = object.value(key);
        if (value.isString())
            *field = value.toString();
        else if (!value.isUndefined() && !value.isNull())
            return std::nullopt;
    }
    return reply;
}

} // namespace

CloudRescueClient::CloudRescueClient(AccessTokenSource& account, BackendConfig config, const HttpClient& http)
    : m_account(account)
    , m_config(std::move(config))
    , m_http(http)
{
}

QByteArray CloudRescueClient::wav16BitMono(const AudioSamples& samples, quint32 sampleRate)
{
    // Two bytes per sample: one second at 16000 Hz makes 32000 bytes of data and a file of 32044.
    const quint32 dataSize = quint32(samples.size() * 2);
    QByteArray wav;
    wav.reserve(qsizetype(44 + samples.size() * 2));
    wav.append("RIFF");
    // The RIFF size leaves out the first 8 bytes of the file, hence 36 and not 44.
    appendLittleEndian(wav, 36 + dataSize, 4);
    wav.append("WAVEfmt ");
    // The format chunk is 16 bytes long and declares PCM (1) with one channel.
    appendLittleEndian(wav, 16, 4);
    appendLittleEndian(wav, 1, 2);
    appendLittleEndian(wav, 1, 2);
    appendLittleEndian(wav, sampleRate, 4);
    // Bytes per second, bytes per frame and bits per sample; at 16000 Hz these are 32000, 2 and
    // 16.
    appendLittleEndian(wav, sampleRate * 2, 4);
    appendLittleEndian(wav, 2, 2);
    appendLittleEndian(wav, 16, 2);
    wav.append("data");
    appendLittleEndian(wav, dataSize, 4);
    for (const float sample : samples) {
        // The cast keeps the two's complement bits, so -1 is written as FF FF.
        appendLittleEndian(wav, quint16(pcm16Of(sample)), 2);
    }
    return wav;
}

QString CloudRescueClient::transcribe(const AudioSamples& samples, double sampleRate)
{
    if (samples.empty())
        return {};
    const QByteArray wav = wav16BitMono(samples, quint32(sampleRate));
    // At 16000 Hz the limit of 20971520 bytes is reached after about 655 seconds.
    if (wav.size() > kMaximumFileBytes)
        throw RescueError(QStringLiteral("recording too long for cloud rescue"));
    // Asked for only once the recording is known to be sendable, since this may block to renew the
    // session.
    const QString token = m_account.validAccessToken();

    HttpRequest request;
    request.method = "POST";
    request.url = m_config.endpoint(QStringLiteral("functions/v1/transcribe"));
    request.timeoutSeconds = kTimeoutSeconds;
    request.headers = {{"apikey", m_config.apiKey.toUtf8()}, {"Authorization", "Bearer " + token.toUtf8()},
        {"Content-Type", "audio/wav"}};
    request.body = wav;
    QElapsedTimer elapsed;
    elapsed.start();
    const HttpResult result = m_http.send(request, CurrentTask::stopToken());
    // Tested before the general failure, so that a cancelled request is not reported as a
    // transport error.
    if (result.failure == HttpFailure::cancelled)
        throw CancelledError();
    if (!result.ok())
        throw TransportError(result.message);
    if (result.response.status <= 0)
        throw RescueError(QStringLiteral("malformed response"));

    const std::optional<RescueReply> reply = decodeReply(result.response.body);
    // An empty text still counts as an answer; a 200 reply without any text falls through to the
    // errors below.
    if (result.response.status == 200 && reply && reply->text) {
        mlog(QStringLiteral("🛟 cloud transcription %1s audio → %2 chars in %3s")
                 .arg(double(samples.size()) / sampleRate, 0, 'f', 1)
                 .arg(Text::graphemeCount(*reply->text))
                 .arg(double(elapsed.nsecsElapsed()) / 1e9, 0, 'f', 2));
        return Text::trimmedWhitespaceAndNewlines(*reply->text);
    }
    // The service's own message is preferred to the bare status code, whatever that status is.
    if (reply && reply->error)
        throw RescueError(*reply->error);
    throw RescueError(QStringLiteral("HTTP %1").arg(result.response.status));
}
