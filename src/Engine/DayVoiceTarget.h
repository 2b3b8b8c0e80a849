#pragma once

// Where a day-planner dictation lands.
enum class DayVoiceTarget {
    journal,
    interstitial,
    plan,
};
