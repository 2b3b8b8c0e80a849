#pragma once

#include <QString>

#include <unicode/unistr.h>

// Both hold UTF-16, so the text is copied as it is.
icu::UnicodeString toIcu(const QString& text);
QString fromIcu(const icu::UnicodeString& text);
