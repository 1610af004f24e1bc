// The name table: predefined names, interning, the hash and its buckets.
#include <gtest/gtest.h>

#include "AnsiXml/AnsiXml.h"
#include "model/XmlNodes.h"

namespace {

using namespace AnsiXml;

// A new table numbers its own five names 0 to 4, so the first name a caller adds gets 5. The count
// of 7 at the end is those five plus "Item" and "item"; the repeated lookup of "Item" must leave
// it unchanged.
TEST(NameTable, FreshTableHoldsTheFiveStartingNamesThenDenseIds) {
    XmlPtr<IXmlNameTable> table = CreateNameTable();
    EXPECT_EQ(table->NameToId("#text"), 0);
    EXPECT_EQ(table->NameToId("#cdata-section"), 1);
    EXPECT_EQ(table->NameToId("#comment"), 2);
    EXPECT_EQ(table->NameToId("#document"), 3);
    EXPECT_EQ(table->NameToId("xml"), 4);
    EXPECT_EQ(table->NameToId("Item"), 5);
    EXPECT_EQ(table->NameToId("item"), 6);  // letter case matters
    EXPECT_EQ(table->NameToId("Item"), 5);  // the second time adds nothing
    EXPECT_EQ(table->IdToName(6), "item");
    auto& object = static_cast<TXmlNameTable&>(*table->ImplementingObject());
    EXPECT_EQ(object.NameCount(), 7);
}

// The empty name shares -1 with "no such name": other negative ids also read back as empty text
// instead of failing. The count stays at 5, so asking for "" takes up no id.
TEST(NameTable, EmptyNameIsMinusOneAndNeverStored) {
    XmlPtr<IXmlNameTable> table = CreateNameTable();
    EXPECT_EQ(table->NameToId(""), -1);
    EXPECT_EQ(table->IdToName(-1), "");
    EXPECT_EQ(table->IdToName(-7), "");
    EXPECT_EQ(static_cast<TXmlNameTable&>(*table->ImplementingObject()).NameCount(), 5);
}

// The hash starts at 0 and for each byte multiplies by 33 and adds the byte. For "abc": 97 * 33 +
// 98 = 3299, then 3299 * 33 + 99 = 108966, and 108966 % 4096 = 2470.
TEST(NameTable, HashAndBucketFollowTheTimes33Rule) {
    struct Case {
        std::string Name;
        uint32_t Hash;
        uint32_t Bucket;
    };
    const Case cases[] = {
        {"abc", 108966, 2470},
        {"\xC4\xEE\xEC", 221534, 350},    // bytes from 128 up count unsigned
        {"aaaaaaaa", 2568566408u, 1672},  // wraps around 32 bits
    };
    for (const Case& c : cases) {
        EXPECT_EQ(TXmlNameTable::Hash(c.Name), c.Hash) << c.Name;
        EXPECT_EQ(TXmlNameTable::Hash(c.Name) % 4096, c.Bucket) << c.Name;
        auto* table = new TXmlNameTable(4096);
        XmlPtr<IXmlNameTable> hold(table);
        int32_t id = table->NameToId(c.Name);
        const TNameIndexArray& bucket = table->Bucket(static_cast<int32_t>(c.Bucket));
        // A size of 1 also shows that none of the five starting names falls into the bucket of a
        // tested name, so entry 0 must be the new id.
        ASSERT_EQ(bucket.size(), 1u);
        EXPECT_EQ(bucket[0], id);
    }
}

TEST(NameTable, NamesSharingABucketAreFoundByComparingInIt) {
    // The smart pointer on the next line owns the table; the raw pointer stays only to reach
    // Bucket, and is valid as long as that owner lives.
    auto* table = new TXmlNameTable(1);  // every name in the one bucket
    XmlPtr<IXmlNameTable> hold(table);
    int32_t b = table->NameToId("b");
    int32_t a = table->NameToId("a");
    EXPECT_EQ(b, 5);
    EXPECT_EQ(a, 6);  // ids follow interning, not bucket order
    EXPECT_EQ(table->NameToId("a"), a);
    EXPECT_EQ(table->NameToId("b"), b);
    EXPECT_EQ(table->Bucket(0).size(), 7u);
}

TEST(NameTable, EveryNameIsFoundAgainHoweverLongItsBucket) {
    auto* table = new TXmlNameTable(1);
    XmlPtr<IXmlNameTable> hold(table);
    const int32_t count = 50000;
    for (int32_t i = 0; i < count; ++i)
        ASSERT_EQ(table->NameToId("n" + std::to_string(i)), 5 + i);
    // The second pass must return the same ids and add nothing, or the count below would exceed
    // 50005.
    for (int32_t i = 0; i < count; ++i)
        ASSERT_EQ(table->NameToId("n" + std::to_string(i)), 5 + i);
    EXPECT_EQ(table->NameCount(), 5 + count);
    const TNameIndexArray& bucket = table->Bucket(0);
    ASSERT_EQ(bucket.size(), static_cast<size_t>(5 + count));
    for (int32_t id = 0; id < 5 + count; ++id)
        EXPECT_EQ(bucket[static_cast<size_t>(id)], id);  // still in interning order
}

TEST(NameTable, DefaultTableIsOneSharedTableOf4096Buckets) {
    XmlPtr<IXmlNameTable> first = DefaultNameTable();
    XmlPtr<IXmlNameTable> second = DefaultNameTable();
    EXPECT_TRUE(first == second);
    EXPECT_EQ(static_cast<TXmlNameTable&>(*first->ImplementingObject()).BucketCount(), 4096);
    XmlPtr<IXmlDocument> a = CreateXmlDocument();
    XmlPtr<IXmlDocument> b = CreateXmlDocument();
    EXPECT_TRUE(a->NameTable() == first);
    EXPECT_TRUE(b->NameTable() == first);
}

}  // namespace
