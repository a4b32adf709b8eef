// Fonts (FONT): each record, then its glyph records with their kerning pairs.
#include "tools/gamedata/Chunks.h"

namespace lxdata {

namespace {

// From this version on the size is a float and the two ascender fields are present.
constexpr uint8_t kAscenderVersion = 17;

void WriteGlyph(ChunkBody& body, const FontGlyphDesc& glyph)
{
    body.U16(glyph.character);
    // The kerning count goes last because the pairs follow it directly. It is narrowed to 16 bits
    // like the other glyph fields.
    for (int16_t value :
         {glyph.x, glyph.y, glyph.width, glyph.height, glyph.advance, glyph.offset, int16_t(glyph.kerning.size())})
        body.U16(uint16_t(value));
    for (const FontKerningDesc& pair : glyph.kerning)
        body.U16(uint16_t(pair.character)).U16(uint16_t(pair.amount));
}

void WriteFont(ChunkBody& body, const FontDesc& font, uint8_t formatVersion)
{
    const bool newLayout = formatVersion >= kAscenderVersion;
    body.OptStr(font.name ? &*font.name : nullptr).OptStr(font.face ? &*font.face : nullptr);
    // Both forms take four bytes, so later fields do not move. The old one drops the fraction, and
    // 12.5 becomes 12.
    if (newLayout)
        body.F32(font.size);
    else
        body.S32(int32_t(font.size));
    body.U32(font.bold).U32(font.italic);
    // Three values share a word: first 32, charset 1 and antialias 3 give 0x03010020.
    body.U32(uint32_t(font.first) | (uint32_t(font.charset) << 16) | (uint32_t(font.antialias) << 24));
    body.U32(font.last);
    if (font.entry.empty())
        body.U32(0);
    else
        body.OffsetOf(font.entry);
    body.F32(font.xscale).F32(font.yscale);
    // These eight bytes push the glyph count and table further on, so the version must match what
    // the reader of the file expects.
    if (newLayout)
        body.S32(font.ascenderOffset).S32(font.ascender);
    body.U32(uint32_t(font.glyphs.size()));
    const uint32_t tableAt = body.Size();
    body.Zeros(4 * font.glyphs.size());
    // Glyph offsets are filled as the records are written, since kerning makes their lengths
    // differ. A missing glyph stays in the count with offset 0.
    for (size_t i = 0; i < font.glyphs.size(); ++i) {
        if (!font.glyphs[i])
            continue;
        body.PatchHere(tableAt + uint32_t(4 * i), body.Size());
        WriteGlyph(body, *font.glyphs[i]);
    }
}

}  // namespace

// One format version applies to the whole chunk, and WriteFont picks the layout of every record by
// it.
ChunkBody BuildFonts(const FontsDesc& desc)
{
    ChunkBody body;
    body.U32(uint32_t(desc.fonts.size()));
    const uint32_t tableAt = body.Size();
    body.Zeros(4 * desc.fonts.size());
    for (size_t i = 0; i < desc.fonts.size(); ++i) {
        if (!desc.fonts[i])
            continue;
        body.PatchHere(tableAt + uint32_t(4 * i), body.Size());
        WriteFont(body, *desc.fonts[i], desc.formatVersion);
    }
    return body;
}

}  // namespace lxdata
