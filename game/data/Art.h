// The tool's look: the frames of every sprite, drawn to the sizes of the
// layout with labels set in the interface face.
#pragma once

#include <array>
#include <optional>
#include <string>
#include <vector>

#include "game/data/Canvas.h"
#include "game/data/Layout.h"

namespace zandrel {

struct SpriteArt {
    std::string name;
    std::vector<Image> frames;
    bool precise = false;  // collisions follow the frames' opaque pixels
};

// Index = sprite index; an empty slot has no art.
std::vector<std::optional<SpriteArt>> Art_Sprites(const fontraster::Page& face);

// The entries of the open lists, top to bottom. File's first entry ends the
// game; its others, and View's, only close the list; Help's show the about box.
constexpr std::array<const char*, kFileEntries> kFileEntryLabels = {"Exit", "Cancel"};
constexpr std::array<const char*, kViewEntries> kViewEntryLabels = {"Actual size"};
constexpr std::array<const char*, kHelpEntries> kHelpEntryLabels = {"About"};

}  // namespace zandrel
