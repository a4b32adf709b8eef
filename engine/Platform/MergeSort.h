// A stable merge sort that stays within its two blocks whatever the
// comparator answers: an inconsistent comparator (one calling a script, or
// one that orders NaN both ways) gives some order of the same items, never
// a read or write outside them. Items are moved as raw bytes.
#pragma once

#include <cstdint>
#include <cstring>

// less(a, b) true puts a before b. scratch holds count items. When less
// throws, items holds a permutation of what it held and the exception goes on.
template <typename T, typename Less>
void MergeSort(T* items, T* scratch, int64_t count, Less less)
{
    constexpr int64_t kRun = 16;
    // Insertion-sorted runs, then merges of doubling width between the two blocks.
    for (int64_t start = 0; start < count; start += kRun) {
        const int64_t end = start + kRun < count ? start + kRun : count;
        for (int64_t i = start + 1; i < end; ++i) {
            int64_t j = i;
            while (j > start && less(items[i], items[j - 1]))
                --j;
            if (j == i)
                continue;
            alignas(T) unsigned char held[sizeof(T)];
            memcpy(held, &items[i], sizeof(T));
            memmove(&items[j + 1], &items[j], sizeof(T) * size_t(i - j));
            memcpy(&items[j], held, sizeof(T));
        }
    }
    T* from = items;
    T* to = scratch;
    // A merge pass only writes into `to`: `from` always holds every item once.
    struct Restore {
        T* items;
        T* const* from;
        int64_t count;
        ~Restore()
        {
            if (*from != items)
                memcpy(items, *from, sizeof(T) * size_t(count));
        }
    } restore{items, &from, count};
    for (int64_t width = kRun; width < count; width *= 2) {
        for (int64_t left = 0; left < count; left += 2 * width) {
            const int64_t middle = left + width < count ? left + width : count;
            const int64_t right = middle + width < count ? middle + width : count;
            int64_t a = left;
            int64_t b = middle;
            int64_t out = left;
            while (a < middle && b < right)
                memcpy(&to[out++], less(from[b], from[a]) ? &from[b++] : &from[a++], sizeof(T));
            memcpy(&to[out], &from[a], sizeof(T) * size_t(middle - a));
            out += middle - a;
            memcpy(&to[out], &from[b], sizeof(T) * size_t(right - b));
        }
        T* swap = from;
        from = to;
        to = swap;
    }
}
