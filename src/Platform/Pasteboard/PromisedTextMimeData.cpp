/*
 * Offers text on the clipboard without holding it: listing or testing formats leaves the provider
 * alone, and only retrieving plain text calls it, anew for each retrieval. The provider must not
 * be null, as it is used unchecked.
 */
#include "Platform/Pasteboard/PromisedTextMimeData.h"

#include "Platform/Pasteboard/PasswordManagerHint.h"
#include "Platform/Pasteboard/Pasteboard.h"

namespace {

bool isPlainText(const QString& mimeType)
{
    return mimeType == QLatin1String("text/plain") || mimeType == QLatin1String("text/plain;charset=utf-8");
}

} // namespace

PromisedTextMimeData::PromisedTextMimeData(std::shared_ptr<PasteboardTextProvider> provider, bool secret)
    : m_provider(std::move(provider))
    , m_secret(secret)
{
}

bool PromisedTextMimeData::hasFormat(const QString& mimeType) const
{
    // Answered from the list, so the mark and the secret hint are found without producing any
    // data.
    return formats().contains(mimeType);
}

QString PromisedTextMimeData::markMimeType()
{
    return QStringLiteral("application/x-mirvane-dictation");
}

QStringList PromisedTextMimeData::formats() const
{
    QStringList list {QStringLiteral("text/plain"), markMimeType()};
    if (m_secret)
        list.append(PasswordManagerHint::mimeType());
    return list;
}

QVariant PromisedTextMimeData::retrieveData(const QString& mimeType, QMetaType type) const
{
    if (isPlainText(mimeType)) {
        const QString text = m_provider->provideText();
        // Readers of raw bytes get UTF-8; for other requested types the QString is returned for Qt
        // to convert.
        if (type.id() == QMetaType::QByteArray)
            return text.toUtf8();
        return text;
    }
    if (m_secret && mimeType == PasswordManagerHint::mimeType())
        return PasswordManagerHint::secret();
    // PasteboardQt's bridge looks for the format's name only, not this value.
    if (mimeType == markMimeType())
        return QByteArray("1");
    return {};
}
