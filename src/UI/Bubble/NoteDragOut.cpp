#include "UI/Bubble/NoteDragOut.h"

#include "Engine/Insertion/FocusInspector.h"
#include "Engine/Insertion/PasteChord.h"
#include "Engine/Insertion/PasteKeySender.h"
#include "Engine/TextInserter.h"
#include "Platform/Events/PointerInjector.h"
#include "Platform/Foundation/Log.h"
#include "Platform/Foundation/MainQueue.h"
#include "Platform/Foundation/Task.h"
#include "Platform/Foundation/TaskScope.h"
#include "Platform/Pasteboard/Pasteboard.h"
#include "Platform/Windows/WindowStacking.h"

#include <QCoreApplication>

#include <memory>

NoteDragOut::NoteDragOut(Services services, QObject* parent)
    : QObject(parent)
    , m_services(std::move(services))
{
}

NoteDragOut::~NoteDragOut() = default;

void NoteDragOut::dropEnded(
    const BubbleNote& note, const QByteArray& imageData, QPoint point, bool accepted, std::function<void()> consumed)
{
    const QPoint devicePoint = FocusInspector::devicePoint(point);
    FocusInspector& focus = m_services.focus;
    WindowStacking& stacking = m_services.stacking;
    MainQueue& mainQueue = m_services.mainQueue;
    auto decide = m_guard.bind(
        [this, note, imageData, devicePoint, accepted, consumed = std::move(consumed)](bool editable) mutable {
            if (!editable) {
                mlog(QStringLiteral("🫧 drop ended (operation=%1) with no editable field under it — keeping note")
                         .arg(accepted ? 1 : 0));
                return;
            }
            if (accepted) {
                consumed();
                return;
            }
            if (note.imageFileName)
                pasteImage(imageData, devicePoint);
            else
                pasteText(note.text, devicePoint, std::move(consumed));
        });
    // The program that took the drop may still be fetching the note from this program's event
    // loop while accessibility waits for that program's answer: the look-up runs on a worker.
    Task<void>::start(m_services.tasks, [&focus, &stacking, &mainQueue, devicePoint, decide]() mutable {
        const bool editable = hasEditableField(focus, stacking, devicePoint);
        mainQueue.post([decide, editable]() mutable { decide(editable); });
    });
}

bool NoteDragOut::hasEditableField(FocusInspector& focus, WindowStacking& stacking, QPoint devicePoint)
{
    // The accessibility bus does not know which window is on top, so the window manager's
    // stacking names the application whose element under the point counts. Our own panel and
    // ball, and the bare desktop, hold no field to paste into.
    const WindowStacking::Hit top = stacking.topmostWindowAt(devicePoint);
    if (top.known && (!top.window || top.pid == QCoreApplication::applicationPid()))
        return false;
    return focus.hasEditableField(devicePoint, top.known ? top.pid : std::nullopt);
}

void NoteDragOut::pasteText(const QString& text, QPoint devicePoint, std::function<void()> consumed)
{
    m_services.pointer.click(devicePoint);
    m_services.mainQueue.after(clickSettle, m_guard.bind([this, text, consumed = std::move(consumed)]() mutable {
        TextInserter& inserter = m_services.inserter;
        MainQueue& mainQueue = m_services.mainQueue;
        // The inserter blocks and asks the main thread for what it needs, so it runs on a worker.
        Task<void>::start(
            m_services.tasks, [&inserter, &mainQueue, delivered = m_guard.bind(std::move(consumed)), text]() mutable {
                bool pasted = false;
                try {
                    pasted = inserter.insert(text) == InsertionOutcome::pasted;
                } catch (const std::exception&) {
                    pasted = false;
                }
                if (pasted)
                    mainQueue.post(std::move(delivered));
            });
    }));
}

void NoteDragOut::pasteImage(const QByteArray& png, QPoint devicePoint)
{
    if (png.isEmpty())
        return;
    m_services.pointer.click(devicePoint);
    m_services.mainQueue.after(clickSettle, m_guard.bind([this, png] {
        FocusInspector& focus = m_services.focus;
        MainQueue& mainQueue = m_services.mainQueue;
        auto paste = m_guard.bind([this, png](const FocusInspector::Inspection& inspection) {
            if (inspection.target == FocusInspector::Target::noEditable) {
                mlog(QStringLiteral("🫧 image drop: no editable field has focus after the click — keeping note"));
                return;
            }
            writeImageAndPaste(png, inspection.pasteChord());
        });
        // Like a text paste, the chord goes only into what is (or may be) a text field.
        Task<void>::start(m_services.tasks, [&focus, &mainQueue, paste]() mutable {
            const FocusInspector::Inspection inspection = focus.inspectFocused();
            mainQueue.post([paste, inspection]() mutable { paste(inspection); });
        });
    }));
}

void NoteDragOut::writeImageAndPaste(const QByteArray& png, PasteChord chord)
{
    // NOTE: the saved clipboard may hold other programs' data; it stays in memory, is never
    // logged and is written back once.
    auto saved = std::make_shared<QMap<QString, QByteArray>>(m_services.pasteboard.contents());
    const qint64 written = m_services.pasteboard.setContents({{QStringLiteral("image/png"), png}});
    m_services.mainQueue.after(keyDelay, m_guard.bind([this, chord, saved, written] {
        m_services.keys.post(chord);
        m_services.mainQueue.after(restoreDelay, m_guard.bind([this, saved, written] {
            if (m_services.pasteboard.changeCount() == written)
                m_services.pasteboard.setContents(*saved);
            saved->clear();
        }));
    }));
}
