/*
 * Draws the current room's layers and runs draw-type events on the instances standing in them.
 * Both kinds of walk start at the tail of the layer list, pass over invisible layers and wrap the
 * work on a layer in a LayerVisit, which runs the layer's effect, shader and script hooks.
 * DrawLayers draws elements of all the handled kinds, while the event walks look at instances only
 * and may narrow themselves to a single layer. Layer scripts given by id share one script instance
 * as self, and once that instance exists the event walks no longer take their shortcuts.
 */
#include "Files/Layer/Layer_Draw.h"

#include "Files/Code/GC/GC.h"
#include "Files/Code/JS/JSObject.h"
#include "Files/Code/Value/RValueConvert.h"
#include "Files/Effect/FilterHost.h"
#include "Files/Graphics/Graphics_Draw.h"
#include "Files/Graphics/Graphics_Matrix.h"
#include "Files/Graphics_API/WinMetro/VertexBuilderM.h"
#include "Files/Layer/Layer.h"
#include "Files/Layer/Layer_DrawElements.h"
#include "Files/Layer/Tilemap_Draw.h"
#include "Files/Object/Event_Context.h"
#include "Files/Object/Event_Dispatch.h"
#include "Files/Object/Event_Lists.h"
#include "Files/Object/Instance.h"
#include "Files/Object/Object.h"
#include "Files/Particle/ParticleSystem_Draw.h"
#include "Files/Room/DrawStage.h"
#include "Files/Room/Room.h"
#include "Files/Script/Script.h"
#include "Files/Sequence/Sequence_Draw.h"
#include "Files/Shader/Shader_Use.h"
#include "Files/Sprite/Sprite.h"
#include "Files/Sprite/Sprite_Table.h"

// While this is set, SetLayerDrawDepth writes Layer_ForcedDepth straight into g_DrawDepth for
// whichever layer is drawn, and the layer's own depth is not used.
bool Layer_ForceDrawDepth = false;
float Layer_ForcedDepth = 0.0f;

namespace {

// Deactivation is not part of this mask, so a deactivated instance still counts as alive when
// PerformWalk chooses its walk; Instance_Drawable rejects it later.
constexpr uint32_t kNotAlive = INSTANCE_FLAG_DELETED | INSTANCE_FLAG_DESTROY_DEFERRED;
// Both bits must be set for an instance to be left to its sequence. One that is controlled but not
// drawn by a sequence is still drawn with its layer.
constexpr uint32_t kSequenceDrawn = INSTANCE_FLAG_SEQUENCE_CONTROLLED | INSTANCE_FLAG_DRAWN_BY_SEQUENCE;

// The self of layer scripts given by id, null until the first such script needs it.
CInstance* g_ScriptInstance = nullptr;

bool Alive(const CInstance* instance)
{
    return (instance->instanceFlags & kNotAlive) == 0;
}

// Where the walks stop: the instances of the deactivated list stand at the
// layer's tail. One deactivated since the lists' last update still stands
// among the active ones and is passed over.
bool Deactivated(const CInstance* instance)
{
    constexpr uint32_t inTail = INSTANCE_FLAG_DEACTIVATED | INSTANCE_FLAG_IN_DEACTIVATED_LIST;
    return (instance->instanceFlags & inTail) == inTail;
}

// event_object, event_type and event_number around a layer hook.
class EventContextScope {
public:
    EventContextScope(int32_t layerId, int32_t type, int32_t subtype)
        : object_(Run_CurrentResourceId), type_(Run_CurrentEventType), subtype_(Run_CurrentEventSubtype)
    {
        Run_CurrentResourceId = layerId;
        Run_CurrentEventType = type;
        Run_CurrentEventSubtype = subtype;
    }
    ~EventContextScope()
    {
        Run_CurrentResourceId = object_;
        Run_CurrentEventType = type_;
        Run_CurrentEventSubtype = subtype_;
    }
    // A copy would write the saved values back a second time when it is destroyed.
    EventContextScope(const EventContextScope&) = delete;
    EventContextScope& operator=(const EventContextScope&) = delete;

private:
    int32_t object_, type_, subtype_;
};

// Also guards the plain copy in LayerVisit: only a non-null object passes, and effectEnabled plays
// no part.
bool HasEffect(const CLayer* layer)
{
    return layer->effectActive && RValue_Kind(&layer->effect) == VALUE_OBJECT && layer->effect.obj;
}

void SetLayerDrawDepth(const CLayer* layer)
{
    if (Layer_ForceDrawDepth)
        g_DrawDepth = Layer_ForcedDepth;
    else
        GR_SetDrawDepth(float(layer->depth));
}

void CallEffectMethod(int32_t layerId, const RValue* effect, const char* name, int32_t type, int32_t subtype)
{
    EventContextScope context(layerId, type, subtype);
    RValue argument;
    // The full 64 bits are zeroed before the 32-bit id is stored, so the part the id does not
    // cover holds no leftovers.
    argument.v64 = 0;
    argument.v32 = layerId;
    argument.flags = 0;
    argument.kind = VALUE_INT32;
    FilterHost_CallMethod(effect, name, 1, &argument);
}

// A walk's visit of a layer. Entering calls its effect's "layer_begin", sets
// its shader and runs its begin script; leaving runs its end script and ends
// what entering began: the same shader is reset and the same effect's
// "layer_end" runs (the effect held alive until then), whatever the layer's
// drawing did to the layer's shader or effect meanwhile.
class LayerVisit {
public:
    LayerVisit(CLayer* layer, int32_t type, int32_t subtype)
        : layer_(layer), type_(type), subtype_(subtype), shader_(layer->shader)
    {
        // Needed on both paths: held_ already points at effect_, and Leave tests its kind to learn
        // whether there was an effect on entering. Undefined means there was none, so "layer_end"
        // is not called.
        RValue_SetUndefined(&effect_);
        if (HasEffect(layer)) {
            effect_ = layer->effect;
            CallEffectMethod(layer->id, &effect_, "layer_begin", type, subtype);
        }
        Layer_SetShader(shader_);
        Layer_RunScript(layer->id, &layer->beginScript, type, subtype);
    }
    LayerVisit(const LayerVisit&) = delete;
    LayerVisit& operator=(const LayerVisit&) = delete;

    // The destructor does not do this, so a walk must call it after its last element, also when
    // the element loop was broken off. The end script is read from the layer now, unlike the
    // shader and effect, so one set during the visit is the one that runs.
    void Leave()
    {
        Layer_RunScript(layer_->id, &layer_->endScript, type_, subtype_);
        Layer_ResetShader(shader_);
        if (RValue_Kind(&effect_) == VALUE_OBJECT)
            CallEffectMethod(layer_->id, &effect_, "layer_end", type_, subtype_);
    }

private:
    CLayer* layer_;
    int32_t type_, subtype_;
    int32_t shader_;
    RValue effect_;  // an object: no count to keep
    // Declared after effect_, so it is destroyed first and does not point at a dead member.
    GCHeldValues held_{&effect_, 1};
};

// The object test matters because Instance_Draw uses the object without checking it.
void DrawInstanceElement(CInstance* instance)
{
    if (Instance_Drawable(instance) && instance->object && (instance->instanceFlags & kSequenceDrawn) != kSequenceDrawn)
        Instance_Draw(instance);
}

// Draws one element; false when the layer's walk ends at it.
bool DrawElement(const GR_Area& rect, CLayer* layer, CLayerElement* element)
{
    switch (element->kind) {
    case LAYER_ELEMENT_BACKGROUND:
        DrawBackgroundElement(rect, layer, static_cast<CLayerBackgroundElement*>(element));
        return true;
    case LAYER_ELEMENT_INSTANCE: {
        CInstance* instance = static_cast<CLayerInstanceElement*>(element)->instance;
        // An element whose instance is missing is passed over, whereas a deactivated instance in
        // the tail ends the layer, since those behind it are deactivated too.
        if (!instance)
            return true;
        if (Deactivated(instance))
            return false;
        DrawInstanceElement(instance);
        return true;
    }
    case LAYER_ELEMENT_OLD_TILES:
        DrawOldTilesElement(rect, layer, static_cast<CLayerOldTilesElement*>(element));
        return true;
    case LAYER_ELEMENT_SPRITE:
        DrawSpriteElement(layer, static_cast<CLayerSpriteElement*>(element));
        return true;
    case LAYER_ELEMENT_TILEMAP:
        DrawTilemapElement(rect, layer, static_cast<CLayerTilemapElement*>(element), 0.0f, 0.0f, 0.0f);
        return true;
    case LAYER_ELEMENT_PARTICLE:
        ParticleSystem_DrawIfAutomatic(static_cast<CLayerParticleElement*>(element)->systemId);
        return true;
    case LAYER_ELEMENT_TILE:
        DrawTileElement(rect, layer, static_cast<CLayerTileElement*>(element));
        return true;
    case LAYER_ELEMENT_SEQUENCE:
        DrawSequenceElement(rect, layer, static_cast<CLayerSequenceElement*>(element));
        return true;
    default:
        return true;
    }
}

// The walks go from the deepest layer up; a layer destroyed on the way is
// passed over through its old link.
CLayer* SkipDestroyed(CLayer* layer)
{
    // Loops because neighbours may be destroyed together: in the list A, B, C with B and C
    // destroyed, starting at C gives A.
    while (layer && layer->beingDestroyed)
        layer = layer->previous;
    return layer;
}

CLayer* LastLayer(const CRoom* room)
{
    return SkipDestroyed(room->layerTail);
}

// The link is read when the walk moves on, after the layer's scripts and events have run, so
// layers destroyed by them are noticed.
CLayer* PreviousLayer(const CLayer* layer)
{
    return SkipDestroyed(layer->previous);
}

// One of the event walks: the event, the optional clear before the first
// event that runs, and whether layers set the draw depth.
struct EventWalk {
    int32_t type;
    int32_t subtype;
    bool clear;
    bool setsDepth;
    // Kept for the whole walk, across layers, so the clear happens at most once;
    // Layers_PerformPreDraw returns it.
    bool cleared = false;
};

bool WantsEvent(const CInstance* instance, const EventWalk& walk)
{
    return Instance_Drawable(instance) && instance->object && instance->object->HasEvent(walk.type, walk.subtype);
}

void RunEvent(EventWalk& walk, CInstance* instance)
{
    // Clearing waits until an event is certain to run. If no instance wants the event, the target
    // keeps its contents.
    if (walk.clear && !walk.cleared) {
        GR_Draw_Clear(DrawStage_WindowColour());
        walk.cleared = true;
    }
    PerformOwnEvent(instance, instance, walk.type, walk.subtype);
}

void WalkWithoutLayers(CRoom* room, EventWalk& walk)
{
    // Follows the active list from its tail. The previous link is read only after the event has
    // run.
    for (CInstance* instance = room->activeTail; instance; instance = instance->previousInstance)
        if (WantsEvent(instance, walk))
            RunEvent(walk, instance);
}

void WalkLayer(CLayer* layer, EventWalk& walk)
{
    LayerVisit visit(layer, walk.type, walk.subtype);
    if (walk.setsDepth)
        SetLayerDrawDepth(layer);
    // The loop ends at the first element that is not an instance. With the elements instance,
    // sprite, instance, only the first is visited; the layer's hooks run in either case.
    for (CLayerElement* element = LayerWalk_First(layer); element && element->kind == LAYER_ELEMENT_INSTANCE;
         element = LayerWalk_Next(layer, element)) {
        CInstance* instance = static_cast<CLayerInstanceElement*>(element)->instance;
        if (!instance)
            continue;
        if (Deactivated(instance))
            break;
        if (WantsEvent(instance, walk))
            RunEvent(walk, instance);
    }
    visit.Leave();
}

void WalkAllLayers(CRoom* room, EventWalk& walk)
{
    for (CLayer* layer = LastLayer(room); layer; layer = PreviousLayer(layer))
        if (layer->visible)
            WalkLayer(layer, walk);
}

// Does nothing if the layer is not found or is invisible. Otherwise the hooks run even when the
// instance turns out not to want the event.
void WalkOneInstance(CRoom* room, CInstance* instance, EventWalk& walk)
{
    CLayer* layer = Layer_FindByID(room, instance->layerId);
    if (!layer || !layer->visible)
        return;
    LayerVisit visit(layer, walk.type, walk.subtype);
    if (WantsEvent(instance, walk)) {
        if (walk.setsDepth)
            SetLayerDrawDepth(layer);
        RunEvent(walk, instance);
    }
    visit.Leave();
}

CInstance* FirstInstance(const CObject* object)
{
    const ObjectInstanceNode* node = object->ownInstances.head;
    return node ? node->instance : nullptr;
}

void PerformWalk(const GR_Area& rect, EventWalk& walk)
{
    LayerWalkScope scope;
    // Set before the room is tested, so the visible area changes even when there is no current
    // room.
    g_VisibleArea = rect;
    Graphics_MarkViewChanged();
    CRoom* room = Room_Current;
    if (!room)
        return;
    if (room->layerCount == 0) {
        WalkWithoutLayers(room, walk);
        return;
    }
    // A layer script has already run by id, so all visible layers are visited for their hooks,
    // even if no instance has the event.
    if (g_ScriptInstance) {
        WalkAllLayers(room, walk);
        return;
    }
    // With one object having the event and one live instance of it, only its layer is walked.
    const int32_t count = Event_ListCount(walk.type, walk.subtype);
    const int32_t* objects = Event_ListObjects(walk.type, walk.subtype);
    bool anyLive = false;
    // One object with one instance takes the short way. One object with two instances, or two
    // objects with one each, sets anyLive and leads to the full walk. If no first instance is
    // alive, no layer is visited and no hook runs.
    for (int32_t i = 0; i < count; ++i) {
        const CObject* object = Object_Find(objects[i]);
        CInstance* first = object ? FirstInstance(object) : nullptr;
        if (!first || !Alive(first))
            continue;
        if (count == 1 && object->ownInstances.head->next == nullptr) {
            WalkOneInstance(room, first, walk);
            return;
        }
        anyLive = true;
    }
    if (anyLive)
        WalkAllLayers(room, walk);
}

}  // namespace

bool Instance_Drawable(const CInstance* instance)
{
    // Deleted, deactivated or waiting for a deferred destroy, and the visible flag.
    constexpr uint32_t drawState = INSTANCE_FLAG_DELETED | INSTANCE_FLAG_DEACTIVATED | INSTANCE_FLAG_VISIBLE |
        INSTANCE_FLAG_DESTROY_DEFERRED;
    // Comparing with the visible flag alone asks for that bit set and the other three clear in one
    // test: visible plus deactivated fails.
    return (instance->instanceFlags & drawState) == INSTANCE_FLAG_VISIBLE;
}

// Needs an instance with an object. A draw event replaces the default sprite drawing entirely;
// without either, nothing is drawn.
void Instance_Draw(CInstance* instance)
{
    if (instance->object->HasEvent(EVENT_DRAW, 0)) {
        PerformOwnEvent(instance, instance, EVENT_DRAW, 0);
        return;
    }
    const CSprite* sprite = Sprite_Get(instance->spriteIndex);
    if (!sprite)
        return;
    if (instance->instanceFlags & INSTANCE_FLAG_SIMPLE_DRAW)
        sprite->DrawInstanceSimple(instance);
    else
        sprite->DrawInstance(instance);
}

void DrawLayers(const GR_Area& rect)
{
    LayerWalkScope scope;
    CRoom* room = Room_Current;
    for (CLayer* layer = room ? LastLayer(room) : nullptr; layer; layer = PreviousLayer(layer)) {
        if (!layer->visible)
            continue;
        // Set before the visit, so the effect's "layer_begin" and the begin script already run at
        // this depth. WalkLayer sets it after them.
        SetLayerDrawDepth(layer);
        LayerVisit visit(layer, EVENT_DRAW, 0);
        for (CLayerElement* element = LayerWalk_First(layer); element; element = LayerWalk_Next(layer, element))
            if (!DrawElement(rect, layer, element))
                break;
        visit.Leave();
    }
    // Sends out vertices still waiting after the last layer; it runs even without a room.
    VertexBuilder_Flush();
}

void Layers_PerformEvent(const GR_Area& rect, int32_t type, int32_t subtype)
{
    EventWalk walk{type, subtype, false, true};
    PerformWalk(rect, walk);
}

// False tells the caller that no event ran with a clear, so the target was not cleared here.
// Unlike Layers_PerformEvent, this walk leaves the draw depth alone.
bool Layers_PerformPreDraw(const GR_Area& rect, int32_t type, int32_t subtype, bool clear)
{
    EventWalk walk{type, subtype, clear, false};
    PerformWalk(rect, walk);
    return walk.cleared;
}

// The script is either a method object, called directly, or a script id, where -1 means none. The
// context is put back on each of the return paths by its destructor.
void Layer_RunScript(int32_t layerId, const RValue* script, int32_t type, int32_t subtype)
{
    EventContextScope context(layerId, type, subtype);
    RValue result;
    RValue_SetUndefined(&result);
    if (RValue_Kind(script) == VALUE_OBJECT && script->obj && script->obj->IsMethod()) {
        Method_CallIfMethod(nullptr, &result, script, 0, nullptr);
        RValue_Free(&result);
        return;
    }
    const int32_t id = RValue_GetInt32(script);
    if (id == -1)
        return;
    CInstance* self = Layer_EnsureScriptInstance();
    if (!self)
        return;
    // The shared instance is lent to this layer for the call only. Flag and layer id are taken
    // back afterwards, so it does not seem to stand on a layer between scripts.
    self->instanceFlags |= INSTANCE_FLAG_ON_LAYER;
    self->layerId = layerId;
    Script_Execute(id, self, self, 0, &result, nullptr);
    self->instanceFlags &= ~INSTANCE_FLAG_ON_LAYER;
    self->layerId = -1;
    RValue_Free(&result);
}

void Layer_SetShader(int32_t shader)
{
    if (shader != -1)
        Shader_Set(shader);
}

// Must get the same value as the matching Layer_SetShader. With -1 nothing was set, and a reset
// would end a shader that someone else had set.
void Layer_ResetShader(int32_t shader)
{
    if (shader != -1)
        Shader_Reset();
}

CInstance* Layer_GetScriptInstance()
{
    return g_ScriptInstance;
}

// Returns null while the internal object does not exist, and tries again at the next call. The new
// instance is made an engine root so that garbage collection keeps it.
CInstance* Layer_EnsureScriptInstance()
{
    if (g_ScriptInstance || !Object_Exists(g_InternalObjectIndex))
        return g_ScriptInstance;
    g_ScriptInstance = new CInstance(0.0f, 0.0f, 0, g_InternalObjectIndex, false);
    GC_SetEngineRoot(GC_ROOT_LAYER_SCRIPT_SELF, g_ScriptInstance);
    return g_ScriptInstance;
}

void Layer_ReleaseScriptInstance()
{
    if (!g_ScriptInstance)
        return;
    // Unlinked while the pointer is still held, then dropped as a root. With the pointer null, the
    // next script by id creates a new instance, and until then PerformWalk may use its shortcuts
    // again.
    CInstance_Unlink(g_ScriptInstance);
    GC_SetEngineRoot(GC_ROOT_LAYER_SCRIPT_SELF, nullptr);
    g_ScriptInstance = nullptr;
}
