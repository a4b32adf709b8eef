/*
 * Translates assembly text into 32-bit instruction words in one pass over the lines, followed by a
 * patching step. Each line is stripped of its comment, may define a label, and is encoded by
 * mnemonic straight into the program's word list. Operands that depend on a label are written as
 * placeholders and noted, then filled in after the last line, when all labels are known. Functions
 * called by name and quoted strings are listed beside the words for the caller to resolve. The
 * first error stops the work with a message that names the line.
 */
#include "tools/vmasm/VMAssembler.h"

#include <cstdlib>
#include <cstring>
#include <map>
#include <sstream>

namespace {

// A word that waits for a label's position: the branch instruction itself or the operand of a
// push. The line is kept so that an unknown label is reported where it was used.
struct Fixup {
    size_t word;
    std::string label;
    int line;
};

// Flags of a variable's reference word. They lie above the id, which is masked to the low 27 bits.
constexpr uint32_t kNoIndex = 1u << 31;
constexpr uint32_t kInstance = 1u << 30;
constexpr uint32_t kScopeInWord = 1u << 29;
constexpr uint32_t kForWrite = 1u << 28;

// Gives the four-bit type code for the instruction word, or -1 for an unknown suffix, which Split
// judges.
int TypeCode(const std::string& suffix)
{
    static const std::map<std::string, int> kTypes = {{"d", 0}, {"f", 1},  {"i", 2}, {"l", 3}, {"b", 4}, {"v", 5},
                                                      {"s", 6}, {"ds", 7}, {"~", 8}, {"u", 9}, {"e", 15}};
    const auto found = kTypes.find(suffix);
    return found == kTypes.end() ? -1 : found->second;
}

// The opcode fills bits 24-31, type2 bits 20-23, type1 bits 16-19 and the short field the low
// half: add.i.v gives 0x0C520000. The mode is ORed into bits 8-11 of that half, so a caller that
// passes one must leave those bits of shortField clear. A negative field keeps its low 16 bits, -7
// becoming 0xFFF9.
uint32_t Word(uint32_t opcode, int type1, int type2, int32_t shortField, int mode = 0)
{
    return (opcode << 24) | (uint32_t(type2 & 0xF) << 20) | (uint32_t(type1 & 0xF) << 16) |
        ((uint32_t(shortField) & 0xFFFF) | (uint32_t(mode & 0xF) << 8));
}

class Assembler {
public:
    Assembler(VMAsmProgram* program, std::string* error) : m_program(program), m_error(error) { }

    // Labels and fixups are not cleared, so an Assembler serves for one run.
    bool Run(const std::string& text)
    {
        std::istringstream lines(text);
        std::string line;
        while (std::getline(lines, line)) {
            ++m_line;
            if (const size_t comment = FindComment(line); comment != std::string::npos)
                line.erase(comment);
            if (!Line(line))
                return false;
        }
        for (const Fixup& fixup : m_fixups) {
            const auto target = m_labels.find(fixup.label);
            if (target == m_labels.end())
                return Fail(fixup.line, "unknown label " + fixup.label);
            // The distance counts words from the branch instruction itself, not from the one after
            // it. From word 2 to a label at word 5 it is 3; from 5 back to 2 it is -3, stored as
            // 0x7FFFFD. The mask keeps the opcode and bit 23, which marks the struct form.
            const int32_t words = int32_t(target->second) - int32_t(fixup.word);
            uint32_t& word = m_program->words[fixup.word];
            word = (word & 0xFF800000u) | (uint32_t(words) & 0x7FFFFFu);
        }
        for (const Fixup& fixup : m_addresses) {
            const auto target = m_labels.find(fixup.label);
            if (target == m_labels.end())
                return Fail(fixup.line, "unknown label " + fixup.label);
            // Unlike a branch, this is an absolute byte offset from the program's start: a label
            // at word 6 gives 24.
            m_program->words[fixup.word] = uint32_t(4 * target->second);
        }
        return true;
    }

private:
    static size_t FindComment(const std::string& line)
    {
        // A semicolon within quotes is text. There is no escape, so every quote mark switches the
        // state.
        bool quoted = false;
        for (size_t i = 0; i < line.size(); ++i) {
            if (line[i] == '"')
                quoted = !quoted;
            else if (line[i] == ';' && !quoted)
                return i;
        }
        return std::string::npos;
    }

    bool Fail(int line, const std::string& message)
    {
        *m_error = "line " + std::to_string(line) + ": " + message;
        return false;
    }
    // For errors found while reading lines. The patching step passes the line itself, since m_line
    // then stands at the end of the text.
    bool Fail(const std::string& message) { return Fail(m_line, message); }

    void Emit(uint32_t word) { m_program->words.push_back(word); }

    // Copies the value's bytes into whole words in memory order, so a double or int64_t takes two.
    // The size of T must be a multiple of four.
    template <typename T>
    void EmitValue(T value)
    {
        uint32_t parts[sizeof(T) / 4];
        memcpy(parts, &value, sizeof(T));
        for (uint32_t part : parts)
            Emit(part);
    }

    void EmitBranch(uint32_t word, const std::string& label)
    {
        // Noted before the word is emitted, so the index is that of the branch instruction.
        m_fixups.push_back({m_program->words.size(), label, m_line});
        Emit(word);
    }

    bool Line(const std::string& line)
    {
        std::istringstream in(line);
        std::string mnemonic;
        if (!(in >> mnemonic))
            return true;
        // A label may stand alone or before an instruction on the same line. It marks the next
        // word to be emitted, so one at the very end points just past the program. A repeated
        // label takes the later position, for earlier branches too.
        if (mnemonic.back() == ':') {
            m_labels[mnemonic.substr(0, mnemonic.size() - 1)] = m_program->words.size();
            return in >> mnemonic ? Instruction(mnemonic, in) : true;
        }
        return Instruction(mnemonic, in);
    }

    // Splits "add.i.v" into the name and its type codes.
    bool Split(const std::string& mnemonic, std::string* name, std::vector<int>* types)
    {
        size_t dot = mnemonic.find('.');
        *name = mnemonic.substr(0, dot);
        while (dot != std::string::npos) {
            const size_t next = mnemonic.find('.', dot + 1);
            const std::string suffix = mnemonic.substr(dot + 1, next == std::string::npos ? next : next - dot - 1);
            const int code = TypeCode(suffix);
            // "struct" and "break" are no types but pass with code -1; Instruction recognizes them
            // by the full mnemonic.
            if (code < 0 && suffix != "struct" && suffix != "break")
                return Fail("unknown type suffix ." + suffix);
            types->push_back(code);
            dot = next;
        }
        return true;
    }

    // Reads "mode=N" if it is there.
    static int Mode(std::istringstream& in)
    {
        std::string option;
        int mode = 0;
        // Other words are skipped and the last mode wins. Word keeps its low four bits.
        while (in >> option) {
            if (option.rfind("mode=", 0) == 0)
                mode = std::stoi(option.substr(5));
        }
        return mode;
    }

    // Reads "scope id [flags]". A plain variable has kNoIndex and kScopeInWord set: id 5 gives
    // 0xA0000005, and with "idx" 0x20000005.
    bool Reference(std::istringstream& in, int32_t* scope, uint32_t* reference)
    {
        int64_t id;
        if (!(in >> *scope >> id))
            return Fail("a variable needs a scope and an id");
        *reference = uint32_t(id) & 0x7FFFFFFu;
        *reference |= kNoIndex | kScopeInWord;
        // "inst" lowers the scope by 100000 so that it fits the instruction's 16-bit field: 100005
        // is stored as 5, and kInstance marks the reference.
        std::string flag;
        while (in >> flag) {
            if (flag == "idx")
                *reference &= ~kNoIndex;
            else if (flag == "write")
                *reference |= kForWrite;
            else if (flag == "stackscope")
                *reference &= ~kScopeInWord;
            else if (flag == "inst") {
                *reference |= kInstance;
                *scope -= 100000;
            } else
                return Fail("unknown variable flag " + flag);
        }
        return true;
    }

    // The type decides what follows the instruction word: a literal of one or two words, a
    // variable reference, a string index, or nothing. Operands are read before anything is
    // emitted, so a line that fails here adds no words.
    bool Push(int type, std::istringstream& in)
    {
        switch (type) {
        case 0: {
            double d;
            if (!(in >> d))
                return Fail("push.d needs a number");
            Emit(Word(0xC0, 0, 0, 0));
            EmitValue(d);
            return true;
        }
        case 1: {
            float f;
            if (!(in >> f))
                return Fail("push.f needs a number");
            Emit(Word(0xC0, 1, 0, 0));
            EmitValue(f);
            return true;
        }
        case 2:
        case 4: {
            std::string token;
            in >> token;
            if (type == 2 && !token.empty() && token[0] == '@') {
                // The byte offset of a label (try targets).
                Emit(Word(0xC0, 2, 0, 0));
                // Here the instruction word is already out, so the noted index is that of the
                // operand, where the 0 holds the place.
                m_addresses.push_back({m_program->words.size(), token.substr(1), m_line});
                Emit(0);
                return true;
            }
            char* end = nullptr;
            // Base 0 accepts 0x for hexadecimal and reads a leading 0 as octal, so 010 is 8. Only
            // the low 32 bits are kept: 0xFFFFFFFF is the same as -1.
            const long long n = strtoll(token.c_str(), &end, 0);
            if (token.empty() || *end)
                return Fail("push needs a number");
            Emit(Word(0xC0, type, 0, 0));
            Emit(uint32_t(int32_t(n)));
            return true;
        }
        case 3: {
            long long n;
            if (!(in >> n))
                return Fail("push.l needs a number");
            Emit(Word(0xC0, 3, 0, 0));
            EmitValue(int64_t(n));
            return true;
        }
        case 5: {
            int32_t scope;
            uint32_t reference;
            if (!Reference(in, &scope, &reference))
                return false;
            Emit(Word(0xC0, 5, 5, scope));
            Emit(reference);
            return true;
        }
        case 6: {
            std::string rest;
            std::getline(in, rest);
            // A # counts as an index only if the line has no quote, so "a#b" remains text. Such an
            // index is not entered in the program's strings.
            if (const size_t hash = rest.find('#'); hash != std::string::npos && rest.find('"') == std::string::npos) {
                // A raw index into the data file's string table.
                Emit(Word(0xC0, 6, 0, 0));
                Emit(uint32_t(std::stoul(rest.substr(hash + 1))));
                return true;
            }
            // The text runs from the first quote to the last. A single quote mark finds itself
            // from both ends and is refused, while "" is a valid empty text.
            const size_t open = rest.find('"');
            const size_t close = rest.rfind('"');
            if (open == std::string::npos || close == open)
                return Fail("push.s needs a quoted text");
            m_program->strings.push_back(rest.substr(open + 1, close - open - 1));
            Emit(Word(0xC0, 6, 0, 0));
            // The operand is an index into this program's own strings, one entry per use even for
            // equal texts. Its position is noted so that the caller can find it.
            m_program->stringOperands.push_back(m_program->words.size());
            Emit(uint32_t(m_program->strings.size() - 1));
            return true;
        }
        case 15: {
            int32_t n;
            if (!(in >> n))
                return Fail("push.e needs a number");
            // The number sits in the instruction's low half, with no operand word: -1 gives
            // 0xC00FFFFF.
            Emit(Word(0xC0, 15, 0, n));
            return true;
        }
        default:
            Emit(Word(0xC0, type, 0, 0));
            return true;
        }
    }

    bool Call(std::istringstream& in)
    {
        std::string name;
        int32_t count;
        if (!(in >> name >> count))
            return Fail("call needs a function and an argument count");
        // A call takes two words, the argument count in the first and the function in the second.
        Emit(Word(0xD9, 2, 0, count));
        char* end = nullptr;
        const long number = strtol(name.c_str(), &end, 10);
        // A name that is a decimal number throughout is used as the function's index directly. Any
        // other is listed with the position of its operand, which holds 0xFFFFFFFF until the
        // caller resolves it.
        if (*end == '\0') {
            Emit(uint32_t(int32_t(number)));
            return true;
        }
        m_program->functions.push_back({m_program->words.size(), name});
        Emit(0xFFFFFFFFu);
        return true;
    }

    // These share one opcode and differ by the negative number in the low half: chkindex is
    // 0xFF0FFFFF. False comes without a message, as the caller reports the unknown mnemonic.
    bool Extended(const std::string& name)
    {
        static const std::map<std::string, int> kExtended = {
            {"chkindex", -1},   {"pushaf", -2},    {"popaf", -3},    {"pushac", -4},      {"setowner", -5},
            {"isstaticok", -6}, {"setstatic", -7}, {"savearef", -8}, {"restorearef", -9}, {"isnullish", -10}};
        const auto found = kExtended.find(name);
        if (found == kExtended.end())
            return false;
        Emit(Word(0xFF, 15, 0, found->second));
        return true;
    }

    bool Instruction(const std::string& mnemonic, std::istringstream& in)
    {
        // Taken before Split, which would refuse "word" as a type suffix.
        if (mnemonic == ".word") {
            std::string value;
            in >> value;
            Emit(uint32_t(std::stoul(value, nullptr, 0)));
            return true;
        }
        std::string name;
        std::vector<int> types;
        if (!Split(mnemonic, &name, &types))
            return false;
        // A missing second type repeats the first, so add.i means add.i.i; with no suffix both are
        // d.
        const int t1 = types.size() > 0 ? types[0] : 0;
        const int t2 = types.size() > 1 ? types[1] : t1;
        static const std::map<std::string, uint32_t> kBinary = {
            {"mul", 0x08}, {"div", 0x09}, {"rem", 0x0A}, {"mod", 0x0B}, {"add", 0x0C}, {"sub", 0x0D},
            {"and", 0x0E}, {"or", 0x0F},  {"xor", 0x10}, {"shl", 0x13}, {"shr", 0x14}, {"shru", 0x14}};
        if (const auto binary = kBinary.find(name); binary != kBinary.end()) {
            // shru shares its opcode with shr and is told apart by bit 15, which the mode bits do
            // not touch.
            Emit(Word(binary->second, t1, t2, name == "shru" ? 0x8000 : 0, Mode(in)));
            return true;
        }
        if (name == "neg" || name == "not") {
            Emit(Word(name == "neg" ? 0x11 : 0x12, t1, t1, 0, Mode(in)));
            return true;
        }
        if (name == "conv") {
            Emit(Word(0x07, t1, t2, 0, Mode(in)));
            return true;
        }
        if (name == "set") {
            int kind;
            if (!(in >> kind))
                return Fail("set needs a comparison kind");
            // The comparison kind goes where other instructions have their mode: set.i.v 3 gives
            // 0x15520300.
            Emit(Word(0x15, t1, t2, 0, kind));
            return true;
        }
        if (name == "push")
            return Push(t1, in);
        if (name == "pushi") {
            int32_t n;
            if (!(in >> n))
                return Fail("pushi needs a number");
            // Only 16 bits are stored, so 70000 would come out as 4464; push.i carries a full
            // word.
            Emit(Word(0x84, 2, 0, n));
            return true;
        }
        if (name == "pushl" || name == "pushg" || name == "pushb") {
            int64_t id;
            if (!(in >> id))
                return Fail(name + " needs an id");
            const uint32_t opcode = name == "pushl" ? 0xC1 : name == "pushg" ? 0xC2 : 0xC3;
            // The opcode brings its own scope, and no flags are read, so the reference is always
            // the plain form without an index.
            Emit(Word(opcode, 5, 5, name == "pushl" ? -7 : name == "pushg" ? -5 : -1));
            Emit((uint32_t(id) & 0x7FFFFFFu) | kNoIndex | kScopeInWord);
            return true;
        }
        if (name == "pushv" || name == "popv") {
            int32_t scope;
            if (!(in >> scope))
                return Fail(name + " needs a scope");
            // pushv has v for both types whatever its suffixes say, while popv uses them. Neither
            // has a reference word.
            Emit(Word(name == "pushv" ? 0x80 : 0x05, name == "pushv" ? 5 : t1, name == "pushv" ? 5 : t2, scope));
            return true;
        }
        if (name == "pop") {
            // With type e, pop names no variable: k goes in the low byte and j in the one above,
            // so k=2 and j=1 give 0x0102.
            if (t1 == 15) {
                int k, j;
                if (!(in >> k >> j))
                    return Fail("the move form needs k and j");
                Emit(Word(0x45, 15, t2, int32_t((uint32_t(j & 0xFF) << 8) | uint32_t(k & 0xFF))));
                return true;
            }
            int32_t scope;
            uint32_t reference;
            if (!Reference(in, &scope, &reference))
                return false;
            Emit(Word(0x45, t1, t2, scope));
            Emit(reference);
            return true;
        }
        if (name == "dup" || name == "dupswap") {
            int n = 0, m = 0;
            in >> n >> m;
            // dup stores n as it is. dupswap sets bit 15 and packs n into bits 0-10 and m into
            // bits 11-14: n=1 and m=2 give 0x9001. Numbers left out count as 0.
            const int32_t field = name == "dup" ? n
                                                : int32_t(0x8000u | uint32_t(n & 0x7FF) | (uint32_t(m & 0xF) << 11));
            Emit(Word(0x86, t1, 0, field));
            return true;
        }
        if (name == "popz") {
            Emit(Word(0x9E, t1, 0, 0));
            return true;
        }
        if (name == "call")
            return Call(in);
        if (name == "callv") {
            int32_t count;
            if (!(in >> count))
                return Fail("callv needs an argument count");
            Emit(Word(0x99, 5, 0, count));
            return true;
        }
        if (name == "ret") {
            // Without a suffix the type is v here, not d as elsewhere.
            Emit(Word(0x9C, types.empty() ? 5 : t1, 0, 0));
            return true;
        }
        if (name == "exit") {
            Emit(Word(0x9D, 0, 0, 0));
            return true;
        }
        static const std::map<std::string, uint32_t> kBranches = {
            {"b", 0xB6}, {"bt", 0xB7}, {"bf", 0xB8}, {"pushenv", 0xBA}, {"popenv", 0xBB}};
        if (const auto branch = kBranches.find(name); branch != kBranches.end()) {
            // This form has no label, so it must be dealt with before one is asked for, and no
            // fixup changes its fixed bits.
            if (mnemonic == "popenv.break") {
                Emit((0xBBu << 24) | 0xF00000u);
                return true;
            }
            std::string label;
            if (!(in >> label))
                return Fail(name + " needs a label");
            // Bit 23 is outside the distance field and survives the patching.
            const uint32_t structForm = mnemonic == "pushenv.struct" ? 0x800000u : 0;
            EmitBranch((branch->second << 24) | structForm, label);
            return true;
        }
        if (Extended(name))
            return true;
        return Fail("unknown mnemonic " + mnemonic);
    }

    // The program and the error text belong to the caller and must outlive the assembler.
    VMAsmProgram* m_program;
    std::string* m_error;
    std::map<std::string, size_t> m_labels;
    std::vector<Fixup> m_fixups;
    // Operands that receive absolute byte offsets, kept apart from m_fixups, whose words receive
    // relative distances.
    std::vector<Fixup> m_addresses;
    int m_line = 0;
};

}  // namespace

bool VMAsm_Assemble(const std::string& text, VMAsmProgram* program, std::string* error)
{
    *program = {};
    // The program was emptied above, so nothing from an earlier call remains. After a failure it
    // holds the words emitted up to then.
    Assembler assembler(program, error);
    return assembler.Run(text);
}

// Builds one offset per text, followed by each text as a four-byte length, its bytes and a zero.
// Offsets count from the table's start and point at the length: for "ab" and "c" they are 8 and
// 15, and the table has 21 bytes.
std::vector<uint8_t> VMAsm_StringTable(const std::vector<std::string>& texts)
{
    std::vector<uint8_t> table(4 * texts.size(), 0);
    for (size_t i = 0; i < texts.size(); ++i) {
        const auto offset = uint32_t(table.size());
        // The slot is looked up by index each time, because the appends below may move the table's
        // memory.
        memcpy(&table[4 * i], &offset, 4);
        const auto length = uint32_t(texts[i].size());
        table.insert(table.end(), reinterpret_cast<const uint8_t*>(&length),
                     reinterpret_cast<const uint8_t*>(&length) + 4);
        table.insert(table.end(), texts[i].begin(), texts[i].end());
        table.push_back(0);
    }
    return table;
}
