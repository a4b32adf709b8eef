// Backgrounds (BGND): each record with its tile-set fields and frame table inline.
#include "tools/gamedata/Chunks.h"

namespace lxdata {

namespace {

void WriteBackground(ChunkBody& body, const BackgroundDesc& background)
{
    body.OptStr(background.name ? &*background.name : nullptr);
    body.U32(background.transparent).U32(background.smooth).U32(background.preload);
    // An empty entry name means the background has no image, which is written as offset 0 instead
    // of a reference to resolve.
    if (background.entry.empty())
        body.U32(0);
    else
        body.OffsetOf(background.entry);
    body.S32(background.tileSetVersion);
    // Without tile fields the record ends after the version word, so the next record starts right
    // there.
    if (!background.tileFields)
        return;
    body.S32(background.tileWidth).S32(background.tileHeight).S32(background.borderX).S32(background.borderY);
    body.S32(background.columns).S32(background.framesPerTile).S32(background.tileCount).Zeros(4);
    body.U64(uint64_t(background.frameTime));
    // The table goes out word by word as given, with no count of its own in the record.
    for (const uint32_t word : background.frameTable)
        body.U32(word);
}

}  // namespace

ChunkBody BuildBackgrounds(const std::vector<std::optional<BackgroundDesc>>& backgrounds)
{
    ChunkBody body;
    body.U32(uint32_t(backgrounds.size()));
    const uint32_t tableAt = body.Size();
    // Slots start as zeros and are filled once a record's position is known, so a missing
    // background reads as offset 0.
    body.Zeros(4 * backgrounds.size());
    for (size_t i = 0; i < backgrounds.size(); ++i) {
        if (!backgrounds[i])
            continue;
        body.PatchHere(tableAt + uint32_t(4 * i), body.Size());
        WriteBackground(body, *backgrounds[i]);
    }
    return body;
}

}  // namespace lxdata
