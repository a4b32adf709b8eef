// The instances of a query's output list, in the order the _list builtins
// hand them to a script.
#pragma once

#include <cstdint>
#include <vector>

class CDS_List;

// Their ids in the order found, or nearest to (x, y) first.
std::vector<int32_t> Collision_ListIds(const CDS_List* found, bool ordered, float x, float y);
