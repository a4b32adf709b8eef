// Where attachments lie: region corners and uvs (on a turned atlas region,
// trimmed, made by hand) and mesh world vertices.
#include <vector>

#include "Files/Animation/Attachment.h"
#include "Files/Animation/AttachmentLoader.h"
#include "Files/Animation/Skin.h"
#include "Files/Animation/Slot.h"
#include "tests/animation/AnimationTestSupport.h"

namespace animationtest {
namespace {

// Checks where region and mesh attachments end up, both in the world and on the atlas page. Tests
// on the sample update the world transform first and then compute vertices from a slot's
// attachment; the others build a small atlas and loader of their own and read the offsets or uvs
// directly. Results are flat lists of x, y or u, v pairs, which this helper compares one by one.
// The expected list sets the length, so the actual array must hold at least that many floats.
void ExpectFloats(const float* actual, const std::vector<float>& expected, const char* what)
{
    for (size_t i = 0; i < expected.size(); ++i)
        EXPECT_NEAR(actual[i], expected[i], 1e-4) << what << " [" << i << "]";
}

using Attachments = SampleSkeleton;

TEST_F(Attachments, ARegionOnATurnedAtlasRegionHasItsWorldCornersAndUvs)
{
    // The corners are computed through the slot's bone, whose world values must be up to date.
    Skeleton_UpdateWorldTransform(skeleton);
    const Slot* slot = Skeleton_FindSlot(skeleton, "torso");
    ASSERT_EQ(slot->attachment->type, ATTACHMENT_REGION);
    const auto* torso = static_cast<const RegionAttachment*>(slot->attachment);
    EXPECT_FLOAT_EQ(torso->width, 16.0f) << "the region's full size";
    EXPECT_FLOAT_EQ(torso->height, 8.0f);
    float world[8];
    // On this bone a local (x, y) lands at (10 - y, 20 + x), so (7, -4) becomes (14, 27).
    RegionAttachment_ComputeWorldVertices(torso, slot->bone, world);
    // Corners (7, -4), (7, 4), (23, 4), (23, -4) on the body bone, turned 90 degrees at (10, 20).
    ExpectFloats(world, {14, 27, 6, 27, 6, 43, 14, 43}, "corners");
    // The image's top-left is stored at the page rectangle's top-right.
    ExpectFloats(torso->uvs, {0, 0, 0.125f, 0, 0.125f, 0.5f, 0, 0.5f}, "uvs");
}

TEST_F(Attachments, AMeshCarriesItsPointsThroughItsBoneAndItsUvsOntoThePage)
{
    Skeleton_UpdateWorldTransform(skeleton);
    const Slot* slot = Skeleton_FindSlot(skeleton, "arm");
    ASSERT_EQ(slot->attachment->type, ATTACHMENT_MESH);
    const auto* mesh = static_cast<const MeshAttachment*>(slot->attachment);
    // The count is of floats, not points: four points of x and y.
    ASSERT_EQ(mesh->vertexCount, 8);
    std::vector<float> world(8);
    VertexAttachment_ComputeWorldVertices(mesh, slot, world.data());
    ExpectFloats(world.data(), {10, 46, 26, 46, 26, 54, 10, 54}, "points");
    ExpectFloats(mesh->uvs, {0.375f, 0.25f, 0.5f, 0.25f, 0.5f, 0, 0.375f, 0}, "uvs");
    // The triangle count is of indices too, six for two triangles. Copying them into a vector
    // compares the values and not the pointers.
    EXPECT_EQ(std::vector<uint16_t>(mesh->triangles, mesh->triangles + mesh->triangleCount),
              (std::vector<uint16_t>{0, 1, 2, 2, 3, 0}));
    EXPECT_FLOAT_EQ(mesh->colour.a, 0.5f);
}

TEST_F(Attachments, ATrimmedRegionPlacesOnlyItsImageInsideItsFullSize)
{
    const std::string text = "a.png\nsize: 32,32\nface\n  position: 0,0\n  size: 10,12\n  full_size: 16,16\n"
                             "  offset: 3,2\n";
    Atlas* trimmed = ParseAtlas(text);
    AttachmentLoader* loader = AttachmentLoader_Create(trimmed);
    auto* face = static_cast<RegionAttachment*>(AttachmentLoader_NewAttachment(loader, ATTACHMENT_REGION, "f", "face"));
    ASSERT_NE(face, nullptr);
    face->updateOffset();
    // The full 16 x 16 square is centred on the origin, from -8 to 8. Trimming leaves 3 empty at
    // the left and right and 2 above and below, so the image runs from -5 to 5 and from -6 to 6.
    ExpectFloats(face->offset, {-5, -6, -5, 6, 5, 6, 5, -6}, "upright");
    face->scaleX = 2;
    face->scaleY = 2;
    face->rotation = 90;
    face->x = 1;
    face->y = 2;
    // The offsets are stored, so they must be computed again after the fields change. Scaling
    // comes first, then turning, then moving: (-5, -6) becomes (-10, -12), then (12, -10), then
    // (13, -8).
    face->updateOffset();
    ExpectFloats(face->offset, {13, -8, -11, -8, -11, 12, 13, 12}, "doubled, turned and moved");
    Attachment_Dispose(face);
    AttachmentLoader_Dispose(loader);
    Atlas_Dispose(trimmed);
}

TEST_F(Attachments, ARegionMadeByHandOnAPageMadeByHandTakesTheRegionsUvs)
{
    Atlas* own = Atlas_Create();
    AtlasPage* page = Atlas_AddPage(own, "spr_sword", 64, 64, 7);
    Atlas_AddRegion(own, page, "sword", 0.5f, 0.25f, 1.0f, 0.75f, 32, 32);
    AttachmentLoader* loader = AttachmentLoader_Create(own);
    auto* sword = static_cast<RegionAttachment*>(
        AttachmentLoader_NewAttachment(loader, ATTACHMENT_REGION, "sword", "sword"));
    ASSERT_NE(sword, nullptr);
    // Corners run bottom left, top left, top right, bottom right. Since v grows downwards on the
    // page, the bottom corners get the larger v, 0.75.
    ExpectFloats(sword->uvs, {0.5f, 0.75f, 0.5f, 0.25f, 1.0f, 0.25f, 1.0f, 0.75f}, "uvs");
    EXPECT_EQ(sword->region->page->rendererObject, 7);
    // A missing region gives no attachment, and the error text names it.
    EXPECT_EQ(AttachmentLoader_NewAttachment(loader, ATTACHMENT_MESH, "axe", "axe"), nullptr);
    EXPECT_STREQ(Skeleton_LastErrorText(), "no region \"axe\" in the atlas");
    Attachment_Dispose(sword);
    AttachmentLoader_Dispose(loader);
    Atlas_Dispose(own);
}

}  // namespace
}  // namespace animationtest
