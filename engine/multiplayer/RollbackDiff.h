// The game-state diff, a debugging aid for determinism: two snapshots of one
// frame are decoded and every place where they part is printed on the debug
// console, field by field and variable by variable, under a path such as
// varMap.pos.varMap.x. The first value of a line is the base snapshot's (the
// frame as first run), the second the rollback snapshot's. Nothing in the
// game changes.
#pragma once

#include <cstdint>
#include <string>

#include "Files/Code/Value/VXObjectBase.h"

class CAnimCurve;
class CAnimCurveChannel;
class CCurvePoint;
class RefDynamicArrayOfRValue;

// One comparison: the value cells compared so far, by address, shared by
// both sides.
struct RollbackDiff {
    CHashMap<const RValue*, bool> visited{256};
};

void RollbackDiff_Compare(const uint8_t* base, int32_t baseSize, const uint8_t* rollback, int32_t rollbackSize);

// Every comparer names the place: the instance's position in the decoded
// list, its object's name and the path of the two values.
void RollbackDiff_CompareValues(RollbackDiff* diff, int32_t position, const char* objectName, const std::string& path,
                                const RValue* a, const RValue* b);
void RollbackDiff_CompareObjects(RollbackDiff* diff, int32_t position, const char* objectName, const std::string& path,
                                 const VXObjectBase* a, const VXObjectBase* b);
// Entries are paired by their position in the two maps, not by variable id.
void RollbackDiff_CompareVariables(RollbackDiff* diff, int32_t position, const char* objectName,
                                   const std::string& path, const MemberMap* a, const MemberMap* b);
void RollbackDiff_CompareArrays(RollbackDiff* diff, int32_t position, const char* objectName, const std::string& path,
                                const RefDynamicArrayOfRValue* a, const RefDynamicArrayOfRValue* b);
void RollbackDiff_CompareCurves(RollbackDiff* diff, int32_t position, const char* objectName, const std::string& path,
                                const CAnimCurve* a, const CAnimCurve* b);
void RollbackDiff_CompareChannels(RollbackDiff* diff, int32_t position, const char* objectName, const std::string& path,
                                  const CAnimCurveChannel* a, const CAnimCurveChannel* b);
void RollbackDiff_ComparePoints(RollbackDiff* diff, int32_t position, const char* objectName, const std::string& path,
                                const CCurvePoint* a, const CCurvePoint* b);

// Each prints one line when its two values differ. Floats differ when either
// is NaN or they compare unequal, so 0 and -0 are equal and NaN is never.
void RollbackDiff_ReportString(int32_t position, const char* objectName, const char* path, const char* a,
                               const char* b);
void RollbackDiff_ReportInt(int32_t position, const char* objectName, const char* path, int32_t a, int32_t b);
void RollbackDiff_ReportFloat(int32_t position, const char* objectName, const char* path, float a, float b);
void RollbackDiff_ReportPayload(int32_t position, const char* objectName, const char* path, uint64_t a, uint64_t b);
