// Seeds of the vector payload fuzz harness: one payload per layout the
// parser tells apart.
#include "tools/gamedata/Samples.h"
#include "tools/gamedata/VectorPayload.h"

namespace lxdata {

namespace {

// Gives the one-square payload that the other seeds start from. The frame names its item by
// position in the list, here 0.
VectorPayloadDesc VectorSeed_Square(int32_t version)
{
    VectorPayloadDesc payload;
    payload.version = version;
    payload.items = {VectorSquare(1, 0, 0, 8, 0xFF00FF00u)};
    payload.bounds = {0, 160, 0, 160};
    payload.frames = {VectorFrameOf({0}, payload.bounds)};
    return payload;
}

VectorPayloadDesc VectorSeed_Styles()
{
    VectorPayloadDesc payload = VectorSeed_Square(6);
    VectorItemDesc bitmap;
    bitmap.kind = 2;
    // The bitmap fill below finds this item by the same id, 9, whereas frames go by list position.
    bitmap.id = 9;
    bitmap.format = 5;
    bitmap.width = 2;
    bitmap.height = 2;
    bitmap.blocks = {
        std::vector<uint8_t>{0, 1, 0, 0, 1, 0, 0, 0}, {}, std::vector<uint8_t>{1, 2, 3, 255, 4, 5, 6, 255}};
    payload.items.insert(payload.items.begin(), bitmap);
    // Taken after the insert, which moves the square to index 1 and would invalidate an earlier
    // reference.
    VectorSubshapeDesc& subshape = payload.items[1].subshapes[0];
    VectorFillDesc gradient;
    gradient.kind = 2;
    gradient.gradientKind = 1;
    gradient.entries = {{0, 0xFF0000FFu}, {128, 0x80FFFFFFu}, {255, 0xFFFF0000u}};
    VectorFillDesc bitmapFill;
    bitmapFill.kind = 3;
    bitmapFill.bitmapId = 9;
    // Pushed behind the square's own fill, the gradient and the bitmap become fill styles 1 and 2,
    // the numbers the added meshes use.
    subshape.fills.push_back(gradient);
    subshape.fills.push_back(bitmapFill);
    subshape.lineColours = {0xFF000000u};
    // A copy, not a reference, because the push_back calls below may move the stored meshes. It is
    // pushed twice, and the second differs only in its fill style.
    VectorMeshDesc mesh = subshape.meshes[0];
    mesh.fillStyle = 1;
    mesh.lineStyle = 0;
    mesh.linePoints = mesh.points;
    mesh.lineTriangles = mesh.triangles;
    mesh.lineOffsets = mesh.fillOffsets;
    mesh.lineEdges = mesh.fillEdges;
    subshape.meshes.push_back(mesh);
    mesh.fillStyle = 2;
    subshape.meshes.push_back(mesh);
    // Rebuilt because the frame made by VectorSeed_Square points at item 0, which is now the
    // bitmap.
    payload.frames = {VectorFrameOf({1}, payload.bounds)};
    payload.frames[0].entries[0].clipDepth = 3;
    payload.frames[0].entries.push_back({1, 1, 2, 0, {256, 128, 256, 256}, {5, 0, 0, 0}, {}, kVectorIdentity});
    payload.maskWidth = 8;
    payload.maskHeight = 8;
    payload.masks = {{0x87, 0x07, 0xBF}};
    return payload;
}

}  // namespace

std::vector<std::pair<std::string, std::vector<uint8_t>>> VectorFuzzSeeds()
{
    VectorPayloadDesc oldHeader = VectorSeed_Square(4);
    // Only this seed turns the version word off.
    oldHeader.versionWord = false;
    VectorPayloadDesc shared = VectorSeed_Square(5);
    shared.shared.assign(16, 0);
    return {{"old_header.vxs", BuildVectorPayload(oldHeader)},
            {"shared_block.vxs", BuildVectorPayload(shared)},
            {"version6.vxs", BuildVectorPayload(VectorSeed_Square(6))},
            {"version8.vxs", BuildVectorPayload(VectorSeed_Square(8))},
            {"styles.vxs", BuildVectorPayload(VectorSeed_Styles())}};
}

}  // namespace lxdata
