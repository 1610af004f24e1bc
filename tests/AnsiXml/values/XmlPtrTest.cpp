// The intrusive pointer: counting, conversions and identity.
#include <gtest/gtest.h>

#include "AnsiXml/XmlPtr.h"

namespace {

// Checks an intrusive pointer against an object that counts its own references and sets a caller's
// flag just before it deletes itself. The count starts at 0, so the first pointer raises it to 1
// and the last release frees the object. The flag lives in the test, outside the object, so it can
// still be read after the deletion.
struct ICounted {
    virtual void AddRef() noexcept = 0;
    virtual void Release() noexcept = 0;
    virtual ~ICounted() = default;
};

struct TCounted : ICounted {
    int Count = 0;
    bool* Destroyed;
    explicit TCounted(bool* destroyed) : Destroyed(destroyed) {}
    void AddRef() noexcept override { ++Count; }
    void Release() noexcept override {
        if (--Count == 0) {
            *Destroyed = true;
            delete this;
        }
    }
};

TEST(XmlPtr, CountsCopiesMovesAndReleasesWithTheLastReference) {
    bool destroyed = false;
    auto* object = new TCounted(&destroyed);
    {
        AnsiXml::XmlPtr<TCounted> a(object);
        EXPECT_EQ(object->Count, 1);
        AnsiXml::XmlPtr<ICounted> b = a;  // upcast copy
        EXPECT_EQ(object->Count, 2);
        // The move hands over b's reference instead of adding one, so the count stays 2 and b
        // becomes null.
        AnsiXml::XmlPtr<ICounted> c = std::move(b);
        EXPECT_EQ(object->Count, 2);
        EXPECT_FALSE(b);
        EXPECT_TRUE(c == a);
        c = nullptr;
        EXPECT_EQ(object->Count, 1);
        EXPECT_FALSE(destroyed);
    }
    EXPECT_TRUE(destroyed);
}

TEST(XmlPtr, DetachHandsTheReferenceToTheCaller) {
    bool destroyed = false;
    AnsiXml::XmlPtr<TCounted> a(new TCounted(&destroyed));
    TCounted* raw = a.Detach();
    EXPECT_FALSE(a);
    // Detaching leaves the count at 1, so the raw pointer must be released by hand.
    EXPECT_EQ(raw->Count, 1);
    raw->Release();
    EXPECT_TRUE(destroyed);
}

}  // namespace
