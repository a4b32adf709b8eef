// Score, lives and health with their caption switches and texts, and the
// cursor sprite.
#include "Files/Object/Event_Dispatch.h"
#include "Files/Variable/Variable_GameState.h"
#include "Files/Variable/Variable_Rows.h"

namespace {

// Passed with EVENT_OTHER when a write takes lives from above zero to below one.
constexpr int32_t kNoMoreLives = 6;
constexpr int32_t kNoMoreHealth = 9;

// The field is a template argument because a table row holds a plain function pointer and has no
// place to say which field it serves. The object and array index are ignored, so score reads the
// same from every instance.
template <int32_t GameState::*Field>
bool Variable_GetStateInt(VXObjectBase*, int32_t, RValue* out)
{
    RValue_SetReal(out, g_GameState.*Field);
    return true;
}

template <int32_t GameState::*Field>
bool Variable_SetStateInt(VXObjectBase*, int32_t, const RValue* value)
{
    g_GameState.*Field = Variable_Round(Variable_Real(value));
    return true;
}

// Running out of lives tells every instance once.
bool Variable_Set_lives(VXObjectBase*, int32_t, const RValue* value)
{
    // The old value is kept because the event belongs to the crossing, not to the state. Going
    // from 1 to 0 raises it, going from 0 to -1 does not, and neither does writing 0 over the
    // starting value of -1.
    const int32_t before = g_GameState.lives;
    g_GameState.lives = Variable_Round(Variable_Real(value));
    // The new count is stored before the event goes out, so a handler reads it. Nothing is written
    // afterwards, so a handler that sets lives back to 3 keeps its 3.
    if (before > 0 && g_GameState.lives < 1)
        PerformEventForAll(EVENT_OTHER, kNoMoreLives);
    return true;
}

bool Variable_Get_health(VXObjectBase*, int32_t, RValue* out)
{
    RValue_SetReal(out, g_GameState.health);
    return true;
}

bool Variable_Set_health(VXObjectBase*, int32_t, const RValue* value)
{
    const double before = g_GameState.health;
    g_GameState.health = Variable_Real(value);
    // Health is not rounded as lives is: a health of 0.4 is still above zero and raises nothing,
    // and the next write of 0 or less does. The store comes before the event here too, so a
    // handler may refill health.
    if (before > 0.0 && g_GameState.health <= 0.0)
        PerformEventForAll(EVENT_OTHER, kNoMoreHealth);
    return true;
}

template <bool GameState::*Field>
bool Variable_GetStateFlag(VXObjectBase*, int32_t, RValue* out)
{
    RValue_SetReal(out, g_GameState.*Field ? 1.0 : 0.0);
    return true;
}

template <bool GameState::*Field>
bool Variable_SetStateFlag(VXObjectBase*, int32_t, const RValue* value)
{
    g_GameState.*Field = Variable_RoundedFlag(Variable_Real(value));
    return true;
}

bool Variable_Set_show_score(VXObjectBase* self, int32_t arrayIndex, const RValue* value)
{
    // Set on every write, even one that stores the value already there, so a default of true can
    // be told from a true the game wrote. Variable_InitGameState resets it with the rest of the
    // state.
    g_GameState.showScoreSet = true;
    return Variable_SetStateFlag<&GameState::showScore>(self, arrayIndex, value);
}

template <RefString* GameState::*Field>
bool Variable_GetCaption(VXObjectBase*, int32_t, RValue* out)
{
    const RefString* caption = g_GameState.*Field;
    // A missing caption, or a record without text, reads as an empty string, so script code gets a
    // string in either case.
    RValue_SetString(out, caption && caption->text ? caption->text : "");
    return true;
}

// The caption shares the string's record; a value that is no string clears it.
template <RefString* GameState::*Field>
bool Variable_SetCaption(VXObjectBase*, int32_t, const RValue* value)
{
    RefString* text = RValue_Kind(value) == VALUE_STRING ? value->str : nullptr;
    // The new reference is taken before the old one is dropped. If the value carries the very
    // record already stored, releasing first could destroy it before it is stored again.
    if (text)
        RefString_AddRef(text);
    if (g_GameState.*Field)
        RefString_Release(g_GameState.*Field);
    g_GameState.*Field = text;
    return true;
}

template <int32_t GameState::*Field>
constexpr BuiltinVariableRow StateIntRow(const char* name)
{
    return {name, Variable_GetStateInt<Field>, Variable_SetStateInt<Field>};
}

template <RefString* GameState::*Field>
constexpr BuiltinVariableRow CaptionRow(const char* name)
{
    return {name, Variable_GetCaption<Field>, Variable_SetCaption<Field>};
}

// Lives, health and show_score have setters of their own because their writes do more than store;
// the other rows use the plain templates.
constexpr BuiltinVariableRow kVariableGameScoreRows[] = {
    StateIntRow<&GameState::score>("score"),
    {"lives", Variable_GetStateInt<&GameState::lives>, Variable_Set_lives},
    {"health", Variable_Get_health, Variable_Set_health},
    {"show_score", Variable_GetStateFlag<&GameState::showScore>, Variable_Set_show_score},
    {"show_lives", Variable_GetStateFlag<&GameState::showLives>, Variable_SetStateFlag<&GameState::showLives>},
    {"show_health", Variable_GetStateFlag<&GameState::showHealth>, Variable_SetStateFlag<&GameState::showHealth>},
    CaptionRow<&GameState::captionScore>("caption_score"),
    CaptionRow<&GameState::captionLives>("caption_lives"),
    CaptionRow<&GameState::captionHealth>("caption_health"),
    StateIntRow<&GameState::cursorSprite>("cursor_sprite"),
};

}  // namespace

BuiltinVariableRows VariableRows_GameScore()
{
    return RowsOf(kVariableGameScoreRows);
}
