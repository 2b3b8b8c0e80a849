#include "Engine/Insertion/InjectedPasteKeySender.h"

#include "Platform/Events/KeyInjector.h"
#include "Platform/Events/KeyTable.h"

namespace {

constexpr qint64 vKeyCode = 9;
// The Help key of the stored form, which is Insert on PC keyboards.
constexpr qint64 insertKeyCode = 114;

} // namespace

InjectedPasteKeySender::InjectedPasteKeySender(KeyInjector& injector)
    : m_injector(injector)
{
}

bool InjectedPasteKeySender::post(PasteChord chord)
{
    switch (chord) {
    case PasteChord::ctrlV:
        return m_injector.postChord(vKeyCode, KeyTable::controlFlag);
    case PasteChord::ctrlShiftV:
        return m_injector.postChord(vKeyCode, KeyTable::controlFlag | KeyTable::shiftFlag);
    case PasteChord::shiftInsert:
        break;
    }
    return m_injector.postChord(insertKeyCode, KeyTable::shiftFlag);
}
