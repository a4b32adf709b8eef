// The particle type builtins: the table of types and every setting of a type.
#include "Files/Code/Arguments.h"
#include "Files/Code/Result.h"
#include "Files/Function/Particle/Particle_Rows.h"
#include "Files/Particle/ParticleType.h"

namespace {

// The number returned here is argument 0 of every other handler in the table. None of them looks
// the type up itself; they hand the number to a ParticleType function.
void F_PartTypeCreate(RValue& result, VXObjectBase*, VXObjectBase*, int, RValue*)
{
    Result_SetReal(result, ParticleType_Create());
}

void F_PartTypeDestroy(RValue&, VXObjectBase*, VXObjectBase*, int, RValue* args)
{
    ParticleType_Destroy(Arg_GetInt32(args, 0));
}

// Lets a script test a number before using it, since the setters here pass theirs on without
// checking.
void F_PartTypeExists(RValue& result, VXObjectBase*, VXObjectBase*, int, RValue* args)
{
    Result_SetReal(result, ParticleType_Exists(Arg_GetInt32(args, 0)) ? 1.0 : 0.0);
}

void F_PartTypeClear(RValue&, VXObjectBase*, VXObjectBase*, int, RValue* args)
{
    ParticleType_Clear(Arg_GetInt32(args, 0));
}

void F_PartTypeShape(RValue&, VXObjectBase*, VXObjectBase*, int, RValue* args)
{
    ParticleType_SetShape(Arg_GetInt32(args, 0), Arg_GetInt32(args, 1));
}

// Arguments 2, 3 and 4 are switches read as bools. They sit side by side with the same C++ type,
// so a swapped pair would still compile.
void F_PartTypeSprite(RValue&, VXObjectBase*, VXObjectBase*, int, RValue* args)
{
    ParticleType_SetSprite(Arg_GetInt32(args, 0), Arg_GetInt32(args, 1), Arg_GetBool(args, 2), Arg_GetBool(args, 3),
                           Arg_GetBool(args, 4));
}

// Four floats follow the type in script order. Nothing is clamped or reordered at this step, so
// any rule about their range has to be kept by ParticleType_SetSize.
void F_PartTypeSize(RValue&, VXObjectBase*, VXObjectBase*, int, RValue* args)
{
    ParticleType_SetSize(Arg_GetInt32(args, 0), Arg_GetFloat(args, 1), Arg_GetFloat(args, 2), Arg_GetFloat(args, 3),
                         Arg_GetFloat(args, 4));
}

void F_PartTypeScale(RValue&, VXObjectBase*, VXObjectBase*, int, RValue* args)
{
    ParticleType_SetScale(Arg_GetInt32(args, 0), Arg_GetFloat(args, 1), Arg_GetFloat(args, 2));
}

// Both life values are read as integers, unlike the floats of size and speed, so a fraction in the
// script's value cannot reach the type.
void F_PartTypeLife(RValue&, VXObjectBase*, VXObjectBase*, int, RValue* args)
{
    ParticleType_SetLife(Arg_GetInt32(args, 0), Arg_GetInt32(args, 1), Arg_GetInt32(args, 2));
}

// Takes the same three integers as F_PartTypeDeath and differs from it only in the function
// called, so look at the call when copying one to the other.
void F_PartTypeStep(RValue&, VXObjectBase*, VXObjectBase*, int, RValue* args)
{
    ParticleType_SetStep(Arg_GetInt32(args, 0), Arg_GetInt32(args, 1), Arg_GetInt32(args, 2));
}

void F_PartTypeDeath(RValue&, VXObjectBase*, VXObjectBase*, int, RValue* args)
{
    ParticleType_SetDeath(Arg_GetInt32(args, 0), Arg_GetInt32(args, 1), Arg_GetInt32(args, 2));
}

void F_PartTypeSpeed(RValue&, VXObjectBase*, VXObjectBase*, int, RValue* args)
{
    ParticleType_SetSpeed(Arg_GetInt32(args, 0), Arg_GetFloat(args, 1), Arg_GetFloat(args, 2), Arg_GetFloat(args, 3),
                          Arg_GetFloat(args, 4));
}

// The numbers go on in the script's own unit: no factor like PHYSICS_DEGREES_TO_RADIANS is applied
// on the way, so ParticleType_SetDirection has to expect what the script wrote.
void F_PartTypeDirection(RValue&, VXObjectBase*, VXObjectBase*, int, RValue* args)
{
    ParticleType_SetDirection(Arg_GetInt32(args, 0), Arg_GetFloat(args, 1), Arg_GetFloat(args, 2),
                              Arg_GetFloat(args, 3), Arg_GetFloat(args, 4));
}

// Laid out like direction, with a bool added at the end; that bool is args[5], which is why the
// row says 6.
void F_PartTypeOrientation(RValue&, VXObjectBase*, VXObjectBase*, int, RValue* args)
{
    ParticleType_SetOrientation(Arg_GetInt32(args, 0), Arg_GetFloat(args, 1), Arg_GetFloat(args, 2),
                                Arg_GetFloat(args, 3), Arg_GetFloat(args, 4), Arg_GetBool(args, 5));
}

void F_PartTypeGravity(RValue&, VXObjectBase*, VXObjectBase*, int, RValue* args)
{
    ParticleType_SetGravity(Arg_GetInt32(args, 0), Arg_GetFloat(args, 1), Arg_GetFloat(args, 2));
}

// Handlers are spelled Color and the ParticleType functions Colour; both script spellings reach
// this one handler through two rows of the table.
void F_PartTypeColorMix(RValue&, VXObjectBase*, VXObjectBase*, int, RValue* args)
{
    ParticleType_SetColourMix(Arg_GetInt32(args, 0), Arg_GetInt32(args, 1), Arg_GetInt32(args, 2));
}

// Six integers follow the type and keep their script order. F_PartTypeColorHsv reads the same
// positions with the same types, so the compiler cannot catch a mix-up of the two.
void F_PartTypeColorRgb(RValue&, VXObjectBase*, VXObjectBase*, int, RValue* args)
{
    ParticleType_SetColourRGB(Arg_GetInt32(args, 0), Arg_GetInt32(args, 1), Arg_GetInt32(args, 2),
                              Arg_GetInt32(args, 3), Arg_GetInt32(args, 4), Arg_GetInt32(args, 5),
                              Arg_GetInt32(args, 6));
}

void F_PartTypeColorHsv(RValue&, VXObjectBase*, VXObjectBase*, int, RValue* args)
{
    ParticleType_SetColourHSV(Arg_GetInt32(args, 0), Arg_GetInt32(args, 1), Arg_GetInt32(args, 2),
                              Arg_GetInt32(args, 3), Arg_GetInt32(args, 4), Arg_GetInt32(args, 5),
                              Arg_GetInt32(args, 6));
}

// The digit is the number of colours after the type: 1 here, 2 and 3 in the next two handlers, so
// their rows ask for 2, 3 and 4 arguments.
void F_PartTypeColor1(RValue&, VXObjectBase*, VXObjectBase*, int, RValue* args)
{
    ParticleType_SetColour1(Arg_GetInt32(args, 0), Arg_GetInt32(args, 1));
}

void F_PartTypeColor2(RValue&, VXObjectBase*, VXObjectBase*, int, RValue* args)
{
    ParticleType_SetColour2(Arg_GetInt32(args, 0), Arg_GetInt32(args, 1), Arg_GetInt32(args, 2));
}

void F_PartTypeColor3(RValue&, VXObjectBase*, VXObjectBase*, int, RValue* args)
{
    ParticleType_SetColour3(Arg_GetInt32(args, 0), Arg_GetInt32(args, 1), Arg_GetInt32(args, 2), Arg_GetInt32(args, 3));
}

void F_PartTypeAlpha1(RValue&, VXObjectBase*, VXObjectBase*, int, RValue* args)
{
    ParticleType_SetAlpha1(Arg_GetInt32(args, 0), Arg_GetFloat(args, 1));
}

void F_PartTypeAlpha2(RValue&, VXObjectBase*, VXObjectBase*, int, RValue* args)
{
    ParticleType_SetAlpha2(Arg_GetInt32(args, 0), Arg_GetFloat(args, 1), Arg_GetFloat(args, 2));
}

void F_PartTypeAlpha3(RValue&, VXObjectBase*, VXObjectBase*, int, RValue* args)
{
    ParticleType_SetAlpha3(Arg_GetInt32(args, 0), Arg_GetFloat(args, 1), Arg_GetFloat(args, 2), Arg_GetFloat(args, 3));
}

void F_PartTypeBlend(RValue&, VXObjectBase*, VXObjectBase*, int, RValue* args)
{
    ParticleType_SetBlend(Arg_GetInt32(args, 0), Arg_GetBool(args, 1));
}

// Each of the six colour settings has two rows, one per spelling, with the same handler and count.
// Change both together, or the spellings would behave differently. The count is the highest index
// read plus one: part_type_color_rgb reads args[0] to args[6], so it has 7.
const BuiltinRow kParticleTypesRows[] = {
    {"part_type_create", F_PartTypeCreate, 0, 0},       {"part_type_destroy", F_PartTypeDestroy, 1, 0},
    {"part_type_exists", F_PartTypeExists, 1, 0},       {"part_type_clear", F_PartTypeClear, 1, 0},
    {"part_type_shape", F_PartTypeShape, 2, 0},         {"part_type_sprite", F_PartTypeSprite, 5, 0},
    {"part_type_size", F_PartTypeSize, 5, 0},           {"part_type_scale", F_PartTypeScale, 3, 0},
    {"part_type_life", F_PartTypeLife, 3, 0},           {"part_type_step", F_PartTypeStep, 3, 0},
    {"part_type_death", F_PartTypeDeath, 3, 0},         {"part_type_speed", F_PartTypeSpeed, 5, 0},
    {"part_type_direction", F_PartTypeDirection, 5, 0}, {"part_type_orientation", F_PartTypeOrientation, 6, 0},
    {"part_type_gravity", F_PartTypeGravity, 3, 0},     {"part_type_color_mix", F_PartTypeColorMix, 3, 0},
    {"part_type_colour_mix", F_PartTypeColorMix, 3, 0}, {"part_type_color_rgb", F_PartTypeColorRgb, 7, 0},
    {"part_type_colour_rgb", F_PartTypeColorRgb, 7, 0}, {"part_type_color_hsv", F_PartTypeColorHsv, 7, 0},
    {"part_type_colour_hsv", F_PartTypeColorHsv, 7, 0}, {"part_type_color1", F_PartTypeColor1, 2, 0},
    {"part_type_colour1", F_PartTypeColor1, 2, 0},      {"part_type_color2", F_PartTypeColor2, 3, 0},
    {"part_type_colour2", F_PartTypeColor2, 3, 0},      {"part_type_color3", F_PartTypeColor3, 4, 0},
    {"part_type_colour3", F_PartTypeColor3, 4, 0},      {"part_type_alpha1", F_PartTypeAlpha1, 2, 0},
    {"part_type_alpha2", F_PartTypeAlpha2, 3, 0},       {"part_type_alpha3", F_PartTypeAlpha3, 4, 0},
    {"part_type_blend", F_PartTypeBlend, 2, 0},
};

}  // namespace

// The length comes from the array, so a row added above is picked up with no separate count to
// update.
const std::span<const BuiltinRow> g_ParticleTypesRows = kParticleTypesRows;
