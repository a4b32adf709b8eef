// The growable array of script values that ds_list, ds_stack and ds_queue
// keep their items in, with the collector proxy that marks them. Storage
// holds exactly capacity values; the memory manager zeroes added ones (real 0).
#pragma once

#include <cstdint>

#include "Files/Code/Value/RValue.h"

class DS_GCProxy;

struct DsValues {
    int32_t capacity = 0;
    RValue* items = nullptr;
    DS_GCProxy* proxy = nullptr;
};

// Storage of exactly newCapacity values, none for 0 or less. False, after
// "Unable to grow <kind's name> to N items", when it cannot grow; the old
// storage stays.
bool DsValues_Reserve(DsValues* values, int32_t newCapacity, int32_t kind);
// Full storage grown by step; false when that passes INT32_MAX or cannot be had.
bool DsValues_Grow(DsValues* values, int32_t step, int32_t kind);
// Frees the first used values and the storage; detaches the proxy.
void DsValues_Free(DsValues* values, int32_t used);
// Storage of the source's capacity holding copies of its first copied values,
// with a proxy when the source has one; false when the storage cannot grow.
// The owner is the whole structure, which the proxy casts back by its kind.
bool DsValues_CopyFrom(DsValues* values, const DsValues* source, int32_t copied, int32_t kind, void* owner);
void DsValues_Mark(const DsValues* values, int32_t from, int32_t to);
