#include "Files/Effect/FilterHost.h"

void FilterHost_CallMethod(const RValue*, const char*, int, RValue*) { }
