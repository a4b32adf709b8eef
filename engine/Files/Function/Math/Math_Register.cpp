// The registrar of the mathematics family. The order is behaviour: a name
// looked up finds its first row, and compiled code calls rows by index.
#include "Files/Function/Math/Math_Register.h"

#include "Files/Code/Code_Function.h"
#include "Files/Function/Math/Math_Rows.h"

void InitMathFunctions()
{
    Function_AddRows(g_MathTypeRows);
    Function_AddRows(g_MathArrayAccessRows);
    Function_AddRows(g_MathArrayRows);
    Function_AddRows(g_MathRandomRows);
    Function_AddRows(g_MathArithmeticRows);
    Function_AddRows(g_MathConvertRows);
    Function_AddRows(g_MathStringRows);
    Function_AddRows(g_MathGeometryRows);
    Function_AddRows(g_MathWeakRefRows);
}
