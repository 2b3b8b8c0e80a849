#pragma once

#include <QString>

#include <optional>

// What an accessibility query found: a value, nothing, or an error the other side reported.
struct AccessibilityText
{
    std::optional<QString> value;
    // The reason the query failed, when it did (nothing found is not a failure).
    std::optional<QString> error;

    bool operator==(const AccessibilityText&) const = default;
};

// Reads other applications' user interface through the desktop's accessibility API. Calls
// block until the answer is in; call them off the main thread.
class Accessibility
{
public:
    virtual ~Accessibility() = default;

    // Whether the accessibility bus can be reached.
    virtual bool isAvailable() const = 0;
    // The address of the web document shown in the active window of the application with
    // this process id (a browser's active tab); no value when it shows none.
    virtual AccessibilityText activeDocumentUrl(qint64 pid) = 0;
};
