/*
 * Presses a button in another application's dialog through the AT-SPI accessibility tree. press()
 * hands the search to the worker and blocks until it has a result; there it goes through the
 * desktop's applications and walks each matching one depth first until a press succeeds.
 */
#include <atspi/atspi.h>

#include "support/DesktopDialog.h"

#include "Platform/Accessibility/AtspiWorker.h"

namespace {

QString dialogAccessibleName(AtspiAccessible* object)
{
    // The name is the caller's to free and may be null on failure; g_free accepts null.
    gchar* name = atspi_accessible_get_name(object, nullptr);
    const QString text = QString::fromUtf8(name ? name : "");
    g_free(name);
    return text;
}

// A dialog's tree is shallow; the bound keeps a busy application's walk short.
bool pressDialogButtonIn(AtspiAccessible* object, const QString& label, int depth)
{
    if (depth > 20)
        return false;
    const AtspiRole role = atspi_accessible_get_role(object, nullptr);
    // Underscores marking a mnemonic are dropped, so "_Allow" matches the label "Allow".
    if (role == ATSPI_ROLE_PUSH_BUTTON && dialogAccessibleName(object).remove(QLatin1Char('_')) == label) {
        AtspiAction* action = atspi_accessible_get_action_iface(object);
        const bool pressed = action && atspi_action_do_action(action, 0, nullptr);
        if (action)
            g_object_unref(action);
        // False lets the caller go on to the siblings, so a match that can't be pressed doesn't
        // end the search.
        return pressed;
    }
    const int children = atspi_accessible_get_child_count(object, nullptr);
    for (int i = 0; i < children; ++i) {
        AtspiAccessible* child = atspi_accessible_get_child_at_index(object, i, nullptr);
        if (!child)
            continue;
        const bool pressed = pressDialogButtonIn(child, label, depth + 1);
        g_object_unref(child);
        if (pressed)
            return true;
    }
    return false;
}

} // namespace

namespace DesktopDialog {

bool press(AtspiWorker& worker, const QString& application, const QString& label)
{
    return worker
        .submit([application, label] {
            AtspiAccessible* desktop = atspi_get_desktop(0);
            bool pressed = false;
            const int applications = atspi_accessible_get_child_count(desktop, nullptr);
            for (int i = 0; i < applications && !pressed; ++i) {
                AtspiAccessible* app = atspi_accessible_get_child_at_index(desktop, i, nullptr);
                if (!app)
                    continue;
                // A part of the application's name is enough, while the button's label must match
                // whole.
                if (dialogAccessibleName(app).contains(application))
                    pressed = pressDialogButtonIn(app, label, 0);
                g_object_unref(app);
            }
            g_object_unref(desktop);
            return pressed;
        })
        .get();
}

} // namespace DesktopDialog
