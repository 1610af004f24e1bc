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
    XmlPtr(std::nullptr_t) noexcept {}
    // A new counted reference to p, or to what other refers to (also through
    // a base interface of U); the count lives in the object.
    XmlPtr(T* p) noexcept : P_(p) {
        if (P_) P_->AddRef();
    }
    XmlPtr(const XmlPtr& other) noexcept : XmlPtr(other.P_) {}
    template <class U, class = std::enable_if_t<std::is_convertible_v<U*, T*>>>
    XmlPtr(const XmlPtr<U>& other) noexcept : XmlPtr(static_cast<T*>(other.Get())) {}
    // Takes the other's reference over, counting nothing; the other becomes
    // null.
    XmlPtr(XmlPtr&& other) noexcept : P_(std::exchange(other.P_, nullptr)) {}
    template <class U, class = std::enable_if_t<std::is_convertible_v<U*, T*>>>
    XmlPtr(XmlPtr<U>&& other) noexcept : P_(static_cast<T*>(other.Detach())) {}
    // Drops the reference; the object goes with its last one.
    ~XmlPtr() {
        if (P_) P_->Release();
    }

    // Refer to what other refers to (taking its reference over when moved
    // from), or to nothing, dropping the reference held before.
    XmlPtr& operator=(const XmlPtr& other) noexcept {
        XmlPtr(other).Swap(*this);
        return *this;
    }
    XmlPtr& operator=(XmlPtr&& other) noexcept {
        XmlPtr(std::move(other)).Swap(*this);
        return *this;
    }
    XmlPtr& operator=(std::nullptr_t) noexcept {
        Reset();
        return *this;
    }

    // The interface, or null; the reference stays with the XmlPtr.
    T* Get() const noexcept { return P_; }
    T* operator->() const noexcept { return P_; }
    T& operator*() const noexcept { return *P_; }
    explicit operator bool() const noexcept { return P_ != nullptr; }

    // Drops the reference and becomes null.
    void Reset() noexcept { XmlPtr().Swap(*this); }
    // Gives up the reference without dropping it: the caller now owns it.
    T* Detach() noexcept { return std::exchange(P_, nullptr); }
    void Swap(XmlPtr& other) noexcept { std::swap(P_, other.P_); }

    // True when both refer to the same object (their interfaces convert to
    // one another), or when the XmlPtr is null.
    template <class U>
    bool operator==(const XmlPtr<U>& other) const noexcept {
        return P_ == other.Get();
    }
    bool operator==(std::nullptr_t) const noexcept { return P_ == nullptr; }

private:
    T* P_ = nullptr;
};

}  // namespace AnsiXml
