#pragma once

#include "Engine/DictationFailure.h"
#include "UI/HUD/HUDModel.h"

#include <QString>

#include <optional>

// What the pill says and which indicator opens it, computed from the model alone.
namespace HUDLabels {

// The indicator at the start of the pill.
enum class Slot { none, failureSymbol, emptySymbol, pet, waveform, workingDots };
enum class PetMood { listening, working };

// The fixed notice of each failure.
QString failureMessage(DictationFailure failure);
// The status text beside the slot (or in the side bubble); none when the pill shows no text.
std::optional<QString> label(const HUDModel& model);
Slot statusSlot(const HUDModel& model);
// The pet's mood in the phases that draw it.
PetMood petMood(HUDPhase phase);
// The slot's height in the column layout.
double verticalSlotHeight(const HUDModel& model);
// sRGB of the live dot: amber for notes, coral red for dictation.
QColor liveDotTint(HUDMode mode);
// Help texts of the two controls.
QString stopHelp(HUDMode mode);
QString cancelHelp(HUDMode mode);

} // namespace HUDLabels
