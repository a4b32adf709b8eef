// Reading the vector payload of a vector sprite. The payload comes from the
// data file or from any ".vxs" file a game names, so every count, length,
// style index, bitmap reference, point index and item index is checked
// against what it refers to before anything is kept; a payload failing one
// is refused whole.
#include <cmath>
#include <cstring>

#include "Files/Sprite/Sprite.h"
#include "Files/Sprite/Sprite_VectorTextures.h"

namespace {

// When set in the first word, a version word follows and the other 31 bits are the shared block's
// length. Without it, the default version applies.
constexpr uint32_t kVectorSharedFlag = 0x80000000u;
constexpr int32_t kVectorDefaultVersion = 4;
// Four leading words, eight for the two colour vectors, four bounds and nine matrix values make
// 25.
constexpr size_t kVectorEntryWords = 25;
constexpr float kVectorUnit = 0.05f;

// A bounds-checked cursor with a sticky error. After the first failure reads return 0 or null and
// the position stays put, so callers can read several values and test error once. It doesn't own
// the data.
struct VectorReader {
    const uint8_t* at;
    size_t left;
    const char* error = nullptr;

    bool Fail(const char* why)
    {
        // The first message is kept, since later failures are usually consequences of it.
        if (!error)
            error = why;
        return false;
    }
    // Room for count items of size bytes each.
    bool Has(uint64_t count, uint64_t size, const char* what)
    {
        if (error)
            return false;
        // Dividing what is left avoids overflow in count * size. With 10 bytes left and items of
        // 4, two fit and a count of 3 fails.
        if (size != 0 && count > uint64_t(left) / size)
            return Fail(what);
        return true;
    }
    uint32_t U32()
    {
        if (!Has(1, 4, "the data ends early"))
            return 0;
        uint32_t value;
        // Copied bytewise because the position need not be aligned for a 32-bit read.
        memcpy(&value, at, 4);
        at += 4;
        left -= 4;
        return value;
    }
    int32_t S32() { return int32_t(U32()); }
    float F32()
    {
        const uint32_t bits = U32();
        float value;
        memcpy(&value, &bits, 4);
        return value;
    }
    const uint8_t* Bytes(uint64_t length, const char* what)
    {
        if (!Has(length, 1, what))
            return nullptr;
        // The result points into the input buffer and is valid only as long as the caller keeps
        // that buffer.
        const uint8_t* start = at;
        at += length;
        left -= size_t(length);
        return start;
    }
    // A count that must fit items of the given size in what is left.
    int32_t Count(uint64_t itemSize, const char* what)
    {
        const int32_t count = S32();
        if (error)
            return 0;
        // Counts are checked before containers are resized to them, so a huge value in a short
        // payload fails here and not in an allocation.
        if (count < 0 || !Has(uint64_t(count), itemSize, what)) {
            Fail(what);
            return 0;
        }
        return count;
    }
};

// What the nested parse steps share. bitmapBlocks holds three blocks for each item, in the order
// of items.
struct VectorParseContext {
    int32_t version = kVectorDefaultVersion;
    VectorBlock shared;
    size_t entryCount = 0;
    std::vector<VectorItem> items;
    std::vector<VectorBlock> bitmapBlocks;
};

void VectorParse_Points(VectorReader& in, uint64_t count, std::vector<VectorPoint>* out)
{
    if (!in.Has(count, 8, "point count past the data"))
        return;
    out->resize(size_t(count));
    for (VectorPoint& p : *out) {
        p.x = in.F32();
        p.y = in.F32();
    }
}

// Index words kept as 16-bit values; each of a group must lie below its limit.
void VectorParse_Indices(VectorReader& in, uint64_t groups, const std::vector<uint64_t>& limits,
                         std::vector<uint16_t>* out, const char* what)
{
    // A group has one index per limit, each stored as a full 4-byte word.
    if (!in.Has(groups, 4 * limits.size(), "index count past the data"))
        return;
    out->resize(size_t(groups * limits.size()));
    for (size_t i = 0; i < out->size(); ++i) {
        // The upper half of the word is dropped before the check: 0x10002 is tested and kept as 2.
        const auto index = uint16_t(in.U32() & 0xFFFF);
        // The limits repeat per group, so in (point, offset) records even positions are tested
        // against the first and odd ones against the second.
        if (index >= limits[i % limits.size()]) {
            in.Fail(what);
            return;
        }
        (*out)[i] = index;
    }
}

void VectorParse_Matrix(VectorReader& in, float* out)
{
    // Nine values are stored but only the first two rows are kept. The last three must still be
    // read to reach the next field.
    for (int i = 0; i < 9; ++i) {
        const float value = in.F32();
        if (i < 6)
            out[i] = value;
    }
}

// Turns an id into a position in items; the first match wins if ids repeat. During parsing the
// list holds only finished items, so a fill can refer only to bitmaps that come before its shape.
int32_t VectorParse_FindItem(const std::vector<VectorItem>& items, int32_t id)
{
    for (size_t i = 0; i < items.size(); ++i) {
        if (items[i].id == id)
            return int32_t(i);
    }
    return -1;
}

bool VectorParse_EntryIndex(VectorReader& in, const VectorParseContext& context, int32_t* out)
{
    *out = in.S32();
    // -1 is allowed and means no entry.
    if (*out < -1 || (*out >= 0 && size_t(*out) >= context.entryCount))
        return in.Fail("texture page entry index out of range");
    return true;
}

void VectorParse_FillStyle(VectorReader& in, const VectorParseContext& context, VectorFillStyle* style)
{
    // An unknown kind isn't an error: nothing more is read for it, and drawing skips such a fill.
    style->kind = in.S32();
    if (style->kind == VECTOR_STYLE_SOLID) {
        style->colour = in.U32();
    } else if (style->kind == VECTOR_STYLE_GRADIENT) {
        style->gradientKind = in.S32();
        if (context.version >= 8 && !VectorParse_EntryIndex(in, context, &style->entryIndex))
            return;
        VectorParse_Matrix(in, style->matrix);
        const int32_t count = in.Count(8, "gradient entry count past the data");
        style->entries.resize(size_t(count));
        for (VectorGradientEntry& entry : style->entries) {
            entry.position = in.S32();
            entry.colour = in.U32();
        }
    } else if (style->kind == VECTOR_STYLE_BITMAP) {
        style->bitmapFillKind = in.S32();
        // An unknown id is stored as -1 and doesn't fail the parse.
        style->bitmapItem = VectorParse_FindItem(context.items, in.S32());
        VectorParse_Matrix(in, style->matrix);
    }
}

bool VectorParse_StyleIndex(VectorReader& in, int32_t index, size_t count)
{
    // -1 means the mesh has no style of this sort.
    if (index < -1 || (index >= 0 && size_t(index) >= count))
        return in.Fail("style index out of range");
    return true;
}

void VectorParse_Mesh(VectorReader& in, const VectorParseContext& context, const VectorSubshape& subshape,
                      VectorMesh* mesh)
{
    mesh->reserved = in.S32();
    mesh->fillStyle = in.S32();
    mesh->lineStyle = in.S32();
    int32_t counts[9] = {};
    // Version 5 added the fill edge counts and version 6 the line edge counts. Those not read stay
    // 0, which leaves the lists empty and the mesh without that fringe.
    const int words = context.version >= 6 ? 9 : context.version >= 5 ? 7 : 5;
    for (int i = 0; i < words; ++i) {
        counts[i] = in.S32();
        if (counts[i] < 0)
            in.Fail("negative mesh count");
    }
    // This test must come before the conversions below, where a negative count would turn into a
    // huge unsigned one.
    if (in.error || !VectorParse_StyleIndex(in, mesh->fillStyle, subshape.fills.size()) ||
        !VectorParse_StyleIndex(in, mesh->lineStyle, subshape.lineColours.size()))
        return;
    const uint64_t points = uint64_t(counts[0]), pairs = uint64_t(counts[1]), triangles = uint64_t(counts[2]);
    const uint64_t linePoints = uint64_t(counts[3]), lineTriangles = uint64_t(counts[4]);
    const uint64_t fillEdges = uint64_t(counts[5]), fillOffsets = uint64_t(counts[6]);
    const uint64_t lineEdges = uint64_t(counts[7]), lineOffsets = uint64_t(counts[8]);
    VectorParse_Points(in, points, &mesh->points);
    // Pair indices get no effective limit, since a 16-bit value is always below UINT64_MAX.
    VectorParse_Indices(in, pairs, {UINT64_MAX, UINT64_MAX}, &mesh->pairs, "pair");
    VectorParse_Indices(in, triangles, {points, points, points}, &mesh->triangles, "triangle point index out of range");
    VectorParse_Points(in, linePoints, &mesh->linePoints);
    VectorParse_Indices(in, lineTriangles, {linePoints, linePoints, linePoints}, &mesh->lineTriangles,
                        "line triangle point index out of range");
    // The edge records come before the offsets they refer to, so they are checked against the
    // announced count and not against a list that is still empty.
    VectorParse_Indices(in, fillEdges, {points, fillOffsets}, &mesh->fillEdges, "fill edge index out of range");
    VectorParse_Points(in, fillOffsets, &mesh->fillOffsets);
    VectorParse_Indices(in, lineEdges, {linePoints, lineOffsets}, &mesh->lineEdges, "line edge index out of range");
    VectorParse_Points(in, lineOffsets, &mesh->lineOffsets);
}

void VectorParse_Shape(VectorReader& in, const VectorParseContext& context, VectorItem* item)
{
    for (float& bound : item->bounds)
        bound = in.F32();
    // Every subshape takes at least its three count words.
    const int32_t count = in.Count(12, "subshape count past the data");
    item->subshapes.resize(size_t(count));
    for (VectorSubshape& subshape : item->subshapes) {
        const int32_t fills = in.Count(4, "fill style count past the data");
        const int32_t lines = in.Count(4, "line style count past the data");
        // The smallest mesh has three leading words and five counts, which makes 8 words or 32
        // bytes.
        const int32_t meshes = in.Count(32, "mesh count past the data");
        if (in.error)
            return;
        subshape.fills.resize(size_t(fills));
        for (VectorFillStyle& style : subshape.fills)
            VectorParse_FillStyle(in, context, &style);
        // Reading the fills has used up data since the line count was first checked, so it is
        // checked again before the resize.
        if (!in.Has(uint64_t(lines), 4, "line style count past the data"))
            return;
        subshape.lineColours.resize(size_t(lines));
        for (uint32_t& colour : subshape.lineColours)
            colour = in.U32();
        subshape.meshes.resize(size_t(meshes));
        for (VectorMesh& mesh : subshape.meshes) {
            VectorParse_Mesh(in, context, subshape, &mesh);
            if (in.error)
                return;
        }
    }
}

void VectorParse_Bitmap(VectorReader& in, VectorParseContext& context, VectorItem* item, VectorBlock blocks[3])
{
    item->format = in.S32();
    item->width = in.S32();
    item->height = in.S32();
    // From version 8 on a bitmap names a texture page entry and has no blocks of its own.
    if (context.version >= 8) {
        int32_t entry = -1;
        if (VectorParse_EntryIndex(in, context, &entry))
            item->entryIndex = entry;
        return;
    }
    uint32_t lengths[3];
    for (uint32_t& length : lengths)
        length = in.U32();
    // Summed in 64 bits, so three large lengths can't wrap around to a small total.
    const uint64_t total = uint64_t(lengths[0]) + lengths[1] + lengths[2];
    // The three blocks are stored back to back and padded once, after the last, to a multiple of
    // 4: a total of 13 takes 16 bytes.
    const uint8_t* start = in.Bytes((total + 3) & ~uint64_t(3), "bitmap blocks past the data");
    if (!start)
        return;
    for (int i = 0; i < 3; ++i) {
        blocks[i] = {start, lengths[i]};
        start += lengths[i];
    }
}

void VectorParse_Items(VectorReader& in, VectorParseContext& context)
{
    const int32_t count = in.Count(8, "item count past the data");
    context.items.reserve(size_t(count));
    for (int32_t i = 0; i < count && !in.error; ++i) {
        VectorItem item;
        item.kind = in.S32();
        item.id = in.S32();
        VectorBlock blocks[3] = {};
        if (item.kind == VECTOR_ITEM_SHAPE)
            VectorParse_Shape(in, context, &item);
        else if (item.kind == VECTOR_ITEM_BITMAP)
            VectorParse_Bitmap(in, context, &item, blocks);
        context.items.push_back(std::move(item));
        // Shapes add three empty blocks as well, so the blocks of item i always begin at 3 * i.
        context.bitmapBlocks.insert(context.bitmapBlocks.end(), blocks, blocks + 3);
    }
}

void VectorParse_Entry(VectorReader& in, size_t itemCount, VectorDisplayEntry* entry)
{
    entry->visible = in.S32();
    entry->item = in.S32();
    entry->depth = in.S32();
    entry->clipDepth = in.S32();
    // The data holds blue, green, red, alpha; kept red, green, blue, alpha.
    for (int32_t* vector : {entry->multiplier, entry->addend}) {
        int32_t bgra[4];
        for (int32_t& value : bgra)
            value = in.S32();
        vector[0] = bgra[2], vector[1] = bgra[1], vector[2] = bgra[0], vector[3] = bgra[3];
    }
    std::copy(entry->addend, entry->addend + 4, entry->fringeAddend);
    entry->fringeAddend[0] = 0;
    for (float& bound : entry->bounds)
        bound = in.F32() * kVectorUnit;
    // Unlike the bounds, the matrix isn't scaled by kVectorUnit. Its translation stays in shape
    // units, which DrawVector scales together with the points.
    VectorParse_Matrix(in, entry->matrix);
    // Drawing indexes vector_shapes with this value without a further check.
    if (!in.error && (entry->item < 0 || size_t(entry->item) >= itemCount))
        in.Fail("display entry item index out of range");
}

void VectorParse_Bounds(VectorReader& in, float* left, float* right, float* top, float* bottom)
{
    *left = in.F32() * kVectorUnit;
    *right = in.F32() * kVectorUnit;
    *top = in.F32() * kVectorUnit;
    *bottom = in.F32() * kVectorUnit;
}

}  // namespace

// Parses into local objects first and changes the sprite only once everything has been read
// without an error, so refused data leaves the current contents in place. On failure error points
// to a message, otherwise it is null.
bool CSprite::ParseVectorData(const uint8_t* data, size_t size, int32_t xorigin, int32_t yorigin, const char** error)
{
    *error = nullptr;
    if (!data || size == 0) {
        *error = "no vector data";
        return false;
    }
    VectorReader in{data, size};
    VectorParseContext context;
    // Page entry indices are checked against frames, so these must be filled in before the call.
    context.entryCount = frames.size();
    const uint32_t head = in.U32();
    const uint32_t sharedLength = (head & kVectorSharedFlag) ? head & ~kVectorSharedFlag : head;
    if (head & kVectorSharedFlag)
        context.version = in.S32();
    if (sharedLength != 0) {
        // The block is padded to a multiple of 4 in the data, but the unpadded length is what gets
        // recorded.
        const uint8_t* shared = in.Bytes((uint64_t(sharedLength) + 3) & ~uint64_t(3), "shared block past the data");
        context.shared = {shared, sharedLength};
    }
    VectorParse_Items(in, context);

    auto table = std::make_unique<VectorFrameTable>();
    table->reserved = in.S32();
    // A frame needs at least its entry count and four bounds, five words or 20 bytes.
    const int32_t frameCount = in.Count(20, "frame count past the data");
    VectorParse_Bounds(in, &table->left, &table->right, &table->top, &table->bottom);
    const int32_t maskCount = in.Count(4, "mask count past the data");
    const int32_t maskWidth = in.S32();
    const int32_t maskHeight = in.S32();
    // The mask size matters only when masks follow; with none, the two words are read and ignored.
    if (!in.error && maskCount > 0 &&
        (maskWidth < 0 || maskHeight < 0 || !VectorMask_SizeAllowed(maskWidth, maskHeight)))
        in.Fail("mask size out of range");
    table->frames.resize(size_t(frameCount));
    for (VectorFrame& frame : table->frames) {
        const int32_t entries = in.Count(4 * kVectorEntryWords, "display entry count past the data");
        VectorParse_Bounds(in, &frame.left, &frame.right, &frame.top, &frame.bottom);
        frame.entries.resize(size_t(entries));
        for (VectorDisplayEntry& entry : frame.entries)
            VectorParse_Entry(in, context.items.size(), &entry);
        if (in.error)
            break;
    }
    std::vector<VectorBlock> masksData(static_cast<size_t>(maskCount));
    for (VectorBlock& mask : masksData) {
        const uint32_t length = in.U32();
        mask = {in.Bytes((uint64_t(length) + 3) & ~uint64_t(3), "mask past the data"), length};
    }
    // The last point at which the data can be refused. Everything below modifies the sprite.
    if (in.error) {
        *error = in.error;
        return false;
    }

    // The old textures are released before the new ones are made, while vector_shapes still lists
    // them.
    FreeVectorData();
    // Has to run before the items are moved into the sprite, and while the input buffer the blocks
    // point into is still alive.
    VectorTextures_Make(context.version, context.shared, context.bitmapBlocks, &context.items);
    vector_shapes = std::move(context.items);
    vector_frames = std::move(table);
    if (maskCount != 0) {
        width = maskWidth;
        height = maskHeight;
        if (!vector)
            use_mask = true;
        if (use_mask)
            masks = VectorMask_Decode(masksData, maskWidth, maskHeight), masks_built = true;
    }
    // Called last because it reads vector_frames and, with masks present, relies on the width and
    // height set above.
    FinishVectorData(maskCount != 0, xorigin, yorigin);
    return true;
}
