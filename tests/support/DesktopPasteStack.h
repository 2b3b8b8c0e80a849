#pragma once

#include "Engine/Insertion/ClipboardPasteInserter.h"
#include "Engine/Insertion/CorrectionProbe.h"
#include "Engine/Insertion/FocusInspector.h"
#include "Engine/Insertion/FocusLedgers.h"
#include "Engine/Insertion/InjectedPasteKeySender.h"
#include "Engine/Insertion/PasteDeliveryVerifier.h"
#include "Platform/Accessibility/AccessibilityAtspi.h"
#include "Platform/Accessibility/FocusAccessibilityAtspi.h"
#include "Platform/Events/KeyInjectorX11.h"
#include "Platform/Foundation/TaskScope.h"
#include "Platform/Pasteboard/PasteboardQt.h"
#include "Platform/Windows/WorkspaceX11.h"

class MainQueue;

// The program's paste path on the real desktop, wired as the application wires it: AT-SPI
// focus, the X11 workspace, both selections and XTest keys, on the system clock. The scope's
// tasks end before anything they use goes.
class DesktopPasteStack
{
public:
    explicit DesktopPasteStack(MainQueue& mainQueue);
    ~DesktopPasteStack();
    DesktopPasteStack(const DesktopPasteStack&) = delete;
    DesktopPasteStack& operator=(const DesktopPasteStack&) = delete;

    // Whether AT-SPI, the X11 workspace and XTest all came up.
    bool isAvailable() const;
    // Inserts from a worker while this thread serves the clipboard, as the program does.
    InsertionOutcome insert(const QString& text, const TextInserter::Hints& hints = {});

    TaskScope tasks;
    AccessibilityAtspi atspi;
    FocusAccessibilityAtspi accessibility;
    WorkspaceX11 workspace;
    PasteboardQt pasteboard;
    PasteboardQt primarySelection;
    KeyInjectorX11 injector;
    InjectedPasteKeySender keys;
    FocusLedgers ledgers;
    TerminalPastes terminals;
    FocusInspector focus;
    PasteDeliveryVerifier verifier;
    CorrectionProbe probe;
    ClipboardPasteInserter inserter;
};
