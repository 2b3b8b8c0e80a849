/*
 * Reads the stored identifier at most once per object, behind a once_flag that makes concurrent
 * first callers wait, and otherwise settles on a new UUID.
 */
#include "Telemetry/InstallIdentity.h"

#include "Platform/Foundation/Log.h"

#include <QStringDecoder>
#include <QUuid>

InstallIdentity::InstallIdentity(Keychain& keychain)
    : m_item(keychain, QStringLiteral("app.mirvane.telemetry"), QStringLiteral("install-id"))
{
}

QString InstallIdentity::current() const
{
    std::call_once(m_once, [this] {
        const KeychainRead stored = m_item.read();
        if (stored.isFound() && !stored.data.isEmpty()) {
            QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
            const QString text = decoder.decode(stored.data);
            // Bytes that are not valid UTF-8 count as no identifier, so a new one is written over
            // them below.
            if (!decoder.hasError()) {
                m_value = text;
                return;
            }
        }
        m_value = QUuid::createUuid().toString(QUuid::WithoutBraces).toLower();
        if (stored.isUnavailable())
            mlog(QStringLiteral("⚠︎ keychain unavailable — install id not stored this run"));
        else
            m_item.write(m_value.toUtf8());
    });
    return m_value;
}
