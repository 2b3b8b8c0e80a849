#pragma once

#include "UI/Theme/ThemeColor.h"

#include <QUuid>

// The paper colour of a note card, fixed by the note's id for the note's whole life.
namespace NotePaper {

// 0...3: the bytes of the id's upper-case text form summed modulo 4.
int variation(const QUuid& id);
// goldWash, orangeWash, surfaceRaised, lilacWash by variation.
ThemeColor color(const QUuid& id);

} // namespace NotePaper
