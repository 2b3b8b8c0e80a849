#pragma once

#include <QByteArray>
#include <QString>

// The clipboard format through which password managers tell clipboard managers (Klipper,
// GPaste, CopyQ, clipman) to keep a copied text out of their history.
namespace PasswordManagerHint {

inline QString mimeType()
{
    return QStringLiteral("x-kde-passwordManagerHint");
}

inline QByteArray secret()
{
    return QByteArrayLiteral("secret");
}

} // namespace PasswordManagerHint
