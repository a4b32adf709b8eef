// Position and motion of an instance: x and y move the bounding box, the
// speed pairs keep each other in step through the CInstance setters. The
// motion variables refuse, as motion_set and motion_add do, a value that is
// not finite once a float, and the speeds one that would make a motion
// vector longer than the floats: the step would take self's position past
// them.
#include <cmath>

#include "Files/Object/Instance_Motion.h"
#include "Files/Variable/Variable_InstanceAccess.h"

namespace {

// The value as the float the field keeps; false when that is not finite.
bool Variable_FiniteFloat(const RValue* value, float* out)
{
    *out = float(Variable_Real(value));
    return std::isfinite(*out);
}

template <float CInstance::*Field>
bool Variable_SetFiniteField(CInstance* instance, int32_t, const RValue* value)
{
    float v;
    if (Variable_FiniteFloat(value, &v))
        instance->*Field = v;
    return true;
}

template <float CInstance::*Field>
constexpr BuiltinVariableRow FiniteFieldRow(const char* name)
{
    return InstanceRow<Variable_GetFloatField<Field>, Variable_SetFiniteField<Field>>(name);
}

bool Variable_Set_x(CInstance* instance, int32_t, const RValue* value)
{
    instance->SetPosition(float(Variable_Real(value)), instance->y);
    return true;
}

bool Variable_Set_y(CInstance* instance, int32_t, const RValue* value)
{
    instance->SetPosition(instance->x, float(Variable_Real(value)));
    return true;
}

// A finite part of the motion vector, unless it makes the vector longer than
// the floats with the other part; beside another part that is not a number
// (from a loaded state) it is taken, to mend the vector.
bool Variable_SpeedPartFits(float part, float other)
{
    return std::isfinite(part) && (!std::isfinite(other) || Motion_VectorFinite(part, other));
}

bool Variable_Set_hspeed(CInstance* instance, int32_t, const RValue* value)
{
    const float h = float(Variable_Real(value));
    if (Variable_SpeedPartFits(h, instance->vspeed))
        instance->SetHSpeed(h);
    return true;
}

bool Variable_Set_vspeed(CInstance* instance, int32_t, const RValue* value)
{
    const float v = float(Variable_Real(value));
    if (Variable_SpeedPartFits(v, instance->hspeed))
        instance->SetVSpeed(v);
    return true;
}

bool Variable_Set_direction(CInstance* instance, int32_t, const RValue* value)
{
    float d;
    if (Variable_FiniteFloat(value, &d))
        instance->SetDirection(d);
    return true;
}

bool Variable_Set_speed(CInstance* instance, int32_t, const RValue* value)
{
    float s;
    if (Variable_FiniteFloat(value, &s))
        instance->SetSpeed(s);
    return true;
}

constexpr BuiltinVariableRow kVariableInstanceMotionRows[] = {
    InstanceRow<Variable_GetFloatField<&CInstance::x>, Variable_Set_x>("x"),
    InstanceRow<Variable_GetFloatField<&CInstance::y>, Variable_Set_y>("y"),
    FloatFieldRow<&CInstance::xprevious>("xprevious"),
    FloatFieldRow<&CInstance::yprevious>("yprevious"),
    FloatFieldRow<&CInstance::xstart>("xstart"),
    FloatFieldRow<&CInstance::ystart>("ystart"),
    InstanceRow<Variable_GetFloatField<&CInstance::hspeed>, Variable_Set_hspeed>("hspeed"),
    InstanceRow<Variable_GetFloatField<&CInstance::vspeed>, Variable_Set_vspeed>("vspeed"),
    InstanceRow<Variable_GetFloatField<&CInstance::direction>, Variable_Set_direction>("direction"),
    InstanceRow<Variable_GetFloatField<&CInstance::speed>, Variable_Set_speed>("speed"),
    FiniteFieldRow<&CInstance::friction>("friction"),
    FiniteFieldRow<&CInstance::gravity>("gravity"),
    FiniteFieldRow<&CInstance::gravityDirection>("gravity_direction"),
};

}  // namespace

BuiltinVariableRows VariableRows_InstanceMotion()
{
    return RowsOf(kVariableInstanceMotionRows);
}
