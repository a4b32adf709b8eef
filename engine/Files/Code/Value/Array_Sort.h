// Sorting an array object in place with one of three comparators.
#pragma once

#include "Files/Code/Value/Array.h"

struct ArraySortContext;
// Negative puts x before y.
using ArraySortCompare = int (*)(const RValue* x, const RValue* y, const ArraySortContext* context);

struct ArraySortContext {
    ArraySortCompare compare;
    // The callable and the call's self and other, for ArraySort_CompareByMethod.
    const RValue* method;
    VXObjectBase* self;
    VXObjectBase* other;
};

// RValue_Compare with the math epsilon, and its negation.
int ArraySort_CompareAscending(const RValue* x, const RValue* y, const ArraySortContext* context);
int ArraySort_CompareDescending(const RValue* x, const RValue* y, const ArraySortContext* context);
// Calls the method with the two elements; its result read as a 32-bit integer.
int ArraySort_CompareByMethod(const RValue* x, const RValue* y, const ArraySortContext* context);

// Sorts a snapshot of the elements (references held), so a comparator that
// throws leaves the array as it was and one that edits the array cannot
// move the elements under the sort; the sorted snapshot then replaces the
// array's contents. False when memory runs out.
bool Array_Sort(RefDynamicArrayOfRValue* array, const ArraySortContext& context);
