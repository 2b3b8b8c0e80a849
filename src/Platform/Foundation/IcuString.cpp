/*
 * Copies UTF-16 between Qt and ICU strings, with explicit lengths so that embedded nulls survive.
 */
#include "Platform/Foundation/IcuString.h"

icu::UnicodeString toIcu(const QString& text)
{
    return icu::UnicodeString(reinterpret_cast<const UChar*>(text.utf16()), text.size());
}

QString fromIcu(const icu::UnicodeString& text)
{
    return QString(reinterpret_cast<const QChar*>(text.getBuffer()), text.length());
}
