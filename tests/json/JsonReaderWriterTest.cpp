// The JSON component on its own: what the reader accepts and refuses with
// which error, and the exact text the writer gives back.
#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "Files/Support/Json/Support_Json.h"
#include "tests/json/JsonTestSupport.h"

namespace {

using namespace jsontest;

// The text read and written again, or "error N".
std::string RoundTrip(const std::string& text)
{
    // A failed parse returns before the value is touched, so the expected text of a case is either
    // written JSON or the error number alone.
    int32_t error = 0;
    json_value* value = json_tokener_parse(text.c_str(), &error);
    if (error != 0)
        return "error " + std::to_string(error);
    // Copied into a string before the put, so the result doesn't depend on the value staying
    // alive.
    std::string written = json_value_to_text(value);
    json_value_put(value);
    return written;
}

TEST_F(JsonTest, TheReaderAcceptsAndRefusesAsItsStateMachineSays)
{
    const struct {
        const char* text;
        const char* expected;
    } cases[] = {
        {"3.0", "3.0"},
        {"3", "3"},
        {"[1,2,]", "[ 1, 2 ]"},
        {"{\"a\":1,}", "{ \"a\": 1 }"},
        {"{'a':'b'}", "{ \"a\": \"b\" }"},
        {"/* c */ [1, // to the end\n 2 /**/]", "[ 1, 2 ]"},
        {"True", "true"},
        {"[NULL, FALSE]", "[ null, false ]"},
        {"[nUlL, tRuE, fAlSe]", "[ null, true, false ]"},
        {"{\"a\\u0000b\":1,\"k\\n\":'x\\/y'}", "{ \"a\": 1, \"k\\n\": \"x\\/y\" }"},
        {"true false", "true"},
        {"nullx", "null"},
        {"1-2", "1"},
        {"1.5.5", "1.5"},
        {"1E5", "100000.0"},
        {"1e5", "100000.0"},
        {"2147483648", "2147483648.0"},
        {"-2147483648", "-2147483648"},
        {"9007199254740993", "9007199254740992.0"},
        {"\"\\u00e9\\u00E9\"", "\"\xC3\xA9\xC3\xA9\""},
        {"\"a\\u0000b\"", "\"a\""},
        {"\"\\f\"", "\"\\u000c\""},
        {"\"\\ud83d\\ude00\"", "\"\xF0\x9F\x98\x80\""},
        {"{'\\uD83D\\uDE00':1}", "{ \"\xF0\x9F\x98\x80\": 1 }"},
        {"\"\\udbff\\udfff\"", "\"\xF4\x8F\xBF\xBF\""},
        {"\"\\ud83d\"", "\"\xEF\xBF\xBD\""},
        {"\"\\ude00x\"", "\"\xEF\xBF\xBDx\""},
        {"\"\\ud83dx\"", "\"\xEF\xBF\xBDx\""},
        {"\"\\ud83d\\n\"", "\"\xEF\xBF\xBD\\n\""},
        {"\"\\ud83d\\u0041\"",
         "\"\xEF\xBF\xBD"
         "A\""},
        {"\"\\ud83d\\ud83d\\ude00\"", "\"\xEF\xBF\xBD\xF0\x9F\x98\x80\""},
        {"\"\\ude00\\ud83d\"", "\"\xEF\xBF\xBD\xEF\xBF\xBD\""},
        {"\"\\ud83d\\x\"", "error 12"},
        {"\"\\ud83d\\ude0\"", "error 12"},
        {"\"\\ud83d", "error 3"},
        {"", "error 3"},
        {"  \n ", "error 3"},
        {"[1", "error 3"},
        {"\"open", "error 3"},
        {"[1 2]", "error 8"},
        {"[nullx]", "error 8"},
        {"[,1]", "error 4"},
        {"[1,,2]", "error 4"},
        {"{a:1}", "error 9"},
        {"{\"a\" 1}", "error 10"},
        {"{\"a\":1 \"b\":2}", "error 11"},
        {"NaN", "error 5"},
        {"infinity", "error 4"},
        {"tx", "error 6"},
        {"[tru]", "error 6"},
        {"[fals\xc3\xa9]", "error 6"},
        {"[nul1]", "error 5"},
        {"[t", "error 3"},
        {"[-]", "error 7"},
        {"\"\\x\"", "error 12"},
        {"'\\''", "error 12"},
        {"/x", "error 13"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(RoundTrip(c.text), c.expected) << c.text;
}

TEST_F(JsonTest, NumbersKeepTheirKindThroughAWriteAndRead)
{
    // A decimal point makes a double even when the value is whole, and so does a whole number
    // outside the 32-bit signed range. The writer's ".0" therefore keeps 3.0 from coming back as
    // an int.
    EXPECT_EQ(Parsed("3.0").Type(), json_type_double);
    EXPECT_EQ(Parsed("3").Type(), json_type_int);
    EXPECT_EQ(Parsed("2147483648").Type(), json_type_double);
    EXPECT_EQ(Parsed("-2147483648").Type(), json_type_int);
    EXPECT_EQ(Parsed("99999999999999999999").Type(), json_type_double);
    EXPECT_EQ(json_value_get_double(Parsed("99999999999999999999").value), 1e20);
}

// Short plain numbers are read without the full reader; every one must come
// out as the C reader reads it, with the same kind.
TEST_F(JsonTest, PlainNumbersReadAsTheCReaderReadsThem)
{
    // Cases around the limits: 15 and 16 digits, both ends of the 32-bit range and one past them,
    // digits beyond what a double holds, and leading zeros, which the reader accepts. "-0" has no
    // point and is expected as the int 0, while "-0.0" must stay a negative zero.
    std::vector<std::string> texts = {"0.1",
                                      "-0.0",
                                      "-0",
                                      "123456789012345",
                                      "1234567890123456",
                                      "999999999999999.5",
                                      "0.000000000000001",
                                      "2147483647",
                                      "2147483648",
                                      "-2147483648",
                                      "-2147483649",
                                      "9007199254740993",
                                      "0.30000000000000004",
                                      "1.7976931348623157",
                                      "007.50"};
    std::mt19937 random(11);
    for (int i = 0; i < 20000; ++i) {
        // Up to 12 whole digits and, two times in three, up to 9 more after a point. The seed is
        // fixed, so a failing text turns up again on the next run.
        std::string text = random() % 2 ? "-" : "";
        for (unsigned n = 1 + random() % 12; n > 0; --n)
            text += char('0' + random() % 10);
        if (random() % 3) {
            text += '.';
            for (unsigned n = 1 + random() % 9; n > 0; --n)
                text += char('0' + random() % 10);
        }
        texts.push_back(text);
    }
    for (const std::string& text : texts) {
        // In an array the number is ended by the bracket, not by the end of the text. The array
        // owns the number, so it may be used only while read lives.
        const Json read = Parsed(("[" + text + "]").c_str());
        json_value* number = json_value_array_get(read.value, 0);
        const double expected = strtod(text.c_str(), nullptr);
        // The kind rule restated apart from the reader: int when there is no point and the value
        // fits in 32 bits signed, double otherwise.
        const bool isInt = text.find('.') == std::string::npos && expected >= INT32_MIN && expected <= INT32_MAX;
        ASSERT_EQ(json_value_get_type(number), isInt ? json_type_int : json_type_double) << text;
        if (!isInt) {
            // Compared as bits, because == would take -0.0 for 0.0 and a tolerance would hide an
            // error in the last place.
            EXPECT_EQ(std::bit_cast<uint64_t>(json_value_get_double(number)), std::bit_cast<uint64_t>(expected))
                << text;
        } else {
            EXPECT_EQ(json_value_get_int(number), int32_t(expected)) << text;
        }
    }
}

TEST_F(JsonTest, ContainersNestTo128LevelsWhenTheInnermostIsEmpty)
{
    // A value inside the innermost bracket takes a level of its own: 128 brackets around a 1 need
    // 129 levels and fail, while 127 brackets around it need 128 and pass.
    const std::string open128(128, '['), close128(128, ']');
    EXPECT_EQ(RoundTrip(open128 + close128).substr(0, 4), "[ [ ");
    EXPECT_EQ(RoundTrip(open128 + "1" + close128), "error 2");
    const std::string open127(127, '['), close127(127, ']');
    EXPECT_NE(RoundTrip(open127 + "1" + close127), "error 2");
    // The brackets are never closed, yet the error is 2 and not 3: the depth limit is met long
    // before the end of the text.
    EXPECT_EQ(RoundTrip(std::string(100000, '[')), "error 2") << "deep input ends at the limit, not on the stack";
}

TEST_F(JsonTest, AnErrorIsReportedWithItsTextAndOffset)
{
    EXPECT_EQ(RoundTrip("[1 2]"), "error 8");
    // The offset counts from zero and points at the byte that was refused: in "[1 2]" the 2 stands
    // at 3. The captured output is compared whole, so an extra message would fail here too.
    EXPECT_EQ(output.Text(), "json_tokener_parse_ex: error array value separator ',' expected at offset 3\n");
}

TEST_F(JsonTest, AMissingTextReadsAsAnEmptyOne)
{
    // Fed to a tokener directly, no text is not a failure: it returns null and waits for more.
    // json_tokener_parse has nothing more to give, so there the same empty text is error 3.
    for (const char* text : {static_cast<const char*>(nullptr), ""}) {
        json_tokener* tokener = json_tokener_new();
        EXPECT_EQ(json_tokener_parse_ex(tokener, text, 0), nullptr);
        EXPECT_EQ(json_tokener_get_error(tokener), json_tokener_continue);
        json_tokener_free(tokener);
    }
}

TEST_F(JsonTest, DoublesAreWrittenWith32DigitsAndAPoint)
{
    // Whole doubles get ".0" so that they read back as doubles. 0.1 shows the 32 significant
    // digits of the stored binary value, not the shortest text that would read back. JSON has no
    // numerals for the infinities and NaN, so they are written as quoted strings.
    const struct {
        double value;
        const char* expected;
    } cases[] = {
        {3.0, "3.0"},
        {-0.0, "-0.0"},
        {1e22, "10000000000000000000000.0"},
        {0.1, "0.10000000000000000555111512312578"},
        {std::numeric_limits<double>::infinity(), "\"infinity\""},
        {-std::numeric_limits<double>::infinity(), "\"-infinity\""},
        {std::nan(""), "\"nan\""},
    };
    for (const auto& c : cases) {
        Json value(json_value_new_double(c.value));
        EXPECT_EQ(value.Text(), c.expected) << c.value;
    }
}

TEST_F(JsonTest, ContainersAndStringsAreWrittenWithTheirBlanksAndEscapes)
{
    Json array(json_value_new_array());
    EXPECT_EQ(array.Text(), "[ ]");
    json_value_array_add(array.value, json_value_new_int(1));
    // A null pointer is a valid element and is written as null.
    json_value_array_add(array.value, nullptr);
    EXPECT_EQ(array.Text(), "[ 1, null ]");

    Json object(json_value_new_object());
    EXPECT_EQ(object.Text(), "{ }");
    json_value_object_add(object.value, "a", json_value_new_int(1));
    json_value_object_add(object.value, "b", json_value_new_int(2));
    json_value_object_add(object.value, "a", json_value_new_int(3));
    EXPECT_EQ(object.Text(), "{ \"b\": 2, \"a\": 3 }") << "a key added again moves to the end with its last value";

    Json text(json_value_new_string("\t\x01/\\\"\b\n\r\x7f\x1f\xc3\xa9"));
    EXPECT_EQ(text.Text(), "\"\\t\\u0001\\/\\\\\\\"\\b\\n\\r\x7f\\u001f\xc3\xa9\"");
    const std::string letters = "abcdefghijklmnopqrstuvwxyz0123456789ABCDEFGHIJ";
    // Lengths 0 to 46, so a copy that works in blocks is tried with every remainder and with no
    // text at all.
    for (size_t length = 0; length <= letters.size(); ++length) {
        const std::string piece = letters.substr(0, length);
        Json plain(json_value_new_string(piece.c_str()));
        EXPECT_EQ(plain.Text(), "\"" + piece + "\"") << "pieces of every length are copied whole";
    }
}

TEST_F(JsonTest, AnObjectTableGrowsAtItsTwelfthKeyAndKeepsItsOrder)
{
    Json object(json_value_new_object());
    std::string expected = "{";
    for (int i = 0; i < 40; ++i) {
        const std::string key = "k" + std::to_string(i);
        json_value_object_add(object.value, key.c_str(), json_value_new_int(i));
        expected += std::string(i ? "," : "") + " \"" + key + "\": " + std::to_string(i);
        // After the eleventh key the table still has 16 slots; the twelfth, at i = 11, doubles it
        // to 32. Code that changes when the table grows has to change these two checks as well.
        if (i == 10) {
            EXPECT_EQ(json_value_get_object(object.value)->size, 16);
        }
        if (i == 11) {
            EXPECT_EQ(json_value_get_object(object.value)->size, 32);
        }
    }
    EXPECT_EQ(object.Text(), expected + " }");
    // Deletes k0, k2 and so on up to k38. The odd keys must still be found among the slots the
    // deleted ones leave behind.
    for (int i = 0; i < 40; i += 2)
        lh_table_delete(json_value_get_object(object.value), ("k" + std::to_string(i)).c_str());
    EXPECT_EQ(json_value_get_int(json_value_object_get(object.value, "k39")), 39);
    EXPECT_EQ(json_value_object_get(object.value, "k38"), nullptr);
}

// The reader goes straight from one token to the next when nothing stands
// between them, takes plain strings, keys and numbers from the text itself,
// and resumes a value cut anywhere: all of it reads as the spaced text does.
TEST_F(JsonTest, TextReadWholeSpacedOrInTwoPiecesGivesTheSameTree)
{
    // The tokens mix the forms that can take different ways through the reader: plain strings and
    // ones with escapes, both kinds of quotes, words in capitals, an exponent, a number too big
    // for an int, and empty containers.
    const char* tokens[] = {"{",          "\"id\"",    ":",     "12",    ",",     "\"name\"", ":",      "\"r\\u00e9c\"",
                            ",",          "\"k\\\"\"", ":",     "[",     "\"a\"", ",",        "'b'",    ",",
                            "true",       ",",         "FALSE", ",",     "null",  ",",        "-1.5e3", ",",
                            "2147483648", "]",         ",",     "\"o\"", ":",     "{",        "\"x\"",  ":",
                            "0",          ",",         "\"y\"", ":",     "{",     "}",        "}",      ",",
                            "\"e\"",      ":",         "[",     "]",     "}"};
    std::string compact, spaced;
    for (const char* token : tokens) {
        compact += token;
        // The line comment needs its newline, or it would swallow the next token.
        spaced += std::string(token) + " /* c */\n\t// line\n ";
    }
    const std::string whole = RoundTrip(spaced);
    // The c of "réc" is written as \x63 because a plain c after \xA9 would be taken as one more
    // hex digit of that escape.
    EXPECT_EQ(whole,
              "{ \"id\": 12, \"name\": \"r\xC3\xA9\x63\", \"k\\\"\": [ \"a\", \"b\", true, false, null, -1500.0, "
              "2147483648.0 ], \"o\": { \"x\": 0, \"y\": { } }, \"e\": [ ] }");
    EXPECT_EQ(RoundTrip(compact), whole);
    // The tree is complete only at the last byte, the closing brace, so for each cut the first
    // piece must return null. The second call has to be on the same tokener, which holds the
    // unfinished token and the open containers.
    for (size_t cut = 1; cut < compact.size(); ++cut) {
        json_tokener* tokener = json_tokener_new();
        EXPECT_EQ(json_tokener_parse_ex(tokener, compact.c_str(), int32_t(cut)), nullptr);
        Json rest(json_tokener_parse_ex(tokener, compact.c_str() + cut, int32_t(compact.size() - cut)));
        EXPECT_EQ(rest.Text(), whole) << "cut at " << cut;
        json_tokener_free(tokener);
    }
    // A surrogate pair and a lone half, cut anywhere.
    const std::string pairs = "[\"\\ud83d\\ude00\\ud83d\",'\\ude00']";
    for (size_t cut = 1; cut < pairs.size(); ++cut) {
        json_tokener* tokener = json_tokener_new();
        // A cut between the halves of a pair, or inside the digits of an escape, leaves the
        // tokener with a pending half. It must neither replace that half too early nor lose it.
        EXPECT_EQ(json_tokener_parse_ex(tokener, pairs.c_str(), int32_t(cut)), nullptr);
        Json rest(json_tokener_parse_ex(tokener, pairs.c_str() + cut, int32_t(pairs.size() - cut)));
        EXPECT_EQ(rest.Text(), "[ \"\xF0\x9F\x98\x80\xEF\xBF\xBD\", \"\xEF\xBF\xBD\" ]") << "cut at " << cut;
        json_tokener_free(tokener);
    }
}

// A read tree's memory goes at once, when the last reference held from
// outside goes; what it holds from elsewhere is put then, or when replaced.
TEST_F(JsonTest, AReadTreeLivesWhileAnyOfItsValuesIsHeldAndPutsWhatItHolds)
{
    int32_t error = 0;
    json_value* root = json_tokener_parse("{\"a\":[1,{\"b\":\"x\"}],\"c\":2}", &error);
    // This reference keeps the read tree's memory after the root is put. The inner object is only
    // borrowed, and stays valid through it.
    json_value* list = json_value_get(json_value_object_get(root, "a"));
    json_value* inner = json_value_array_get(list, 1);
    json_value* kept = json_value_new_string("kept");
    json_value* replaced = json_value_new_string("replaced");
    // Adding a value to a container hands over the caller's reference. With one more taken here,
    // each count is 2 while the container holds the value and 1 after it lets go, and the test can
    // still read it.
    json_value_get(kept);
    json_value_get(replaced);
    json_value_put(root);

    json_value_array_add(list, kept);
    json_value_object_add(inner, "r", replaced);
    // The number 1 becomes a member of a second container in the same tree, so it needs a
    // reference of its own.
    json_value_object_add(inner, "self", json_value_get(json_value_array_get(list, 0)));
    EXPECT_STREQ(json_value_to_text(inner), "{ \"b\": \"x\", \"r\": \"replaced\", \"self\": 1 }");
    // Adding "r" again puts the old value and moves the key to the end, which is why "self" stands
    // before "r" in the text below.
    json_value_object_add(inner, "r", json_value_new_int(3));
    EXPECT_EQ(replaced->refCount, 1) << "a replaced value is put at once";

    Json outside(json_value_new_object());
    // The outside object takes its own reference before the test gives up the first one. In the
    // other order the list's last reference would go and its memory with it.
    json_value_object_add(outside.value, "list", json_value_get(list));
    json_value_put(list);
    EXPECT_EQ(outside.Text(), "{ \"list\": [ 1, { \"b\": \"x\", \"self\": 1, \"r\": 3 }, \"kept\" ] }");
    EXPECT_EQ(kept->refCount, 2);
    // This drops the last outside reference to the read tree, so the string it held falls from 2
    // to 1.
    json_value_put(outside.value);
    // Cleared so that the wrapper isn't left with a pointer to the object just put.
    outside.value = nullptr;
    EXPECT_EQ(kept->refCount, 1) << "the tree's values from elsewhere are put with it";
    json_value_put(kept);
    json_value_put(replaced);
}

// Adds, replacements and deletes on a few keys and on many, on a made object
// and on a read one: lookups and the written order match a plain list.
TEST_F(JsonTest, ObjectsSmallAndIndexedAgreeWithAnOrderedList)
{
    std::mt19937 random(3);
    // The pools give objects of at most 5, 9 and 40 keys, to take in both small tables and indexed
    // ones.
    for (const int pool : {5, 9, 40}) {
        for (const bool read : {false, true}) {
            Json object(read ? Parsed("{\"k0\":0,\"k1\":1,\"k0\":2}") : Json(json_value_new_object()));
            std::vector<std::pair<std::string, int>> model;
            // The read text repeats k0, whose second value counts and whose place is after k1, so
            // the model starts as k1, k0.
            if (read)
                model = {{"k1", 1}, {"k0", 2}};
            for (int step = 0; step < 400; ++step) {
                const std::string key = "k" + std::to_string(random() % unsigned(pool));
                const auto at = std::find_if(model.begin(), model.end(), [&](const auto& e) { return e.first == key; });
                // Taken before the erase, which makes the iterator invalid. The model drops the
                // key in both cases below, since adding a present key again moves it to the end.
                const bool present = at != model.end();
                if (present)
                    model.erase(at);
                // About one step in four deletes. A key that isn't there must give -1 and leave
                // the object as it was.
                if (random() % 4 == 0) {
                    EXPECT_EQ(lh_table_delete(json_value_get_object(object.value), key.c_str()), present ? 0 : -1);
                } else {
                    json_value_object_add(object.value, key.c_str(), json_value_new_int(step));
                    model.emplace_back(key, step);
                }
                std::string expected = "{";
                for (size_t i = 0; i < model.size(); ++i)
                    expected += std::string(i ? "," : "") + " \"" + model[i].first +
                        "\": " + std::to_string(model[i].second);
                ASSERT_EQ(object.Text(), expected + " }") << "pool " << pool << " step " << step;
                // Probes the whole pool after each step, absent keys included, so a lookup that
                // finds a deleted entry or misses a live one shows at the step that caused it.
                for (int k = 0; k < pool; ++k) {
                    const std::string probe = "k" + std::to_string(k);
                    const auto found = std::find_if(model.begin(), model.end(),
                                                    [&](const auto& e) { return e.first == probe; });
                    json_value* value = json_value_object_get(object.value, probe.c_str());
                    ASSERT_EQ(value != nullptr, found != model.end()) << probe;
                    if (value) {
                        EXPECT_EQ(json_value_get_int(value), found->second);
                    }
                }
            }
        }
    }
}

// Keys repeated many times, read or added, keep their last values in the
// order of their last additions, and the table (its entries, deleted ones
// included, and its slots) stays the size of its live keys.
TEST_F(JsonTest, AKeyRepeatedManyTimesLeavesATableTheSizeOfItsLiveKeys)
{
    constexpr int kRepeats = 6000;
    for (const int keys : {1, 2, 8, 9, 30}) {
        std::string text = "{";
        std::string expected = "{";
        // The text ends with a comma before its brace, which the reader accepts.
        for (int i = 0; i < kRepeats; ++i)
            text += "\"k" + std::to_string(i % keys) + "\":" + std::to_string(i) + ",";
        // The last additions of the keys are the last few numbers, one for each key. With 9 keys
        // these are 5991 to 5999, and as 5991 % 9 is 6 the order is k6, k7, k8, k0 up to k5.
        for (int i = kRepeats - keys; i < kRepeats; ++i)
            expected += std::string(i > kRepeats - keys ? "," : "") + " \"k" + std::to_string(i % keys) +
                "\": " + std::to_string(i);
        Json read = Parsed((text + "}").c_str());
        Json made(json_value_new_object());
        for (int i = 0; i < kRepeats; ++i)
            json_value_object_add(made.value, ("k" + std::to_string(i % keys)).c_str(), json_value_new_int(i));
        for (const Json* object : {&read, &made}) {
            ASSERT_EQ(object->Text(), expected + " }") << keys << " keys";
            const lh_table* table = json_value_get_object(object->value);
            EXPECT_EQ(table->count, keys);
            // The entries used include deleted ones, so this bound holds only if they are cleared
            // out as keys repeat: 30 keys may use 76 entries, though 6000 were added.
            EXPECT_LE(table->used, 2 * keys + 16) << keys << " keys";
            EXPECT_LE(table->size, 64 * keys) << keys << " keys";
        }
    }
}

TEST_F(JsonTest, AccessorsConvertBetweenTypes)
{
    Json text(json_value_new_string("12.5"));
    EXPECT_EQ(json_value_get_double(text.value), 12.5);
    // The fraction is cut off, not rounded.
    EXPECT_EQ(json_value_get_int(text.value), 12);
    EXPECT_TRUE(json_value_get_boolean(text.value));
    Json nan(json_value_new_double(std::nan("")));
    // NaN counts as true but gives 0 as an int, a case that needs its own handling because
    // converting NaN to an integer is undefined in C++.
    EXPECT_TRUE(json_value_get_boolean(nan.value));
    EXPECT_EQ(json_value_get_int(nan.value), 0);
    // A null pointer is JSON null here, so the accessors must take it: false as a boolean, and no
    // text at all as a string.
    EXPECT_FALSE(json_value_get_boolean(nullptr));
    EXPECT_EQ(json_value_get_string(nullptr), nullptr);
    Json number(json_value_new_int(7));
    EXPECT_STREQ(json_value_get_string(number.value), "7");
}

}  // namespace
