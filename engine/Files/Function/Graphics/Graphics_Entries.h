// Graphics builtins that compiled code calls directly, past the builtin table.
#pragma once

#include <cstdint>

class CInstance;

int64_t LXL_make_colour_rgb(int32_t red, int32_t green, int32_t blue);
int32_t LXL_surface_set_target(int32_t id);
int32_t LXL_surface_reset_target();
void LXL_draw_set_font(int32_t font);
void LXL_draw_self(CInstance* instance);
void LXL_draw_sprite_ext(CInstance* instance, int32_t sprite, float frame, float x, float y, float xscale, float yscale,
                         float angle, uint32_t colour, float alpha);
