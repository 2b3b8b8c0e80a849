#pragma once

#include "Engine/Insertion/AccessibilityBudget.h"
#include "Engine/Insertion/PasteChord.h"
#include "Platform/Accessibility/AccessibilityError.h"
#include "Platform/Accessibility/AccessibleElement.h"

#include <QPoint>
#include <QString>

#include <optional>

class Clock;
class FocusAccessibility;
class FocusLedgers;
class MainQueue;
class Workspace;

// Which element has keyboard focus in the frontmost application, and whether it takes text.
// Every paste starts with its answer; the notes bubble asks it about the element under a point.
class FocusInspector
{
public:
    // NOTE: the case names appear in log lines.
    enum class Target {
        editable,
        noEditable,
        unknown,
    };

    struct Inspection
    {
        Target target = Target::unknown;
        // The focused element, when one was obtained.
        std::optional<AccessibleElement> focused;
        // The frontmost application's name and desktop-entry id, "?" when it has none.
        QString appName = QStringLiteral("?");
        QString bundleID = QStringLiteral("?");
        // The class name of the application's window, empty when it has none.
        QString windowClass;
        // The application is a terminal emulator: its desktop entry or its focused element's
        // role says so, or its window is of an X terminal.
        bool terminal = false;
        std::optional<QString> subrole;
        // Absent when no application is in front.
        std::optional<qint64> pid;
        // The application reports no focused element at all, even after the wake.
        bool unaimed = false;
        // The application is on the accessibility bus but did not say in time whether its
        // focused element is a password field.
        bool secureFieldUnanswered = false;

        // A password field: never read, never pasted into.
        bool isSecureField() const;
        PasteTarget pasteTarget() const;
        PasteChord pasteChord() const;
    };

    static constexpr double messagingTimeout = 0.5;
    // The accessibility time a paste spends before its key goes out on everything but the
    // password question: the inspection and the delivery snapshot together.
    static constexpr double inspectionBudget = 0.1;
    // The time the two reads that tell a password field (the focused element, its marking)
    // have together, whatever is left of the budget: a slow answer delays the paste, a missing
    // one stops it. A loaded machine's editor took over 0.5 s for one of them.
    static constexpr double secureFieldBudget = 3.0;

    // Whether the tree of an application that shows no focused element is woken. The wake
    // switches the desktop's accessibility on, which makes this program set up its shortcuts
    // again: never while a key is held, or its release is lost.
    enum class Wake {
        allowed,
        never,
    };

    FocusInspector(FocusAccessibility& accessibility, Workspace& workspace, MainQueue& mainQueue, Clock& clock,
        FocusLedgers& ledgers);

    static QString targetName(Target target);
    static bool isEditableRole(const QString& role);
    static bool isNonTextRole(const QString& role);

    // Reads the frontmost application on the main thread and asks accessibility about its
    // focused element, within `budget` (a read that the budget cuts short leaves the target
    // unknown), and whether it is a password field, within at least the secure-field budget.
    // Blocks; call it off the main thread.
    Inspection inspectFocused(const AccessibilityBudget& budget, Wake wake = Wake::allowed);
    Inspection inspectFocused();

    // Whether an editable field lies under a point given in the display's device pixels; this
    // program's own windows never count. With `owner`, only the elements of that process count
    // (the one whose window is on top there). Blocks for at most the accessibility time-out.
    bool hasEditableField(QPoint devicePoint, std::optional<qint64> owner = std::nullopt);
    // A point in Qt's logical pixels as the display's device pixels, which accessibility uses.
    // Needs the QGuiApplication.
    static QPoint devicePoint(QPoint logicalPoint);

    // The diagnostic after a paste into an application that reported no focused element:
    // looks twice more (300 ms apart) and logs what it finds. True when the application has
    // published a focused element before in this run but still shows none. Blocks.
    bool stillUnaimed(qint64 pid, const QString& appName, const QString& bundleID, PasteChord chord);

private:
    struct Found
    {
        AccessibilityError error = AccessibilityError::success;
        std::optional<AccessibleElement> element;
    };

    Target classify(
        const AccessibleElement& element, const std::optional<QString>& role, const AccessibilityBudget& budget);
    std::optional<QString> copyRole(const AccessibleElement& element, double timeout);
    bool isStringValuedSettable(const AccessibleElement& element, const AccessibilityBudget& budget);
    Found wakeAccessibilityTree(qint64 pid, const QString& appName, const AccessibilityBudget& budget);
    void logAim(qint64 pid, const QString& appName);
    int millisecondsSince(double start) const;

    FocusAccessibility& m_accessibility;
    Workspace& m_workspace;
    MainQueue& m_mainQueue;
    Clock& m_clock;
    FocusLedgers& m_ledgers;
};
