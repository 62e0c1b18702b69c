// The HUD's message elements: death notices, the game message, the titled
// HUD messages and the chat.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "client/core/engineinterfaces.h"
#include "client/hud/hud.h"
#include "client/hud/hudchat.h"
#include "client/hud/huddeathnotice.h"
#include "client/hud/hudgamemessage.h"
#include "client/hud/hudmessage.h"
#include "client/hud/hudtexture.h"
#include "client/menus/overlaytext.h"
#include "client/view/vieweffects.h"
#include "client/world/playerresource.h"
#include "engine/textmessage.h"
#include "fakeengineclient.h"
#include "host/core/gameeventmanager.h"
#include "panels/controls.h"
#include "panels/label.h"
#include "panels/paneltesthost.h"
#include "spewcapture.h"
#include "testglobals.h"
#include "tier1/bitbuf.h"
#include "tier1/convar.h"
#include "convarscope.h"
#include "tier1/strtools.h"

// The tests feed each HUD element the input it gets in a game, as an event, a bit-packed message
// or a printed line, and check what comes out. The fixture supplies a fake engine, a player
// resource with two players and a clock that starts at 100. Results are read from the element's
// own state, from the journal of what a frame drew, or from captured console text. An element is
// hung under Root before use, and drawing is checked only after frames have run. The engine
// pointer, the view fades and the text overlays are globals, so whatever swaps or fills them also
// puts them back or clears them.
extern ConVar cl_showtextmsg;

namespace
{
// The test face: each character is half its font's height wide.
const char *const kScheme = R"("Scheme"
{
	"Colors" { "FgColor" "255 255 255 255" }
	"Fonts"
	{
		"Default" { "1" { "tall" "10" } }
		"ChatFont" { "1" { "tall" "10" } }
		"ZHudOCRSmall" { "1" { "tall" "10" } }
		"BOOT" { "1" { "tall" "20" } }
		"CenterPrintText" { "1" { "tall" "16" } }
	}
})";

// Players 1 alice (user id 11, team 2) and 2 bob (user id 12, team 3),
// known to the engine and to the player resource.
class HudMessagesTest : public PanelTestHost
{
protected:
	// The base set-up runs first because the scheme loading needs its System(). The fake engine is
	// installed before any test body creates an element. A failed ASSERT here is fatal, so the
	// test body is then not run.
	void SetUp() override
	{
		PanelTestHost::SetUp();
		// The same text is loaded under both scheme names, so a font has the same size whichever
		// of the two a panel looks it up in. The pixel positions expected below depend on that.
		ASSERT_NE(System().Services().LoadScheme("Default", kScheme), 0u);
		ASSERT_NE(System().Services().LoadScheme("ClientScheme", kScheme), 0u);
		m_pEngineBefore = engine;
		engine = &m_Engine;
		AddPlayer(1, "alice", 11, 2);
		AddPlayer(2, "bob", 12, 3);
		m_pResource->InitNetworkedEntity(50, 1);
		// Different colours for the two teams let a test tell whose name was drawn: blue is
		// alice's team 2, red is bob's team 3.
		m_pResource->m_TeamColours[2] = Color(0, 0, 255, 255);
		m_pResource->m_TeamColours[3] = Color(255, 0, 0, 255);
		// The event's fields must be declared before Death can create one. The 1 is the number of
		// events read from the buffer.
		ASSERT_EQ(m_Events.LoadEventsFromBuffer("events.res", R"("e" {
			"player_death" { "userid" "short" "attacker" "short" "weapon" "string" "icon" "byte" }
		})"),
			1);
		// These icons are picture records, not font glyphs, each with a 32 by 32 rectangle. They
		// go into the global gHUD and TearDown does not remove them, so they outlast the test that
		// added them.
		for (const char *icon : {"d_skull", "death_mpn", "message_icon"})
		{
			CHudTexture record;
			V_CopyString(record.m_szShortName, icon, sizeof(record.m_szShortName));
			V_CopyString(record.m_szTextureFile, icon, sizeof(record.m_szTextureFile));
			record.m_bRenderUsingFont = false;
			record.m_Rect = {0, 32, 0, 32};
			gHUD.AddNamedIcon(record);
		}
	}
	void TearDown() override
	{
		// The resource is given up through ReleaseObject, not delete, while the fake engine is
		// still installed. The real engine pointer comes back after that, before the base class
		// takes down the panels.
		m_pResource->ReleaseObject();
		engine = m_pEngineBefore;
		PanelTestHost::TearDown();
	}
	// A player has to be entered in both places under one index: the engine list carries name and
	// user id, the resource carries connection and team. Events name players by user id (11, 12),
	// chat messages by index (1, 2).
	void AddPlayer(int index, const char *name, int userId, int team)
	{
		EnginePlayerInfo info{};
		V_CopyString(info.m_szName, name, sizeof(info.m_szName));
		info.m_nUserID = userId;
		m_Engine.m_Players.emplace_back(index, info);
		m_pResource->m_bConnected[index] = true;
		m_pResource->m_iTeam[index] = team;
	}
	// A "player_death" heard by the notices.
	void Death(CHudDeathNotice *notices, int victim, int attacker, const char *weapon, int icon)
	{
		// The event is handed straight to the notices and not sent through the manager, so no
		// listener has to be registered. The caller still owns it afterwards and frees it.
		IGameEvent *event = m_Events.CreateEvent("player_death");
		event->SetInt("userid", victim);
		event->SetInt("attacker", attacker);
		event->SetString("weapon", weapon);
		event->SetInt("icon", icon);
		notices->FireGameEvent(event);
		m_Events.FreeEvent(event);
	}
	// Copies the character records out of the journal, in drawing order, so the result stays valid
	// when a later frame is run.
	std::vector<CHostVGuiSurface::DrawRecord> Chars()
	{
		std::vector<CHostVGuiSurface::DrawRecord> out;
		for (const CHostVGuiSurface::DrawRecord &rec : Journal())
		{
			if (rec.m_Kind == CHostVGuiSurface::RECORD_CHAR)
				out.push_back(rec);
		}
		return out;
	}
	// Hands the chat a "TextMsg" of one destination, a text and one
	// parameter; answers what it printed to the console.
	static std::string SendTextMsg(CHudChat *chat, int destination, const char *text, const char *param)
	{
		std::vector<uint8> body(4096);
		CBitWriter writer(body.data(), static_cast<int>(body.size()));
		writer.WriteByte(destination);
		writer.WriteText(text);
		writer.WriteText(param);
		// The message carries the text and four parameters. The three left over are sent as empty
		// strings so that the reader finds every field.
		for (int i = 0; i < 3; ++i)
			writer.WriteText("");
		// Rounds the written bits up to whole bytes, 17 bits giving 3, and cuts the buffer there,
		// so the reader's end lies at the end of the message and not in unused zeros.
		body.resize(static_cast<size_t>((writer.m_iCurBit + 7) / 8));
		CBitReader reader(body.data(), static_cast<int>(body.size()));
		// The capture starts only now, so the returned text holds nothing but what handling this
		// message printed.
		CSpewCapture spew;
		chat->HandleTextMsg(reader);
		return spew.Text();
	}
	static std::string Text(const std::vector<CHostVGuiSurface::DrawRecord> &chars)
	{
		std::string out;
		for (const CHostVGuiSurface::DrawRecord &rec : chars)
			out += static_cast<char>(rec.m_Character);
		return out;
	}

	// The clock reads 100 and there are 8 client slots. Expected times count from here: a notice
	// made at once and shown for 6 seconds expires at 106.
	CScopedTestGlobals m_Globals{gpGlobals, 100.0f, 0, 8};
	CFakeEngineClient m_Engine;
	IEngineClient *m_pEngineBefore = nullptr;
	C_PlayerResource *m_pResource = new C_PlayerResource;
	CGameEventManager m_Events{nullptr};
};

// Packs a HUD message in the order the handler reads it: channel, position, two colours, effect,
// the four times, text. The colours are fixed, white first and then opaque green, which is why
// tests look for green in the second one.
std::vector<uint8> HudMsg(int channel, float x, float y, int effect, float fadeIn, float fadeOut, float hold,
	float fxTime, const char *text)
{
	std::vector<uint8> body(1024);
	CBitWriter writer(body.data(), static_cast<int>(body.size()));
	writer.WriteByte(channel);
	writer.WriteFloat(x);
	writer.WriteFloat(y);
	for (int c : {255, 255, 255, 255, 0, 255, 0, 255})
		writer.WriteByte(c);
	writer.WriteByte(effect);
	writer.WriteFloat(fadeIn);
	writer.WriteFloat(fadeOut);
	writer.WriteFloat(hold);
	writer.WriteFloat(fxTime);
	writer.WriteText(text);
	body.resize(static_cast<size_t>((writer.m_iCurBit + 7) / 8));
	return body;
}
} // namespace

TEST_F(HudMessagesTest, DeathNoticesKeepTheNewestAndPrintTheKill)
{
	auto *notices = new CHudDeathNotice("CHudDeathNotice");
	notices->AttachToParent(Root());
	notices->InitForVideoMode();
	struct Case
	{
		int victim, attacker;
		const char *weapon;
		int icon;
		const char *line;
	} cases[] = {
		{12, 11, "mpn", 1, "alice killed bob with a mpn.\n"},
		{12, 11, "mpn", 2, "alice headshot'd bob with a mpn.\n"},
		{12, 0, "", 1, "bob suicided.\n"},     // the world's kill
		{11, 11, "mpn", 1, "alice suicided.\n"}, // his own
		{12, 11, "", 1, "alice killed bob"},     // no weapon: no line break
		{77, 88, "mpn", 1, " suicided.\n"},      // unknown user ids: no names
	};
	// All six kills go to one element, so the loop also fills the list past its limit. A fresh
	// capture for each kill keeps its line apart from the others.
	for (const Case &c : cases)
	{
		CSpewCapture spew;
		Death(notices, c.victim, c.attacker, c.weapon, c.icon);
		EXPECT_EQ(spew.Text(), c.line);
	}
	// "MaxDeathNotices" 4: the sixth kill left the last four.
	const CUtlVector<CHudDeathNotice::DeathNoticeRecord> &list = notices->Notices();
	// Kills three to six remain, oldest first. So index 0 is bob's suicide, index 2 the kill
	// without a weapon, and index 3 the one with unknown user ids.
	ASSERT_EQ(list.Count(), 4);
	EXPECT_STREQ(list[0].m_szVictim, "bob");
	EXPECT_TRUE(list[0].m_bSuicide);
	EXPECT_EQ(list[0].m_iKillType, 6) << "every suicide";
	EXPECT_EQ(list[2].m_iKillType, 1);
	EXPECT_EQ(list[3].m_flDisplayTime, 106.0f);
	EXPECT_EQ(notices->KillTypeTexture(3), 0) << "kill type 3 has no texture";
}

TEST_F(HudMessagesTest, DeathNoticesAreRightAlignedFiftyApartAndGoWhenTheyExpire)
{
	auto *notices = new CHudDeathNotice("CHudDeathNotice");
	notices->AttachToParent(Root());
	notices->PlaceAndResize(0, 0, 640, 300);
	notices->InitForVideoMode();
	notices->SetVisibleState(true);
	// Swallows the console lines the kills print; this test looks only at the drawing.
	CSpewCapture quiet;
	Death(notices, 12, 11, "mpn", 1);
	// The first notice was made at 100, the next two at 101, so they expire at 106 and 107. The
	// check at 106.5 falls between the two.
	gpGlobals->m_flCurTime = 101.0f;
	Death(notices, 12, 0, "", 1);
	Death(notices, 12, 11, "mpn", 99); // a kill type past the table
	RunFrame();
	RunFrame();
	// These point at the journal's own records, so they are read before the next RunFrame replaces
	// the frame.
	std::vector<const CHostVGuiSurface::DrawRecord *> pictures;
	for (const CHostVGuiSurface::DrawRecord &rec : Journal())
	{
		if (rec.m_Kind == CHostVGuiSurface::RECORD_TEXTURE)
			pictures.push_back(&rec);
	}
	ASSERT_EQ(pictures.size(), 2u) << "no picture for a kill type past the table";
	// "alice" and "bob" in the 10-tall font: 25 and 15 wide; the line starts
	// at 640 - 15 - 48 - 25, the picture after the killer's name.
	EXPECT_EQ(pictures[0]->m_X0, 577);
	EXPECT_EQ(pictures[0]->m_Texture, "vgui/hud/kill_gun");
	EXPECT_EQ(pictures[0]->m_Color, Color(255, 255, 255, 200));
	EXPECT_EQ(pictures[1]->m_Y0 - pictures[0]->m_Y0, 50);
	EXPECT_EQ(pictures[1]->m_Texture, "vgui/hud/kill_shortbus");
	EXPECT_EQ(pictures[1]->m_Color, Color(255, 192, 0, 255));
	const std::vector<CHostVGuiSurface::DrawRecord> chars = Chars();
	ASSERT_FALSE(chars.empty());
	EXPECT_EQ(chars[0].m_Color, Color(0, 0, 255, 255)) << "the killer in his team's colour";

	gpGlobals->m_flCurTime = 106.5f;
	RunFrame();
	EXPECT_EQ(notices->Notices().Count(), 2) << "the first expired at 106";
}

TEST_F(HudMessagesTest, TheGameMessageFadesOutOverTwoAndAHalfSeconds)
{
	auto *message = new CHudGameMessage("CHudGameMessage");
	message->AttachToParent(Root());
	message->InitForVideoMode();
	EXPECT_EQ(message->CurrentAlpha(), 0) << "nothing before the first message";
	std::vector<uint8> body(64);
	CBitWriter writer(body.data(), static_cast<int>(body.size()));
	writer.WriteText("Ghost taken");
	CBitReader reader(body.data(), static_cast<int>(body.size()));
	message->HandleGameMessage(reader);
	// The fade is not linear: alpha loses only 9 in the first half second but 99 in the last. Past
	// the end it stays at 0 and does not go negative. No frame is run, because CurrentAlpha works
	// from the clock alone.
	const std::pair<float, int> cases[] = {{0.0f, 255}, {0.5f, 246}, {1.0f, 220}, {2.0f, 99}, {2.5f, 0}, {9.0f, 0}};
	for (const auto &[elapsed, alpha] : cases)
	{
		gpGlobals->m_flCurTime = 100.0f + elapsed;
		EXPECT_EQ(message->CurrentAlpha(), alpha) << elapsed;
	}
}

TEST_F(HudMessagesTest, HudMessagePositionsFollowTheFractionAndStayOnScreen)
{
	auto *element = new CHudMessage("CHudMessage");
	element->AttachToParent(Root());
	struct Case
	{
		// The cases assume a screen 640 wide. For -1 the line's own width w counts: (640 - 100) /
		// 2 = 270. Other negative fractions measure from the right and use the block's width t:
		// 576 - 200 = 376. At 0.95 the start would be 608, so it is held at 640 - 100 = 540.
		float x;
		int w, t, expected;
	} cases[] = {
		{-1.0f, 100, 200, 270},  // centred by its own width
		{-0.1f, 100, 200, 376},  // the block's right edge at 90 %: 576
		{0.95f, 100, 100, 540},  // pushed back inside
		{-5.0f, 100, 100, 0},    // past the left edge
		{1.0e30f, 100, 100, 540}, // far outside: held, never an overflow
		{-1.0e30f, 100, 100, 0},
	};
	for (const Case &c : cases)
		EXPECT_EQ(element->ComputeX(c.x, c.w, c.t), c.expected) << c.x;
	// The same rules on a height of 480: (480 - 100) / 2 = 190 when centred, and 360 - 100 = 260
	// for -0.25.
	EXPECT_EQ(element->ComputeY(-1.0f, 100), 190);
	EXPECT_EQ(element->ComputeY(-0.25f, 100), 260) << "bottom-aligned: 75 % less the height";
	EXPECT_FLOAT_EQ(CHudMessage::TitleBrightness(1.0f, 0.0f, 1.0f, 2.5f), 0.0f) << "no fade-out: gone after the hold";
	// Half a second into a two-second fade-in gives 0.5 / 2 = 0.25.
	EXPECT_FLOAT_EQ(CHudMessage::TitleBrightness(2.0f, 2.0f, 1.0f, 0.5f), 0.25f);
}

TEST_F(HudMessagesTest, HudMsgFillsItsChannelAndTheSeventeenthMessageIsDropped)
{
	// Each of the six channels needs a writable buffer, since handling a message copies its text
	// there. The buffers are declared before the element and stay in place for the whole test.
	std::vector<std::vector<char>> buffers(6, std::vector<char>(512));
	for (int channel = 1; channel <= 6; ++channel)
	{
		TextMessageRecord record{};
		record.pMessage = buffers[channel - 1].data();
		m_Engine.m_Titles.emplace_back("__NETMESSAGE__" + std::to_string(channel), record);
	}
	TextMessageRecord title{};
	title.fadein = 1.0f;
	title.holdtime = 1.0f;
	title.pMessage = "Hi";
	// HELLO is the seventh entry, index 6, which the count at the end relies on. All records are
	// in place before the element looks one up, because its slots hold their addresses.
	m_Engine.m_Titles.emplace_back("HELLO", title);
	auto *element = new CHudMessage("CHudMessage");
	element->AttachToParent(Root());
	element->ResetElement();

	// Channels wrap at six: 7 % 6 = 1, and names count from 1, so the text lands in
	// "__NETMESSAGE__2", whose buffer is buffers[1].
	const std::vector<uint8> body = HudMsg(7, 0.5f, 0.25f, 2, 0.05f, 1.0f, 2.0f, 0.25f, "ab");
	CBitReader reader(body.data(), static_cast<int>(body.size()));
	element->HandleHudMsg(reader);
	ASSERT_NE(element->SlotRecord(0), nullptr);
	EXPECT_STREQ(element->SlotRecord(0)->pName, "__NETMESSAGE__2") << "channel 7 is channel 1";
	EXPECT_STREQ(buffers[1].data(), "ab");
	EXPECT_EQ(element->SlotRecord(0)->effect, 2);
	EXPECT_EQ(element->SlotRecord(0)->g2, 255);

	// Positions or times that are not numbers: dropped, the channel kept.
	const float nan = std::numeric_limits<float>::quiet_NaN();
	const float inf = std::numeric_limits<float>::infinity();
	// Channel 1 shares its buffer with channel 7, so a message that got through would overwrite
	// "ab" with "x" as well as take slot 1. Checking both shows that bad values are refused before
	// anything is written.
	for (const std::vector<uint8> &bad : {HudMsg(1, nan, 0.0f, 0, 1, 1, 1, 1, "x"), HudMsg(1, 0, 0, 0, inf, 1, 1, 1, "x"),
			 HudMsg(1, 0, 0, 0, 1, 1, -inf, 1, "x")})
	{
		CBitReader badReader(bad.data(), static_cast<int>(bad.size()));
		element->HandleHudMsg(badReader);
	}
	EXPECT_EQ(element->SlotRecord(1), nullptr);
	EXPECT_STREQ(buffers[1].data(), "ab");

	// Sixteen more titles: fifteen fill the table, the last is dropped.
	for (int i = 0; i < 16; ++i)
		element->AddMessage("#HELLO");
	// Counts by address, so the channel message in slot 0 is left out: 16 slots less that one
	// leaves 15 for the titles.
	int titles = 0;
	for (int i = 0; i < CHudMessage::kMaxMessages; ++i)
		titles += element->SlotRecord(i) == &m_Engine.m_Titles[6].second;
	EXPECT_EQ(titles, 15);
	EXPECT_TRUE(element->HasMessage());
}

TEST_F(HudMessagesTest, MessagesWriteOutInColourAndAFadeInOfNoLengthIsAtOnceOpaque)
{
	// The element hands its characters to this shared overlay, which does the drawing. It must
	// exist before the frames run, and the test destroys it at the end.
	g_pTextMessage->Create(Root()->GetEnginePanel());
	std::vector<char> buffer(512);
	TextMessageRecord channel{};
	channel.pMessage = buffer.data();
	channel.pVGuiSchemeFontName = "CenterPrintText";
	m_Engine.m_Titles.emplace_back("__NETMESSAGE__1", channel);
	auto *element = new CHudMessage("CHudMessage");
	element->AttachToParent(Root());
	element->PlaceAndResize(0, 0, 640, 480);
	element->ResetElement();

	// Effect 2, white then green: "a" written at 0.05 s, "b" due at 0.1 s.
	std::vector<uint8> body = HudMsg(0, 0.0f, 0.0f, 2, 0.05f, 1.0f, 2.0f, 0.25f, "ab");
	CBitReader reader(body.data(), static_cast<int>(body.size()));
	element->HandleHudMsg(reader);
	element->SetVisibleState(true);
	// At 0.07 s "a" is 0.02 s into its blend: 0.02 / 0.25 * 255 gives 20, so b is 235. Red and
	// blue are (255 * 20) >> 8 = 19, green is (255 * 20 + 255 * 235) >> 8 = 254. "b" is not due
	// until 0.1 s.
	gpGlobals->m_flCurTime = 100.07f;
	RunFrame();
	RunFrame();
	std::vector<CHostVGuiSurface::DrawRecord> chars = Chars();
	ASSERT_EQ(Text(chars), "ab");
	// 0.02 s into its 0.25 s: blend 255 - 20 toward green.
	EXPECT_EQ(chars[0].m_Color, Color(19, 254, 19, 255)) << "(c1 (255 - b) + c2 b) >> 8";
	EXPECT_EQ(chars[1].m_Color, Color(0, 0, 0, 255)) << "not reached: black at the message's alpha";

	// Effect 0 with no fade-in: opaque from its first frame.
	element->ResetElement();
	body = HudMsg(0, 0.0f, 0.0f, 0, 0.0f, 1.0f, 2.0f, 0.0f, "c");
	CBitReader plain(body.data(), static_cast<int>(body.size()));
	element->HandleHudMsg(plain);
	element->SetVisibleState(true);
	RunFrame(); // the overlay draws what the element laid down in the frame before
	RunFrame();
	chars = Chars();
	ASSERT_EQ(Text(chars), "c");
	EXPECT_EQ(chars[0].m_Color.a(), 255);
	g_pTextMessage->Destroy();
}

TEST_F(HudMessagesTest, TheGameTitleFadesTheScreenInEvenWithoutItsRecord)
{
	auto *element = new CHudMessage("CHudMessage");
	element->AttachToParent(Root());
	// The fades are shared by the whole client. Clearing them first makes the count of 1 mean this
	// fade, and clearing them at the end leaves none for later tests.
	ViewEffects()->ClearFades();
	CSpewCapture spew;
	std::vector<uint8> empty(1);
	// The message has no content, so the reader gets a length of 0. The one-byte vector only
	// provides a valid address.
	CBitReader reader(empty.data(), 0);
	element->HandleGameTitle(reader);
	EXPECT_EQ(element->GameTitleTime(), 0.0f);
	ASSERT_EQ(ViewEffects()->FadeCount(), 1);
	const screenfade_t *fade = ViewEffects()->FadeAt(0);
	EXPECT_EQ(fade->Flags, 17) << "fade in, purge the running fades";
	// A fade in: held 512/512 s, then 2560/512 s to clear at 255/5 a second.
	EXPECT_FLOAT_EQ(fade->End - fade->Reset, 5.0f);
	EXPECT_FLOAT_EQ(fade->Speed, 51.0f);
	EXPECT_EQ(fade->alpha, 255);
	EXPECT_EQ(fade->r + fade->g + fade->b, 0);
	EXPECT_NE(spew.Text().find("gametitle fade\n"), std::string::npos);
	ViewEffects()->ClearFades();
}

TEST_F(HudMessagesTest, ChatLinesColourTheSenderAndTheSeventhTakesTheEarliest)
{
	auto *chat = new CHudChat("CHudChat");
	chat->AttachToParent(Root());
	chat->PlaceAndResize(0, 200, 640, 200);
	chat->InitElement();
	chat->SetVisibleState(true);
	RunFrame();
	CSpewCapture quiet;
	// The core ticks the chat at the start of a frame, before the frame's
	// layout: a new line is placed by one frame's tick and drawn in the next.
	chat->ChatPrintf(0, "%s", "Console: hello");
	RunFrame();
	RunFrame();
	std::vector<CHostVGuiSurface::DrawRecord> chars = Chars();
	ASSERT_EQ(Text(chars), "Console: hello");
	// Index 6 is the "e" that ends "Console" and index 7 is the colon, so the two checks sit on
	// either side of the colour change.
	EXPECT_EQ(chars[6].m_Color, Color(153, 255, 153, 255)) << "up to the end of \"Console\" in light green";
	EXPECT_EQ(chars[7].m_Color, Color(255, 178, 0, 255));

	chat->ChatPrintf(1, "%s", "bob: alice is here");
	RunFrame();
	RunFrame();
	EXPECT_EQ(Text(Chars()), "Console: hellobob: alice is here");
	// The first line has 14 characters, so index 19 is the sixth of the second line, the "a" of
	// "alice". The sender is player 1, so her name is the one searched for, although the line
	// begins with "bob". The name's end is exclusive: 5 + 5 = 10.
	EXPECT_EQ(Chars()[19].m_Color, Color(0, 0, 255, 255)) << "alice's team colour up to her name";
	EXPECT_EQ(chat->ChatLine(1)->NameEnd(), 10);

	for (int i = 3; i <= 7; ++i)
	{
		// Moving the clock on gives each of these five lines a later time than the one before, so
		// which line is the earliest does not depend on them.
		gpGlobals->m_flCurTime += 1.0f;
		chat->ChatPrintf(0, "%d", i);
		RunFrame();
	}
	RunFrame();
	const std::string shown = Text(Chars());
	EXPECT_EQ(shown.find("Console: hello"), std::string::npos) << "the earliest line made room";
	EXPECT_NE(shown.find("bob: alice is here"), std::string::npos);
	// Six lines remain: the 18 characters of bob's line and one digit from each of the five later
	// ones, 23 in all.
	EXPECT_EQ(shown.size(), std::string("bob: alice is here34567").size());
}

// The chat is a popup of its own, and every tick puts it behind the other
// popups: a menu or dialog opened later is never covered by it.
TEST_F(HudMessagesTest, TheChatIsAPopupThatEveryTickPutsBehindTheOthers)
{
	auto *chat = new CHudChat("CHudChat");
	chat->AttachToParent(Root());
	chat->PlaceAndResize(0, 200, 640, 200);
	chat->InitElement();
	EXPECT_TRUE(chat->IsPopupPanel());
	auto *dialog = new vgui::Panel(Root(), "dialog");
	dialog->TurnIntoPopup();
	// Puts the chat in front first, so the tick has something to undo. The popup list runs from
	// rearmost to frontmost: back() is the top one.
	vgui::SurfaceService()->MovePopupToFront(chat->GetEnginePanel());
	ASSERT_EQ(System().Popups().back(), chat->GetEnginePanel());
	RunFrame();
	ASSERT_FALSE(System().Popups().empty());
	EXPECT_EQ(System().Popups().front(), chat->GetEnginePanel());
}

// Chat messages go to the console only where the messages say so: a talk
// message is shown in the chat and not echoed; a say message's raw text is
// printed once, with or without the chat flag; a single-player game shows
// no chat at all.
TEST_F(HudMessagesTest, OnlyTheSayMessageEchoesItsTextToTheConsole)
{
	auto *chat = new CHudChat("CHudChat");
	chat->AttachToParent(Root());
	chat->PlaceAndResize(0, 200, 640, 200);
	chat->InitElement();
	auto talk = [&](const char *text) { return SendTextMsg(chat, 3, text, ""); };
	EXPECT_EQ(talk("well played"), "");
	ASSERT_TRUE(chat->ChatLine(0)->IsVisibleState());
	char shown[64];
	chat->ChatLine(0)->CopyText(0, shown, sizeof(shown));
	EXPECT_STREQ(shown, "well played");

	std::vector<uint8> body(512);
	CBitWriter writer(body.data(), static_cast<int>(body.size()));
	writer.WriteByte(0);
	writer.WriteText("server restarting\n");
	writer.WriteByte(0);
	body.resize(static_cast<size_t>((writer.m_iCurBit + 7) / 8));
	CBitReader reader(body.data(), static_cast<int>(body.size()));
	CSpewCapture spew;
	chat->HandleSayText(reader);
	EXPECT_EQ(spew.Text(), "server restarting\n");

	m_Globals->m_nMaxClients = 1;
	EXPECT_EQ(talk("alone"), "");
	EXPECT_FALSE(chat->ChatLine(2)->IsVisibleState());
}

// The chat keeps its lines while the client is in a game or only connected
// (a level loading); with neither, every line is hidden at the next tick.
TEST_F(HudMessagesTest, ChatLinesStayWhileConnectedOrInAGame)
{
	struct Case
	{
		bool inGame;
		bool connected;
		bool kept;
	};
	const Case cases[] = {{true, false, true}, {false, true, true}, {true, true, true}, {false, false, false}};
	for (const Case &c : cases)
	{
		auto *chat = new CHudChat("CHudChat");
		chat->AttachToParent(Root());
		chat->InitElement();
		chat->ChatPrintf(0, "%s", "Console: hello");
		ASSERT_TRUE(chat->ChatLine(0)->IsVisibleState());
		m_Engine.m_bInGame = c.inGame;
		m_Engine.m_bConnected = c.connected;
		// Ticks the chat directly, without a frame, so only the connection state set above decides
		// whether the line stays.
		chat->HandleTick();
		EXPECT_EQ(chat->ChatLine(0)->IsVisibleState(), c.kept) << c.inGame << " " << c.connected;
		// The next case creates and prints to its own chat, which has to happen with the client in
		// a game again.
		m_Engine.m_bInGame = true;
		m_Engine.m_bConnected = false;
	}
}

TEST_F(HudMessagesTest, TextMessagesGoWhereTheyAreSentUnlessSwitchedOff)
{
	// The label must exist before the message to destination 4 is sent, as its text is read back
	// from there. It belongs to a global, so the test destroys it itself.
	g_pCenterPrint->CreateLabel(Root()->GetEnginePanel());
	auto *chat = new CHudChat("CHudChat");
	chat->AttachToParent(Root());
	auto send = [&](int destination, const char *text, const char *param) {
		return SendTextMsg(chat, destination, text, param);
	};
	// Destination 2 is the console. The line break is taken off the parameter and one is added at
	// the end of the whole line, so "alice\n" does not split the sentence.
	EXPECT_EQ(send(2, "%s1 left", "alice\n"), "alice left\n") << "a parameter loses its line break";
	EXPECT_EQ(send(2, "100% %s", "x"), "100% %s\n") << "no other format is read";
	// Destination 4 is the centre of the screen, where a carriage return in the text becomes a
	// line break.
	send(4, "top\rbottom", "");
	char centre[64];
	static_cast<vgui::Label *>(g_pCenterPrint->OverlayPanel())->CopyText(centre, sizeof(centre));
	EXPECT_STREQ(centre, "top\nbottom");

	{
		// The setting is off only inside this block, so the cleanup after it runs with the
		// variable as it was.
		CVarScope off(cl_showtextmsg, "0");
		EXPECT_EQ(send(2, "hidden", ""), "");
	}
	g_pCenterPrint->DestroyLabel();
}

TEST_F(HudMessagesTest, SayTextIsShownAsItCameNeverAsAFormat)
{
	auto *chat = new CHudChat("CHudChat");
	chat->AttachToParent(Root());
	chat->PlaceAndResize(0, 200, 640, 200);
	chat->InitElement();
	auto send = [&](int sender, const char *text, int chatFlag) {
		std::vector<uint8> body(512);
		CBitWriter writer(body.data(), static_cast<int>(body.size()));
		writer.WriteByte(sender);
		writer.WriteText(text);
		writer.WriteByte(chatFlag);
		body.resize(static_cast<size_t>((writer.m_iCurBit + 7) / 8));
		CBitReader reader(body.data(), static_cast<int>(body.size()));
		CSpewCapture spew;
		chat->HandleSayText(reader);
		return spew.Text();
	};
	// Used as a format, this text would make "%s" and "%n" reach for arguments that were never
	// passed, and "%n" would write through one. The console gets it unchanged, line break
	// included; the chat line drops the break.
	EXPECT_EQ(send(2, "bob: 100% %s %n\n", 1), "bob: 100% %s %n\n") << "the raw text to the console";
	ASSERT_TRUE(chat->ChatLine(0)->IsVisibleState());
	char shown[64];
	chat->ChatLine(0)->CopyText(0, shown, sizeof(shown));
	EXPECT_STREQ(shown, "bob: 100% %s %n");
	EXPECT_EQ(chat->ChatLine(0)->NameEnd(), 3) << "up to the end of bob's name";

	// Without the chat flag the text is a plain chat message.
	EXPECT_EQ(send(0, "%d%%", 0), "%d%%");
	ASSERT_TRUE(chat->ChatLine(1)->IsVisibleState());
	chat->ChatLine(1)->CopyText(0, shown, sizeof(shown));
	EXPECT_STREQ(shown, "%d%%");
}
