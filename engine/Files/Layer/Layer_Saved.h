// A room's layers in the saved game state.
#pragma once

class CRoom;
class IBuffer;
struct CLayer;

void Layer_WriteSaved(const CLayer* layer, IBuffer* buffer);
// Reads one layer record and links it into the room at its depth place,
// keeping its saved id; its elements get fresh ids. Without a room the
// record is only passed over. False when the record is not whole.
bool Layer_ReadSaved(CRoom* room, IBuffer* buffer);
// Passes over one layer record; false when it is not whole.
bool Layer_SkipSaved(IBuffer* buffer);
