#pragma once

#include "Platform/Accessibility/AccessibilityResult.h"
#include "Platform/Accessibility/AccessibleElement.h"

#include <QPoint>
#include <QString>
#include <QStringList>

#include <optional>

// Reads of focused elements and text fields in other programs, for the paste and its checks.
// Each read waits at most `timeout` seconds for the other program, then answers
// cannotComplete. Roles and subroles use one vocabulary on every desktop: "AXTextField",
// "AXTextArea", "AXComboBox", "AXButton", ..., and the subrole "AXSecureTextField" for password
// fields. Calls block; make them off the main thread.
class FocusAccessibility
{
public:
    virtual ~FocusAccessibility() = default;

    // Whether the accessibility bus can be reached.
    virtual bool isAvailable() const = 0;

    // The element with keyboard focus in the application of this process: noValue when the
    // application reports none (or is not on the accessibility bus).
    virtual AccessibilityResult<AccessibleElement> focusedElement(qint64 pid, double timeout) = 0;
    // The element with keyboard focus on the whole desktop.
    virtual AccessibilityResult<AccessibleElement> systemFocusedElement(double timeout) = 0;
    // The deepest element under a point in the display's device pixels. With `pid`, only that
    // process's windows are searched: the bus knows nothing of how windows are stacked, so the
    // caller names the application whose window is on top there.
    virtual AccessibilityResult<AccessibleElement> elementAtPoint(
        QPoint point, std::optional<qint64> pid, double timeout)
        = 0;
    // Asks an application that keeps its accessibility tree asleep to build it; success when
    // the application accepted.
    virtual AccessibilityError wakeApplication(qint64 pid, double timeout) = 0;

    // The process that shows the element.
    virtual AccessibilityResult<qint64> processId(const AccessibleElement& element, double timeout) = 0;
    virtual AccessibilityResult<QString> role(const AccessibleElement& element, double timeout) = 0;
    // "AXSecureTextField" for a password field; noValue only when the element answered that it is
    // none.
    virtual AccessibilityResult<QString> subrole(const AccessibleElement& element, double timeout) = 0;
    // The element's text; success without a value when its value is no text.
    virtual AccessibilityResult<QString> value(const AccessibleElement& element, double timeout) = 0;
    // Whether the value can be set (the element takes typing).
    virtual AccessibilityResult<bool> isValueSettable(const AccessibleElement& element, double timeout) = 0;
    // The selection, or the caret as an empty range.
    virtual AccessibilityResult<TextRange> selectedTextRange(const AccessibleElement& element, double timeout) = 0;
    // The length of the element's text in UTF-16 units, without reading the text.
    virtual AccessibilityResult<qint64> numberOfCharacters(const AccessibleElement& element, double timeout) = 0;
    // The class names of a web page's element; attributeUnsupported for elements of native
    // toolkits.
    virtual AccessibilityResult<QStringList> domClassList(const AccessibleElement& element, double timeout) = 0;
    // The nearest editable element that holds a web page's element (the element itself when it is
    // editable): noValue inside no text field; attributeUnsupported for native toolkits.
    virtual AccessibilityResult<AccessibleElement> editableAncestor(const AccessibleElement& element, double timeout)
        = 0;
};
