/*
 * Runs the builtins that make new strings and checks both the text and the record that holds it.
 * One helper compares results with expected bytes; another checks that the stored length matches
 * the text and that an append fits in place, which later joins rely on. Other tests cover records
 * shared by very short results, the size limit, and texts whose last character is cut short.
 * Errors gather in one log for the length of a test, so a test that expects an error and then
 * silence clears it in between.
 */
#include <cstring>

#include "Files/Code/Value/RefStringRoom.h"
#include "Files/Code/Value/String_Text.h"
#include "tests/support/BuiltinsTestSupport.h"
#include "tests/support/LongText.h"

namespace {

using StringBuildTest = BuiltinsTest;

// expected is a bare pointer. Many cases take it from a temporary such as Join(...).c_str(), which
// lives until the end of the full expression, so such a case must be written inside the
// ExpectTexts call itself; kept in a named vector, the pointer would dangle.
struct BuildCase {
    const char* builtin;
    std::vector<Val> args;
    const char* expected;
};

// The kind is checked as well as the text, and the arguments are written into the failure message,
// since the cases share one loop and would otherwise be hard to tell apart.
void ExpectTexts(const std::vector<BuildCase>& cases)
{
    for (const BuildCase& c : cases) {
        std::string shown;
        for (const Val& arg : c.args)
            shown += "[" + Show(arg) + "] ";
        const Val result = Call(c.builtin, c.args);
        EXPECT_EQ(result.Kind(), VALUE_STRING) << c.builtin << " " << shown;
        EXPECT_EQ(Text(result), c.expected) << c.builtin << " " << shown;
    }
}

// "é" is two bytes, "€" three, the emoji four.
constexpr const char* kE = "\xC3\xA9";
constexpr const char* kEuro = "\xE2\x82\xAC";
constexpr const char* kEmoji = "\xF0\x9F\x98\x80";

// Taking std::string parts lets literals and the character constants above be mixed; two char
// pointers cannot be added with +.
std::string Join(std::initializer_list<std::string> parts)
{
    std::string joined;
    for (const std::string& part : parts)
        joined += part;
    return joined;
}

TEST_F(StringBuildTest, CopyDeleteAndInsert)
{
    const std::string mixed = Join({"a", kE, kEuro, kEmoji, "z"});  // a é € 😀 z
    // Positions count characters from 1, and the builtins differ on those outside the text.
    // string_copy reads a position below 1 as 1 and keeps the full count, so (-5, 2) gives "ab".
    // string_delete does nothing at 0 or past the end. string_insert moves the position to the
    // nearer end. In the mixed text, deleting 2 characters at 2 removes the two-byte and the
    // three-byte one, five bytes in all.
    ExpectTexts({
        {"string_copy", {Str("abcdef"), Real(2), Real(3)}, "bcd"},
        {"string_copy", {Str("abcdef"), Real(0), Real(2)}, "ab"},
        {"string_copy", {Str("abcdef"), Real(-5), Real(2)}, "ab"},
        {"string_copy", {Str("abcdef"), Real(10), Real(2)}, ""},
        {"string_copy", {Str("abcdef"), Real(5), Real(100)}, "ef"},
        {"string_copy", {Str("abcdef"), Real(2), Real(-1)}, ""},
        {"string_copy", {Str(mixed.c_str()), Real(2), Real(3)}, Join({kE, kEuro, kEmoji}).c_str()},
        {"string_delete", {Str("abcdef"), Real(2), Real(2)}, "adef"},
        {"string_delete", {Str("abcdef"), Real(0), Real(2)}, "abcdef"},
        {"string_delete", {Str("abcdef"), Real(7), Real(2)}, "abcdef"},
        {"string_delete", {Str("abcdef"), Real(3), Real(100)}, "ab"},
        {"string_delete", {Str("abcdef"), Real(3), Real(0)}, "abcdef"},
        {"string_delete", {Str(mixed.c_str()), Real(2), Real(2)}, Join({"a", kEmoji, "z"}).c_str()},
        {"string_insert", {Str("X"), Str("abc"), Real(1)}, "Xabc"},
        {"string_insert", {Str("X"), Str("abc"), Real(4)}, "abcX"},
        {"string_insert", {Str("X"), Str("abc"), Real(100)}, "abcX"},
        {"string_insert", {Str("X"), Str("abc"), Real(-3)}, "Xabc"},
        {"string_insert",
         {Str(kEuro), Str(mixed.c_str()), Real(4)},
         Join({"a", kE, kEuro, kEuro, kEmoji, "z"}).c_str()},
        {"string_insert", {Real(7), Str("ab"), Real(2)}, "a7b"},
    });
    // Positions and counts out of range are answered without an error.
    EXPECT_TRUE(m_errors.Messages().empty());
}

using BuiltinCall = std::pair<const char*, std::vector<Val>>;

// Each call's result is a string whose length is its text's and which takes
// an append in place, as only a record in one block with its text does.
void ExpectOneBlockResults(const std::vector<BuiltinCall>& calls)
{
    for (const auto& [builtin, args] : calls) {
        Val result = Call(builtin, args);
        ASSERT_EQ(result.Kind(), VALUE_STRING) << builtin;
        RefString* record = result.v.str;
        // Copied before the append, which writes over the terminator in the same block. The record
        // pointer is borrowed from result, which must stay alive until the last check.
        const std::string before = record->text;
        EXPECT_EQ(size_t(record->length), before.size()) << builtin;
        // A fatal check, as the comparison after it means nothing if the append was refused. It
        // leaves this helper at once, so the remaining calls in the list are not tried.
        ASSERT_TRUE(RefString_AppendInPlace(record, "!", 1)) << builtin;
        EXPECT_EQ(std::string(record->text), before + "!") << builtin;
    }
}

// The cutting builtins make their result with its record in one block: its
// length is its text's, and a join appends to it in place.
TEST_F(StringBuildTest, CutResultsKnowTheirLengthAndTakeAnAppend)
{
    // The results here are longer than one byte on purpose: shorter ones from these builtins are
    // shared records, which refuse an append.
    const std::string mixed = Join({"a", kE, kEuro, kEmoji, "z"});
    const std::vector<BuiltinCall> calls = {
        {"string_copy", {Str(mixed.c_str()), Real(2), Real(3)}},
        {"string_char_at", {Str(mixed.c_str()), Real(4)}},
        {"chr", {Real(0x1F600)}},
    };
    ExpectOneBlockResults(calls);
}

// A result of at most one byte is a record shared by every such result with
// its text: an append makes a new record, and no release frees it.
TEST_F(StringBuildTest, ResultsOfAtMostOneByteShareARecord)
{
    const std::vector<std::pair<BuiltinCall, const char*>> cases = {
        {{"string_copy", {Str("abc"), Real(9), Real(1)}}, ""},
        {{"string_copy", {Str("abc"), Real(2), Real(1)}}, "b"},
        {{"string_char_at", {Str("abc"), Real(9)}}, ""},
        {{"string_char_at", {Str("abc"), Real(3)}}, "c"},
        {{"chr", {Real(0)}}, ""},
        {{"chr", {Real(65)}}, "A"},
        {{"ansi_char", {Real(200)}}, "\xC8"},
    };
    for (const auto& [call, text] : cases) {
        const auto& [builtin, args] = call;
        RefString* record = nullptr;
        // Within a round two results are alive together and must be the same record. The second
        // round starts after both were released, so finding the same record again shows that it
        // outlived them.
        for (int round = 0; round < 2; ++round) {
            Val first = Call(builtin, args);
            Val second = Call(builtin, args);
            ASSERT_EQ(first.Kind(), VALUE_STRING) << builtin;
            EXPECT_EQ(first.v.str, second.v.str) << builtin;
            EXPECT_TRUE(!record || record == first.v.str) << builtin << " outlives its releases";
            record = first.v.str;
            // An append in place would change the text for every other holder of the record, so it
            // must be refused and leave the text as it was, which the next two checks confirm.
            EXPECT_FALSE(RefString_AppendInPlace(record, "!", 1)) << builtin;
            EXPECT_EQ(std::string(record->text), text) << builtin;
            EXPECT_EQ(size_t(record->length), strlen(text)) << builtin;
        }
    }
}

// So do the builders that know their result's length: a text re-encoded
// after a cut, one cut short at its end, a zero byte that an overlong
// sequence re-encodes to ending it, and the empty text included.
TEST_F(StringBuildTest, BuiltResultsKnowTheirLengthAndTakeAnAppend)
{
    const std::string mixed = Join({"a1", kE, "B2", kEmoji});
    // In the overlong case the result would be "b", a zero byte and "cd"; the length must be 1,
    // where the text ends, and not 4. That literal is split because "cd" would otherwise be read
    // as more digits of the hex escape. Unlike the empty result of string_copy above, those of
    // string_repeat and string_digits take an append.
    const std::vector<BuiltinCall> calls = {
        {"string_delete", {Str(mixed.c_str()), Real(2), Real(2)}},
        {"string_delete", {Str("ab\xE2\x82"), Real(1), Real(1)}},
        {"string_delete",
         {Str("ab\xC0\x80"
              "cd"),
          Real(1), Real(1)}},
        {"string_delete", {Str("abc"), Real(0), Real(1)}},
        {"string_repeat", {Str(kEuro), Real(3)}},
        {"string_repeat", {Str("ab"), Real(0)}},
        {"string_lower", {Str(mixed.c_str())}},
        {"string_upper", {Str(mixed.c_str())}},
        {"string_letters", {Str(mixed.c_str())}},
        {"string_digits", {Str(mixed.c_str())}},
        {"string_lettersdigits", {Str(mixed.c_str())}},
        {"string_digits", {Str("abc")}},
        {"string_insert", {Str(kEuro), Str(mixed.c_str()), Real(3)}},
        {"string_insert", {Str("X"), Str("\xE2\x82"), Real(2)}},
        {"string_replace", {Str("abcb"), Str("b"), Str(kEmoji)}},
        {"string_replace_all", {Str("abcb"), Str("b"), Str("")}},
        {"string_replace_all", {Str("abc"), Str(""), Str("X")}},
    };
    ExpectOneBlockResults(calls);
}

TEST_F(StringBuildTest, ReplaceRepeatAndFilters)
{
    const std::string mixed = Join({"a1", kE, "b2", kEmoji});
    // Replacement goes from left to right without overlap and does not look again at what it
    // wrote: in "aaaa" the pairs at bytes 0 and 2 each become "a", giving "aa", where a second
    // pass would give "a". An empty search text changes nothing. The filters keep ASCII letters
    // and digits here and drop the accented letter.
    ExpectTexts({
        {"string_replace", {Str("abcb"), Str("b"), Str("XY")}, "aXYcb"},
        {"string_replace_all", {Str("abcb"), Str("b"), Str("XY")}, "aXYcXY"},
        {"string_replace_all", {Str("aaaa"), Str("aa"), Str("a")}, "aa"},
        {"string_replace_all", {Str("abc"), Str(""), Str("X")}, "abc"},
        {"string_replace_all", {Str("abc"), Str("abcd"), Str("X")}, "abc"},
        {"string_replace_all",
         {Str(Join({kE, "x", kE}).c_str()), Str(kE), Str(kEmoji)},
         Join({kEmoji, "x", kEmoji}).c_str()},
        {"string_replace", {Str(Join({kEuro, kEuro}).c_str()), Str(kEuro), Str("")}, kEuro},
        {"string_replace_all", {Str("1.5"), Str("."), Str(",")}, "1,5"},
        {"string_repeat", {Str("ab"), Real(3)}, "ababab"},
        {"string_repeat", {Str(kEmoji), Real(2)}, Join({kEmoji, kEmoji}).c_str()},
        {"string_repeat", {Str("ab"), Real(0)}, ""},
        {"string_repeat", {Str("ab"), Real(-2)}, ""},
        {"string_repeat", {Str(""), Real(1000000)}, ""},
        {"string_letters", {Str(mixed.c_str())}, "ab"},
        {"string_digits", {Str(mixed.c_str())}, "12"},
        {"string_lettersdigits", {Str(mixed.c_str())}, "a1b2"},
        {"string_lettersdigits", {Str("")}, ""},
    });
    EXPECT_TRUE(m_errors.Messages().empty());
}

TEST_F(StringBuildTest, HashToNewline)
{
    // A backslash keeps the # after it, and stays in the text itself. In the third case it covers
    // the first # but not the second. Other kinds are turned into text first, so a # inside an
    // array's text is replaced too.
    ExpectTexts({
        {"string_hash_to_newline", {Str("a#b")}, "a\r\nb"},
        {"string_hash_to_newline", {Str("a\\#b")}, "a\\#b"},
        {"string_hash_to_newline", {Str("\\##")}, "\\#\r\n"},
        {"string_hash_to_newline", {Str(Join({kE, "#", kEmoji}).c_str())}, Join({kE, "\r\n", kEmoji}).c_str()},
        {"string_hash_to_newline", {Str("")}, ""},
        {"string_hash_to_newline", {Real(0.5)}, "0.50"},
        {"string_hash_to_newline", {ArrayOf({Str("#")})}, "[ \"\r\n\" ]"},
        {"string_hash_to_newline", {Undefined()}, "undefined"},
    });
}

TEST_F(StringBuildTest, CaseFollowsTheLocaleForEveryCodePoint)
{
    // One code point maps to one code point, so the sharp s has no upper case here and stays as it
    // is, instead of becoming two letters. The result can differ in size from the source: the
    // capital sharp s takes three bytes and its lower case two.
    ExpectTexts({
        {"string_upper", {Str("abc xyz")}, "ABC XYZ"},
        {"string_lower", {Str("ABC XYZ")}, "abc xyz"},
        {"string_upper", {Str("\xC3\xA9t\xC3\xA9")}, "\xC3\x89T\xC3\x89"},
        {"string_lower", {Str("\xC3\x89T\xC3\x89")}, "\xC3\xA9t\xC3\xA9"},
        {"string_upper", {Str("\xCE\xB1\xCE\xB2")}, "\xCE\x91\xCE\x92"},
        {"string_upper", {Str("\xC3\x9F")}, "\xC3\x9F"},
        {"string_lower", {Str("\xE1\xBA\x9E")}, "\xC3\x9F"},
        {"string_upper", {Str(Join({"a", kEmoji, "1"}).c_str())}, Join({"A", kEmoji, "1"}).c_str()},
        {"string_upper", {Real(1.5)}, "1.50"},
        {"string_lower", {Str("")}, ""},
    });
}

TEST_F(StringBuildTest, BuildersStopAtTheSizeLimit)
{
    // Two bytes times 2147483647 is 4294967294, which a signed 32-bit size would hold as -2 and so
    // let past the limit.
    const Val repeated = Call("string_repeat", {Str("ab"), Real(2147483647)});
    EXPECT_EQ(repeated.Kind(), VALUE_UNDEFINED);
    EXPECT_EQ(m_errors.Last(),
              "string_repeat :: resulting string of 4294967294 bytes is longer than the limit of 2147483646 bytes");
    // Counts are read whole: past 32 bits is too long rather than wrapped, NaN
    // and negative counts give the empty string.
    const struct {
        double count;
        const char* message;
    } counts[] = {
        {4294967301.0,
         "string_repeat :: resulting string of 8589934602 bytes is longer than the limit of "
         "2147483646 bytes"},
        {9007199254740992.0,
         "string_repeat :: resulting string of 18014398509481984 bytes is longer than the limit "
         "of 2147483646 bytes"},
        {INFINITY,
         "string_repeat :: resulting string of 18446744073709551614 bytes is longer than the limit of "
         "2147483646 bytes"},
    };
    // 4294967301 is 2^32 + 5 and would wrap to five repeats in 32 bits. Infinity is held at the
    // largest int64, and twice that is the 18446744073709551614 in its message.
    for (const auto& c : counts) {
        m_errors.Clear();
        EXPECT_EQ(Call("string_repeat", {Str("ab"), Real(c.count)}).Kind(), VALUE_UNDEFINED) << c.count;
        EXPECT_EQ(m_errors.Last(), c.message);
    }
    // From here on no call may raise an error, so the messages of the refused counts are cleared.
    m_errors.Clear();
    EXPECT_EQ(Text(Call("string_repeat", {Str("ab"), Real(NAN)})), "");
    EXPECT_EQ(Text(Call("string_repeat", {Str("ab"), Real(-1)})), "");
    const Val small = Call("string_repeat", {Str("ab"), Real(70000)});
    EXPECT_EQ(Number(Call("string_length", {small})), 140000);
    EXPECT_TRUE(m_errors.Messages().empty());
}

// The builders take runs of ASCII bytes eight at a time: matches, hashes,
// backslashes, wide characters and cut sequences on either side of each
// eight-byte step are found as a walk by code points finds them.
TEST_F(StringBuildTest, RunsOfPlainBytesEndWhereAWalkWouldStop)
{
    // Exactly one step wide, so whatever follows it starts on a step's first byte, and shorter
    // pieces move a match to either side of the boundary.
    const std::string eight = "abcdefgh";
    // In the second case three h's lie at bytes 7 to 9: the match takes 7 and 8, across the
    // boundary, and leaves the third. In the hash case the backslash is byte 15 and its # byte 16,
    // so the escape must be remembered from one step to the next. For the insert at 13, the
    // two-byte character puts the 13th character at byte offset 13 instead of 12. A cut sequence
    // at the end is completed even when nothing matched.
    ExpectTexts({
        {"string_replace_all",
         {Str((eight + eight + "q" + eight).c_str()), Str("q"), Str("_Q_")},
         (eight + eight + "_Q_" + eight).c_str()},
        {"string_replace_all", {Str((eight + "hh" + eight + "h").c_str()), Str("hh"), Str("|")}, "abcdefg|habcdefg|"},
        {"string_replace_all",
         {Str((eight + kE + eight + kE).c_str()), Str(kE), Str("e")},
         (eight + "e" + eight + "e").c_str()},
        {"string_replace",
         {Str((eight + "x" + eight + "x").c_str()), Str("x"), Str("")},
         (eight + eight + "x").c_str()},
        {"string_replace_all",
         {Str((eight + eight + "\xE2\x82").c_str()), Str("z"), Str("")},
         (eight + eight + "\xE2\x82\x80").c_str()},
        {"string_hash_to_newline",
         {Str((eight + "1234567\\#" + eight + "#\\").c_str())},
         (eight + "1234567\\#" + eight + "\r\n\\").c_str()},
        {"string_insert",
         {Str("X"), Str((eight + "ij" + kE + "klmnopqr").c_str()), Real(13)},
         (eight + "ij" + kE + "kX" + "lmnopqr").c_str()},
        {"string_insert",
         {Str("X"), Str((eight + eight + "\xF0\x9F").c_str()), Real(1)},
         ("X" + eight + eight + "\xF0\x9F\x80\x80").c_str()},
    });
}

// The limit is met by the result's whole length, which the report gives.
TEST_F(StringBuildTest, ReplacingPastTheLimitReportsTheWholeLength)
{
    // A million matches of 3000 bytes make 3000000000. Counting that stopped on first passing the
    // limit would report 2147484000, after match 715828, so the total must be taken over the whole
    // text.
    const std::string text(1000000, 'a');
    const std::string replacement(3000, 'b');
    const Val replaced = Call("string_replace_all", {Str(text.c_str()), Str("a"), Str(replacement.c_str())});
    EXPECT_EQ(replaced.Kind(), VALUE_UNDEFINED);
    EXPECT_EQ(
        m_errors.Last(),
        "string_replace_all :: resulting string of 3000000000 bytes is longer than the limit of 2147483646 bytes");
}

// A result of exactly the limit is made, whatever room the builder keeps
// for re-encoding; one byte more is refused with its true size. Each result
// of 2 GB goes before the next is made.
TEST_F(StringBuildTest, ResultsOfTheLimitAreMade)
{
    // The length is a fatal check because the reads after it index up to STRING_MAX_BYTES, which
    // lies inside the block only if the result has that length. The last read is the terminator,
    // one byte past the text.
    const auto expectLimit = [](const Val& made, char first, const char* call) {
        ASSERT_EQ(made.Kind(), VALUE_STRING) << call;
        ASSERT_EQ(uint64_t(made.v.str->length), STRING_MAX_BYTES) << call;
        const char* text = made.v.str->text;
        EXPECT_EQ(text[0], first) << call;
        EXPECT_EQ(text[1], 'a') << call;
        EXPECT_EQ(text[STRING_MAX_BYTES - 1], 'a') << call;
        EXPECT_EQ(text[STRING_MAX_BYTES], '\0') << call;
    };
    {
        // The inner scope frees this source before the next one of about 2 GB is made. One byte
        // inserted meets the limit exactly; two pass it by one.
        LongText shorter(STRING_MAX_BYTES - 1, 'a');
        expectLimit(Call("string_insert", {Str("b"), Val(shorter.Value()), Real(1)}), 'b', "string_insert");
        EXPECT_EQ(Call("string_insert", {Str("bb"), Val(shorter.Value()), Real(1)}).Kind(), VALUE_UNDEFINED);
        EXPECT_EQ(m_errors.Last(),
                  "string_insert :: resulting string of 2147483647 bytes is longer than the limit of 2147483646 bytes");
    }
    LongText longest(STRING_MAX_BYTES, 'a');
    const std::string block(4096, 'a');
    // Replacing the block with itself leaves the length alone while still going through the whole
    // builder: 524287 matches, then a tail of 4094 bytes that is too short to match.
    expectLimit(Call("string_replace_all", {Val(longest.Value()), Str(block.c_str()), Str(block.c_str())}), 'a',
                "string_replace_all");
    // The one message is the refusal of "bb"; the two results of the full limit raised none.
    EXPECT_EQ(m_errors.Messages().size(), 1u);
}

// The missing continuation bytes come out as 0x80, so a result can be longer than its parts
// suggest. Inserting one byte into two gives four, and removing one of three bytes also gives
// four, more than the source had. Room reckoned from the input lengths alone would be too small.
TEST_F(StringBuildTest, ATextCutShortAtItsEndIsRebuiltWithinItsBlock)
{
    // A three-byte lead with one continuation byte before the terminator.
    ExpectTexts({
        {"string_delete", {Str("ab\xE2\x82"), Real(1), Real(1)}, "b\xE2\x82\x80"},
        {"string_insert", {Str("X"), Str("\xE2\x82"), Real(2)}, "\xE2\x82\x80X"},
        {"string_replace_all", {Str("a\xF0\x9F"), Str("a"), Str("")}, "\xF0\x9F\x80\x80"},
    });
}

}  // namespace
