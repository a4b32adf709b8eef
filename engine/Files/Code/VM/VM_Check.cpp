/*
 * Checks that bytecode keeps its stack in order on each path through a body. VMCheck_Layout
 * decodes the words in a straight line, while VMCheck_Body follows the paths from the entry with a
 * model of the stack in four-byte units. For one instruction, EffectOf gives the bytes popped and
 * pushed, OperandsFit walks the values read, and Reach hands the resulting state to the
 * successors, which must agree wherever paths meet. The walk relies on the buffer's indexMap being
 * filled; it writes handler depths as it goes, and the stack map and greatest depth at its end.
 */
#include "Files/Code/VM/VM_Check.h"

#include <vector>

#include "Files/Code/Code_Function.h"
#include "Files/Code/VM/VM.h"
#include "Files/Code/VM/VM_Instruction.h"
#include "Files/Code/VM/VM_Internal.h"
#include "Files/Code/VM/VM_JSModes.h"
#include "Files/Code/VM/VM_Layout.h"
#include "Files/Code/VM/VM_StackMap.h"
#include "Files/Code/Variable/Variable_BuiltIn.h"
#include "Files/Script/Script.h"

namespace {

// The most one instruction may push; the loop keeps more than this free.
constexpr int32_t kMaxPush = 512;

// The model of the stack just before an instruction, with the top at the back of the layout. Step
// works on a copy, because the stored state must stay as it was for comparison with paths that
// arrive later.
struct State {
    Layout layout;
    std::vector<int32_t> floors;  // the depth at the top of each open with frame

    // Depths, floors and effects are in bytes while the layout has one unit per four bytes, so
    // five units make a depth of 20.
    int32_t Depth() const { return int32_t(layout.size()) * 4; }
    // Paths meet with the same kinds of values at the same places.
    bool SameShape(const State& other) const
    {
        // Equal sizes must be settled first, since the loop indexes the other layout by this one's
        // size. Floors count too: the same values under different with frames would let one path
        // pop what the other may not.
        if (floors != other.floors || layout.size() != other.layout.size())
            return false;
        for (size_t i = 0; i < layout.size(); ++i) {
            if (layout[i].kind != other.layout[i].kind || layout[i].part != other.layout[i].part)
                return false;
        }
        return true;
    }
};

// Walks an instruction's operands down from the top of the stack, each of
// which must lie on units of the kind the instruction reads it as: a value
// read in another type than it was pushed as could forge a pointer.
class OperandCursor {
public:
    // Holds the layout by reference, so the layout must stay alive and unchanged while the cursor
    // is in use. m_at counts the units not yet taken; the next operand ends at m_at - 1.
    explicit OperandCursor(const Layout& layout) : m_layout(layout), m_at(layout.size()) { }

    // Steps over one operand, or refuses it and leaves the cursor where it was. Plain bytes are
    // checked unit by unit, so eight of them may come from two separate integers. An owned value
    // must be taken in one piece: right kind on top, exactly the size of that kind, and whole.
    bool Take(UnitKind kind, int32_t bytes)
    {
        const size_t units = size_t(bytes / 4);
        // Running out of units fails without marking a misused element. The test also keeps the
        // indexing below inside the layout.
        if (units > m_at)
            return false;
        if (kind == UNIT_PLAIN) {
            for (size_t i = m_at - units; i < m_at; ++i) {
                if (m_layout[i].kind != UNIT_PLAIN)
                    return Refuse(m_layout[i]);
            }
        } else if (m_layout[m_at - 1].kind != kind || int32_t(units) != VMLayout_UnitsOf(kind) ||
                   !VMLayout_IsWhole(m_layout, m_at - 1)) {
            return Refuse(m_layout[m_at - 1]);
        }
        m_at -= units;
        return true;
    }

    // A value of a typed operand: variables and strings are owned values,
    // the other types plain bytes.
    bool TakeType(uint32_t type)
    {
        // Types from 7 up take nothing here, which matches the zero width that dup, popz and ret
        // give them in EffectOf.
        if (type >= 7)
            return true;
        const UnitKind kind = type == VT_VAR ? UNIT_VAR : type == VT_STRING ? UNIT_STRING : UNIT_PLAIN;
        return Take(kind, VM_TypeWidth(type));
    }

    bool TakeInt() { return Take(UNIT_PLAIN, 4); }
    bool TakeVar() { return Take(UNIT_VAR, 16); }
    bool TakeElement() { return Take(UNIT_ELEMENT, 16); }
    // The array an element read or pushac indexes: a value, or the
    // reference the level above left.
    bool TakeContainer() { return m_at > 0 && m_layout[m_at - 1].kind == UNIT_ELEMENT ? TakeElement() : TakeVar(); }

    // What dup copies: values of its type, among which an element reference
    // may go whole, its index with it as the integers of dup.i, so that a
    // compound assignment reads and writes an element through one
    // evaluation of its row. The copies, like the reference, go only to the
    // instructions of a write.
    bool TakeCopied(uint32_t type, int32_t count)
    {
        // Each copy is judged by itself, so values and element references may be mixed in one dup.
        if (type == VT_VAR) {
            for (; count > 0; --count) {
                if (!(m_at > 0 && m_layout[m_at - 1].kind == UNIT_ELEMENT ? TakeElement() : TakeVar()))
                    return false;
            }
            return true;
        }
        if (type == VT_STRING) {
            for (; count > 0; --count) {
                if (!TakeType(type))
                    return false;
            }
            return true;
        }
        if (type >= 7)
            return true;
        // For dup.i of five integers this is 5 * 4 / 4 = 5 units: one step over the plain index,
        // then one step of four over the element reference under it, which lands exactly on end.
        const size_t units = size_t(count * VM_TypeWidth(type) / 4);
        if (units > m_at)
            return false;
        const size_t end = m_at - units;
        const auto element = size_t(VMLayout_UnitsOf(UNIT_ELEMENT));
        while (m_at > end) {
            const Unit& unit = m_layout[m_at - 1];
            // The reference must fit into what is left of the copied range. A dup that would reach
            // only some of its units is refused, as it would leave a torn reference on top of the
            // stack.
            if (unit.kind == UNIT_ELEMENT && m_at - end >= element && VMLayout_IsWhole(m_layout, m_at - 1))
                m_at -= element;
            else if (unit.kind == UNIT_PLAIN)
                --m_at;
            else
                return Refuse(unit);
        }
        return true;
    }

    // Set when an operand was an element reference, which no instruction
    // but those of a write takes.
    bool ElementMisused() const { return m_elementMisused; }

private:
    bool Refuse(const Unit& unit)
    {
        // Assigned both ways, so the flag describes the latest refusal. It only chooses the
        // wording of the fault in Step.
        m_elementMisused = unit.kind == UNIT_ELEMENT;
        return false;
    }

    const Layout& m_layout;
    size_t m_at;
    bool m_elementMisused = false;
};

using Effect = VMEffect;

// Conversions and arithmetic accept only these types; being below 7, they are also the ones
// TakeType really checks.
bool IsValueType(uint32_t type)
{
    return type <= VT_STRING;
}

// These opcodes share one form: two typed operands popped and one result pushed. EffectOf and
// OperandsFitCursor both ask here first, so an opcode added to the list needs a result in
// BinaryEffect.
bool IsBinary(uint32_t opcode)
{
    switch (opcode) {
    case OP_MUL:
    case OP_DIV:
    case OP_REM:
    case OP_MOD:
    case OP_ADD:
    case OP_SUB:
    case OP_AND:
    case OP_OR:
    case OP_XOR:
    case OP_SHL:
    case OP_SHR:
    case OP_SET:
        return true;
    default:
        return false;
    }
}

// Packs the second type into the high nibble and the first into the low one: Type1 of 5 with Type2
// of 2 gives 0x25. The cases of VMCheck_BinaryResult are written in this form.
int32_t PairKey(uint32_t word)
{
    return int32_t((VM_Type2(word) << 4) | VM_Type1(word));
}

}  // namespace

// The result place of a typed binary operation, or -1 for a pair it has none for.
int32_t VMCheck_BinaryResult(uint32_t opcode, int32_t pair)
{
    // The pairs in this switch have the same result for whichever binary opcode is passed; the
    // tests after it add pairs that only some opcodes accept. BinaryEffect uses the answer as the
    // number of bytes pushed.
    switch (pair) {
    case 0x00:
    case 0x02:
    case 0x03:
    case 0x20:
    case 0x23:
    case 0x30:
    case 0x32:
    case 0x33:
        return 8;
    case 0x22:
        return 4;
    case 0x05:
    case 0x25:
    case 0x35:
    case 0x50:
    case 0x52:
    case 0x53:
    case 0x55:
        return 16;
    default:
        break;
    }
    const bool add = opcode == OP_ADD;
    const bool bitwise = opcode == OP_AND || opcode == OP_OR || opcode == OP_XOR || opcode == OP_SHL ||
        opcode == OP_SHR;
    // Addition alone has these pairs: 0x66 under OP_SUB, for example, matches nothing further down
    // and ends at -1.
    if (add && (pair == 0x06 || pair == 0x36 || pair == 0x66))
        return 8;
    if (add && pair == 0x26)
        return 4;
    if (bitwise && pair == 0x44)
        return 4;
    if ((add || opcode == OP_SUB || opcode == OP_MUL) && (pair == 0x56 || pair == 0x65))
        return 16;
    // Narrower than the bitwise set above: 0x45 has a result under OP_AND and OP_OR, but gives -1
    // under OP_XOR or a shift.
    if ((opcode == OP_AND || opcode == OP_OR) && (pair == 0x45 || pair == 0x54))
        return 16;
    return -1;
}

namespace {

// The start of the instruction that ends at pc, or -1.
int32_t PreviousStart(const VMBuffer* buffer, int32_t pc)
{
    // Looks back over at most three words, and the nearest start decides. With pc at 20 and an
    // eight-byte instruction at 12, word 16 is no start, then 12 + 8 equals 20 and 12 is returned.
    // If the nearest start does not end at pc, the answer is -1 and the search goes no further
    // back.
    for (int32_t at = pc - 4; at >= 0 && at >= pc - 12; at -= 4) {
        if (buffer->indexMap[at / 4] >= 0)
            return at + VM_InstructionLength(VM_Load<uint32_t>(buffer->code + at)) == pc ? at : -1;
    }
    return -1;
}

// Reads what instructions do to the stack.
class EffectReader {
public:
    // Keeps both pointers, so the buffer and the fault must outlive the reader.
    EffectReader(const VMBuffer* buffer, VMCheckFault* fault) : m_buffer(buffer), m_fault(fault) { }

protected:
    // Returns false so that a caller can report and leave in one statement. A later call
    // overwrites an earlier one, which lets Step replace a fault with its own wording.
    bool Fail(int32_t pc, const char* reason)
    {
        m_fault->pc = pc;
        m_fault->reason = reason;
        return false;
    }

    uint32_t WordAt(int32_t pc) const { return VM_Load<uint32_t>(m_buffer->code + pc); }
    // The range comes first because indexMap is read last. The alignment test matters as well: 6 /
    // 4 is 1, so without it an address inside a word would be taken for the instruction at 4.
    bool IsStart(int32_t pc) const
    {
        return pc >= 0 && pc < m_buffer->size && (pc & 3) == 0 && m_buffer->indexMap[pc / 4] >= 0;
    }

    // Bytes the reference parts of a variable access pop besides the value.
    bool ReferenceBytes(int32_t pc, uint32_t word, uint32_t reference, bool read, int32_t* bytes)
    {
        int32_t total = 0;
        const bool noIndex = (reference & REF_NO_INDEX) != 0;
        // A read with REF_FOR_WRITE takes an index even when REF_NO_INDEX is set; a store does
        // not. TakeReference repeats this rule, and the two must stay in step or the bytes popped
        // would differ from the operands checked.
        if (!noIndex || (read && (reference & REF_FOR_WRITE)))
            total += 4;
        int32_t scope = SCOPE_SELF;
        // With the scope in the word, a stack-top scope and an index make 4 + 16 = 20 bytes, and
        // the array style makes 4 + 32 = 36.
        if (reference & REF_SCOPE_IN_WORD) {
            scope = VM_Short(word);
            if (reference & REF_INSTANCE_SCOPE)
                scope += 100000;
        } else {
            // The scope itself is an integer on the stack. Its value is not known here, so scope
            // stays at SCOPE_SELF and no target is counted below it.
            total += 4;
        }
        if (!(reference & REF_SCOPE_IN_WORD) || scope >= 0) {
            // A number naming instances, or a scope from the stack.
        } else if (scope < SCOPE_STATIC) {
            return Fail(pc, "unknown scope");
        }
        if (scope == SCOPE_STACKTOP)
            total += 16;
        else if (scope == SCOPE_ARRAY_STYLE)
            total += 32;
        const int32_t id = int32_t(reference & REF_ID_MASK);
        // Argument slots and local numbers are not builtin variables.
        const bool special = scope == SCOPE_ARGUMENT_SCOPE || scope == SCOPE_NONE || scope == SCOPE_NOONE ||
            scope == SCOPE_LOCAL || scope == SCOPE_LOCALS_CHAIN;
        // Only numbers below 100000 are held to the count of builtin variables; higher ones pass.
        if (!special && id < 100000 && id >= g_BuiltinVariableCount)
            return Fail(pc, "variable number out of range");
        *bytes = total;
        return true;
    }

    // Bytes of a target that popv's scope takes.
    static int32_t TargetBytes(uint32_t word)
    {
        const int32_t scope = VM_Short(word);
        return scope == SCOPE_STACKTOP ? 16 : scope == SCOPE_ARRAY_STYLE ? 32 : 0;
    }

    // Accepts only a four-byte operand, which lies in the word after the instruction. The value is
    // written on success alone.
    bool Operand(int32_t pc, uint32_t word, uint32_t* value)
    {
        if (!VM_HasOperand(word) || Bytecode_OperandSize(VM_Type1(word)) != 4)
            return Fail(pc, "missing operand");
        *value = VM_Load<uint32_t>(m_buffer->code + pc + 4);
        return true;
    }

    bool PushEffect(int32_t pc, uint32_t word, Effect* e)
    {
        const uint32_t type = VM_Type1(word);
        if (type == VT_VAR) {
            uint32_t reference;
            if (!Operand(pc, word, &reference) || !ReferenceBytes(pc, word, reference, true, &e->pops))
                return false;
            e->pushes = 16;
            // Marks the pushed 16 bytes as an element reference rather than a value, so that
            // OperandCursor lets only the instructions of a write take them.
            e->element = (reference & REF_FOR_WRITE) != 0;
            return true;
        }
        if (type == VT_DEBUG_STRING) {
            // A negative snippetStrings marks a buffer that may not hold debugger strings at all;
            // otherwise it is the bound for their numbers.
            if (m_buffer->snippetStrings < 0)
                return Fail(pc, "debugger string in game bytecode");
            uint32_t index;
            if (!Operand(pc, word, &index))
                return false;
            if (int64_t(index) >= m_buffer->snippetStrings)
                return Fail(pc, "string number out of range");
        }
        if (type == VT_STRING) {
            uint32_t index;
            if (!Operand(pc, word, &index))
                return false;
            if (int64_t(index) >= VM_StringCount())
                return Fail(pc, "string number out of range");
        }
        if (type >= 10 && type <= 14)
            return Fail(pc, "unknown type");
        e->pushes = VM_TypeWidth(type);
        return true;
    }

    // Covers two unrelated forms. With VT_SHORT as first type the instruction moves bytes within
    // the stack; otherwise it stores a value, through a reference operand for pop or a scope in
    // the word for popv.
    bool PopEffect(int32_t pc, uint32_t word, Effect* e)
    {
        const uint32_t form = VM_Type1(word);
        const uint32_t valueType = VM_Type2(word);
        if (form == VT_SHORT) {
            // Both counts are signed bytes in units of four, so 0x04 means 16 bytes and 0xFF means
            // -4. A negative second count grows the stack, by at most 128 * 4 = 512 bytes, which
            // is just within kMaxPush.
            const int32_t k = int32_t(int8_t(word & 0xFF)) * 4;
            const int32_t j = int32_t(int8_t((word >> 8) & 0xFF)) * 4;
            const int32_t w = valueType < 7 ? VM_TypeWidth(valueType) : 0;
            if (k < 0)
                return Fail(pc, "malformed move");
            // The move reaches over k bytes and then over the larger of k and the value's width: k
            // of 16 needs 32 bytes, while k of 4 with an eight-byte type needs 12.
            e->needs = k + (k > w ? k : w);
            if (j >= 0)
                e->pops = j;
            else
                e->pushes = -j;
            return true;
        }
        if (form != VT_INT && form != VT_VAR)
            return Fail(pc, "malformed store");
        const bool typedValue = valueType == VT_DOUBLE || valueType == VT_INT || valueType == VT_LONG ||
            valueType == VT_BOOL || valueType == VT_VAR || valueType == VT_STRING;
        // The two markers stand where a value type would and are accepted only in the VT_VAR form.
        // Of the two, only VT_DELETE leaves a 16-byte result.
        const bool marker = form == VT_VAR && (valueType == VT_DELETE || valueType == VT_UNDEFINED);
        if (!typedValue && !marker)
            return Fail(pc, "malformed store value");
        int32_t reference = 0;
        if (VM_Opcode(word) == OP_POP) {
            uint32_t ref;
            if (!Operand(pc, word, &ref) || !ReferenceBytes(pc, word, ref, false, &reference))
                return false;
        } else {
            reference = TargetBytes(word);
        }
        e->pops = reference + VM_TypeWidth(valueType);
        if (valueType == VT_DELETE)
            e->pushes = 16;
        return true;
    }

    bool ConvEffect(int32_t pc, uint32_t word, Effect* e)
    {
        const uint32_t from = VM_Type1(word);
        const uint32_t to = VM_Type2(word);
        if (!IsValueType(from) || !IsValueType(to))
            return Fail(pc, "unknown conversion");
        e->pops = VM_TypeWidth(from);
        // The flag bits override the target type, and 0x100 is tested first, so it wins if both
        // are set.
        if (word & 0x100)
            e->pushes = 4;
        else if (word & 0x200)
            e->pushes = 16;
        else
            e->pushes = VM_TypeWidth(to);
        return true;
    }

    bool BinaryEffect(int32_t pc, uint32_t word, Effect* e)
    {
        const uint32_t opcode = VM_Opcode(word);
        if (!IsValueType(VM_Type1(word)) || !IsValueType(VM_Type2(word)))
            return Fail(pc, "unknown operand type");
        e->pops = VM_TypeWidth(VM_Type1(word)) + VM_TypeWidth(VM_Type2(word));
        // Comparisons push four bytes whatever the pair, so they leave before the result table,
        // which would give 0x55 a width of 16. Their mode picks the comparison, and zero picks
        // none.
        if (opcode == OP_SET) {
            if (VM_Mode(word) == 0)
                return Fail(pc, "unknown comparison");
            e->pushes = 4;
            return true;
        }
        // Has to precede the table: a JS mode turns the result into a 16-byte variable even for a
        // pair such as 0x22, which otherwise yields 4.
        if (VM_JSModeApplies(opcode, VM_Mode(word))) {
            e->pushes = 16;
            return true;
        }
        const int32_t result = VMCheck_BinaryResult(opcode, PairKey(word));
        if (result < 0)
            return Fail(pc, "operand pair without a result");
        e->pushes = result;
        return true;
    }

    bool UnaryEffect(int32_t pc, uint32_t word, Effect* e)
    {
        const uint32_t type = VM_Type1(word);
        if (!IsValueType(type))
            return Fail(pc, "unknown operand type");
        e->pops = VM_TypeWidth(type);
        const uint32_t mode = VM_Mode(word);
        // The first test must stay ahead of the second, as mode 1 pushes 4 bytes for OP_NOT but 16
        // for OP_NEG.
        if (VM_Opcode(word) == OP_NOT && mode == 1)
            e->pushes = 4;
        else if (mode == 1 || mode == 2 || type == VT_STRING)
            e->pushes = 16;
        else
            e->pushes = VM_TypeWidth(type);
        return true;
    }

    bool DupEffect(int32_t pc, uint32_t word, Effect* e)
    {
        const uint32_t type = VM_Type1(word);
        if (type >= 10 && type < 15)
            return Fail(pc, "unknown type");
        const int32_t w = type < 7 ? VM_TypeWidth(type) : 0;
        const uint32_t field = word & 0xFFFF;
        if (field & 0x8000) {
            // The swap form splits the field into a low count of 11 bits and a high one of 4 bits.
            // It only rearranges bytes, so it needs both parts on the stack but pops and pushes
            // nothing.
            const int32_t n = int32_t(field & 0x7FF);
            const int32_t m = int32_t((field >> 11) & 0xF);
            e->needs = (type == VT_INT || type == VT_VAR) ? (n + m) * w : 0;
            return true;
        }
        // The field holds one less than the count, so 0 copies a single value. At 16 bytes a
        // value, 32 copies make 512 and pass, while 33 are refused.
        const int32_t n = int32_t(field & 0x7FFF) + 1;
        e->needs = n * w;
        e->pushes = n * w;
        return e->pushes <= kMaxPush ? true : Fail(pc, "dup pushes too much");
    }

    bool ExtendedEffect(int32_t pc, uint32_t word, Effect* e)
    {
        switch (VM_Short(word)) {
        case EXT_CHKINDEX:
            e->needs = 4;
            return true;
        case EXT_PUSHAF:
        case EXT_PUSHAC:
            // Four bytes of index go and the 16 bytes of container below are replaced in place,
            // hence 20 needed but only 4 popped. Both opcodes share this; only pushac leaves an
            // element reference.
            e->needs = 20;
            e->pops = 4;
            e->replacesBelow = true;
            e->element = VM_Short(word) == EXT_PUSHAC;
            return true;
        case EXT_POPAF:
            // Index, element reference and value: 4 + 16 + 16 bytes, the same order in which
            // TakeExtended walks them.
            e->pops = 36;
            return true;
        case EXT_SETOWNER:
            e->pops = 4;
            return true;
        case EXT_ISSTATICOK:
            e->pushes = 4;
            return true;
        case EXT_SETSTATIC:
        case EXT_SAVEAREF:
        case EXT_RESTOREAREF:
            return true;
        case EXT_ISNULLISH:
            e->needs = 16;
            e->pushes = 4;
            return true;
        default:
            return Fail(pc, "unknown extended opcode");
        }
    }

    bool CallEffect(int32_t pc, uint32_t word, Effect* e)
    {
        const int32_t count = int32_t(word & 0xFFFF);
        if (VM_Opcode(word) == OP_CALLV) {
            if (VM_Type1(word) != VT_VAR)
                return Fail(pc, "malformed call");
            // Two variables besides the arguments are popped: one argument gives 32 + 16 = 48
            // bytes. OperandsFitCursor adds the same 2 to its count.
            e->pops = 32 + 16 * count;
            e->pushes = 16;
            return true;
        }
        uint32_t number;
        if (VM_Type1(word) != VT_INT || !Operand(pc, word, &number))
            return Fail(pc, "malformed call");
        const int32_t n = int32_t(number);
        if (n < 0)
            return Fail(pc, "function number out of range");
        if (n < FUNCTION_ID_SCRIPT_BASE && n >= g_FunctionCount)
            return Fail(pc, "function number out of range");
        // The number just below the extension base is a script call that gets its script number as
        // an argument, so it needs at least one.
        if (n == FUNCTION_ID_EXTENSION_BASE - 1 && count < 1)
            return Fail(pc, "script call without its number");
        if (n >= FUNCTION_ID_SCRIPT_BASE && n < FUNCTION_ID_EXTENSION_BASE - 1 &&
            !Script_Get(n - FUNCTION_ID_SCRIPT_BASE))
            return Fail(pc, "script number out of range");
        e->pops = 16 * count;
        e->pushes = 16;
        return true;
    }

    // Fills in the effect, or fails with a reason. It checks the encoding and the numbers in it,
    // not the stack: whether enough bytes of the right kinds are there is left to Step.
    bool EffectOf(int32_t pc, uint32_t word, Effect* e)
    {
        if (IsBinary(VM_Opcode(word)))
            return BinaryEffect(pc, word, e);
        switch (VM_Opcode(word)) {
        case OP_PUSH:
            return PushEffect(pc, word, e);
        case OP_PUSHLOC:
        case OP_PUSHGLB:
        case OP_PUSHBLTN: {
            uint32_t reference;
            if (VM_Type1(word) != VT_VAR || !Operand(pc, word, &reference))
                return Fail(pc, "malformed variable push");
            if (VM_Opcode(word) == OP_PUSHBLTN && int32_t(reference & REF_ID_MASK) >= g_BuiltinVariableCount)
                return Fail(pc, "variable number out of range");
            e->pushes = 16;
            return true;
        }
        case OP_PUSHV:
            // The push handler serves both opcodes: another type would push a literal from an operand
            // that pushv does not have.
            if (VM_Type1(word) != VT_VAR)
                return Fail(pc, "malformed variable push");
            e->pops = TargetBytes(word);
            e->pushes = 16;
            return true;
        case OP_PUSHI:
            e->pushes = 4;
            return true;
        case OP_POP:
        case OP_POPV:
            return PopEffect(pc, word, e);
        case OP_CONV:
            return ConvEffect(pc, word, e);
        case OP_NEG:
        case OP_NOT:
            return UnaryEffect(pc, word, e);
        case OP_DUP:
            return DupEffect(pc, word, e);
        case OP_POPZ: {
            const uint32_t type = VM_Type1(word);
            if (type >= 10 && type < 15)
                return Fail(pc, "unknown type");
            e->pops = type < 7 ? VM_TypeWidth(type) : 0;
            return true;
        }
        case OP_EXTENDED:
            return ExtendedEffect(pc, word, e);
        case OP_CALL:
        case OP_CALLV:
            return CallEffect(pc, word, e);
        case OP_RET: {
            const uint32_t type = VM_Type1(word);
            // The returned value is needed but not popped, so it is still part of the layout
            // recorded for this instruction.
            e->needs = type == VT_SHORT ? 0 : (type < 7 ? VM_TypeWidth(type) : 0);
            e->fallsThrough = false;
            return true;
        }
        case OP_EXIT:
            e->fallsThrough = false;
            return true;
        case OP_B:
            e->fallsThrough = false;
            e->branches = true;
            return true;
        case OP_BT:
        case OP_BF:
            e->pops = 4;
            e->branches = true;
            return true;
        case OP_PUSHENV:
            // The flagged form takes a variable. The other takes an integer of 4 bytes, and 16
            // more when the instruction before it pushes the stack-top scope, which makes 20.
            e->pops = (word & 0x800000) ? 16 : 4;
            if (!(word & 0x800000) && VMCheck_PushEnvTakesValue(m_buffer, pc))
                e->pops += 16;
            e->pushes = VMLayout_UnitsOf(UNIT_ENV) * 4;
            e->branches = true;
            e->envChange = 1;
            return true;
        case OP_POPENV:
            e->envChange = -1;
            // One encoding of popenv has no jump back to the loop body; control then goes on to
            // the next instruction alone.
            e->branches = (word & 0xFF0000) != 0xF00000;
            return true;
        default:
            return Fail(pc, "unknown opcode");
        }
    }

    // A constant integer pushed as a variable by the two instructions ending at pc.
    bool ConstantArgument(int32_t pc, int32_t* value, int32_t* start) const
    {
        // Matches a push followed by a conversion to a variable, going backwards through the code.
        // The start handed out is that of the push, so a second call from there finds the argument
        // pushed before this one.
        const int32_t conv = PreviousStart(m_buffer, pc);
        if (conv < 0)
            return false;
        const uint32_t convWord = WordAt(conv);
        if (VM_Opcode(convWord) != OP_CONV || VM_Type2(convWord) != VT_VAR || VM_Mode(convWord) != 0)
            return false;
        const int32_t push = PreviousStart(m_buffer, conv);
        if (push < 0)
            return false;
        const uint32_t word = WordAt(push);
        if (VM_Type1(convWord) == VT_INT && VM_Opcode(word) == OP_PUSHI)
            *value = VM_Short(word);
        else if (VM_Type1(convWord) == VT_INT && VM_Opcode(word) == OP_PUSH && VM_Type1(word) == VT_INT)
            *value = VM_Load<int32_t>(m_buffer->code + push + 4);
        else if (VM_Type1(convWord) == VT_SHORT && VM_Opcode(word) == OP_PUSH && VM_Type1(word) == VT_SHORT)
            *value = VM_Short(word);
        else
            return false;
        *start = push;
        return true;
    }

    // The target (and key) a stack-top scope reads below a reference.
    static bool TakeTarget(int32_t scope, OperandCursor& c)
    {
        if (scope == SCOPE_STACKTOP)
            return c.TakeVar();
        if (scope == SCOPE_ARRAY_STYLE)
            return c.TakeVar() && c.TakeVar();
        return true;
    }

    // The reference parts of a variable access, top down: index, scope, target.
    static bool TakeReference(uint32_t word, uint32_t reference, bool read, OperandCursor& c)
    {
        // Must count the same parts as ReferenceBytes, from the top of the stack downwards.
        const bool index = !(reference & REF_NO_INDEX) || (read && (reference & REF_FOR_WRITE));
        if (index && !c.TakeInt())
            return false;
        if (!(reference & REF_SCOPE_IN_WORD))
            return c.TakeInt();
        return TakeTarget(VM_Short(word) + ((reference & REF_INSTANCE_SCOPE) ? 100000 : 0), c);
    }

    bool TakeStore(int32_t pc, uint32_t word, OperandCursor& c)
    {
        const uint32_t form = VM_Type1(word);
        const uint32_t valueType = VM_Type2(word);
        // The two store forms differ in order: VT_INT has the value above the reference, VT_VAR
        // has it below. That is why the value is taken at one end or the other of this function.
        if (form == VT_INT && !c.TakeType(valueType))
            return false;
        uint32_t reference = 0;
        const bool parts = VM_Opcode(word) == OP_POP
            ? Operand(pc, word, &reference) && TakeReference(word, reference, false, c)
            : TakeTarget(VM_Short(word), c);
        return parts && (form != VT_VAR || c.TakeType(valueType));
    }

    bool TakeExtended(uint32_t word, OperandCursor& c)
    {
        switch (VM_Short(word)) {
        case EXT_CHKINDEX:
        case EXT_SETOWNER:
            return c.TakeInt();
        case EXT_PUSHAF:
        case EXT_PUSHAC:
            return c.TakeInt() && c.TakeContainer();
        case EXT_POPAF:
            return c.TakeInt() && c.TakeElement() && c.TakeVar();
        case EXT_ISNULLISH:
            return c.TakeVar();
        default:
            return true;
        }
    }

    static bool TakeDuplicated(uint32_t word, OperandCursor& c)
    {
        // The swap form passes unchecked at this point, because Step compares the layout before
        // and after it with VMLayout_MoveFault.
        return (word & 0x8000) || c.TakeCopied(VM_Type1(word), int32_t(word & 0x7FFF) + 1);
    }

    bool TakeArguments(int32_t count, OperandCursor& c)
    {
        for (; count > 0; --count) {
            if (!c.TakeVar())
                return false;
        }
        return true;
    }

public:
    bool EffectAt(int32_t pc, Effect* e) { return EffectOf(pc, WordAt(pc), e); }

    // Whether the operands the instruction at pc reads lie on values of the
    // kinds it reads them as; moves of bytes are checked by their result.
    bool OperandsFit(int32_t pc, uint32_t word, const Layout& layout, bool* elementMisused)
    {
        OperandCursor c(layout);
        const bool fit = OperandsFitCursor(pc, word, c);
        *elementMisused = c.ElementMisused();
        return fit;
    }

    // Takes operands from the top down and must agree with EffectOf in what it counts. Opcodes
    // that read nothing, such as pushi or b, fall to the default.
    bool OperandsFitCursor(int32_t pc, uint32_t word, OperandCursor& c)
    {
        const uint32_t type = VM_Type1(word);
        if (IsBinary(VM_Opcode(word)))
            return c.TakeType(type) && c.TakeType(VM_Type2(word));
        switch (VM_Opcode(word)) {
        case OP_PUSH: {
            uint32_t reference;
            return type != VT_VAR || (Operand(pc, word, &reference) && TakeReference(word, reference, true, c));
        }
        case OP_PUSHV:
            return TakeTarget(VM_Short(word), c);
        case OP_POP:
        case OP_POPV:
            // The move form is left to the same later comparison as dup's swap form.
            return type == VT_SHORT || TakeStore(pc, word, c);
        case OP_CONV:
        case OP_NEG:
        case OP_NOT:
        case OP_POPZ:
        case OP_RET:
            return c.TakeType(type);
        case OP_DUP:
            return TakeDuplicated(word, c);
        case OP_EXTENDED:
            return TakeExtended(word, c);
        case OP_CALL:
            return TakeArguments(int32_t(word & 0xFFFF), c);
        case OP_CALLV:
            return TakeArguments(int32_t(word & 0xFFFF) + 2, c);
        case OP_BT:
        case OP_BF:
            return c.TakeInt();
        case OP_PUSHENV:
            if (word & 0x800000)
                return c.TakeVar();
            return c.TakeInt() && (!VMCheck_PushEnvTakesValue(m_buffer, pc) || c.TakeVar());
        default:
            return true;
        }
    }

    // The targets of a try hook call at pc when both are constants.
    bool TryHookTargets(int32_t pc, int32_t* catchPc, int32_t* finallyPc)
    {
        // The outputs count only when the result is true: catchPc may already be set when the
        // second argument turns out not to be constant. The catch target is the argument pushed
        // last, the finally target the one before it.
        const uint32_t word = WordAt(pc);
        if (VM_Opcode(word) != OP_CALL || (word & 0xFFFF) != 2)
            return false;
        // The function number is looked up once per reader; -1 then records that there is none, so
        // the search is not repeated for each call.
        if (m_tryHook == kUnresolved && !Function_Find("@@try_hook@@", &m_tryHook))
            m_tryHook = -1;
        if (m_tryHook < 0 || VM_Load<int32_t>(m_buffer->code + pc + 4) != m_tryHook)
            return false;
        int32_t start;
        return ConstantArgument(pc, catchPc, &start) && ConstantArgument(start, finallyPc, &start);
    }

protected:
    static constexpr int32_t kUnresolved = -2;
    const VMBuffer* m_buffer;
    VMCheckFault* m_fault;
    int32_t m_tryHook = kUnresolved;
};

class Checker : public EffectReader {
public:
    // Keeps the buffer a second time without const, for writing results. The states get one slot
    // more than there are words, so the code's end can be reached like an instruction.
    Checker(VMBuffer* buffer, VMCheckFault* fault) : EffectReader(buffer, fault), m_target(buffer)
    {
        m_states.resize(size_t(buffer->size / 4) + 1);
    }

    bool Run()
    {
        // The entry starts with an empty stack and no with frames. An address joins the work list
        // only on its first visit, so loops in the bytecode do not keep this loop running.
        if (!Reach(m_buffer->entry, State{}, m_buffer->entry))
            return false;
        while (!m_work.empty()) {
            const int32_t pc = m_work.back();
            m_work.pop_back();
            if (!Step(pc))
                return false;
        }
        int32_t conflict = 0;
        // The buffer gets its maxDepth only if the recorded stacks fit together, so it stays
        // untouched after a failed walk. Handler depths may have been written by then.
        if (!m_map.Commit(m_target->stackMap, &conflict))
            return Fail(conflict, "instruction reached with two kinds of values from two entries");
        m_target->maxDepth = m_maxDepth;
        return true;
    }

private:
    bool Reach(int32_t pc, const State& state, int32_t from)
    {
        // Measured on arrival, so the depth after each step counts even when its target was
        // visited before.
        if (state.Depth() > m_maxDepth)
            m_maxDepth = state.Depth();
        // The end is a legal target though no instruction starts there. Faults found at it are
        // reported at the instruction that led to it.
        const bool end = pc == m_buffer->size;
        if (!end && !IsStart(pc))
            return Fail(from, "branch to no instruction");
        auto& slot = m_states[size_t(pc / 4)];
        if (slot.visited) {
            // Later arrivals must match the first one exactly, which is why visiting an address
            // once is enough. A loop that leaves one more value each round fails here when it
            // jumps back.
            if (slot.state.Depth() != state.Depth())
                return Fail(end ? from : pc, "instruction reached at two stack depths");
            return slot.state.SameShape(state) ? true
                                               : Fail(end ? from : pc, "instruction reached with two kinds of values");
        }
        slot.visited = true;
        slot.state = state;
        // The code's end runs nothing: what lies there is left as the frame
        // goes, for the loop to release.
        if (end)
            m_map.Record(m_buffer->indexMap[pc / 4], pc, state.layout, state.layout.size());
        else
            m_work.push_back(pc);
        return true;
    }

    // A try hook with constant targets: both targets become entries with
    // the hook's result on the stack.
    bool TryTargets(int32_t pc, const State& after)
    {
        int32_t catchPc, finallyPc;
        if (!TryHookTargets(pc, &catchPc, &finallyPc))
            return true;
        for (int32_t target : {catchPc, finallyPc}) {
            // A target of -1 stands for an absent handler.
            if (target == -1)
                continue;
            if (!IsStart(target))
                return Fail(pc, "try target is no instruction");
            if (!Reach(target, after, pc))
                return false;
            // Reach accepts a target only at one depth, so a handler shared by several hooks gets
            // the same number each time.
            m_target->handlerDepth[target / 4] = after.Depth();
        }
        return true;
    }

    bool Step(int32_t pc)
    {
        const uint32_t word = WordAt(pc);
        State state = m_states[size_t(pc / 4)].state;
        Effect e;
        if (!EffectOf(pc, word, &e))
            return false;
        const int32_t floor = state.floors.empty() ? 0 : state.floors.back();
        // Some instructions read more than they pop, so the larger count decides. The with frame's
        // floor is the limit: at a depth of 24 with a floor of 16, an instruction that needs 12
        // bytes is refused although the stack holds them.
        const int32_t needs = e.needs > e.pops ? e.needs : e.pops;
        if (state.Depth() - needs < floor)
            return Fail(pc, "pops below its frame");
        if (e.pushes > kMaxPush)
            return Fail(pc, "pushes too much");
        bool elementMisused = false;
        // Runs before the layout is changed, as the operands are those the instruction finds on
        // arrival.
        if (!OperandsFit(pc, word, state.layout, &elementMisused))
            return Fail(
                pc, elementMisused ? "element reference used as a value" : "operand of another type than its value");
        // Records the stack as it is before the instruction, along with the number of units left
        // once its operands are popped. The subtraction cannot wrap, because the depth test above
        // has covered the pops.
        m_map.Record(m_buffer->indexMap[pc / 4], pc, state.layout, state.layout.size() - size_t(e.pops / 4));
        const int32_t next = pc + VM_InstructionLength(word);
        const int32_t target = pc + VM_BranchBytes(word);
        if (e.envChange < 0) {
            // The body of a with must have used up whatever it pushed: the depth has to be back at
            // the floor, with a frame open.
            if (state.floors.empty() || state.Depth() != floor)
                return Fail(pc, "with frame out of place");
            // The jump back keeps the frame, so it has to be followed before the floor and the
            // frame's units are removed for the way out.
            if (e.branches && !Reach(target, state, pc))
                return false;
            state.floors.pop_back();
            state.layout.resize(state.layout.size() - size_t(VMLayout_UnitsOf(UNIT_ENV)));
            return Reach(next, state, pc);
        }
        const bool move = IsMove(word);
        // Only a move needs the ids of the values from before. VMLayout_Step changes the layout in
        // place, so they must be gathered now.
        const std::vector<uint32_t> idsBefore = move ? VMLayout_ValueIds(state.layout) : std::vector<uint32_t>{};
        if (!VMLayout_Step(word, e, state.layout, &m_lastId))
            return Fail(pc, "pops below its frame");
        if (const char* fault = move ? VMLayout_MoveFault(idsBefore, state.layout) : nullptr)
            return Fail(pc, fault);
        if (e.envChange > 0) {
            // The new floor lies above the frame's own units, which the body therefore cannot pop.
            // Both ways out of pushenv carry the frame, as the popenv that ends it expects one.
            state.floors.push_back(state.Depth());
            return Reach(next, state, pc) && Reach(target, state, pc);
        }
        // Handlers receive the state after the call, its 16-byte result included.
        if (!TryTargets(pc, state))
            return false;
        if (e.branches && !Reach(target, state, pc))
            return false;
        return e.fallsThrough ? Reach(next, state, pc) : true;
    }

    // The byte moves: dup's swap form and pop's move form.
    static bool IsMove(uint32_t word)
    {
        const uint32_t opcode = VM_Opcode(word);
        if (opcode == OP_DUP)
            return (word & 0x8000) != 0;
        return (opcode == OP_POP || opcode == OP_POPV) && VM_Type1(word) == VT_SHORT;
    }

    struct Slot {
        bool visited = false;
        State state{};
    };

    VMBuffer* m_target;
    VMStackMapBuilder m_map;
    int32_t m_maxDepth = 0;
    // Carried through the whole walk rather than restarted for each path, so VMLayout_Step goes on
    // from the last id it gave.
    uint32_t m_lastId = 0;
    std::vector<Slot> m_states;
    std::vector<int32_t> m_work;
};

}  // namespace

// Decodes from the first word without following branches, and needs no indexMap. An entry inside
// an operand is refused, since only decoded starts are compared with it; an entry equal to the
// size is accepted, so an empty body passes.
bool VMCheck_Layout(const VMBuffer* buffer, VMCheckFault* fault)
{
    fault->pc = 0;
    if (buffer->size < 0 || (buffer->size & 3) != 0 || !buffer->code) {
        fault->reason = "length is not a whole number of words";
        return false;
    }
    bool entryFound = buffer->entry == buffer->size;
    for (int32_t at = 0; at < buffer->size;) {
        if (at == buffer->entry)
            entryFound = true;
        const int32_t length = VM_InstructionLength(VM_Load<uint32_t>(buffer->code + at));
        // Written as a subtraction so that nothing beyond the end is added up: with 4 bytes left,
        // an instruction of 8 is refused before its operand could be read.
        if (length > buffer->size - at) {
            fault->pc = at;
            fault->reason = "instruction runs past the end";
            return false;
        }
        at += length;
    }
    if (!entryFound) {
        fault->pc = buffer->entry;
        fault->reason = "entry is no instruction";
        return false;
    }
    return true;
}

bool VMCheck_Body(VMBuffer* buffer, VMCheckFault* fault)
{
    Checker checker(buffer, fault);
    return checker.Run();
}

// Answers for one instruction, without a stack to check it against. The reason for a failure is
// dropped with the local fault, and pc has to be an instruction's start.
bool VMCheck_Effect(const VMBuffer* buffer, int32_t pc, VMEffect* effect)
{
    VMCheckFault fault;
    EffectReader reader(buffer, &fault);
    return reader.EffectAt(pc, effect);
}

// Makes a new reader for each call, so the hook's number is looked up again each time a call with
// two arguments is found.
bool VMCheck_TryHookTargets(const VMBuffer* buffer, int32_t pc, int32_t* catchPc, int32_t* finallyPc)
{
    VMCheckFault fault;
    EffectReader reader(buffer, &fault);
    return reader.TryHookTargets(pc, catchPc, finallyPc);
}

int32_t VMCheck_PreviousStart(const VMBuffer* buffer, int32_t pc)
{
    return PreviousStart(buffer, pc);
}

// Recognises a constant stack-top scope pushed directly before pc, as a short or as an integer
// operand. Both EffectOf and OperandsFitCursor ask this, so they agree on whether a target
// variable lies under the scope. A scope from any other instruction gives false.
bool VMCheck_PushEnvTakesValue(const VMBuffer* buffer, int32_t pc)
{
    const int32_t previous = PreviousStart(buffer, pc);
    if (previous < 0)
        return false;
    const uint32_t word = VM_Load<uint32_t>(buffer->code + previous);
    if (VM_Opcode(word) == OP_PUSHI || (VM_Opcode(word) == OP_PUSH && VM_Type1(word) == VT_SHORT))
        return VM_Short(word) == SCOPE_STACKTOP;
    if (VM_Opcode(word) == OP_PUSH && VM_Type1(word) == VT_INT)
        return VM_Load<int32_t>(buffer->code + previous + 4) == SCOPE_STACKTOP;
    return false;
}
