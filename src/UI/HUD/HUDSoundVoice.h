#pragma once

#include "UI/HUD/HUDSoundEffect.h"
#include "UI/HUD/ToneSynth.h"

#include <QList>

// The notes each sound effect is synthesized from. The four tonal effects are the designed
// ones; the ten classic alert sounds are synthesized stand-ins for the desktop's named sounds.
namespace HUDSoundVoice {

const QList<HUDSoundEffect>& tonal();
const QList<HUDSoundEffect>& classic();
QList<ToneSynth::Note> notes(HUDSoundEffect effect);
// The settings page's line under the label ("Low, minimal blip").
QString detail(HUDSoundEffect effect);

} // namespace HUDSoundVoice
