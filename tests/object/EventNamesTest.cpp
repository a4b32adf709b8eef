/*
 * Checks the lookups that turn event numbers into readable names: keys, mouse, other and async
 * events, and at last the whole title of an event from its type and number. The first four tests
 * hand the lookup itself to one helper, which calls it for each number and compares the text. The
 * numbers are chosen at the ends of each range and just outside it, so a shifted bound or table
 * shows up. The last test covers how the type selects a lookup and how its result is put into a
 * title.
 */
#include <gtest/gtest.h>

#include <string>

#include "Files/Object/EventNames.h"

namespace {

struct NameCase {
    int32_t number;
    const char* name;
};

// Takes the lookup as a plain function pointer, so a lookup must keep this signature to be tested
// here. Each text is compared before the next call.
void ExpectNames(const char* (*function)(int32_t), std::initializer_list<NameCase> cases)
{
    // A mismatch does not stop the loop, so one run reports every wrong number.
    for (const NameCase& c : cases)
        EXPECT_STREQ(function(c.number), c.name) << "number " << c.number;
}

TEST(EventNames, KeyNames)
{
    // Digits run from 48 to 57 and letters from 65 to 90; their neighbours 47, 58, 64 and 91 must
    // be unknown. 108 is a hole between the keypad keys 107 and 109, so that block cannot be
    // treated as one unbroken range.
    ExpectNames(Key_GetName,
                {{0, "<no key>"},   {1, "<any key>"},    {8, "<Backspace>"}, {9, "<Tab>"},       {13, "<Enter>"},
                 {16, "<Shift>"},   {17, "<Ctrl>"},      {18, "<Alt>"},      {27, "<Escape>"},   {32, "<Space>"},
                 {33, "<Page Up>"}, {34, "<Page Down>"}, {35, "<End>"},      {36, "<Home>"},     {37, "<Left>"},
                 {38, "<Up>"},      {39, "<Right>"},     {40, "<Down>"},     {45, "<Insert>"},   {46, "<Delete>"},
                 {48, "0-key"},     {57, "9-key"},       {65, "A-key"},      {90, "Z-key"},      {96, "Keypad-0"},
                 {105, "Keypad-9"}, {106, "Keypad *"},   {107, "Keypad +"},  {109, "Keypad -"},  {110, "Keypad ."},
                 {111, "Keypad /"}, {112, "F1"},         {123, "F12"},       {2, "<unknown>"},   {47, "<unknown>"},
                 {58, "<unknown>"}, {64, "<unknown>"},   {91, "<unknown>"},  {108, "<unknown>"}, {124, "<unknown>"},
                 {-1, "<unknown>"}});
}

TEST(EventNames, MouseEventNames)
{
    // The second joystick repeats the first 15 numbers higher: 16 becomes 31, 21 becomes 36 and 28
    // becomes 43. The unused number between directions and buttons moves along, from 20 to 35.
    ExpectNames(MouseEvent_GetName,
                {{0, "Left Button"},
                 {3, "No Button"},
                 {9, "Middle Released"},
                 {10, "Mouse Enter"},
                 {11, "Mouse Leave"},
                 {12, "<unknown>"},
                 {16, "Joystick 1 Left"},
                 {19, "Joystick 1 Down"},
                 {20, "<unknown>"},
                 {21, "Joystick 1 Button 1"},
                 {28, "Joystick 1 Button 8"},
                 {29, "<unknown>"},
                 {31, "Joystick 2 Left"},
                 {34, "Joystick 2 Down"},
                 {35, "<unknown>"},
                 {36, "Joystick 2 Button 1"},
                 {43, "Joystick 2 Button 8"},
                 {44, "<unknown>"},
                 {50, "Glob Left Button"},
                 {55, "Glob Middle Pressed"},
                 {58, "Glob Middle Released"},
                 {59, "<unknown>"},
                 {60, "Mouse Wheel Up"},
                 {61, "Mouse Wheel Down"},
                 {62, "<unknown>"}});
}

TEST(EventNames, OtherEventNames)
{
    // Numbered names count from the start of their range: 25 is User Defined 25 - 10 = 15, and 47
    // is Outside View 47 - 40 = 7. 58 directly follows the last boundary view but has a name of
    // its own.
    ExpectNames(OtherEvent_GetName,
                {{0, "Outside Room"}, {1, "Intersect Boundary"}, {2, "Game Start"},       {3, "Game End"},
                 {4, "Room Start"},   {5, "Room End"},           {6, "No More Lives"},    {7, "Animation End"},
                 {8, "End Of Path"},  {9, "No More Health"},     {10, "User Defined 0"},  {25, "User Defined 15"},
                 {26, "<unknown>"},   {30, "Close Button"},      {40, "Outside View 0"},  {47, "Outside View 7"},
                 {48, "<unknown>"},   {50, "Boundary View 0"},   {57, "Boundary View 7"}, {58, "Animation Update"},
                 {59, "<unknown>"}});
}

TEST(EventNames, AsyncEventNames)
{
    // The names start at 60 with gaps at 64 and 69, so a name's place in the list is not simply
    // its number less 60.
    ExpectNames(AsyncEvent_GetName,
                {{60, "Image Loaded"},
                 {61, "Sound Loaded"},
                 {62, "HTTP"},
                 {63, "Dialog"},
                 {64, "<unknown>"},
                 {67, "Cloud"},
                 {68, "Networking"},
                 {69, "<unknown>"},
                 {70, "Social"},
                 {71, "Push"},
                 {72, "Save-Load"},
                 {73, "Audio Recording"},
                 {74, "Audio Playback"},
                 {75, "System Event"},
                 {76, "<unknown>"}});
}

TEST(EventNames, EventNamesByTypeAndNumber)
{
    // NameCase has no type, so this test brings its own row.
    struct Case {
        int32_t type;
        int32_t number;
        const char* name;
    };
    // Type 7 is split by number: 10 and 59 go to the other events, the latter without finding a
    // name, while 62 goes to the async events. A valid type may follow an unknown one, as 14 does
    // after 11, and a negative type must also end in the unknown title.
    const Case cases[] = {
        {0, 0, "Create Event"},
        {1, 0, "Destroy Event"},
        {2, 11, "Alarm Event for alarm 11"},
        {3, 1, " Step Event1"},
        {4, 5, " Step Event<undefined>"},
        {5, 37, "Keyboard Event for <Left> Key"},
        {6, 4, "Mouse Event for Left Pressed"},
        {7, 59, "Other Event: <unknown>"},
        {7, 10, "Other Event: User Defined 0"},
        {7, 62, "Async Event: HTTP"},
        {8, 64, "Draw Event"},
        {9, 65, "Key Press Event for A-key Key"},
        {10, 112, "Key Release Event for F1 Key"},
        {14, 0, "PreCreate Event"},
        {11, 0, "<Unknown Event>"},
        {-1, 0, "<Unknown Event>"},
    };
    for (const Case& c : cases)
        EXPECT_STREQ(Event_GetName(c.type, c.number), c.name) << "type " << c.type << " number " << c.number;
}

}  // namespace
