/*
 * Turns numeric event types, subtypes and key codes into short text. Event_GetName picks the
 * wording by type and passes the number on to the lookup for that type, which searches a table or,
 * for many keys, formats the name. Table names and fixed texts are literals that stay valid;
 * formatted names sit in a static buffer, so a caller that needs two of them at once must copy the
 * first. Numbers without a name still get a text, which lets results go straight into a %s.
 */
#include "Files/Object/EventNames.h"
#include "Files/Object/Object.h"

#include <cstdio>

namespace {

struct NumberedName {
    int32_t number;
    const char* name;
};

// N is deduced from the array, so a table can gain entries with no count to keep in step. The
// search is linear and the first match wins; a number without an entry gives "<unknown>", not
// null.
template <int N>
const char* FindName(const NumberedName (&table)[N], int32_t number)
{
    for (const NumberedName& entry : table) {
        if (entry.number == number)
            return entry.name;
    }
    return "<unknown>";
}

// Holds only the keys that Key_GetName does not format itself. An entry added here for a digit, a
// letter, a keypad digit or F1 to F12 would not be reached, because those ranges return before the
// table is searched.
constexpr NumberedName kKeyNames[] = {
    {0, "<no key>"},   {1, "<any key>"},    {8, "<Backspace>"}, {9, "<Tab>"},      {13, "<Enter>"},
    {16, "<Shift>"},   {17, "<Ctrl>"},      {18, "<Alt>"},      {27, "<Escape>"},  {32, "<Space>"},
    {33, "<Page Up>"}, {34, "<Page Down>"}, {35, "<End>"},      {36, "<Home>"},    {37, "<Left>"},
    {38, "<Up>"},      {39, "<Right>"},     {40, "<Down>"},     {45, "<Insert>"},  {46, "<Delete>"},
    {106, "Keypad *"}, {107, "Keypad +"},   {109, "Keypad -"},  {110, "Keypad ."}, {111, "Keypad /"},
};

// The numbers have gaps, such as 12 to 15 and 20, so the table is searched by number and must not
// be indexed by position.
constexpr NumberedName kMouseEventNames[] = {
    {0, "Left Button"},           {1, "Right Button"},         {2, "Middle Button"},        {3, "No Button"},
    {4, "Left Pressed"},          {5, "Right Pressed"},        {6, "Middle Pressed"},       {7, "Left Released"},
    {8, "Right Released"},        {9, "Middle Released"},      {10, "Mouse Enter"},         {11, "Mouse Leave"},
    {16, "Joystick 1 Left"},      {17, "Joystick 1 Right"},    {18, "Joystick 1 Up"},       {19, "Joystick 1 Down"},
    {21, "Joystick 1 Button 1"},  {22, "Joystick 1 Button 2"}, {23, "Joystick 1 Button 3"}, {24, "Joystick 1 Button 4"},
    {25, "Joystick 1 Button 5"},  {26, "Joystick 1 Button 6"}, {27, "Joystick 1 Button 7"}, {28, "Joystick 1 Button 8"},
    {31, "Joystick 2 Left"},      {32, "Joystick 2 Right"},    {33, "Joystick 2 Up"},       {34, "Joystick 2 Down"},
    {36, "Joystick 2 Button 1"},  {37, "Joystick 2 Button 2"}, {38, "Joystick 2 Button 3"}, {39, "Joystick 2 Button 4"},
    {40, "Joystick 2 Button 5"},  {41, "Joystick 2 Button 6"}, {42, "Joystick 2 Button 7"}, {43, "Joystick 2 Button 8"},
    {50, "Glob Left Button"},     {51, "Glob Right Button"},   {52, "Glob Middle Button"},  {53, "Glob Left Pressed"},
    {54, "Glob Right Pressed"},   {55, "Glob Middle Pressed"}, {56, "Glob Left Released"},  {57, "Glob Right Released"},
    {58, "Glob Middle Released"}, {60, "Mouse Wheel Up"},      {61, "Mouse Wheel Down"},
};

// Event_GetName looks here for numbers up to 59. The table ends at 58, so 59 comes out as "Other
// Event: <unknown>".
constexpr NumberedName kOtherEventNames[] = {
    {0, "Outside Room"},     {1, "Intersect Boundary"}, {2, "Game Start"},       {3, "Game End"},
    {4, "Room Start"},       {5, "Room End"},           {6, "No More Lives"},    {7, "Animation End"},
    {8, "End Of Path"},      {9, "No More Health"},     {10, "User Defined 0"},  {11, "User Defined 1"},
    {12, "User Defined 2"},  {13, "User Defined 3"},    {14, "User Defined 4"},  {15, "User Defined 5"},
    {16, "User Defined 6"},  {17, "User Defined 7"},    {18, "User Defined 8"},  {19, "User Defined 9"},
    {20, "User Defined 10"}, {21, "User Defined 11"},   {22, "User Defined 12"}, {23, "User Defined 13"},
    {24, "User Defined 14"}, {25, "User Defined 15"},   {30, "Close Button"},    {40, "Outside View 0"},
    {41, "Outside View 1"},  {42, "Outside View 2"},    {43, "Outside View 3"},  {44, "Outside View 4"},
    {45, "Outside View 5"},  {46, "Outside View 6"},    {47, "Outside View 7"},  {50, "Boundary View 0"},
    {51, "Boundary View 1"}, {52, "Boundary View 2"},   {53, "Boundary View 3"}, {54, "Boundary View 4"},
    {55, "Boundary View 5"}, {56, "Boundary View 6"},   {57, "Boundary View 7"}, {58, "Animation Update"},
};

// These share event type 7 with the table above and start at 60, where Event_GetName switches
// over. An entry below 60 would not be found through it.
constexpr NumberedName kAsyncEventNames[] = {
    {60, "Image Loaded"}, {61, "Sound Loaded"},    {62, "HTTP"},           {63, "Dialog"},
    {67, "Cloud"},        {68, "Networking"},      {70, "Social"},         {71, "Push"},
    {72, "Save-Load"},    {73, "Audio Recording"}, {74, "Audio Playback"}, {75, "System Event"},
};

}  // namespace

const char* Key_GetName(int32_t key)
{
    static char s_name[64];
    // Codes of digits and capital letters equal their ASCII characters, so the code itself is
    // printed: 65 gives "A-key" and 48 gives "0-key".
    if ((key >= 48 && key <= 57) || (key >= 65 && key <= 90)) {
        snprintf(s_name, sizeof(s_name), "%c-key", char(key));
        return s_name;
    }
    // Keypad digits follow one another from 96, so 96 gives "Keypad-0" and 105 gives "Keypad-9".
    if (key >= 96 && key <= 105) {
        snprintf(s_name, sizeof(s_name), "Keypad-%d", key - 96);
        return s_name;
    }
    // Function keys count from 1, hence 111 and not 112: 112 gives "F1" and 123 gives "F12".
    if (key >= 112 && key <= 123) {
        snprintf(s_name, sizeof(s_name), "F%d", key - 111);
        return s_name;
    }
    return FindName(kKeyNames, key);
}

const char* MouseEvent_GetName(int32_t number)
{
    return FindName(kMouseEventNames, number);
}

const char* OtherEvent_GetName(int32_t number)
{
    return FindName(kOtherEventNames, number);
}

const char* AsyncEvent_GetName(int32_t number)
{
    return FindName(kAsyncEventNames, number);
}

const char* Event_GetName(int32_t type, int32_t number)
{
    // Must stay separate from the buffer in Key_GetName: the key cases read that one as a %s
    // argument while writing this one, and snprintf does not allow its source and target to
    // overlap. Longer text is cut to 511 characters.
    static char s_name[512];
    switch (type) {
    case 0:
        return "Create Event";
    case 1:
        return "Destroy Event";
    case 2:
        snprintf(s_name, sizeof(s_name), "Alarm Event for alarm %d", number);
        return s_name;
    case 3:
        snprintf(s_name, sizeof(s_name), " Step Event%d", number);
        return s_name;
    case 4:
        snprintf(s_name, sizeof(s_name), " Step Event%s", Object_GetName(number));
        return s_name;
    case 5:
        snprintf(s_name, sizeof(s_name), "Keyboard Event for %s Key", Key_GetName(number));
        return s_name;
    case 6:
        snprintf(s_name, sizeof(s_name), "Mouse Event for %s", MouseEvent_GetName(number));
        return s_name;
    case 7:
        // Type 7 covers two tables, split by number: 62 gives "Async Event: HTTP", 10 gives "Other
        // Event: User Defined 0".
        if (number > 59)
            snprintf(s_name, sizeof(s_name), "Async Event: %s", AsyncEvent_GetName(number));
        else
            snprintf(s_name, sizeof(s_name), "Other Event: %s", OtherEvent_GetName(number));
        return s_name;
    case 8:
        return "Draw Event";
    case 9:
        snprintf(s_name, sizeof(s_name), "Key Press Event for %s Key", Key_GetName(number));
        return s_name;
    case 10:
        snprintf(s_name, sizeof(s_name), "Key Release Event for %s Key", Key_GetName(number));
        return s_name;
    case 14:
        return "PreCreate Event";
    // Also takes negative types, such as the codes for no event and for room creation, so the
    // result is never null.
    default:
        return "<Unknown Event>";
    }
}
