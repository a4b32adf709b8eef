// Sprite elements on layers: made, destroyed, tested, found by name, and
// their fields set and read.
#include <algorithm>
#include <cmath>

#include "Files/Function/Layer/Layer_ElementFields.h"
#include "Files/Function/Layer/Layer_Rows.h"
#include "Files/Sprite/Sprite.h"
#include "Files/Sprite/Sprite_FramesTrack.h"
#include "Files/Sprite/Sprite_Table.h"

namespace {

// A sprite with a frames track of its own wraps the index by its keyframes
// and places the frame position inside the keyframe it falls in; any other
// sprite takes the index as it is.
CLayerSpriteElement* SpriteElement_StoreIndex(const RValue* args, int32_t id, ElementFind<CLayerSpriteElement> find)
{
    // The value is converted before the element is looked up, so the pointer that find returns is
    // not held across a conversion.
    float index = Arg_GetFloat(args, 1);
    CLayerSpriteElement* element = find(id);
    // Null tells the caller that the id named no element, and nothing has been stored in that
    // case.
    if (!element)
        return nullptr;
    // The sprite index of an element need not name a sprite. Without a sprite the key list is
    // empty, and the index is stored unwrapped.
    const CSprite* sprite = Sprite_Get(element->spriteIndex);
    const std::span<const SpriteFrameKey> keys = sprite ? Sprite_OwnFramesTrack(*sprite)
                                                        : std::span<const SpriteFrameKey>();
    // An infinite or NaN index has no place among the keyframes, and turning it into a size_t
    // below would be undefined. It skips the wrapping and is stored as it came.
    if (!keys.empty() && std::isfinite(index)) {
        // Wraps in both directions: with 3 keyframes, 7.25 becomes 1.25 and -0.5 becomes 2.5.
        index = Math_FModPositive(index, float(keys.size()));
        const float whole = std::floor(index);
        // Rounding may bring the wrapped index up to the count itself.
        const SpriteFrameKey& key = keys[std::min(size_t(whole), keys.size() - 1)];
        // The fraction of the index says how far into the keyframe to go. For index 1.25 and a
        // second keyframe at frame 10 with length 4, the position is 10 + 0.25 * 4 = 11. If the
        // wrapped index was rounded up to the count, the fraction is 0 and the position is the
        // start of the last keyframe.
        element->framePosition = key.frame + (index - whole) * key.length;
    }
    // Where the sprite has keyframes, this is the wrapped index, so layer_sprite_get_index may
    // return another number than the one that was set. On the other path framePosition keeps its
    // former value.
    element->imageIndex = index;
    return element;
}

// Each value is an index into kSpriteElementFields and the template argument of a setter and a
// getter row. A new field takes the same place in the enum and the table, or the builtins would
// reach the wrong member.
enum SpriteElementField {
    SPRITE_ELEMENT_SPRITE,
    SPRITE_ELEMENT_INDEX,
    SPRITE_ELEMENT_SPEED,
    SPRITE_ELEMENT_XSCALE,
    SPRITE_ELEMENT_YSCALE,
    SPRITE_ELEMENT_ANGLE,
    SPRITE_ELEMENT_BLEND,
    SPRITE_ELEMENT_ALPHA,
    SPRITE_ELEMENT_X,
    SPRITE_ELEMENT_Y,
};

using SpriteField = ElementField<CLayerSpriteElement>;

// In the order of SpriteElementField.
constexpr SpriteField kSpriteElementFields[] = {
    {"layer_sprite_change", "layer_sprite_get_sprite",
     ElementField_Store<&CLayerSpriteElement::spriteIndex, Arg_GetInt32>,
     ElementField_Load<&CLayerSpriteElement::spriteIndex>, -1, "layer_sprite_change() - wrong number of arguments",
     "layer_sprite_get_sprite() - wrong number of arguments"},
    {"layer_sprite_index", "layer_sprite_get_index", SpriteElement_StoreIndex,
     ElementField_Load<&CLayerSpriteElement::imageIndex>, -1, "layer_sprite_index() - wrong number of arguments",
     "layer_sprite_get_index() - wrong number of arguments", 2, 0.0},
    {"layer_sprite_speed", "layer_sprite_get_speed", ElementField_Store<&CLayerSpriteElement::imageSpeed, Arg_GetFloat>,
     ElementField_Load<&CLayerSpriteElement::imageSpeed>, 0, "layer_sprite_speed() - wrong number of arguments",
     "layer_sprite_get_speed() - wrong number of arguments"},
    {"layer_sprite_xscale", "layer_sprite_get_xscale", ElementField_Store<&CLayerSpriteElement::xscale, Arg_GetFloat>,
     ElementField_Load<&CLayerSpriteElement::xscale>, 1, "layer_sprite_xscale() - wrong number of arguments",
     "layer_sprite_get_xscale() - wrong number of arguments"},
    {"layer_sprite_yscale", "layer_sprite_get_yscale", ElementField_Store<&CLayerSpriteElement::yscale, Arg_GetFloat>,
     ElementField_Load<&CLayerSpriteElement::yscale>, 1, "layer_sprite_yscale() - wrong number of arguments",
     "layer_sprite_get_yscale() - wrong number of arguments"},
    {"layer_sprite_angle", "layer_sprite_get_angle", ElementField_Store<&CLayerSpriteElement::angle, Arg_GetFloat>,
     ElementField_Load<&CLayerSpriteElement::angle>, 0, "layer_sprite_angle() - wrong number of arguments",
     "layer_sprite_get_angle() - wrong number of arguments"},
    {"layer_sprite_blend", "layer_sprite_get_blend", ElementField_Store<&CLayerSpriteElement::blend, Arg_GetInt32>,
     ElementField_LoadColour<&CLayerSpriteElement::blend>, 0, "layer_sprite_blend() - wrong number of arguments",
     "layer_sprite_get_blend() - wrong number of arguments"},
    {"layer_sprite_alpha", "layer_sprite_get_alpha", ElementField_Store<&CLayerSpriteElement::alpha, Arg_GetFloat>,
     ElementField_Load<&CLayerSpriteElement::alpha>, 0, "layer_sprite_alpha() - wrong number of arguments",
     "layer_sprite_get_alpha() - wrong number of arguments"},
    {"layer_sprite_x", "layer_sprite_get_x", ElementField_Store<&CLayerSpriteElement::x, Arg_GetFloat>,
     ElementField_Load<&CLayerSpriteElement::x>, 0, "layer_sprite_x() - wrong number of arguments",
     "layer_sprite_get_x() - wrong number of arguments"},
    {"layer_sprite_y", "layer_sprite_get_y", ElementField_Store<&CLayerSpriteElement::y, Arg_GetFloat>,
     ElementField_Load<&CLayerSpriteElement::y>, 0, "layer_sprite_y() - wrong number of arguments",
     "layer_sprite_get_y() - wrong number of arguments"},
};

// Ties the field table and the finder together for the shared ElementField_Setter and
// ElementField_Getter templates. Sprites need no setter template of their own, as the one special
// case, the image index, is a store function in the table.
struct SpriteFamily {
    static constexpr const auto& kFields = kSpriteElementFields;
    static CLayerSpriteElement* Find(int32_t id)
    {
        // The cast depends on the kind given to the lookup, so an id of another kind of element
        // must not get past it.
        return static_cast<CLayerSpriteElement*>(Layer_FindTargetElement(id, LAYER_ELEMENT_SPRITE));
    }
};

// Looks for a named sprite element on one layer. The layer is looked up after the name has been
// read, and a missing layer leaves the result as LayerArgs_Begin set it.
void F_LayerSpriteGetId(RValue& result, VXObjectBase*, VXObjectBase*, int argc, RValue* args)
{
    if (!LayerArgs_Begin(result, argc, 2, "layer_sprite_get_id() - wrong number of arguments"))
        return;
    const LayerArgs_LayerRef ref = LayerArgs_ReadLayer(args, 0);
    const char* name = Arg_GetString(args, 1);
    if (const CLayer* layer = LayerArgs_FindLayer(ref))
        Result_SetReal(result, LayerArgs_NamedElementId(layer, name, LAYER_ELEMENT_SPRITE));
}

// Answers 1 only when the given layer holds an element with that id and it is a sprite element.
// The same id on another layer of the room gives 0, as does a layer that isn't found.
void F_LayerSpriteExists(RValue& result, VXObjectBase*, VXObjectBase*, int argc, RValue* args)
{
    if (!LayerArgs_BeginWith(result, 0.0, argc, 2, "layer_sprite_exists() - wrong number of arguments"))
        return;
    const LayerArgs_LayerRef ref = LayerArgs_ReadLayer(args, 0);
    const int32_t id = Arg_GetInt32(args, 1);
    const CLayer* layer = LayerArgs_FindLayer(ref);
    if (layer && LayerArgs_LayerHolds(layer, id, LAYER_ELEMENT_SPRITE))
        Result_SetReal(result, 1.0);
}

// Makes a sprite element at a position on a layer and returns the id that Layer_AddElement gives
// it. The sprite index is not checked here; SpriteElement_StoreIndex, for one, copes with an
// element whose sprite does not exist.
void F_LayerSpriteCreate(RValue& result, VXObjectBase*, VXObjectBase*, int argc, RValue* args)
{
    if (!LayerArgs_Begin(result, argc, 4, "layer_sprite_create() - wrong number of arguments"))
        return;
    const LayerArgs_LayerRef ref = LayerArgs_ReadLayer(args, 0);
    const float x = Arg_GetFloat(args, 1);
    const float y = Arg_GetFloat(args, 2);
    const int32_t sprite = Arg_GetInt32(args, 3);
    CLayer* layer = LayerArgs_FindLayer(ref);
    // Tested before an element is taken from the pool, so the early return has nothing to give
    // back.
    if (!layer) {
        Error_Print("layer_sprite_create() - could not find specified layer in current room\n");
        return;
    }
    // The pool is asked for the sprite kind, which the cast relies on. Only the sprite and the
    // position are filled in here; the other fields keep the values the element came with.
    auto* element = static_cast<CLayerSpriteElement*>(ElementPool_Take(LAYER_ELEMENT_SPRITE));
    element->spriteIndex = sprite;
    element->x = x;
    element->y = y;
    CRoom* room = Layer_GetTargetRoomObj();
    // The element belongs to the layer from here on. The last argument is true only when the
    // target room is the running one, as for sequence elements.
    Result_SetReal(result, Layer_AddElement(room, layer, element, room == Room_Current));
}

// The id goes to the deletion without its kind, and no layer has to be named: the target room and
// the id are enough.
void F_LayerSpriteDestroy(RValue& result, VXObjectBase*, VXObjectBase*, int argc, RValue* args)
{
    if (LayerArgs_Begin(result, argc, 1, "layer_sprite_destroy() - wrong number of arguments"))
        Layer_DeleteElement(Layer_GetTargetRoomObj(), Arg_GetInt32(args, 0), true, false);
}

// The rows for setters and getters follow SpriteElementField, first all setters and then all
// getters. Their place matters as much as their name, so a new builtin should not be slipped in
// between without regard to callers that use the index.
const BuiltinRow kLayerSpriteElementRows[] = {
    {"layer_sprite_get_id", F_LayerSpriteGetId, 2, 0},
    {"layer_sprite_exists", F_LayerSpriteExists, 2, 0},
    {"layer_sprite_create", F_LayerSpriteCreate, 4, 0},
    {"layer_sprite_destroy", F_LayerSpriteDestroy, 1, 0},
    ElementField_Setter<SpriteFamily, SPRITE_ELEMENT_SPRITE>(),
    ElementField_Setter<SpriteFamily, SPRITE_ELEMENT_INDEX>(),
    ElementField_Setter<SpriteFamily, SPRITE_ELEMENT_SPEED>(),
    ElementField_Setter<SpriteFamily, SPRITE_ELEMENT_XSCALE>(),
    ElementField_Setter<SpriteFamily, SPRITE_ELEMENT_YSCALE>(),
    ElementField_Setter<SpriteFamily, SPRITE_ELEMENT_ANGLE>(),
    ElementField_Setter<SpriteFamily, SPRITE_ELEMENT_BLEND>(),
    ElementField_Setter<SpriteFamily, SPRITE_ELEMENT_ALPHA>(),
    ElementField_Setter<SpriteFamily, SPRITE_ELEMENT_X>(),
    ElementField_Setter<SpriteFamily, SPRITE_ELEMENT_Y>(),
    ElementField_Getter<SpriteFamily, SPRITE_ELEMENT_SPRITE>(),
    ElementField_Getter<SpriteFamily, SPRITE_ELEMENT_INDEX>(),
    ElementField_Getter<SpriteFamily, SPRITE_ELEMENT_SPEED>(),
    ElementField_Getter<SpriteFamily, SPRITE_ELEMENT_XSCALE>(),
    ElementField_Getter<SpriteFamily, SPRITE_ELEMENT_YSCALE>(),
    ElementField_Getter<SpriteFamily, SPRITE_ELEMENT_ANGLE>(),
    ElementField_Getter<SpriteFamily, SPRITE_ELEMENT_BLEND>(),
    ElementField_Getter<SpriteFamily, SPRITE_ELEMENT_ALPHA>(),
    ElementField_Getter<SpriteFamily, SPRITE_ELEMENT_X>(),
    ElementField_Getter<SpriteFamily, SPRITE_ELEMENT_Y>(),
};

}  // namespace

// Of this file only the span is visible elsewhere; the functions and the table stay in the unnamed
// namespace and are reached through its rows.
const std::span<const BuiltinRow> g_LayerSpriteElementRows = kLayerSpriteElementRows;
