/*
 * Turns a paste chord into one key with modifier flags and hands it to the injector, whose result
 * is returned unchanged; Shift+Insert sits after the switch so that every path returns.
 */
#include "Engine/Insertion/InjectedPasteKeySender.h"

#include "Platform/Events/KeyInjector.h"
#include "Platform/Events/KeyTable.h"

InjectedPasteKeySender::InjectedPasteKeySender(KeyInjector& injector)
    : m_injector(injector)
{
}

bool InjectedPasteKeySender::post(PasteChord chord)
{
    switch (chord) {
    case PasteChord::ctrlV:
        return m_injector.postChord(VirtualKey::v, KeyTable::controlFlag);
    case PasteChord::ctrlShiftV:
        return m_injector.postChord(VirtualKey::v, KeyTable::controlFlag | KeyTable::shiftFlag);
    case PasteChord::shiftInsert:
        break;
    }
    return m_injector.postChord(VirtualKey::insert, KeyTable::shiftFlag);
}
