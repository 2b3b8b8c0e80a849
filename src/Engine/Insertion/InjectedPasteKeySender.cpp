#include "Engine/Insertion/InjectedPasteKeySender.h"

#include "Platform/Events/KeyInjector.h"
#include "Platform/Events/KeyTable.h"

namespace {

constexpr qint64 vKeyCode = 9;

} // namespace

InjectedPasteKeySender::InjectedPasteKeySender(KeyInjector& injector)
    : m_injector(injector)
{
}

bool InjectedPasteKeySender::post(PasteChord chord)
{
    quint64 flags = KeyTable::controlFlag;
    if (chord == PasteChord::ctrlShiftV)
        flags |= KeyTable::shiftFlag;
    return m_injector.postChord(vKeyCode, flags);
}
