// Posed skeletons of the writer's sample in the vertex batch (regions,
// meshes, clipping, per-slot blending), and the collision questions and slot
// query asked of their bounding-box polygons.
#include <cmath>
#include <functional>

#include "Files/Animation/Attachment.h"
#include "Files/Animation/Bone.h"
#include "Files/Animation/Skeleton.h"
#include "Files/Animation/SkeletonBounds.h"
#include "Files/Animation/SkeletonCollision.h"
#include "Files/Animation/SkeletonDraw.h"
#include "Files/Animation/SkeletonInstance.h"
#include "Files/Animation/Skin.h"
#include "Files/Animation/Slot.h"
#include "Files/Graphics/Graphics_Draw.h"
#include "Files/Graphics/RenderStateManager.h"
#include "Files/Graphics/Surface/Graphics_Surface.h"
#include "Files/Shader/Shader_Uniform.h"
#include "Files/Shader/Shader_Use.h"
#include "Files/Sprite/Sprite_DrawOptions.h"
#include "Files/Support/DS/Support_DS.h"
#include "Files/Support/DS/Support_DSList.h"
#include "tests/animation/SkeletonSpriteTestSupport.h"
#include "tests/sprite/SpriteTestSupport.h"
#include "tests/support/GraphicsTestSupport.h"
#include "tests/support/ShaderTestSupport.h"

namespace {

using gfxtest::BatchVertices;
using namespace skeletontest;

// The sample posed at (100, 100), y down: its hitbox spans x 90 to 110 and y 40 to 100.
constexpr SkeletonPose kAt100 = {0, 100, 100, 1, 1, 0};

class SkeletonBatch : public gfxtest::BatchTest {
protected:
    void SetUp() override
    {
        BatchTest::SetUp();
        // The draw options are global, so a test that turns on skeletonBlendModes would change
        // later tests if they were not put back in TearDown.
        saved = g_SpriteDrawOptions;
        record = SkeletonInstance_New(skeleton.sprite);
    }
    void TearDown() override
    {
        // The instances go here, while the skeleton member they were made from still exists; that
        // member is destroyed with the fixture, after TearDown.
        SkeletonInstance_Delete(record);
        for (SkeletonInstance* made : others)
            SkeletonInstance_Delete(made);
        g_SpriteDrawOptions = saved;
        Bone_SetYDown(false);
        BatchTest::TearDown();
    }

    // Only these slots keep their attachments.
    void ShowOnly(std::initializer_list<const char*> slots)
    {
        // Clears the attachment of each sample slot that is not listed: ShowOnly({"torso"})
        // empties clip, arm and hitbox. Listed slots are left as they are, so a slot emptied by an
        // earlier call does not come back and has to be set by name.
        for (const char* slot : {"clip", "torso", "arm", "hitbox"}) {
            bool keep = false;
            for (const char* kept : slots)
                keep = keep || strcmp(kept, slot) == 0;
            if (!keep)
                SkeletonInstance_SetAttachment(record, slot, nullptr, false);
        }
    }

    // Flushes first so that the batch holds the vertices of this draw alone, then recomputes the
    // bones' world transforms, which the draw places its vertices by. It does not pose the
    // skeleton; slot colours and attachments set by a test are drawn as they stand.
    std::vector<VertexTextured> Drawn(uint32_t colour = 0xFFFFFF, float alpha = 1.0f)
    {
        VertexBuilder_Flush();
        Skeleton_UpdateWorldTransform(record->skeleton);
        SkeletonInstance_DrawSkeleton(skeleton.sprite, record->skeleton, colour, alpha);
        return BatchVertices<VertexTextured>();
    }

    // Adds up half the absolute cross product of two edges of each triangle, so the winding does
    // not matter: (0,0), (4,0), (0,2) gives |4 x 2 - 0| / 2 = 4. The bound i + 2 < size() leaves
    // out an incomplete last triangle and gives 0 for an empty list.
    static double Area(const std::vector<VertexTextured>& triangles)
    {
        double area = 0;
        for (size_t i = 0; i + 2 < triangles.size(); i += 3) {
            const VertexTextured &a = triangles[i], &b = triangles[i + 1], &c = triangles[i + 2];
            area += std::fabs((b.x - a.x) * (c.y - a.y) - (c.x - a.x) * (b.y - a.y)) / 2;
        }
        return area;
    }

    // Makes a second instance of the same sprite, posed at (x, 100). The fixture keeps it in
    // others and deletes it in TearDown, so callers must not delete it.
    SkeletonInstance* Other(float x)
    {
        others.push_back(SkeletonInstance_New(skeleton.sprite));
        SkeletonInstance_Pose(others.back(), 0, x, 100, 1, 1, 0, nullptr, nullptr);
        return others.back();
    }

    LoadedSkeleton skeleton;
    SkeletonInstance* record = nullptr;
    std::vector<SkeletonInstance*> others;
    SpriteDrawOptions saved;
};

TEST_F(SkeletonBatch, RegionsAndMeshesGoIntoTheBatchWithTheColourProduct)
{
    ShowOnly({"torso"});
    Skeleton_FindSlot(record->skeleton, "torso")->colour.r = 0.5f;
    const std::vector<VertexTextured> region = Drawn(0xFF00FF, 0.5f);
    ASSERT_EQ(region.size(), 6u);
    // The bytes run alpha, blue, green, red from the top. The slot's red of 0.5 times 255 is
    // 127.5, cut to 0x7F, and the alpha of 0.5 becomes 0x7F in the same way.
    EXPECT_EQ(region[0].colour, 0x7FFF007Fu) << "red 0.5 x 255, green 0, blue 255, alpha 0.5";
    EXPECT_EQ(g_VertexBatch.kind, PRIM_TRIANGLELIST);
    EXPECT_EQ(g_VertexBatch.format, VFORMAT_TEXTURED);
    EXPECT_EQ(g_VertexBatch.texture, GR_Texture_Get(SkeletonSprite_GetAtlasTexture(skeleton.sprite, 0)));
    // The region's four corners go out as two triangles, and the vertex pairs 2 and 3, and 0 and
    // 5, are the corners the triangles share.
    EXPECT_EQ(region[2].x, region[3].x);
    EXPECT_EQ(region[0].x, region[5].x);

    SkeletonInstance_SetAttachment(record, "torso", nullptr, false);
    // ShowOnly emptied the arm slot above, so its mesh has to be set again by name.
    SkeletonInstance_SetAttachment(record, "arm", "arm", false);
    const std::vector<VertexTextured> mesh = Drawn();
    ASSERT_EQ(mesh.size(), 6u) << "the mesh's two triangles";
    EXPECT_EQ(mesh[0].colour, 0x7FFFFFFFu) << "the mesh's alpha of 0.5";

    // Point and path attachments of the other skin draw nothing.
    SkeletonInstance_SetAttachment(record, "arm", nullptr, false);
    SkeletonInstance_SetAttachment(record, "hitbox", "marker", false);
    SkeletonInstance_SetAttachment(record, "clip", "route", false);
    // Shows that the marker was found and set, so the empty batch below comes from the
    // attachment's kind and not from an empty slot.
    EXPECT_EQ(Skeleton_FindSlot(record->skeleton, "hitbox")->attachment->type, ATTACHMENT_POINT);
    EXPECT_TRUE(Drawn().empty());
}

TEST_F(SkeletonBatch, AClippingAttachmentCutsTheSlotsUpToItsEnd)
{
    ShowOnly({"torso"});
    const std::vector<VertexTextured> whole = Drawn();
    // The box is seeded from the first vertex, so it needs at least one vertex drawn.
    float minX = whole[0].x, maxX = whole[0].x, minY = whole[0].y, maxY = whole[0].y;
    for (const VertexTextured& v : whole) {
        minX = std::min(minX, v.x), maxX = std::max(maxX, v.x);
        minY = std::min(minY, v.y), maxY = std::max(maxY, v.y);
    }
    // The clip polygon (root space, which is world space here) over the left half.
    SkeletonInstance_SetAttachment(record, "clip", "clip", false);
    // The cast relies on the slot holding a clipping attachment, which the call above has just
    // set.
    auto* clip = static_cast<ClippingAttachment*>(Skeleton_FindSlot(record->skeleton, "clip")->attachment);
    const float mid = (minX + maxX) / 2;
    // The margin of 5 on the left, top and bottom keeps those edges clear of the torso, so the
    // edge at mid is the one that cuts.
    const float polygon[8] = {minX - 5, minY - 5, mid, minY - 5, mid, maxY + 5, minX - 5, maxY + 5};
    // Writes four corners straight into the attachment's vertex array in place of the loaded
    // polygon. The attachment belongs to this test's own loaded skeleton.
    std::copy_n(polygon, 8, clip->vertices);
    // Areas are compared because clipping may split triangles differently, while the covered area
    // must still halve.
    EXPECT_NEAR(Area(Drawn()), Area(whole) / 2, 1e-3);
}

// Without a device a reservation may start a new batch: the vertices read
// are those of the last batch, the reservations count the slots drawn.
TEST_F(SkeletonBatch, TheSkeletonDrawsPoseStatesMadeForTheCall)
{
    // Inside this test the name hides the fixture's Drawn(), so the lambda below returns this
    // struct.
    struct Drawn {
        std::vector<VertexTextured> last;
        int64_t reservations;
    };
    const auto drawn = [](const std::function<void()>& draw) {
        VertexBuilder_Flush();
        // The allocation counter keeps running across batches, so it is read after the flush and
        // the difference counts this draw's reservations.
        const int64_t before = g_VertexBatch.allocations;
        draw();
        return Drawn{BatchVertices<VertexTextured>(), g_VertexBatch.allocations - before};
    };
    SkeletonSprite* sprite = skeleton.sprite;
    // At 30 frames a second, 0.6 s of the 1.2 s walk is its frame 18.
    const Drawn byTime = drawn(
        [&] { SkeletonSprite_DrawTime(sprite, "walk", nullptr, 0.6f, 50, 50, 1, 1, 0, 0xFFFFFF, 1); });
    const Drawn byFrame = drawn(
        [&] { SkeletonSprite_DrawPose(sprite, "walk", nullptr, 18, 50, 50, 1, 1, 0, 0xFFFFFF, 1, nullptr); });
    const Drawn atStart = drawn(
        [&] { SkeletonSprite_DrawPose(sprite, "walk", nullptr, 0, 50, 50, 1, 1, 0, 0xFFFFFF, 1, nullptr); });
    // Two empty draws would agree with each other and prove nothing, and last[0] is read further
    // down.
    ASSERT_FALSE(byTime.last.empty());
    ASSERT_EQ(byTime.last.size(), byFrame.last.size());
    EXPECT_EQ(byTime.reservations, byFrame.reservations);
    for (size_t i = 0; i < byTime.last.size(); ++i)
        EXPECT_NEAR(byTime.last[i].x, byFrame.last[i].x, 1e-3) << i;
    EXPECT_GT(std::fabs(byFrame.last[0].x - atStart.last[0].x), 0.5f) << "the arm moved by frame 18";

    // The instance draw shows the source's created attachment where the source shows it.
    const float white[4] = {1, 1, 1, 1};
    // The badge is created on this record and is not part of the sample, so it can appear in the
    // draw only if the draw takes over the source's attachments.
    SkeletonInstance_CreateRegionAttachment(record, "badge", "hero.png", SkeletonSprite_GetAtlasTexture(sprite, 0), 4,
                                            4, 0, 0, 0.25f, 0.25f, 0, 0, 1, 1, 0, white);
    SkeletonInstance_SetAttachment(record, "hitbox", "badge", true);
    const Drawn withBadge = drawn(
        [&] { SkeletonSprite_DrawInstance(sprite, record, "walk", nullptr, 18, 50, 50, 1, 1, 0, 0xFFFFFF, 1); });
    // The hitbox slot otherwise holds a bounding box, which draws nothing, so showing a region
    // there adds exactly one reservation.
    EXPECT_EQ(withBadge.reservations, byFrame.reservations + 1) << "the badge in the hitbox slot";

    // The collision draw: the box and the hitbox's four edges as lines.
    VertexBuilder_Flush();
    SkeletonSprite_DrawCollision(sprite, nullptr, 0, 50, 50, 1, 1, 0, nullptr);
    EXPECT_EQ(g_VertexBatch.kind, PRIM_LINELIST);
}

// A batch goes out under the states it was made with: the applied states
// after the arm's vertices were reserved are the ones it draws with.
TEST_F(SkeletonBatch, PerSlotBlendingSetsEachSlotsFactorsAndRestoresTheStates)
{
    // The arm is the sample's additive slot, so its blending differs from the blend set by the
    // caller.
    ShowOnly({"arm"});
    const int32_t states[] = {RS_SRCBLEND, RS_DESTBLEND, RS_SRCBLENDALPHA, RS_DESTBLENDALPHA};
    // Four different values, so that two states swapped or restored into each other's place would
    // be noticed.
    const uint32_t before[] = {3, 4, 5, 6};
    for (int32_t i = 0; i < 4; ++i)
        g_RenderStateManager.SetRenderState(states[i], before[i]);
    // Reads the states as last applied for a batch, which can differ from what GetRenderState
    // returns. After a draw with per-slot blending the applied states still show the slot's
    // factors, while the requested ones are already back at the caller's values.
    const auto applied = [&](int32_t i) { return g_RenderStateManager.applied.render[states[i]]; };
    EXPECT_FALSE(g_SpriteDrawOptions.skeletonBlendModes) << "off at start";
    ASSERT_EQ(Drawn().size(), 6u);
    for (int32_t i = 0; i < 4; ++i)
        EXPECT_EQ(applied(i), before[i]) << "the current blend for the additive arm";

    g_SpriteDrawOptions.skeletonBlendModes = true;
    for (const bool premultiplied : {false, true}) {
        skeleton.sprite->premultiplied = premultiplied;
        ASSERT_EQ(Drawn().size(), 6u);
        const uint32_t source = premultiplied ? 2 : 5;
        // Listed in the order of states: the colour pair, then the alpha pair. Both pairs take the
        // same factors, so the additive arm expects 5, 2, 5, 2, or 2 throughout when
        // premultiplied.
        const uint32_t drawn[] = {source, 2, source, 2};
        for (int32_t i = 0; i < 4; ++i) {
            EXPECT_EQ(applied(i), drawn[i]) << "source alpha (premultiplied: one) and one";
            EXPECT_EQ(g_RenderStateManager.GetRenderState(states[i]), before[i]) << "restored";
        }
    }
    skeleton.sprite->premultiplied = false;
}

TEST(SkeletonBlend, FactorsFollowTheSlotsBlendMode)
{
    struct Case {
        SkeletonBlendMode mode;
        bool premultiplied;
        uint32_t source, destination;
    };
    // Premultiplied changes the source factor from 5 to 2 for the normal and additive modes and
    // leaves the destination alone. A mode outside the enumeration, 7 here, gets the normal pair 5
    // and 6.
    const Case cases[] = {{SKELETON_BLEND_NORMAL, false, 5, 6},   {SKELETON_BLEND_NORMAL, true, 2, 6},
                          {SKELETON_BLEND_ADDITIVE, false, 5, 2}, {SKELETON_BLEND_ADDITIVE, true, 2, 2},
                          {SKELETON_BLEND_MULTIPLY, false, 9, 6}, {SKELETON_BLEND_SCREEN, false, 2, 4},
                          {SkeletonBlendMode(7), false, 5, 6}};
    for (const Case& c : cases) {
        const SkeletonBlendFactors factors = SkeletonBlend_Factors(c.mode, c.premultiplied);
        EXPECT_EQ(factors.source, c.source) << c.mode << c.premultiplied;
        EXPECT_EQ(factors.destination, c.destination) << c.mode << c.premultiplied;
    }
}

TEST_F(SkeletonBatch, CollisionTestsAskTheBoundingPolygons)
{
    struct Case {
        const char* name;
        // A plain function pointer, so the lambdas below must not capture; they can use kAt100
        // because it is a namespace-scope constant.
        bool (*test)(SkeletonInstance*);
        bool expected;
    };
    // The rectangle question follows the diagonal from the first corner to the second. From (80,
    // 60) to (95, 80) it is at y 73.3 when x is 90, inside the hitbox. From (0, 0) to (120, 300)
    // it is already at y 225 at x 90, below the hitbox's bottom at 100, so a rectangle that
    // encloses the whole hitbox still answers false.
    const Case cases[] = {
        {"point inside", [](SkeletonInstance* r) { return SkeletonInstance_CollidePoint(r, kAt100, 100, 70); }, true},
        {"point above", [](SkeletonInstance* r) { return SkeletonInstance_CollidePoint(r, kAt100, 100, 30); }, false},
        {"line across", [](SkeletonInstance* r) { return SkeletonInstance_CollideLine(r, kAt100, 80, 70, 120, 70); },
         true},
        {"line below", [](SkeletonInstance* r) { return SkeletonInstance_CollideLine(r, kAt100, 80, 130, 120, 130); },
         false},
        {"rectangle over the left edge",
         [](SkeletonInstance* r) { return SkeletonInstance_CollideRectangle(r, kAt100, 80, 60, 95, 80); }, true},
        {"rectangle holding it off its diagonal",
         [](SkeletonInstance* r) { return SkeletonInstance_CollideRectangle(r, kAt100, 0, 0, 120, 300); }, false},
        {"ellipse inside",
         [](SkeletonInstance* r) { return SkeletonInstance_CollideEllipse(r, kAt100, 95, 60, 105, 80); }, true},
        {"ellipse beside",
         [](SkeletonInstance* r) { return SkeletonInstance_CollideEllipse(r, kAt100, 112, 60, 130, 80); }, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.test(record), c.expected) << c.name;

    // The hitbox is 20 wide, so one at 115 spans x 105 to 125 and overlaps the first by 5, while
    // one at 200 starts at 190.
    EXPECT_TRUE(SkeletonInstance_CollideSkeleton(record, kAt100, Other(115), {0, 115, 100, 1, 1, 0}));
    EXPECT_FALSE(SkeletonInstance_CollideSkeleton(record, kAt100, Other(200), {0, 200, 100, 1, 1, 0}));

    // A 4 x 4 mask with one solid pixel at (3, 2), placed with its origin at (x, y).
    const auto mask = spritetest::StripSprite({"....", "....", "...#", "...."});
    // The solid pixel decides, not the box: with the origin at (95, 60) it lies at (98, 62) inside
    // the hitbox, and with the origin at (108, 60) it lies at x 111, just past the edge at 110.
    const auto sprite = [&](float x, float y) {
        const SpriteBox box = {x, y, x + 4, y + 4};
        return SkeletonInstance_CollideSprite(record, kAt100, mask.get(), box, 0, {0, x, y, 1, 1, 0});
    };
    EXPECT_TRUE(sprite(95, 60));
    EXPECT_FALSE(sprite(108, 60)) << "the boxes overlap, the solid pixel lies past x 110";
    EXPECT_FALSE(sprite(150, 60));
}

TEST_F(SkeletonBatch, TheBoxComesFromTheLastPolygonsAndTruncatesAfterAHalf)
{
    int32_t box[4];
    EXPECT_FALSE(SkeletonInstance_GetBoundingBox(record, box, kAt100)) << "no polygons before the first pose";
    SkeletonInstance_Pose(record, 0, 100, 100, 1, 1, 0, nullptr, nullptr);
    // Once a first pose has made polygons, the pose handed in places the box: the hitbox runs from
    // -3.7 to 16.3. Adding a half and cutting towards zero turns -3.2 into -3 and 16.8 into 16,
    // where rounding to nearest would give -4 for the minimum.
    ASSERT_TRUE(SkeletonInstance_GetBoundingBox(record, box, {0, 6.3f, 100, 1, 1, 0}));
    EXPECT_EQ(box[0], -3) << "min x -3.7";
    EXPECT_EQ(box[2], 16);
    EXPECT_EQ(box[1], 40);
    EXPECT_EQ(box[3], 100);

    float minX, minY, maxX, maxY;
    // Takes no pose of its own: it reads the polygons left by the box query above, at x 6.3 and
    // not 100, and returns them unrounded.
    ASSERT_TRUE(SkeletonInstance_GetMinMax(record, &minX, &minY, &maxX, &maxY));
    EXPECT_FLOAT_EQ(minX, -3.7f);
    EXPECT_EQ(SkeletonInstance_GetBoundsCount(record), 1);
    const char* name = nullptr;
    int32_t points = 0;
    float* coordinates = nullptr;
    // The coordinates come back in a buffer the caller has to free with MemoryManager_Free; the
    // name is not freed.
    ASSERT_TRUE(SkeletonInstance_GetBounds(record, 0, &name, &points, &coordinates));
    EXPECT_STREQ(name, "hitbox");
    EXPECT_EQ(points, 4);
    EXPECT_FLOAT_EQ(coordinates[0], -3.7f);
    MemoryManager_Free(coordinates);
    // One polygon exists, so index 1 is past the end and the call returns false. The out values
    // must not be used after that; coordinates was freed on the line above.
    EXPECT_FALSE(SkeletonInstance_GetBounds(record, 1, &name, &points, &coordinates));
}

TEST_F(SkeletonBatch, SlotsAtAPointComeTopmostFirst)
{
    DsMutex_Create();
    const int32_t list = DsList_Create();
    // At this pose the hitbox covers x 90 to 110 and y 40 to 100, and the torso x 106 to 114 and y
    // 57 to 73, so (108, 65) lies in both.
    SkeletonSprite_FindSlotsAtPoint(skeleton.sprite, nullptr, nullptr, nullptr, kAt100, 108, 65, list);
    std::string names;
    const CDS_List* found = DS_List(list);
    for (int32_t i = 0; i < found->count; ++i)
        names += std::string(RValue_Text(found->Get(i))) + " ";
    // Hitbox is slot 3 and torso slot 1, so the list runs against the draw order. Joining the
    // names checks order and count at once; the last name keeps its trailing space.
    EXPECT_EQ(names, "hitbox torso ");
    DS_FreeAll();
}

// On an offscreen device: the tint constant of a game shader and the pixels
// of a posed skeleton.
class SkeletonPixels : public gfxtest::DeviceTest {
protected:
    void SetUp() override
    {
        DeviceTest::SetUp();
        // Loaded here and not as a plain member, because the device has to exist before the
        // skeleton's pages are used with it.
        skeleton = std::make_unique<LoadedSkeleton>();
        record = SkeletonInstance_New(skeleton->sprite);
        // Leaves the torso as the one slot that draws, so the pixels and vertex counts below are
        // its alone.
        for (const char* slot : {"clip", "arm", "hitbox"})
            SkeletonInstance_SetAttachment(record, slot, nullptr, false);
    }
    void TearDown() override
    {
        // The record goes before the skeleton it was made from, and both go before the device is
        // closed.
        SkeletonInstance_Delete(record);
        skeleton.reset();
        Bone_SetYDown(false);
        DeviceTest::TearDown();
    }
    // The y direction is set before posing, since the pose computes the bones with it. The
    // vertices are left pending in the batch, which the tint test counts on.
    void Draw(float x, float y)
    {
        Bone_SetYDown(true);
        SkeletonInstance_Pose(record, 0, x, y, 1, 1, 0, nullptr, nullptr);
        SkeletonInstance_DrawSkeleton(skeleton->sprite, record->skeleton, 0xFFFFFF, 1.0f);
    }

    std::unique_ptr<LoadedSkeleton> skeleton;
    SkeletonInstance* record = nullptr;
};

TEST_F(SkeletonPixels, TheTintConstantIsSetOnlyWhenItChanges)
{
    constexpr const char* kTint = "lx_SkeletonTintBlackColour";
    // The draw finds the constant by its name in the current shader, so a shader with a four-float
    // member of that name has to be set first.
    shadertest::LoadedShaders shaders({shadertest::ShaderWithPixelMembers("tinted", {shadertest::Member(kTint, 4)})});
    Shader_Set(0);
    ASSERT_NE(Shader_GetCurrent(), nullptr);
    Draw(0, 50);
    const std::vector<float> tint = shadertest::ConstantFloats(0, kTint);
    const float expected[4] = {0.1f, 0.0f, 0.0f, 1.0f};
    for (int32_t i = 0; i < 4; ++i)
        EXPECT_NEAR(tint[size_t(i)], expected[i], 1e-6)
            << "the torso's dark colour as walk keys it at 0 s, and the alpha";
    const float marker[4] = {9, 9, 9, 9};
    // Overwrites the shader's constant without the skeleton draw knowing. If the next draw set the
    // tint again, the 9s would be lost, so finding them afterwards proves that the set was
    // skipped.
    Shader_SetUniformF(Shader_GetUniform(Shader_GetCurrent(), kTint), 4, marker);
    // Read after the uniform is set, so that whatever setting it does to the batch is not counted
    // against the draw.
    const int32_t pending = g_VertexBatch.count;
    Draw(0, 50);
    EXPECT_EQ(shadertest::ConstantFloats(0, kTint)[0], 9.0f) << "the same values are not set again";
    EXPECT_EQ(g_VertexBatch.count, pending + 6) << "nor is the batch flushed";
    SkeletonInstance_DrawSkeleton(skeleton->sprite, record->skeleton, 0x000000, 0.5f);
    // Colour 0 takes the dark red of 0.1 to 0 and the draw's alpha of 0.5 replaces 1, so the
    // values differ from the last ones set and the constant is written, marker and all.
    EXPECT_EQ(shadertest::ConstantFloats(0, kTint), (std::vector<float>{0, 0, 0, 0.5f}));
    Shader_Reset();
}

// The torso (red on its page) lies over x 6 to 14 and y 7 to 23 of a
// skeleton posed at (0, 50).
TEST_F(SkeletonPixels, APosedSkeletonsPixelsLieWhereItsBonesPutThem)
{
    const int32_t id = Surface_Create(32, 32, -1);
    ASSERT_TRUE(Surface_SetTarget(0, id));
    // Clears the alpha to 0, so a pixel the skeleton does not touch can be told by its top byte.
    GR_Draw_ClearAlpha(0, 0.0f);
    Draw(0, 50);
    ASSERT_TRUE(Surface_ResetTarget());
    const std::vector<uint32_t> pixels = SurfacePixels(id);
    // Rows of 32 pixels follow one another from the top: (10, 15) is entry 15 x 32 + 10 = 490.
    const auto at = [&](int32_t x, int32_t y) { return pixels[size_t(y) * 32 + size_t(x)]; };
    EXPECT_EQ(at(10, 15), gfxtest::Rgba(255, 0, 0)) << "inside the torso";
    // One pixel in from the torso's corner at (6, 7), which catches a shift that the middle pixel
    // would miss.
    EXPECT_EQ(at(7, 8), gfxtest::Rgba(255, 0, 0));
    EXPECT_EQ(at(20, 15) >> 24, 0u) << "beside it";
    EXPECT_EQ(at(10, 28) >> 24, 0u) << "below it";
}

}  // namespace
