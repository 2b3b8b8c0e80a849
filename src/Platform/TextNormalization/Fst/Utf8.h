#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace itn {

// Strict UTF-8 decoding: overlong forms, surrogates and stray bytes make the text unreadable.
std::optional<std::u32string> decodeUtf8(std::string_view bytes);
std::string encodeUtf8(std::u32string_view text);

// Letters, marks and digits.
bool isAlphanumeric(char32_t c);
char32_t lowercased(char32_t c);
std::u32string lowercased(std::u32string_view text);

} // namespace itn
