// The resource family of builtins.
#pragma once

void InitResourceFunctions();
