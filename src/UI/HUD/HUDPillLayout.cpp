/*
 * Turns one state of the model into the rectangles of the pill and its parts, centred in the
 * panel. compute() settles what is shown, adds up the sizes and gaps, centres the pill on that sum
 * and then walks a cursor through the same gaps to set the parts. Along a top or bottom edge the
 * parts form a row; at a side they form a column without a label box.
 */
#include "UI/HUD/HUDPillLayout.h"

#include <QFontMetricsF>

#include <cmath>

// A column slot has one width for every indicator and takes its height from the caller. In a row,
// `none` is 0 wide but still 21 high, so the pill keeps its height without an indicator.
QSizeF HUDPillLayout::slotSize(HUDLabels::Slot slot, bool vertical, double verticalHeight)
{
    using S = HUDLabels::Slot;
    if (vertical)
        return {28, verticalHeight};
    switch (slot) {
    case S::waveform:
        return {28, 21};
    case S::workingDots:
    case S::pet:
        return {24, 21};
    case S::failureSymbol:
    case S::emptySymbol:
        return {16, 21};
    case S::none:
        break;
    }
    return {0, 21};
}

HUDPillLayout HUDPillLayout::compute(const HUDModel& model, const QFontMetricsF& labelMetrics, QSizeF panel)
{
    HUDPillLayout layout;
    const QPointF centre(panel.width() / 2, panel.height() / 2);
    const HUDPhase phase = model.phase();
    const bool vertical = isVertical(model.dockEdge());
    if (phase == HUDPhase::hidden)
        return layout;
    if (phase == HUDPhase::resting) {
        const QSizeF size = vertical ? QSizeF(8, 40) : QSizeF(40, 8);
        layout.pill = QRectF(centre - QPointF(size.width() / 2, size.height() / 2), size);
        return layout;
    }

    const bool active = phase == HUDPhase::listening || phase == HUDPhase::warmingUp || phase == HUDPhase::working;
    layout.showsStop = phase == HUDPhase::listening;
    layout.showsCancel = active;
    const int buttons = int(layout.showsStop) + int(layout.showsCancel);
    layout.label = HUDLabels::label(model);
    const QSizeF slot = slotSize(HUDLabels::statusSlot(model), vertical, HUDLabels::verticalSlotHeight(model));

    if (!vertical) {
        const double labelWidth = layout.label ? std::ceil(labelMetrics.horizontalAdvance(*layout.label)) : 0;
        // With a 28 wide waveform, no label and two buttons: 16 + 28 + 8 + 48 + 12 = 112 wide, and
        // max(21, 24) + 12 = 36 high.
        double width = 16 + slot.width();
        if (layout.label)
            width += 8 + labelWidth;
        if (buttons > 0)
            width += 8 + buttons * buttonSide;
        width += 12;
        const double height = std::max(slot.height(), buttons > 0 ? buttonSide : 0.0) + 12;
        layout.pill = QRectF(centre.x() - width / 2, centre.y() - height / 2, width, height);
        // The cursor must step over the gaps summed into `width`, or the right margin is no longer
        // 12.
        double x = layout.pill.left() + 16;
        layout.slot = QRectF(x, centre.y() - slot.height() / 2, slot.width(), slot.height());
        x += slot.width();
        if (layout.label) {
            x += 8;
            layout.labelRect = QRectF(x, centre.y() - 10, labelWidth, 20);
            x += labelWidth;
        }
        if (buttons > 0) {
            x += 8;
            layout.controlsRect = QRectF(x, centre.y() - buttonSide / 2, buttons * buttonSide, buttonSide);
            QRectF next(x, centre.y() - buttonSide / 2, buttonSide, buttonSide);
            // Cancel takes the first cell when stop is absent, so no hole is left.
            if (layout.showsStop) {
                layout.stopRect = next;
                next.translate(buttonSide, 0);
            }
            layout.cancelRect = next;
        }
        return layout;
    }

    double height = slot.height();
    if (buttons > 0)
        height += 5 + buttons * buttonSide;
    height = std::max(height + 16, 56.0);
    const double width = 28 + 12;
    layout.pill = QRectF(centre.x() - width / 2, centre.y() - height / 2, width, height);
    // Centred on its own, since the minimum of 56 can exceed the content plus 16: a slot 30 high
    // without buttons leaves 26 over, 13 above and 13 below.
    const double content = slot.height() + (buttons > 0 ? 5 + buttons * buttonSide : 0);
    double y = centre.y() - content / 2;
    layout.slot = QRectF(centre.x() - 14, y, 28, slot.height());
    y += slot.height();
    if (buttons > 0) {
        y += 5;
        layout.controlsRect = QRectF(centre.x() - buttonSide / 2, y, buttonSide, buttons * buttonSide);
        QRectF next(centre.x() - buttonSide / 2, y, buttonSide, buttonSide);
        if (layout.showsStop) {
            layout.stopRect = next;
            next.translate(0, buttonSide);
        }
        layout.cancelRect = next;
    }
    return layout;
}
