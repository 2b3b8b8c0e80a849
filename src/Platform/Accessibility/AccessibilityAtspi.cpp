/*
 * Finds the address of the web page an application shows by walking its accessibility tree.
 * activeDocumentUrl() moves the work to the worker, where readDocumentUrl() goes from process id
 * to application, to front window, to showing document, to the document's address attribute. A
 * step that finds nothing ends the search with an empty result; error text comes only from looking
 * up the application or reading the attribute.
 */
#include "Platform/Accessibility/AccessibilityAtspi.h"

#include "Platform/Accessibility/AtspiApplications.h"

#include <deque>
#include <memory>

#include <atspi/atspi.h>

namespace {

// Browsers keep the page's tree below their own interface tree; the walk stops well past the
// depth at which they put the document.
constexpr int maxVisitedNodes = 4000;

// A state set that cannot be fetched counts as the state being absent.
bool hasState(AtspiAccessible* accessible, AtspiStateType state)
{
    GPtr<AtspiStateSet> states(atspi_accessible_get_state_set(accessible));
    return states && atspi_state_set_contains(states.get(), state);
}

// The active top-level window of the application, else its first one.
GPtr<AtspiAccessible> frontWindow(AtspiAccessible* app)
{
    GErrorHolder failure;
    // A failed count is -1, so the loop does not run and the application is treated as having no
    // window.
    const gint count = atspi_accessible_get_child_count(app, failure.out());
    GPtr<AtspiAccessible> first;
    for (gint i = 0; i < count; ++i) {
        // A fresh holder per child, since GLib requires an error pointer to be null when passed
        // in; a child that fails is skipped.
        GErrorHolder childFailure;
        GPtr<AtspiAccessible> window(atspi_accessible_get_child_at_index(app, i, childFailure.out()));
        if (!window)
            continue;
        if (hasState(window.get(), ATSPI_STATE_ACTIVE))
            return window;
        if (!first)
            first = std::move(window);
    }
    return first;
}

// The first showing web document below the window, breadth first.
GPtr<AtspiAccessible> shownDocument(AtspiAccessible* window)
{
    std::deque<GPtr<AtspiAccessible>> queue;
    // The queue releases what it holds, while the window still belongs to the caller, so it takes
    // a reference of its own.
    queue.emplace_back(GPtr<AtspiAccessible>(static_cast<AtspiAccessible*>(g_object_ref(window))));
    int visited = 0;
    while (!queue.empty() && visited++ < maxVisitedNodes) {
        GPtr<AtspiAccessible> node = std::move(queue.front());
        queue.pop_front();
        GErrorHolder roleFailure;
        const AtspiRole role = atspi_accessible_get_role(node.get(), roleFailure.out());
        if (isAtspiDocument(role)) {
            if (hasState(node.get(), ATSPI_STATE_SHOWING))
                return node;
            // A document that is not showing, such as a background tab, is dropped with everything
            // below it, so nothing nested in it can be mistaken for the page.
            continue;
        }
        queueAtspiChildren(node.get(), queue);
    }
    return nullptr;
}

// No value with `error` untouched means the attribute is absent or empty; no value with `error`
// set means the read failed.
std::optional<QString> documentAttribute(AtspiDocument* document, const char* name, QString& error)
{
    GErrorHolder failure;
    gchar* value = atspi_document_get_document_attribute_value(document, const_cast<gchar*>(name), failure.out());
    if (failure.error) {
        error = failure.message();
        return std::nullopt;
    }
    std::optional<QString> text;
    if (value && *value)
        text = QString::fromUtf8(value);
    // The string belongs to the caller and is freed after the copy; g_free() accepts null.
    g_free(value);
    return text;
}

AccessibilityText readDocumentUrl(qint64 pid)
{
    QString error;
    GPtr<AtspiAccessible> app = atspiApplicationWithPid(pid, &error);
    if (!app)
        return {std::nullopt, error};
    GPtr<AtspiAccessible> window = frontWindow(app.get());
    if (!window)
        return {};
    GPtr<AtspiAccessible> document = shownDocument(window.get());
    if (!document)
        return {};
    GPtr<AtspiDocument> documentInterface(atspi_accessible_get_document_iface(document.get()));
    if (!documentInterface)
        return {};
    // Gecko names the address "DocURL"; Chromium's bridge has used "URI" as well.
    for (const char* name : {"DocURL", "URI"}) {
        // Only the last name's error survives: if "DocURL" fails and "URI" is merely empty, the
        // result is nothing found, not a failure.
        error.clear();
        if (std::optional<QString> url = documentAttribute(documentInterface.get(), name, error))
            return {url, std::nullopt};
    }
    if (!error.isEmpty())
        return {std::nullopt, error};
    return {};
}

} // namespace

bool AccessibilityAtspi::isAvailable() const
{
    return m_worker.isAvailable();
}

AccessibilityText AccessibilityAtspi::activeDocumentUrl(qint64 pid)
{
    if (!m_worker.isAvailable())
        return {std::nullopt, QStringLiteral("unavailable")};
    // On the worker itself the read must run directly: waiting there for a submitted job would
    // block the very thread that has to run it.
    if (m_worker.isCurrent())
        return readDocumentUrl(pid);
    return m_worker.submit([pid] { return readDocumentUrl(pid); }).get();
}
