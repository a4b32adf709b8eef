/*
 * Turns skeleton JSON text into a SkeletonData: ParseText builds a tree, then Read fills tables of
 * records from it. ReadTable walks an array and hands each element to a callback such as ReadBone,
 * which fills the record at the same index and registers its name. The tables are read in a fixed
 * order, because skins and animations look up names from the tables before them. A callback that
 * returns false stops the read, and Read disposes of the partly filled data. SkeletonJson holds
 * just the attachment loader and the last error, so one reader can serve many reads.
 */
#include "Files/Animation/SkeletonJson.h"

#include <cstring>
#include <initializer_list>

#include "Files/Animation/Attachment.h"
#include "Files/Animation/AttachmentLoader.h"
#include "Files/Animation/SkeletonData.h"
#include "Files/Animation/SkeletonJson_Values.h"
#include "Files/Animation/Skeleton_Error.h"
#include "Files/Animation/Skeleton_Memory.h"
#include "Files/Animation/Skeleton_NameIndex.h"
#include "Files/Animation/Skin.h"
#include "Files/Support/Json/Support_Json.h"

namespace {

// With no key and an index of -1 this adds nothing to a path, so an error about the text as a
// whole is reported under plain "skeleton".
constexpr JsonPlace kRoot = {nullptr, nullptr, -1};

using ReadOne = bool (*)(SkeletonJsonReader& reader, const json_value* value, const JsonPlace& place, int32_t index);

// The array under `key` into a table of records, one read each; the count is
// set at once, so that a failure part way frees what was read.
template <typename T>
bool ReadTable(SkeletonJsonReader& reader, const json_value* root, const char* key, T*** items, int32_t* count,
               ReadOne read)
{
    const JsonPlace place = kRoot.Key(key);
    json_value* array = nullptr;
    if (!SkeletonJson_Array(root, kRoot, key, &array))
        return false;
    const int32_t length = json_value_array_length(array);
    if (length == 0)
        return true;
    *items = SKELETON_NEW_ARRAY(T*, length);
    if (!*items)
        return SkeletonJson_Fail(place, "out of memory");
    *count = length;
    for (int32_t i = 0; i < length; ++i) {
        json_value* element = nullptr;
        // The element's place is a temporary that lives until the read returns, so a callback may
        // chain further places to it, as in bones[3].parent, but must not keep it.
        if (!SkeletonJson_Element(array, place, i, &element) || !read(reader, element, place.At(i), i))
            return false;
    }
    return true;
}

// A parent must stand earlier in the array, since the bones after this one are not read yet: in
// the order root, hand, arm, the hand cannot name arm. Parents therefore have lower indices than
// their children.
bool ReadBone(SkeletonJsonReader& reader, const json_value* value, const JsonPlace& place, int32_t index)
{
    SkeletonData* data = reader.data;
    // The record goes into the table at once, so that SkeletonData_Dispose in Read can reach it
    // whatever fails later.
    BoneData* bone = data->bones[index] = SKELETON_NEW(BoneData);
    const char* name = nullptr;
    const char* parent = nullptr;
    if (!bone)
        return SkeletonJson_Fail(place, "out of memory");
    if (!SkeletonJson_Name(value, place, &name) || !SkeletonJson_Text(value, place, "parent", &parent))
        return false;
    bone->index = index;
    bone->name = Skeleton_CopyText(name);
    if (!SkeletonJson_Register(data->boneNames, place, "bone", bone->name, index))
        return false;
    if (index == 0 && parent)
        return SkeletonJson_Fail(place.Key("parent"), "the first bone is the root and has no parent");
    if (index > 0 && !parent)
        return SkeletonJson_Fail(place.Key("parent"), "is missing: only the first bone is the root");
    if (parent) {
        bone->parent = SkeletonData_FindBone(data, parent);
        // The bone's own name is registered by now, so a bone that names itself would be found and
        // has to be refused separately.
        if (!bone->parent || bone->parent == bone)
            return SkeletonJson_Fail(place.Key("parent"), "no bone \"%s\" before this one", parent);
    }
    return SkeletonJson_Float(value, place, "length", 0.0f, &bone->length) &&
        SkeletonJson_Float(value, place, "x", 0.0f, &bone->x) &&
        SkeletonJson_Float(value, place, "y", 0.0f, &bone->y) &&
        SkeletonJson_Float(value, place, "rotation", 0.0f, &bone->rotation) &&
        SkeletonJson_Float(value, place, "scale_x", 1.0f, &bone->scaleX) &&
        SkeletonJson_Float(value, place, "scale_y", 1.0f, &bone->scaleY);
}

// Resolves the slot's bone to a pointer, so the bones must be read first. The attachment is kept
// only as a name, since the skins that hold attachments are read after the slots.
bool ReadSlot(SkeletonJsonReader& reader, const json_value* value, const JsonPlace& place, int32_t index)
{
    SkeletonData* data = reader.data;
    SlotData* slot = data->slots[index] = SKELETON_NEW(SlotData);
    const char* name = nullptr;
    const char* bone = nullptr;
    const char* attachment = nullptr;
    int32_t blend = 0;
    if (!slot)
        return SkeletonJson_Fail(place, "out of memory");
    if (!SkeletonJson_Name(value, place, &name) || !SkeletonJson_Text(value, place, "bone", &bone) ||
        !SkeletonJson_Text(value, place, "attachment", &attachment) ||
        !SkeletonJson_Int(value, place, "blend_mode", 0, &blend))
        return false;
    slot->index = index;
    slot->name = Skeleton_CopyText(name);
    slot->attachmentName = Skeleton_CopyText(attachment);
    if (!SkeletonJson_Register(data->slotNames, place, "slot", slot->name, index))
        return false;
    if (!bone)
        return SkeletonJson_Fail(place.Key("bone"), "is missing");
    slot->boneData = SkeletonData_FindBone(data, bone);
    if (!slot->boneData)
        return SkeletonJson_Fail(place.Key("bone"), "no bone \"%s\"", bone);
    if (blend < SKELETON_BLEND_NORMAL || blend > SKELETON_BLEND_SCREEN)
        return SkeletonJson_Fail(place.Key("blend_mode"), "must be 0, 1, 2 or 3");
    slot->blendMode = SkeletonBlendMode(blend);
    // One dark key is enough to switch the dark colour on; the channels not given then come from
    // kNoDarkColour.
    slot->hasDarkColour = SkeletonJson_HasAny(value, kDarkColourKeys);
    return SkeletonJson_Colour(value, place, kColourKeys, kSkeletonWhite, &slot->colour) &&
        SkeletonJson_Colour(value, place, kDarkColourKeys, kNoDarkColour, &slot->darkColour);
}

// {attachment name: attachment} of one slot.
bool ReadSlotAttachments(SkeletonJsonReader& reader, Skin* skin, const json_value* value, const JsonPlace& place,
                         int32_t slotIndex)
{
    for (const lh_entry* entry = json_value_get_object(value)->head; entry; entry = entry->next) {
        const char* name = static_cast<const char*>(entry->key);
        const JsonPlace at = place.Key(name);
        const auto* attachmentValue = static_cast<const json_value*>(entry->value);
        if (json_value_get_type(attachmentValue) != json_type_object)
            return SkeletonJson_Fail(at, "must be an object");
        Attachment* attachment = nullptr;
        if (!SkeletonJson_ReadAttachment(reader, attachmentValue, at, name, &attachment))
            return false;
        const bool kept = Skin_SetAttachment(skin, slotIndex, name, attachment);
        // The local hold on the attachment ends here on both outcomes, which is why the result is
        // stored first and tested afterwards. The pointer must not be used below this line.
        Attachment_Dispose(attachment);
        if (!kept)
            return SkeletonJson_Fail(at, "out of memory");
    }
    return true;
}

// Slots are named by the keys of "attachments", so the slot table must be complete before a skin
// is read. If the first skin gives slot arm a glove, errors in it are reported under
// skins[0].attachments.arm.glove.
bool ReadSkin(SkeletonJsonReader& reader, const json_value* value, const JsonPlace& place, int32_t index)
{
    SkeletonData* data = reader.data;
    const char* name = nullptr;
    json_value* attachments = nullptr;
    if (!SkeletonJson_Name(value, place, &name) || !SkeletonJson_Object(value, place, "attachments", &attachments))
        return false;
    Skin* skin = data->skins[index] = Skin_Create(name);
    if (!skin)
        return SkeletonJson_Fail(place, "out of memory");
    if (!SkeletonJson_Register(data->skinNames, place, "skin", skin->name, index))
        return false;
    // Only an exact match counts. Register has already refused a second skin of the same name, so
    // defaultSkin is set at most once per read.
    if (strcmp(name, "default") == 0)
        data->defaultSkin = skin;
    if (!attachments)
        return true;
    const JsonPlace inSkin = place.Key("attachments");
    for (const lh_entry* entry = json_value_get_object(attachments)->head; entry; entry = entry->next) {
        const char* slotName = static_cast<const char*>(entry->key);
        const JsonPlace at = inSkin.Key(slotName);
        const auto* slotValue = static_cast<const json_value*>(entry->value);
        const int32_t slotIndex = SkeletonData_FindSlotIndex(data, slotName);
        if (slotIndex < 0)
            return SkeletonJson_Fail(at, "no slot \"%s\"", slotName);
        if (json_value_get_type(slotValue) != json_type_object)
            return SkeletonJson_Fail(at, "must be an object");
        if (!ReadSlotAttachments(reader, skin, slotValue, at, slotIndex))
            return false;
    }
    return true;
}

// The integer and float read here also serve as defaults for event keys in animations that leave
// them out, see ReadEventKey.
bool ReadEvent(SkeletonJsonReader& reader, const json_value* value, const JsonPlace& place, int32_t index)
{
    SkeletonEventData* event = reader.data->events[index] = SKELETON_NEW(SkeletonEventData);
    const char* name = nullptr;
    const char* text = nullptr;
    if (!event)
        return SkeletonJson_Fail(place, "out of memory");
    if (!SkeletonJson_Name(value, place, &name) || !SkeletonJson_Text(value, place, "string", &text))
        return false;
    event->name = Skeleton_CopyText(name);
    event->stringValue = Skeleton_CopyText(text);
    return SkeletonJson_Register(reader.data->eventNames, place, "event", event->name, index) &&
        SkeletonJson_Int(value, place, "integer", 0, &event->intValue) &&
        SkeletonJson_Float(value, place, "float", 0.0f, &event->floatValue);
}

bool MakeIndexes(SkeletonData* data)
{
    // A failure may leave some indexes made and others not; Read then disposes of the whole
    // SkeletonData, so nothing is undone here.
    for (NameIndex** index :
         {&data->boneNames, &data->slotNames, &data->skinNames, &data->eventNames, &data->animationNames}) {
        *index = NameIndex_Create();
        if (!*index)
            return false;
    }
    return true;
}

// The whole text as one object; null with the error written.
json_value* ParseText(const char* text, int32_t length)
{
    json_tokener* tokener = json_tokener_new();
    if (!tokener) {
        Skeleton_SetLastErrorText("skeleton: out of memory");
        return nullptr;
    }
    // A null text counts as empty whatever the length says, and fails below as a text that ends
    // early.
    json_value* root = json_tokener_parse_ex(tokener, text ? text : "", text ? length : 0);
    const int32_t error = json_tokener_get_error(tokener);
    json_tokener_free(tokener);
    if (error != json_tokener_success) {
        json_value_put(root);
        // json_tokener_continue means that the parser still wants input, as after a text cut off
        // inside an array.
        Skeleton_FormatLastError("skeleton JSON: %s",
                                 error == json_tokener_continue ? "the text ends early"
                                                                : json_tokener_error_text(error));
        return nullptr;
    }
    if (json_value_get_type(root) != json_type_object) {
        json_value_put(root);
        Skeleton_SetLastErrorText("skeleton JSON: the text must hold one object");
        return nullptr;
    }
    return root;
}

SkeletonData* Read(SkeletonJson* json, const json_value* root)
{
    SkeletonData* data = SKELETON_NEW(SkeletonData);
    if (!data || !MakeIndexes(data)) {
        SkeletonData_Dispose(data);
        Skeleton_SetLastErrorText("skeleton: out of memory");
        return nullptr;
    }
    SkeletonJsonReader reader{json->loader, data};
    // The order matters: slots look up bones, skins look up slots, and animations look up bones,
    // slots and events. The first step to fail stops the chain.
    if (ReadTable(reader, root, "bones", &data->bones, &data->boneCount, ReadBone) &&
        (data->boneCount > 0 || SkeletonJson_Fail(kRoot.Key("bones"), "a skeleton needs at least one bone")) &&
        ReadTable(reader, root, "slots", &data->slots, &data->slotCount, ReadSlot) &&
        ReadTable(reader, root, "skins", &data->skins, &data->skinCount, ReadSkin) &&
        ReadTable(reader, root, "events", &data->events, &data->eventCount, ReadEvent) &&
        ReadTable(reader, root, "animations", &data->animations, &data->animationCount, SkeletonJson_ReadAnimation))
        return data;
    SkeletonData_Dispose(data);
    return nullptr;
}

}  // namespace

SkeletonJson* SkeletonJson_Create(Atlas* atlas)
{
    // SkeletonJson_ReadData frees the error field on its very first call, so this relies on
    // SKELETON_NEW handing back cleared memory.
    SkeletonJson* json = SKELETON_NEW(SkeletonJson);
    if (!json)
        return nullptr;
    json->loader = AttachmentLoader_Create(atlas);
    if (!json->loader) {
        MemoryManager_Free(json);
        return nullptr;
    }
    return json;
}

// The caller owns the returned data. The JSON tree is released before the return, so nothing in
// the data may point into it; the readers copy names and texts for that reason.
SkeletonData* SkeletonJson_ReadData(SkeletonJson* json, const char* text, int32_t length)
{
    MemoryManager_Free(json->error);
    json->error = nullptr;
    json_value* root = ParseText(text, length);
    SkeletonData* data = root ? Read(json, root) : nullptr;
    json_value_put(root);
    // Copied so that this reader keeps its own text when a later failure elsewhere overwrites the
    // shared last error.
    if (!data)
        json->error = Skeleton_CopyText(Skeleton_LastErrorText());
    return data;
}

const char* SkeletonJson_GetError(const SkeletonJson* json)
{
    return json->error ? json->error : "";
}

void SkeletonJson_Dispose(SkeletonJson* json)
{
    if (!json)
        return;
    AttachmentLoader_Dispose(json->loader);
    MemoryManager_Free(json->error);
    MemoryManager_Free(json);
}
