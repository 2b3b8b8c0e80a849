#pragma once

// The two tabs of the notes panel; the Day tab exists only while the day plugin is on.
enum class BubblePanelTab { notes, day };
