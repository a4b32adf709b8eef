/*
 * Writes the game header field by field, with the format version deciding which fields exist and
 * where the room order begins. Versions below 8 end with the room order, while later ones go on
 * with window, flag and feature fields and pad up to it.
 */
#include "tools/gamedata/Chunks.h"

namespace lxdata {

namespace {

// Where the room order lies by format version: each later field displaced it.
uint32_t RoomOrderOffset(int version)
{
    // The steps follow the fields added in BuildGameHeader: the display name moves 100 to 104 in
    // version 10, and an eight-byte field moves it to 112 in version 11.
    if (version < 8)
        return 44;
    if (version <= 9)
        return 100;
    if (version == 10)
        return 104;
    if (version == 11)
        return 112;
    if (version == 12)
        return 120;
    if (version == 13)
        return 124;
    return 128;
}

}  // namespace

ChunkBody BuildGameHeader(const GameHeaderDesc& d)
{
    const int v = d.formatVersion;
    const uint32_t roomOrderAt = RoomOrderOffset(v);
    ChunkBody body;
    body.U8(d.debug).U8(d.formatVersion).U16(0).U32(0);
    body.OptStr(d.configName ? &*d.configName : nullptr);
    body.S32(d.lastInstanceId).S32(d.lastTileId).U32(d.gameId);
    body.Bytes(d.identifier.data(), d.identifier.size());
    body.OptStr(d.gameName ? &*d.gameName : nullptr);
    if (v < 8) {
        // The old header keeps the room order where the major version goes.
        body.S32(int32_t(d.roomOrder.size()));
        for (int32_t room : d.roomOrder)
            body.S32(room);
        return body;
    }
    body.S32(d.majorVersion).Zeros(12);
    body.S32(d.windowWidth).S32(d.windowHeight).U32(d.flags);
    body.Bytes(d.kept72.data(), d.kept72.size());
    if (v >= 10)
        body.OptStr(d.displayName ? &*d.displayName : nullptr);
    if (v >= 11)
        body.U64(d.kept104);
    if (v >= 12)
        body.U64(d.featureFlags);
    if (v >= 13)
        body.U32(0);
    if (v >= 14)
        body.U32(0);
    // Fills any gap up to the room order. The fields so far must not run past roomOrderAt, as the
    // subtraction is unsigned.
    body.Zeros(roomOrderAt - body.Size());
    body.S32(int32_t(d.roomOrder.size()));
    for (int32_t room : d.roomOrder)
        body.S32(room);
    // This tail comes after the room list, so its position depends on the number of rooms.
    if (v >= 14 && d.majorVersion >= 2)
        body.Zeros(40).F32(d.gameSpeed);
    return body;
}

}  // namespace lxdata
