/*
 * Implements the keyframe's channel map and its dealings with the garbage collector. Keys are
 * reported when a map is taken over and again while marking, but only the map is ever deleted
 * here.
 */
#include "Files/Sequence/Keyframe.h"

#include "Files/Code/GC/GC.h"

template <typename T>
Keyframe<T>::Keyframe() : Keyframe(nullptr)
{ }

template <typename T>
Keyframe<T>::Keyframe(ChannelMap* taken) : channels(taken ? taken : new ChannelMap(1))
{
    objectKind = OBJECT_KIND_KEYFRAME;
    Keyframe_SetupPrototype(this);
    for (const auto& entry : *channels)
        GC_WriteBarrier(this, entry.value);
}

template <typename T>
Keyframe<T>::~Keyframe()
{
    delete channels;
}

template <typename T>
bool Keyframe<T>::Mark(uint32_t* bitmap, int32_t bitmapSize)
{
    if (!VXObjectBase::Mark(bitmap, bitmapSize))
        return false;
    for (const auto& entry : *channels) {
        if (entry.value)
            GC_MarkGray(entry.value, false);
    }
    return true;
}

template <typename T>
void Keyframe<T>::RecomputeChangeStamp()
{
    // Read once before the loop, so that every key is folded against the stamp held at the start.
    const int32_t stamp = changeStamp;
    for (const auto& entry : *channels)
        SequenceBase_FoldChild(this, entry.value, stamp);
}

template <typename T>
T* Keyframe<T>::GetFirstKeyData() const
{
    const auto first = channels->begin();
    return first == channels->end() ? nullptr : first->value;
}

// The map must be neither null nor the one already held, since the old map is deleted first.
template <typename T>
void Keyframe<T>::TakeChannels(ChannelMap* map)
{
    delete channels;
    channels = map;
    for (const auto& entry : *channels)
        GC_WriteBarrier(this, entry.value);
}

// Defines the template for each listed key class; the header declares these instances extern, so
// other files rely on them.
#define SEQUENCE_KEYFRAME(T) template class Keyframe<T>;
SEQUENCE_KEY_CLASSES(SEQUENCE_KEYFRAME)
#undef SEQUENCE_KEYFRAME
