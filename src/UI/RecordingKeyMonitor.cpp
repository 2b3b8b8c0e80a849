#include "UI/RecordingKeyMonitor.h"

#include "Input/ModifierFlags.h"
#include "Platform/Events/KeyTable.h"

#include <QCoreApplication>
#include <QKeyEvent>

namespace {

// X keycodes of the side-specific modifier keys (evdev numbering, as every current X server
// uses) and the stored key code of each.
struct ModifierKeycode
{
    quint32 xKeycode;
    qint64 keyCode;
};
constexpr ModifierKeycode modifierKeycodes[] = {
    {64, 58}, // left Alt
    {108, 61}, // right Alt
    {50, 56}, // left Shift
    {62, 60}, // right Shift
    {37, 59}, // left Ctrl
    {105, 62}, // right Ctrl
    {133, 55}, // left Super
    {134, 54}, // right Super
    {66, 57}, // Caps Lock
};

std::optional<qint64> modifierKeyCode(quint32 xKeycode)
{
    for (const ModifierKeycode& entry : modifierKeycodes) {
        if (entry.xKeycode == xKeycode)
            return entry.keyCode;
    }
    return std::nullopt;
}

quint64 flagsOf(Qt::KeyboardModifiers modifiers)
{
    quint64 flags = 0;
    if (modifiers & Qt::ShiftModifier)
        flags |= ModifierFlag::shift;
    if (modifiers & Qt::ControlModifier)
        flags |= ModifierFlag::control;
    if (modifiers & Qt::AltModifier)
        flags |= ModifierFlag::option;
    if (modifiers & Qt::MetaModifier)
        flags |= ModifierFlag::command;
    return flags;
}

} // namespace

std::optional<RecordedKey> RecordedKey::from(const QKeyEvent& event)
{
    RecordedKey key;
    key.modifierFlags = flagsOf(event.modifiers());
    if (const auto modifier = modifierKeyCode(event.nativeScanCode())) {
        key.kind = Kind::flagsChanged;
        key.keyCode = *modifier;
        key.modifierDown = event.type() == QEvent::KeyPress;
        return key;
    }
    if (event.type() != QEvent::KeyPress)
        return std::nullopt;
    const auto keyCode = KeyTable::keyCode(event.nativeVirtualKey());
    if (!keyCode)
        return std::nullopt;
    key.keyCode = *keyCode;
    // Latin-1 keysyms are their own characters; letters arrive in the case Shift gave them.
    if (event.nativeVirtualKey() >= 0x20 && event.nativeVirtualKey() < 0x100)
        key.characters = QString(QChar(event.nativeVirtualKey())).toLower();
    return key;
}

RecordingKeyMonitor::RecordingKeyMonitor(std::function<bool(const RecordedKey&)> handler)
    : m_handler(std::move(handler))
{
    QCoreApplication::instance()->installEventFilter(this);
}

RecordingKeyMonitor::~RecordingKeyMonitor()
{
    stop();
}

void RecordingKeyMonitor::stop()
{
    if (QCoreApplication* app = QCoreApplication::instance())
        app->removeEventFilter(this);
}

bool RecordingKeyMonitor::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() != QEvent::KeyPress && event->type() != QEvent::KeyRelease)
        return QObject::eventFilter(watched, event);
    // Every key event reaches its window before the focused widget; seen there it is seen
    // exactly once, and taking it keeps it from the page.
    if (!watched->isWindowType())
        return QObject::eventFilter(watched, event);
    const auto key = RecordedKey::from(*static_cast<QKeyEvent*>(event));
    if (!key)
        return event->type() == QEvent::KeyPress;
    return m_handler(*key);
}
