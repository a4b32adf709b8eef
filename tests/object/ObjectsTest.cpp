// Objects from OBJT: parents, inherited events, collision events expanded to
// descendants, the record layouts by format version, the internal object.
#include "Files/Code/Code.h"
#include "Files/Code/GC/GC.h"
#include "Files/Object/Instance.h"
#include "Files/Object/Object_Load.h"
#include "tests/support/WorldTestSupport.h"

namespace {

using namespace lxdata;

// Loads small games described in memory and checks the object table they produce: event lookup
// through parents, fields by format version, flags, instance lists and the code bound to events.
// Each test fills an ObjectsDesc, in which an object's place in the list is its index, passes it
// to Load and reads the result through Object_Find. The event type numbers serve both to write the
// descriptions and to look the events up. A test that loads more than once calls FreeWorld before
// loading again.
constexpr int32_t kCreate = 0;
constexpr int32_t kStep = 3;
constexpr int32_t kCollision = 4;

// Takes the object by value and returns it, so that a description can be given its events inside
// an initializer list.
ObjectDesc WithEvents(ObjectDesc object, std::vector<ObjectEventDesc> events)
{
    object.events = std::move(events);
    return object;
}

// Gives the index of the object that defined the event found, inherited ones included, or -1 when
// there is none. The object must exist, as the result of Object_Find is used unchecked.
int32_t Owner(int32_t object, int32_t type, int32_t subtype)
{
    const CEvent* event = Object_Find(object)->FindEvent(type, subtype);
    return event ? event->owner : -1;
}

class Objects : public WorldTest { };

TEST_F(Objects, EachEventResolvesToTheNearestDefinitionUpTheChain)
{
    ObjectsDesc objects;
    // The second argument of Object is the parent's index: child hangs under 0 and grandchild
    // under 1, while 99 names no object.
    objects.objects = {
        WithEvents(Object("parent"), {{kStep, 0, 0}, {kCreate, 0, 0}}),
        WithEvents(Object("child", 0), {{kStep, 0, 0}}),
        Object("grandchild", 1),
        Object("orphan", 99),
    };
    ASSERT_TRUE(Load(GameWithObjects(objects)));

    struct Case {
        int32_t object, type, expectedOwner;
    };
    // Grandchild defines nothing itself: its step comes from child, the nearer definition, and its
    // create from parent, two levels up. Orphan finds no step and yields -1.
    const Case cases[] = {
        {1, kStep, 1}, {1, kCreate, 0}, {2, kStep, 1}, {2, kCreate, 0}, {3, kStep, -1}, {0, kStep, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Owner(c.object, c.type, 0), c.expectedOwner) << "object " << c.object << " type " << c.type;

    const CObject* child = Object_Find(1);
    // An inherited event is found by FindEvent but not by FindOwnEvent.
    EXPECT_EQ(child->FindOwnEvent(kCreate, 0), nullptr);
    EXPECT_EQ(child->FindOwnEvent(kStep, 0), child->FindEvent(kStep, 0));
    // The pointers are equal: an inherited event is the ancestor's own record, not a copy.
    EXPECT_EQ(Object_Find(2)->FindEvent(kCreate, 0), Object_Find(0)->FindEvent(kCreate, 0));
    EXPECT_EQ(child->parent, Object_Find(0));
    EXPECT_NE(Object_Find(0)->children.Find(1), nullptr);
    EXPECT_EQ(Object_Find(3)->parent, nullptr);
    // The number read from the file is kept even though it leads to no parent.
    EXPECT_EQ(Object_Find(3)->parentIndex, 99);
    EXPECT_TRUE(Object_HasAncestor(Object_Find(2), 0));
    // An object does not count as its own ancestor.
    EXPECT_FALSE(Object_HasAncestor(Object_Find(2), 2));

    // Drops what child got from parent, the create event, and keeps the step that child defines
    // itself.
    Object_Find(1)->RemoveInheritedEvents();
    EXPECT_FALSE(Object_Find(1)->HasEvent(kCreate, 0));
    EXPECT_TRUE(Object_Find(1)->HasEvent(kStep, 0));
}

// A collides with B and, by its own event, with C; B's children are C and D;
// F is C's child; E is A's child.
TEST_F(Objects, CollisionEventsReachDescendantsOfTheOtherObjectAndChildrenOfTheCollider)
{
    ObjectsDesc objects;
    // The subtype of a collision event is the index of the other object, so A names B as 1 and C
    // as 2.
    objects.objects = {
        WithEvents(Object("A"), {{kCollision, 1, 0}, {kCollision, 2, 0}}),
        Object("B"),
        Object("C", 1),
        Object("D", 1),
        Object("E", 0),
        Object("F", 2),
    };
    ASSERT_TRUE(Load(GameWithObjects(objects)));

    const CObject* a = Object_Find(0);
    CEvent* withB = a->FindEvent(kCollision, 1);
    CEvent* withC = a->FindEvent(kCollision, 2);
    ASSERT_NE(withB, nullptr);
    ASSERT_NE(withC, nullptr);
    // C is also a child of B, so spreading A's event with B to B's descendants must not replace
    // the one A defines for C.
    EXPECT_NE(withB, withC);
    EXPECT_EQ(a->FindEvent(kCollision, 3), withB);  // D through B
    EXPECT_EQ(a->FindEvent(kCollision, 5), withC);  // F through A's own event with C
    const CObject* e = Object_Find(4);
    // E defines nothing, yet it must find the very events A has, including those A only got for D
    // and F by the expansion.
    for (int32_t other : {1, 2, 3, 5})
        EXPECT_EQ(e->FindEvent(kCollision, other), a->FindEvent(kCollision, other)) << other;
    EXPECT_EQ(e->FindOwnEvent(kCollision, 1), nullptr);
    EXPECT_TRUE(a->flags & OBJECT_EVENTS_INHERITED);
    // The time itself varies from run to run, so only the text in front of it is looked for.
    EXPECT_NE(consoles.output.Text().find("Collision Event time(microsecs)="), std::string::npos);
}

TEST_F(Objects, RecordLayoutFollowsTheFormatVersion)
{
    struct Case {
        uint8_t version;
        bool physics;
        float friction;
        bool awake;
        bool kinematic;
        int32_t points;
    };
    // Version 5 yields no physics fields, so everything stays at zero or false. Version 8 has them
    // but not friction, awake and kinematic, which take 0.2, true and false. Version 17 reads all
    // of them. The values described below differ from those defaults, so a default cannot pass for
    // a value that was read.
    const Case cases[] = {
        {5, false, 0.0f, false, false, 0},
        {8, true, 0.2f, true, false, 2},
        {17, true, 0.75f, false, true, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.version));
        FreeWorld();
        ObjectDesc object = WithEvents(Object("body"), {{kStep, 2, 0}});
        object.physics = true;
        object.sensor = true;
        object.shape = 2;
        object.density = 0.25f;
        object.group = 3;
        object.points = {{1.0f, 2.0f}, {3.0f, 4.0f}};
        object.friction = 0.75f;
        object.awake = false;
        object.kinematic = true;
        ObjectsDesc objects;
        // The same object is written each time; only the version changes the layout.
        objects.formatVersion = c.version;
        objects.objects = {object};
        ASSERT_TRUE(Load(GameWithObjects(objects)));

        const CObject* loaded = Object_Find(0);
        EXPECT_EQ(loaded->usesPhysics, c.physics);
        EXPECT_EQ(loaded->sensor, c.physics);
        EXPECT_EQ(loaded->collisionShape, c.physics ? 2 : 0);
        EXPECT_EQ(loaded->collisionGroup, c.physics ? 3 : 0);
        EXPECT_FLOAT_EQ(loaded->density, c.physics ? 0.25f : 0.0f);
        EXPECT_FLOAT_EQ(loaded->friction, c.friction);
        EXPECT_EQ(loaded->awake, c.awake);
        EXPECT_EQ(loaded->kinematic, c.kinematic);
        ASSERT_EQ(loaded->shapePointCount, c.points);
        if (c.points) {
            // Looking at the second point's y, the last of the four coordinates, shows that the
            // points were read in full and in order.
            EXPECT_FLOAT_EQ(loaded->shapePoints[1].y, 4.0f);
        }
        // The event must be found under each version, whichever physics fields the record holds.
        EXPECT_TRUE(loaded->HasEvent(kStep, 2));
    }
}

TEST_F(Objects, SlotsFlagsSpriteMarkerAndTheInternalObject)
{
    ObjectsDesc objects;
    for (int i = 0; i < 8; ++i)
        objects.objects.push_back(Object(("o" + std::to_string(i)).c_str()));
    // Empties the slot without removing it, so the objects after it keep their indices and o7 is
    // still found at 7.
    objects.objects[3].reset();
    // The top bit is a marker on top of sprite 5: the object gets 5 as its sprite, and the marker
    // is recorded in g_ObjectSpriteMarker.
    objects.objects[1]->sprite = 0x80000005u;
    objects.objects[2]->solid = true;
    objects.objects[2]->visible = false;
    objects.objects[2]->persistent = true;
    objects.objects[2]->managed = true;
    objects.objects[2]->depth = -40;
    objects.objects[2]->mask = 4;
    objects.objects[4]->name = "";
    ASSERT_TRUE(Load(GameWithObjects(objects)));

    // The eight slots count even though slot 3 is empty; the internal object is appended after
    // them at index 8, which also ends its name.
    EXPECT_EQ(g_ObjectCount, 9);
    EXPECT_EQ(g_InternalObjectIndex, 8);
    EXPECT_STREQ(Object_GetName(8), "__VXInternalObject__8");
    EXPECT_FALSE(Object_Exists(3));
    EXPECT_STREQ(Object_GetName(3), "<undefined>");
    EXPECT_EQ(Object_Find(4)->name, nullptr);
    EXPECT_EQ(Object_FindByName("o7"), 7);
    // Names are compared with regard to case.
    EXPECT_EQ(Object_FindByName("O7"), -1);

    EXPECT_EQ(Object_Find(0)->spriteIndex, -1);
    EXPECT_EQ(Object_Find(1)->spriteIndex, 5);
    EXPECT_EQ(g_ObjectSpriteMarker, 0x80000000u);
    EXPECT_EQ(Object_Find(0)->flags, OBJECT_VISIBLE | OBJECT_COLLISION_ENABLED | OBJECT_EVENTS_INHERITED);
    const CObject* o2 = Object_Find(2);
    // Turning visible off removes its flag, and solid, persistent and managed each add one.
    // Comparing the whole value also rules out stray flags.
    EXPECT_EQ(o2->flags,
              OBJECT_SOLID | OBJECT_PERSISTENT | OBJECT_MANAGED | OBJECT_COLLISION_ENABLED | OBJECT_EVENTS_INHERITED);
    EXPECT_EQ(o2->depth, -40);
    EXPECT_EQ(o2->maskIndex, 4);
    EXPECT_TRUE(g_AnyObjectManaged);

    // A further call appends another internal object at the end, at index 9.
    EXPECT_EQ(Object_AddInternal(), 9);
    EXPECT_EQ(g_ObjectCount, 10);
    EXPECT_TRUE(Object_Prepare());
    // The number printed is the count of slots, with the empty one and both internal objects
    // included.
    EXPECT_NE(consoles.debug.Text().find("Preparing 10 objects:\n"), std::string::npos);
}

TEST_F(Objects, InstanceListsOfAnObjectAndItsAncestors)
{
    ObjectsDesc objects;
    objects.objects = {Object("parent"), Object("child", 0), Object("grandchild", 1)};
    ASSERT_TRUE(Load(GameWithObjects(objects)));
    // Instances of no object, which the lists take as they are.
    auto* first = new CInstance(0.0f, 0.0f, 100001, -1, false);
    auto* second = new CInstance(0.0f, 0.0f, 100002, -1, false);
    // No room holds these two instances, so they are made roots to keep a collection from freeing
    // them while the test still uses them.
    GC_AddRoot(first);
    GC_AddRoot(second);

    // An instance enters the own list of its object alone, but the full lists of that object and
    // all its ancestors. After both calls, object 0 has none of its own and two in the full list,
    // with the first added at the head.
    Object_AddInstance(Object_Find(2), first);
    Object_AddInstance(Object_Find(1), second);
    EXPECT_EQ(Object_Find(2)->ownInstances.count, 1);
    EXPECT_EQ(Object_Find(1)->ownInstances.count, 1);
    EXPECT_EQ(Object_Find(0)->ownInstances.count, 0);
    EXPECT_EQ(Object_Find(0)->allInstances.count, 2);
    EXPECT_EQ(Object_Find(0)->allInstances.head->instance, first);
    EXPECT_EQ(Object_Find(1)->allInstances.count, 2);

    // Removal goes up the same chain, so object 0 is left with only the second instance.
    Object_RemoveInstance(Object_Find(2), first);
    EXPECT_EQ(Object_Find(2)->allInstances.count, 0);
    EXPECT_EQ(Object_Find(0)->allInstances.count, 1);
    EXPECT_EQ(Object_Find(0)->allInstances.head->instance, second);

    // A deleted parent leaves no dangling link behind.
    Object_Delete(1);
    // Object 1 sat between the other two: grandchild loses its parent pointer and is not moved up
    // to object 0, which in turn drops 1 from its children.
    EXPECT_FALSE(Object_Exists(1));
    EXPECT_EQ(Object_Find(2)->parent, nullptr);
    EXPECT_EQ(Object_Find(0)->children.Find(1), nullptr);
    GC_RemoveRoot(first);
    GC_RemoveRoot(second);
}

// Three compiled functions: an event's code is bound to the row its first
// action names.
TEST_F(Objects, EventCodeIsBoundToItsCompiledRow)
{
    LinkCode code[3] = {{"lxl_Object_a_0", nullptr, nullptr},
                        {"lxl_Object_b_0", nullptr, nullptr},
                        {"lxl_Object_c_0", nullptr, nullptr}};
    // The record points at the local code array, which outlives both loads. The 3 is the number of
    // compiled functions, against which code indices are checked.
    auto* link = static_cast<GameLinkRecord*>(LX_ALLOC(sizeof(GameLinkRecord), true));
    *link = {nullptr, 0, 0, 0, 3, nullptr, nullptr, code, nullptr};
    g_pGameLink = link;

    ObjectsDesc objects;
    // The third value names the compiled row and the fourth is the number of actions. Step names
    // row 2 with three actions and is bound to it; create names row 1 but has no actions, so it
    // stays without code.
    objects.objects = {WithEvents(Object("a"), {{kStep, 0, 2, 3}, {kCreate, 0, 1, 0}})};
    ASSERT_TRUE(Load(GameWithObjects(objects)));
    const CEvent* step = Object_Find(0)->FindEvent(kStep, 0);
    ASSERT_NE(step->code, nullptr);
    EXPECT_EQ(step->code->index, 2);
    EXPECT_STREQ(step->code->name, "lxl_Object_c_0");
    EXPECT_EQ(Object_Find(0)->FindEvent(kCreate, 0)->code, nullptr);  // no actions

    FreeWorld();
    ResetLoaderState();
    // The second load gets a newly allocated record after the loader's state is reset; the first
    // record is not used again.
    g_pGameLink = static_cast<GameLinkRecord*>(LX_ALLOC(sizeof(GameLinkRecord), true));
    *g_pGameLink = {nullptr, 0, 0, 0, 3, nullptr, nullptr, code, nullptr};
    // Valid rows are 0 to 2, so 3 is the first one outside, and the whole load must fail instead
    // of leaving the event unbound.
    objects.objects = {WithEvents(Object("a"), {{kStep, 0, 3}})};
    EXPECT_FALSE(Load(GameWithObjects(objects)));
    EXPECT_NE(consoles.error.Text().find("(OBJT): event code index 3 outside the 3 compiled functions"),
              std::string::npos);
}

}  // namespace
