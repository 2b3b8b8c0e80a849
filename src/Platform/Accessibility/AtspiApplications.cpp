/*
 * Walks one level of the accessibility tree at a time, handing each child to a callback that may
 * move it out and keep it. The pid look-up and the breadth-first queue both build on this walk, so
 * they share its skipping of unreadable children.
 */
#include "Platform/Accessibility/AtspiApplications.h"

QString visitAtspiApplications(const std::function<bool(GPtr<AtspiAccessible>& app)>& visit)
{
    GPtr<AtspiAccessible> desktop(atspi_get_desktop(0));
    if (!desktop)
        return QStringLiteral("no accessibility desktop");
    return visitAtspiChildren(desktop.get(), visit);
}

QString visitAtspiChildren(AtspiAccessible* node, const std::function<bool(GPtr<AtspiAccessible>& child)>& visit)
{
    GErrorHolder countFailure;
    const gint count = atspi_accessible_get_child_count(node, countFailure.out());
    if (countFailure)
        return countFailure.message();
    for (gint i = 0; i < count; ++i) {
        GErrorHolder childFailure;
        GPtr<AtspiAccessible> child(atspi_accessible_get_child_at_index(node, i, childFailure.out()));
        // With three children and the middle one unreadable, the first and third are still
        // visited.
        if (child && !visit(child))
            break;
    }
    return {};
}

GPtr<AtspiAccessible> atspiApplicationWithPid(qint64 pid, QString* error)
{
    GPtr<AtspiAccessible> found;
    const QString failure = visitAtspiApplications([&](GPtr<AtspiAccessible>& app) {
        GErrorHolder pidFailure;
        const guint appPid = atspi_accessible_get_process_id(app.get(), pidFailure.out());
        if (!pidFailure && qint64(appPid) == pid)
            found = std::move(app);
        // Moving app into found makes it non-null, which ends the walk at the first match.
        return !found;
    });
    // An empty failure means the list was read but no process matched.
    if (!found && error)
        *error = failure.isEmpty() ? QStringLiteral("not on the accessibility bus") : failure;
    return found;
}

void queueAtspiChildren(AtspiAccessible* node, std::deque<GPtr<AtspiAccessible>>& queue)
{
    visitAtspiChildren(node, [&queue](GPtr<AtspiAccessible>& child) {
        queue.push_back(std::move(child));
        return true;
    });
}

bool isAtspiDocument(AtspiRole role)
{
    return role == ATSPI_ROLE_DOCUMENT_WEB || role == ATSPI_ROLE_DOCUMENT_FRAME;
}
