// The particle builtins of the room's world: particles, region deletion,
// flags, drawing, data into buffers and the system's settings. Each names
// itself in its message as it always has, some by another builtin's name.
#include <algorithm>

#include "Files/Function/Physics/Physics_Args.h"
#include "Files/Function/Physics/Physics_Rows.h"
#include "Files/Support/DS/Support_DSList.h"

namespace {

// Returns what CreateParticle gives back. Argument 5 is read as signed and converted, so a
// negative number keeps its bit pattern: -1 becomes 4294967295. Argument 0 is read as unsigned
// directly.
void F_PhysicsParticleCreate(RValue& result, VXObjectBase*, VXObjectBase*, int, RValue* args)
{
    if (CPhysicsWorld* world = PhysicsArg_ParticleWorld(result, "physics_particle_create"))
        Result_SetReal(result,
                       world->CreateParticle(Arg_GetUInt32(args, 0), Arg_GetFloat(args, 1), Arg_GetFloat(args, 2),
                                             Arg_GetFloat(args, 3), Arg_GetFloat(args, 4),
                                             uint32_t(Arg_GetInt32(args, 5)), Arg_GetFloat(args, 6),
                                             Arg_GetInt32(args, 7)));
}

// The particle number is not checked here; it goes to the world as read.
void F_PhysicsParticleDelete(RValue& result, VXObjectBase*, VXObjectBase*, int, RValue* args)
{
    if (CPhysicsWorld* world = PhysicsArg_ParticleWorld(result, "physics_particle_delete"))
        world->DeleteParticle(Arg_GetInt32(args, 0));
}

// The three region builtins differ in how the area arrives: this one and the box take plain
// numbers, while the polygon takes a list handle and needs the copying done in ReadListPoints.
void F_PhysicsParticleDeleteRegionCircle(RValue& result, VXObjectBase*, VXObjectBase*, int, RValue* args)
{
    if (CPhysicsWorld* world = PhysicsArg_ParticleWorld(result, "physics_particle_delete_region_circle"))
        world->DeleteParticlesInCircle(Arg_GetFloat(args, 0), Arg_GetFloat(args, 1), Arg_GetFloat(args, 2));
}

// Passes four numbers in script order; they are neither sorted nor checked here.
void F_PhysicsParticleDeleteRegionBox(RValue& result, VXObjectBase*, VXObjectBase*, int, RValue* args)
{
    if (CPhysicsWorld* world = PhysicsArg_ParticleWorld(result, "physics_particle_delete_region_box"))
        world->DeleteParticlesInBox(Arg_GetFloat(args, 0), Arg_GetFloat(args, 1), Arg_GetFloat(args, 2),
                                    Arg_GetFloat(args, 3));
}

// Bounds both the points read from a list and the array that receives them. The array is sized
// from this constant, so the two change together.
constexpr int32_t kMaxPolygonPoints = 8;

// The list holds x, y, x, y, ...; the first 8 points are read into points
// from copies of the items: reading a struct runs script code, which may
// change or destroy the list. The number of points, 0 when the list is
// missing, empty, or destroyed so.
int32_t ReadListPoints(int32_t handle, float* points)
{
    // Valid only until script code runs, so the pointer is not used once the items are copied
    // below.
    const CDS_List* list = DsList_Get(handle);
    if (!list || list->count == 0)
        return 0;
    // Whole pairs only, and at most 8 of them. A list of 7 items gives 3 points and its last item
    // is ignored; a list of 20 gives 10, cut to 8. A single item gives 0 points, so nothing is
    // read.
    const int32_t count = std::min(list->count / 2, kMaxPolygonPoints);
    // From here on the copies are read, so script code that edits the list in the middle of the
    // loop cannot change or free the values still to come.
    const ArgItems items(list->items, count * 2);
    for (int32_t i = 0; i < count * 2; ++i)
        points[i] = Arg_GetFloat(items.Values(), i);
    // Looks the handle up again because the loop may have run script code that destroyed the list.
    // In that case the points already read are dropped and 0 is returned. A list that was merely
    // changed still counts, with the values as they were copied.
    return DsList_Get(handle) ? count : 0;
}

// Reads the list into a local array and hands the world plain floats, so the world never sees the
// list. No point is read unless a world is found.
void F_PhysicsParticleDeleteRegionPoly(RValue& result, VXObjectBase*, VXObjectBase*, int, RValue* args)
{
    const int32_t handle = Arg_GetInt32(args, 0);
    CPhysicsWorld* world = PhysicsArg_ParticleWorld(result, "physics_particle_delete_region_poly");
    if (!world)
        return;
    // Room for 16 floats, the most ReadListPoints writes. It is not initialised: only the first
    // count * 2 entries hold values, and count tells the world where to stop.
    float points[kMaxPolygonPoints * 2];
    // A count of 0 covers a missing, empty or destroyed list and a list of one item; the world is
    // then not called, so no particle is deleted.
    if (const int32_t count = ReadListPoints(handle, points))
        world->DeleteParticlesInPolygon(points, count);
}

// The flags are handed over whole, as unsigned, for the one particle named by argument 0.
void F_PhysicsParticleSetFlags(RValue& result, VXObjectBase*, VXObjectBase*, int, RValue* args)
{
    if (CPhysicsWorld* world = PhysicsArg_ParticleWorld(result, "physics_particle_group_delete"))
        world->SetParticleFlags(Arg_GetInt32(args, 0), Arg_GetUInt32(args, 1));
}

// Argument 0 selects a category here, not a particle number as in the builtin above; the two
// handlers are otherwise alike.
void F_PhysicsParticleSetCategoryFlags(RValue& result, VXObjectBase*, VXObjectBase*, int, RValue* args)
{
    if (CPhysicsWorld* world = PhysicsArg_ParticleWorld(result, "physics_particle_group_delete"))
        world->SetCategoryFlags(Arg_GetInt32(args, 0), Arg_GetUInt32(args, 1));
}

// A sprite number that names no sprite draws nothing.
void F_PhysicsParticleDraw(RValue& result, VXObjectBase*, VXObjectBase*, int, RValue* args)
{
    if (CPhysicsWorld* world = PhysicsArg_ParticleWorld(result, "physics_particles_draw"))
        world->DrawParticles(Arg_GetUInt32(args, 0), Arg_GetInt32(args, 1), Arg_GetInt32(args, 2),
                             Arg_GetInt32(args, 3));
}

// The first four arguments are those of the plain draw builtin. The angle at 6 is the one argument
// converted on the way, by PhysicsArg_Radians, which takes args and the position instead of a
// value already read. Argument 7 is converted from signed to unsigned like argument 5 of the
// create builtin.
void F_PhysicsParticleDrawExt(RValue& result, VXObjectBase*, VXObjectBase*, int, RValue* args)
{
    if (CPhysicsWorld* world = PhysicsArg_ParticleWorld(result, "physics_particles_draw"))
        world->DrawParticlesExt(Arg_GetUInt32(args, 0), Arg_GetInt32(args, 1), Arg_GetInt32(args, 2),
                                Arg_GetInt32(args, 3), Arg_GetFloat(args, 4), Arg_GetFloat(args, 5),
                                PhysicsArg_Radians(args, 6), uint32_t(Arg_GetInt32(args, 7)), Arg_GetFloat(args, 8));
}

// Takes no argument, so args is unnamed and must not be read.
void F_PhysicsParticleCount(RValue& result, VXObjectBase*, VXObjectBase*, int, RValue*)
{
    if (const CPhysicsWorld* world = PhysicsArg_ParticleWorld(result, "physics_particle_count"))
        Result_SetReal(result, world->GetParticleCount());
}

// -1 also when the buffer was written.
void F_PhysicsParticleGetData(RValue& result, VXObjectBase*, VXObjectBase*, int, RValue* args)
{
    // Set first, and the world lookup used below is not handed the result, so nothing later
    // replaces the -1.
    Result_SetReal(result, -1.0);
    // Arguments are read before the lookups, so that the buffer is found last and written straight
    // away.
    const int32_t handle = Arg_GetInt32(args, 0);
    const uint32_t flags = Arg_GetUInt32(args, 1);
    CPhysicsWorld* world = PhysicsArg_ParticleWorld("physics_particle_data");
    if (!world)
        return;
    if (IBuffer* buffer = PhysicsArg_Buffer(handle))
        world->WriteAllParticleData(buffer, flags);
}

// The single particle form of the builtin above, with the particle number placed before the buffer
// and the flags. The result is -1 whether or not data was written, so a script cannot tell success
// from failure by it.
void F_PhysicsParticleGetDataParticle(RValue& result, VXObjectBase*, VXObjectBase*, int, RValue* args)
{
    Result_SetReal(result, -1.0);
    const int32_t particle = Arg_GetInt32(args, 0);
    const int32_t handle = Arg_GetInt32(args, 1);
    const uint32_t flags = Arg_GetUInt32(args, 2);
    CPhysicsWorld* world = PhysicsArg_ParticleWorld("physics_particle_get_data_particle");
    if (!world)
        return;
    if (IBuffer* buffer = PhysicsArg_Buffer(handle))
        world->WriteOneParticleData(particle, buffer, flags);
}

// Name, handler and argument count for the particles themselves; the system settings have their
// own table further down. Each count is one more than the highest position its handler reads, as
// in draw_ext, which reads 0 to 8 and declares 9.
const BuiltinRow kPhysicsParticleRows[] = {
    {"physics_particle_create", F_PhysicsParticleCreate, 8, 0},
    {"physics_particle_delete", F_PhysicsParticleDelete, 1, 0},
    {"physics_particle_delete_region_circle", F_PhysicsParticleDeleteRegionCircle, 3, 0},
    {"physics_particle_delete_region_box", F_PhysicsParticleDeleteRegionBox, 4, 0},
    {"physics_particle_delete_region_poly", F_PhysicsParticleDeleteRegionPoly, 1, 0},
    {"physics_particle_set_flags", F_PhysicsParticleSetFlags, 2, 0},
    {"physics_particle_set_category_flags", F_PhysicsParticleSetCategoryFlags, 2, 0},
    {"physics_particle_draw", F_PhysicsParticleDraw, 4, 0},
    {"physics_particle_draw_ext", F_PhysicsParticleDrawExt, 9, 0},
    {"physics_particle_count", F_PhysicsParticleCount, 0, 0},
    {"physics_particle_get_data", F_PhysicsParticleGetData, 2, 0},
    {"physics_particle_get_data_particle", F_PhysicsParticleGetDataParticle, 3, 0},
};

using PhysicsParticleQuery = float (CPhysicsWorld::*)() const;
using PhysicsParticleSetting = void (CPhysicsWorld::*)(float);

// Shared by the settings getters that return float: find the world, call the given member and
// return its value. The name serves only the world lookup.
void PhysicsParticleGet(RValue& result, const char* name, PhysicsParticleQuery query)
{
    if (const CPhysicsWorld* world = PhysicsArg_ParticleWorld(result, name))
        Result_SetReal(result, (world->*query)());
}

// The counterpart for setters. It reads argument 0 as a float once the world is found and passes
// it to the member. Nothing is checked or limited here, and on success the result is not written
// by this function.
void PhysicsParticleSet(RValue& result, const RValue* args, const char* name, PhysicsParticleSetting set)
{
    if (CPhysicsWorld* world = PhysicsArg_ParticleWorld(result, name))
        (world->*set)(Arg_GetFloat(args, 0));
}

// Calls its member directly, so that the member need not return float as PhysicsParticleQuery
// demands.
void F_PhysicsParticleGetMaxCount(RValue& result, VXObjectBase*, VXObjectBase*, int, RValue*)
{
    if (const CPhysicsWorld* world = PhysicsArg_ParticleWorld(result, "physics_particle_max_count"))
        Result_SetReal(result, world->GetParticleMaxCount());
}

// This and the three getters after it only choose a name and a member for PhysicsParticleGet.
void F_PhysicsParticleGetRadius(RValue& result, VXObjectBase*, VXObjectBase*, int, RValue*)
{
    PhysicsParticleGet(result, "physics_particle_radius", &CPhysicsWorld::GetParticleRadius);
}

void F_PhysicsParticleGetDensity(RValue& result, VXObjectBase*, VXObjectBase*, int, RValue*)
{
    PhysicsParticleGet(result, "physics_particle_density", &CPhysicsWorld::GetParticleDensity);
}

void F_PhysicsParticleGetDamping(RValue& result, VXObjectBase*, VXObjectBase*, int, RValue*)
{
    PhysicsParticleGet(result, "physics_particle_damping", &CPhysicsWorld::GetParticleDamping);
}

void F_PhysicsParticleGetGravityScale(RValue& result, VXObjectBase*, VXObjectBase*, int, RValue*)
{
    PhysicsParticleGet(result, "physics_particle_gravity_scale", &CPhysicsWorld::GetParticleGravityScale);
}

// Kept apart from PhysicsParticleSet because the count is read with Arg_GetIndex instead of as a
// float.
void F_PhysicsParticleSetMaxCount(RValue& result, VXObjectBase*, VXObjectBase*, int, RValue* args)
{
    if (CPhysicsWorld* world = PhysicsArg_ParticleWorld(result, "physics_particle_set_max_count"))
        world->SetParticleMaxCount(Arg_GetIndex(args, 0));
}

// In pixels: the world keeps the radius in metres.
void F_PhysicsParticleSetRadius(RValue& result, VXObjectBase*, VXObjectBase*, int, RValue* args)
{
    PhysicsParticleSet(result, args, "physics_particle_set_radius", &CPhysicsWorld::SetParticleRadius);
}

// The member pointer decides which setting changes, here the density; the string affects only the
// message.
void F_PhysicsParticleSetDensity(RValue& result, VXObjectBase*, VXObjectBase*, int, RValue* args)
{
    PhysicsParticleSet(result, args, "physics_particle_set_radius", &CPhysicsWorld::SetParticleDensity);
}

void F_PhysicsParticleSetDamping(RValue& result, VXObjectBase*, VXObjectBase*, int, RValue* args)
{
    PhysicsParticleSet(result, args, "physics_particle_set_damping", &CPhysicsWorld::SetParticleDamping);
}

void F_PhysicsParticleSetGravityScale(RValue& result, VXObjectBase*, VXObjectBase*, int, RValue* args)
{
    PhysicsParticleSet(result, args, "physics_particle_set_gravity_scale", &CPhysicsWorld::SetParticleGravityScale);
}

// Getters declare no argument and setters one, matching what PhysicsParticleGet and
// PhysicsParticleSet read. A handler without a row here cannot be reached from outside, since it
// lives in the unnamed namespace.
const BuiltinRow kPhysicsParticleSettingsRows[] = {
    {"physics_particle_get_max_count", F_PhysicsParticleGetMaxCount, 0, 0},
    {"physics_particle_get_radius", F_PhysicsParticleGetRadius, 0, 0},
    {"physics_particle_get_density", F_PhysicsParticleGetDensity, 0, 0},
    {"physics_particle_get_damping", F_PhysicsParticleGetDamping, 0, 0},
    {"physics_particle_get_gravity_scale", F_PhysicsParticleGetGravityScale, 0, 0},
    {"physics_particle_set_max_count", F_PhysicsParticleSetMaxCount, 1, 0},
    {"physics_particle_set_radius", F_PhysicsParticleSetRadius, 1, 0},
    {"physics_particle_set_density", F_PhysicsParticleSetDensity, 1, 0},
    {"physics_particle_set_damping", F_PhysicsParticleSetDamping, 1, 0},
    {"physics_particle_set_gravity_scale", F_PhysicsParticleSetGravityScale, 1, 0},
};

}  // namespace

// Covers the first table only, so a row added to the settings table does not appear in this view.
const std::span<const BuiltinRow> g_PhysicsParticleRows = kPhysicsParticleRows;
// The settings rows are handed out as a view of their own, so code that registers the particle
// builtins has to take both.
const std::span<const BuiltinRow> g_PhysicsParticleSettingsRows = kPhysicsParticleSettingsRows;
