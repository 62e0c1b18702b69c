/*
 * Pins down how a key tree behaves in memory: conversions between value types, path lookup,
 * sibling order and copying. Reads are not always passive, because reading a number as text or
 * wide text stores the converted value back and changes the key's type, so the order of reads and
 * type checks matters. Trees are mostly held in KVPtr, which calls Destroy, while keys reached
 * through FirstChild, NextSibling or LookupKey stay owned by their tree until RemoveChild takes
 * them out. The last part counts live blocks of g_pMemAlloc to see where texts are allocated.
 */
#include <gtest/gtest.h>

#include <string>

#include "keyvaluestest.h"
#include "tier0/memalloc.h"
#include "tier1/keyvalues.h"

TEST(KeyValues, ReadingAsTextConvertsTheKey)
{
	KVPtr kv = Load("\"r\" { \"n\" \"5\" \"f\" \"1.5\" }");
	EXPECT_STREQ(kv->ReadString("n"), "5");
	EXPECT_EQ(kv->GetValueType("n"), KeyValues::TYPE_STRING);
	EXPECT_EQ(kv->ReadInt("n"), 5);
	// The loader types 1.5 as a float, and its text form is printed with six decimals. From here
	// on the key holds that text, and ReadFloat parses it back to 1.5.
	EXPECT_STREQ(kv->ReadString("f"), "1.500000");
	EXPECT_EQ(kv->GetValueType("f"), KeyValues::TYPE_STRING);
	EXPECT_FLOAT_EQ(kv->ReadFloat("f"), 1.5f);

	// Wide reads convert and store back too.
	kv->WriteInt("w", 12);
	EXPECT_EQ(std::u16string(kv->ReadWideString("w")), u"12");
	EXPECT_EQ(kv->GetValueType("w"), KeyValues::TYPE_WSTRING);
	EXPECT_EQ(kv->ReadInt("w"), 12);
	kv->WriteString("t", "h\xC3\xA9");
	EXPECT_EQ(std::u16string(kv->ReadWideString("t")), u"h\u00e9");
	EXPECT_STREQ(kv->ReadString("t"), "h\xC3\xA9");

	// A conversion that fails (no room in its 512-unit buffer) leaves the
	// key as it was.
	kv->WriteString("bad", std::string(600, 'x').c_str());
	EXPECT_EQ(std::u16string(kv->ReadWideString("bad", u"dflt")), u"dflt");
	EXPECT_EQ(kv->GetValueType("bad"), KeyValues::TYPE_STRING);

	// Missing keys give the defaults.
	EXPECT_STREQ(kv->ReadString("missing", "d"), "d");
	EXPECT_EQ(kv->ReadInt("missing", 9), 9);
	EXPECT_EQ(kv->GetValueType("missing"), KeyValues::TYPE_NONE);
}

TEST(KeyValues, TypedReadsFollowTheConversionTable)
{
	KVPtr kv(new KeyValues("r"));
	kv->WriteString("text", "12.75");
	kv->WriteInt("int", -2);
	kv->WriteFloat("float", 3.9f);
	kv->WriteColor("color", Color(1, 2, 3, 4));
	kv->WriteUint64("u64", 0x89abcdefu, 0x01234567u);
	kv->WriteWideString("wide", u"42");
	int target = 0;
	kv->WritePointer("ptr", &target);

	EXPECT_EQ(kv->ReadInt("text"), 12);
	EXPECT_EQ(kv->ReadInt("int"), -2);
	EXPECT_EQ(kv->ReadInt("float"), 3);
	EXPECT_EQ(kv->ReadInt("wide"), 42);
	// A 64-bit value read as int gives 0 rather than its low 32 bits.
	EXPECT_EQ(kv->ReadInt("u64"), 0);
	// The colour's four bytes are taken as one little-endian integer: 1 lands in the lowest byte
	// and 4 in the highest, which gives 0x04030201.
	EXPECT_EQ(kv->ReadInt("color"), 0x04030201);

	EXPECT_EQ(kv->ReadUint64("int"), 0xFFFFFFFFFFFFFFFEull);
	EXPECT_EQ(kv->ReadUint64("u64"), 0x0123456789abcdefull);
	EXPECT_EQ(kv->ReadUint64("text"), 12u);
	EXPECT_EQ(kv->ReadUint64("float"), 3u);

	EXPECT_FLOAT_EQ(kv->ReadFloat("text"), 12.75f);
	EXPECT_FLOAT_EQ(kv->ReadFloat("int"), -2.0f);
	EXPECT_FLOAT_EQ(kv->ReadFloat("u64"), static_cast<float>(0x0123456789abcdefll));
	EXPECT_EQ(kv->ReadFloat("wide"), 0.0f);
	EXPECT_EQ(kv->ReadFloat("color"), 0.0f);

	EXPECT_EQ(kv->ReadPointer("ptr"), &target);
	EXPECT_EQ(kv->ReadPointer("int"), nullptr);

	EXPECT_EQ(kv->ReadColor("color"), Color(1, 2, 3, 4));
	// Only the first channel is filled from a number: -2 has 0xFE as its low byte, which is 254,
	// and the rest stay 0.
	EXPECT_EQ(kv->ReadColor("int"), Color(254, 0, 0, 0));
	EXPECT_EQ(kv->ReadColor("float"), Color(3, 0, 0, 0));
	kv->WriteString("colortext", "255 128.9 0 64");
	EXPECT_EQ(kv->ReadColor("colortext"), Color(255, 128, 0, 64));
	EXPECT_EQ(kv->ReadColor("missing", Color(9, 9, 9, 9)), Color(9, 9, 9, 9));

	EXPECT_STREQ(kv->ReadString("u64"), "81985529216486895");
	EXPECT_STREQ(kv->ReadString("color", "none"), "none");

	// Out-of-range floats convert without undefined behaviour.
	kv->WriteFloat("big", 1e20f);
	// 1e20 is far above 2147483647, and the expected result is INT32_MIN, not a clamp to the
	// largest int.
	EXPECT_EQ(kv->ReadInt("big"), INT32_MIN);
}

TEST(KeyValues, LookupWithCreationBuildsThePath)
{
	KVPtr kv(new KeyValues("root"));
	EXPECT_EQ(kv->LookupKey("x/y"), nullptr);
	KeyValues *y = kv->LookupKey("x/y", true);
	ASSERT_NE(y, nullptr);
	KeyValues *x = kv->FirstChild();
	ASSERT_NE(x, nullptr);
	EXPECT_STREQ(x->GetKeyNameText(), "x");
	EXPECT_EQ(x->FirstChild(), y);
	EXPECT_STREQ(y->GetKeyNameText(), "y");
	EXPECT_EQ(x->GetValueType(), KeyValues::TYPE_NONE);
	EXPECT_EQ(kv->LookupKey("x/y"), y);
	EXPECT_EQ(kv->LookupKey(""), kv.get());
	EXPECT_EQ(kv->LookupKey(nullptr), kv.get());

	// A text key written below becomes a block.
	kv->WriteString("t", "value");
	kv->WriteInt("t/inner", 3);
	EXPECT_EQ(kv->GetValueType("t"), KeyValues::TYPE_NONE);
	EXPECT_EQ(kv->ReadInt("t/inner"), 3);

	// Lookups that miss search the chained key with the whole path.
	KVPtr chain = Load("\"c\" { \"sub\" { \"k\" \"v\" } }");
	kv->SetChainedKey(chain.get());
	EXPECT_STREQ(kv->ReadString("sub/k"), "v");
	EXPECT_EQ(kv->LookupKey("nothing"), nullptr);
}

TEST(KeyValues, DuplicateNamesAreKeptInOrder)
{
	KVPtr kv = Load("\"r\" { \"a\" \"1\" \"A\" \"2\" \"b\" \"3\" }");
	KeyValues *first = kv->FirstChild();
	ASSERT_NE(first, nullptr);
	ASSERT_NE(first->NextSibling(), nullptr);
	EXPECT_EQ(first->NextSibling()->ReadInt(), 2);
	// Names compare without case, so a and A are duplicates. A lookup by name returns the first
	// one, and the second has to be reached by walking the siblings.
	EXPECT_EQ(kv->ReadInt("a"), 1);

	// Numbered children.
	KVPtr list(new KeyValues("list"));
	EXPECT_STREQ(list->CreateNewKey()->GetKeyNameText(), "1");
	list->CreateKey("7");
	list->CreateKey("name");
	// The new name is one above the highest number in use, 7 here, and the name that is not a
	// number is ignored.
	EXPECT_STREQ(list->CreateNewKey()->GetKeyNameText(), "8");

	// Block and value walks, and unlinking.
	KVPtr mixed = Load("\"m\" { \"v1\" \"1\" \"b1\" { \"x\" \"1\" } \"v2\" \"2\" \"b2\" { } }");
	EXPECT_STREQ(mixed->FirstBlockChild()->GetKeyNameText(), "b1");
	EXPECT_STREQ(mixed->FirstBlockChild()->NextBlockSibling()->GetKeyNameText(), "b2");
	EXPECT_STREQ(mixed->FirstValueChild()->NextValueSibling()->GetKeyNameText(), "v2");
	KeyValues *b1 = mixed->LookupKey("b1");
	// RemoveChild unlinks the key without destroying it, so the caller owns it afterwards and has
	// to call Destroy on it, as the end of this test does.
	mixed->RemoveChild(b1);
	EXPECT_EQ(b1->NextSibling(), nullptr);
	EXPECT_EQ(mixed->LookupKey("b1"), nullptr);
	EXPECT_STREQ(mixed->FirstBlockChild()->GetKeyNameText(), "b2");
	b1->Destroy();
}

TEST(KeyValues, CopiesAreDeepAndIndependent)
{
	KVPtr kv = Load("\"CopySource\" { \"n\" \"3\" \"f\" \"0.5\" \"s\" { \"t\" \"x\" } } \"Next\" { \"y\" \"1\" }");
	kv->WriteWideString("w", u"wide");
	kv->WriteColor("c", Color(5, 6, 7, 8));

	KVPtr dup(kv->Duplicate());
	EXPECT_STREQ(dup->GetKeyNameText(), "CopySource");
	EXPECT_EQ(dup->NextSibling(), nullptr); // keys after it are not copied
	EXPECT_EQ(dup->ReadInt("n"), 3);
	EXPECT_EQ(dup->ReadColor("c"), Color(5, 6, 7, 8));
	kv->WriteString("s/t", "changed");
	EXPECT_STREQ(dup->ReadString("s/t"), "x");

	KVPtr copy(new KeyValues("old", "gone", 1));
	copy->CopyFrom(*kv);
	EXPECT_STREQ(copy->GetKeyNameText(), "CopySource");
	EXPECT_EQ(copy->LookupKey("gone"), nullptr);
	EXPECT_EQ(copy->ReadInt("n"), 3);
	EXPECT_FLOAT_EQ(copy->ReadFloat("f"), 0.5f);
	EXPECT_EQ(std::u16string(copy->ReadWideString("w")), u"wide");
	ASSERT_NE(copy->NextSibling(), nullptr);
	EXPECT_EQ(copy->NextSibling()->ReadInt("y"), 1);
	copy->CopyFrom(*copy); // onto itself: nothing is lost
	EXPECT_EQ(copy->ReadInt("n"), 3);
	// The source lives inside the key being overwritten, so its content must be copied before the
	// old children are freed. The key takes over the name and children of s, and the siblings
	// behind s replace Next.
	copy->CopyFrom(*copy->LookupKey("s")); // from within its own tree
	EXPECT_STREQ(copy->GetKeyNameText(), "s");
	EXPECT_STREQ(copy->ReadString("t"), "changed");
	ASSERT_NE(copy->NextSibling(), nullptr); // the keys after "s" came along
	EXPECT_STREQ(copy->NextSibling()->GetKeyNameText(), "w");
	// An integer copied by CopyTree carries its text form too.
	KVPtr tree(new KeyValues("t"));
	tree->CopyTree(*kv->LookupKey("n"));
	EXPECT_EQ(tree->GetValueType(), KeyValues::TYPE_INT);
	EXPECT_EQ(tree->ReadInt(), 3);

	KVPtr target(new KeyValues("t"));
	kv->CopyChildren(target.get());
	EXPECT_STREQ(target->ReadString("s/t"), "changed");
	EXPECT_EQ(target->ReadInt("n"), 3);
}

// A key's texts come from the engine allocator, which every library shares:
// a key a game library made can be freed by the engine (a message posted to
// a panel that is gone), whose own operator new is another.
TEST(KeyValues, TextsComeFromTheEngineAllocator)
{
	KeyValues *kv = new KeyValues("k");
	// The baseline is taken after the key exists, so only its text is counted: the first text adds
	// one block, and the second must release the first for the count to stay at one above the
	// baseline.
	const int64 blocks = g_pMemAlloc->LiveBlocks();
	kv->SetOwnString("a text");
	EXPECT_EQ(g_pMemAlloc->LiveBlocks(), blocks + 1);
	kv->SetOwnString("another");
	EXPECT_EQ(g_pMemAlloc->LiveBlocks(), blocks + 1);
	kv->Destroy();
}
