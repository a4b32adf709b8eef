// The world's particles: creation and data into buffers, deletion by index
// and region, flags, groups and their table, and bounds of the simulation.
#include <algorithm>
#include <cstring>
#include <functional>
#include <limits>
#include <random>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "Files/Buffer/Buffer_Manager.h"
#include "Files/Buffer/Buffer_Standard.h"
#include "Files/Physics/Box2D/Physics_Assert.h"
#include "Files/Physics/PhysicsParticles.h"
#include "tests/physics/PhysicsTestSupport.h"

namespace physicstest {
namespace {

// Works on a world of its own, without a room or builtins. Gravity is 0 unless a test sets it, so
// particles move only by their velocity and by contact. Tests often use the category as a name
// tag, to tell which particles are left and in what order.
class Particles : public ::testing::Test {
protected:
    void SetUp() override { world.SetGravity(0.0f, 0.0f); }
    void TearDown() override
    {
        // The fixture owns each buffer it creates: handles outlive the test unless they are freed
        // here.
        for (int32_t handle : buffers)
            Buffer_Free(handle);
    }

    // A reference to the live system. Lists read through it change with the next step, so a test
    // that compares before and after takes a copy.
    PhysicsParticleSystem& System() { return world.particles->system; }
    std::vector<int32_t> Categories() { return System().categories; }
    // One frame of the world: one step of 1/60 s.
    void Step(int frames = 1)
    {
        for (int i = 0; i < frames; ++i)
            PhysicsWorldUpdate(&world, 60, false);
    }
    // A white, opaque particle at rest, in pixels. Returns its index, or -1 when there is no room
    // or the position is refused.
    int32_t Make(float x, float y, int32_t category, uint32_t flags = 0)
    {
        return world.CreateParticle(flags, x, y, 0.0f, 0.0f, 0xFFFFFF, 1.0f, category);
    }
    // A group box of half extents hw, hh pixels about (x, y).
    int32_t BoxGroup(float x, float y, float hw, float hh, int32_t category, float angle = 0.0f)
    {
        // The order is fixed: Begin opens the group with its place and motion, the shape follows,
        // and End closes it and gives the id used by the group calls.
        world.BeginParticleGroup(0, 0, x, y, angle, 0.0f, 0.0f, 0.0f, 0xFFFFFF, 1.0f, 1.0f, category);
        world.SetParticleGroupBox(hw, hh);
        return world.EndParticleGroup();
    }
    // A grow buffer of alignment 1 with `lead` bytes written and the position after them.
    IBuffer* Buffer(int32_t lead)
    {
        // It starts at 16 bytes, less than some tests write, so the writers also have to make it
        // grow. Alignment 1 keeps padding out of the offsets.
        const int32_t handle = Buffer_Create(16, BUFFER_GROW, 1);
        buffers.push_back(handle);
        IBuffer* buffer = Buffer_Get(handle);
        buffer->Seek(BUFFER_SEEK_START, lead);
        return buffer;
    }
    template <typename T>
    static T At(const IBuffer* buffer, int32_t offset)
    {
        // Copied bytewise because the data is raw bytes with no promise of alignment for T.
        // Nothing checks the offset, so the caller keeps it within what was written.
        T value;
        memcpy(&value, buffer->data + offset, sizeof(T));
        return value;
    }

    CPhysicsWorld world{kScale, 60};  // 10 pixels a metre
    std::vector<int32_t> buffers;
};

TEST_F(Particles, ColourBytesComeFromTheColourAndAlphaTimes255)
{
    struct Case {
        uint32_t colour;
        float alpha;
        PhysicsParticleColour stored;
    };
    // The lowest byte is red: 0x123456 is stored as red 0x56, green 0x34, blue 0x12. Alpha 0.5
    // gives 127.5, cut to 127. Alpha 2 gives 510, which would wrap to 254, and -1 gives -255,
    // which would wrap to 1; the byte holds them at 255 and 0.
    const Case cases[] = {
        {0x0000FF, 0.5f, {255, 0, 0, 127}},   {0x123456, 1.0f, {0x56, 0x34, 0x12, 255}},
        {0xFFFFFF, 0.0f, {255, 255, 255, 0}}, {0x000000, 2.0f, {0, 0, 0, 255}},  // held to a byte, not wrapped
        {0x000000, -1.0f, {0, 0, 0, 0}},
    };
    for (const Case& c : cases) {
        const int32_t index = world.CreateParticle(0, 0.0f, 0.0f, 0.0f, 0.0f, c.colour, c.alpha, 0);
        const PhysicsParticleColour got = System().colours[size_t(index)];
        EXPECT_EQ(got.r, c.stored.r) << c.colour;
        EXPECT_EQ(got.g, c.stored.g) << c.colour;
        EXPECT_EQ(got.b, c.stored.b) << c.colour;
        EXPECT_EQ(got.a, c.stored.a) << c.alpha;
    }
    EXPECT_EQ(world.GetParticleCount(), 5) << "each particle takes the next index";
}

TEST_F(Particles, PositionsAndColoursAreWrittenPackedInFieldOrderAndThePositionRestored)
{
    for (int i = 0; i < 3; ++i)
        world.CreateParticle(0, 10.0f * float(i), 5.0f, 0.0f, 0.0f, 0x0000FF, 0.5f, 0);
    IBuffer* buffer = Buffer(4);
    // Bit 2 selects the position, two floats, and bit 8 the colour, one word: 12 bytes a particle
    // and 36 for three. The 4 bytes already in the buffer show that writing starts at the cursor,
    // not at 0.
    world.WriteAllParticleData(buffer, 2 | 8);
    // The cursor goes back to where it stood while the used size keeps the growth, so a reader can
    // start at once without seeking.
    EXPECT_EQ(buffer->cursor, 4);
    EXPECT_EQ(buffer->usedSize, 4 + 36);
    for (int i = 0; i < 3; ++i) {
        const int32_t record = 4 + 12 * i;
        EXPECT_FLOAT_EQ(At<float>(buffer, record), 10.0f * float(i));
        EXPECT_FLOAT_EQ(At<float>(buffer, record + 4), 5.0f);
        // The word written has alpha on top, then red, green and blue, so it is not the order in
        // which the colour was given: 0x0000FF comes out with 255 in the red byte, bits 16 to 23.
        EXPECT_EQ(At<uint32_t>(buffer, record + 8), 127u << 24 | 255u << 16) << "alpha, red, green, blue";
    }
}

TEST_F(Particles, EveryFieldOfOneParticleIsWrittenInItsOrder)
{
    // A different particle at index 0, so that a writer ignoring the index is found out.
    world.CreateParticle(0, 0.0f, 0.0f, 0.0f, 0.0f, 0, 1.0f, 1);
    world.CreateParticle(0x40, 20.0f, 30.0f, -50.0f, 60.0f, 0x332211, 1.0f, -7);
    IBuffer* buffer = Buffer(0);
    // 31 sets all five bits: flags 4 bytes, position 8, velocity 8, colour 4 and category 4, which
    // makes 28. Position and velocity come back in pixels, as they were given.
    world.WriteOneParticleData(1, buffer, 31);
    EXPECT_EQ(buffer->usedSize, 28);
    EXPECT_EQ(At<uint32_t>(buffer, 0), 0x40u);
    EXPECT_FLOAT_EQ(At<float>(buffer, 4), 20.0f);
    EXPECT_FLOAT_EQ(At<float>(buffer, 8), 30.0f);
    EXPECT_FLOAT_EQ(At<float>(buffer, 12), -50.0f);
    EXPECT_FLOAT_EQ(At<float>(buffer, 16), 60.0f);
    EXPECT_EQ(At<uint32_t>(buffer, 20), 0xFF112233u);
    EXPECT_EQ(At<int32_t>(buffer, 24), -7) << "field 16: the category";
}

TEST_F(Particles, AGroupsParticlesAreWrittenAndRangesOutsideTheParticlesWriteNothing)
{
    // This particle takes index 0 and pushes the group's range to 1. A group written from the
    // start of the list would show category 5 first.
    Make(0.0f, 0.0f, 5);
    const int32_t group = BoxGroup(100.0f, 100.0f, 10.0f, 10.0f, 6);
    const int32_t count = world.GetParticleGroupCount(group);
    ASSERT_GT(count, 0);
    IBuffer* buffer = Buffer(0);
    world.WriteGroupParticleData(group, buffer, 16);
    ASSERT_EQ(buffer->usedSize, 4 * count);
    for (int32_t i = 0; i < count; ++i)
        EXPECT_EQ(At<int32_t>(buffer, 4 * i), 6);

    const int32_t total = world.GetParticleCount();
    // The end is exclusive. Tried are a negative start, a start just past the last particle, a
    // range that runs backwards and one that ends one too far. The last is refused whole, not cut
    // to the particles that exist.
    const std::pair<int32_t, int32_t> outside[] = {{-1, 1}, {total, total}, {2, 1}, {0, total + 1}};
    for (const auto& [first, end] : outside) {
        IBuffer* empty = Buffer(0);
        world.WriteParticleData(empty, 1, first, end);
        EXPECT_EQ(empty->usedSize, 0) << first << " to " << end;
    }
    IBuffer* none = Buffer(0);
    world.WriteOneParticleData(total, none, 1);
    world.WriteGroupParticleData(group + 1, none, 1);
    EXPECT_EQ(none->usedSize, 0);
}

TEST_F(Particles, ADeletedIndexGoesAtTheNextStepAndLaterIndicesAndGroupsMoveDown)
{
    for (int32_t i = 0; i < 4; ++i)
        Make(50.0f * float(i), 0.0f, 10 + i);
    const int32_t group = BoxGroup(0.0f, 100.0f, 10.0f, 10.0f, 20);
    const int32_t count = world.GetParticleGroupCount(group);
    world.DeleteParticle(1);
    EXPECT_EQ(world.GetParticleCount(), 4 + count) << "only marked until the step";
    // Neither index names a particle, one being below the first and the other just past the last.
    // The count after the step shows that they removed nothing.
    world.DeleteParticle(-1);
    world.DeleteParticle(4 + count);
    Step();
    EXPECT_EQ(world.GetParticleCount(), 3 + count);
    const std::vector<int32_t> categories = Categories();
    // Category 11 is gone and the rest keep their order: the gap is closed by moving particles
    // down, not by putting the last one into it.
    EXPECT_EQ(std::vector<int32_t>(categories.begin(), categories.begin() + 3), (std::vector<int32_t>{10, 12, 13}));
    const PhysicsParticleGroup* range = PhysicsParticles_Group(&world, group);
    // The group lay at 4 up to 4 + count, exclusive, and shifts down by the one particle removed
    // before it. A range left as it was would miss its first particle and reach past its last.
    EXPECT_EQ(range->first, 3);
    EXPECT_EQ(range->last, 3 + count);
    EXPECT_EQ(world.GetParticleGroupCount(group), count);
}

TEST_F(Particles, RegionsDeleteExactlyTheParticlesInside)
{
    struct Case {
        const char* name;
        std::function<void(CPhysicsWorld&)> remove;
        std::vector<int32_t> left;
    };
    // Particles of categories 1 to 5 at x = 0, 10, 20, 30, 40 (y = 0).
    const float triangle[] = {5.0f, -10.0f, 25.0f, -10.0f, 15.0f, 20.0f};
    // The line runs through all five particles, so they survive because two points make no area
    // and not because it missed them.
    const float line[] = {0.0f, 0.0f, 40.0f, 0.0f};
    // The box covers x from 9 to 21 and takes the particles at 10 and 20. The circle covers 29 to
    // 51 and takes 30 and 40. At y = 0 the triangle reaches from about 8.3 to 21.7 and again takes
    // 10 and 20.
    const std::vector<Case> cases = {
        {"box", [](CPhysicsWorld& w) { w.DeleteParticlesInBox(15.0f, 0.0f, 6.0f, 1.0f); }, {1, 4, 5}},
        {"circle", [](CPhysicsWorld& w) { w.DeleteParticlesInCircle(40.0f, 0.0f, 11.0f); }, {1, 2, 3}},
        {"polygon", [&](CPhysicsWorld& w) { w.DeleteParticlesInPolygon(triangle, 3); }, {1, 4, 5}},
        {"a polygon of 2 points deletes nothing",
         [&](CPhysicsWorld& w) { w.DeleteParticlesInPolygon(line, 2); },
         {1, 2, 3, 4, 5}},
    };
    for (const Case& c : cases) {
        PhysicsParticleSystem_Clear(&System());
        for (int32_t i = 0; i < 5; ++i)
            Make(10.0f * float(i), 0.0f, i + 1);
        c.remove(world);
        // Deleted particles leave only with a step. It may also push the rest about, which is why
        // categories are compared and not positions.
        Step();
        EXPECT_EQ(Categories(), c.left) << c.name;
    }
}

TEST_F(Particles, CategoryFlagsReachTheirCategoryOrEveryParticleForCategory0)
{
    for (int32_t category : {3, 4, 3})
        Make(0.0f, 0.0f, category);
    world.SetCategoryFlags(3, 0x10);
    EXPECT_EQ(System().flags, (std::vector<uint32_t>{0x10, 0, 0x10}));
    // Category 0 addresses every particle here, whatever its own category. The new value replaces
    // the old one, since 0x10 does not survive beside 0x20.
    world.SetCategoryFlags(0, 0x20);
    EXPECT_EQ(System().flags, (std::vector<uint32_t>{0x20, 0x20, 0x20}));
    world.SetParticleFlags(1, 0x8);
    // Index 3 is just past the last of the three particles and changes nothing.
    world.SetParticleFlags(3, 0x8);
    EXPECT_EQ(System().flags, (std::vector<uint32_t>{0x20, 0x8, 0x20}));

    const int32_t group = BoxGroup(0.0f, 0.0f, 5.0f, 5.0f, 0);
    world.SetGroupFlags(group, 0x6);
    EXPECT_EQ(world.GetGroupFlags(group), 0x6u);
    // No group has this id, so the write is dropped and the flags read as 0.
    world.SetGroupFlags(group + 1, 0x6);
    EXPECT_EQ(world.GetGroupFlags(group + 1), 0u);
}

TEST_F(Particles, TheGroupTableGrowsByHalfAgainAndReusesFreedSlots)
{
    const std::vector<PhysicsParticleGroup*>& table = world.particles->groups;
    EXPECT_EQ(table.size(), 0u);
    // The sizes fit (size + 1) * 3 / 2 in whole numbers, applied only when the table is full: 0
    // gives 1, 1 gives 3, 3 gives 6. The third group finds a slot free, so the size stays at 3.
    const size_t sizes[] = {1, 3, 3, 6};
    for (int32_t i = 0; i < 4; ++i) {
        EXPECT_EQ(BoxGroup(0.0f, 0.0f, 2.0f, 2.0f, 0), i);
        EXPECT_EQ(table.size(), sizes[i]);
    }
    // The slot is free at once, without a step, and the next group takes it instead of slot 4. An
    // id kept from a deleted group can therefore name a new one later.
    world.DeleteParticleGroup(1);
    EXPECT_EQ(world.GetParticleGroupCount(1), 0);
    EXPECT_EQ(BoxGroup(0.0f, 0.0f, 2.0f, 2.0f, 0), 1);
    EXPECT_EQ(table.size(), 6u);
}

TEST_F(Particles, ADeletedGroupsParticlesGoAtTheNextStep)
{
    // One loose particle before the group and one after it, so that removing too much on either
    // side would show.
    Make(0.0f, 0.0f, 1);
    const int32_t group = BoxGroup(0.0f, 100.0f, 10.0f, 10.0f, 2);
    Make(0.0f, 0.0f, 3);
    world.DeleteParticleGroup(group);
    Step();
    EXPECT_EQ(Categories(), (std::vector<int32_t>{1, 3}));
    // This is the system's own list of groups, apart from the table of ids in
    // world.particles->groups.
    EXPECT_EQ(System().groups.size(), 0u) << "the emptied record goes";
}

TEST_F(Particles, AGroupKeepsItsBeginningsAngleAndPositionAndABoxOfHalfWidth0Gets1Pixel)
{
    world.SetParticleRadius(1.0f / 3.0f);  // the fill grid half a pixel apart
    const int32_t group = BoxGroup(100.0f, 50.0f, 0.0f, 5.0f, 0, 30.0f);
    // The angle reads back with its sign turned, while the position returns as given.
    EXPECT_NEAR(world.GetParticleGroupAngle(group), -30.0f, 1e-4f);
    EXPECT_NEAR(world.GetParticleGroupX(group), 100.0f, 1e-4f);
    EXPECT_NEAR(world.GetParticleGroupY(group), 50.0f, 1e-4f);

    // Without rotation the spread in x is the box's width alone. A half width of 1 allows -1 to 1,
    // and with the grid half a pixel apart more than one column of particles must fit.
    const int32_t upright = BoxGroup(0.0f, 0.0f, 0.0f, 5.0f, 0);
    const PhysicsParticleGroup* range = PhysicsParticles_Group(&world, upright);
    float least = 1e9f;
    float most = -1e9f;
    for (int32_t i = range->first; i < range->last; ++i) {
        least = std::min(least, System().positions[size_t(i)].x / kScale);
        most = std::max(most, System().positions[size_t(i)].x / kScale);
    }
    EXPECT_GE(least, -1.0f - 1e-4f);
    EXPECT_LE(most, 1.0f + 1e-4f);
    EXPECT_GE(most - least, 1.0f - 1e-4f) << "wider than nothing";
}

TEST_F(Particles, AMovingGroupAtRestReportsItsCountCentreAndVelocities)
{
    world.BeginParticleGroup(0, 0, 100.0f, 50.0f, 0.0f, 30.0f, -20.0f, 0.0f, 0, 1.0f, 1.0f, 0);
    world.SetParticleGroupBox(20.0f, 10.0f);
    const int32_t group = world.EndParticleGroup();
    const int32_t count = world.GetParticleGroupCount(group);
    EXPECT_EQ(count, world.GetParticleCount());
    // All particles weigh the same, so the group's mass is its count times one particle's.
    EXPECT_NEAR(world.GetParticleGroupMass(group), float(count) * PhysicsParticleSystem_ParticleMass(&System()), 1e-3f);
    EXPECT_NEAR(world.GetParticleGroupVelX(group), 30.0f, 1e-3f);
    EXPECT_NEAR(world.GetParticleGroupVelY(group), -20.0f, 1e-3f);
    EXPECT_NEAR(world.GetParticleGroupAngularVelocity(group), 0.0f, 1e-3f);
    // The fill grid is one stride apart, the box's centre within a stride of its particles' centre.
    const float stride = PHYSICS_PARTICLE_STRIDE * 2.0f * world.GetParticleRadius();
    EXPECT_NEAR(world.GetParticleGroupCentreX(group), 100.0f, stride);
    EXPECT_NEAR(world.GetParticleGroupCentreY(group), 50.0f, stride);
    EXPECT_GT(world.GetParticleGroupInertia(group), 0.0f);
    // An id below the table and one never given out both read as 0, so callers get a number
    // without checking first.
    for (int32_t missing : {-1, group + 1}) {
        EXPECT_EQ(world.GetParticleGroupCount(missing), 0);
        EXPECT_EQ(world.GetParticleGroupMass(missing), 0.0f);
        EXPECT_EQ(world.GetParticleGroupCentreX(missing), 0.0f);
        EXPECT_EQ(world.GetParticleGroupAngle(missing), 0.0f);
    }
}

TEST_F(Particles, JoiningKeepsOneContiguousRangeWhicheverGroupComesFirst)
{
    for (bool joinLaterIntoEarlier : {true, false}) {
        PhysicsParticleSystem_Clear(&System());
        // The table is emptied together with the system, because its pointers refer to groups of
        // the system just cleared.
        world.particles->groups.clear();
        const int32_t a = BoxGroup(0.0f, 0.0f, 10.0f, 10.0f, 1);
        // This loose particle lies between the two ranges. The groups cannot be joined by
        // stretching one range; particles have to be moved past it.
        Make(0.0f, 0.0f, 9);
        const int32_t b = BoxGroup(0.0f, 100.0f, 5.0f, 5.0f, 2);
        Make(0.0f, 0.0f, 9);
        const int32_t into = joinLaterIntoEarlier ? a : b;
        const int32_t from = joinLaterIntoEarlier ? b : a;
        // Counted before the join, since the second id has no group afterwards.
        const int32_t joined = world.GetParticleGroupCount(a) + world.GetParticleGroupCount(b);
        world.JoinParticleGroups(into, from);
        EXPECT_EQ(world.GetParticleGroupCount(into), joined);
        EXPECT_EQ(PhysicsParticles_Group(&world, from), nullptr);
        const PhysicsParticleGroup* range = PhysicsParticles_Group(&world, into);
        const std::vector<int32_t> categories = Categories();
        for (int32_t i = 0; i < int32_t(categories.size()); ++i) {
            const bool inside = i >= range->first && i < range->last;
            // Checks both directions at once: each particle inside the range comes from one of the
            // groups, and none of the loose ones, category 9, has slipped in. That can hold only
            // if the joined particles lie together.
            EXPECT_EQ(categories[size_t(i)] != 9, inside) << i << (joinLaterIntoEarlier ? " a <- b" : " b <- a");
        }
    }
}

TEST_F(Particles, AGroupIsNotJoinedWithItself)
{
    const int32_t group = BoxGroup(0.0f, 0.0f, 10.0f, 10.0f, 1);
    const int32_t count = world.GetParticleGroupCount(group);
    // As an ordinary join, one group would be both the one kept and the one given up. The call has
    // to leave it alone.
    world.JoinParticleGroups(group, group);
    EXPECT_EQ(world.GetParticleGroupCount(group), count);
    EXPECT_NE(PhysicsParticles_Group(&world, group), nullptr);
}

TEST_F(Particles, WithoutGravityOrVelocityNothingMoves)
{
    world.SetGravity(0.0f, 10.0f);
    // Gravity is on in the world, and only the scale of 0 keeps it from the particles.
    world.SetParticleGravityScale(0.0f);
    // The fill sets particles closer than a diameter, so they are in contact from the start. A
    // block laid out this way must not push itself apart.
    BoxGroup(100.0f, 100.0f, 20.0f, 20.0f, 0);
    Make(300.0f, 300.0f, 0);
    const std::vector<b2Vec2> before = System().positions;
    Step(60);
    for (size_t i = 0; i < before.size(); ++i) {
        EXPECT_NEAR(System().positions[i].x, before[i].x, 1e-5f) << i;
        EXPECT_NEAR(System().positions[i].y, before[i].y, 1e-5f) << i;
    }
}

TEST_F(Particles, TheParticlesFollowEveryLibraryStepWithItsTimeStep)
{
    struct Case {
        int32_t updateSpeed;
        int32_t frameRate;
        bool paused;
        float moved;  // pixels, at 60 pixels a second
    };
    // 100 / 30: steps of 0.01 s three times and 1 / 300 s, a thirtieth of a second in all.
    const Case cases[] = {{60, 60, false, 1.0f}, {120, 60, false, 1.0f}, {100, 30, false, 2.0f}, {60, 60, true, 0.0f}};
    for (const Case& c : cases) {
        PhysicsParticleSystem_Clear(&System());
        world.CreateParticle(0, 0.0f, 0.0f, 60.0f, 0.0f, 0, 1.0f, 0);
        world.updateSpeed = c.updateSpeed;
        world.paused = c.paused;
        PhysicsWorldUpdate(&world, c.frameRate, false);
        EXPECT_NEAR(System().positions[0].x / kScale, c.moved, 1e-4f) << c.updateSpeed << (c.paused ? " paused" : "");
    }
}

TEST_F(Particles, SettingsPassThroughTheScaleWhereTheyAreLengths)
{
    world.SetParticleRadius(5.0f);
    // 5 pixels are stored as 0.5 metres, and the getter turns them back into pixels. Density,
    // damping and gravity scale are not lengths and return as given.
    EXPECT_FLOAT_EQ(System().radius, 0.5f);
    EXPECT_FLOAT_EQ(world.GetParticleRadius(), 5.0f);
    world.SetParticleDensity(2.0f);
    world.SetParticleDamping(0.5f);
    world.SetParticleGravityScale(-1.0f);
    EXPECT_FLOAT_EQ(world.GetParticleDensity(), 2.0f);
    EXPECT_FLOAT_EQ(world.GetParticleDamping(), 0.5f);
    EXPECT_FLOAT_EQ(world.GetParticleGravityScale(), -1.0f);
    world.SetParticleMaxCount(2);
    EXPECT_EQ(world.GetParticleMaxCount(), 2);
    EXPECT_EQ(Make(0.0f, 0.0f, 0), 0);
    EXPECT_EQ(Make(0.0f, 0.0f, 0), 1);
    EXPECT_EQ(Make(0.0f, 0.0f, 0), -1) << "no room left";
    // With the system full, the group receives no particles.
    EXPECT_EQ(world.GetParticleGroupCount(BoxGroup(0.0f, 0.0f, 50.0f, 50.0f, 0)), 0);
}

TEST_F(Particles, PositionsAndVelocitiesThatAreNotFiniteAreRefused)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float infinity = std::numeric_limits<float>::infinity();
    // The message is the text of the failed condition, with the blank at its end, so rewording the
    // condition changes what is expected here.
    const std::vector<std::string> report = {"def.position.IsValid() && def.velocity.IsValid() "};
    struct Case {
        float x, y, xVelocity, yVelocity;
    };
    const Case cases[] = {{nan, nan, 0.0f, 0.0f},
                          {0.0f, infinity, 0.0f, 0.0f},
                          {-infinity, 0.0f, 0.0f, 0.0f},
                          {0.0f, 0.0f, nan, 0.0f},
                          {0.0f, 0.0f, 0.0f, infinity}};
    ErrorCapture errors;
    // The hook is global and has to be put back by hand at the end. Only EXPECTs stand between,
    // because an ASSERT would return early and leave this test's hook to the tests that follow.
    const PhysicsAssertHook savedHook = g_PhysicsAssertHook;
    Physics_SetAssertHandler();
    for (const Case& c : cases) {
        errors.Clear();
        EXPECT_EQ(world.CreateParticle(0, c.x, c.y, c.xVelocity, c.yVelocity, 0xFFFFFF, 1.0f, 0), -1)
            << c.x << " " << c.y << " " << c.xVelocity << " " << c.yVelocity;
        EXPECT_EQ(errors.Messages(), report);
    }
    errors.Clear();
    world.BeginParticleGroup(0, 0, nan, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0xFFFFFF, 1.0f, 1.0f, 0);
    world.SetParticleGroupBox(20.0f, 20.0f);
    EXPECT_EQ(world.GetParticleGroupCount(world.EndParticleGroup()), 0);
    EXPECT_EQ(errors.Messages(), report) << "once for the group";
    g_PhysicsAssertHook = savedHook;
    EXPECT_EQ(world.GetParticleCount(), 0);
    // Index 0 shows that the refused particles used up no places. Large but finite positions are
    // accepted.
    EXPECT_EQ(Make(1e30f, -1e30f, 0), 0) << "far away, but somewhere";
}

// Without a limit, 10,000 particles at one point would make about 50 million pairs. They also lie
// at distance 0, where a contact has no direction to be worked out, hence the check for finite
// positions.
TEST_F(Particles, ParticlesAtOnePointTakeTheirNearestNeighboursOnly)
{
    constexpr int32_t kCount = 10000;
    for (int32_t i = 0; i < kCount; ++i)
        Make(100.0f, 100.0f, 0);
    Step(3);
    ASSERT_EQ(world.GetParticleCount(), kCount);
    const std::vector<PhysicsParticleContact>& contacts = System().contacts;
    EXPECT_LE(contacts.size(), size_t(kCount) * PHYSICS_PARTICLE_MAX_NEIGHBOURS);
    // A contact counts for both its particles. One particle may exceed the limit, as others can
    // choose it among their nearest, but none may fall below it with so many in reach.
    std::vector<int32_t> counts(kCount, 0);
    for (const PhysicsParticleContact& c : contacts) {
        ++counts[size_t(c.a)];
        ++counts[size_t(c.b)];
    }
    EXPECT_GE(*std::min_element(counts.begin(), counts.end()), PHYSICS_PARTICLE_MAX_NEIGHBOURS)
        << "each takes as many as it may";
    for (const b2Vec2& p : System().positions)
        ASSERT_TRUE(p.IsValid());
}

bool AllFinite(const std::vector<b2Vec2>& values)
{
    return std::all_of(values.begin(), values.end(), [](const b2Vec2& v) { return v.IsValid(); });
}

TEST_F(Particles, PackedParticlesStayFinite)
{
    // 0.1 pixels apart against a diameter of 20, so hundreds of particles overlap and the pressure
    // is extreme.
    for (int32_t i = 0; i < 1000; ++i)
        Make(100.0f + 0.1f * float(i), 100.0f, 0);
    for (int frame = 0; frame < 100; ++frame) {
        Step();
        ASSERT_TRUE(AllFinite(System().velocities)) << "frame " << frame;
        ASSERT_TRUE(AllFinite(System().positions)) << "frame " << frame;
    }
    // A diameter for each of the 60 steps in a second, in metres per second. The factor in the
    // comparison leaves room for rounding.
    const float limit = 2.0f * System().radius * 60.0f;
    for (const b2Vec2& v : System().velocities)
        ASSERT_LE(v.Length(), limit * 1.0001f) << "no faster than a diameter a step";
}

TEST_F(Particles, SpeedsBeyondAnyFloatAreLimitedInTheirDirection)
{
    constexpr float kMost = std::numeric_limits<float>::max();
    struct Case {
        const char* scene;
        float gravityScale;
        float xVelocity;
    };
    // The first scene overflows when a speed is squared, the second as soon as 10 is multiplied by
    // the scale. The particles are one pixel apart, well within a diameter, so they also act on
    // each other.
    const Case cases[] = {
        {"neighbours meeting at the largest speeds", 1.0f, kMost},
        {"gravity past the largest float", kMost, 0.0f},
    };
    for (const Case& c : cases) {
        PhysicsParticleSystem_Clear(&System());
        world.SetGravity(0.0f, 10.0f);
        world.SetParticleGravityScale(c.gravityScale);
        world.CreateParticle(0, 100.0f, 100.0f, c.xVelocity, 0.0f, 0, 1.0f, 0);
        world.CreateParticle(0, 101.0f, 100.0f, -c.xVelocity, 0.0f, 0, 1.0f, 0);
        Step();
        EXPECT_TRUE(AllFinite(System().velocities)) << c.scene;
        EXPECT_TRUE(AllFinite(System().positions)) << c.scene;
        // Limiting has to shorten the vector as a whole. In the first scene the fall is tiny
        // beside the sideways speed and must still not vanish or turn round.
        EXPECT_GT(System().velocities[0].y, 0.0f) << c.scene << ": still falling";
    }
}

TEST_F(Particles, SettingsTheSolverCannotHoldAreRefused)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float infinity = std::numeric_limits<float>::infinity();
    struct Case {
        const char* setting;
        std::function<void(float)> set;
        std::function<float()> get;
        float refused;
        const char* report;
    };
    // The limit applies after the scale: 1e20 pixels are 1e19 metres, above 1e18. The radius
    // appears twice, once too large and once NaN, because its condition has two halves.
    const Case cases[] = {
        {"radius", [&](float v) { world.SetParticleRadius(v); }, [&] { return world.GetParticleRadius(); }, 1e20f,
         "b2IsValid(radius) && radius <= 1e18 "},
        {"radius", [&](float v) { world.SetParticleRadius(v); }, [&] { return world.GetParticleRadius(); }, nan,
         "b2IsValid(radius) && radius <= 1e18 "},
        {"density", [&](float v) { world.SetParticleDensity(v); }, [&] { return world.GetParticleDensity(); }, infinity,
         "b2IsValid(density) "},
        {"damping", [&](float v) { world.SetParticleDamping(v); }, [&] { return world.GetParticleDamping(); }, nan,
         "b2IsValid(damping) "},
        {"gravity scale", [&](float v) { world.SetParticleGravityScale(v); },
         [&] { return world.GetParticleGravityScale(); }, -infinity, "b2IsValid(gravityScale) "},
    };
    ErrorCapture errors;
    const PhysicsAssertHook savedHook = g_PhysicsAssertHook;
    Physics_SetAssertHandler();
    for (const Case& c : cases) {
        errors.Clear();
        const float before = c.get();
        c.set(c.refused);
        EXPECT_EQ(c.get(), before) << c.setting << " " << c.refused;
        EXPECT_EQ(errors.Messages(), std::vector<std::string>{c.report}) << c.setting;
        errors.Clear();
        // An ordinary value right after the refusal is taken without a message.
        c.set(2.0f);
        EXPECT_FLOAT_EQ(c.get(), 2.0f) << c.setting;
        EXPECT_TRUE(errors.Messages().empty()) << c.setting;
    }
    // 1e19 pixels are 1e18 metres, exactly the limit, which is included. The step below then runs
    // with that radius, whose square of 1e36 still fits a float.
    world.SetParticleRadius(1e19f);
    EXPECT_FLOAT_EQ(System().radius, 1e18f) << "the largest radius taken";
    g_PhysicsAssertHook = savedHook;
    Make(100.0f, 100.0f, 0);
    Make(101.0f, 100.0f, 0);
    Step();
    EXPECT_TRUE(AllFinite(System().velocities));
    EXPECT_TRUE(AllFinite(System().positions));
}

TEST_F(Particles, ADenseBlockMakesBoundedContactsAndGivesTheirScratchBack)
{
    constexpr int32_t kSide = 316;  // about 100,000 particles 1.25 pixels apart
    constexpr int32_t kCount = kSide * kSide;
    // With a diameter of 20 pixels, a particle inside the block has some 800 others in reach.
    for (int32_t i = 0; i < kCount; ++i)
        Make(float(i % kSide) * 1.25f, float(i / kSide) * 1.25f, 0);
    Step();
    ASSERT_EQ(world.GetParticleCount(), kCount);
    constexpr size_t kMost = size_t(kCount) * PHYSICS_PARTICLE_MAX_NEIGHBOURS;
    EXPECT_LE(System().contacts.size(), kMost);
    // A vector may reserve up to about twice what it holds as it grows. More than that would mean
    // that pairs beyond the limit had been gathered first and dropped later.
    EXPECT_LE(System().contacts.capacity(), 2 * kMost) << "never more made than kept";
    EXPECT_TRUE(AllFinite(System().positions));

    for (int32_t i = 10; i < kCount; ++i)
        world.DeleteParticle(i);
    Step();
    ASSERT_EQ(world.GetParticleCount(), 10);
    // Tests capacity and not size, because a vector that is merely emptied keeps its memory. Under
    // 1 MiB must remain for ten particles.
    EXPECT_LT(System().contacts.capacity() * sizeof(PhysicsParticleContact), size_t(1) << 20);
    EXPECT_LT(System().tree.taken.capacity() * sizeof(int32_t), size_t(1) << 20);
    EXPECT_LT(System().proxies.capacity() * sizeof(PhysicsParticleProxy), size_t(1) << 20);
}

// Every pair closer than a diameter of which either particle has the other
// among its nearest, found one pair at a time.
std::set<std::pair<int32_t, int32_t>> NearestPairs(const std::vector<b2Vec2>& positions, float diameter)
{
    // A plain reference for the contact search: it compares each particle with all others and uses
    // no grid, so it cannot share a mistake with the search it checks. The cost grows with the
    // square of the count.
    std::set<std::pair<int32_t, int32_t>> pairs;
    const int32_t count = int32_t(positions.size());
    for (int32_t i = 0; i < count; ++i) {
        std::vector<std::pair<float, int32_t>> near;
        for (int32_t j = 0; j < count; ++j) {
            const b2Vec2 d = positions[size_t(j)] - positions[size_t(i)];
            if (j != i && b2Dot(d, d) < diameter * diameter)
                near.emplace_back(b2Dot(d, d), j);
        }
        // Sorts by squared distance, then by index where distances are equal; the resize then
        // keeps the nearest up to the limit.
        std::sort(near.begin(), near.end());
        near.resize(std::min(near.size(), size_t(PHYSICS_PARTICLE_MAX_NEIGHBOURS)));
        // The smaller index goes first, so a pair chosen from both sides enters the set once. A
        // pair chosen from one side only is kept too.
        for (const auto& [distance, j] : near)
            pairs.emplace(std::min(i, j), std::max(i, j));
    }
    return pairs;
}

TEST_F(Particles, TheContactsAreEveryCloserPairOrEachParticlesNearest)
{
    struct Case {
        const char* scene;
        int32_t count;
        float from, to;  // pixels; a diameter is 20
    };
    // The sparse scene seldom fills a particle's list, the packed one puts far more in reach than
    // water would. In the last, neighbouring floats are tens of thousands of metres apart, so only
    // particles on the very same point could touch.
    const Case cases[] = {
        {"apart", 300, 0.0f, 800.0f},
        {"crowded as water", 1000, 0.0f, 280.0f},
        {"packed", 600, 0.0f, 30.0f},
        {"far apart where the grid ends", 300, 1e13f, 1e14f},
    };
    // A fixed seed repeats the same sequence on each run.
    std::mt19937 random(11);
    for (const Case& c : cases) {
        PhysicsParticleSystem_Clear(&System());
        std::uniform_real_distribution<float> across(c.from, c.to);
        for (int32_t i = 0; i < c.count; ++i)
            Make(across(random), across(random), 0);
        // Called directly and not through Step, which would move the particles and leave the
        // contacts describing older positions than those compared below.
        PhysicsParticleSystem_FindContacts(&System());
        std::set<std::pair<int32_t, int32_t>> found;
        for (const PhysicsParticleContact& contact : System().contacts)
            found.emplace(std::min(contact.a, contact.b), std::max(contact.a, contact.b));
        // The set drops repeats, so equal sizes mean that no pair was reported twice, in either
        // order.
        EXPECT_EQ(found.size(), System().contacts.size()) << c.scene << ": each pair once";
        EXPECT_EQ(found, NearestPairs(System().positions, 2.0f * System().radius)) << c.scene;
    }
}

TEST_F(Particles, PouredParticlesComeToRestAboveAStaticBox)
{
    world.SetGravity(0.0f, 10.0f);
    world.SetParticleRadius(2.0f);
    constexpr float kTop = 200.0f;
    b2BodyDef def;
    // y grows downwards: the centre lies 20 pixels below kTop and the half height is 20, so the
    // upper face is at kTop.
    def.position.Set(200.0f * kScale, (kTop + 20.0f) * kScale);
    b2Body* ground = Physics_CreateBody(world.world, def);
    const b2PolygonShape box = [] {
        b2PolygonShape shape;
        shape.SetAsBox(400.0f * kScale, 20.0f * kScale);
        return shape;
    }();
    b2FixtureDef fixture;
    fixture.shape = &box;
    Physics_CreateFixture(ground, fixture, 1, ~0u);
    // 25 columns and 20 rows spaced by 4 pixels, which is one diameter at this radius. The lowest
    // row starts 10 pixels above the box and has to fall onto it.
    for (int32_t i = 0; i < 500; ++i)
        Make(150.0f + float(i % 25) * 4.0f, kTop - 10.0f - float(i / 25) * 4.0f, 0);
    Step(300);
    ASSERT_EQ(world.GetParticleCount(), 500);
    float lowest = -1e9f;
    float fastest = 0.0f;
    for (size_t i = 0; i < 500; ++i) {
        // The lowest particle is the one with the largest y.
        lowest = std::max(lowest, System().positions[i].y / kScale);
        fastest = std::max(fastest, System().velocities[i].Length() / kScale);
    }
    EXPECT_LE(lowest, kTop) << "none inside the box";
    // Its centre must lie within one radius above the face, so particles that hover or were thrown
    // off fail as well as those that sink in.
    EXPECT_GE(lowest, kTop - world.GetParticleRadius()) << "resting on it";
    EXPECT_LT(fastest, 20.0f) << "pixels per second";
}

}  // namespace
}  // namespace physicstest
