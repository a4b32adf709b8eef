// Names of a skeleton's parts appended to ds_lists, and a map per slot.
#include "Files/Animation/Attachment.h"
#include "Files/Animation/Skeleton.h"
#include "Files/Animation/SkeletonData.h"
#include "Files/Animation/SkeletonInstance.h"
#include "Files/Animation/SkeletonQueries.h"
#include "Files/Animation/SkeletonSprite.h"
#include "Files/Animation/Skin.h"
#include "Files/Animation/Slot.h"
#include "Files/Support/DS/Support_DS.h"
#include "Files/Support/DS/Support_DSList.h"
#include "Files/Support/DS/Support_DSMap.h"

namespace {

constexpr const char* kNoAttachment = "(none)";

const SkeletonData* DataOf(const SkeletonSprite* sprite)
{
    // Lets the list functions take a null sprite: it becomes null data, for which nothing is
    // appended.
    return sprite ? sprite->data : nullptr;
}

void AddName(CDS_List* list, const char* name)
{
    RValue value;
    RValue_SetUndefined(&value);
    // A null name is added as an empty text and not skipped, so the appended entries keep step
    // with the data's indices.
    RValue_SetString(&value, name ? name : "");
    list->Add(&value);
    RValue_Free(&value);
}

// Appends each name that `name` gives for 0 to count - 1.
template <typename Name>
void ListNames(const SkeletonData* data, int32_t index, int32_t count, Name name)
{
    // Taken before the list is looked up and held until the last name is added, so no other user
    // of the mutex can destroy the list in between.
    DsMutexGuard lock;
    CDS_List* list = DS_List(index);
    if (!list || !data)
        return;
    for (int32_t i = 0; i < count; ++i)
        AddName(list, name(i));
}

// A new map of the slot, owned by the list.
void AddSlotMap(CDS_List* list, const SlotData* slot, const char* attachment)
{
    // Three pairs follow, each a key, a number and a text; the leading count must match them. The
    // number is 0.0 throughout, as the values here are texts.
    const int32_t map = DsMap_CreateFromPairs(3, "name", 0.0, slot->name, "bone", 0.0, slot->boneData->name,
                                              "attachment", 0.0, attachment ? attachment : kNoAttachment);
    // A slot whose map could not be made is left out, so the list then has fewer entries than
    // there are slots.
    if (map < 0)
        return;
    DsList_AddNested(list, map, DS_MARK_MAP);
}

}  // namespace

void SkeletonSprite_ListAnimations(const SkeletonSprite* sprite, int32_t list)
{
    const SkeletonData* data = DataOf(sprite);
    // The count is worked out before ListNames tests the data, so null has to be handled here too.
    // The lambda is called only for indices below the count and so never reads null data.
    ListNames(data, list, data ? data->animationCount : 0, [data](int32_t i) { return data->animations[i]->name; });
}

void SkeletonSprite_ListBones(const SkeletonSprite* sprite, int32_t list)
{
    const SkeletonData* data = DataOf(sprite);
    ListNames(data, list, data ? data->boneCount : 0, [data](int32_t i) { return data->bones[i]->name; });
}

void SkeletonSprite_ListSkins(const SkeletonSprite* sprite, int32_t list)
{
    const SkeletonData* data = DataOf(sprite);
    ListNames(data, list, data ? data->skinCount : 0, [data](int32_t i) { return data->skins[i]->name; });
}

void SkeletonSprite_ListSlots(const SkeletonSprite* sprite, int32_t list)
{
    const SkeletonData* data = DataOf(sprite);
    ListNames(data, list, data ? data->slotCount : 0, [data](int32_t i) { return data->slots[i]->name; });
}

// Describes the setup state: the attachment names come from the slot data, not from a posed
// skeleton.
void SkeletonSprite_ListSlotData(const SkeletonSprite* sprite, int32_t index)
{
    const SkeletonData* data = DataOf(sprite);
    DsMutexGuard lock;
    CDS_List* list = DS_List(index);
    if (!list || !data)
        return;
    for (int32_t i = 0; i < data->slotCount; ++i)
        AddSlotMap(list, data->slots[i], data->slots[i]->attachmentName);
}

void SkeletonInstance_ListSlotData(const SkeletonInstance* record, int32_t index)
{
    // A record without a skeleton appends nothing.
    const Skeleton* skeleton = record->skeleton;
    DsMutexGuard lock;
    CDS_List* list = DS_List(index);
    if (!list || !skeleton)
        return;
    for (int32_t i = 0; i < skeleton->slotCount; ++i) {
        const Slot& slot = skeleton->slots[i];
        // Takes the attachment the slot holds now, which may differ from the setup one. An empty
        // slot passes null, which AddSlotMap turns into "(none)".
        AddSlotMap(list, slot.data, slot.attachment ? slot.attachment->name : nullptr);
    }
}
