// One typed call per shape of a DLL function: up to 4 arguments, each a
// double or a text, or 5 to 16 doubles, with a double or a text as result.
// The calling convention passes doubles and pointers in separate registers,
// so every shape is called through a function type of exactly its signature.
#include <array>
#include <cstddef>
#include <type_traits>
#include <utility>

#include "Files/Support/Win32/DLL_Table.h"
#include "Lumbrix/CommandLine.h"

namespace {

using Invoker = void (*)(void* entry, const double* numbers, const char* const* texts, RValue* result);

// Shapes up to 4 arguments: 2^n for n arguments, 31 in all; then one for each count from 5 to 16.
constexpr size_t kMixedShapes = (size_t(1) << (DLL_MAX_MIXED_ARGUMENTS + 1)) - 1;
constexpr size_t kShapes = kMixedShapes + DLL_MAX_ARGUMENTS - DLL_MAX_MIXED_ARGUMENTS;

constexpr size_t ArgumentCountOf(size_t shape)
{
    if (shape >= kMixedShapes)
        return shape - kMixedShapes + DLL_MAX_MIXED_ARGUMENTS + 1;
    size_t count = 0;
    while (shape >= (size_t(2) << count) - 1)
        ++count;
    return count;
}

// Bit i set: argument i is a text.
constexpr uint32_t TextMaskOf(size_t shape)
{
    return shape >= kMixedShapes ? 0u : uint32_t(shape - ((size_t(1) << ArgumentCountOf(shape)) - 1));
}

template <bool IsText>
auto Argument([[maybe_unused]] const double* numbers, [[maybe_unused]] const char* const* texts, size_t i)
{
    if constexpr (IsText)
        return texts[i];
    else
        return numbers[i];
}

template <typename Result, uint32_t TextMask, size_t... I>
Result CallAs(void* entry, [[maybe_unused]] const double* numbers, [[maybe_unused]] const char* const* texts,
              std::index_sequence<I...>)
{
    using Entry = Result (*)(std::conditional_t<((TextMask >> I) & 1u) != 0, const char*, double>...);
    return reinterpret_cast<Entry>(entry)(Argument<((TextMask >> I) & 1u) != 0>(numbers, texts, I)...);
}

void Store(double value, RValue* result)
{
    result->real = value;
}

// The text stays the library's: the result takes a copy.
void Store(const char* text, RValue* result)
{
    if (text)
        RValue_SetString(result, text);
}

template <typename Result, size_t Shape>
void InvokeShape(void* entry, const double* numbers, const char* const* texts, RValue* result)
{
    Store(CallAs<Result, TextMaskOf(Shape)>(entry, numbers, texts, std::make_index_sequence<ArgumentCountOf(Shape)>{}),
          result);
}

template <typename Result, size_t... Shape>
constexpr std::array<Invoker, kShapes> Invokers(std::index_sequence<Shape...>)
{
    return {InvokeShape<Result, Shape>...};
}

constexpr std::array<Invoker, kShapes> kNumberResult = Invokers<double>(std::make_index_sequence<kShapes>{});
constexpr std::array<Invoker, kShapes> kTextResult = Invokers<const char*>(std::make_index_sequence<kShapes>{});

size_t ShapeOf(const DLL_RFunction* function)
{
    const int32_t count = function->argumentCount;
    if (count > DLL_MAX_MIXED_ARGUMENTS)
        return kMixedShapes + size_t(count - DLL_MAX_MIXED_ARGUMENTS - 1);
    size_t textMask = 0;
    for (int32_t i = 0; i < count; ++i) {
        if (function->argumentKinds[i] != DLL_KIND_NUMBER)
            textMask |= size_t(1) << i;
    }
    return ((size_t(1) << count) - 1) + textMask;
}

}  // namespace

void DLL_Invoke(const DLL_RFunction* function, const double* numbers, const char* const* texts, RValue* result)
{
    if (g_CommandLine.extensionsOff)
        return;
    if (function->resultKind != DLL_KIND_NUMBER) {
        result->str = nullptr;
        result->kind = VALUE_STRING;
    }
    const std::array<Invoker, kShapes>& invokers = function->resultKind != DLL_KIND_NUMBER ? kTextResult
                                                                                           : kNumberResult;
    invokers[ShapeOf(function)](function->entry, numbers, texts, result);
}
