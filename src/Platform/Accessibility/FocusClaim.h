#pragma once

#include <QString>

#include <optional>
#include <vector>

// What an application on the accessibility bus says about the keyboard focus.
struct FocusClaim
{
    qint64 pid = 0;
    // The application's name on the bus (GTK gives its program name).
    QString name;
    // An element it announced as focused still is: on Wayland several applications may say so
    // at once, since none learns that another took the focus.
    bool claimsFocus = false;
    // One of its windows carries the ACTIVE state.
    bool frameActive = false;
};

// The process in front: the one application that claims the focus; among several, the one whose
// window is active; with no claim, the one with an active window. None while still unsure.
std::optional<qint64> frontmostOf(const std::vector<FocusClaim>& claims);
