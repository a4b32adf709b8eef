// Layer builtins read all of their arguments before they look up a layer or
// an element: a struct argument whose conversion destroys what the handle
// names leaves the builtin without it. It answers as for a missing handle,
// and the released record, which the next one made of its kind takes, is
// left as the release made it.
#include <functional>
#include <string>
#include <vector>

#include "Files/Layer/Layer.h"
#include "tests/support/ConvertingStruct.h"
#include "tests/support/InstancesTestSupport.h"
#include "tests/support/TestValues.h"

namespace {

using namespace lxdata;

// The value picks a row of operations in OpsOf, and Layer is also told apart in the test, because
// a layer and an element on it are looked up by different builtins.
enum class Held { Layer, Sprite, Tile, Background, Tilemap, Sequence };

// How a resource of each kind is made on the layer and destroyed.
struct HeldOps {
    // Name of the builtin that destroys the resource. It is called with the handle alone.
    const char* destroy;
    // Returns the handle of the new resource. The argument is the layer an element goes on, and
    // the Layer kind ignores it.
    std::function<double(double layer)> make;
};

// The tables are function-local statics, built on the first call, so the returned reference stays
// valid for the rest of the run. The lambdas capture nothing and get the layer at each call,
// because every test has its own.
const HeldOps& OpsOf(Held kind)
{
    static const HeldOps kLayer{"layer_destroy", [](double) {
                                    // A separate layer is made here, so that destroying it leaves
                                    // the fixture's own layer standing for the element rows.
                                    return Number(Call("layer_create", {Real(1), Str("Doomed")}));
                                }};
    static const HeldOps kSprite{
        "layer_sprite_destroy", [](double layer) {
            return Number(Call("layer_sprite_create", {Real(layer), Real(0), Real(0), Real(0)}));
        }};
    static const HeldOps kTile{
        "layer_tile_destroy", [](double layer) {
            return Number(Call("layer_tile_create",
                               {Real(layer), Real(0), Real(0), Real(0), Real(0), Real(0), Real(8), Real(8)}));
        }};
    static const HeldOps kBackground{"layer_background_destroy", [](double layer) {
                                         return Number(Call("layer_background_create", {Real(layer), Real(0)}));
                                     }};
    static const HeldOps kTilemap{
        "layer_tilemap_destroy", [](double layer) {
            return Number(Call("layer_tilemap_create", {Real(layer), Real(0), Real(0), Real(0), Real(4), Real(4)}));
        }};
    static const HeldOps kSequence{
        "layer_sequence_destroy", [](double layer) {
            // The sequence is found by name, so this works only after SetUp has put seq_walk into
            // the started game.
            return Number(Call("layer_sequence_create", {Real(layer), Real(0), Real(0), Str("seq_walk")}));
        }};
    switch (kind) {
    case Held::Layer:
        return kLayer;
    case Held::Sprite:
        return kSprite;
    case Held::Tile:
        return kTile;
    case Held::Background:
        return kBackground;
    case Held::Tilemap:
        return kTilemap;
    // Only Sequence is left for the default, which also gives the function a return on every path.
    default:
        return kSequence;
    }
}

class LayerHandleArguments : public InstancesTest {
protected:
    void SetUp() override
    {
        InstancesTest::SetUp();
        SequenceDesc walk;
        walk.name = "seq_walk";
        // The sequence list is filled before Start, which takes no sequences as arguments.
        startSequences = {walk};
        Start({ObjectNamed("none")}, {RoomWith({})});
        // This global outlives a test, so it is reset before the first layer call and again in
        // TearDown. A room left targeted would otherwise carry over into the next test.
        Layer_TargetRoom = -1;
        layer = Number(Call("layer_create", {Real(0), Str("Things")}));
    }
    void TearDown() override
    {
        Layer_TargetRoom = -1;
        InstancesTest::TearDown();
    }

    // Holds the elements of all rows. No row destroys it, since rows of the Layer kind free a
    // layer of their own.
    double layer = -1;
};

// The arguments of a call: the handle, and the struct whose conversion frees it.
using LayerArguments = std::function<std::vector<Val>(double handle, const Val& freeing)>;

// One builtin call whose handle is valid when the call starts and dead once the struct argument
// has been converted.
struct LayerHandleRow {
    const char* builtin;
    Held kind;
    LayerArguments arguments;
    double result;  // as for a missing handle
    // A getter of the field the builtin writes, and its value on a new
    // resource of the kind; none when the builtin writes no field.
    const char* freshGetter = nullptr;
    double freshValue = 0;
    // The builtin must ask for this very conversion, or nothing is destroyed: a number argument
    // uses valueOf, a name argument toString.
    const char* method = "valueOf";  // of the struct, which returns 2 or "named"
};

TEST_F(LayerHandleArguments, AResourceDestroyedByAConversionIsMissing)
{
    // The struct stands at different positions, since a builtin must read the last argument it
    // converts before it looks up the handle. In layer_tile_region and tilemap_get, for instance,
    // a plain number comes between the handle and the struct.
    const LayerHandleRow cases[] = {
        {"layer_x", Held::Layer,
         [](double l, const Val& s) {
             return std::vector<Val>{l, s};
         },
         -1, "layer_get_x", 0},
        {"layer_shader", Held::Layer,
         [](double l, const Val& s) {
             return std::vector<Val>{l, s};
         },
         -1, "layer_get_shader", -1},
        {"layer_depth", Held::Layer,
         [](double l, const Val& s) {
             return std::vector<Val>{l, s};
         },
         -1},
        {"layer_sprite_create", Held::Layer,
         [](double l, const Val& s) {
             return std::vector<Val>{l, s, 0.0, 0.0};
         },
         -1},
        {"layer_tilemap_create", Held::Layer,
         [](double l, const Val& s) { return std::vector<Val>{l, 0.0, 0.0, 0.0, s, 4.0}; }, -1},
        {"layer_sprite_get_id", Held::Layer,
         [](double l, const Val& s) {
             // This argument is a name, so the struct is converted to text and the row sets its
             // method to toString. The two values before it only fill the getter fields.
             return std::vector<Val>{l, s};
         },
         -1, nullptr, 0, "toString"},
        {"layer_tilemap_exists", Held::Layer,
         [](double l, const Val& s) {
             return std::vector<Val>{l, s};
         },
         0},

        {"layer_sprite_xscale", Held::Sprite,
         [](double e, const Val& s) {
             // A new sprite has scale 1 and the struct converts to 2, so a write that still
             // reached the released record would show as 2 on the fresh sprite.
             return std::vector<Val>{e, s};
         },
         -1, "layer_sprite_get_xscale", 1},
        {"layer_sprite_index", Held::Sprite,
         [](double e, const Val& s) {
             // The answer for a missing sprite is 0 here, not -1 as in the neighbouring rows.
             return std::vector<Val>{e, s};
         },
         0, "layer_sprite_get_index", 0},
        {"layer_element_move", Held::Sprite,
         [](double e, const Val& s) {
             return std::vector<Val>{e, s};
         },
         -1},
        {"layer_tile_region", Held::Tile,
         [](double e, const Val& s) {
             return std::vector<Val>{e, 1.0, s, 1.0, 1.0};
         },
         -1},
        {"layer_tile_alpha", Held::Tile,
         [](double e, const Val& s) {
             return std::vector<Val>{e, s};
         },
         -1, "layer_tile_get_alpha", 1},
        {"layer_background_alpha", Held::Background,
         [](double e, const Val& s) {
             return std::vector<Val>{e, s};
         },
         -1, "layer_background_get_alpha", 1},
        {"layer_background_index", Held::Background,
         [](double e, const Val& s) {
             return std::vector<Val>{e, s};
         },
         -1, "layer_background_get_index", 0},
        {"tilemap_set_mask", Held::Tilemap,
         [](double e, const Val& s) {
             // The mask of a new tilemap is 2147483647, which is 0x7FFFFFFF, and a stray write
             // would leave 2 instead.
             return std::vector<Val>{e, s};
         },
         -1, "tilemap_get_mask", 2147483647.0},
        {"tilemap_set", Held::Tilemap,
         [](double e, const Val& s) {
             // The result is a boolean, so a missing tilemap gives 0, while tilemap_get below
             // gives -1.
             return std::vector<Val>{e, s, 1.0, 1.0};
         },
         0},
        {"tilemap_get", Held::Tilemap,
         [](double e, const Val& s) {
             return std::vector<Val>{e, 1.0, s};
         },
         -1},
        {"tilemap_clear", Held::Tilemap,
         [](double e, const Val& s) {
             return std::vector<Val>{e, s};
         },
         -1},
        {"layer_sequence_xscale", Held::Sequence,
         [](double e, const Val& s) {
             return std::vector<Val>{e, s};
         },
         -1, "layer_sequence_get_xscale", 1},
        {"layer_sequence_headpos", Held::Sequence,
         [](double e, const Val& s) {
             return std::vector<Val>{e, s};
         },
         -1},
    };
    for (const LayerHandleRow& row : cases) {
        SCOPED_TRACE(row.builtin);
        const HeldOps& ops = OpsOf(row.kind);
        const double handle = ops.make(layer);
        // A failed creation would make the row pass without testing anything, as a missing handle
        // is the very answer expected. The assertion ends the whole table, not just this row.
        ASSERT_GE(handle, 0);
        // The method is a C string, so it is turned into a std::string to compare the text and not
        // the pointers.
        const bool text = std::string(row.method) == "toString";
        // The lambda captures by reference, which holds because the handle, the operations and the
        // struct all live until the end of this pass of the loop.
        const ConvertingStruct freeing(row.method, [&] {
            Call(ops.destroy, {handle});
            return text ? Val("named") : Val(2.0);
        });
        // The conversion runs inside this call, so the handle is destroyed between the start of
        // the builtin and its answer.
        const Val result = Call(row.builtin, row.arguments(handle, freeing));
        // A boolean result is read straight from its value field, and other kinds go through
        // Number.
        EXPECT_EQ(result.Kind() == VALUE_BOOL ? result.v.real : Number(result), row.result);
        // Proves that the conversion did run. Without it a builtin that never converted the struct
        // could still give the expected result.
        if (row.kind == Held::Layer)
            EXPECT_EQ(Number(Call("layer_exists", {handle})), 0);
        else
            EXPECT_EQ(Number(Call("layer_get_element_type", {handle})), -1);
        if (row.freshGetter) {
            // Made directly after the release with nothing of the same kind in between, so that it
            // takes the record just freed. It is destroyed again to leave the layer as the next
            // row expects it.
            const double fresh = ops.make(layer);
            EXPECT_EQ(Number(Call(row.freshGetter, {fresh})), row.freshValue) << "the released record is untouched";
            Call(ops.destroy, {fresh});
        }
    }
}

}  // namespace
