#pragma once

#include "Platform/Accessibility/FocusAccessibility.h"
#include "Platform/Accessibility/FocusClaim.h"

#include <memory>

class AtspiWorker;

// Focus and text-field reads over AT-SPI2 (libatspi), all on the one AT-SPI worker thread.
// The focused element comes from the focus events the worker listens to, checked against the
// element's current state, with a search of the application's tree when no event names one.
// libatspi's time-out is process-wide, so each read sets its own on the worker and puts the
// library's default back afterwards.
class FocusAccessibilityAtspi final : public FocusAccessibility
{
public:
    explicit FocusAccessibilityAtspi(AtspiWorker& worker);
    ~FocusAccessibilityAtspi() override;
    FocusAccessibilityAtspi(const FocusAccessibilityAtspi&) = delete;
    FocusAccessibilityAtspi& operator=(const FocusAccessibilityAtspi&) = delete;

    bool isAvailable() const override;

    AccessibilityResult<AccessibleElement> focusedElement(qint64 pid, double timeout) override;
    AccessibilityResult<AccessibleElement> systemFocusedElement(double timeout) override;
    AccessibilityResult<AccessibleElement> elementAtPoint(
        QPoint point, std::optional<qint64> pid, double timeout) override;
    // Turns on the desktop's accessibility switch, which browsers keep their trees behind;
    // refused when it is on already.
    AccessibilityError wakeApplication(qint64 pid, double timeout) override;

    AccessibilityResult<qint64> processId(const AccessibleElement& element, double timeout) override;
    AccessibilityResult<QString> role(const AccessibleElement& element, double timeout) override;
    AccessibilityResult<QString> subrole(const AccessibleElement& element, double timeout) override;
    AccessibilityResult<QString> value(const AccessibleElement& element, double timeout) override;
    AccessibilityResult<bool> isValueSettable(const AccessibleElement& element, double timeout) override;
    AccessibilityResult<TextRange> selectedTextRange(const AccessibleElement& element, double timeout) override;
    AccessibilityResult<qint64> numberOfCharacters(const AccessibleElement& element, double timeout) override;
    AccessibilityResult<QStringList> domClassList(const AccessibleElement& element, double timeout) override;
    AccessibilityResult<AccessibleElement> editableAncestor(const AccessibleElement& element, double timeout) override;

    // Every other application on the bus with what it says about the focus; empty when the bus
    // does not answer within `timeout`.
    std::vector<FocusClaim> focusClaims(double timeout);

    struct Tracker;

private:
    template <typename F> auto onWorker(double timeout, F fn) -> decltype(fn());

    AtspiWorker& m_worker;
    std::shared_ptr<Tracker> m_tracker;
};
