#pragma once

// Where the dictation's text goes: pasted into the focused field, or to the notes and the day.
enum class HUDMode { dictation, captureNotes };
