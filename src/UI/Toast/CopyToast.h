#pragma once

#include "Platform/Foundation/WorkItem.h"
#include "UI/HUD/HUDRecoveryAnchor.h"
#include "UI/Toast/CopyToastCause.h"
#include "UI/Toast/ToastCountdown.h"

#include <QPointF>
#include <QRectF>
#include <QSizeF>

#include <functional>
#include <memory>
#include <optional>

class CopyToastView;
class MainQueue;
class Pasteboard;
class QWidget;

// The card beside the pill that keeps a transcript which was not pasted: it offers a copy to
// the clipboard and closes itself after five seconds unless the pointer rests on it. One for
// the whole run; the composition root shows it when a paste did not land and dismisses it when
// a new recording starts. Main thread only.
class CopyToast
{
public:
    struct Services
    {
        MainQueue& mainQueue;
        Pasteboard& pasteboard;
        // The pointer's global position; the real cursor when empty.
        std::function<QPointF()> pointer;
    };

    static constexpr double countdownSeconds = 5.0;
    static constexpr double copiedCloseSeconds = 1.4;

    explicit CopyToast(Services services);
    ~CopyToast();
    CopyToast(const CopyToast&) = delete;
    CopyToast& operator=(const CopyToast&) = delete;

    // Shows the toast with `transcript` beside the pill, or replaces the one that is up.
    void show(const QString& transcript, const std::optional<HUDRecoveryAnchor>& anchor,
        CopyToastCause cause = CopyToastCause::notPasted);
    // Stops the countdown and closes the toast.
    void reset();
    void dismiss() { reset(); }

    QWidget* panel() const { return m_panel.get(); }
    CopyToastView* view() const;
    ToastCountdown& countdown() { return m_countdown; }

    // Where a toast of `size` goes: beside the pill, kept 8 px inside `area`; centred 150 px above
    // the bottom of `area` without a pill.
    static QPointF origin(const std::optional<HUDRecoveryAnchor>& anchor, const QRectF& area, QSizeF size);

private:
    void copy(const QString& transcript);
    void position(const std::optional<HUDRecoveryAnchor>& anchor);
    QPointF pointer() const;

    Services m_services;
    ToastCountdown m_countdown;
    std::unique_ptr<QWidget> m_panel;
    CopyToastView* m_view = nullptr;
    // The close that follows a copy; a new toast cancels it, so it can't close the new text.
    WorkItem m_copiedClose;
    std::shared_ptr<CopyToast*> m_self;
};
