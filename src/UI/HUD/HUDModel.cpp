/*
 * Holds the pill's state and announces its changes. The setters all pass their field to assign,
 * which compares, stores and then emits changed; the signal does not say which field it was, so
 * listeners read the model again.
 */
#include "UI/HUD/HUDModel.h"

HUDModel::HUDModel(QObject* parent)
    : QObject(parent)
{
}

template <typename T> bool HUDModel::assign(T& field, T value)
{
    // An equal value emits nothing, so repeated writes cost no redraw and a listener writing the
    // same value back does not loop.
    if (field == value)
        return false;
    field = std::move(value);
    Q_EMIT changed();
    return true;
}

void HUDModel::setPhase(HUDPhase phase)
{
    assign(m_phase, phase);
}

void HUDModel::setVisible(bool visible)
{
    assign(m_visible, visible);
}

void HUDModel::setRaw(DictationState raw)
{
    assign(m_raw, raw);
}

void HUDModel::setSpeechModelState(SpeechModelState state)
{
    assign(m_speechModelState, state);
}

void HUDModel::setStyle(HUDStyle style)
{
    assign(m_style, style);
}

void HUDModel::setMode(HUDMode mode)
{
    assign(m_mode, mode);
}

void HUDModel::setFailureMessage(std::optional<QString> message)
{
    assign(m_failureMessage, std::move(message));
}

void HUDModel::setDockEdge(HUDDockEdge edge)
{
    assign(m_dockEdge, edge);
}

void HUDModel::setCelebration(std::optional<QUuid> celebration)
{
    // Compared by id, so a new celebration needs a fresh one to be announced.
    assign(m_celebration, celebration);
}

void HUDModel::setTapToStop(bool tapToStop)
{
    assign(m_tapToStop, tapToStop);
}

void HUDModel::setBusyPressed(bool pressed)
{
    assign(m_busyPressed, pressed);
}
