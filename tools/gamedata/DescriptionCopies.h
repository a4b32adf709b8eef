// Copies, moves and destructors of the larger descriptions, declared in the struct and
// defined once in the writer library: their copies and destructors walk every
// nested list and string, code that would otherwise be compiled again in each
// file that describes a game.
#pragma once

#define LXDATA_DECLARE_COPIES(Type)                                                                                    \
    Type();                                                                                                            \
    Type(const Type&);                                                                                                 \
    Type(Type&&) noexcept;                                                                                             \
    Type& operator=(const Type&);                                                                                      \
    Type& operator=(Type&&) noexcept;                                                                                  \
    ~Type()

#define LXDATA_DEFINE_COPIES(Type)                                                                                     \
    Type::Type() = default;                                                                                            \
    Type::Type(const Type&) = default;                                                                                 \
    Type::Type(Type&&) noexcept = default;                                                                             \
    Type& Type::operator=(const Type&) = default;                                                                      \
    Type& Type::operator=(Type&&) noexcept = default;                                                                  \
    Type::~Type() = default
