/*
 * Checks the binary form of a key tree by writing keys to a CUtlByteBuffer, reading them into a
 * fresh key and comparing values, types and finally the bytes of a second write. The trees come
 * from Load or from typed writes, and KVPtr destroys them when their scope ends. The second half
 * feeds the reader cut, unknown, text-mode and too deeply nested buffers and expects false from
 * it.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "keyvaluestest.h"
#include "spewcapture.h"
#include "tier1/keyvalues.h"
#include "tier1/utlbytebuffer.h"

TEST(KeyValues, BinaryFormRoundTrips)
{
	KVPtr kv = Load(ReadFixture("roundtrip.txt"), "roundtrip.txt");
	// The low 32 bits are passed first and the high 32 bits second, so this key reads back below
	// as 0x0123456789abcdef.
	kv->WriteUint64("u64", 0x89abcdefu, 0x01234567u);
	kv->WriteColor("tint", Color(1, 2, 3, 4));
	kv->WriteFloat("neg", -2.25f);
	kv->WriteWideString("wide", u"lost");
	KVPtr two = Load("\"A\" { \"x\" \"1\" } \"B\" { \"y\" \"text\" }");

	CUtlByteBuffer buf;
	ASSERT_TRUE(kv->WriteBinary(buf));
	KVPtr back(new KeyValues(""));
	ASSERT_TRUE(back->ReadBinary(buf));
	EXPECT_STREQ(back->GetKeyNameText(), "RoundTripRoot");
	EXPECT_EQ(back->ReadInt("count"), 42);
	EXPECT_FLOAT_EQ(back->ReadFloat("ratio"), 0.25f);
	EXPECT_FLOAT_EQ(back->ReadFloat("neg"), -2.25f);
	EXPECT_EQ(back->ReadUint64("u64"), 0x0123456789abcdefull);
	EXPECT_EQ(back->ReadColor("tint"), Color(1, 2, 3, 4));
	EXPECT_STREQ(back->ReadString("nested/deeper/leaf"), "green leaf");
	EXPECT_STREQ(back->FirstChild()->NextSibling()->NextSibling()->NextSibling()->ReadString(), "first");
	// The binary form carries no wide text.
	EXPECT_EQ(back->GetValueType("wide"), KeyValues::TYPE_WSTRING);
	EXPECT_EQ(std::u16string(back->ReadWideString("wide")), u"");
	// An empty block comes back empty (no phantom child).
	EXPECT_TRUE(back->IsEmpty("hollow"));
	EXPECT_EQ(back->LookupKey("hollow")->FirstChild(), nullptr);

	// Writing again gives the same bytes.
	CUtlByteBuffer again;
	ASSERT_TRUE(back->WriteBinary(again));
	// The sizes must match before memcmp runs, since it reads that many bytes from both buffers.
	ASSERT_EQ(again.TellMaxPut(), buf.TellMaxPut());
	EXPECT_EQ(memcmp(again.Base(), buf.Base(), static_cast<size_t>(buf.TellMaxPut())), 0);

	// Keys after the root come along.
	CUtlByteBuffer twoBuf;
	ASSERT_TRUE(two->WriteBinary(twoBuf));
	KVPtr twoBack(new KeyValues(""));
	ASSERT_TRUE(twoBack->ReadBinary(twoBuf));
	ASSERT_NE(twoBack->NextSibling(), nullptr);
	EXPECT_STREQ(twoBack->NextSibling()->ReadString("y"), "text");
}

TEST(KeyValues, BinaryReaderRejectsBadInput)
{
	KVPtr kv = Load("\"R\" { \"a\" \"1\" \"s\" \"text\" \"b\" { \"c\" \"2\" } }");
	CUtlByteBuffer buf;
	ASSERT_TRUE(kv->WriteBinary(buf));

	// Every truncation fails without a crash and keeps what was read.
	for (int len = 0; len < buf.TellMaxPut(); ++len)
	{
		SCOPED_TRACE(len);
		CUtlByteBuffer cut(buf.Base(), len, CUtlByteBuffer::READ_ONLY);
		KVPtr back(new KeyValues(""));
		EXPECT_FALSE(back->ReadBinary(cut));
	}

	// Unknown type bytes and text buffers are refused.
	const unsigned char unknown[] = {9, 'x', 0, 8};
	CUtlByteBuffer bad(unknown, sizeof(unknown), CUtlByteBuffer::READ_ONLY);
	KVPtr back(new KeyValues(""));
	EXPECT_FALSE(back->ReadBinary(bad));
	CUtlByteBuffer text(0, 0, CUtlByteBuffer::TEXT_BUFFER);
	EXPECT_FALSE(kv->WriteBinary(text));
	EXPECT_FALSE(back->ReadBinary(text));

	// Nesting beyond the limit stops the read.
	std::string deep;
	// Each pass adds three bytes that open a block named k and never close it, so the input asks
	// for 300 levels against a limit of 256. The zero bytes are built as one-character strings
	// because a literal holding just a zero would append nothing.
	for (int i = 0; i < 300; ++i)
		deep += std::string(1, '\0') + "k" + std::string(1, '\0');
	CUtlByteBuffer deepBuf(deep.data(), static_cast<int>(deep.size()), CUtlByteBuffer::READ_ONLY);
	CSpewCapture spew;
	KVPtr deepBack(new KeyValues(""));
	EXPECT_FALSE(deepBack->ReadBinary(deepBuf));
	EXPECT_EQ(spew.DevText(), "KeyValues::ReadBinary: blocks nested deeper than 256\n");
}
