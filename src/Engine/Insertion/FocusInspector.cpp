#include "Engine/Insertion/FocusInspector.h"

#include "Engine/Insertion/FocusLedgers.h"
#include "Platform/Accessibility/FocusAccessibility.h"
#include "Platform/Foundation/Clock.h"
#include "Platform/Foundation/Log.h"
#include "Platform/Foundation/MainQueue.h"
#include "Platform/Foundation/Task.h"
#include "Platform/Windows/Workspace.h"

#include <QCoreApplication>
#include <QFile>
#include <QGuiApplication>
#include <QScreen>
#include <QSet>
#include <QWindow>

#include <algorithm>
#include <cmath>

#include <unistd.h>

namespace {

const QString secureSubrole = QStringLiteral("AXSecureTextField");

QString orNil(const std::optional<QString>& text)
{
    return text ? *text : QStringLiteral("nil");
}

// The name of a running program by its process id, "?" when it cannot be told.
QString processName(qint64 pid)
{
    QFile comm(QStringLiteral("/proc/%1/comm").arg(pid));
    if (!comm.open(QIODevice::ReadOnly))
        return QStringLiteral("?");
    const QString name = QString::fromLocal8Bit(comm.readAll()).trimmed();
    return name.isEmpty() ? QStringLiteral("?") : name;
}

} // namespace

bool FocusInspector::Inspection::isSecureField() const
{
    return subrole == secureSubrole;
}

PasteTarget FocusInspector::Inspection::pasteTarget() const
{
    if (terminal)
        return PasteTarget::terminal;
    // Our own windows are known, and are read from the widgets rather than the bus.
    const bool unseen
        = !pid || (*pid != QCoreApplication::applicationPid() && bundleID == QLatin1String("?") && !focused);
    return unseen ? PasteTarget::unknown : PasteTarget::application;
}

PasteChord FocusInspector::Inspection::pasteChord() const
{
    return pasteChordFor(pasteTarget(), bundleID, windowClass);
}

FocusInspector::FocusInspector(
    FocusAccessibility& accessibility, Workspace& workspace, MainQueue& mainQueue, Clock& clock, FocusLedgers& ledgers)
    : m_accessibility(accessibility)
    , m_workspace(workspace)
    , m_mainQueue(mainQueue)
    , m_clock(clock)
    , m_ledgers(ledgers)
{
}

QString FocusInspector::targetName(Target target)
{
    switch (target) {
    case Target::editable:
        return QStringLiteral("editable");
    case Target::noEditable:
        return QStringLiteral("noEditable");
    case Target::unknown:
        break;
    }
    return QStringLiteral("unknown");
}

bool FocusInspector::isEditableRole(const QString& role)
{
    static const QSet<QString> roles {
        QStringLiteral("AXTextField"), QStringLiteral("AXTextArea"), QStringLiteral("AXComboBox")};
    return roles.contains(role);
}

bool FocusInspector::isNonTextRole(const QString& role)
{
    static const QSet<QString> roles {
        QStringLiteral("AXButton"),
        QStringLiteral("AXCheckBox"),
        QStringLiteral("AXRadioButton"),
        QStringLiteral("AXPopUpButton"),
        QStringLiteral("AXMenuButton"),
        QStringLiteral("AXSlider"),
        QStringLiteral("AXIncrementor"),
        QStringLiteral("AXColorWell"),
        QStringLiteral("AXDisclosureTriangle"),
        QStringLiteral("AXImage"),
        QStringLiteral("AXMenu"),
        QStringLiteral("AXMenuBar"),
        QStringLiteral("AXMenuItem"),
        QStringLiteral("AXMenuBarItem"),
        QStringLiteral("AXOutline"),
        QStringLiteral("AXBrowser"),
        QStringLiteral("AXTabGroup"),
        QStringLiteral("AXToolbar"),
        QStringLiteral("AXWindow"),
        QStringLiteral("AXSheet"),
        QStringLiteral("AXDrawer"),
    };
    return roles.contains(role);
}

int FocusInspector::millisecondsSince(double start) const
{
    // To the nearest millisecond: 0.3 s of uptime may come out a hair short of it.
    return static_cast<int>(std::lround((m_clock.uptime() - start) * 1000.0));
}

FocusInspector::Inspection FocusInspector::inspectFocused()
{
    return inspectFocused(AccessibilityBudget(m_clock, inspectionBudget));
}

FocusInspector::Inspection FocusInspector::inspectFocused(const AccessibilityBudget& budget, Wake wake)
{
    const double start = m_clock.uptime();
    const auto read = [this] { return m_workspace.frontmostApplication(); };
    const std::optional<ApplicationInfo> app = m_mainQueue.isMainThread() ? read() : m_mainQueue.invoke(read);

    Inspection inspection;
    if (!app)
        return inspection;
    inspection.appName = app->name.value_or(QStringLiteral("?"));
    inspection.bundleID = app->desktopId.value_or(QStringLiteral("?"));
    inspection.windowClass = app->windowClass.value_or(QString());
    inspection.terminal = app->terminal || pastesOnlyPrimary(inspection.bundleID, inspection.windowClass);
    // A window of a program on another machine has no process to ask.
    if (!app->pid)
        return inspection;
    const qint64 pid = *app->pid;
    inspection.pid = pid;
    // Our own bridge answers on the main thread, which may be waiting for this very answer;
    // the paste reads our own field from the widget instead.
    if (pid == QCoreApplication::applicationPid()) {
        mlog(QStringLiteral("🔎 focus [%1] one of our own windows → read from the widget").arg(inspection.appName));
        return inspection;
    }

    const auto logFocus = [&](AccessibilityError error, const std::optional<QString>& role,
                              const std::optional<QString>& subrole, Target target) {
        mlog(QStringLiteral("🔎 focus [%1] err=%2 role=%3 subrole=%4 → %5 (%6ms)")
                 .arg(inspection.appName)
                 .arg(errorName(error))
                 .arg(orNil(role), orNil(subrole), targetName(target))
                 .arg(millisecondsSince(start)));
    };

    // Every read that tells whether the focus is on a password field may wait for what is left
    // of the longer of the two allowances.
    AccessibilityBudget secureBudget(m_clock, secureFieldBudget);
    const auto secureTimeout = [&secureBudget](const AccessibilityBudget& other) {
        return std::max(other.timeout(messagingTimeout), secureBudget.left());
    };
    // Without an answer an application on the bus may be showing a password field. Without
    // the bus nothing can be known.
    const auto unanswered = [](AccessibilityError error) {
        return error != AccessibilityError::noValue && error != AccessibilityError::apiDisabled;
    };

    AccessibilityResult<AccessibleElement> focused = m_accessibility.focusedElement(pid, secureTimeout(budget));
    std::optional<AccessibleElement> element;
    // A tree that had to be woken has spent the budgets on its polls; its element gets them anew.
    std::optional<AccessibilityBudget> wokenBudget;
    if (focused.hasValue() && focused.value->isValid()) {
        element = focused.value;
    } else if (focused.error == AccessibilityError::noValue && wake == Wake::never) {
        return inspection;
    } else if (focused.error == AccessibilityError::noValue) {
        const Found woken = wakeAccessibilityTree(pid, inspection.appName, budget);
        if (woken.error == AccessibilityError::success && woken.element) {
            element = woken.element;
            wokenBudget.emplace(m_clock, inspectionBudget);
            secureBudget = AccessibilityBudget(m_clock, secureFieldBudget);
        } else {
            // A tree that was asleep when the dictation came is as one switched off: nothing
            // can be known, whether it still builds or shows nothing.
            logFocus(woken.error, std::nullopt, std::nullopt, Target::unknown);
            inspection.unaimed = woken.error == AccessibilityError::noValue;
            return inspection;
        }
    } else {
        logFocus(focused.error, std::nullopt, std::nullopt, Target::unknown);
        inspection.secureFieldUnanswered = unanswered(focused.error);
        return inspection;
    }

    m_ledgers.recordPublished(pid);
    const AccessibilityBudget& readBudget = wokenBudget ? *wokenBudget : budget;
    const AccessibilityResult<QString> subrole = m_accessibility.subrole(*element, secureTimeout(readBudget));
    // The role, which tells a button from a field, may wait as long: a slow focus read has
    // spent the budget.
    const std::optional<QString> role = copyRole(*element, secureTimeout(readBudget));
    if (subrole.hasValue())
        inspection.subrole = subrole.value;
    else
        inspection.secureFieldUnanswered
            = subrole.error != AccessibilityError::noValue && subrole.error != AccessibilityError::attributeUnsupported;
    inspection.target = classify(*element, role, readBudget);
    inspection.focused = element;
    // Where no desktop entry says so, the accessibility bus may.
    inspection.terminal = inspection.terminal || role == QLatin1String("AXTerminal");
    logFocus(AccessibilityError::success, role, inspection.subrole, inspection.target);
    return inspection;
}

std::optional<QString> FocusInspector::copyRole(const AccessibleElement& element, double timeout)
{
    AccessibilityResult<QString> role = m_accessibility.role(element, timeout);
    return role.hasValue() ? role.value : std::nullopt;
}

bool FocusInspector::isStringValuedSettable(const AccessibleElement& element, const AccessibilityBudget& budget)
{
    const AccessibilityResult<bool> settable
        = m_accessibility.isValueSettable(element, budget.timeout(messagingTimeout));
    if (!settable.hasValue() || !*settable.value)
        return false;
    return m_accessibility.value(element, budget.timeout(messagingTimeout)).hasValue();
}

FocusInspector::Target FocusInspector::classify(
    const AccessibleElement& element, const std::optional<QString>& role, const AccessibilityBudget& budget)
{
    if (role && isEditableRole(*role))
        return Target::editable;
    const AccessibilityResult<TextRange> selection
        = m_accessibility.selectedTextRange(element, budget.timeout(messagingTimeout));
    if (selection.hasValue())
        return Target::editable;
    if (isStringValuedSettable(element, budget))
        return Target::editable;
    if (!role)
        return Target::unknown;
    if (isNonTextRole(*role))
        return Target::noEditable;
    // An element that says it has no text at all (an icon view, a canvas) takes no paste; one
    // that merely did not answer in time stays unknown.
    if (selection.error == AccessibilityError::attributeUnsupported)
        return Target::noEditable;
    return Target::unknown;
}

FocusInspector::Found FocusInspector::wakeAccessibilityTree(
    qint64 pid, const QString& appName, const AccessibilityBudget& budget)
{
    if (const std::optional<bool> honoured = m_ledgers.wakeHonoured(pid)) {
        if (*honoured)
            mlog(QStringLiteral(
                "🔎 no focused element in [%1] — its accessibility tree is awake and still reports nothing focused")
                     .arg(appName));
        else
            mlog(QStringLiteral("🔎 no focused element in [%1] — its accessibility tree cannot be woken").arg(appName));
        return {AccessibilityError::noValue, std::nullopt};
    }

    const AccessibilityError wake = m_accessibility.wakeApplication(pid, budget.timeout(messagingTimeout));
    m_ledgers.recordWake(pid, wake == AccessibilityError::success);
    if (wake != AccessibilityError::success) {
        mlog(QStringLiteral("🔎 wake accessibility tree [%1] — refused (err=%2); focus stays unknown here")
                 .arg(appName)
                 .arg(errorName(wake)));
        return {AccessibilityError::noValue, std::nullopt};
    }

    AccessibilityError last = AccessibilityError::success;
    for (int attempt = 1; attempt <= 3; ++attempt) {
        if (!CurrentTask::sleep(m_clock, 0.1))
            throw CancelledError();
        // A woken tree gets its own polls: they outlast the inspection's budget by design.
        AccessibilityResult<AccessibleElement> focused = m_accessibility.focusedElement(pid, messagingTimeout);
        last = focused.error;
        if (focused.hasValue() && focused.value->isValid()) {
            mlog(QStringLiteral("🔎 woke accessibility tree [%1] — focused element appeared after %2ms")
                     .arg(appName)
                     .arg(attempt * 100));
            return {AccessibilityError::success, focused.value};
        }
    }
    mlog(QStringLiteral("🔎 woke accessibility tree [%1] — accepted, but still no focused element 300ms later (err=%2)")
             .arg(appName)
             .arg(errorName(last)));
    return {last, std::nullopt};
}

bool FocusInspector::hasEditableField(QPoint devicePoint, std::optional<qint64> owner)
{
    AccessibilityResult<AccessibleElement> found = m_accessibility.elementAtPoint(devicePoint, owner, messagingTimeout);
    if (!found.hasValue() || !found.value->isValid())
        return false;
    const AccessibilityResult<qint64> pid = m_accessibility.processId(*found.value, messagingTimeout);
    if (pid.hasValue() && *pid.value == qint64(getpid()))
        return false;
    const AccessibilityBudget budget(m_clock, messagingTimeout);
    return classify(*found.value, copyRole(*found.value, budget.timeout(messagingTimeout)), budget) == Target::editable;
}

QPoint FocusInspector::devicePoint(QPoint logicalPoint)
{
    if (!qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
        return logicalPoint;
    QScreen* screen = QGuiApplication::screenAt(logicalPoint);
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    if (!screen)
        return logicalPoint;
    // Qt keeps each screen's origin in device pixels and scales only the distance from it.
    const QPoint origin = screen->geometry().topLeft();
    const qreal ratio = screen->devicePixelRatio();
    const QPointF offset = QPointF(logicalPoint - origin) * ratio;
    return origin + offset.toPoint();
}

bool FocusInspector::stillUnaimed(qint64 pid, const QString& appName, const QString& bundleID, PasteChord chord)
{
    logAim(pid, appName);
    const double start = m_clock.uptime();
    for (int look = 0; look < 2; ++look) {
        if (look == 1 && !CurrentTask::sleep(m_clock, 0.3))
            throw CancelledError();
        AccessibilityResult<AccessibleElement> focused = m_accessibility.focusedElement(pid, messagingTimeout);
        const bool found = focused.hasValue() && focused.value->isValid();
        if (found || (focused.error != AccessibilityError::success && focused.error != AccessibilityError::noValue)) {
            if (found)
                m_ledgers.recordPublished(pid);
            mlog(QStringLiteral("🔎 aim recovered [%1] — a focused element appeared %2ms after %3 (err=%4); the "
                                "tree was late, not empty")
                     .arg(appName)
                     .arg(millisecondsSince(start))
                     .arg(chordName(chord), errorName(focused.error)));
            return false;
        }
    }
    if (m_ledgers.hasPublished(pid)) {
        mlog(QStringLiteral("🔎 unaimed paste [%1|%2] — still no focused element %3ms after %4, from a tree that "
                            "has answered before (diagnostic only — no card is raised for this)")
                 .arg(appName, bundleID)
                 .arg(millisecondsSince(start))
                 .arg(chordName(chord)));
        return true;
    }
    mlog(QStringLiteral("🔎 blind paste unverifiable [%1|%2] — still no focused element %3ms after %4, but this "
                        "app has never published one; silence is blindness, not an answer")
             .arg(appName, bundleID)
             .arg(millisecondsSince(start))
             .arg(chordName(chord)));
    return false;
}

void FocusInspector::logAim(qint64 pid, const QString& appName)
{
    AccessibilityResult<AccessibleElement> focused = m_accessibility.systemFocusedElement(messagingTimeout);
    QString answer;
    if (!focused.hasValue() || !focused.value->isValid()) {
        answer = QStringLiteral("none(err=%1)").arg(errorName(focused.error));
    } else {
        const AccessibilityResult<qint64> owner = m_accessibility.processId(*focused.value, messagingTimeout);
        if (!owner.hasValue())
            answer = QStringLiteral("unattributable");
        else if (*owner.value == pid)
            answer = QStringLiteral("same-app");
        else if (*owner.value == qint64(getpid()))
            answer = QStringLiteral("mirvane(!)");
        else
            answer = QStringLiteral("other(%1,%2)").arg(processName(*owner.value)).arg(*owner.value);
    }

    const auto keyWindow = [] {
        if (!qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
            return QStringLiteral("none");
        QWindow* window = QGuiApplication::focusWindow();
        return window ? QString::fromLatin1(window->metaObject()->className()) : QStringLiteral("none");
    };
    const QString window = m_mainQueue.isMainThread() ? keyWindow() : m_mainQueue.invoke(keyWindow);
    mlog(QStringLiteral("🔎 aim [%1] system-wide-focus=%2 mirvane-key-window=%3").arg(appName, answer, window));
}
