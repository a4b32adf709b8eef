// The animation-curve builtins: curves and their channels found by number,
// name or struct, evaluated, and made and destroyed at run time.
#include <cstring>

#include "Files/AnimCurve/AnimCurve.h"
#include "Files/AnimCurve/AnimCurveManager.h"
#include "Files/Function/Resource/Resource_ArgReaders.h"
#include "Files/Function/Resource/Resource_Rows.h"

namespace {

// A curve struct, else a curve number; null for none.
CAnimCurve* CurveArg(const RValue* args)
{
    // The argument's kind settles the path. A null object or a struct of another kind gives null
    // and is not tried again as a number, and the kind test is what makes the downcast valid.
    if (RValue_Kind(&args[0]) == VALUE_OBJECT)
        return static_cast<CAnimCurve*>(ObjectArgOfKind(args, 0, OBJECT_KIND_ANIMCURVE));
    return AnimCurveManager_GetCurve(Arg_GetInt32(args, 0));
}

// The position of the first channel with exactly that name, or -1.
int32_t ChannelIndexByName(const CAnimCurve* curve, const char* name)
{
    // strcmp needs two real strings, so a null name is answered as not found before the loop.
    if (!name)
        return -1;
    for (size_t i = 0; i < curve->channels.size(); ++i) {
        const CAnimCurveChannel* channel = curve->channels[i];
        // Channel slots and channel names may both be null, and such slots are skipped but still
        // counted in the position. The comparison is case-sensitive and the first match wins:
        // among "a", "b", "b", the name "b" gives 1.
        if (channel && channel->name && strcmp(channel->name, name) == 0)
            return int32_t(i);
    }
    return -1;
}

void F_AnimcurveGet(RValue& result, VXObjectBase*, VXObjectBase*, int argc, RValue* args)
{
    // The start value -1 is what a script sees after every early return below; only a curve that
    // was found replaces it.
    if (!ResourceArgs_Begin(result, -1.0, argc, 1, "animcurve_get() - requires a curve ID"))
        return;
    CAnimCurve* curve = CurveArg(args);
    if (!curve) {
        Error_Print("animcurve_get() - specified curve not valid");
        return;
    }
    Result_SetObject(result, curve);
}

void F_AnimcurveGetChannel(RValue& result, VXObjectBase*, VXObjectBase*, int argc, RValue* args)
{
    if (!ResourceArgs_Begin(result, -1.0, argc, 2, "animcurve_get_channel() - wrong number of arguments"))
        return;
    // A name is read as it is; a number is read before the curve is looked up.
    const bool byName = RValue_Kind(&args[1]) == VALUE_STRING;
    // For a name, -1 is just a placeholder: the name path returns before the index is used.
    const int32_t index = byName ? -1 : Arg_GetInt32(args, 1);
    const CAnimCurve* curve = CurveArg(args);
    if (!curve) {
        // A number that names no curve is silent; a struct of another kind is a mistake.
        if (RValue_Kind(&args[0]) == VALUE_OBJECT)
            Error_Print(
                "animcurve_get_channel() - invalid object specified as curve object (either null or wrong type)");
        return;
    }
    if (byName) {
        // A name that matches no channel leaves -1 without a report, whereas a bad index is
        // reported below.
        const int32_t named = ChannelIndexByName(curve, Arg_GetString(args, 1));
        if (named >= 0)
            Result_SetObject(result, curve->channels[size_t(named)]);
        return;
    }
    // The sign is tested first, so the cast sees only values from 0 up. With 3 channels, 0 to 2
    // pass and 3 is refused; a curve without channels refuses every index.
    if (index < 0 || size_t(index) >= curve->channels.size()) {
        Error_Print("animcurve_get_channel() - specified channel index out of range");
        return;
    }
    CAnimCurveChannel* channel = curve->channels[size_t(index)];
    // An index within range can still lead to an empty slot, so it is tested apart from the range.
    if (!channel) {
        Error_Print("animcurve_get_channel() - specified channel is invalid");
        return;
    }
    Result_SetObject(result, channel);
}

void F_AnimcurveGetChannelIndex(RValue& result, VXObjectBase*, VXObjectBase*, int argc, RValue* args)
{
    if (!ResourceArgs_Begin(result, -1.0, argc, 2, "animcurve_get_channel_index() - wrong number of arguments"))
        return;
    const CAnimCurve* curve = CurveArg(args);
    if (!curve) {
        Error_Print("animcurve_get() - specified curve not valid");
        return;
    }
    // The curve is checked before this, so when both arguments are wrong the curve is the one
    // reported. A number is not converted to a name.
    if (RValue_Kind(&args[1]) != VALUE_STRING) {
        Error_Print("animcurve_get_channel() - second parameter must be channel name");
        return;
    }
    // The position counts from 0 and can be passed to animcurve_get_channel as it is: the third
    // channel gives 2. An unknown name gives -1, the same as the start value, and is not reported.
    Result_SetReal(result, ChannelIndexByName(curve, Arg_GetString(args, 1)));
}

void F_AnimcurveChannelEvaluate(RValue& result, VXObjectBase*, VXObjectBase*, int argc, RValue* args)
{
    // This start value is 0 and not -1, so a failed evaluation reads as a curve value of zero.
    if (!ResourceArgs_Begin(result, 0.0, argc, 2, "animcurvechannel_evaluate() - wrong number of arguments"))
        return;
    // Channels have no number of their own here: only a channel struct is accepted, and a number
    // gives null.
    auto* channel = static_cast<CAnimCurveChannel*>(ObjectArgOfKind(args, 0, OBJECT_KIND_ANIMCURVE_CHANNEL));
    if (!channel) {
        Error_Print("animcurvechannel_evaluate() - first parameter is not valid animation curve channel");
        return;
    }
    Result_SetReal(result, channel->Evaluate(Arg_GetFloat(args, 1)));
}

void F_AnimcurveCreate(RValue& result, VXObjectBase*, VXObjectBase*, int, RValue*)
{
    // There are no arguments to count, so the failure value is set directly and not through
    // ResourceArgs_Begin.
    Result_SetReal(result, -1.0);
    CAnimCurve* curve = AnimCurveManager_Create();
    if (!curve) {
        Error_Print("animcurve_create() - could not create new curve");
        return;
    }
    Result_SetObject(result, curve);
}

void F_AnimcurveDestroy(RValue& result, VXObjectBase*, VXObjectBase*, int argc, RValue* args)
{
    if (!ResourceArgs_Begin(result, -1.0, argc, 1, "animcurve_destroy() - requires a curve ID or object"))
        return;
    CAnimCurve* curve = CurveArg(args);
    if (!curve) {
        Error_Print("animcurve_destroy() - specified curve not valid");
        return;
    }
    // Curves that came with the game's data are refused; only those made at run time go on to be
    // removed.
    if (curve->fromDataFile) {
        Error_Print("animcurve_destroy() - can't delete a curve created in the IDE");
        return;
    }
    // The result is still -1 at this point, so a script gets the same value whether or not the
    // curve was removed.
    AnimCurveManager_Remove(curve);
}

void F_AnimcurveExists(RValue& result, VXObjectBase*, VXObjectBase*, int argc, RValue* args)
{
    if (!ResourceArgs_Begin(result, -1.0, argc, 1, "animcurve_exists() - requires an animcurve ID or struct"))
        return;
    bool exists;
    // A script can still hold a curve struct after animcurve_destroy, so having the struct is no
    // proof. The manager is asked whether it contains that very object, while a number only needs
    // to be found.
    if (RValue_Kind(&args[0]) == VALUE_OBJECT)
        exists = AnimCurveManager_ContainsCurve(ObjectArgOfKind(args, 0, OBJECT_KIND_ANIMCURVE));
    else
        exists = AnimCurveManager_GetCurve(Arg_GetInt32(args, 0)) != nullptr;
    // Overwrites the start value, which leaves three answers: 1 for present, 0 for absent and -1
    // for a wrong argument count.
    Result_SetReal(result, exists ? 1.0 : 0.0);
}

void F_AnimcurveChannelNew(RValue& result, VXObjectBase*, VXObjectBase*, int, RValue*)
{
    // The new channel goes to the caller alone; no curve receives it here.
    Result_SetObject(result, new CAnimCurveChannel());
}

void F_AnimcurvePointNew(RValue& result, VXObjectBase*, VXObjectBase*, int, RValue*)
{
    // Like a new channel, the point is attached to nothing yet.
    Result_SetObject(result, new CCurvePoint());
}

}  // namespace

// animcurve_get to animcurve_channel_evaluate.
const BuiltinRow kResourceAnimCurveRows[] = {
    {"animcurve_get", F_AnimcurveGet, 1, 0},
    {"animcurve_get_channel", F_AnimcurveGetChannel, 2, 0},
    {"animcurve_get_channel_index", F_AnimcurveGetChannelIndex, 2, 0},
    {"animcurve_channel_evaluate", F_AnimcurveChannelEvaluate, 2, 0},
};
// These rows and the later table are separate spans, each with its own order. Moving a row within
// a table or between the two changes the index it is called by.
const std::span<const BuiltinRow> g_ResourceAnimCurveRows = kResourceAnimCurveRows;

// animcurve_create to animcurve_point_new.
const BuiltinRow kResourceAnimCurveTableRows[] = {
    {"animcurve_create", F_AnimcurveCreate, 0, 0},      {"animcurve_destroy", F_AnimcurveDestroy, 1, 0},
    {"animcurve_exists", F_AnimcurveExists, 1, 0},      {"animcurve_channel_new", F_AnimcurveChannelNew, 0, 0},
    {"animcurve_point_new", F_AnimcurvePointNew, 0, 0},
};
const std::span<const BuiltinRow> g_ResourceAnimCurveTableRows = kResourceAnimCurveTableRows;
