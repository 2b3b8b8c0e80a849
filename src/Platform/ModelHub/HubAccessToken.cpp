/*
 * Chooses between the environment's token and the keyring's, and remembers the keyring's answer
 * under m_mutex. store() checks the text, changes the keyring and only then updates the cache, so
 * a failed write leaves the cached answer as it was.
 */
#include "Platform/ModelHub/HubAccessToken.h"

#include "Platform/ModelHub/HubDownload.h"

HubAccessToken::HubAccessToken(Keychain& keychain, const std::optional<QString>& environmentToken)
    : m_item(keychain, QStringLiteral("app.mirvane.modelhub"), QStringLiteral("access-token"))
    , m_environment(environmentToken.value_or(QString()).trimmed().toUtf8())
{
}

std::optional<QByteArray> HubAccessToken::stored() const
{
    std::lock_guard lock(m_mutex);
    if (!m_cached) {
        const KeychainRead read = m_item.read();
        // A keyring that could not be asked is asked again next time.
        if (read.isUnavailable())
            return std::nullopt;
        // An empty array records that the keyring gave no token; an unset m_cached means that it
        // still has to be asked.
        m_cached = read.isFound() ? read.data : QByteArray();
    }
    return m_cached;
}

QByteArray HubAccessToken::current() const
{
    return isFromEnvironment() ? m_environment : stored().value_or(QByteArray());
}

bool HubAccessToken::isStored() const
{
    return !stored().value_or(QByteArray()).isEmpty();
}

bool HubAccessToken::store(const QByteArray& token, QString* error)
{
    const QByteArray trimmed = token.trimmed();
    if (!trimmed.isEmpty() && !HubDownload::isUsableToken(trimmed)) {
        if (error)
            *error = QStringLiteral("That is no access token: a token is letters, digits and . _ ~ + / = -.");
        return false;
    }
    const bool done = trimmed.isEmpty() ? m_item.remove(error) : m_item.write(trimmed, error);
    if (done) {
        std::lock_guard lock(m_mutex);
        m_cached = trimmed;
    }
    return done;
}
