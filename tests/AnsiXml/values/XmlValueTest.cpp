// XmlValue storage: kinds, payloads, inline and heap texts, copies and moves.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "AnsiXml/XmlValue.h"

namespace {

using namespace AnsiXml;

// ---- Kinds and payloads -------------------------------------------------------

TEST(XmlValue, IsSixteenBytesAndStartsEmpty) {
    // The size is checked at compile time, so a member that makes the value larger breaks the
    // build instead of a test.
    static_assert(sizeof(XmlValue) == 16);
    XmlValue v;
    EXPECT_TRUE(v.IsEmpty());
    EXPECT_EQ(v.Kind(), ValueKind::Empty);
    EXPECT_EQ(XmlValue::MakeNull().Kind(), ValueKind::Null);
}

TEST(XmlValue, IntegerKindsWidenTheirPayloadBySignedness) {
    struct Case {
        XmlValue Value;
        ValueKind Kind;
        int64_t Payload;
    };
    // The unsigned cases have every bit set, where a wrong sign extension would show: 0xFF as
    // UInt8 must widen to 255, while -1 as Int8, the same eight bits, must stay -1.
    const Case cases[] = {
        {XmlValue::FromInt8(-1), ValueKind::Int8, -1},
        {XmlValue::FromUInt8(0xFF), ValueKind::UInt8, 255},
        {XmlValue::FromInt16(-32768), ValueKind::Int16, -32768},
        {XmlValue::FromUInt16(0xFFFF), ValueKind::UInt16, 65535},
        {XmlValue::FromInt32(std::numeric_limits<int32_t>::min()), ValueKind::Int32, -2147483648LL},
        {XmlValue::FromUInt32(0xFFFFFFFFu), ValueKind::UInt32, 4294967295LL},
        {XmlValue::FromInt64(std::numeric_limits<int64_t>::min()), ValueKind::Int64,
         std::numeric_limits<int64_t>::min()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.Kind));
        EXPECT_EQ(c.Value.Kind(), c.Kind);
        EXPECT_EQ(c.Value.IntegerPayload(), c.Payload);
    }
}

TEST(XmlValue, ScalarKindsKeepTheirBits) {
    EXPECT_EQ(XmlValue::FromFloat32(0.1f).Float32Payload(), 0.1f);
    EXPECT_EQ(XmlValue::FromFloat64(-2.5e-7).Float64Payload(), -2.5e-7);
    // As doubles -0.0 and 0.0 compare equal, so only a look at the sign bit shows that the sign
    // was kept.
    EXPECT_TRUE(std::signbit(XmlValue::FromFloat64(-0.0).Float64Payload()));
    EXPECT_EQ(XmlValue::FromDateTime(-1.25).Kind(), ValueKind::DateTime);
    EXPECT_EQ(XmlValue::FromDateTime(-1.25).Float64Payload(), -1.25);
    EXPECT_EQ(XmlValue::FromCurrency(-15000).CurrencyPayload(), -15000);
    // True is stored with all 16 bits set, while FromBooleanBits keeps the bits it is given. A 1
    // therefore stays 1 and is not turned into 0xFFFF.
    EXPECT_EQ(XmlValue::FromBoolean(true).BooleanPayload(), 0xFFFF);
    EXPECT_EQ(XmlValue::FromBoolean(false).BooleanPayload(), 0);
    EXPECT_EQ(XmlValue::FromBooleanBits(1).BooleanPayload(), 1);
}

TEST(XmlValue, KnowsExactlyTheKindsOfTheTable) {
    // The codes have gaps, and a combined code is known only as a whole: 8209 is 8192 + 17 and is
    // accepted, but 8208, which is 8192 + 16, is refused although 16 is known by itself. Neither a
    // range check nor a mask would give this table.
    for (uint16_t code : {0, 1, 2, 3, 4, 5, 6, 7, 8, 11, 16, 17, 18, 19, 20, 256, 8209}) {
        EXPECT_TRUE(IsKnownValueKind(code)) << code;
    }
    for (uint16_t code : {9, 10, 12, 13, 14, 15, 21, 255, 257, 8192, 8208, 8210, 0xFFFF}) {
        EXPECT_FALSE(IsKnownValueKind(code)) << code;
    }
}

// ---- Texts and byte arrays ------------------------------------------------------

TEST(XmlValue, TextsOfEveryLengthAroundTheInlineLimitKeepTheirBytes) {
    // The lengths lie on both sides of 13, the limit used below, with 0 and 300 as the far ends.
    for (size_t length : {0u, 1u, 12u, 13u, 14u, 15u, 300u}) {
        SCOPED_TRACE(length);
        std::string text(length, '\xC6');
        if (length > 0) text[length - 1] = '\0';  // bytes are bytes, NUL included
        XmlValue v = XmlValue::FromString(text);
        EXPECT_EQ(v.Kind(), ValueKind::String);
        EXPECT_EQ(v.StringPayload(), text);
        XmlValue copy = v;
        EXPECT_EQ(copy.StringPayload(), text);
        // Equal bytes at another address show that the copy has a buffer of its own. If two values
        // shared one, clearing the first would pull the text from under the second.
        if (length > 13) {
            EXPECT_NE(copy.StringPayload().data(), v.StringPayload().data());
        }
    }
}

TEST(XmlValue, WideStringsAndByteArraysOwnCopies) {
    std::u16string wide = u"\u041F\u0440\u0438\u0432\u0435\u0442";
    XmlValue w = XmlValue::FromWideString(wide);
    // The source is changed after the call: a value that kept only a view of it would now begin
    // with X.
    wide[0] = u'X';
    EXPECT_EQ(w.WideStringPayload(), u"\u041F\u0440\u0438\u0432\u0435\u0442");
    EXPECT_EQ(XmlValue::FromWideString(u"").WideStringPayload(), u"");
    EXPECT_EQ(XmlValue::FromWideString(u"").Kind(), ValueKind::WideString);

    // The explicit length is needed because the first byte is NUL. From the literal alone the
    // string would be empty.
    std::string bytes("\x00\xFF\x01", 3);
    XmlValue b = XmlValue::FromByteArray(bytes);
    EXPECT_EQ(b.ByteArrayPayload(), bytes);
    EXPECT_EQ(XmlValue::FromByteArray("").ByteArrayPayload().size(), 0u);
    // The accessors of other kinds give nothing.
    EXPECT_TRUE(b.StringPayload().empty());
    EXPECT_TRUE(w.ByteArrayPayload().empty());
    // A text asked for its integer gives 0, just as a real integer 0 does, so the kind has to be
    // checked before a payload is relied on.
    EXPECT_EQ(XmlValue::FromString("abc").IntegerPayload(), 0);
}

// ---- Copy, move and clear ---------------------------------------------------------

TEST(XmlValue, CopiesAreDeepAndMovesLeaveTheSourceEmpty) {
    // Forty bytes are well past the inline limit, so the steps below work on a text where a
    // shallow copy would share the buffer.
    const std::string longText(40, 'x');
    XmlValue a = XmlValue::FromString(longText);
    XmlValue b = XmlValue::FromInt32(5);
    // The target already holds an Int32, so the assignment must replace the kind as well as the
    // payload.
    b = a;
    EXPECT_EQ(b, a);
    a = XmlValue::FromInt32(7);  // replacing the original leaves the copy intact
    EXPECT_EQ(b.StringPayload(), longText);

    XmlValue moved = std::move(b);
    EXPECT_TRUE(b.IsEmpty());  // NOLINT(bugprone-use-after-move): a moved-from value is Empty
    EXPECT_EQ(moved.StringPayload(), longText);
    a = std::move(moved);
    EXPECT_TRUE(moved.IsEmpty());  // NOLINT(bugprone-use-after-move)
    EXPECT_EQ(a.StringPayload(), longText);

    // Through the reference both sides are one object. An assignment that cleared its target first
    // would lose the text before copying it.
    XmlValue& self = a;
    a = self;
    EXPECT_EQ(a.StringPayload(), longText);
    // A move onto itself keeps the text, the one case here where the source of a move is not left
    // Empty.
    a = std::move(self);
    EXPECT_EQ(a.StringPayload(), longText);

    a.Clear();
    EXPECT_TRUE(a.IsEmpty());
    EXPECT_TRUE(a.StringPayload().empty());
}

// ---- Equality ---------------------------------------------------------------------

TEST(XmlValue, EqualityIsSameKindAndSameBits) {
    struct Case {
        XmlValue A;
        XmlValue B;
        bool Equal;
    };
    // A NaN is unequal to itself as a double, yet two values with this NaN are equal because their
    // bits are compared. By the same rule 0.0 and -0.0 differ, though they are equal as numbers.
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const Case cases[] = {
        {XmlValue(), XmlValue(), true},
        {XmlValue(), XmlValue::MakeNull(), false},
        {XmlValue::FromInt32(1), XmlValue::FromInt32(1), true},
        {XmlValue::FromInt32(1), XmlValue::FromInt16(1), false},
        {XmlValue::FromFloat64(nan), XmlValue::FromFloat64(nan), true},
        {XmlValue::FromFloat64(0.0), XmlValue::FromFloat64(-0.0), false},
        {XmlValue::FromFloat64(1.0), XmlValue::FromDateTime(1.0), false},
        {XmlValue::FromBoolean(true), XmlValue::FromBooleanBits(1), false},
        {XmlValue::FromString("abc"), XmlValue::FromString("abc"), true},
        {XmlValue::FromString("abc"), XmlValue::FromString("abd"), false},
        {XmlValue::FromString("abc"), XmlValue::FromByteArray("abc"), false},
        {XmlValue::FromString(std::string(20, 'a')), XmlValue::FromString(std::string(20, 'a')), true},
        {XmlValue::FromWideString(u"ab"), XmlValue::FromWideString(u"ab"), true},
    };
    for (size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(cases[i].A == cases[i].B, cases[i].Equal);
    }
}

}  // namespace
