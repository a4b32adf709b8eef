// The colour key's colour and the evaluation node's matrix and colours are
// set from copies of the array's items: an item whose valueOf empties the
// array leaves the setter with what the array held when it began.
#include "Files/Sequence/TrackEvalNode.h"
#include "Files/Sequence/TrackKey.h"
#include "tests/sequence/SequenceTestSupport.h"
#include "tests/support/ConvertingStruct.h"

namespace {

class ArrayItemSetters : public SequenceTest { };

// The array of the numbers, its first item a struct whose valueOf empties
// the array and answers the first number.
struct EmptiedByItsFirstItem {
    explicit EmptiedByItsFirstItem(const std::vector<double>& numbers)
        : first("valueOf", [this, numbers] {
              Array_Resize(array.v.arr, 0);
              return Val(numbers[0]);
          })
    {
        array = NumberArray(numbers);
        Array_SetElement(&array.v, &static_cast<const Val&>(first).v, nullptr, 0);
    }

    ConvertingStruct first;
    Val array;
};

TEST_F(ArrayItemSetters, AnItemThatEmptiesTheArrayLeavesTheSetterTheItemsCopied)
{
    auto* key = new CColorTrackKey();
    EmptiedByItsFirstItem colour({1, 1, 0, 0});
    WriteMember(key, "colour", colour.array);
    EXPECT_EQ(key->colour, 0xFF0000FFu);
    EXPECT_EQ(colour.array.v.arr->length, 0);

    auto* node = new TrackEvalNode();
    node->track = new CSequenceGraphicTrack();
    std::vector<double> matrix(16);
    for (int32_t i = 0; i < 16; ++i)
        matrix[size_t(i)] = i + 1;
    EmptiedByItsFirstItem entries(matrix);
    WriteMember(node, "matrix", entries.array);
    EXPECT_EQ(NumbersOf(ReadMember(node, "matrix")), matrix);

    for (const char* member : {"colourmultiply", "colouradd"}) {
        SCOPED_TRACE(member);
        EmptiedByItsFirstItem components({0.5, 1, 0.25, 0});
        WriteMember(node, member, components.array);
        EXPECT_EQ(NumbersOf(ReadMember(node, member)), (std::vector<double>{0.5, 1, 0.25, 0}));
    }
    EXPECT_TRUE(errors->Messages().empty());
}

}  // namespace
