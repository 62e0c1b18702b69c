/*
 * Checks how the host's engine keeps, reports and decodes messages, and how its file system
 * confines names and writes. A message is opened by one of the Begin calls, filled through the bit
 * writer that call returns and closed by MessageEnd, after which it can be read from SentMessages
 * and, when a journal is set, from there too. One message is open at a time, so the order of these
 * calls matters. The decoding tests skip that path: they build a payload in a local buffer and
 * hand its bytes and exact bit count to the server's static decoders.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <string>
#include <sys/stat.h>
#include <vector>

#include "engine/edict.h"
#include "engine/irecipientfilter.h"
#include "host/core/engineserver.h"
#include "host/core/hostfilesystem.h"
#include "host/core/journal.h"
#include "hosttest.h"
#include "spewcapture.h"
#include "tier1/bitbuf.h"

namespace
{
// A reliable filter whose two slots give players 3 and 4, numbers unlike the slots themselves, so
// a message that stored slots instead of players would fail.
class CTwoPlayers : public IRecipientFilter
{
public:
	bool SendsReliably() const override { return true; }
	bool IsInitialMessage() const override { return false; }
	int RecipientCount() const override { return 2; }
	int RecipientAt(int slot) const override { return slot == 0 ? 3 : 4; }
};

class HostMessages : public ::testing::Test
{
protected:
	CEngineGlobals m_Globals = {};
	// Takes the address of m_Globals, which is declared first and so is built before the server
	// and destroyed after it.
	CEngineServer m_Server{&m_Globals, nullptr};
};
} // namespace

TEST_F(HostMessages, EndedMessagesKeepTheirBitsForReading)
{
	CTwoPlayers filter;
	CBitWriter *writer = m_Server.UserMessageBegin(&filter, 4);
	ASSERT_NE(writer, nullptr);
	writer->WriteByte(0xAB);
	// Three bits after a whole byte leave the payload at 11 bits, which does not end on a byte
	// boundary; the exact count must survive, not just the two bytes.
	writer->WriteUBits(5, 3);
	m_Server.MessageEnd();

	// No filter is passed here; reliability comes from the last argument, and the index 12 takes
	// the place of a message type.
	writer = m_Server.EntityMessageBegin(12, nullptr, false);
	writer->WriteShort(-2);
	m_Server.MessageEnd();

	ASSERT_EQ(m_Server.SentMessages().size(), 2u);
	const CEngineServer::SentMessage &user = m_Server.SentMessages()[0];
	EXPECT_FALSE(user.entityMessage);
	EXPECT_EQ(user.type, 4);
	EXPECT_TRUE(user.reliable);
	EXPECT_EQ(user.recipients, (std::vector<int>{3, 4}));
	EXPECT_EQ(user.bits, 11);
	// The reader is limited to the message's own bit count, so reading 8 and then 3 bits uses it
	// up exactly without overflowing.
	CBitReader in(user.data.data(), static_cast<int>(user.data.size()), user.bits);
	EXPECT_EQ(in.ReadByte(), 0xAB);
	EXPECT_EQ(in.ReadUBits(3), 5u);
	EXPECT_FALSE(in.IsOverflowed());

	const CEngineServer::SentMessage &entity = m_Server.SentMessages()[1];
	EXPECT_TRUE(entity.entityMessage);
	EXPECT_EQ(entity.entityIndex, 12);
	EXPECT_FALSE(entity.reliable);
	CBitReader entityIn(entity.data.data(), static_cast<int>(entity.data.size()), entity.bits);
	EXPECT_EQ(entityIn.ReadShort(), -2);
}

TEST_F(HostMessages, OverflowedUnfinishedAndUnopenedMessagesAreReportedNotSent)
{
	CSpewCapture spew;
	CBitWriter *writer = m_Server.UserMessageBegin(nullptr, 1);
	// The "<=" is meant: it writes one byte more than the limit, 256 into a room of 255. The
	// overflow is looked for after MessageEnd, which drops the message.
	for (int i = 0; i <= CEngineServer::MAX_MESSAGE_BYTES; i++)
		writer->WriteByte(i & 0xFF);
	m_Server.MessageEnd();
	EXPECT_TRUE(spew.Contains("User message 1 overflowed its 255 bytes; dropped\n"));

	// Opening the entity message while user message 2 is still open drops the user message. The
	// first MessageEnd then closes the entity message, and the second finds nothing open.
	m_Server.UserMessageBegin(nullptr, 2)->WriteByte(1);
	m_Server.EntityMessageBegin(3, nullptr, true)->WriteByte(2);
	EXPECT_TRUE(spew.Contains("User message 2 was not ended; dropped\n"));
	m_Server.MessageEnd();
	m_Server.MessageEnd();
	EXPECT_TRUE(spew.Contains("MessageEnd called with no open message\n"));

	// Of the three messages begun, only the entity message was ended within its limit.
	ASSERT_EQ(m_Server.SentMessages().size(), 1u);
	EXPECT_EQ(m_Server.SentMessages()[0].entityIndex, 3);
	EXPECT_EQ(m_Server.SentMessages()[0].data, (std::vector<uint8>{2}));
}

TEST_F(HostMessages, MessagesPastTheKeptOnesHoldOnlyTheirOwnContent)
{
	// Long messages to two players, then short ones to none (user) and
	// entity messages, well past the kept count: each new message takes the
	// room of the oldest, and reads back only what it was given. The hex of
	// a payload of the largest size is journaled whole.
	CHostJournal journal;
	m_Server.SetJournal(&journal);
	CTwoPlayers two;
	// Three times the kept count makes the room of old messages be used over and over, and being a
	// multiple of 3 it makes the last three messages one of each kind.
	const int total = 3 * CEngineServer::MAX_SENT_MESSAGES;
	for (int i = 0; i < total; i++)
	{
		const int kind = i % 3;
		CBitWriter *writer = kind == 0 ? m_Server.UserMessageBegin(&two, 7)
			: kind == 1				   ? m_Server.UserMessageBegin(nullptr, 8)
									   : m_Server.EntityMessageBegin(i, nullptr, false);
		const int bytes = kind == 0 ? CEngineServer::MAX_MESSAGE_BYTES : 1;
		for (int b = 0; b < bytes; b++)
			writer->WriteByte((i + b) & 0xFF);
		m_Server.MessageEnd();
	}
	// The journal is a local of this test while the server belongs to the fixture and outlives it,
	// so the pointer is taken back before the journal goes.
	m_Server.SetJournal(nullptr);
	EXPECT_EQ(m_Server.GetEndedMessageCount(), total);
	const auto &sent = m_Server.SentMessages();
	ASSERT_EQ(sent.size(), static_cast<size_t>(CEngineServer::MAX_SENT_MESSAGES));
	for (size_t at = 0; at < sent.size(); at++)
	{
		// The kept messages are the newest, oldest first: slot 0 holds message total -
		// MAX_SENT_MESSAGES and the last slot holds total - 1.
		const int i = total - CEngineServer::MAX_SENT_MESSAGES + static_cast<int>(at);
		const CEngineServer::SentMessage &message = sent[at];
		const int kind = i % 3;
		ASSERT_EQ(message.entityMessage, kind == 2) << i;
		// A field that does not apply reads -1: the type of an entity message, and the entity
		// index of a user message. A value left from the room's earlier message would fail here.
		ASSERT_EQ(message.type, kind == 0 ? 7 : kind == 1 ? 8 : -1) << i;
		ASSERT_EQ(message.entityIndex, kind == 2 ? i : -1) << i;
		ASSERT_EQ(message.reliable, kind == 0) << i;
		ASSERT_EQ(message.recipients, kind == 0 ? (std::vector<int>{3, 4}) : std::vector<int>{}) << i;
		const size_t bytes = kind == 0 ? CEngineServer::MAX_MESSAGE_BYTES : 1;
		// A one-byte message that takes the room of a 255-byte one must shrink to one byte, not
		// keep the old length.
		ASSERT_EQ(message.data.size(), bytes) << i;
		ASSERT_EQ(message.bits, static_cast<int>(bytes * 8)) << i;
		for (size_t b = 0; b < bytes; b++)
			ASSERT_EQ(message.data[b], static_cast<uint8>((i + static_cast<int>(b)) & 0xFF)) << i << " byte " << b;
	}
	const std::vector<const CHostJournal::Entry *> users = journal.OfKind("usermsg");
	ASSERT_FALSE(users.empty());
	std::string hex;
	for (int b = 0; b < CEngineServer::MAX_MESSAGE_BYTES; b++)
	{
		// Two hex digits and the terminating null.
		char digits[3];
		snprintf(digits, sizeof(digits), "%02x", (total - 3 + b) & 0xFF);
		hex += digits;
	}
	// Message total - 1 is an entity message and is not in this list, so the last two user
	// messages are total - 2, the short one, and total - 3, the long one.
	EXPECT_EQ(users[users.size() - 2]->Field("data"), hex);
	// The byte is (total - 2) & 0xFF, which is fe only when total is a multiple of 256; a kept
	// count that breaks this needs another value here.
	EXPECT_EQ(users.back()->Field("data"), "fe") << "message " << total - 2 << ": its one byte";
}

TEST_F(HostMessages, EntityMessagesAreJournaled)
{
	CHostJournal journal;
	m_Server.SetJournal(&journal);
	CBitWriter *writer = m_Server.EntityMessageBegin(12, nullptr, true);
	writer->WriteByte(0x01);
	// These 3 bits fill the low end of the second byte, so 8 + 3 = 11 bits are journaled as the
	// two whole bytes 01 and 02.
	writer->WriteUBits(2, 3);
	m_Server.MessageEnd();
	const std::vector<const CHostJournal::Entry *> entries = journal.OfKind("entmsg");
	ASSERT_EQ(entries.size(), 1u);
	EXPECT_EQ(entries[0]->Field("entity"), "12");
	// No class was passed to EntityMessageBegin, and the field is still present but empty.
	EXPECT_EQ(entries[0]->Field("class"), "");
	EXPECT_EQ(entries[0]->Field("reliable"), "1");
	EXPECT_EQ(entries[0]->Field("bits"), "11");
	EXPECT_EQ(entries[0]->Field("data"), "0102");
	EXPECT_TRUE(journal.OfKind("usermsg").empty());
	m_Server.SetJournal(nullptr);
}

TEST(HostFileNames, HandlesAreStableAcrossSpellingsAndUnsafeNamesHaveNone)
{
	CHostFileSystem files;
	const FileNameHandle_t handle = files.FindOrAddFileName("models/Npc.mdl");
	EXPECT_NE(handle, 0u);
	// Case, backslashes, a leading "./" and doubled slashes make no difference to the handle.
	EXPECT_EQ(files.FindOrAddFileName("MODELS\\npc.mdl"), handle);
	EXPECT_EQ(files.FindOrAddFileName("./models//npc.mdl"), handle);
	EXPECT_NE(files.FindOrAddFileName("models/other.mdl"), handle);
	// Handle 0 means no name: a path that climbs out, an absolute path and a null pointer all get
	// it.
	EXPECT_EQ(files.FindOrAddFileName("../secret"), 0u);
	EXPECT_EQ(files.FindOrAddFileName("/etc/passwd"), 0u);
	EXPECT_EQ(files.FindOrAddFileName(nullptr), 0u);

	char name[8];
	// Eight bytes hold seven characters and the null, exactly "models/"; a cut name still counts
	// as success.
	EXPECT_TRUE(files.String(handle, name, sizeof(name)));
	EXPECT_STREQ(name, "models/");  // the first spelling, cut to the buffer
	char whole[64];
	EXPECT_TRUE(files.String(handle, whole, sizeof(whole)));
	EXPECT_STREQ(whole, "models/Npc.mdl");
	// An unknown handle fails and also empties the buffer, so the name from the call before does
	// not linger in it.
	EXPECT_FALSE(files.String(999, whole, sizeof(whole)));
	EXPECT_STREQ(whole, "");
}

TEST(HostFileNames, SizesTimesAndWritesStayInsideTheirDirectories)
{
	CTempDir dir;
	ASSERT_TRUE(WriteTextFile(dir / "game/models/a.mdl", "12345"));
	CHostFileSystem files;
	ASSERT_TRUE(files.AddSearchPath((dir / "game").c_str(), "GAME"));
	ASSERT_TRUE(files.SetWriteDirectory((dir / "write").c_str()));
	EXPECT_FALSE(files.IsContentStore());

	EXPECT_EQ(files.GetFileSize("models/a.mdl", "GAME"), 5);
	EXPECT_EQ(files.GetFileSize("models/missing.mdl", "GAME"), -1);
	// The file exists, but only under "GAME"; no search path was added as "MOD", so it is not
	// found.
	EXPECT_EQ(files.GetFileSize("models/a.mdl", "MOD"), -1);
	struct stat st;
	ASSERT_EQ(stat((dir / "game/models").c_str(), &st), 0);
	// A directory has a time as well, the one stat gives; a missing name answers 0, unlike the -1
	// of GetFileSize.
	EXPECT_EQ(files.GetFileTime("models", "GAME"), static_cast<int32>(st.st_mtime));
	EXPECT_EQ(files.GetFileTime("nothing", "GAME"), 0);
	EXPECT_TRUE(files.FileExists("models/a.mdl", "GAME"));

	// Directories and removals only ever touch the write directory.
	files.CreateDirHierarchy("cache/sub", "MOD");
	EXPECT_EQ(stat((dir / "write/cache/sub").c_str(), &st), 0);
	// The file is found through a search path, but removal looks in the write directory, so the
	// game's copy stays.
	files.RemoveFile("models/a.mdl", "GAME");
	EXPECT_TRUE(files.FileExists("models/a.mdl", "GAME"));
	// From "write" this would create "outside" next to it, which the stat below looks for.
	files.CreateDirHierarchy("../outside", "MOD");
	EXPECT_NE(stat((dir / "outside").c_str(), &st), 0);

	FileHandle_t file = files.Open("cache/x.bin", "wb", "MOD");
	ASSERT_NE(file, nullptr);
	files.Close(file);
	EXPECT_TRUE(files.IsFileWritable("cache/x.bin", "MOD"));
	EXPECT_TRUE(files.SetFileWritable("cache/x.bin", false, "MOD"));
	ASSERT_EQ(stat((dir / "write/cache/x.bin").c_str(), &st), 0);
	// 0222 covers the write bits of owner, group and others; all three must be off.
	EXPECT_EQ(st.st_mode & 0222, 0u);
	EXPECT_TRUE(files.SetFileWritable("cache/x.bin", true, "MOD"));
	// The file lies in the game directory, not in the write directory, so its mode may not be
	// changed.
	EXPECT_FALSE(files.SetFileWritable("models/a.mdl", false, "GAME"));
	files.RemoveFile("cache/x.bin", "MOD");
	EXPECT_FALSE(files.FileExists("cache/x.bin", "MOD"));
}

// The journal spells out the payloads of the train state, text, HUD text,
// viewport-panel, shake, fade and hint messages, and marks a payload that
// ends early.
TEST(HostMessageDecoding, TrainTextPanelAndScreenMessages)
{
	struct Case
	{
		const char *name;
		// A plain function pointer is enough, since none of the lambdas in this table captures
		// anything.
		void (*write)(CBitWriter &writer);
		const char *fields;
	} cases[] = {
		{"Train", [](CBitWriter &w) { w.WriteByte(2); }, "state=2"},
		{"TextMsg",
			[](CBitWriter &w) {
				w.WriteByte(3);
				w.WriteText("#Hello");
				w.WriteText("kim");
				// The payload has four parameters after the text, so the unused ones are written
				// as empty strings; leaving them out would end it early.
				for (int i = 0; i < 3; ++i)
					w.WriteText("");
			},
			"destination=3 text=#Hello param1=kim param2= param3= param4="},
		{"VGUIMenu",
			[](CBitWriter &w) {
				w.WriteText("specgui");
				w.WriteByte(1);
				// The number of name and value pairs that follow, here one: "title" and
				// "Spectate".
				w.WriteByte(1);
				w.WriteText("title");
				w.WriteText("Spectate");
			},
			"panel=specgui show=1 keys=1 key0=title=Spectate"},
		{"VGUIMenu", [](CBitWriter &w) { w.WriteText("overview"); }, "panel=overview show=0 keys=0 truncated=1"},
		{"HudMsg",
			[](CBitWriter &w) {
				w.WriteByte(2);
				w.WriteFloat(-1.0f);
				w.WriteFloat(0.25f);
				// Two colours of four bytes each: the first four values are color1, the last four
				// color2.
				for (int byte : {255, 128, 0, 200, 1, 2, 3, 4})
					w.WriteByte(byte);
				w.WriteByte(1);
				for (float time : {0.5f, 1.5f, 4.0f, 0.25f})
					w.WriteFloat(time);
				w.WriteText("Door open");
			},
			"channel=2 x=-1 y=0.25 color1=255 128 0 200 color2=1 2 3 4 effect=1 fadein=0.5 fadeout=1.5 holdtime=4 "
			"fxtime=0.25 text=Door open"},
		{"Shake",
			[](CBitWriter &w) {
				w.WriteByte(0);
				for (float value : {16.0f, 2.5f, 3.0f})
					w.WriteFloat(value);
			},
			"command=0 amplitude=16 frequency=2.5 duration=3"},
		{"Shake", [](CBitWriter &w) { w.WriteByte(1); },
			"command=1 amplitude=0 frequency=0 duration=0 truncated=1"},
		{"Fade",
			[](CBitWriter &w) {
				w.WriteWord(1024);
				w.WriteWord(0);
				// Journaled in decimal, so 0x1A reads 26.
				w.WriteWord(0x1A);
				for (int byte : {0, 0, 0, 255})
					w.WriteByte(byte);
			},
			"duration=1024 holdtime=0 flags=26 color=0 0 0 255"},
		{"HintText",
			[](CBitWriter &w) {
				w.WriteByte(1);
				w.WriteText("#Hint_Jump");
			},
			"kind=1 text=#Hint_Jump"},
		{"CloseCaption",
			[](CBitWriter &w) {
				// Journaled as eight hex digits with leading zeros, which is why the short
				// payload's 1 in the next case reads 00000001.
				w.WriteLong(static_cast<int32>(0x5a4e29d2u));
				w.WriteShort(15);
				w.WriteByte(5);
			},
			"hash=5a4e29d2 duration=15 flags=5"},
		{"CloseCaption", [](CBitWriter &w) { w.WriteLong(1); }, "hash=00000001 duration=0 flags=0 truncated=1"},
		{"ItemPickup", [](CBitWriter &w) { w.WriteText("item_battery"); }, "item=item_battery"},
		{"AmmoDenied", [](CBitWriter &w) { w.WriteShort(3); }, "ammo=3"},
		{"HudText", [](CBitWriter &w) { w.WriteText("GAME_OVER"); }, "text=GAME_OVER"},
		{"GameMessage", [](CBitWriter &w) { w.WriteText("Round over"); }, "text=Round over"},
		{"SayText",
			[](CBitWriter &w) {
				w.WriteByte(1);
				// The newline stays in the journaled field, so the expected text has it before "
				// chat=1".
				w.WriteText("[Vodadi] kim: hi\n");
				w.WriteByte(1);
			},
			"speaker=1 text=[Vodadi] kim: hi\n chat=1"},
		{"SayText2",
			[](CBitWriter &w) {
				w.WriteByte(2);
				w.WriteByte(1);
				for (const char *text : {"#Chat_All", "kim", "hi", "", ""})
					w.WriteText(text);
			},
			"speaker=2 chat=1 text=#Chat_All param1=kim param2=hi param3= param4="},
		{"VoiceMask",
			[](CBitWriter &w) {
				// The top bit is set to show that the mask is journaled as an unsigned value.
				w.WriteBitLong(0x80000005u, 32, false);
				w.WriteBitLong(2, 32, false);
				w.WriteByte(1);
			},
			"gamerules=0x80000005 ban=0x00000002 modenabled=1"},
	};
	for (const Case &c : cases)
	{
		uint8 buffer[256];
		CBitWriter writer(buffer, sizeof(buffer));
		c.write(writer);
		// Rounds up to whole bytes: 11 bits give (11 + 7) / 8 = 2. The exact bit count is passed
		// beside the bytes so that the decoder can tell where the payload ends.
		const std::vector<uint8> data(buffer, buffer + (writer.m_iCurBit + 7) / 8);
		CHostJournal journal;
		CHostJournal::Entry &entry = journal.Add("usermsg");
		CEngineServer::DecodeUserMessage(c.name, data, writer.m_iCurBit, entry);
		std::string fields;
		// Joins the fields in the order they were added, so the comparison checks their order as
		// well as their names and values.
		for (const auto &field : entry.m_Fields)
			fields += (fields.empty() ? "" : " ") + field.first + "=" + field.second;
		EXPECT_EQ(fields, c.fields) << c.name;
	}
}

// What a client prints on its console: notify and console texts with their
// parameters filled in, and chat texts; nothing for the chat and centre
// destinations, other messages or a payload that ends early.
TEST(HostMessageDecoding, TheConsoleTextOfTextAndChatMessages)
{
	const auto textMsg = [](int destination, const char *text, std::vector<const char *> params) {
		// Captures by copy, because the returned writer runs after textMsg and its arguments are
		// gone.
		return [=](CBitWriter &w) {
			w.WriteByte(destination);
			w.WriteText(text);
			for (const char *param : params)
				w.WriteText(param);
		};
	};
	const struct Case
	{
		const char *name;
		// Has to be std::function here: the writers made by textMsg carry captured values, which a
		// plain function pointer cannot hold.
		std::function<void(CBitWriter &)> write;
		// The expected console text. %s1 to %s3 take the parameters without their line ends, while
		// "%%s5%s" stays as written. A carriage return inside the text becomes a newline, and a
		// newline is added at the end only if there is none. One parameter instead of four counts
		// as a payload that ends early and prints nothing.
		const char *text;
	} cases[] = {
		{"TextMsg", textMsg(2, "  cycle: 0.72\n", {"", "", "", ""}), "  cycle: 0.72\n"},
		{"TextMsg", textMsg(1, "%s1 killed %s2 with %s3%%s5%s", {"kim\n", "lee\r", "mpn", ""}),
			"kim killed lee with mpn%%s5%s\n"},
		{"TextMsg", textMsg(2, "Usage:\r   ent_dump <entity name>", {"", "", "", ""}),
			"Usage:\n   ent_dump <entity name>\n"},
		{"TextMsg", textMsg(3, "chat", {"", "", "", ""}), ""},
		{"TextMsg", textMsg(4, "- GO! GO! GO! -", {"", "", "", ""}), ""},
		{"TextMsg", textMsg(2, "cut short", {""}), ""},
		{"SayText",
			[](CBitWriter &w) {
				w.WriteByte(1);
				// The control characters 02 and 1b are dropped, but the printable "[2J" after the
				// second stays, as does the final newline.
				w.WriteText("\x02(Vodadi) alice: \x1b[2Jhi\n");
				w.WriteByte(1);
			},
			"(Vodadi) alice: [2Jhi\n"},
		{"Train", [](CBitWriter &w) { w.WriteByte(2); }, ""},
	};
	for (const Case &c : cases)
	{
		uint8 buffer[256];
		CBitWriter writer(buffer, sizeof(buffer));
		c.write(writer);
		const std::vector<uint8> data(buffer, buffer + (writer.m_iCurBit + 7) / 8);
		// Labelled with the expected text, since the message names repeat in this table.
		EXPECT_EQ(CEngineServer::ConsoleTextOfUserMessage(c.name, data, writer.m_iCurBit), c.text) << c.text;
	}
}
