// The one signature every builtin function has.
#pragma once

#include "Files/Code/Value/RValue.h"

using BuiltinFunction = void (*)(RValue& result, VXObjectBase* self, VXObjectBase* other, int argc,
                                 RValue* args);
