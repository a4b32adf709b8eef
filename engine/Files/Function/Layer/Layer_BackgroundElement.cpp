// Background elements on layers: made, destroyed, tested, found by the
// layer's name, and their fields set and read.
#include <cmath>

#include "Files/Function/Layer/Layer_ElementFields.h"
#include "Files/Function/Layer/Layer_Rows.h"
#include "Files/Room/Room_Scroll.h"
#include "Files/Sprite/Sprite.h"

namespace {

// The image index, truncated, comes back once by the sprite's frame count.
LayerBackground* BackgroundElement_StoreIndex(const RValue* args, int32_t id, ElementFind<LayerBackground> find)
{
    // The index is read and truncated before the lookup, because the conversion may destroy the
    // element. Truncation goes toward zero: 2.7 becomes 2 and -1.5 becomes -1.
    const float index = std::trunc(Arg_GetFloat(args, 1));
    LayerBackground* background = find(id);
    // The frame count is that of the sprite the record holds at this moment. A sprite set later
    // leaves imageIndex as it is, since that setter writes spriteIndex alone, so a script that
    // changes both should set the sprite first.
    if (background)
        background->imageIndex = Math_FModPositive(index, Sprite_GetFrameCountForAnimation(background->spriteIndex));
    return background;
}

// Each constant is the position of its row in kBackgroundElementFields and is passed as the Index
// of the setter and getter templates. Name, store and load come out of the same row, so two
// swapped rows would still register correctly; layer_background_change, whose name is spelled
// apart from the table, would then write the wrong field.
enum BackgroundElementField {
    BACKGROUND_VISIBLE,
    BACKGROUND_HTILED,
    BACKGROUND_VTILED,
    BACKGROUND_XSCALE,
    BACKGROUND_YSCALE,
    BACKGROUND_STRETCH,
    BACKGROUND_BLEND,
    BACKGROUND_ALPHA,
    BACKGROUND_INDEX,
    BACKGROUND_SPEED,
    // This constant is used three times: for the setter, for the getter and for the
    // layer_background_change alias.
    BACKGROUND_SPRITE,
};

using BackgroundField = ElementField<LayerBackground>;

// In the order of BackgroundElementField.
constexpr BackgroundField kBackgroundElementFields[] = {
    {"layer_background_visible", "layer_background_get_visible",
     ElementField_Store<&LayerBackground::visible, Arg_GetBool>, ElementField_Load<&LayerBackground::visible>, 1,
     "layer_background_visible() - wrong number of arguments",
     "layer_background_get_visible() - wrong number of arguments"},
    {"layer_background_htiled", "layer_background_get_htiled",
     ElementField_Store<&LayerBackground::htiled, Arg_GetBool>, ElementField_Load<&LayerBackground::htiled>, 0,
     "layer_background_htiled() - wrong number of arguments",
     "layer_background_get_htiled() - wrong number of arguments"},
    {"layer_background_vtiled", "layer_background_get_vtiled",
     ElementField_Store<&LayerBackground::vtiled, Arg_GetBool>, ElementField_Load<&LayerBackground::vtiled>, 0,
     "layer_background_vtiled() - wrong number of arguments",
     "layer_background_get_vtiled() - wrong number of arguments"},
    {"layer_background_xscale", "layer_background_get_xscale",
     ElementField_Store<&LayerBackground::xscale, Arg_GetFloat>, ElementField_Load<&LayerBackground::xscale>, 1,
     "layer_background_xscale() - wrong number of arguments",
     "layer_background_get_xscale() - wrong number of arguments"},
    {"layer_background_yscale", "layer_background_get_yscale",
     ElementField_Store<&LayerBackground::yscale, Arg_GetFloat>, ElementField_Load<&LayerBackground::yscale>, 1,
     "layer_background_yscale() - wrong number of arguments",
     "layer_background_get_yscale() - wrong number of arguments"},
    {"layer_background_stretch", "layer_background_get_stretch",
     ElementField_Store<&LayerBackground::stretch, Arg_GetBool>, ElementField_Load<&LayerBackground::stretch>, 0,
     "layer_background_stretch() - wrong number of arguments",
     "layer_background_get_stretch() - wrong number of arguments"},
    {"layer_background_blend", "layer_background_get_blend", ElementField_Store<&LayerBackground::blend, Arg_GetInt32>,
     ElementField_LoadColour<&LayerBackground::blend>, 0, "layer_background_blend() - wrong number of arguments",
     "layer_background_get_blend() - wrong number of arguments"},
    {"layer_background_alpha", "layer_background_get_alpha", ElementField_Store<&LayerBackground::alpha, Arg_GetFloat>,
     ElementField_Load<&LayerBackground::alpha>, 0, "layer_background_alpha() - wrong number of arguments",
     "layer_background_get_alpha() - wrong number of arguments"},
    {"layer_background_index", "layer_background_get_index", BackgroundElement_StoreIndex,
     ElementField_Load<&LayerBackground::imageIndex>, -1, "layer_background_index() - wrong number of arguments",
     "layer_background_get_index() - wrong number of arguments"},
    {"layer_background_speed", "layer_background_get_speed",
     ElementField_Store<&LayerBackground::imageSpeed, Arg_GetFloat>, ElementField_Load<&LayerBackground::imageSpeed>, 0,
     "layer_background_speed() - wrong number of arguments",
     "layer_background_get_speed() - wrong number of arguments"},
    // One function with layer_background_change: both report under this name.
    {"layer_background_sprite", "layer_background_get_sprite",
     ElementField_Store<&LayerBackground::spriteIndex, Arg_GetInt32>, ElementField_Load<&LayerBackground::spriteIndex>,
     -1, "layer_background_sprite() - wrong number of arguments",
     "layer_background_get_sprite() - wrong number of arguments"},
};

// What the ElementField templates need to know about backgrounds. The setter body hands Find to
// the row's store function, which calls it after reading the value; the getter bodies call Find
// themselves and pass the record to the row's load function.
struct BackgroundFamily {
    static constexpr const auto& kFields = kBackgroundElementFields;
    static LayerBackground* Find(int32_t id)
    {
        // The downcast relies on the lookup being asked for the background kind only; a null
        // result stays null through the cast.
        auto* element = static_cast<CLayerBackgroundElement*>(Layer_FindTargetElement(id, LAYER_ELEMENT_BACKGROUND));
        // An element without a record counts as no element: setters then write nothing, and
        // getters answer the row's not-found value, such as 1 for visible and -1 for sprite.
        return element ? element->background : nullptr;
    }
};

// Searches the layer for an element that bears the layer's own name. The first element with that
// name decides: if it is a tilemap, the answer is -1 even when a background of the same name
// follows it.
void F_LayerBackgroundGetId(RValue& result, VXObjectBase*, VXObjectBase*, int argc, RValue* args)
{
    if (!LayerArgs_Begin(result, argc, 1, "layer_background_get_id() - wrong number of arguments"))
        return;
    // An unknown layer leaves the start value -1 in place without a message, the same answer as a
    // layer that has no such background.
    if (const CLayer* layer = LayerArgs_Layer(args, 0))
        Result_SetReal(result, LayerArgs_NamedElementId(layer, layer->name, LAYER_ELEMENT_BACKGROUND));
}

// Starts from 0 instead of -1, so that a wrong count or an unknown layer reads as false in a
// script.
void F_LayerBackgroundExists(RValue& result, VXObjectBase*, VXObjectBase*, int argc, RValue* args)
{
    if (!LayerArgs_BeginWith(result, 0.0, argc, 2, "layer_background_exists() - wrong number of arguments"))
        return;
    const LayerArgs_LayerRef ref = LayerArgs_ReadLayer(args, 0);
    const int32_t id = Arg_GetInt32(args, 1);
    const CLayer* layer = LayerArgs_FindLayer(ref);
    // The element is looked up in the whole target room and then compared with the layer, so the
    // id of a background on another layer gives 0.
    if (layer && LayerArgs_LayerHolds(layer, id, LAYER_ELEMENT_BACKGROUND))
        Result_SetReal(result, 1.0);
}

// Makes a record and an element to carry it, puts the element on the layer and returns what
// Layer_AddElement gives back. The sprite index is stored as it was passed, with no check here
// that such a sprite exists.
void F_LayerBackgroundCreate(RValue& result, VXObjectBase*, VXObjectBase*, int argc, RValue* args)
{
    if (!LayerArgs_Begin(result, argc, 2, "layer_background_create() - wrong number of arguments"))
        return;
    const LayerArgs_LayerRef ref = LayerArgs_ReadLayer(args, 0);
    const int32_t sprite = Arg_GetInt32(args, 1);
    CLayer* layer = LayerArgs_FindLayer(ref);
    // The layer is checked before anything is allocated, so this early return has no record or
    // element to give back.
    if (!layer) {
        Error_Print("layer_background_create() - could not find specified layer in current room");
        return;
    }
    auto* background = new LayerBackground();
    background->spriteIndex = sprite;
    // All 32 bits are set, which is -1 in the signed field. ElementField_LoadColour turns it back
    // to unsigned, so a script that reads the blend of a new background gets 4294967295 and not
    // -1.
    background->blend = int32_t(0xFFFFFFFFu);
    auto* element = static_cast<CLayerBackgroundElement*>(ElementPool_Take(LAYER_ELEMENT_BACKGROUND));
    // The setters and getters reach the record through this pointer, so it has to be in place
    // before the element joins the layer and can be found by id.
    element->background = background;
    CRoom* room = Layer_GetTargetRoomObj();
    // No argument is converted after the layer lookup, so the target room is still the one the
    // layer was found in. The last argument is true only when that room is also the current one.
    Result_SetReal(result, Layer_AddElement(room, layer, element, room == Room_Current));
}

// The result is -1 whether or not an element was deleted, since the outcome of the deletion is not
// passed on to the script.
void F_LayerBackgroundDestroy(RValue& result, VXObjectBase*, VXObjectBase*, int argc, RValue* args)
{
    if (LayerArgs_Begin(result, argc, 1, "layer_background_destroy() - wrong number of arguments"))
        Layer_DeleteElement(Layer_GetTargetRoomObj(), Arg_GetInt32(args, 0), true, false);
}

// Setter and getter rows take their names from the field table, and setters their argument count
// too; only the first four rows and the alias spell them out. A count written here repeats the one
// its function checks, so both have to change together.
const BuiltinRow kLayerBackgroundElementRows[] = {
    {"layer_background_get_id", F_LayerBackgroundGetId, 1, 0},
    {"layer_background_exists", F_LayerBackgroundExists, 2, 0},
    {"layer_background_create", F_LayerBackgroundCreate, 2, 0},
    {"layer_background_destroy", F_LayerBackgroundDestroy, 1, 0},
    ElementField_Setter<BackgroundFamily, BACKGROUND_VISIBLE>(),
    ElementField_Setter<BackgroundFamily, BACKGROUND_HTILED>(),
    ElementField_Setter<BackgroundFamily, BACKGROUND_VTILED>(),
    ElementField_Setter<BackgroundFamily, BACKGROUND_XSCALE>(),
    ElementField_Setter<BackgroundFamily, BACKGROUND_YSCALE>(),
    ElementField_Setter<BackgroundFamily, BACKGROUND_STRETCH>(),
    ElementField_Setter<BackgroundFamily, BACKGROUND_BLEND>(),
    ElementField_Setter<BackgroundFamily, BACKGROUND_ALPHA>(),
    ElementField_Setter<BackgroundFamily, BACKGROUND_INDEX>(),
    ElementField_Setter<BackgroundFamily, BACKGROUND_SPEED>(),
    ElementField_Setter<BackgroundFamily, BACKGROUND_SPRITE>(),
    {"layer_background_change", ElementField_SetRow<BackgroundFamily, BACKGROUND_SPRITE>, 2, 0},
    ElementField_Getter<BackgroundFamily, BACKGROUND_VISIBLE>(),
    ElementField_Getter<BackgroundFamily, BACKGROUND_SPRITE>(),
    ElementField_Getter<BackgroundFamily, BACKGROUND_HTILED>(),
    ElementField_Getter<BackgroundFamily, BACKGROUND_VTILED>(),
    ElementField_Getter<BackgroundFamily, BACKGROUND_XSCALE>(),
    ElementField_Getter<BackgroundFamily, BACKGROUND_YSCALE>(),
    ElementField_Getter<BackgroundFamily, BACKGROUND_STRETCH>(),
    ElementField_Getter<BackgroundFamily, BACKGROUND_BLEND>(),
    ElementField_Getter<BackgroundFamily, BACKGROUND_ALPHA>(),
    ElementField_Getter<BackgroundFamily, BACKGROUND_INDEX>(),
    ElementField_Getter<BackgroundFamily, BACKGROUND_SPEED>(),
};

}  // namespace

// The span is a pointer and a length over the table, with no rows copied. The table has static
// storage, so the view stays valid for the whole run.
const std::span<const BuiltinRow> g_LayerBackgroundElementRows = kLayerBackgroundElementRows;
