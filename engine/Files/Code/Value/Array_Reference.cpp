/*
 * Maps opaque pointer words to array elements and back. Making a reference enters it in both maps
 * and flags the array; following one looks up its word and checks the index against the array's
 * present length. The maps hold plain array pointers, so ElementReference_ForgetArray has to run
 * before an array's memory goes away.
 */
#include "Files/Code/Value/Array_Reference.h"

#include <unordered_map>

namespace {

struct ElementTarget {
    RefDynamicArrayOfRValue* array;
    int32_t index;
};

// The live references: by word, and each referenced array's by index. Main
// thread only: the collector forgets an array's references in its sweep.
std::unordered_map<uintptr_t, ElementTarget> g_ByWord;
// Lets a dying array find its own words without a scan of g_ByWord.
std::unordered_map<const RefDynamicArrayOfRValue*, std::unordered_map<int32_t, uintptr_t>> g_ByArray;
// Words are never given twice, so a reference to a dead array never finds
// another's element.
uint64_t g_WordsMade = 0;

}  // namespace

void ElementReference_Set(RValue* result, RefDynamicArrayOfRValue* array, int32_t index)
{
    std::unordered_map<int32_t, uintptr_t>& words = g_ByArray[array];
    auto [found, made] = words.try_emplace(index, 0);
    // An element referenced before keeps its word, so two references to it hold equal pointers.
    if (made) {
        // The shift binds before the ors, so the counter values 1 and 2 give 3 and 5 below the
        // tag; the low bit is what ElementReference_Is tests.
        found->second = uintptr_t(POINTER_REFERENCE_TAG | ++g_WordsMade << 1 | 1);
        g_ByWord[found->second] = {array, index};
        array->arrayFlags |= ARRAY_FLAG_REFERENCED;
    }
    RValue_Free(result);
    result->ptr = reinterpret_cast<void*>(found->second);
    result->flags = FLAG_REFERENCE;
    result->kind = VALUE_PTR;
}

RValue* ElementReference_Cell(const RValue* reference)
{
    const auto found = g_ByWord.find(reinterpret_cast<uintptr_t>(reference->ptr));
    if (found == g_ByWord.end())
        return nullptr;
    const ElementTarget& target = found->second;
    // Tested at each use, so a reference past a shortened array's end works again if the array
    // grows back.
    return target.index < target.array->length ? &target.array->items[target.index] : nullptr;
}

void ElementReference_ForgetArray(RefDynamicArrayOfRValue* array)
{
    if (!(array->arrayFlags & ARRAY_FLAG_REFERENCED))
        return;
    array->arrayFlags &= ~ARRAY_FLAG_REFERENCED;
    const auto found = g_ByArray.find(array);
    if (found == g_ByArray.end())
        return;
    for (const auto& [index, word] : found->second)
        g_ByWord.erase(word);
    g_ByArray.erase(found);
}

void ElementReference_FromPointer(RValue* result, RefDynamicArrayOfRValue* array)
{
    if (result->kind != VALUE_PTR || !array || !array->items)
        return;
    const auto first = reinterpret_cast<uintptr_t>(array->items);
    // Unsigned, so a pointer below the block wraps to a huge offset and fails the range test. If
    // an RValue took 16 bytes, offset 48 would be element 3 and offset 40 would be refused.
    const uintptr_t offset = reinterpret_cast<uintptr_t>(result->ptr) - first;
    if (offset >= uint64_t(array->length) * sizeof(RValue) || offset % sizeof(RValue))
        return;
    ElementReference_Set(result, array, int32_t(offset / sizeof(RValue)));
}
