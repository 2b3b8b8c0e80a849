#pragma once

#include <QString>

#include <optional>

// Reads of MIRVANE_* environment variables. Callers decide whether to cache.
namespace Environment {

// The variable's text, absent when unset.
std::optional<QString> text(const char* name);
// A number only when the whole text parses as one ("1.5", "-2", "1e3"), with a point for the
// decimal mark whatever the user's locale; absent otherwise.
std::optional<double> number(const char* name);
// The same rule for a text that did not come from the environment.
std::optional<double> parseNumber(const QString& text);
// On/off switch words, in any letter case: "1", "true", "yes", "on" are on; "0", "false", "no",
// "off" are off; anything else (or unset) is absent.
std::optional<bool> flag(const char* name);
// The same words in a given text (absent: the variable is unset).
std::optional<bool> parseFlag(const std::optional<QString>& text);

} // namespace Environment
