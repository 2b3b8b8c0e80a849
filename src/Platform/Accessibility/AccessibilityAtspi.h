#pragma once

#include "Platform/Accessibility/Accessibility.h"
#include "Platform/Accessibility/AtspiWorker.h"

// Accessibility over AT-SPI2 (libatspi). Every call runs on its worker thread; the calling
// thread waits for the answer.
class AccessibilityAtspi final : public Accessibility
{
public:
    AccessibilityAtspi() = default;

    bool isAvailable() const override;
    AccessibilityText activeDocumentUrl(qint64 pid) override;

    AtspiWorker& worker() { return m_worker; }

private:
    AtspiWorker m_worker;
};
