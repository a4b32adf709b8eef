// The high-score builtins on the runner's table of ten entries.
#include <cstdio>

#include "Files/Code/Arguments.h"
#include "Files/Code/Result.h"
#include "Files/Font/Text.h"
#include "Files/Function/Interaction/Interaction_Rows.h"
#include "Files/Run/Run_Score.h"

namespace {

// Passed both when drawing and when measuring, so that the measured width belongs to the text as
// drawn.
constexpr int32_t kHighScoreTextDefault = -1;

void F_HighScoreClear(RValue&, VXObjectBase*, VXObjectBase*, int, RValue*)
{
    HighScore_Clear();
}

void F_HighScoreAdd(RValue&, VXObjectBase*, VXObjectBase*, int, RValue* args)
{
    HighScore_Add(Arg_GetString(args, 0), Arg_GetInt32(args, 1));
}

// The place is handed on unchecked; what an unknown place gives is up to HighScore_GetValue.
void F_HighScoreValue(RValue& result, VXObjectBase*, VXObjectBase*, int, RValue* args)
{
    Result_SetReal(result, HighScore_GetValue(Arg_GetInt32(args, 0)));
}

void F_HighScoreName(RValue& result, VXObjectBase*, VXObjectBase*, int, RValue* args)
{
    Result_SetString(result, HighScore_GetName(Arg_GetInt32(args, 0)));
}

// Names at x1, scores ending at x2, one row every (y2 - y1) / 10 pixels.
void F_DrawHighScore(RValue&, VXObjectBase*, VXObjectBase*, int, RValue* args)
{
    const int32_t x1 = Arg_GetInt32(args, 0);
    const int32_t y1 = Arg_GetInt32(args, 1);
    const int32_t x2 = Arg_GetInt32(args, 2);
    const int32_t y2 = Arg_GetInt32(args, 3);
    // In 64 bits: corners at the ends of the range cannot overflow.
    const int64_t step = (int64_t(y2) - y1) / HIGHSCORE_ENTRIES;
    // Places count from 1. With y1 = 100 and y2 = 400 the step is 30, so the rows start at 100,
    // 130 and so on to 370, and none starts at y2.
    for (int32_t place = 1; place <= HIGHSCORE_ENTRIES; ++place) {
        const float y = float(y1 + (place - 1) * step);
        GR_Text_Draw(float(x1), y, HighScore_GetName(place), kHighScoreTextDefault, kHighScoreTextDefault);
        // The longest 32-bit number, -2147483648, takes 11 characters and a terminator, so 16
        // bytes are enough.
        char score[16];
        snprintf(score, sizeof(score), "%d", HighScore_GetValue(place));
        const int32_t width = GR_Text_Width(score, kHighScoreTextDefault);
        // Right-aligns the score by starting it one text width before x2: with x2 = 300 and a
        // width of 42 it starts at 258. The subtraction is done in 64 bits, like the step.
        GR_Text_Draw(float(int64_t(x2) - width), y, score, kHighScoreTextDefault, kHighScoreTextDefault);
    }
}

const BuiltinRow kInteractionHighScoreRows[] = {
    {"highscore_clear", F_HighScoreClear, 0, 0}, {"highscore_add", F_HighScoreAdd, 2, 0},
    {"highscore_value", F_HighScoreValue, 1, 0}, {"highscore_name", F_HighScoreName, 1, 0},
    {"draw_highscore", F_DrawHighScore, 4, 0},
};

}  // namespace

const std::span<const BuiltinRow> g_InteractionHighScoreRows = kInteractionHighScoreRows;
