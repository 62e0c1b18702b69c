// env_hudhint, env_message and env_credits: who gets the hint and HUD texts,
// the message sound's level and volume, one-shot removal, and credits that
// send nothing while their messages are not in the game's list.
#include <gtest/gtest.h>

#include "screenmessagetest.h"
#include "server/effects/envmessage.h"
#include "game_shared/sound/soundemittersystem.h"
#include "spewcapture.h"

namespace
{
// Spawns the hint, message and credits entities from map keys, drives them through inputs, uses
// and a console command, and checks what the fake engine recorded. User messages are read back in
// the order they were written, with their recipients, and fired outputs arrive at the probe as
// text. The sound emitter is started after the base set-up and shut down before the base
// tear-down, so it runs entirely inside the base fixture's life.
class EnvMessageTest : public ScreenMessageTest
{
protected:
	void SetUp() override
	{
		ScreenMessageTest::SetUp();
		GetSoundEmitterSystem()->InitSystem();
	}
	void TearDown() override
	{
		GetSoundEmitterSystem()->ShutdownSystem();
		ScreenMessageTest::TearDown();
	}
	// Attenuation and volume stay strings so that the entity's own key conversion runs, even for a
	// value such as "-2". OnShowMessage is wired to the probe, which hands back "shown" through
	// Received().
	CMessage *Message(int spawnflags, const char *attenuation, const char *volume)
	{
		return Spawn<CMessage>("env_message", "msg",
			{{"message", "GAME_OVER"}, {"messagesound", "ambient/gong.wav"}, {"messageattenuation", attenuation},
				{"messagevolume", volume}, {"spawnflags", std::to_string(spawnflags)}, {"OnShowMessage", To("shown")}});
	}
};
} // namespace

TEST_F(EnvMessageTest, HintsGoToThePlayerThatActivatedThem)
{
	CBasePlayer *alice = Player(1);
	// This player never acts; with it present, a hint sent to everyone would fail the check that
	// only player 1 receives it.
	Player(2);
	CEnvHudHint *hint = Spawn<CEnvHudHint>("env_hudhint", "hint", {{"message", "#Hint_Jump"}});
	Input(hint, "ShowHudHint", variant_t(), alice);
	// Hiding sends a HintText message of its own, so two are expected although only one shows a
	// hint.
	Input(hint, "HideHudHint", variant_t(), alice);
	Input(hint, "ShowHudHint");
	const auto hints = Sent("HintText");
	ASSERT_EQ(hints.size(), 2u) << "no player activated the third, and two slots have no single player";
	EXPECT_EQ(hints[0].recipients, std::vector<int>({1}));
	CBitReader shown = Reader(hints[0]);
	EXPECT_EQ(shown.ReadByte(), 1);
	EXPECT_EQ(Text(shown), "#Hint_Jump");
	CBitReader hidden = Reader(hints[1]);
	// The reader is positional: the leading byte has to be consumed before the text can be read.
	hidden.ReadByte();
	EXPECT_EQ(Text(hidden), "");
}

TEST_F(EnvMessageTest, TheSoundLevelFollowsTheAttenuationAndTheVolumeItsTenth)
{
	struct Case
	{
		const char *attenuation, *volume;
		int level;
		float played;
	};
	// The attenuation picks the level: 0 gives 50, 1 gives 66, 2 gives 75 and 3 gives 0. A
	// positive volume is divided by ten, so 5 plays at 0.5; zero and negative volumes play at full
	// volume instead of silently.
	const Case cases[] = {
		{"0", "5", 50, 0.5f},
		{"1", "10", 66, 1.0f},
		{"2", "0", 75, 1.0f},
		{"3", "-2", 0, 1.0f},
	};
	CBasePlayer *alice = Player(1);
	for (const Case &c : cases)
	{
		// Only the sounds are cleared between cases. The HudText messages add up, which is why
		// four are counted after the loop.
		m_Engine.ClearSounds();
		Input(Message(0, c.attenuation, c.volume), "ShowMessage", variant_t(), alice);
		const auto &sounds = m_Engine.SoundsEmitted();
		ASSERT_EQ(sounds.size(), 1u) << c.attenuation;
		EXPECT_EQ(sounds[0].soundLevel, c.level) << c.attenuation;
		EXPECT_FLOAT_EQ(sounds[0].volume, c.played) << c.attenuation;
		EXPECT_EQ(sounds[0].channel, CHAN_BODY);
	}
	const auto texts = Sent("HudText");
	ASSERT_EQ(texts.size(), 4u);
	CBitReader reader = Reader(texts[0]);
	EXPECT_EQ(Text(reader), "GAME_OVER");
	EXPECT_EQ(texts[0].recipients, std::vector<int>({1}));
}

TEST_F(EnvMessageTest, EveryoneOrOnceAndTheOutputFires)
{
	Player(1);
	Player(2);
	CMessage *once = Message(SF_MESSAGE_ALL | SF_MESSAGE_ONCE, "0", "10");
	// Neither activator nor caller is given: with SF_MESSAGE_ALL the recipients do not depend on
	// who used the entity.
	once->ReceiveUse(nullptr, nullptr, USE_TOGGLE, 0.0f);
	const auto texts = Sent("HudText");
	ASSERT_EQ(texts.size(), 1u);
	EXPECT_EQ(texts[0].recipients, std::vector<int>({1, 2}));
	EXPECT_TRUE(once->IsMarkedForDeletion());
	// The output travels through the event queue, so a frame has to run before the probe has it.
	// Removing the entity in the same use does not cancel it.
	RunFor(0.015f);
	EXPECT_EQ(Received(), std::vector<std::string>({"shown"}));
}

TEST_F(EnvMessageTest, CreditsSendNothingWhileTheirMessagesAreUnlisted)
{
	m_Engine.Globals().m_nMaxClients = 1;
	Player(1);
	CCredits *credits = Spawn<CCredits>("env_credits", "credits", {{"OnCreditsDone", To("done")}});
	{
		CSpewCapture spew;
		Input(credits, "RollOutroCredits");
		EXPECT_NE(spew.Text().find("env_credits: the user message \"CreditsMsg\" is not registered; nothing sent\n"),
			std::string::npos);
	}
	// The flag records that the roll was asked for, not that a message went out, so it is set even
	// here.
	EXPECT_TRUE(credits->m_bRolledOutroCredits);
	EXPECT_TRUE(m_Engine.SentMessages().empty());
	Input(credits, "SetLogoLength", Float(4.0f));
	EXPECT_FLOAT_EQ(credits->m_flLogoLength, 4.0f);

	// The console command reaches the rolled credits without naming the entity, and OnCreditsDone
	// then needs a frame to arrive.
	RunCommand({"creditsdone"});
	RunFor(0.015f);
	EXPECT_EQ(Received(), std::vector<std::string>({"done"}));
}
