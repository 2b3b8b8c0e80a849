#pragma once

#include "Engine/Insertion/PasteChord.h"
#include "Engine/Notes/BubbleNote.h"
#include "Platform/Foundation/LifetimeGuard.h"

#include <QByteArray>
#include <QObject>
#include <QPoint>

#include <functional>

class FocusInspector;
class MainQueue;
class Pasteboard;
class PasteKeySender;
class PointerInjector;
class TaskScope;
class TextInserter;
class WindowStacking;

// What happens to a note card dropped outside the panel: a drop target that took it used it
// up; over an editable field of another application that refused it, the field is clicked and
// the note pasted; anywhere else the note stays. The field counts only when its application's
// window is the topmost one at the drop point.
class NoteDragOut : public QObject
{
    Q_OBJECT

public:
    static constexpr double clickSettle = 0.13;
    static constexpr double keyDelay = 0.03;
    static constexpr double restoreDelay = 1.5;

    struct Services
    {
        FocusInspector& focus;
        TextInserter& inserter;
        Pasteboard& pasteboard;
        PasteKeySender& keys;
        PointerInjector& pointer;
        WindowStacking& stacking;
        MainQueue& mainQueue;
        // Owns the workers that run the pastes.
        TaskScope& tasks;
    };

    explicit NoteDragOut(Services services, QObject* parent = nullptr);
    ~NoteDragOut() override;

    // `point` in global logical pixels. The decision is made on a worker and acted on from the
    // main queue; `consumed` runs on the main thread when the note was delivered and leaves the
    // shelf.
    void dropEnded(const BubbleNote& note, const QByteArray& imageData, QPoint point, bool accepted,
        std::function<void()> consumed);

private:
    // Blocks on accessibility: call it off the main thread.
    static bool hasEditableField(FocusInspector& focus, WindowStacking& stacking, QPoint devicePoint);
    void pasteText(const QString& text, QPoint devicePoint, std::function<void()> consumed);
    void pasteImage(const QByteArray& png, QPoint devicePoint);
    void writeImageAndPaste(const QByteArray& png, PasteChord chord);

    Services m_services;
    LifetimeGuard m_guard;
};
