// A builtin family's rows in their registered order: compiled code calls
// rows by index, so the order is behaviour.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <span>

#include "Files/Code/Code_Function.h"

// One expected row: its name and argument count (-1 for any). A block of
// stub rows is one entry: its first name, its length, its last name and the
// name of a row whose body every row of the block calls; their counts are
// not checked.
struct FamilyRow {
    const char* name;
    int32_t argc = 0;
    int32_t length = 1;
    const char* last = nullptr;
    const char* bodyOf = nullptr;
};

constexpr FamilyRow StubRows(const char* first, int32_t length, const char* last, const char* bodyOf)
{
    return {first, 0, length, last, bodyOf};
}

// The number of registered rows the list covers.
inline int32_t FamilyLength(std::span<const FamilyRow> family)
{
    int32_t length = 0;
    for (const FamilyRow& row : family)
        length += row.length;
    return length;
}

// The entries of a list from the one named first to the one named last.
inline std::span<const FamilyRow> FamilyRun(std::span<const FamilyRow> family, const char* first, const char* last)
{
    size_t begin = 0;
    while (begin < family.size() && strcmp(family[begin].name, first) != 0)
        ++begin;
    size_t end = begin;
    while (end < family.size() && strcmp(family[end].name, last) != 0)
        ++end;
    return end < family.size() ? family.subspan(begin, end - begin + 1) : std::span<const FamilyRow>();
}

// Whether the rows registered from the list's first name on are the list's,
// in order, each with its count and a body; the message names the first row
// that differs.
inline testing::AssertionResult RegisteredInOrder(std::span<const FamilyRow> family)
{
    if (family.empty())
        return testing::AssertionFailure() << "no rows to look for";
    int32_t id = -1;
    if (!Function_Find(family.front().name, &id))
        return testing::AssertionFailure() << "no row named " << family.front().name;
    for (const FamilyRow& row : family) {
        if (id + row.length > g_FunctionCount)
            return testing::AssertionFailure() << "the table ends before " << row.name << " at row " << id;
        const RFunction& first = g_Functions[id];
        if (strcmp(first.name, row.name) != 0 || (row.length == 1 && first.argc != row.argc))
            return testing::AssertionFailure() << "row " << id << " is " << first.name << " (" << first.argc
                                               << "), not " << row.name << " (" << row.argc << ")";
        const RFunction& last = g_Functions[id + row.length - 1];
        if (row.last && strcmp(last.name, row.last) != 0)
            return testing::AssertionFailure()
                << "the block from " << row.name << " ends with " << last.name << ", not " << row.last;
        int32_t bodyId = -1;
        if (row.bodyOf && !Function_Find(row.bodyOf, &bodyId))
            return testing::AssertionFailure() << "no row named " << row.bodyOf;
        const BuiltinFunction body = bodyId >= 0 ? g_Functions[bodyId].function : nullptr;
        for (int32_t i = id; i < id + row.length; ++i) {
            if (!g_Functions[i].function || (body && g_Functions[i].function != body))
                return testing::AssertionFailure()
                    << "row " << i << " (" << g_Functions[i].name << ") has another body";
        }
        id += row.length;
    }
    return testing::AssertionSuccess();
}
