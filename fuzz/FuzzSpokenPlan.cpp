// The spoken or typed day plan, and the typed times and lengths: any text, any day start.
#include "Engine/Day/BlockPhrase.h"
#include "FuzzInput.h"
#include "Platform/Foundation/Text.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;
    const int dayStartHour = data[0] % 24;
    const QString text = QString::fromUtf8(FuzzInput::bytes(data + 1, size - 1));
    BlockPhrase::time(text);
    BlockPhrase::duration(text);
    for (const BlockPhrase::Draft& draft : BlockPhrase::blocks(text, dayStartHour)) {
        FuzzInput::require(draft.duration >= 5 && draft.duration <= 600);
        FuzzInput::require(Text::graphemeCount(draft.title) <= 80);
        FuzzInput::require(draft.start.has_value() || !draft.title.isEmpty());
    }
    return 0;
}
