#pragma once

#include <QMimeData>

#include <memory>

class PasteboardTextProvider;

// Clipboard data whose plain text is asked of its provider only when a reader wants it.
class PromisedTextMimeData final : public QMimeData
{
public:
    PromisedTextMimeData(std::shared_ptr<PasteboardTextProvider> provider, bool secret);

    // A format of its own, by which the compositor's offer of this text is told from another's.
    static QString markMimeType();

    bool hasFormat(const QString& mimeType) const override;
    QStringList formats() const override;

protected:
    QVariant retrieveData(const QString& mimeType, QMetaType type) const override;

private:
    std::shared_ptr<PasteboardTextProvider> m_provider;
    bool m_secret;
};
