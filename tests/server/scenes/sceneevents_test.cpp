/*
 * Plays small scenes on a fake engine and checks what their events cause: emitted sounds, caption
 * and HUD messages, talk tokens, recorded speech, fired outputs and log lines. A typical test
 * writes a scene file, makes a scene entity for it, sends it Start, runs a few frames and then
 * reads what the engine, the probe entity or a server global has collected. Some of that state is
 * global and outlives a test, namely the speech ring, the talk tokens and scene_print, so the
 * fixture or the test itself sets it back.
 */
#include <gtest/gtest.h>

#include <memory>

#include "game_shared/core/usermessages.h"
#include "scenetest.h"
#include "server/ai/ai_basenpc.h"
#include "server/ai_behaviors/ai_talksemaphore.h"
#include "game_shared/sound/soundemittersystem.h"
#include "server/player/baseplayer.h"
#include "server/scenes/captionrange.h"
#include "server/scenes/recentspeech.h"
#include "server/scenes/scenelog.h"
#include "testcvar.h"
#include "tier1/bitbuf.h"
#include "tier1/checksum_crc.h"

namespace
{
class SceneEventsTest : public SceneTest
{
protected:
	void SetUp() override
	{
		SceneTest::SetUp();
		m_Cvars.Add(&m_CloseCaption);
		// One slot is the single-player setting. Tests that need another count change it
		// themselves.
		m_Engine.Globals().m_nMaxClients = 1;
		GetSoundEmitterSystem()->InitSystem();
		// Deliberately shorter than the 1.5 s speak event of Line(), so a check can tell which of
		// the two lengths was used.
		m_Engine.SetSoundDuration("vo/greet.wav", 1.0f);
		g_RecentSpeechRing.Clear();
		m_pActor = MakeActor("actor_a");
	}
	void TearDown() override
	{
		g_RecentSpeechRing.Clear();
		GetSoundEmitterSystem()->ShutdownSystem();
		// Dropped by hand while m_Cvars and the base fixture's state still exist.
		m_Scope.reset();
		SceneTest::TearDown();
	}
	CBasePlayer *Player(const Vector &origin)
	{
		// Has to come before the entity is made: players take the entity slots from 1 up, after
		// the world at 0.
		m_Context.ReserveEdict(1);
		CBasePlayer *player = Make<CBasePlayer>("player");
		player->SetAbsoluteOrigin(origin);
		return player;
	}
	struct Caption
	{
		uint32 crc;
		int duration;
		int flags;
	};
	// Decodes the CloseCaption messages sent so far, in the order they were sent. The reads must
	// follow the order and widths of the message's fields: 32 bits of checksum, 16 of duration, 8
	// of flags.
	std::vector<Caption> Captions()
	{
		std::vector<Caption> found;
		const int type = g_pUserMessageRegistry->FindUserMessageIndex("CloseCaption");
		for (const CFakeEngine::SentMessage &message : m_Engine.SentMessages())
		{
			// Entity messages are passed over whatever type number they carry; the type is looked
			// up by name, so the test does not depend on its number.
			if (message.entityMessage || message.type != type)
				continue;
			CBitReader reader(message.data.data(), static_cast<int>(message.data.size()), message.bits);
			Caption caption;
			caption.crc = static_cast<uint32>(reader.ReadLong());
			caption.duration = reader.ReadShort();
			caption.flags = reader.ReadByte();
			found.push_back(caption);
		}
		return found;
	}
	static uint32 Crc(const char *text)
	{
		CRC32_t crc;
		Crc32_Init(&crc);
		// The length leaves out the terminating zero, so the checksum covers the visible
		// characters alone.
		Crc32_Update(&crc, text, static_cast<int>(strlen(text)));
		Crc32_Final(&crc);
		return crc;
	}
	// Builds a speak event from 0 to 1.5 s. extraKeys is pasted in as it is, so it must consist of
	// whole lines, each with its line break. A null param2 leaves the key out of the file, which
	// is a different case from writing "0".
	static std::string Line(const char *extraKeys = "", const char *param2 = nullptr)
	{
		// A wave of its own: the line's channel and level are the scene's.
		std::string keys = Param("vo/greet.wav") + extraKeys;
		if (param2)
			keys += std::string("      param2 \"") + param2 + "\"\n";
		return Event("speak", "line", 0.0f, 1.5f, keys);
	}

	CBaseFlex *m_pActor = nullptr;
	CTestCvar m_Cvars;
	ConVar m_CloseCaption{"closecaption", "1", FCVAR_UNLINKED};
	// Takes the address of m_Cvars when it is built, so it has to stay declared after it.
	std::unique_ptr<CCvarScope> m_Scope = std::make_unique<CCvarScope>(&m_Cvars);
};

TEST_F(SceneEventsTest, SpeechPlaysAtLevel80UnlessTheSecondParameterSaysOtherwise)
{
	Player(Vector(0, 0, 0));
	struct Case
	{
		const char *param2;
		int level;
	};
	// A missing parameter and a zero both give the default of 80; 95 is taken as it stands.
	const Case cases[] = {{nullptr, 80}, {"0", 80}, {"95", 95}};
	int index = 0;
	for (const Case &c : cases)
	{
		const std::string file = "line" + std::to_string(index++) + ".vcd";
		WriteScene(file, Actor("actor_a", Line("", c.param2)));
		CSceneEntity *scene = MakeScene(file, {}, file.c_str());
		// Sounds pile up in the fake engine over the rounds, so each round checks for one more
		// than before rather than for a total.
		const size_t before = m_Engine.SoundsEmitted().size();
		Input(scene, "Start");
		RunScenes(0.1f);
		ASSERT_EQ(m_Engine.SoundsEmitted().size(), before + 1) << file;
		const CFakeEngine::SoundEmitted &sound = m_Engine.SoundsEmitted().back();
		EXPECT_EQ(sound.soundLevel, c.level) << file;
		EXPECT_EQ(sound.channel, 2);
		EXPECT_EQ(sound.wave, "vo/greet.wav");
		EXPECT_EQ(sound.entityIndex, m_pActor->EntityIndex());
		Input(scene, "Cancel");
	}
}

TEST_F(SceneEventsTest, ACaptionMasterSendsTheLowerCaseTokensCrcDurationAndGender)
{
	Player(Vector(0, 0, 0));
	m_Engine.SetActorGender("", GENDER_FEMALE);
	WriteScene("a.vcd", Actor("actor_a", Line("      cctype \"cc_master\"\n      cctoken \"#Walker_GREET\"\n")));
	CSceneEntity *scene = MakeScene("a.vcd");
	Input(scene, "Start");
	RunScenes(0.1f);
	const std::vector<Caption> captions = Captions();
	ASSERT_EQ(captions.size(), 1u);
	// The file spells the token "#Walker_GREET"; the checksum is that of its lower-case form, so
	// the spelling in the scene does not matter.
	EXPECT_EQ(captions[0].crc, Crc("#walker_greet"));
	// Tenths of a second: the event's 1.5 s gives 15, where the wave's own 1.0 s would give 10.
	EXPECT_EQ(captions[0].duration, 15);
	EXPECT_EQ(captions[0].flags, 1 | 8);
}

TEST_F(SceneEventsTest, ASpeakingNpcHoldsItsSidesTalkTokenForTheRestOfTheLineAndThePause)
{
	// The tokens are the server's: each case starts from and leaves them free.
	struct Tokens
	{
		// Reset at both ends of the struct's life, so the tokens are freed even when a failed
		// assertion leaves the test early.
		Tokens() { Reset(); }
		~Tokens() { Reset(); }
		static void Reset() { g_AllyTalkSemaphore = g_OtherTalkSemaphore = CAI_TalkSemaphore(); }
	} tokens;
	m_Context.ReserveEdict(50);
	CAI_BaseNPC *npc = Make<CAI_BaseNPC>("npc_generic", "npc_a");
	WriteScene("npc.vcd", Actor("npc_a", Line()));
	WriteScene("flex.vcd", Actor("actor_a", Line()));
	// Without a player in a one-slot game an NPC counts as the player's ally.
	for (const auto &[slots, ally] : {std::pair{1, true}, std::pair{2, false}})
	{
		// The round before leaves its token taken until about 2.5 s after its start, and just 0.1
		// s has been played since. Without this reset the second round would find the ally token's
		// time other than 0.
		Tokens::Reset();
		m_Engine.Globals().m_nMaxClients = slots;
		CSceneEntity *scene = MakeScene("npc.vcd", {}, ally ? "ally" : "other");
		const float start = m_Engine.Globals().m_flCurTime;
		Input(scene, "Start");
		RunScenes(0.1f);
		const CAI_TalkSemaphore &taken = ally ? g_AllyTalkSemaphore : g_OtherTalkSemaphore;
		const CAI_TalkSemaphore &free = ally ? g_OtherTalkSemaphore : g_AllyTalkSemaphore;
		EXPECT_EQ(taken.m_hHolder.Get(), npc) << slots;
		// Taken when the line started, for its 1.5 s and the 1 s after it.
		EXPECT_NEAR(taken.m_flAvailableTime, start + 2.5f, 0.05f) << slots;
		EXPECT_EQ(free.m_flAvailableTime, 0.0f) << slots;
		Input(scene, "Cancel");
	}

	// A speaker that is no NPC takes no token.
	Tokens::Reset();
	// actor_a comes from the fixture's MakeActor as a CBaseFlex, so it can speak without being an
	// NPC.
	CSceneEntity *scene = MakeScene("flex.vcd", {}, "flex");
	Input(scene, "Start");
	RunScenes(0.1f);
	EXPECT_EQ(g_AllyTalkSemaphore.m_flAvailableTime, 0.0f);
	EXPECT_EQ(g_OtherTalkSemaphore.m_flAvailableTime, 0.0f);
}

TEST_F(SceneEventsTest, EachLineIsRecordedWithItsSceneFile)
{
	Player(Vector(0, 0, 0));
	WriteScene("a.vcd", Actor("actor_a", Line()));
	CSceneEntity *scene = MakeScene("a.vcd");
	Input(scene, "Start");
	RunScenes(0.1f);
	RecentNPCSpeechEntry entries[RecentSpeechRing::SIZE];
	// SetUp cleared the ring, so the single entry must be this line. The array has room for a full
	// ring.
	ASSERT_EQ(CopyRecentNPCSpeech(entries), 1);
	EXPECT_STREQ(entries[0].soundName, "vo/greet.wav");
	EXPECT_STREQ(entries[0].sceneName, "scenes/a.vcd");
}

TEST_F(SceneEventsTest, AFireTriggerEventFiresItsOutputWithTheActorAsActivator)
{
	// The event with 9 has no output wired to it here, so the probe must hear from the one with 4
	// alone. The gesture gives the scene a length, since the triggers have a start but no end
	// time.
	WriteScene("a.vcd", Actor("actor_a", Event("firetrigger", "t", 0.0f, -1.0f, Param("4")) +
											 Event("firetrigger", "t", 0.0f, -1.0f, Param("9")) +
											 Event("gesture", "wave", 0.0f, 0.5f)));
	CSceneEntity *scene = MakeScene("a.vcd", {{"OnTrigger4", "probe,TakeAnything,trigger4,0,-1"}});
	Input(scene, "Start");
	RunScenes(0.1f);
	ASSERT_EQ(m_pProbe->m_Received.size(), 1u);
	EXPECT_EQ(m_pProbe->m_Received[0].activator, m_pActor);
	EXPECT_EQ(m_pProbe->m_Received[0].caller, scene);
}

TEST_F(SceneEventsTest, NullNamedEventsAreIgnoredAndUnknownActorsWarned)
{
	WriteScene("a.vcd", Actor("actor_a", Event("gesture", "null", 0.0f, 0.5f)) +
							Actor("nobody", Event("gesture", "wave", 0.0f, 0.5f)));
	CSceneEntity *scene = MakeScene("a.vcd");
	// Turns on the log lines searched for below; it is set back before the checks, so a failing
	// one cannot leave it on.
	scene_print.SetIntValue(1);
	CSpewCapture spew;
	Input(scene, "Start");
	RunScenes(0.1f);
	scene_print.SetIntValue(0);
	EXPECT_TRUE(spew.Contains("scenes/a.vcd :     0.00:  ignored")) << spew.Text();
	EXPECT_TRUE(spew.Contains("CSceneEntity scenes/a.vcd unable to find actor named \"nobody\"\n"));
	// The "null" gesture was dropped, not just logged: the actor holds no event although its scene
	// has started.
	EXPECT_EQ(m_pActor->SceneEventCount(), 0);
}

TEST_F(SceneEventsTest, PlayerResolvesOnlyWithOneClientSlot)
{
	CBasePlayer *player = Player(Vector(0, 0, 0));
	WriteScene("a.vcd", Actor("actor_a", Event("gesture", "wave", 0.0f, 0.5f)));
	CSceneEntity *scene = MakeScene("a.vcd");
	EXPECT_EQ(scene->FindSceneEntityByName("!player", nullptr, false, false), player);
	// The name also works without its exclamation mark and in another case.
	EXPECT_EQ(scene->FindSceneEntityByName("Player", nullptr, false, false), player);
	// Kept as it is: with more slots "!player" names nobody.
	m_Engine.Globals().m_nMaxClients = 2;
	EXPECT_EQ(scene->FindSceneEntityByName("!player", nullptr, false, false), nullptr);
	m_Engine.Globals().m_nMaxClients = 1;
}

TEST_F(SceneEventsTest, DebugTextShowsWhatFollowsTheWordAndABareWordShowsNothing)
{
	WriteScene("a.vcd", SceneEvent("generic", "g1", 0.0f, 0.1f, "debugtext Hello there") +
							SceneEvent("generic", "g2", 0.0f, 0.1f, "debugtext"));
	Player(Vector(0, 0, 0));
	CSceneEntity *scene = MakeScene("a.vcd");
	Input(scene, "Start");
	RunScenes(0.05f);
	const int type = g_pUserMessageRegistry->FindUserMessageIndex("HudMsg");
	std::vector<std::string> texts;
	for (const CFakeEngine::SentMessage &message : m_Engine.SentMessages())
	{
		if (message.entityMessage || message.type != type)
			continue;
		// The text closes the message.
		const std::string bytes(message.data.begin(), message.data.end());
		texts.push_back(bytes);
	}
	// The bare word still sends a message; what it lacks is the text.
	ASSERT_EQ(texts.size(), 2u);
	// A search through the raw bytes works because the text starts on a byte boundary of the
	// message.
	EXPECT_NE(texts[0].find("Hello there"), std::string::npos);
	EXPECT_EQ(texts[1].find("debugtext"), std::string::npos);
}
} // namespace
