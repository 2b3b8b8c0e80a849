/*
 * Sums an id's text into an index and picks the paper with it.
 */
#include "UI/Pages/Notes/NotePaper.h"

#include "UI/Theme/Theme.h"

#include <array>

namespace NotePaper {

int variation(const QUuid& id)
{
    const QByteArray text = id.toString(QUuid::WithoutBraces).toUpper().toUtf8();
    int sum = 0;
    // The sum stays in 0...3: bytes 49 and 65 give 1, then 66 % 4 = 2.
    for (const char byte : text)
        sum = (sum + static_cast<unsigned char>(byte)) % 4;
    return sum;
}

ThemeColor color(const QUuid& id)
{
    static constexpr std::array papers {Theme::goldWash, Theme::orangeWash, Theme::surfaceRaised, Theme::lilacWash};
    return papers[std::size_t(variation(id))];
}

} // namespace NotePaper
