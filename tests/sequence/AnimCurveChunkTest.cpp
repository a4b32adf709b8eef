// Curves read from ACRV: names, channels and points as written, each curve
// in its slot and found by the asset lookup; a corrupt chunk ends the load
// with its message.
#include "Files/AnimCurve/AnimCurveManager.h"
#include "tests/sequence/SequenceTestSupport.h"

namespace {

using namespace lxdata;

using AnimCurveChunk = SequenceTest;

// Each body becomes an ACRV chunk of its own, so a game can carry several and the loader's
// handling of a second one can be tested.
std::vector<uint8_t> GameWithCurves(const std::vector<ChunkBody>& chunks)
{
    GameDataFile file = GameWith();
    for (const ChunkBody& chunk : chunks)
        file.Add("ACRV", chunk);
    file.AddStringTable();
    return file.Build();
}

TEST_F(AnimCurveChunk, CurvesAreReadAsWritten)
{
    Load(AnimCurvesGame());
    ASSERT_EQ(g_AnimCurveManager.count, 2);
    EXPECT_EQ(g_AnimCurveDataFileCount, 2);
    const CAnimCurve* bounce = AnimCurveManager_GetCurve(0);
    CAnimCurve* nameless = AnimCurveManager_GetCurve(1);
    EXPECT_STREQ(bounce->name, "ac_bounce");
    EXPECT_TRUE(bounce->fromDataFile);
    ASSERT_EQ(bounce->channels.size(), 1u);
    const CAnimCurveChannel* height = bounce->channels[0];
    EXPECT_STREQ(height->name, "height");
    EXPECT_EQ(height->type, ANIMCURVE_SMOOTH);
    EXPECT_EQ(height->iterations, 8);
    ASSERT_EQ(height->points.size(), 3u);
    EXPECT_EQ(height->points[1]->posx, 0.5f);
    EXPECT_EQ(height->points[1]->value, 40.0f);

    // The name is missing in the data, yet a script reads it as an empty text.
    EXPECT_EQ(Text(ReadMember(nameless, "name")), "");
    EXPECT_EQ(nameless->index, 1);
    ASSERT_EQ(nameless->channels.size(), 2u);
    EXPECT_EQ(nameless->channels[0]->name, nullptr);
    const CCurvePoint* eased = nameless->channels[1]->points[1];
    EXPECT_EQ(eased->inDx, -0.25f);
    EXPECT_EQ(eased->outDx, 0.0f);
    EXPECT_FLOAT_EQ(nameless->channels[0]->Evaluate(0.5f), 1.5f);
    EXPECT_FLOAT_EQ(nameless->channels[1]->Evaluate(1), 1);

    EXPECT_EQ(Number(Call("asset_get_index", {Str("ac_bounce")})), 0);
    EXPECT_EQ(Number(Call("asset_get_type", {Str("ac_bounce")})), 12);
    EXPECT_STREQ(AnimCurve_GetName(0), "ac_bounce");
}

TEST_F(AnimCurveChunk, ACurveKeepsTheSlotItWasGiven)
{
    AnimCurveDesc named;
    named.name = "ac_late";
    // The first chunk takes slots 0 and 1, so the only entry of the second lands in slot 2. The
    // manager then holds three curves, while g_AnimCurveDataFileCount has the 1 of the last chunk
    // read.
    Load(GameWithCurves({BuildAnimCurves({AnimCurveDesc{}, AnimCurveDesc{}}), BuildAnimCurves({named})}));
    ASSERT_EQ(g_AnimCurveManager.count, 3);
    const CAnimCurve* late = AnimCurveManager_GetCurve(2);
    EXPECT_EQ(late->index, 2) << "the slot, not the entry";
    EXPECT_EQ(AnimCurve_FindByName("ac_late"), 2);
    EXPECT_EQ(g_AnimCurveDataFileCount, 1);
}

ChunkBody NameOutsideTheFile()
{
    AnimCurveDesc curve;
    curve.name = "ac";
    ChunkBody body = BuildAnimCurves({curve});
    // The fixup for the name's text has to go, or building the file would write the real position
    // over the patched one. The patched 0x7FFFFFF0 is the 2147483632 in the expected message.
    std::erase_if(body.fixups, [](const Fixup& fixup) { return fixup.kind == Fixup::Kind::StringText; });
    body.PatchU32(12, 0x7FFFFFF0u);
    return body;
}

ChunkBody PointsRunningPast()
{
    AnimCurveChannelDesc channel;
    channel.points = {{0, 1}};
    // One point is written but the count claims 268435456, far more than the file has room for.
    channel.pointCount = 0x10000000u;
    return BuildAnimCurves({AnimCurveDesc{std::nullopt, {channel}}});
}

// The maker is a plain function pointer, which lets the table mix named functions with lambdas
// that capture nothing.
struct CorruptCase {
    const char* name;
    ChunkBody (*make)();
    const char* message;
};

// Each row damages one thing in an otherwise good chunk: an empty optional is written as a record
// offset of 0, a second argument to BuildAnimCurves replaces the true curve count, and the patch
// at 12 + 8 hits a field eight bytes into the first record. The names also become test names, so
// they must be unique and keep to letters, digits and underscores.
const CorruptCase kCorruptCases[] = {
    {"AnOffsetOf0",
     [] {
         return BuildAnimCurves({AnimCurveDesc{}, std::nullopt});
     },
     "(ACRV): curve 1: the record offset is 0"},
    {"ACountPastTheChunk", [] { return BuildAnimCurves({AnimCurveDesc{}}, 1000); },
     "(ACRV): curve records: 1000 entries run past the end of the chunk"},
    {"ANameOutsideTheFile", NameOutsideTheFile,
     "(ACRV): curve 0 name: text at 2147483632 does not end inside the file"},
    {"PointsRunningPast", PointsRunningPast, "(ACRV): curve 0 channel 0 points outside the file"},
    {"ChannelsRunningPast",
     [] {
         ChunkBody body = BuildAnimCurves({AnimCurveDesc{}});
         body.PatchU32(12 + 8, 0x08000000u);
         return body;
     },
     "(ACRV): curve 0 channels outside the file"},
};

class CorruptAnimCurves : public SequenceTest, public ::testing::WithParamInterface<CorruptCase> { };

TEST_P(CorruptAnimCurves, EndTheLoadWithTheirMessage)
{
    image = std::make_unique<LoadedImage>(GameWithCurves({GetParam().make()}));
    // In this fixture a load that ends throws LoadEnded, so the test goes on and can read the
    // error console.
    EXPECT_THROW(LoadImage(*image), LoadEnded);
    EXPECT_NE(consoles.error.Text().find(std::string("Corrupt game data ") + GetParam().message), std::string::npos)
        << consoles.error.Text();
}

INSTANTIATE_TEST_SUITE_P(Table, CorruptAnimCurves, ::testing::ValuesIn(kCorruptCases),
                         [](const auto& paramInfo) { return std::string(paramInfo.param.name); });

}  // namespace
