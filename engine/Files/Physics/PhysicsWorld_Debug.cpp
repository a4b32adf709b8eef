#include "Files/Physics/PhysicsDebugRender.h"
#include "Files/Physics/PhysicsParticles.h"
#include "Files/Physics/PhysicsWorld.h"

namespace {

// Script bits and the library bits they ask for; other script bits are ignored.
struct PhysicsDebugBit {
    int32_t script;
    uint32_t library;
};

constexpr PhysicsDebugBit kPhysicsDebugBits[] = {
    {1, b2Draw::e_shapeBit}, {2, b2Draw::e_jointBit}, {4, b2Draw::e_centerOfMassBit},
    {8, b2Draw::e_aabbBit},  {64, b2Draw::e_pairBit},
};

}  // namespace

void CPhysicsWorld::DrawDebug(int32_t scriptFlags)
{
    uint32_t flags = 0;
    for (const PhysicsDebugBit& bit : kPhysicsDebugBits) {
        if (scriptFlags & bit.script)
            flags |= bit.library;
    }
    // The particles come right after the shapes, before the rest.
    if (flags & b2Draw::e_shapeBit) {
        debugRender->SetFlags(b2Draw::e_shapeBit);
        world->DebugDraw();
        PhysicsParticles_DrawDebug(this);
    }
    const uint32_t rest = flags & ~uint32_t(b2Draw::e_shapeBit);
    if (rest) {
        debugRender->SetFlags(rest);
        world->DebugDraw();
    }
    // So that the library draws nothing at other times.
    debugRender->SetFlags(0);
}
