// The variable_ builtins on globals, structs (with a prototype) and the
// instances of writer-made rooms.
#include "Files/Code/Value/Array.h"
#include "Files/Variable/Variable_GameState.h"
#include "Files/Variable/Variable_Rows.h"
#include "tests/support/GameFnsTestSupport.h"
#include "tests/support/InstancesTestSupport.h"

namespace {

using namespace lxdata;

// The room holds two instances of object 0, with ids 100001 and 100002, and one of object 1, with
// id 100003. Tests call the builtins by name through Call, or through CallOn when the builtin
// needs a self, and read the results as values.
class VariableAccessTest : public InstancesTest {
protected:
    // The base fixture comes first and the game starts last, once the builtins and variable tables
    // it may use are in place. TearDown frees the game state and the registry before the base
    // fixture goes.
    void SetUp() override
    {
        InstancesTest::SetUp();
        RegisterGameFamilies();
        Variable_BuiltIn_Init();
        Variable_InitGameState();
        Start({ObjectNamed("a"), ObjectNamed("b")},
              {RoomWith({Placed(0, 100001), Placed(0, 100002), Placed(1, 100003)})});
    }

    void TearDown() override
    {
        Variable_FreeGameState();
        Variable_BuiltIn_Free();
        InstancesTest::TearDown();
    }

    // The struct is owned by the returned Val, so tests can pass it to several calls without
    // freeing it by hand.
    static Val NewStruct()
    {
        Val s;
        RValue_NewStruct(&s.v);
        s.v.obj->SetupAsStruct();
        return s;
    }

    // The names are joined in the order the builtin gives them, so comparing with a string such as
    // "a,b" checks the order as well as the contents. An empty list gives an empty string.
    static std::string Names(const Val& target)
    {
        Val names = Call("variable_struct_get_names", {target});
        EXPECT_EQ(names.Kind(), VALUE_ARRAY);
        std::string joined;
        for (int32_t i = 0; names.v.arr && i < names.v.arr->length; ++i)
            joined += (i ? "," : "") + std::string(RValue_Text(&names.v.arr->items[i]));
        return joined;
    }
};

TEST_F(VariableAccessTest, GlobalsByName)
{
    EXPECT_EQ(Call("variable_global_exists", {Str("gf_total")}).v.real, 0);
    // The answer must be a real boolean, which a comparison of the number alone would not show.
    EXPECT_EQ(Call("variable_global_exists", {Str("gf_total")}).Kind(), VALUE_BOOL);
    Call("variable_global_set", {Str("gf_total"), Real(12)});
    EXPECT_EQ(Call("variable_global_exists", {Str("gf_total")}).v.real, 1);
    EXPECT_EQ(Number(Call("variable_global_get", {Str("gf_total")})), 12);
    EXPECT_EQ(Call("variable_global_get", {Str("gf_never_set")}).Kind(), VALUE_UNDEFINED);

    // An instance's builtin variable is no global; a game builtin is.
    Call("variable_global_set", {Str("x"), Real(99)});
    // The write of 99 is dropped without an entry being made under that name, so the read finds
    // nothing.
    EXPECT_EQ(Call("variable_global_get", {Str("x")}).Kind(), VALUE_UNDEFINED);
    Call("variable_global_set", {Str("score"), Real(250)});
    EXPECT_EQ(Number(Call("variable_global_get", {Str("score")})), 250);
}

TEST_F(VariableAccessTest, StructMembersWithTheirPrototype)
{
    Val proto = NewStruct();
    Call("variable_struct_set", {proto, Str("kind"), Str("base")});
    Val s = NewStruct();
    // The link is a plain pointer set without taking a reference. That is why proto has to stay
    // alive in its own Val and the link is cut at the end of the test.
    s.v.obj->prototype = proto.v.obj;
    Call("variable_struct_set", {s, Str("a"), Real(1)});
    Call("variable_struct_set", {s, Str("b"), Real(2)});

    EXPECT_EQ(Names(s), "a,b");
    // Counting and listing cover the struct's own members only, while get and exists also follow
    // the prototype to kind.
    EXPECT_EQ(Number(Call("variable_struct_names_count", {s})), 2);
    EXPECT_EQ(Text(Call("variable_struct_get", {s, Str("kind")})), "base");
    EXPECT_EQ(Call("variable_struct_exists", {s, Str("kind")}).v.real, 1);
    EXPECT_EQ(Call("variable_struct_get", {s, Str("missing")}).Kind(), VALUE_UNDEFINED);
    // Reading a missing member leaves no name behind.
    EXPECT_EQ(Names(s), "a,b");

    EXPECT_EQ(Number(Call("variable_struct_set_pre", {s, Str("a"), Real(5)})), 5);
    // The pre form returns the new value and the post form the old one, so this call stores 6 but
    // returns 5. A member that did not exist has no old value, which makes the next result
    // undefined.
    EXPECT_EQ(Number(Call("variable_struct_set_post", {s, Str("a"), Real(6)})), 5);
    EXPECT_EQ(Call("variable_struct_set_post", {s, Str("c"), Real(7)}).Kind(), VALUE_UNDEFINED);
    EXPECT_EQ(Number(Call("variable_struct_get", {s, Str("a")})), 6);

    Call("variable_struct_remove", {s, Str("a")});
    EXPECT_EQ(Call("variable_struct_exists", {s, Str("a")}).v.real, 0);
    // The post call above added c, so removing a takes the count from 3 to 2.
    EXPECT_EQ(Number(Call("variable_struct_names_count", {s})), 2);
    EXPECT_EQ(Names(s), "b,c");
    Call("variable_struct_remove", {s, Str("never")});
    EXPECT_EQ(Number(Call("variable_struct_names_count", {s})), 2);
    // Cutting the link before both values are released keeps the freeing of one struct from
    // following the pointer into the other.
    s.v.obj->prototype = nullptr;
}

TEST_F(VariableAccessTest, ManyMembersSurviveRemovalsInTheMap)
{
    Val s = NewStruct();
    for (int i = 0; i < 40; ++i)
        Call("variable_struct_set", {s, Str(("m" + std::to_string(i)).c_str()), Real(i)});
    // Taking out each even member leaves 20. The remaining ones must still be found when the
    // entries around them are gone: m7 still reads 7 while m8 is undefined.
    for (int i = 0; i < 40; i += 2)
        Call("variable_struct_remove", {s, Str(("m" + std::to_string(i)).c_str())});
    EXPECT_EQ(Number(Call("variable_struct_names_count", {s})), 20);
    for (int i = 0; i < 40; ++i) {
        const Val value = Call("variable_struct_get", {s, Str(("m" + std::to_string(i)).c_str())});
        if (i % 2)
            EXPECT_EQ(Number(value), i);
        else
            EXPECT_EQ(value.Kind(), VALUE_UNDEFINED) << i;
    }
}

TEST_F(VariableAccessTest, InternalNamesAreReported)
{
    Val s = NewStruct();
    Call("variable_struct_set", {s, Str("@@secret"), Real(1)});
    EXPECT_EQ(errors.Last(), "illegal to use internal names (names that start with @@)");
}

TEST_F(VariableAccessTest, InstancesThroughTargets)
{
    CInstance* self = Instance_FindById(100001);
    // The target is given by id, so the variable lands on 100002 although 100001 is the caller.
    CallOn(self, self, "variable_instance_set", {Real(100002), Str("hp"), Real(3)});
    EXPECT_EQ(Number(Call("variable_instance_get", {Real(100002), Str("hp")})), 3);
    // An object index reads its first instance, which has no hp.
    EXPECT_EQ(Call("variable_instance_get", {Real(0), Str("hp")}).Kind(), VALUE_UNDEFINED);
    // Existence asks every live instance of the object.
    EXPECT_EQ(Call("variable_instance_exists", {Real(0), Str("hp")}).v.real, 1);
    // The only instance of object 1 never had hp set, so this is the counterpart to the check on
    // object 0.
    EXPECT_EQ(Call("variable_instance_exists", {Real(1), Str("hp")}).v.real, 0);

    // A target of -1 means the calling instance, which is why these calls go through CallOn with a
    // self.
    CallOn(self, self, "variable_instance_set", {Real(-1), Str("x"), Real(40)});
    EXPECT_EQ(self->x, 40);
    EXPECT_EQ(Number(CallOn(self, self, "variable_instance_get", {Real(-1), Str("x")})), 40);
    // Builtin variables such as x are not counted among the names, so the count stays 0 until
    // speedup is added below.
    EXPECT_EQ(Number(CallOn(self, self, "variable_instance_names_count", {Real(-1)})), 0);
    CallOn(self, self, "variable_instance_set", {Real(-1), Str("speedup"), Real(2)});
    EXPECT_EQ(Show(CallOn(self, self, "variable_instance_get_names", {Real(-1)})), "[ \"speedup\" ]");
}

TEST_F(VariableAccessTest, TargetsThatNameNothing)
{
    EXPECT_EQ(Call("variable_instance_get", {Real(-4), Str("hp")}).Kind(), VALUE_UNDEFINED);
    EXPECT_EQ(Call("variable_instance_exists", {Real(-4), Str("hp")}).v.real, 0);
    EXPECT_EQ(Show(Call("variable_instance_get_names", {Real(-4)})), "[  ]");
    // The count is -1 for a missing target, which keeps it apart from an instance that has no
    // variables and gives 0.
    EXPECT_EQ(Number(Call("variable_instance_names_count", {Real(-4)})), -1);
    // Writing to an id that does not exist is ignored without a message, and no instance of object
    // 0 picks up the value.
    Call("variable_instance_set", {Real(123456), Str("hp"), Real(1)});
    EXPECT_EQ(Call("variable_instance_exists", {Real(0), Str("hp")}).v.real, 0);
    EXPECT_TRUE(errors.Messages().empty());
}

}  // namespace
