#include "Platform/Accessibility/AtspiApplications.h"

GPtr<AtspiAccessible> atspiApplicationWithPid(qint64 pid, QString* error)
{
    auto fail = [error](const QString& reason) {
        if (error)
            *error = reason;
        return GPtr<AtspiAccessible>();
    };
    GPtr<AtspiAccessible> desktop(atspi_get_desktop(0));
    if (!desktop)
        return fail(QStringLiteral("no accessibility desktop"));
    GErrorHolder failure;
    const gint count = atspi_accessible_get_child_count(desktop.get(), failure.out());
    if (failure)
        return fail(failure.message());
    for (gint i = 0; i < count; ++i) {
        GErrorHolder childFailure;
        GPtr<AtspiAccessible> app(atspi_accessible_get_child_at_index(desktop.get(), i, childFailure.out()));
        if (!app)
            continue;
        GErrorHolder pidFailure;
        const guint appPid = atspi_accessible_get_process_id(app.get(), pidFailure.out());
        if (!pidFailure && qint64(appPid) == pid)
            return app;
    }
    return fail(QStringLiteral("not on the accessibility bus"));
}

void queueAtspiChildren(AtspiAccessible* node, std::deque<GPtr<AtspiAccessible>>& queue)
{
    GErrorHolder countFailure;
    const gint count = atspi_accessible_get_child_count(node, countFailure.out());
    for (gint i = 0; i < count; ++i) {
        GErrorHolder childFailure;
        GPtr<AtspiAccessible> child(atspi_accessible_get_child_at_index(node, i, childFailure.out()));
        if (child)
            queue.push_back(std::move(child));
    }
}
