/*
 * Drives the user message path from end to end: a registry maps names to indices and sizes, a
 * begin call opens a message for a recipient filter, the write functions append bits to it, and
 * FinishUserMessage hands it to the fake engine, which records it. The write functions take no
 * message argument; they work on one current message shared by the program, so a begin must come
 * before them and a finish after. The fixture puts its own registry behind the global pointer and
 * restores the old one afterwards. Tests then decode the recorded bits in the order they were
 * written, or check the exact fatal text when the order is broken.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "fakeengine.h"
#include "game_shared/core/usermessages.h"
#include "server/core/entity/baseentity.h"
#include "server/core/gameinterface.h"
#include "server/core/level/entitylist.h"
#include "game_shared/util/recipientfilter.h"
#include "server/core/net/serverclass.h"
#include "server/core/net/usermessages.h"
#include "server/core/util/entityutils.h"
#include "spewcapture.h"
#include "tier1/bitbuf.h"

namespace
{
// A handle-only entity: the writers read nothing else of it.
class CMessageHandleOnly : public IHandleEntity
{
public:
	explicit CMessageHandleOnly(const CBaseHandle &handle) : m_Handle(handle) {}
	void SetEntityHandle(const CBaseHandle &handle) override { m_Handle = handle; }
	const CBaseHandle &GetEntityHandle() const override { return m_Handle; }
	CBaseHandle m_Handle;
};

// A filter of given entity indices (the writers read only the list).
class CIndexFilter : public CRecipientFilter
{
public:
	// The index goes straight into the list, so no player has to exist in that slot.
	void Add(int index) { m_PlayerIndices.AddToTail(index); }
};

// Swaps a test registry in as the library's for the test's life.
class UserMessageTest : public ::testing::Test
{
protected:
	void SetUp() override
	{
		m_pSaved = g_pUserMessageRegistry;
		g_pUserMessageRegistry = &m_Registry;
		// The order of these calls fixes the indices the tests count on: Shake 0, Fade 1, HudText
		// 2. A new message belongs at the end.
		m_Registry.Register("Shake", 13);
		m_Registry.Register("Fade", 10);
		m_Registry.Register("HudText", -1);
	}
	void TearDown() override
	{
		// The current message is global, so one left open would leak into the next test. It is
		// closed while the test registry is still installed.
		if (CurrentUserMessage())
			FinishUserMessage();
		g_pUserMessageRegistry = m_pSaved;
	}

	// The reader is limited to the bits written, not to whole bytes, so reading one bit too many
	// shows up as an overflow.
	CBitReader ReaderOf(const CFakeEngine::SentMessage &message)
	{
		return CBitReader(message.data.data(), static_cast<int>(message.data.size()), message.bits);
	}

	CFakeEngine m_Engine;
	CUserMessages m_Registry;
	CUserMessages *m_pSaved = nullptr;
};

TEST(UserMessageRegistry, IndicesFollowRegistrationAndNamesIgnoreCase)
{
	CUserMessages registry;
	registry.Register("Shake", 13);
	registry.Register("Fade", 0);
	registry.Register("Var", -1);
	EXPECT_EQ(registry.FindUserMessageIndex("Shake"), 0);
	EXPECT_EQ(registry.FindUserMessageIndex("Fade"), 1);
	EXPECT_EQ(registry.FindUserMessageIndex("SHAKE"), 0);
	// Null and an unknown name both answer -1, which no registered message has as its index.
	EXPECT_EQ(registry.FindUserMessageIndex(nullptr), -1);
	EXPECT_EQ(registry.FindUserMessageIndex("Nope"), -1);
	EXPECT_EQ(registry.GetUserMessageSize(1), 0);
	EXPECT_EQ(registry.GetUserMessageSize(2), -1);

	EXPECT_TRUE(registry.IsRegisteredIndex(0));
	EXPECT_TRUE(registry.IsRegisteredIndex(2));
	EXPECT_FALSE(registry.IsRegisteredIndex(-1));
	EXPECT_FALSE(registry.IsRegisteredIndex(3));
	// -1 is a size that a message can really have (index 2 above), so a bad index is a fatal error
	// and not a return value.
	EXPECT_FATAL_ERROR(registry.GetUserMessageSize(3), "CUserMessages::GetUserMessageSize( 3 ) out of range!!!\n");
	// Duplicates are found without regard to case, and the text repeats the spelling passed in.
	// The refused call adds nothing: the count stays 3.
	EXPECT_FATAL_ERROR(registry.Register("SHAKE", 1), "CUserMessages::Register 'SHAKE' already registered\n");
	EXPECT_EQ(registry.Count(), 3);

	// The registry keeps its own copy of the name.
	char name[16] = "Temp";
	registry.Register(name, 4);
	strcpy(name, "Changed");
	EXPECT_STREQ(registry.GetUserMessageNameAt(3), "Temp");
}

TEST_F(UserMessageTest, WritersEncodeEachFieldAsTheBitStreamDoes)
{
	CIndexFilter filter;
	filter.Add(2);
	filter.Add(5);
	filter.UseReliableStream();

	// The lower-case name finds Fade, index 1. Its registered size of 10 does not bound the
	// payload here: the first six writes alone take 8 + 8 + 16 + 16 + 32 + 32 = 112 bits, or 14
	// bytes.
	ASSERT_NE(UserMessageBegin(filter, "fade"), nullptr);
	const char raw[2] = {0x5A, 0x03};
	WRITE_BYTE(200);
	WRITE_CHAR(-5);
	WRITE_SHORT(-1234);
	WRITE_WORD(60000);
	WriteLong(-123456789);
	WriteFloat(3.25f);
	WriteAngle(90.0f);
	WriteCoord(-10.5f);
	WriteVec3Coord(Vector(1.0f, -2.0f, 3.5f));
	WriteVec3Normal(Vector(0.0f, 0.0f, -1.0f));
	WriteAngles(QAngle(10.0f, 20.0f, 30.0f));
	WriteString("hello");
	WriteEntity(-1);
	WriteUBitLong(5, 3);
	WriteSBitLong(-3, 4);
	WriteBits(raw, 10);
	WriteBool(true);
	WriteBool(false);
	FinishUserMessage();
	EXPECT_EQ(CurrentUserMessage(), nullptr);

	ASSERT_EQ(m_Engine.SentMessages().size(), 1u);
	const CFakeEngine::SentMessage &message = m_Engine.SentMessages()[0];
	EXPECT_FALSE(message.entityMessage);
	EXPECT_EQ(message.type, 1);
	EXPECT_TRUE(message.reliable);
	EXPECT_EQ(message.recipients, (std::vector<int>{2, 5}));
	EXPECT_FALSE(message.overflowed);

	// From here the reads must mirror the writes one for one. The stream carries no field markers,
	// so a single wrong width shifts everything after it.
	CBitReader in = ReaderOf(message);
	EXPECT_EQ(in.ReadByte(), 200);
	EXPECT_EQ(in.ReadChar(), -5);
	EXPECT_EQ(in.ReadShort(), -1234);
	EXPECT_EQ(in.ReadWord(), 60000);
	EXPECT_EQ(in.ReadLong(), -123456789);
	EXPECT_EQ(in.ReadFloat(), 3.25f);
	// 90 * 256 / 360 = 64.
	EXPECT_EQ(in.ReadUBits(8), 64u);  // 90 degrees of 256 steps
	EXPECT_EQ(in.ReadCoord(), -10.5f);
	Vector v;
	in.ReadCoordVector(v);
	EXPECT_EQ(v, Vector(1.0f, -2.0f, 3.5f));
	in.ReadNormalVector(v);
	// A normal is stored with limited precision, hence the tolerance; the coordinates above are
	// chosen to survive exactly.
	EXPECT_NEAR(v.z, -1.0f, 1e-3f);
	// WriteAngles sends three coordinates, not three of WriteAngle's 8-bit steps, so the values
	// come back unrounded.
	in.ReadCoordVector(v);
	EXPECT_EQ(v, Vector(10.0f, 20.0f, 30.0f));
	char text[16];
	EXPECT_TRUE(in.ReadText(text, sizeof(text)));
	EXPECT_STREQ(text, "hello");
	EXPECT_EQ(in.ReadShort(), -1);
	EXPECT_EQ(in.ReadUBits(3), 5u);
	EXPECT_EQ(in.ReadSBits(4), -3);
	// Low bits go first: 0x5A fills bits 0-7 and the two low bits of 0x03 become bits 8 and 9,
	// giving 0x300 + 0x5A = 0x35A.
	EXPECT_EQ(in.ReadUBits(10), 0x35Au);
	EXPECT_EQ(in.ReadOneBit(), 1);
	EXPECT_EQ(in.ReadOneBit(), 0);
	EXPECT_FALSE(in.IsOverflowed());
	// The reader ends exactly on the last written bit, so no writer added padding or an extra
	// field.
	EXPECT_EQ(message.bits, in.m_iCurBit);
}

TEST_F(UserMessageTest, EHandlesKeepTheIndexAndTenSerialBits)
{
	CRecipientFilter filter;
	UserMessageBegin(filter, "Shake");
	// The serial is 1027 = 1024 + 3, one bit too wide for ten bits, so only 3 is left of it.
	CMessageHandleOnly entity(CBaseHandle(5, 1027));
	WriteEHandle(&entity);
	WriteEHandle(nullptr);
	FinishUserMessage();

	CBitReader in = ReaderOf(m_Engine.SentMessages().back());
	// The index sits in the low 11 bits with the serial above it: 5 + 3 * 2048 = 6149.
	EXPECT_EQ(in.ReadLong(), 5 | (3 << 11));
	// No entity is sent as all 21 bits set: 2^21 - 1.
	EXPECT_EQ(in.ReadLong(), 2097151);
}

TEST_F(UserMessageTest, BoolOnAFullWriterSetsOverflowAndWritesNothing)
{
	CRecipientFilter filter;
	CBitWriter *writer = UserMessageBegin(filter, "Shake");
	uint8 memory[1] = {0xAA};
	// Points the open message's writer at one byte with room for three bits, so the fourth bool is
	// the first that cannot fit.
	writer->StartWriting(memory, 1, 0, 3);
	WriteBool(true);
	WriteBool(false);
	WriteBool(true);
	EXPECT_FALSE(writer->IsOverflowed());
	WriteBool(true);
	EXPECT_TRUE(writer->IsOverflowed());
	EXPECT_EQ(writer->m_iCurBit, 3);
	// Bits 0-2 written (1, 0, 1), bits 3-7 untouched.
	EXPECT_EQ(memory[0], 0xAD);
}

TEST_F(UserMessageTest, EntityMessagesNameTheEntityAndItsClass)
{
	CBaseEntity *entity = new CBaseEntity();
	entity->FinishConstruction("info_target");
	// The second argument asks for the reliable stream, as the recorded message shows below.
	ASSERT_NE(BeginEntityMessage(entity, true), nullptr);
	WRITE_BYTE(7);
	FinishUserMessage();

	const CFakeEngine::SentMessage &message = m_Engine.SentMessages().back();
	EXPECT_TRUE(message.entityMessage);
	EXPECT_EQ(message.entityIndex, entity->EntityIndex());
	EXPECT_EQ(message.serverClass, entity->GetNetworkClass());
	EXPECT_TRUE(message.reliable);
	EXPECT_EQ(message.bits, 8);
	UTIL_RemoveEntity(entity);
	// Empties the delete list while the fixture's engine still exists.
	gEntList.CleanupDeleteList();
}

TEST_F(UserMessageTest, MisuseStopsTheServer)
{
	CRecipientFilter filter;
	// The failed begin must leave no message open, or the writers below would not report that none
	// is active.
	EXPECT_FATAL_ERROR(UserMessageBegin(filter, "Nope"), "UserMessageBegin:  Unregistered message 'Nope'\n");

	const uint8 raw[1] = {0};
	struct Case
	{
		std::function<void()> write;
		const char *text;
	};
	const Case cases[] = {
		{[] { WRITE_BYTE(1); }, "WRITE_BYTE called with no active message\n"},
		{[] { WRITE_CHAR(1); }, "WRITE_CHAR called with no active message\n"},
		{[] { WRITE_SHORT(1); }, "WRITE_SHORT called with no active message\n"},
		{[] { WRITE_WORD(1); }, "WRITE_WORD called with no active message\n"},
		{[] { WriteLong(1); }, "WriteLong called with no active message\n"},
		{[] { WriteFloat(1.0f); }, "WriteFloat called with no active message\n"},
		{[] { WriteAngle(1.0f); }, "WriteAngle called with no active message\n"},
		{[] { WriteCoord(1.0f); }, "WriteCoord called with no active message\n"},
		{[] { WriteVec3Coord(Vector(0, 0, 0)); }, "WriteVec3Coord called with no active message\n"},
		{[] { WriteVec3Normal(Vector(0, 0, 1)); }, "WriteVec3Normal called with no active message\n"},
		{[] { WriteAngles(QAngle(0, 0, 0)); }, "WriteAngles called with no active message\n"},
		{[] { WriteString("x"); }, "WriteString called with no active message\n"},
		{[] { WriteEntity(1); }, "WriteEntity called with no active message\n"},
		{[] { WriteUBitLong(1, 2); }, "WriteUBitLong called with no active message\n"},
		{[] { WriteSBitLong(1, 2); }, "WriteSBitLong called with no active message\n"},
		{[&raw] { WriteBits(raw, 8); }, "WriteBits called with no active message\n"},
		{[] { WriteBool(true); }, "WriteBool called with no active message\n"},
		{[] { WriteEHandle(nullptr); }, "WriteEHandle called with no active message\n"},
	};
	for (const Case &c : cases)
		EXPECT_FATAL_ERROR(c.write(), c.text);
	// Neither the failed begin nor any of the stray writes reached the engine.
	EXPECT_TRUE(m_Engine.SentMessages().empty());
}

TEST_F(UserMessageTest, DescribeUserMessageReadsTheRegistry)
{
	char name[8];
	// The filler and the odd size of 99 reveal whether a failed call touches its outputs.
	memset(name, '#', sizeof(name));
	int size = 99;
	// Three messages are registered, so 3 is the first index past the end.
	EXPECT_FALSE(g_ServerGameDLL.DescribeUserMessage(3, name, sizeof(name), size));
	EXPECT_FALSE(g_ServerGameDLL.DescribeUserMessage(-1, name, sizeof(name), size));
	EXPECT_EQ(name[0], '#');
	EXPECT_EQ(size, 99);

	EXPECT_TRUE(g_ServerGameDLL.DescribeUserMessage(2, name, sizeof(name), size));
	// Seven letters and the terminator fill the eight-byte buffer exactly.
	EXPECT_STREQ(name, "HudText");
	EXPECT_EQ(size, -1);
	// Cut to the buffer.
	EXPECT_TRUE(g_ServerGameDLL.DescribeUserMessage(0, name, 4, size));
	// Four bytes hold three letters and the terminator; the call still succeeds and reports the
	// full size.
	EXPECT_STREQ(name, "Sha");
	EXPECT_EQ(size, 13);
}
} // namespace
