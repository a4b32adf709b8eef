// What the atlas reader shares with the atlas records: pages made apart from
// an atlas until their image is in place.
#pragma once

#include <cstdint>

#include "Files/Animation/Atlas.h"

AtlasPage* Atlas_NewPage(const char* name, int64_t nameLength);
void Atlas_FreePage(AtlasPage* page);
bool Atlas_AppendPage(Atlas* atlas, AtlasPage* page);
AtlasRegion* Atlas_NewRegion(Atlas* atlas, AtlasPage* page, const char* name, int64_t nameLength);
void Atlas_CallCreateHook(AtlasPage* page, const char* path);
