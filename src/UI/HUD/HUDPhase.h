#pragma once

// What the pill shows.
enum class HUDPhase {
    hidden,
    resting,
    listening,
    warmingUp,
    working,
    empty,
    failure,
};
