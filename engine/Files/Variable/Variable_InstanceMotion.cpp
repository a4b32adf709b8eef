// Position and motion of an instance: x and y move the bounding box, the
// speed pairs keep each other in step through the CInstance setters.
#include "Files/Variable/Variable_InstanceAccess.h"

namespace {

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

bool Variable_Set_hspeed(CInstance* instance, int32_t, const RValue* value)
{
    instance->SetHSpeed(float(Variable_Real(value)));
    return true;
}

bool Variable_Set_vspeed(CInstance* instance, int32_t, const RValue* value)
{
    instance->SetVSpeed(float(Variable_Real(value)));
    return true;
}

bool Variable_Set_direction(CInstance* instance, int32_t, const RValue* value)
{
    instance->SetDirection(float(Variable_Real(value)));
    return true;
}

bool Variable_Set_speed(CInstance* instance, int32_t, const RValue* value)
{
    instance->SetSpeed(float(Variable_Real(value)));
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
    FloatFieldRow<&CInstance::friction>("friction"),
    FloatFieldRow<&CInstance::gravity>("gravity"),
    FloatFieldRow<&CInstance::gravityDirection>("gravity_direction"),
};

}  // namespace

BuiltinVariableRows VariableRows_InstanceMotion()
{
    return RowsOf(kVariableInstanceMotionRows);
}
