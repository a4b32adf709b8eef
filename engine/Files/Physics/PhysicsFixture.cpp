// The template table: 1,024 buckets by id, ids counted from 1.
#include "Files/Physics/PhysicsFixture.h"

#include "Platform/Hash.h"

namespace {

constexpr int32_t kFixtureTableBuckets = 1024;
constexpr float kFixtureDefaultFriction = 0.2f;

CHash<CPhysicsFixture>& PhysicsFixture_Table()
{
    // Built on the first call, so the table exists before any create, find or delete reaches it.
    static CHash<CPhysicsFixture> table(kFixtureTableBuckets);
    return table;
}

// Only a creation changes this; freeing the templates does not reset it, so an old id cannot come
// to name a newer template.
int32_t g_PhysicsFixtureLastId = 0;

}  // namespace

CPhysicsFixture::CPhysicsFixture()
{
    definition.friction = kFixtureDefaultFriction;
    definition.restitution = 0.0f;
    definition.density = 0.0f;
    definition.isSensor = false;
    definition.filter.groupIndex = 0;
}

CPhysicsFixture::~CPhysicsFixture()
{
    // The shape and the point array are raw owned pointers; the definition's shape pointer is only
    // a second reference to the same shape.
    ClearShape();
}

CPhysicsFixture* PhysicsFixture_Create()
{
    auto* fixture = new CPhysicsFixture;
    fixture->id = ++g_PhysicsFixtureLastId;
    PhysicsFixture_Table().Insert(fixture->id, fixture);
    return fixture;
}

CPhysicsFixture* PhysicsFixture_Find(int32_t id)
{
    return PhysicsFixture_Table().Find(id);
}

bool PhysicsFixture_Delete(int32_t id)
{
    return PhysicsFixture_Table().Remove(id, true);
}

void PhysicsFixture_FreeAll()
{
    PhysicsFixture_Table().Clear(true);
}
