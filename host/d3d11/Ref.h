// An owning reference to a reference-counted object of the graphics layer.
#pragma once

#include <utility>

namespace host::d3d11 {

template <typename T>
class Ref {
public:
    Ref() = default;
    Ref(T* object) : object_(object)
    {
        if (object_)
            object_->AddRef();
    }
    Ref(const Ref& other) : Ref(other.object_) { }
    Ref(Ref&& other) noexcept : object_(std::exchange(other.object_, nullptr)) { }
    ~Ref() { Reset(); }

    Ref& operator=(const Ref& other)
    {
        Ref(other).Swap(*this);
        return *this;
    }
    Ref& operator=(Ref&& other) noexcept
    {
        Ref(std::move(other)).Swap(*this);
        return *this;
    }

    // Takes over a reference the caller already holds.
    static Ref Adopt(T* object)
    {
        Ref ref;
        ref.object_ = object;
        return ref;
    }

    void Reset()
    {
        if (object_)
            std::exchange(object_, nullptr)->Release();
    }
    // For an out parameter that delivers a new reference.
    T** Put()
    {
        Reset();
        return &object_;
    }
    // Hands the reference to the caller.
    T* Detach() { return std::exchange(object_, nullptr); }

    T* Get() const { return object_; }
    T* operator->() const { return object_; }
    explicit operator bool() const { return object_ != nullptr; }

private:
    void Swap(Ref& other) { std::swap(object_, other.object_); }

    T* object_ = nullptr;
};

}  // namespace host::d3d11
