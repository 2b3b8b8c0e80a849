// What reaches the account code from outside: a callback link as delivered, the claims of the
// token it carries, a stored session, and the backend's answer (status and body) to a hand-off
// redemption, a renewal and a sign-out. The first byte picks which.
#include "Backend/BackendError.h"
#include "Backend/SupabaseAccountBackend.h"
#include "Backend/UserSession.h"
#include "Fakes/ManualClock.h"
#include "FuzzInput.h"

#include <QJsonDocument>
#include <QJsonObject>

namespace {

// Answers every request with the status and body of the input.
class FuzzedBackendAnswer final : public HttpClient
{
public:
    FuzzedBackendAnswer(int status, QByteArray body)
        : m_status(status)
        , m_body(std::move(body))
    {
    }

    HttpResult send(const HttpRequest&, std::stop_token) const override
    {
        HttpResult result;
        result.response.status = m_status;
        result.response.body = m_body;
        return result;
    }

private:
    int m_status;
    QByteArray m_body;
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 2)
        return 0;
    LogCapture quiet;
    const QByteArray rest = FuzzInput::bytes(data + 2, size - 2);
    const int status = data[1] < 128 ? 200 : 400 + data[1] % 200;
    const FuzzedBackendAnswer http(status, rest);
    ManualClock clock;
    const SupabaseAccountBackend backend({QUrl(QStringLiteral("https://backend.example")), QStringLiteral("key"),
                                             QUrl(QStringLiteral("https://site.example/login"))},
        http, clock);
    UserSession session;
    session.userId = QStringLiteral("user");
    session.accessToken = QStringLiteral("access");
    session.refreshToken = QStringLiteral("refresh");
    try {
        switch (data[0] % 5) {
        case 0: {
            const QString link = QString::fromUtf8(rest);
            backend.handoffCode(link);
            backend.callbackStates(link);
            if (const std::optional<UserSession> signedIn = backend.session(link)) {
                FuzzInput::require(!signedIn->accessToken.isEmpty() && !signedIn->refreshToken.isEmpty());
                SupabaseAccountBackend::jwtClaims(signedIn->accessToken);
            }
            break;
        }
        case 1:
            SupabaseAccountBackend::jwtClaims(QString::fromUtf8(rest));
            break;
        case 2: {
            const QJsonDocument document = QJsonDocument::fromJson(rest);
            if (const std::optional<UserSession> stored = UserSession::fromJson(document.object()))
                FuzzInput::require(UserSession::fromJson(stored->toJson()) == stored);
            break;
        }
        case 3:
            backend.redeemHandoff(QStringLiteral("code"), QStringLiteral("verifier"));
            break;
        default:
            backend.refresh(session);
            backend.signOut(session);
        }
    } catch (const BackendError&) {
    }
    return 0;
}
