// The walks over a room's layers that the draw stage makes: the Draw walk,
// which draws every kind of element, and the event walks, which run one
// draw event for the instances on the layers. Each visible layer is
// entered and left through its hooks: effect, shader, begin and end scripts.
#pragma once

#include <cstdint>

struct RValue;

struct CLayer;
class CInstance;
struct GR_Area;

// layer_force_draw_depth: every layer draws at the forced depth, unclamped.
extern bool Layer_ForceDrawDepth;
extern float Layer_ForcedDepth;

void DrawLayers(const GR_Area& rect);
void Layers_PerformEvent(const GR_Area& rect, int32_t type, int32_t subtype);
// With clear, the target is cleared to the window colour just before the
// first event that runs; true when it cleared. Never sets the draw depth.
bool Layers_PerformPreDraw(const GR_Area& rect, int32_t type, int32_t subtype, bool clear);

// A script index (-1: none) or a method, run with the layer-script instance.
void Layer_RunScript(int32_t layerId, const RValue* script, int32_t type, int32_t subtype);
void Layer_SetShader(int32_t shader);
void Layer_ResetShader(int32_t shader);

// The hidden instance layer scripts run in; null until a layer script needs it.
CInstance* Layer_GetScriptInstance();
// Made on first need; also switches off the single-instance shortcut of the event walks.
CInstance* Layer_EnsureScriptInstance();
// Game end: the instance is let go of.
void Layer_ReleaseScriptInstance();

// Alive, active and visible.
bool Instance_Drawable(const CInstance* instance);
// Draws an instance: its Draw event when its object has one, else its sprite.
void Instance_Draw(CInstance* instance);
