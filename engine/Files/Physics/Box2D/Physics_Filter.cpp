// The fixture's user data holds its 32-bit category bits in the low word
// and its 32-bit mask bits in the high word.
#include "Files/Physics/Box2D/Physics_Library.h"

namespace {

static_assert(sizeof(uintptr_t) >= 8, "the user data holds both 32-bit words");

// The library's own 16-bit bits pass everything; the contact filter decides.
constexpr uint16_t kLibraryBitsAll = 0xFFFF;

uintptr_t PhysicsFilter_Pack(uint32_t category, uint32_t mask)
{
    return uintptr_t(category) | (uintptr_t(mask) << 32);
}

class PhysicsContactFilter final : public b2ContactFilter {
public:
    bool ShouldCollide(b2Fixture* a, b2Fixture* b) override { return Physics_ShouldCollide(a, b); }
};

PhysicsContactFilter g_PhysicsContactFilter;

}  // namespace

b2Fixture* Physics_CreateFixture(b2Body* body, const b2FixtureDef& definition, uint32_t category, uint32_t mask)
{
    b2FixtureDef d = definition;
    d.userData.pointer = PhysicsFilter_Pack(category, mask);
    d.filter.categoryBits = kLibraryBitsAll;
    d.filter.maskBits = kLibraryBitsAll;
    return body->CreateFixture(&d);
}

void Physics_SetFixtureFilter(b2Fixture* fixture, uint32_t category, uint32_t mask, int16_t group)
{
    fixture->GetUserData().pointer = PhysicsFilter_Pack(category, mask);
    b2Filter filter;
    filter.categoryBits = kLibraryBitsAll;
    filter.maskBits = kLibraryBitsAll;
    filter.groupIndex = group;
    // Also has the library filter the fixture's contacts again.
    fixture->SetFilterData(filter);
}

uint32_t Physics_FixtureCategoryBits(b2Fixture* fixture)
{
    return uint32_t(fixture->GetUserData().pointer);
}

uint32_t Physics_FixtureMaskBits(b2Fixture* fixture)
{
    return uint32_t(fixture->GetUserData().pointer >> 32);
}

bool Physics_ShouldCollide(b2Fixture* a, b2Fixture* b)
{
    const int16_t groupA = a->GetFilterData().groupIndex;
    const int16_t groupB = b->GetFilterData().groupIndex;
    if (groupA == groupB && groupA != 0)
        return groupA > 0;
    return (Physics_FixtureMaskBits(a) & Physics_FixtureCategoryBits(b)) != 0 &&
        (Physics_FixtureCategoryBits(a) & Physics_FixtureMaskBits(b)) != 0;
}

b2ContactFilter* Physics_ContactFilter()
{
    return &g_PhysicsContactFilter;
}
