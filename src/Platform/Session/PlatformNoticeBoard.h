#pragma once

#include "Platform/Session/PlatformNotice.h"

#include <QObject>

// Where what stops working after start-up is posted (a portal that says no later, a session the
// desktop ends, a clipboard connection lost): the composition root shows each notice as it shows
// those of start-up, on the home page and in the log. A notice that no longer holds (a question
// of the desktop, answered) is withdrawn.
class PlatformNoticeBoard final : public QObject
{
    Q_OBJECT

public:
    using QObject::QObject;

    void post(const PlatformNotice& notice) { Q_EMIT posted(notice); }
    void withdraw(const PlatformNotice& notice) { Q_EMIT withdrawn(notice); }

Q_SIGNALS:
    void posted(const PlatformNotice& notice);
    void withdrawn(const PlatformNotice& notice);
};
