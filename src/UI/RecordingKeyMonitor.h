#pragma once

#include <QObject>
#include <QString>

#include <functional>

class QKeyEvent;

// One key event seen while a shortcut is recorded, in the stored form of shortcuts.
struct RecordedKey
{
    enum class Kind { keyDown, flagsChanged };

    Kind kind = Kind::keyDown;
    qint64 keyCode = -1;
    // The shift, control, option, command and function bits held with the key.
    quint64 modifierFlags = 0;
    // For a modifier key: whether it went down (true) or up.
    bool modifierDown = false;
    // The characters the key types without modifiers.
    QString characters;

    // The key event in stored form; none for keys the shortcuts cannot use.
    static std::optional<RecordedKey> from(const QKeyEvent& event);
};

// Watches the key events that reach this application's windows (while one of them has focus)
// and hands them to `handler`; an event the handler takes is not delivered any further.
class RecordingKeyMonitor final : public QObject
{
    Q_OBJECT

public:
    explicit RecordingKeyMonitor(std::function<bool(const RecordedKey&)> handler);
    ~RecordingKeyMonitor() override;

    // Sees no further event; safe to call from the handler.
    void stop();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    std::function<bool(const RecordedKey&)> m_handler;
};
