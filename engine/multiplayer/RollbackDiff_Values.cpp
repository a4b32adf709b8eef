// The diff's comparers of script values, objects, variable maps, arrays and
// curves, and its four printers.
#include <cmath>
#include <cstring>

#include "Files/AnimCurve/AnimCurve.h"
#include "Files/Code/Value/Array.h"
#include "Files/Code/Value/Method.h"
#include "Files/Code/Value/ScriptRef.h"
#include "Files/Code/Variable/Variable_Names.h"
#include "Platform/Console.h"
#include "multiplayer/RollbackDiff.h"
#include "multiplayer/Rollback_Report.h"

namespace {

// Only the low half of an address goes into the printed lines: 0x7f0012345678 shows as 0x12345678.
// Two addresses that part only in the upper half print alike, so the number is a hint for the
// reader and not an identity.
uint32_t Low32(const void* address)
{
    return uint32_t(reinterpret_cast<uintptr_t>(address));
}

// Path "varMap" and a variable named x give "varMap.x". An id without a name still gets a segment,
// so the depth of the path stays right.
std::string Member(const std::string& path, int32_t id)
{
    const char* name = Variable_GetName(-1, id);
    return path + "." + (name ? name : "<unknown variable>");
}

// The opening carries the bracket and whatever stands before it: path "p" with ".points[" and 2
// gives "p.points[2]", with "[" it gives "p[2]".
std::string Indexed(const std::string& path, const char* opening, size_t index)
{
    return path + opening + std::to_string(index) + "]";
}

// Two kind words that differ; their payloads are not compared.
bool KindsDiffer(int32_t position, const char* objectName, const std::string& path, const RValue* a, const RValue* b)
{
    // The stored kind words are compared, not the results of RValue_Kind. Equal words are what
    // lets CompareByKind pick its case from the first value alone and read the same field of both.
    if (a->kind == b->kind)
        return false;
    g_pDebugConsole->Output("Instance %d (%s) diff in kind of rvalues of %s: %d %d\n", position, objectName,
                            path.c_str(), int32_t(a->kind), int32_t(b->kind));
    return true;
}

// The payloads of two values of the same kind.
void CompareByKind(RollbackDiff* diff, int32_t position, const char* objectName, const std::string& path,
                   const RValue* a, const RValue* b)
{
    const char* at = path.c_str();
    switch (RValue_Kind(a)) {
    case VALUE_REAL:
        // Both reals are narrowed to float first, so doubles that round to one float print
        // nothing: 1.0 and 1.0000000001 count as equal.
        RollbackDiff_ReportFloat(position, objectName, at, float(a->real), float(b->real));
        return;
    case VALUE_STRING: {
        // The printer needs two texts, so a missing one becomes "". A null text and an empty one
        // therefore count as equal.
        const char* textA = RValue_Text(a);
        const char* textB = RValue_Text(b);
        RollbackDiff_ReportString(position, objectName, at, textA ? textA : "", textB ? textB : "");
        return;
    }
    case VALUE_ARRAY:
        RollbackDiff_CompareArrays(diff, position, objectName, path, a->arr, b->arr);
        return;
    // These three are compared as raw 64-bit words and nothing is followed through them: a
    // reference is equal when its stored bits are.
    case VALUE_PTR:
    case VALUE_INT64:
    case VALUE_REF:
        RollbackDiff_ReportPayload(position, objectName, at, uint64_t(a->v64), uint64_t(b->v64));
        return;
    // The kind is the whole value here, and the caller has found the kinds equal.
    case VALUE_UNDEFINED:
    case VALUE_NULL:
        return;
    case VALUE_OBJECT:
        RollbackDiff_CompareObjects(diff, position, objectName, path, a->obj, b->obj);
        return;
    case VALUE_INT32:
        RollbackDiff_ReportInt(position, objectName, at, a->v32, b->v32);
        return;
    case VALUE_BOOL:
        // A bool is held in the real field, so it is cut to a whole number for the integer
        // printer: 1.0 prints as 1.
        RollbackDiff_ReportInt(position, objectName, at, int32_t(a->real), int32_t(b->real));
        return;
    // Nothing is returned to the caller, so after the report the comparison goes on with the next
    // value.
    default:
        Rollback_Report("Type unknown");
        return;
    }
}

// The selves as method_get_self gives them: an instance's id, any other
// object itself. They are made here, so they take no part in the visited test.
void CompareSelves(RollbackDiff* diff, int32_t position, const char* objectName, const std::string& path,
                   const CScriptRef* a, const CScriptRef* b)
{
    RValue selfA;
    RValue selfB;
    // Both cells start as undefined, so the kind test and the frees below work on initialised
    // values.
    RValue_SetUndefined(&selfA);
    RValue_SetUndefined(&selfB);
    Method_GetSelf(a, selfA);
    Method_GetSelf(b, selfB);
    // This goes to CompareByKind directly because the two cells are locals: their stack addresses
    // come round again, and in the visited map a later self would look already seen. A struct
    // holding a method bound to itself still ends, as the struct's variable cells are entered on
    // the way.
    if (!KindsDiffer(position, objectName, path, &selfA, &selfB))
        CompareByKind(diff, position, objectName, path, &selfA, &selfB);
    // The selves are freed only now, since the comparison reads through them, and on both outcomes
    // of the kind test.
    RValue_Free(&selfA);
    RValue_Free(&selfB);
}

// Compares what an object keeps outside its variable map. The casts rely on both objects having
// the kind of the first, which RollbackDiff_CompareObjects checks before calling. Kinds without a
// case have nothing to compare here.
void CompareOwn(RollbackDiff* diff, int32_t position, const char* objectName, const std::string& path,
                const VXObjectBase* a, const VXObjectBase* b)
{
    switch (a->objectKind) {
    case OBJECT_KIND_METHOD:
        CompareSelves(diff, position, objectName, path, static_cast<const CScriptRef*>(a),
                      static_cast<const CScriptRef*>(b));
        return;
    case OBJECT_KIND_ANIMCURVE:
        RollbackDiff_CompareCurves(diff, position, objectName, path, static_cast<const CAnimCurve*>(a),
                                   static_cast<const CAnimCurve*>(b));
        return;
    case OBJECT_KIND_ANIMCURVE_CHANNEL:
        RollbackDiff_CompareChannels(diff, position, objectName, path, static_cast<const CAnimCurveChannel*>(a),
                                     static_cast<const CAnimCurveChannel*>(b));
        return;
    case OBJECT_KIND_ANIMCURVE_POINT:
        RollbackDiff_ComparePoints(diff, position, objectName, path, static_cast<const CCurvePoint*>(a),
                                   static_cast<const CCurvePoint*>(b));
        return;
    default:
        return;
    }
}

// The numbers are not counts: the side that still has entries gives the low half of the address of
// its next one, and the side that ran out gives 0.
void ReportElements(int32_t position, uint32_t a, uint32_t b)
{
    g_pDebugConsole->Output("Diff in number of hashmap elements [%d]: orig iter state: %u rollback iter state: %u\n",
                            position, a, b);
}

}  // namespace

void RollbackDiff_CompareValues(RollbackDiff* diff, int32_t position, const char* objectName, const std::string& path,
                                const RValue* a, const RValue* b)
{
    if (KindsDiffer(position, objectName, path, a, b))
        return;
    // One at a time: a cell reached from both sides counts as seen for the second.
    const bool seenA = diff->visited.Find(a) != nullptr;
    if (!seenA)
        diff->visited.Insert(a, true);
    const bool seenB = diff->visited.Find(b) != nullptr;
    if (!seenB)
        diff->visited.Insert(b, true);
    // This is what ends a cycle. The two cells have each been met before, though not necessarily
    // as a pair.
    if (seenA && seenB)
        return;
    // One side shares a cell where the other has a separate one. If two base variables hold the
    // same array of one element and the rollback side has two equal arrays, the second variable
    // finds the base element seen and the other new, and prints 1 and 0. The payloads are then
    // left alone.
    if (seenA || seenB) {
        g_pDebugConsole->Output(
            "Instance %d (%s) diff in graph structure: orig instance seen: %u rollback instance seens: %u\n", position,
            objectName, seenA ? 1u : 0u, seenB ? 1u : 0u);
        return;
    }
    CompareByKind(diff, position, objectName, path, a, b);
}

void RollbackDiff_CompareObjects(RollbackDiff* diff, int32_t position, const char* objectName, const std::string& path,
                                 const VXObjectBase* a, const VXObjectBase* b)
{
    if (!a && !b)
        return;
    // Two objects are compared by content, so differing addresses alone are no difference. The
    // addresses printed here only show which side is null, as 0.
    if (!a || !b) {
        g_pDebugConsole->Output("Instance %d (%s) diff in %s ojbs: %d %d\n", position, objectName, path.c_str(),
                                int32_t(a ? Low32(a) : 0), int32_t(b ? Low32(b) : 0));
        return;
    }
    // Past this test the two objects can be cast to the same type.
    if (a->objectKind != b->objectKind) {
        g_pDebugConsole->Output("Instance %d (%s) diff in %s kind: %u %u\n", position, objectName, path.c_str(),
                                uint32_t(a->objectKind), uint32_t(b->objectKind));
        return;
    }
    CompareOwn(diff, position, objectName, path, a, b);
    // Maps absent on both sides are equal. A map on one side only is reported even when it is
    // empty.
    if (a->members && b->members)
        RollbackDiff_CompareVariables(diff, position, objectName, path + ".varMap", a->members, b->members);
    else if (a->members || b->members)
        g_pDebugConsole->Output("Instance %d (%s) diff in %s obj varmaps: 0x%x 0x%x\n", position, objectName,
                                path.c_str(), a->members ? Low32(a->members) : 0u, b->members ? Low32(b->members) : 0u);
}

// Walks both maps in step, so the result depends on their iteration order. With base ids 3, 7 and
// rollback ids 3, 9 the values of 3 are compared, then 7 and 9 are reported as differing ids and
// the walk goes on.
void RollbackDiff_CompareVariables(RollbackDiff* diff, int32_t position, const char* objectName,
                                   const std::string& path, const MemberMap* a, const MemberMap* b)
{
    auto entryA = a->begin();
    auto entryB = b->begin();
    for (; entryA != a->end(); ++entryA, ++entryB) {
        // Tested before entryB is read, as the rollback map may be the shorter one. The surplus is
        // reported once, by its first entry.
        if (entryB == b->end()) {
            ReportElements(position, Low32(&*entryA), 0);
            return;
        }
        // The name is that of the base entry, also on the line that reports differing ids.
        const std::string member = Member(path, entryA->key);
        if (entryA->key == entryB->key)
            RollbackDiff_CompareValues(diff, position, objectName, member, entryA->value, entryB->value);
        else
            g_pDebugConsole->Output("Instance %d (%s) diff in variable ids %s: %d %d\n", position, objectName,
                                    member.c_str(), entryA->key, entryB->key);
    }
    if (entryB != b->end())
        ReportElements(position, 0, Low32(&*entryB));
}

void RollbackDiff_CompareArrays(RollbackDiff* diff, int32_t position, const char* objectName, const std::string& path,
                                const RefDynamicArrayOfRValue* a, const RefDynamicArrayOfRValue* b)
{
    if (!a && !b)
        return;
    if (!a || !b) {
        g_pDebugConsole->Output("Instance %d (%s) diff in %s arrays: %d %d\n", position, objectName, path.c_str(),
                                int32_t(a ? Low32(a) : 0), int32_t(b ? Low32(b) : 0));
        return;
    }
    // The loop below indexes both arrays by the length of the first, so it may run only when the
    // lengths are equal.
    if (a->length != b->length) {
        g_pDebugConsole->Output("Instance %d (%s) diff in %s array lengths: %d %d\n", position, objectName,
                                path.c_str(), a->length, b->length);
        return;
    }
    // The elements are entered in the visited map, the arrays are not: an array that holds itself
    // ends when its element cells come round again.
    for (int32_t i = 0; i < a->length; ++i)
        RollbackDiff_CompareValues(diff, position, objectName, Indexed(path, "[", size_t(i)), &a->items[i],
                                   &b->items[i]);
}

void RollbackDiff_CompareCurves(RollbackDiff* diff, int32_t position, const char* objectName, const std::string& path,
                                const CAnimCurve* a, const CAnimCurve* b)
{
    const char* at = path.c_str();
    RollbackDiff_ReportString(position, objectName, at, a->name ? a->name : "", b->name ? b->name : "");
    RollbackDiff_ReportInt(position, objectName, at, int32_t(a->channels.size()), int32_t(b->channels.size()));
    RollbackDiff_ReportInt(position, objectName, at, a->fromDataFile ? 1 : 0, b->fromDataFile ? 1 : 0);
    // The differing count has been printed above. Stopping here keeps the loop from indexing past
    // the shorter list.
    if (a->channels.size() != b->channels.size())
        return;
    // Channels are compared directly and not through RollbackDiff_CompareObjects, so only their
    // own fields are looked at, not their variable maps.
    for (size_t i = 0; i < a->channels.size(); ++i)
        RollbackDiff_CompareChannels(diff, position, objectName, Indexed(path, ".channels[", i), a->channels[i],
                                     b->channels[i]);
}

void RollbackDiff_CompareChannels(RollbackDiff* diff, int32_t position, const char* objectName, const std::string& path,
                                  const CAnimCurveChannel* a, const CAnimCurveChannel* b)
{
    const char* at = path.c_str();
    RollbackDiff_ReportString(position, objectName, at, a->name ? a->name : "", b->name ? b->name : "");
    // The type, the iterations and the point count print under one path, so a line shows the
    // values but not which of the three differed.
    RollbackDiff_ReportInt(position, objectName, at, a->type, b->type);
    RollbackDiff_ReportInt(position, objectName, at, a->iterations, b->iterations);
    RollbackDiff_ReportInt(position, objectName, at, int32_t(a->points.size()), int32_t(b->points.size()));
    if (a->points.size() != b->points.size())
        return;
    for (size_t i = 0; i < a->points.size(); ++i)
        RollbackDiff_ComparePoints(diff, position, objectName, Indexed(path, ".points[", i), a->points[i],
                                   b->points[i]);
}

// A point holds plain floats and no value cells, so the visited map is not needed. Each differing
// float prints its own line, under the same path.
void RollbackDiff_ComparePoints(RollbackDiff*, int32_t position, const char* objectName, const std::string& path,
                                const CCurvePoint* a, const CCurvePoint* b)
{
    const char* at = path.c_str();
    RollbackDiff_ReportFloat(position, objectName, at, a->posx, b->posx);
    RollbackDiff_ReportFloat(position, objectName, at, a->value, b->value);
    RollbackDiff_ReportFloat(position, objectName, at, a->inDx, b->inDx);
    RollbackDiff_ReportFloat(position, objectName, at, a->inDy, b->inDy);
    RollbackDiff_ReportFloat(position, objectName, at, a->outDx, b->outDx);
    RollbackDiff_ReportFloat(position, objectName, at, a->outDy, b->outDy);
}

void RollbackDiff_ReportString(int32_t position, const char* objectName, const char* path, const char* a, const char* b)
{
    // strcmp reads both texts, so neither may be null; the comparers above pass "" instead.
    if (strcmp(a, b) != 0)
        g_pDebugConsole->Output("Instance %d (%s) diff in %s: %s %s\n", position, objectName, path, a, b);
}

void RollbackDiff_ReportInt(int32_t position, const char* objectName, const char* path, int32_t a, int32_t b)
{
    if (a != b)
        g_pDebugConsole->Output("Instance %d (%s) diff in %s: %d %d\n", position, objectName, path, a, b);
}

void RollbackDiff_ReportFloat(int32_t position, const char* objectName, const char* path, float a, float b)
{
    // Two NaNs are reported as well, even when they have the same bits.
    if (std::isnan(a) || std::isnan(b) || a != b)
        g_pDebugConsole->Output("Instance %d (%s) diff in %s: %f %f\n", position, objectName, path, double(a),
                                double(b));
}

void RollbackDiff_ReportPayload(int32_t position, const char* objectName, const char* path, uint64_t a, uint64_t b)
{
    // All 64 bits are compared. Where unsigned long has 32 bits, only the low half is printed.
    if (a != b)
        g_pDebugConsole->Output("Instance %d (%s) diff in %s: %lu %lu\n", position, objectName, path,
                                static_cast<unsigned long>(a), static_cast<unsigned long>(b));
}
