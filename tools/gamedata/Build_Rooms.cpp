// Rooms (ROOM): each record with its background, view, instance and tile
// lists, and from record version 2 on its layers with their type data.
#include "tools/gamedata/Chunks.h"

namespace lxdata {

namespace {

// Writes a list here (a count, then the entry offsets, then each entry) and
// points the word at fieldAt to it.
template <typename T, typename Write>
void WriteList(ChunkBody& body, uint32_t fieldAt, const std::vector<T>& items, Write write)
{
    // The word at fieldAt must already be reserved. It is filled even for an empty list, which is
    // then a count of 0.
    body.PatchHere(fieldAt, body.Size());
    body.S32(int32_t(items.size()));
    const uint32_t offsetsAt = body.Size();
    body.Zeros(4 * items.size());
    for (size_t i = 0; i < items.size(); ++i) {
        // An entry's slot is filled before write runs, because write moves the end of the body by
        // a length that may differ for each entry.
        body.PatchHere(offsetsAt + uint32_t(4 * i), body.Size());
        write(items[i]);
    }
}

// Reserves a word for an offset not yet known and returns its position, which WriteList or
// PatchHere needs later.
uint32_t Placeholder(ChunkBody& body)
{
    const uint32_t at = body.Size();
    body.U32(0);
    return at;
}

void WriteBackground(ChunkBody& body, const RoomBackgroundDesc& b)
{
    body.U32(b.visible).U32(b.foreground).S32(b.index).S32(b.x).S32(b.y);
    body.U32(b.htiled).U32(b.vtiled).S32(b.hspeed).S32(b.vspeed).U32(b.stretch);
}

void WriteView(ChunkBody& body, const RoomViewDesc& v)
{
    body.U32(v.visible).S32(v.xview).S32(v.yview).S32(v.wview).S32(v.hview);
    body.S32(v.xport).S32(v.yport).S32(v.wport).S32(v.hport);
    body.S32(v.hborder).S32(v.vborder).S32(v.hspeed).S32(v.vspeed).S32(v.object);
}

void WriteInstance(ChunkBody& body, const RoomInstanceDesc& i)
{
    body.S32(i.x).S32(i.y).S32(i.object).S32(i.id).S32(i.creationCode);
    body.F32(i.xscale).F32(i.yscale).F32(i.imageSpeed).S32(i.imageIndex).U32(i.colour);
    body.F32(i.angle).S32(i.preCreateCode);
}

// Used for the room's own tiles and for those of asset layers of type 3, so a change here affects
// both lists.
void WriteTile(ChunkBody& body, const RoomTileDesc& t)
{
    body.S32(t.x).S32(t.y).S32(t.image).S32(t.left).S32(t.top).S32(t.width).S32(t.height);
    body.S32(t.depth).S32(t.id).F32(t.xscale).F32(t.yscale).U32(t.colour);
}

void WriteLayerSprite(ChunkBody& body, const LayerSpriteDesc& s)
{
    body.Str(s.name).S32(s.sprite).S32(s.x).S32(s.y).F32(s.xscale).F32(s.yscale).U32(s.colour);
    body.F32(s.imageSpeed).S32(s.speedType).F32(s.imageIndex).F32(s.angle);
}

void WriteSequence(ChunkBody& body, const LayerSequenceDesc& s)
{
    body.Str(s.name).S32(s.sequence).S32(s.x).S32(s.y).F32(s.xscale).F32(s.yscale).U32(s.colour);
    body.F32(s.speedScale).S32(s.extra).F32(s.headPosition).F32(s.angle);
}

// Writes the part of a layer that depends on its type, straight after the properties. Only the
// members belonging to layer.type are used, and others set in the description are ignored.
void WriteTypeData(ChunkBody& body, const LayerDesc& layer)
{
    switch (layer.type) {
    case 1: {
        const LayerBackgroundDesc& b = layer.background;
        body.U32(b.visible).U32(b.foreground).S32(b.sprite).U32(b.htiled).U32(b.vtiled).U32(b.stretch);
        body.U32(b.colour).F32(b.imageIndex).F32(b.imageSpeed).S32(b.speedType);
        break;
    }
    case 2:
        // The instances are given by id only. Their full records are in the room's instance list.
        body.S32(int32_t(layer.instances.size()));
        for (int32_t id : layer.instances)
            body.S32(id);
        break;
    case 3: {
        // All three offset words must stand together before the first list, since each list is of
        // unknown length until it is written.
        const uint32_t tilesAt = Placeholder(body);
        const uint32_t spritesAt = Placeholder(body);
        const uint32_t sequencesAt = Placeholder(body);
        WriteList(body, tilesAt, layer.tiles, [&](const RoomTileDesc& t) { WriteTile(body, t); });
        WriteList(body, spritesAt, layer.sprites, [&](const LayerSpriteDesc& s) { WriteLayerSprite(body, s); });
        WriteList(body, sequencesAt, layer.sequences, [&](const LayerSequenceDesc& s) { WriteSequence(body, s); });
        break;
    }
    case 4:
        // The cells follow width and height in the order given, without a count of their own.
        body.S32(layer.tileSet).S32(layer.width).S32(layer.height);
        for (uint32_t cell : layer.cells)
            body.U32(cell);
        break;
    // Other types get no data, so such a layer ends with its properties.
    default:
        break;
    }
}

void WriteLayer(ChunkBody& body, const LayerDesc& layer)
{
    body.OptStr(layer.name ? &*layer.name : nullptr).S32(layer.id).S32(layer.type).S32(layer.depth);
    body.F32(layer.x).F32(layer.y).F32(layer.hspeed).F32(layer.vspeed);
    body.U32(layer.visible).U32(layer.effectEnabled).OptStr(layer.effectType ? &*layer.effectType : nullptr);
    // Properties are written inline after their count, so the type data starts at a position that
    // depends on their number.
    body.S32(int32_t(layer.properties.size()));
    for (const LayerPropertyDesc& p : layer.properties)
        body.S32(p.kind).Str(p.name).OptStr(p.value ? &*p.value : nullptr);
    WriteTypeData(body, layer);
}

// Writes the fixed fields first, with reserved words for the lists, and then the lists themselves
// in the order of those words.
void WriteRoom(ChunkBody& body, const RoomDesc& room)
{
    body.OptStr(room.name ? &*room.name : nullptr).OptStr(room.caption ? &*room.caption : nullptr);
    body.S32(room.width).S32(room.height).S32(room.speed).U32(room.persistent).U32(room.colour);
    body.U32(room.showColour).S32(room.creationCode);
    // The record version takes the upper 16 bits above the flags, so version 2 with flags 3 gives
    // 0x00020003. The cast to 16 bits keeps a negative version from spilling over.
    body.U32(uint32_t(room.flags) | (uint32_t(uint16_t(room.recordVersion)) << 16));
    const uint32_t backgroundsAt = Placeholder(body);
    const uint32_t viewsAt = Placeholder(body);
    const uint32_t instancesAt = Placeholder(body);
    const uint32_t tilesAt = Placeholder(body);
    body.U32(room.physics).Zeros(16).F32(room.gravityX).F32(room.gravityY).F32(room.pixelsToMetres);
    // Records up to version 1 have no word for layers, and those up to version 2 none for
    // sequences. The 0 used instead is only a filler, and the same version tests below must guard
    // its use, or the word at the start of the chunk would be patched.
    const uint32_t layersAt = room.recordVersion > 1 ? Placeholder(body) : 0;
    const uint32_t sequencesAt = room.recordVersion > 2 ? Placeholder(body) : 0;
    WriteList(body, backgroundsAt, room.backgrounds, [&](const RoomBackgroundDesc& b) { WriteBackground(body, b); });
    WriteList(body, viewsAt, room.views, [&](const RoomViewDesc& v) { WriteView(body, v); });
    WriteList(body, instancesAt, room.instances, [&](const RoomInstanceDesc& i) { WriteInstance(body, i); });
    WriteList(body, tilesAt, room.tiles, [&](const RoomTileDesc& t) { WriteTile(body, t); });
    // Each layer entry contains its own type data, and for type 3 also nested lists, so WriteList
    // is entered again from within this call.
    if (room.recordVersion > 1)
        WriteList(body, layersAt, room.layers, [&](const LayerDesc& l) { WriteLayer(body, l); });
    if (room.recordVersion > 2) {
        // Sequences are plain ids after a count, without the offset table that WriteList would
        // add.
        body.PatchHere(sequencesAt, body.Size());
        body.S32(int32_t(room.sequences.size()));
        for (int32_t id : room.sequences)
            body.S32(id);
    }
}

}  // namespace

// The record version is taken from each room, so rooms of different versions can share a chunk.
ChunkBody BuildRooms(const std::vector<std::optional<RoomDesc>>& rooms)
{
    ChunkBody body;
    body.U32(uint32_t(rooms.size()));
    const uint32_t tableAt = body.Size();
    body.Zeros(4 * rooms.size());
    // Room indexes stay stable, as a missing room is counted and keeps offset 0.
    for (size_t i = 0; i < rooms.size(); ++i) {
        if (!rooms[i])
            continue;
        body.PatchHere(tableAt + uint32_t(4 * i), body.Size());
        WriteRoom(body, *rooms[i]);
    }
    return body;
}

}  // namespace lxdata
