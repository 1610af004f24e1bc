// The library's intrusive reference-counted pointer to an interface.
#pragma once

#include <cstddef>
#include <type_traits>
#include <utility>

namespace AnsiXml {

// ----------------------------------------------------------------------------
// XmlPtr
// ----------------------------------------------------------------------------

// Holds one counted reference to an object behind interface T (AddRef and
// Release of IXmlBase). A null XmlPtr is the library's absent result.
template <class T>
class XmlPtr {
public:
    // A null pointer.
    XmlPtr() noexcept = default;
    // A null pointer.
    XmlPtr(std::nullptr_t) noexcept {}
    // Takes a new counted reference to p (the count lives in the object).
    XmlPtr(T* p) noexcept : P_(p) {
        if (P_) P_->AddRef();
    }
    // Another counted reference to the same object.
    XmlPtr(const XmlPtr& other) noexcept : XmlPtr(other.P_) {}
    // Takes over the other's reference; the other becomes null.
    XmlPtr(XmlPtr&& other) noexcept : P_(std::exchange(other.P_, nullptr)) {}
    // A reference through a base interface of U.
    template <class U, class = std::enable_if_t<std::is_convertible_v<U*, T*>>>
    XmlPtr(const XmlPtr<U>& other) noexcept : XmlPtr(static_cast<T*>(other.Get())) {}
    // Takes over a reference held through a derived interface.
    template <class U, class = std::enable_if_t<std::is_convertible_v<U*, T*>>>
    XmlPtr(XmlPtr<U>&& other) noexcept : P_(static_cast<T*>(other.Detach())) {}
    // Drops the reference.
    ~XmlPtr() {
        if (P_) P_->Release();
    }

    // Refers to what other refers to.
    XmlPtr& operator=(const XmlPtr& other) noexcept {
        XmlPtr(other).Swap(*this);
        return *this;
    }
    // Takes over the other's reference.
    XmlPtr& operator=(XmlPtr&& other) noexcept {
        XmlPtr(std::move(other)).Swap(*this);
        return *this;
    }
    // Drops the reference and becomes null.
    XmlPtr& operator=(std::nullptr_t) noexcept {
        Reset();
        return *this;
    }

    // The interface pointer, or null; the reference stays here.
    T* Get() const noexcept { return P_; }
    // Member access to the interface.
    T* operator->() const noexcept { return P_; }
    // The interface itself.
    T& operator*() const noexcept { return *P_; }
    // True when not null.
    explicit operator bool() const noexcept { return P_ != nullptr; }

    // Drops the reference and becomes null.
    void Reset() noexcept { XmlPtr().Swap(*this); }
    // Gives up the reference without releasing it; the caller now owns it.
    T* Detach() noexcept { return std::exchange(P_, nullptr); }
    // Exchanges two pointers.
    void Swap(XmlPtr& other) noexcept { std::swap(P_, other.P_); }

    // Identity of the referred objects, seen through their interfaces.
    template <class U>
    bool operator==(const XmlPtr<U>& other) const noexcept {
        return P_ == other.Get();
    }
    // True when null.
    bool operator==(std::nullptr_t) const noexcept { return P_ == nullptr; }

private:
    T* P_ = nullptr;
};

}  // namespace AnsiXml
