#pragma once

#include "UI/HUD/HUDLabels.h"

#include <QList>
#include <QRectF>
#include <QSizeF>

#include <optional>

class QFontMetricsF;

// Where each part of the pill goes for one state of the model, in the panel's coordinates.
struct HUDPillLayout
{
    QRectF pill;
    // Empty when the phase shows no indicator.
    QRectF slot;
    std::optional<QString> label;
    // The label's box beside the slot; empty in the column layout (the side bubble says it).
    QRectF labelRect;
    bool showsStop = false;
    bool showsCancel = false;
    QRectF stopRect;
    QRectF cancelRect;
    // The frame of the button stack; empty without buttons.
    QRectF controlsRect;

    static constexpr double buttonSide = 24;

    static HUDPillLayout compute(const HUDModel& model, const QFontMetricsF& labelMetrics, QSizeF panel);
    // The slot's own size for the phase and layout.
    static QSizeF slotSize(HUDLabels::Slot slot, bool vertical, double verticalHeight);
};
