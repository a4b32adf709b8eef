// Particle systems: the live particles and the emitters that make them, in
// one table by slot index. Every function taking a system ignores an index
// outside the table or an empty slot (answering false, 0 or -1).
#pragma once

#include <cstdint>

#include "Files/Particle/Particle.h"

struct CLayerParticleElement;

// Emitter region shapes.
enum ParticleEmitterShape : int32_t {
    PARTICLE_REGION_RECTANGLE = 0,
    PARTICLE_REGION_ELLIPSE = 1,
    PARTICLE_REGION_DIAMOND = 2,
    PARTICLE_REGION_LINE = 3,
};

struct ParticleEmitter {
    bool inUse;
    int32_t streamCount;  // every step; -n: one particle with chance 1/n
    float xMin;
    float xMax;
    float yMin;
    float yMax;
    int32_t distribution;
    int32_t shape;
    int32_t streamType;
};

struct ParticleSystem {
    int32_t particleCapacity;
    Particle* particles;  // 0 to count-1 live, oldest first
    int32_t particleCount;
    int32_t emitterCount;  // slots of the emitter array
    ParticleEmitter* emitters;
    bool oldToNew;  // draw order
    float depth;
    float x;  // added to every particle's position when drawing
    float y;
    bool automaticUpdate;
    bool automaticDraw;
    int32_t layerElement;  // the system's element on a layer, -1 for none
    bool destroyAtRoomEnd;
    // One past the frame whose update last reported a type spawning itself
    // (0: none): the report comes once a frame, not once a particle.
    int64_t sameTypeReportEnd;
};

// The system in a slot, or null.
ParticleSystem* ParticleSystem_Get(int32_t index);
// A new system in the lowest empty slot; -1 when the layer it is asked for
// cannot be found (games with layers).
int32_t ParticleSystem_Create(int32_t layerId, bool persistent);
void ParticleSystem_Destroy(int32_t index);
void ParticleSystem_DestroyAll();
bool ParticleSystem_Exists(int32_t index);
// Frees the particles and emitters and restores the defaults; with moveElement
// the system's layer element moves as the script's clear moves it.
void ParticleSystem_Clear(int32_t index, bool moveElement);
void ParticleSystem_SetDrawOrder(int32_t index, bool oldToNew);
void ParticleSystem_SetPosition(int32_t index, float x, float y);
void ParticleSystem_SetAutomaticUpdate(int32_t index, bool automatic);
void ParticleSystem_SetAutomaticDraw(int32_t index, bool automatic);
// The number of slots, empty or not.
int32_t ParticleSystem_TableLength();
// The number of systems; the highest index in use (-1 for none) and the table length.
int32_t ParticleSystem_GetCounts(int32_t* lastIndex, int32_t* length);

// One step: ageing with the step and death spawns, motion, appearance, streams.
void ParticleSystem_Update(int32_t index);
// One step of every system updated automatically, in table order.
void ParticleSystem_UpdateAll();

// count particles of the type at (x, y).
void ParticleSystem_CreateParticles(int32_t index, float x, float y, int32_t type, int32_t count);
void ParticleSystem_CreateParticlesColour(int32_t index, float x, float y, int32_t type, int32_t colour, int32_t count);
void ParticleSystem_ClearParticles(int32_t index);
// Removes the particles of the type's slot from every system, keeping the
// others in their order.
void ParticleSystem_RemoveParticlesOfType(int32_t type);
int32_t ParticleSystem_CountParticles(int32_t index);
// Makes the particle array hold at least capacity records; a growth at
// least doubles it, up to the bound below.
void ParticleSystem_Reserve(ParticleSystem* system, int32_t capacity);
// A system holds at most this many particles (some 64 MB); creates past it,
// which no game can mean, make nothing.
constexpr int32_t PARTICLE_SYSTEM_MAX_PARTICLES = 1000000;
// How many of count more particles the system can still take.
int32_t ParticleSystem_Room(const ParticleSystem* system, int32_t count);

// The layer element of a system in games with layers, always in the current
// room: made before the system takes its slot (false refuses the create),
// attached once it has one, moved to a layer of depth 0 by the script's
// clear, deleted with the system.
bool ParticleSystem_NewElement(int32_t layerId, CLayerParticleElement** element);
void ParticleSystem_AttachElement(int32_t index, CLayerParticleElement* element, int32_t layerId, bool persistent);
void ParticleSystem_MoveElement(int32_t index);
void ParticleSystem_DeleteElement(int32_t index);
// Sets the depth; the element follows at the next update of the active lists.
void ParticleSystem_SetDepth(int32_t index, float depth);
// Gives the system a new element on a managed layer at its depth (games with layers).
void ParticleSystem_ApplyDepthChange(int32_t index);
// Moves the system's element to the layer of that id (games with layers); a
// layer of another room or a missing one leaves it on a managed layer of the
// current room at the system's depth.
void ParticleSystem_SetLayer(int32_t index, int32_t layerId);
// The id of the layer holding the system's element in the current room, -1 for none.
int32_t ParticleSystem_GetLayer(int32_t index);
// Room changes in games with layers: the end takes every system off its
// layer, destroys the systems that are not persistent and keeps the names of
// the named layers the others stood on; the start puts each of those on the
// layer of its name (made when missing), the rest on a managed layer at
// their depth.
void ParticleSystem_RoomEnd();
void ParticleSystem_RoomStart();
// Frees the layer names kept between a room's end and the next room's start.
void ParticleSystem_ForgetLayerNames();
