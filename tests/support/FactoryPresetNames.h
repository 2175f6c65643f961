#pragma once

#include <array>

// The factory presets' names in list order (the order of their files): the host's programs.
inline constexpr std::array<const char*, 16> factoryPresetNames {
    "Init",         "Velmo",        "Slow Tide",    "Glass Choir", "Night Organ", "Deep Field",
    "Fog Bank",     "Starfield",    "Pulse Engine", "Ember Keys",  "Hollow Reed", "Black Monolith",
    "Ghost Light",  "Silk & Frost", "Firefly Echo", "Nebula Drift",
};
