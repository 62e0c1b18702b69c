// Messages to players: each helper's recipients and the exact bytes of its
// user message, shakes by distance, fade encoding and view punches.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "entitytest.h"
#include "game_shared/core/usermessages.h"
#include "game_shared/util/recipientfilter.h"
#include "server/core/util/playermessages.h"
#include "server/player/baseplayer.h"
#include "spewcapture.h"
#include "tier1/bitbuf.h"

// Each test sends through a helper, then takes the message back from the fake engine and reads it
// field by field in the order it was written. Four client slots leave room for players who should
// not receive it.
class PlayerMessagesTest : public EntityTest<>
{
protected:
	void SetUp() override
	{
		m_Engine.Globals().m_nMaxClients = 4;
	}
	// Players start on the ground by default because shakes and view punches can pass over those
	// in the air; a test gives false to get such a player.
	CBasePlayer *Player(int slot, const Vector &origin = Vector(0, 0, 0), bool onGround = true)
	{
		m_Context.ReserveEdict(slot);
		CBasePlayer *player = Make<CBasePlayer>("player");
		player->SetAbsoluteOrigin(origin);
		if (onGround)
			player->m_fFlags |= FL_ONGROUND;
		return player;
	}
	// The sent messages of that name, as readers over their payloads.
	std::vector<CFakeEngine::SentMessage> Sent(const char *name)
	{
		return m_Engine.SentUserMessagesOfType(g_pUserMessageRegistry->FindUserMessageIndex(name));
	}
	// The reader works on the message's own bytes, so the message must outlive it. The tests
	// therefore keep the result of Sent in a local variable and do not read from a temporary.
	static CBitReader Reader(const CFakeEngine::SentMessage &message)
	{
		return CBitReader(message.data.data(), static_cast<int>(message.data.size()), message.bits);
	}
	static std::string Text(CBitReader &reader)
	{
		char buffer[256];
		reader.ReadText(buffer, sizeof(buffer));
		return buffer;
	}
};

TEST_F(PlayerMessagesTest, FadesEncodeTheirTimesInNinthsOfAFiveHundredTwelfth)
{
	// Times are stored as 16-bit counts of 1/512 s: 1.5 * 512 = 768. 200 * 512 = 102400 does not
	// fit and is held at 65535.
	const ScreenFadeRecord fade = UTIL_MakeScreenFade(10, 20, 30, 40, 1.5f, 200.0f, 0x0002);
	EXPECT_EQ(fade.duration, 768);
	EXPECT_EQ(fade.holdTime, 65535);
	// A negative time is held at 0; without that it would wrap to a large unsigned value.
	EXPECT_EQ(UTIL_MakeScreenFade(0, 0, 0, 0, -1.0f, 0.001f, 0).duration, 0);

	CBasePlayer *player = Player(1);
	UTIL_FadeScreenOfPlayer(player, 10, 20, 30, 40, 1.5f, 200.0f, 2);
	// The null player is accepted and sends nothing, so just one message is expected.
	UTIL_FadeScreenOfPlayer(nullptr, 10, 20, 30, 40, 1.5f, 200.0f, 2);
	const auto fades = Sent("Fade");
	ASSERT_EQ(fades.size(), 1u);
	EXPECT_EQ(fades[0].recipients, std::vector<int>{1});
	EXPECT_TRUE(fades[0].reliable);
	// Ten bytes: three 16-bit fields for duration, hold time and flags, then four colour bytes.
	EXPECT_EQ(fades[0].bits, 10 * 8);
	CBitReader reader = Reader(fades[0]);
	EXPECT_EQ(reader.ReadUBits(16), 768u);
	EXPECT_EQ(reader.ReadUBits(16), 65535u);
	EXPECT_EQ(reader.ReadUBits(16), 2u);
	for (uint32 expected : {10u, 20u, 30u, 40u})
		EXPECT_EQ(reader.ReadUBits(8), expected);
}

TEST_F(PlayerMessagesTest, ShakesFallOffToTheRadius)
{
	CBasePlayer *near = Player(1, Vector(0, 0, 0));
	Player(2, Vector(100, 0, 0));  // exactly at the radius: amplitude 0, so no start is sent
	Player(3, Vector(300, 0, 0));
	Player(4, Vector(0, 0, 0), false);  // in the air
	// Of the four players only the first is on the ground and nearer than the radius of 100.
	UTIL_ShakeScreens(Vector(0, 0, 0), 25.0f, 40.0f, 1.0f, 100.0f, SHAKE_START);
	const auto shakes = Sent("Shake");
	ASSERT_EQ(shakes.size(), 1u);
	EXPECT_EQ(shakes[0].recipients, std::vector<int>{1});
	// Thirteen bytes: one for the command and three floats for amplitude, frequency and duration.
	EXPECT_EQ(shakes[0].bits, 13 * 8);
	CBitReader first = Reader(shakes[0]);
	EXPECT_EQ(first.ReadUBits(8), 0u);
	// The amplitude asked for was 25. This helper caps it at 16 before it works out the falloff,
	// and at distance 0 nothing is taken off.
	EXPECT_EQ(first.ReadFloat(), 16.0f);
	EXPECT_EQ(first.ReadFloat(), 40.0f);
	EXPECT_EQ(first.ReadFloat(), 1.0f);
	EXPECT_EQ(ComputeShakeAmplitude(Vector(0, 0, 0), Vector(100, 0, 0), 16.0f, 100.0f), 0.0f);

	m_Engine.ClearSentMessages();
	// A start with amplitude 0 would shake nothing and is dropped. A stop is sent, and its
	// amplitude is written as 0 even though 5 was passed.
	UTIL_SendShake(near, 0.0f, 1.0f, 1.0f, SHAKE_START);
	EXPECT_TRUE(Sent("Shake").empty());
	UTIL_SendShake(near, 5.0f, 1.0f, 1.0f, SHAKE_STOP);
	ASSERT_EQ(Sent("Shake").size(), 1u);
	const auto stops = Sent("Shake");
	CBitReader stop = Reader(stops[0]);
	EXPECT_EQ(stop.ReadUBits(8), 1u);
	EXPECT_EQ(stop.ReadFloat(), 0.0f);

	// The falloff is linear: 10 * (1 - 50 / 100) = 5. Beyond the radius the result is -1, which
	// keeps it apart from the 0 at the edge. A radius of 0 turns the falloff off.
	EXPECT_EQ(ComputeShakeAmplitude(Vector(0, 0, 0), Vector(50, 0, 0), 10.0f, 100.0f), 5.0f);
	EXPECT_EQ(ComputeShakeAmplitude(Vector(0, 0, 0), Vector(150, 0, 0), 10.0f, 100.0f), -1.0f);
	EXPECT_EQ(ComputeShakeAmplitude(Vector(0, 0, 0), Vector(150, 0, 0), 10.0f, 0.0f), 10.0f);
}

TEST_F(PlayerMessagesTest, ARidingPlayerGetsTheWholeShakeOfItsVehicle)
{
	// Both players are 5000 units away with a radius of 100, so distance alone would leave out
	// both. Standing on the train is the only difference between them.
	CBasePlayer *rider = Player(1, Vector(5000, 0, 0));
	Player(2, Vector(5000, 0, 0));
	m_Context.ReserveEdict(10);  // not a client slot
	CBaseEntity *train = Make("func_train");
	rider->AssignGroundEntity(train);
	UTIL_ShakeScreensAroundEntity(train, Vector(0, 0, 0), 25.0f, 1.0f, 1.0f, 100.0f, SHAKE_START);
	const auto shakes = Sent("Shake");
	ASSERT_EQ(shakes.size(), 1u);
	EXPECT_EQ(shakes[0].recipients, std::vector<int>{1});
	CBitReader reader = Reader(shakes[0]);
	reader.ReadUBits(8);
	EXPECT_EQ(reader.ReadFloat(), 25.0f) << "no cap of 16 here";
}

TEST_F(PlayerMessagesTest, TextMessagesCarryFourParameters)
{
	Player(1);
	Player(3);
	// Slots 2 and 4 are empty, so the broadcast names players 1 and 3 only.
	UTIL_PrintToAllClients(HUD_PRINTCENTER, "#Round_Over");
	const auto texts = Sent("TextMsg");
	ASSERT_EQ(texts.size(), 1u);
	EXPECT_EQ(texts[0].recipients, (std::vector<int>{1, 3}));
	EXPECT_TRUE(texts[0].reliable);
	CBitReader reader = Reader(texts[0]);
	EXPECT_EQ(reader.ReadUBits(8), static_cast<uint32>(HUD_PRINTCENTER));
	EXPECT_EQ(Text(reader), "#Round_Over");
	for (int i = 0; i < 4; ++i)
		EXPECT_EQ(Text(reader), "");
	// The reader must stop exactly at the message's end: all four parameter strings are present
	// even when empty, and nothing follows them.
	EXPECT_EQ(reader.m_iCurBit, texts[0].bits);

	UTIL_PrintToClient(nullptr, HUD_PRINTCONSOLE, "nobody");
	EXPECT_EQ(Sent("TextMsg").size(), 1u);
}

TEST_F(PlayerMessagesTest, HudMessagesChatAndHints)
{
	CBasePlayer *player = Player(2);
	// The fields are set by position. The effect, 2, is the third value here but is sent after the
	// eight colour bytes, and the channel 0x104 is larger than the one byte it gets.
	HudTextParams params = {0.5f, -1.0f, 2, 1, 2, 3, 4, 5, 6, 7, 8, 0.1f, 0.2f, 3.0f, 0.25f, 0x104};
	UTIL_ShowHudMessage(player, params, "Welcome");
	const auto huds = Sent("HudMsg");
	ASSERT_EQ(huds.size(), 1u);
	CBitReader hud = Reader(huds[0]);
	EXPECT_EQ(hud.ReadUBits(8), 4u) << "the channel's low byte";
	EXPECT_EQ(hud.ReadFloat(), 0.5f);
	EXPECT_EQ(hud.ReadFloat(), -1.0f);
	for (uint32 value : {1u, 2u, 3u, 4u, 5u, 6u, 7u, 8u, 2u})
		EXPECT_EQ(hud.ReadUBits(8), value);
	for (float value : {0.1f, 0.2f, 3.0f, 0.25f})
		EXPECT_EQ(hud.ReadFloat(), value);
	EXPECT_EQ(Text(hud), "Welcome");

	UTIL_SayTextToPlayer("hello", player);
	const auto says = Sent("SayText");
	ASSERT_EQ(says.size(), 1u);
	CBitReader say = Reader(says[0]);
	// The first byte is the speaker's entity index, here slot 2; a closing byte follows the text.
	EXPECT_EQ(say.ReadUBits(8), 2u);
	EXPECT_EQ(Text(say), "hello");
	EXPECT_EQ(say.ReadUBits(8), 0u);

	UTIL_ShowHintText(player, "Press E");
	const auto hints = Sent("HintText");
	CBitReader hint = Reader(hints[0]);
	EXPECT_EQ(hint.ReadUBits(8), 1u);
	EXPECT_EQ(Text(hint), "Press E");

	// "SayText2" is not in the game's list: nothing is sent.
	CSpewCapture spew;
	CBroadcastRecipientFilter everyone;
	UTIL_WriteSayText2(everyone, player, true, "#Chat", "a");
	EXPECT_EQ(spew.DevText(), "UTIL_WriteSayText2: \"SayText2\" is not a registered user message; not sent\n");
	// The HUD, chat and hint messages make three, so the unregistered one did not reach the
	// engine.
	EXPECT_EQ(m_Engine.SentMessages().size(), 3u);
}

TEST_F(PlayerMessagesTest, ViewPunchesScaleWithDistance)
{
	CBasePlayer *centre = Player(1, Vector(0, 0, 0));
	CBasePlayer *half = Player(2, Vector(50, 0, 0));
	CBasePlayer *far = Player(3, Vector(500, 0, 0));
	CBasePlayer *flying = Player(4, Vector(0, 0, 0), false);
	// A punch shows as 20 times its angles in the punch velocity.
	UTIL_ViewPunchPlayers(Vector(0, 0, 0), QAngle(10, 20, 0), 100.0f, false);
	EXPECT_EQ(centre->m_Local.m_vecPunchAngleVel, QAngle(200, 400, 0));
	// At 50 of 100 units half the punch is left: 10 * 0.5 * 20 = 100 and 20 * 0.5 * 20 = 200.
	EXPECT_EQ(half->m_Local.m_vecPunchAngleVel, QAngle(100, 200, 0));
	EXPECT_EQ(far->m_Local.m_vecPunchAngleVel, QAngle(0, 0, 0));
	EXPECT_EQ(flying->m_Local.m_vecPunchAngleVel, QAngle(0, 0, 0));
	// A radius of 0 gives the full punch at any distance, and the last argument, now true,
	// includes players in the air. The far and the flying player had none from the first call, so
	// their values come from this one.
	UTIL_ViewPunchPlayers(Vector(0, 0, 0), QAngle(10, 20, 0), 0.0f, true);
	EXPECT_EQ(far->m_Local.m_vecPunchAngleVel, QAngle(200, 400, 0));
	EXPECT_EQ(flying->m_Local.m_vecPunchAngleVel, QAngle(200, 400, 0));
}
