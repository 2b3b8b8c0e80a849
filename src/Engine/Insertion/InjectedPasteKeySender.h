#pragma once

#include "Engine/Insertion/PasteKeySender.h"

class KeyInjector;

// The paste chord typed through the desktop's key injection: V (the stored key code of its
// position on the ANSI layout) with Ctrl, and with Shift as well for terminal emulators;
// Shift+Insert for the terminals that paste only the PRIMARY selection.
class InjectedPasteKeySender final : public PasteKeySender
{
public:
    explicit InjectedPasteKeySender(KeyInjector& injector);

    bool post(PasteChord chord) override;

private:
    KeyInjector& m_injector;
};
