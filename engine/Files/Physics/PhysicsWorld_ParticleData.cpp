// Particle data into buffers, through the buffer's typed writes.
#include "Files/Buffer/Buffer_Standard.h"
#include "Files/Physics/PhysicsParticles.h"
#include "Files/Physics/PhysicsWorld.h"

namespace {

// These bits combine to choose what is written for each particle. The order in the buffer is that
// of the tests in WriteParticleData: fields 3 gives one u32 of flags, then two f32 of position.
constexpr uint32_t kParticleFieldFlags = 1;
constexpr uint32_t kParticleFieldPosition = 2;
constexpr uint32_t kParticleFieldVelocity = 4;
constexpr uint32_t kParticleFieldColour = 8;
constexpr uint32_t kParticleFieldCategory = 16;

// Every field passes through a double, which holds any 32-bit integer exactly, so flags and
// colours lose no bits.
void PhysicsParticleData_Write(IBuffer* buffer, int32_t type, double value)
{
    RValue v;
    RValue_SetReal(&v, value);
    buffer->Write(type, &v);
}

void PhysicsParticleData_WritePair(IBuffer* buffer, b2Vec2 metres, float scale)
{
    PhysicsParticleData_Write(buffer, BUFFER_F32, metres.x / scale);
    PhysicsParticleData_Write(buffer, BUFFER_F32, metres.y / scale);
}

// Alpha is the top byte and blue the lowest: a 255, r 1, g 2, b 3 gives 0xFF010203. The drawing
// code packs red and blue the other way round.
uint32_t PhysicsParticleData_Colour(const PhysicsParticleColour& c)
{
    return uint32_t(c.a) << 24 | uint32_t(c.r) << 16 | uint32_t(c.g) << 8 | uint32_t(c.b);
}

}  // namespace

void CPhysicsWorld::WriteParticleData(IBuffer* buffer, uint32_t fields, int32_t first, int32_t end)
{
    const PhysicsParticleSystem& system = particles->system;
    const int32_t count = PhysicsParticleSystem_Count(&system);
    // The range is half open, with end left out. A bad range writes nothing at all instead of
    // being cut to fit, and an empty system always stops here, since first cannot be below 0
    // particles.
    if (!buffer || first < 0 || first >= count || end < first || end > count)
        return;
    // Remembered so that the Seek at the end puts the cursor back, and the caller can read from
    // where the data begins.
    const int32_t start = buffer->cursor;
    for (size_t i = size_t(first); i < size_t(end); ++i) {
        if (fields & kParticleFieldFlags)
            PhysicsParticleData_Write(buffer, BUFFER_U32, system.flags[i]);
        if (fields & kParticleFieldPosition)
            PhysicsParticleData_WritePair(buffer, system.positions[i], scale);
        if (fields & kParticleFieldVelocity)
            PhysicsParticleData_WritePair(buffer, system.velocities[i], scale);
        if (fields & kParticleFieldColour)
            PhysicsParticleData_Write(buffer, BUFFER_U32, PhysicsParticleData_Colour(system.colours[i]));
        if (fields & kParticleFieldCategory)
            PhysicsParticleData_Write(buffer, BUFFER_S32, system.categories[i]);
    }
    buffer->Seek(BUFFER_SEEK_START, start);
}

void CPhysicsWorld::WriteAllParticleData(IBuffer* buffer, uint32_t fields)
{
    WriteParticleData(buffer, fields, 0, GetParticleCount());
}

void CPhysicsWorld::WriteGroupParticleData(int32_t group, IBuffer* buffer, uint32_t fields)
{
    // An unknown group writes nothing. The group's last is passed as the end, so it is one past
    // its final particle.
    if (const PhysicsParticleGroup* found = PhysicsParticles_Group(this, group))
        WriteParticleData(buffer, fields, found->first, found->last);
}

void CPhysicsWorld::WriteOneParticleData(int32_t index, IBuffer* buffer, uint32_t fields)
{
    // Tested here first so that index + 1 cannot overflow for the largest index.
    if (index >= 0 && index < GetParticleCount())
        WriteParticleData(buffer, fields, index, index + 1);
}
