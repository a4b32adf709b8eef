// The parts of the data file's description, each in a file of its own.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "tools/gamedata/Chunks.h"

namespace zandrel {

// OBJT: the eight objects in the order the compiled code numbers them.
lxdata::ObjectsDesc Zandrel_Objects();
// ROOM: the one room, every instance on its "Instances" layer.
lxdata::RoomDesc Zandrel_Room();

// SPRT, TPAG, TXTR and FONT: the drawn sprites packed on one page, the
// plotting pixel on a page of its own (nothing can bleed into it), font 0's
// glyphs on a third.
struct Graphics {
    std::vector<std::optional<lxdata::SpriteDesc>> sprites;
    std::vector<lxdata::TexturePageEntryDesc> entries;
    std::vector<lxdata::TextureDesc> textures;
    lxdata::FontsDesc fonts;
};
Graphics Zandrel_Graphics(const std::string& fontPath);

}  // namespace zandrel
