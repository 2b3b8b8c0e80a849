#pragma once

#include <QString>

// Something that does not work in this session, and what the user can do about it: shown as a
// status card and written to the log.
struct PlatformNotice
{
    QString problem;
    QString remedy;

    bool operator==(const PlatformNotice&) const = default;
};
