#include "Platform/Accessibility/FocusAccessibilityAtspi.h"

#include "Platform/Accessibility/AtspiApplications.h"
#include "Platform/Accessibility/AtspiStatus.h"
#include "Platform/Accessibility/AtspiWorker.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QHash>

#include <chrono>
#include <deque>
#include <mutex>
#include <vector>

#include <atspi/atspi.h>

namespace {

// libatspi's own defaults, put back after every read.
constexpr int libraryTimeoutMs = 800;
constexpr int libraryStartupTimeMs = 15000;
// Bounds of the walks through another program's tree.
constexpr int maxSearchedNodes = 5000;
constexpr int maxDepth = 128;
// A walk that the caller's time-out cuts short goes on for up to this long on the worker, and
// what it finds serves the next read: a big tree without focus events is walked once.
constexpr double backgroundWalkSeconds = 3.0;

GPtr<AtspiAccessible> retained(AtspiAccessible* object)
{
    return GPtr<AtspiAccessible>(object ? static_cast<AtspiAccessible*>(g_object_ref(object)) : nullptr);
}

// libatspi reports every D-Bus failure under one code; the message tells them apart.
AccessibilityError errorOf(const GError* error)
{
    if (!error)
        return AccessibilityError::success;
    const QString message = QString::fromUtf8(error->message ? error->message : "").toLower();
    if (message.contains(QLatin1String("did not receive a reply")) || message.contains(QLatin1String("timeout"))
        || message.contains(QLatin1String("timed out")) || message.contains(QLatin1String("noreply")))
        return AccessibilityError::cannotComplete;
    if (message.contains(QLatin1String("unknown object")) || message.contains(QLatin1String("no longer exists"))
        || message.contains(QLatin1String("not provided by any")) || message.contains(QLatin1String("disconnected"))
        || message.contains(QLatin1String("does not exist")))
        return AccessibilityError::invalidElement;
    if (message.contains(QLatin1String("unknown method")) || message.contains(QLatin1String("no such interface"))
        || message.contains(QLatin1String("unknown interface")) || message.contains(QLatin1String("unknown property")))
        return AccessibilityError::attributeUnsupported;
    return AccessibilityError::failure;
}

// NOTE: libatspi's time-out is process-wide; only the worker thread ever sets it.
class TimeoutScope
{
public:
    explicit TimeoutScope(double seconds)
    {
        const int ms = std::max(1, int(seconds * 1000.0));
        atspi_set_timeout(ms, ms);
    }
    ~TimeoutScope() { atspi_set_timeout(libraryTimeoutMs, libraryStartupTimeMs); }
    TimeoutScope(const TimeoutScope&) = delete;
    TimeoutScope& operator=(const TimeoutScope&) = delete;
};

// A state read, with the error of the read.
struct States
{
    GPtr<AtspiStateSet> set;
    AccessibilityError error = AccessibilityError::success;

    bool has(AtspiStateType state) const { return set && atspi_state_set_contains(set.get(), state); }
};

States statesOf(AtspiAccessible* object)
{
    // The state set comes back without an error even when the object is gone; the role read
    // before it tells.
    GErrorHolder failure;
    atspi_accessible_get_role(object, failure.out());
    if (failure.error)
        return {nullptr, errorOf(failure.error)};
    return {GPtr<AtspiStateSet>(atspi_accessible_get_state_set(object)), AccessibilityError::success};
}

// Whether one of the application's top-level windows is the active one.
bool hasActiveWindow(AtspiAccessible* app)
{
    bool active = false;
    visitAtspiChildren(app, [&active](GPtr<AtspiAccessible>& window) {
        active = statesOf(window.get()).has(ATSPI_STATE_ACTIVE);
        return !active;
    });
    return active;
}

QString roleName(AtspiRole role, const States& states)
{
    switch (role) {
    case ATSPI_ROLE_ENTRY:
    case ATSPI_ROLE_PASSWORD_TEXT:
        return QStringLiteral("AXTextField");
    case ATSPI_ROLE_TEXT:
        return states.has(ATSPI_STATE_MULTI_LINE) ? QStringLiteral("AXTextArea") : QStringLiteral("AXTextField");
    case ATSPI_ROLE_PARAGRAPH:
        return QStringLiteral("AXTextArea");
    case ATSPI_ROLE_COMBO_BOX:
        return QStringLiteral("AXComboBox");
    case ATSPI_ROLE_PUSH_BUTTON:
        return QStringLiteral("AXButton");
    case ATSPI_ROLE_TOGGLE_BUTTON:
    case ATSPI_ROLE_CHECK_BOX:
        return QStringLiteral("AXCheckBox");
    case ATSPI_ROLE_RADIO_BUTTON:
    case ATSPI_ROLE_PAGE_TAB:
        return QStringLiteral("AXRadioButton");
    case ATSPI_ROLE_PUSH_BUTTON_MENU:
        return QStringLiteral("AXMenuButton");
    case ATSPI_ROLE_SLIDER:
    case ATSPI_ROLE_SCROLL_BAR:
        return QStringLiteral("AXSlider");
    case ATSPI_ROLE_SPIN_BUTTON:
        return QStringLiteral("AXIncrementor");
    case ATSPI_ROLE_COLOR_CHOOSER:
        return QStringLiteral("AXColorWell");
    case ATSPI_ROLE_IMAGE:
    case ATSPI_ROLE_ICON:
        return QStringLiteral("AXImage");
    case ATSPI_ROLE_MENU:
    case ATSPI_ROLE_POPUP_MENU:
        return QStringLiteral("AXMenu");
    case ATSPI_ROLE_MENU_BAR:
        return QStringLiteral("AXMenuBar");
    case ATSPI_ROLE_MENU_ITEM:
    case ATSPI_ROLE_CHECK_MENU_ITEM:
    case ATSPI_ROLE_RADIO_MENU_ITEM:
    case ATSPI_ROLE_TEAROFF_MENU_ITEM:
        return QStringLiteral("AXMenuItem");
    case ATSPI_ROLE_TREE:
    case ATSPI_ROLE_TREE_TABLE:
        return QStringLiteral("AXOutline");
    case ATSPI_ROLE_PAGE_TAB_LIST:
        return QStringLiteral("AXTabGroup");
    case ATSPI_ROLE_TOOL_BAR:
        return QStringLiteral("AXToolbar");
    case ATSPI_ROLE_FRAME:
    case ATSPI_ROLE_WINDOW:
    case ATSPI_ROLE_DIALOG:
        return QStringLiteral("AXWindow");
    case ATSPI_ROLE_LIST:
    case ATSPI_ROLE_LIST_BOX:
        return QStringLiteral("AXList");
    case ATSPI_ROLE_TABLE:
        return QStringLiteral("AXTable");
    case ATSPI_ROLE_DOCUMENT_WEB:
        return QStringLiteral("AXWebArea");
    case ATSPI_ROLE_LINK:
        return QStringLiteral("AXLink");
    case ATSPI_ROLE_LABEL:
    case ATSPI_ROLE_STATIC:
        return QStringLiteral("AXStaticText");
    case ATSPI_ROLE_TERMINAL:
        return QStringLiteral("AXTerminal");
    default:
        break;
    }
    // Roles without a counterpart keep their AT-SPI name, written the same way ("AXDocumentText").
    gchar* name = atspi_role_get_name(role);
    QString written = QStringLiteral("AX");
    for (const QString& word : QString::fromUtf8(name ? name : "unknown").split(QLatin1Char(' '), Qt::SkipEmptyParts))
        written += word.left(1).toUpper() + word.mid(1);
    g_free(name);
    return written;
}

// The point in time at which a read gives up, on the steady clock.
using Deadline = std::chrono::steady_clock::time_point;

Deadline deadlineAfter(double seconds)
{
    return std::chrono::steady_clock::now()
        + std::chrono::duration_cast<std::chrono::steady_clock::duration>(std::chrono::duration<double>(seconds));
}

// Gives each D-Bus call of a long walk only what is left of the walk's time. False when
// nothing is left.
bool narrowTimeoutTo(Deadline deadline)
{
    const auto left
        = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0)
        return false;
    atspi_set_timeout(int(left.count()), int(left.count()));
    return true;
}

// Browsers mark a page's password input with its type, whatever role the page gave it. An
// attribute read that fails says nothing either way: the error, never "not a password".
AccessibilityResult<bool> isMarkedPassword(AtspiAccessible* object)
{
    GErrorHolder failure;
    GHashTable* attributes = atspi_accessible_get_attributes(object, failure.out());
    if (failure.error) {
        if (attributes)
            g_hash_table_unref(attributes);
        return AccessibilityResult<bool>::failed(errorOf(failure.error));
    }
    if (!attributes)
        return AccessibilityResult<bool>::of(false);
    const auto* type = static_cast<const gchar*>(g_hash_table_lookup(attributes, "text-input-type"));
    const bool password = type && g_strcmp0(type, "password") == 0;
    g_hash_table_unref(attributes);
    return AccessibilityResult<bool>::of(password);
}

bool isMenu(AtspiRole role)
{
    return role == ATSPI_ROLE_MENU_BAR || role == ATSPI_ROLE_MENU || role == ATSPI_ROLE_POPUP_MENU;
}

// The focused element below `root`, the application: the deepest focused element that is
// editable, else the deepest focused one, in the active window (every window when none is
// active). SHOWING is not required on the way down: some toolkits set it only on the window
// frame. A focused container (a focus proxy) is searched through, since the field that takes
// the keys may lie far below it. noValue when nothing is focused; cannotComplete when the
// walk ran out of time before it found anything.
AccessibilityResult<GPtr<AtspiAccessible>> searchFocused(AtspiAccessible* root, Deadline deadline)
{
    GErrorHolder countFailure;
    const gint windows = atspi_accessible_get_child_count(root, countFailure.out());
    if (countFailure.error)
        return {errorOf(countFailure.error), std::nullopt};

    std::deque<GPtr<AtspiAccessible>> active;
    std::deque<GPtr<AtspiAccessible>> others;
    for (gint i = 0; i < windows; ++i) {
        GErrorHolder childFailure;
        GPtr<AtspiAccessible> window(atspi_accessible_get_child_at_index(root, i, childFailure.out()));
        if (!window)
            continue;
        if (statesOf(window.get()).has(ATSPI_STATE_ACTIVE))
            active.push_back(std::move(window));
        else
            others.push_back(std::move(window));
    }
    std::deque<GPtr<AtspiAccessible>> queue = active.empty() ? std::move(others) : std::move(active);

    GPtr<AtspiAccessible> focused;
    GPtr<AtspiAccessible> editable;
    int visited = 0;
    bool timedOut = false;
    // Breadth first, so a later find lies at least as deep as an earlier one.
    while (!queue.empty() && visited++ < maxSearchedNodes) {
        if (!narrowTimeoutTo(deadline)) {
            timedOut = true;
            break;
        }
        GPtr<AtspiAccessible> node = std::move(queue.front());
        queue.pop_front();
        GErrorHolder roleFailure;
        const AtspiRole role = atspi_accessible_get_role(node.get(), roleFailure.out());
        if (roleFailure.error)
            continue;
        const GPtr<AtspiStateSet> states(atspi_accessible_get_state_set(node.get()));
        const auto has
            = [&states](AtspiStateType state) { return states && atspi_state_set_contains(states.get(), state); };
        if (has(ATSPI_STATE_FOCUSED)) {
            focused = retained(node.get());
            if (has(ATSPI_STATE_EDITABLE))
                editable = retained(node.get());
        }
        // Views that manage their descendants may hold millions of rows; their focused row is
        // announced by events instead. An editable one is a text document, whose children are
        // the paragraphs on screen, one of them holding the caret (a word processor announces
        // only the pane around it). Closed menus hold no focus worth a paste.
        if ((has(ATSPI_STATE_MANAGES_DESCENDANTS) && !has(ATSPI_STATE_EDITABLE))
            || (isMenu(role) && !has(ATSPI_STATE_FOCUSED)))
            continue;
        queueAtspiChildren(node.get(), queue);
    }
    if (editable)
        return {AccessibilityError::success, std::move(editable)};
    if (focused && !timedOut)
        return {AccessibilityError::success, std::move(focused)};
    if (timedOut)
        return {AccessibilityError::cannotComplete, std::nullopt};
    return {AccessibilityError::noValue, std::nullopt};
}

bool contains(AtspiAccessible* object, QPoint point)
{
    GPtr<AtspiComponent> component(atspi_accessible_get_component_iface(object));
    if (!component)
        return false;
    GErrorHolder failure;
    AtspiRect* rect = atspi_component_get_extents(component.get(), ATSPI_COORD_TYPE_SCREEN, failure.out());
    if (!rect)
        return false;
    const bool inside = point.x() >= rect->x && point.y() >= rect->y && point.x() < rect->x + rect->width
        && point.y() < rect->y + rect->height;
    g_boxed_free(ATSPI_TYPE_RECT, rect);
    return inside;
}

} // namespace

// Knows the worker while it exists, so that element handles can give their reference back on
// the thread that owns the library.
struct WorkerLink
{
    std::mutex mutex;
    AtspiWorker* worker = nullptr;

    void release(AtspiAccessible* object)
    {
        std::lock_guard lock(mutex);
        // After the worker has gone the process is ending; the reference is left to it.
        if (!worker)
            return;
        if (worker->isCurrent())
            g_object_unref(object);
        else
            worker->post([object] { g_object_unref(object); });
    }
};

namespace {

class AtspiHandle final : public AccessibleElement::Handle
{
public:
    AtspiHandle(GPtr<AtspiAccessible> object, std::shared_ptr<WorkerLink> link)
        : m_object(object.release())
        , m_link(std::move(link))
    {
    }
    ~AtspiHandle() override { m_link->release(m_object); }

    // libatspi keeps one object per element while it is referenced, so identity is equality.
    bool sameElement(const Handle& other) const override
    {
        const auto* atspi = dynamic_cast<const AtspiHandle*>(&other);
        return atspi && atspi->m_object == m_object;
    }

    AtspiAccessible* object() const { return m_object; }

private:
    AtspiAccessible* m_object;
    std::shared_ptr<WorkerLink> m_link;
};

AtspiAccessible* objectOf(const AccessibleElement& element)
{
    const auto* handle = dynamic_cast<const AtspiHandle*>(element.handle());
    return handle ? handle->object() : nullptr;
}

} // namespace

// The focus events' record, touched only on the worker thread.
struct FocusAccessibilityAtspi::Tracker
{
    std::shared_ptr<WorkerLink> link = std::make_shared<WorkerLink>();
    AtspiEventListener* listener = nullptr;
    GPtr<AtspiAccessible> lastFocused;
    QHash<qint64, AtspiAccessible*> focusedByPid;

    ~Tracker()
    {
        for (AtspiAccessible* object : std::as_const(focusedByPid))
            g_object_unref(object);
    }

    void remember(AtspiAccessible* source)
    {
        lastFocused = retained(source);
        GErrorHolder failure;
        const guint pid = atspi_accessible_get_process_id(source, failure.out());
        if (failure.error)
            return;
        AtspiAccessible*& slot = focusedByPid[qint64(pid)];
        if (slot)
            g_object_unref(slot);
        slot = static_cast<AtspiAccessible*>(g_object_ref(source));
    }

    static void onFocus(AtspiEvent* event, void* data)
    {
        if (event->source && event->detail1 == 1)
            static_cast<Tracker*>(data)->remember(event->source);
        g_boxed_free(ATSPI_TYPE_EVENT, event);
    }

    // The remembered element when it still has the focus, and whether it is editable, from one
    // reading of its states: every message to a busy application costs the paste time.
    struct Announced
    {
        GPtr<AtspiAccessible> object;
        bool editable = false;
    };
    static Announced stillFocused(AtspiAccessible* object)
    {
        if (!object)
            return {};
        const States states = statesOf(object);
        if (!states.has(ATSPI_STATE_FOCUSED))
            return {};
        return {retained(object), states.has(ATSPI_STATE_EDITABLE)};
    }

    AccessibleElement element(GPtr<AtspiAccessible> object) const
    {
        return AccessibleElement(std::make_shared<AtspiHandle>(std::move(object), link));
    }
};

FocusAccessibilityAtspi::FocusAccessibilityAtspi(AtspiWorker& worker)
    : m_worker(worker)
    , m_tracker(std::make_shared<Tracker>())
{
    m_tracker->link->worker = &worker;
    if (!m_worker.isAvailable())
        return;
    Tracker* tracker = m_tracker.get();
    m_worker
        .submit([tracker] {
            tracker->listener = atspi_event_listener_new(&Tracker::onFocus, tracker, nullptr);
            GErrorHolder failure;
            atspi_event_listener_register(tracker->listener, "object:state-changed:focused", failure.out());
        })
        .get();
}

FocusAccessibilityAtspi::~FocusAccessibilityAtspi()
{
    if (m_worker.isAvailable()) {
        std::shared_ptr<Tracker> tracker = m_tracker;
        m_worker
            .submit([tracker] {
                if (tracker->listener) {
                    GErrorHolder failure;
                    atspi_event_listener_deregister(tracker->listener, "object:state-changed:focused", failure.out());
                    g_object_unref(tracker->listener);
                    tracker->listener = nullptr;
                }
                tracker->lastFocused.reset();
                for (AtspiAccessible* object : std::as_const(tracker->focusedByPid))
                    g_object_unref(object);
                tracker->focusedByPid.clear();
            })
            .get();
    }
    std::lock_guard lock(m_tracker->link->mutex);
    m_tracker->link->worker = nullptr;
}

template <typename F> auto FocusAccessibilityAtspi::onWorker(double timeout, F fn) -> decltype(fn())
{
    using Result = decltype(fn());
    if (timeout <= 0.0)
        return Result::failed(AccessibilityError::cannotComplete);
    auto job = [timeout, fn = std::move(fn)] {
        TimeoutScope scope(timeout);
        return fn();
    };
    if (m_worker.isCurrent())
        return job();
    // The caller's time-out covers the whole read, however many D-Bus calls it takes and
    // whatever is still queued before it; a read that misses it finishes on the worker unseen.
    std::future<Result> answer = m_worker.submit(std::move(job));
    if (answer.wait_for(std::chrono::duration<double>(timeout)) != std::future_status::ready)
        return Result::failed(AccessibilityError::cannotComplete);
    return answer.get();
}

std::vector<FocusClaim> FocusAccessibilityAtspi::focusClaims(double timeout)
{
    if (timeout <= 0.0 || !m_worker.isAvailable())
        return {};
    std::shared_ptr<Tracker> tracker = m_tracker;
    auto job = [timeout, tracker] {
        TimeoutScope scope(timeout);
        std::vector<FocusClaim> claims;
        visitAtspiApplications([&](GPtr<AtspiAccessible>& app) {
            FocusClaim claim;
            GErrorHolder pidFailure;
            claim.pid = qint64(atspi_accessible_get_process_id(app.get(), pidFailure.out()));
            // Our own bridge answers on the main thread, which may be waiting for this very
            // answer: our windows are left out (our own fields are read from the widgets).
            if (pidFailure.error || claim.pid == QCoreApplication::applicationPid())
                return true;
            GErrorHolder nameFailure;
            if (gchar* name = atspi_accessible_get_name(app.get(), nameFailure.out())) {
                claim.name = QString::fromUtf8(name);
                g_free(name);
            }
            claim.claimsFocus = Tracker::stillFocused(tracker->focusedByPid.value(claim.pid)).object != nullptr;
            claim.frameActive = hasActiveWindow(app.get());
            claims.push_back(std::move(claim));
            return true;
        });
        return claims;
    };
    if (m_worker.isCurrent())
        return job();
    std::future<std::vector<FocusClaim>> answer = m_worker.submit(std::move(job));
    if (answer.wait_for(std::chrono::duration<double>(timeout)) != std::future_status::ready)
        return {};
    return answer.get();
}

bool FocusAccessibilityAtspi::isAvailable() const
{
    return m_worker.isAvailable();
}

AccessibilityResult<AccessibleElement> FocusAccessibilityAtspi::focusedElement(qint64 pid, double timeout)
{
    using Result = AccessibilityResult<AccessibleElement>;
    if (!m_worker.isAvailable())
        return Result::failed(AccessibilityError::apiDisabled);
    Tracker* tracker = m_tracker.get();
    const Deadline deadline = deadlineAfter(timeout);
    return onWorker(timeout, [tracker, pid, deadline]() -> Result {
        // The last focus event names the element, unless it was a container that only passes
        // the focus on (then the search finds the field inside it).
        Tracker::Announced focused = Tracker::stillFocused(tracker->focusedByPid.value(pid));
        GPtr<AtspiAccessible> announced = std::move(focused.object);
        if (focused.editable)
            return Result::of(tracker->element(std::move(announced)));
        GPtr<AtspiAccessible> app = atspiApplicationWithPid(pid);
        if (!app)
            return announced ? Result::of(tracker->element(std::move(announced)))
                             : Result::failed(AccessibilityError::noValue);
        AccessibilityResult<GPtr<AtspiAccessible>> found
            = searchFocused(app.get(), std::max(deadline, deadlineAfter(backgroundWalkSeconds)));
        if (found.hasValue()) {
            tracker->remember(found.value->get());
            return Result::of(tracker->element(std::move(*found.value)));
        }
        if (announced)
            return Result::of(tracker->element(std::move(announced)));
        return Result::failed(found.error);
    });
}

AccessibilityResult<AccessibleElement> FocusAccessibilityAtspi::systemFocusedElement(double timeout)
{
    using Result = AccessibilityResult<AccessibleElement>;
    if (!m_worker.isAvailable())
        return Result::failed(AccessibilityError::apiDisabled);
    Tracker* tracker = m_tracker.get();
    const Deadline deadline = deadlineAfter(timeout);
    return onWorker(timeout, [tracker, deadline]() -> Result {
        // As for one application: an announced container gives way to the field inside it.
        Tracker::Announced focused = Tracker::stillFocused(tracker->lastFocused.get());
        GPtr<AtspiAccessible> announced = std::move(focused.object);
        if (focused.editable)
            return Result::of(tracker->element(std::move(announced)));
        const auto orAnnounced = [&](AccessibilityError error) {
            return announced ? Result::of(tracker->element(std::move(announced))) : Result::failed(error);
        };
        // Without an event: the application whose window is active.
        GPtr<AtspiAccessible> front;
        visitAtspiApplications([&front](GPtr<AtspiAccessible>& app) {
            if (hasActiveWindow(app.get()))
                front = std::move(app);
            return !front;
        });
        if (!front)
            return orAnnounced(AccessibilityError::noValue);
        AccessibilityResult<GPtr<AtspiAccessible>> found
            = searchFocused(front.get(), std::max(deadline, deadlineAfter(backgroundWalkSeconds)));
        if (found.hasValue()) {
            tracker->remember(found.value->get());
            return Result::of(tracker->element(std::move(*found.value)));
        }
        return orAnnounced(found.error);
    });
}

AccessibilityResult<AccessibleElement> FocusAccessibilityAtspi::elementAtPoint(
    QPoint point, std::optional<qint64> pid, double timeout)
{
    using Result = AccessibilityResult<AccessibleElement>;
    if (!m_worker.isAvailable())
        return Result::failed(AccessibilityError::apiDisabled);
    Tracker* tracker = m_tracker.get();
    return onWorker(timeout, [tracker, point, pid]() -> Result {
        // AT-SPI does not know how windows are stacked: the active window wins, else the first
        // showing one under the point, among the windows of `pid` when it is given.
        GPtr<AtspiAccessible> chosen;
        visitAtspiApplications([&](GPtr<AtspiAccessible>& app) {
            if (pid) {
                GErrorHolder pidFailure;
                if (qint64(atspi_accessible_get_process_id(app.get(), pidFailure.out())) != *pid)
                    return true;
            }
            visitAtspiChildren(app.get(), [&](GPtr<AtspiAccessible>& window) {
                const States states = statesOf(window.get());
                if (!states.has(ATSPI_STATE_SHOWING) || !contains(window.get(), point))
                    return true;
                if (states.has(ATSPI_STATE_ACTIVE)) {
                    chosen = std::move(window);
                    return false;
                }
                if (!chosen)
                    chosen = std::move(window);
                return true;
            });
            return true;
        });
        if (!chosen)
            return Result::failed(AccessibilityError::noValue);
        for (int depth = 0; depth < maxDepth; ++depth) {
            GPtr<AtspiComponent> component(atspi_accessible_get_component_iface(chosen.get()));
            if (!component)
                break;
            GErrorHolder childFailure;
            GPtr<AtspiAccessible> child(atspi_component_get_accessible_at_point(
                component.get(), point.x(), point.y(), ATSPI_COORD_TYPE_SCREEN, childFailure.out()));
            if (!child || child.get() == chosen.get())
                break;
            chosen = std::move(child);
        }
        return Result::of(tracker->element(std::move(chosen)));
    });
}

AccessibilityError FocusAccessibilityAtspi::wakeApplication(qint64, double timeout)
{
    // The only switch is the desktop's: once it is on, an application still missing from the
    // bus has no tree to give.
    const QDBusConnection bus = QDBusConnection::sessionBus();
    const std::optional<bool> enabled = AtspiStatus::isEnabled(bus, std::max(1, int(timeout * 1000.0)));
    if (!enabled)
        return AccessibilityError::cannotComplete;
    if (*enabled)
        return AccessibilityError::attributeUnsupported;
    AtspiStatus::enable(bus);
    return AccessibilityError::success;
}

AccessibilityResult<qint64> FocusAccessibilityAtspi::processId(const AccessibleElement& element, double timeout)
{
    using Result = AccessibilityResult<qint64>;
    AtspiAccessible* object = objectOf(element);
    if (!object)
        return Result::failed(AccessibilityError::illegalArgument);
    return onWorker(timeout, [object]() -> Result {
        GErrorHolder failure;
        const guint pid = atspi_accessible_get_process_id(object, failure.out());
        if (failure.error)
            return Result::failed(errorOf(failure.error));
        return Result::of(qint64(pid));
    });
}

AccessibilityResult<QString> FocusAccessibilityAtspi::role(const AccessibleElement& element, double timeout)
{
    using Result = AccessibilityResult<QString>;
    AtspiAccessible* object = objectOf(element);
    if (!object)
        return Result::failed(AccessibilityError::illegalArgument);
    return onWorker(timeout, [object]() -> Result {
        GErrorHolder failure;
        const AtspiRole role = atspi_accessible_get_role(object, failure.out());
        if (failure.error)
            return Result::failed(errorOf(failure.error));
        return Result::of(roleName(role, statesOf(object)));
    });
}

AccessibilityResult<QString> FocusAccessibilityAtspi::subrole(const AccessibleElement& element, double timeout)
{
    using Result = AccessibilityResult<QString>;
    AtspiAccessible* object = objectOf(element);
    if (!object)
        return Result::failed(AccessibilityError::illegalArgument);
    return onWorker(timeout, [object]() -> Result {
        GErrorHolder failure;
        const AtspiRole role = atspi_accessible_get_role(object, failure.out());
        if (failure.error)
            return Result::failed(errorOf(failure.error));
        if (role == ATSPI_ROLE_PASSWORD_TEXT)
            return Result::of(QStringLiteral("AXSecureTextField"));
        const AccessibilityResult<bool> marked = isMarkedPassword(object);
        if (!marked.succeeded())
            return Result::failed(marked.error);
        if (*marked.value)
            return Result::of(QStringLiteral("AXSecureTextField"));
        return Result::failed(AccessibilityError::noValue);
    });
}

AccessibilityResult<QString> FocusAccessibilityAtspi::value(const AccessibleElement& element, double timeout)
{
    using Result = AccessibilityResult<QString>;
    AtspiAccessible* object = objectOf(element);
    if (!object)
        return Result::failed(AccessibilityError::illegalArgument);
    return onWorker(timeout, [object]() -> Result {
        GPtr<AtspiText> text(atspi_accessible_get_text_iface(object));
        if (!text) {
            GPtr<AtspiValue> number(atspi_accessible_get_value_iface(object));
            return number ? Result {} : Result::failed(AccessibilityError::attributeUnsupported);
        }
        GErrorHolder countFailure;
        const gint count = atspi_text_get_character_count(text.get(), countFailure.out());
        if (countFailure.error)
            return Result::failed(errorOf(countFailure.error));
        GErrorHolder failure;
        gchar* content = atspi_text_get_text(text.get(), 0, count, failure.out());
        if (failure.error) {
            g_free(content);
            return Result::failed(errorOf(failure.error));
        }
        QString value = QString::fromUtf8(content ? content : "");
        g_free(content);
        return Result::of(std::move(value));
    });
}

AccessibilityResult<bool> FocusAccessibilityAtspi::isValueSettable(const AccessibleElement& element, double timeout)
{
    using Result = AccessibilityResult<bool>;
    AtspiAccessible* object = objectOf(element);
    if (!object)
        return Result::failed(AccessibilityError::illegalArgument);
    return onWorker(timeout, [object]() -> Result {
        const States states = statesOf(object);
        if (states.error != AccessibilityError::success)
            return Result::failed(states.error);
        return Result::of(states.has(ATSPI_STATE_EDITABLE));
    });
}

AccessibilityResult<TextRange> FocusAccessibilityAtspi::selectedTextRange(
    const AccessibleElement& element, double timeout)
{
    using Result = AccessibilityResult<TextRange>;
    AtspiAccessible* object = objectOf(element);
    if (!object)
        return Result::failed(AccessibilityError::illegalArgument);
    return onWorker(timeout, [object]() -> Result {
        GPtr<AtspiText> text(atspi_accessible_get_text_iface(object));
        if (!text)
            return Result::failed(AccessibilityError::attributeUnsupported);
        GErrorHolder countFailure;
        const gint selections = atspi_text_get_n_selections(text.get(), countFailure.out());
        if (countFailure.error)
            return Result::failed(errorOf(countFailure.error));
        if (selections > 0) {
            GErrorHolder failure;
            AtspiRange* range = atspi_text_get_selection(text.get(), 0, failure.out());
            if (failure.error || !range) {
                if (range)
                    g_boxed_free(ATSPI_TYPE_RANGE, range);
                return Result::failed(errorOf(failure.error));
            }
            const TextRange selected {range->start_offset, range->end_offset - range->start_offset};
            g_boxed_free(ATSPI_TYPE_RANGE, range);
            return Result::of(selected);
        }
        GErrorHolder caretFailure;
        const gint caret = atspi_text_get_caret_offset(text.get(), caretFailure.out());
        if (caretFailure.error)
            return Result::failed(errorOf(caretFailure.error));
        // Text that only shows (a label) has no caret.
        if (caret < 0)
            return Result::failed(AccessibilityError::noValue);
        return Result::of(TextRange {caret, 0});
    });
}

AccessibilityResult<qint64> FocusAccessibilityAtspi::numberOfCharacters(
    const AccessibleElement& element, double timeout)
{
    using Result = AccessibilityResult<qint64>;
    AtspiAccessible* object = objectOf(element);
    if (!object)
        return Result::failed(AccessibilityError::illegalArgument);
    return onWorker(timeout, [object]() -> Result {
        GPtr<AtspiText> text(atspi_accessible_get_text_iface(object));
        if (!text)
            return Result::failed(AccessibilityError::attributeUnsupported);
        GErrorHolder failure;
        const gint count = atspi_text_get_character_count(text.get(), failure.out());
        if (failure.error)
            return Result::failed(errorOf(failure.error));
        return Result::of(qint64(count));
    });
}

AccessibilityResult<QStringList> FocusAccessibilityAtspi::domClassList(const AccessibleElement& element, double timeout)
{
    using Result = AccessibilityResult<QStringList>;
    AtspiAccessible* object = objectOf(element);
    if (!object)
        return Result::failed(AccessibilityError::illegalArgument);
    return onWorker(timeout, [object]() -> Result {
        GErrorHolder failure;
        GHashTable* attributes = atspi_accessible_get_attributes(object, failure.out());
        if (failure.error) {
            if (attributes)
                g_hash_table_unref(attributes);
            return Result::failed(errorOf(failure.error));
        }
        // Browsers give their page's elements a "class" attribute; native toolkits never do.
        const auto* classes
            = attributes ? static_cast<const gchar*>(g_hash_table_lookup(attributes, "class")) : nullptr;
        Result result = classes ? Result::of(QString::fromUtf8(classes).split(QLatin1Char(' '), Qt::SkipEmptyParts))
                                : Result::failed(AccessibilityError::attributeUnsupported);
        if (attributes)
            g_hash_table_unref(attributes);
        return result;
    });
}

AccessibilityResult<AccessibleElement> FocusAccessibilityAtspi::editableAncestor(
    const AccessibleElement& element, double timeout)
{
    using Result = AccessibilityResult<AccessibleElement>;
    AtspiAccessible* object = objectOf(element);
    if (!object)
        return Result::failed(AccessibilityError::illegalArgument);
    Tracker* tracker = m_tracker.get();
    return onWorker(timeout, [tracker, object]() -> Result {
        // Only a web page's elements answer: the nearest editable one from the element up to
        // its document.
        GPtr<AtspiAccessible> editable;
        GPtr<AtspiAccessible> node = retained(object);
        for (int depth = 0; node && depth < maxDepth; ++depth) {
            GErrorHolder roleFailure;
            const AtspiRole role = atspi_accessible_get_role(node.get(), roleFailure.out());
            if (roleFailure.error)
                return Result::failed(errorOf(roleFailure.error));
            if (!editable && statesOf(node.get()).has(ATSPI_STATE_EDITABLE))
                editable = retained(node.get());
            if (isAtspiDocument(role)) {
                if (!editable)
                    return Result::failed(AccessibilityError::noValue);
                return Result::of(tracker->element(std::move(editable)));
            }
            if (role == ATSPI_ROLE_APPLICATION)
                break;
            GErrorHolder parentFailure;
            node.reset(atspi_accessible_get_parent(node.get(), parentFailure.out()));
        }
        return Result::failed(AccessibilityError::attributeUnsupported);
    });
}
