// The sound-emitter system over the fake engine's sound services: sound-level
// names, precache reports, the entry's delay, closed captions and their
// encoding, the caption lookup command and suit speech under the allies'
// talk token.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "entitytest.h"
#include "game_shared/sound/soundvocabulary.h"
#include "game_shared/core/usermessages.h"
#include "server/ai_behaviors/ai_talksemaphore.h"
#include "game_shared/util/recipientfilter.h"
#include "game_shared/sound/soundemittersystem.h"
#include "server/player/baseplayer.h"
#include "spewcapture.h"
#include "testcvar.h"
#include "tier1/bitbuf.h"
#include "tier1/checksum_crc.h"
#include "tier1/convar.h"

namespace
{
// Runs the sound-emitter system against a fake engine that records sounds, precaches and user
// messages, and a console-variable system that belongs to the fixture. An emitted sound goes
// through its script entry, which supplies waves, channel and delay, and may also produce a
// caption message; the cases decode that message and compare its token checksum with one computed
// here. The system is a global that outlives each case, as are the allies' talk token and the
// lists of names already reported, so tear-down resets the first two and the cases use fresh names
// for the last.
uint32 Crc(const std::string &text)
{
	CRC32_t crc;
	Crc32_Init(&crc);
	Crc32_Update(&crc, text.data(), static_cast<int>(text.size()));
	Crc32_Final(&crc);
	return crc;
}

class SoundEmitterTest : public EntityTest<>
{
protected:
	void SetUp() override
	{
		m_Cvars.Add(&m_CloseCaption);
		m_Engine.Globals().m_nMaxClients = 1;
		m_Engine.Globals().m_flCurTime = 10.0f;
		GetSoundEmitterSystem()->InitSystem();
	}
	void TearDown() override
	{
		// The talk token is global, so a hold left by one case would quieten suit speech in the
		// next.
		g_AllyTalkSemaphore = CAI_TalkSemaphore();
		// The first shutdown happens while the test's variables are still in place. The scope is
		// then dropped and the system started and stopped once more without them, so its last
		// start was not made against m_Cvars, which is destroyed with the fixture.
		GetSoundEmitterSystem()->ShutdownSystem();
		m_Scope.reset();
		GetSoundEmitterSystem()->InitSystem();
		GetSoundEmitterSystem()->ShutdownSystem();
		EntityTest::TearDown();
	}
	CBasePlayer *Player(const Vector &origin)
	{
		// The player has to get entity index 1, the slot that matches the single client set up
		// above.
		m_Context.ReserveEdict(1);
		CBasePlayer *player = Make<CBasePlayer>("player");
		player->SetAbsoluteOrigin(origin);
		return player;
	}
	std::vector<CFakeEngine::SentMessage> Captions()
	{
		std::vector<CFakeEngine::SentMessage> found;
		const int type = g_pUserMessageRegistry->FindUserMessageIndex("CloseCaption");
		for (const CFakeEngine::SentMessage &message : m_Engine.SentMessages())
		{
			// Entity messages share the log and have numbers of their own, so the type alone would
			// not tell them apart.
			if (!message.entityMessage && message.type == type)
				found.push_back(message);
		}
		return found;
	}
	struct Caption
	{
		uint32 crc;
		int duration;
		int flags;
	};
	// The fields must be read in the order they were written: a 32-bit checksum, a 16-bit
	// duration, then a byte of flags.
	static Caption Read(const CFakeEngine::SentMessage &message)
	{
		CBitReader reader(message.data.data(), static_cast<int>(message.data.size()), message.bits);
		Caption caption;
		caption.crc = static_cast<uint32>(reader.ReadLong());
		caption.duration = reader.ReadShort();
		caption.flags = reader.ReadByte();
		return caption;
	}
	void Emit(CBaseEntity *speaker, const char *name, float *duration = nullptr)
	{
		CBroadcastRecipientFilter filter;
		EmitSoundParams params;
		params.m_pSoundName = name;
		params.m_pflSoundDuration = duration;
		CBaseEntity::EmitSound(filter, speaker->EntityIndex(), params);
	}

	// The declaration order matters: m_Scope takes the address of m_Cvars, so it must be built
	// after it and destroyed before it.
	CTestCvar m_Cvars;
	ConVar m_CloseCaption{"closecaption", "1", FCVAR_UNLINKED};
	std::unique_ptr<CCvarScope> m_Scope = std::make_unique<CCvarScope>(&m_Cvars);
};
} // namespace

TEST(SoundVocabularyTest, SoundLevelTexts)
{
	struct Case
	{
		const char *text;
		int level;
		bool reported;
	};
	// Names match in any case. 181 and 0 lie outside the accepted range, a bare number has no
	// prefix, and the long number does not fit an int; each of these falls back to 75 with a
	// warning. A null text also gives 75, but silently.
	const Case cases[] = {
		{"sndlvl_gunfire", 140, false}, {"SNDLVL_77dB", 77, false}, {"SNDLVL_IDLE", 60, false},
		{"SNDLVL_181dB", 75, true},     {"SNDLVL_0dB", 75, true},   {"85", 75, true},
		{"SNDLVL_99999999999dB", 75, true}, {nullptr, 75, false},
	};
	for (const Case &c : cases)
	{
		CSpewCapture spew;
		EXPECT_EQ(TextToSoundLevel(c.text), c.level) << (c.text ? c.text : "(none)");
		// The text is joined only for reported rows, which keeps the null row from building a
		// string out of a null pointer.
		const std::string expected =
			c.reported ? std::string("CSoundEmitterSystem:  Unknown sound level ") + c.text + "\n" : "";
		EXPECT_EQ(spew.Text(), expected) << (c.text ? c.text : "(none)");
	}
}

TEST_F(SoundEmitterTest, MissingScriptReportedOnceAndUpperCaseMp3IsAScriptName)
{
	// The names reported are the program's: each run of the test has its own.
	static int runs = 0;
	const std::string name = "x" + std::to_string(++runs) + ".MP3";
	CSpewCapture spew;
	// Both calls fail with -1, but the message checked below appears once.
	EXPECT_EQ(CBaseEntity::PrecacheScriptSound(name.c_str()), -1);
	EXPECT_EQ(CBaseEntity::PrecacheScriptSound(name.c_str()), -1);
	EXPECT_EQ(spew.Text(), "PrecacheScriptSound '" + name + "' failed, no such sound script entry\n");
	EXPECT_TRUE(m_Engine.SoundPrecaches().empty());
	// Lower-case ".mp3" and ".WAV" in any case are raw waves.
	CBaseEntity::PrecacheScriptSound("music/a.mp3");
	CBaseEntity::PrecacheScriptSound("x.WAV");
	EXPECT_EQ(m_Engine.SoundPrecaches(), (std::vector<std::string>{"music/a.mp3", "x.WAV"}));
}

TEST_F(SoundEmitterTest, EntryDelayOnlyWhenTheSoundTimeIsZero)
{
	m_Engine.AddSoundScript("Door.Open", {"doors/open.wav"}).delayMsec = 250;
	CBaseEntity *door = Make("prop_dynamic");
	// No time is given, so the entry's delay applies: 10 + 250 / 1000 = 10.25. The next call names
	// a time, 12, and the delay is not added to it.
	door->EmitSound("Door.Open");
	door->EmitSound("Door.Open", 12.0f);
	ASSERT_EQ(m_Engine.SoundsEmitted().size(), 2u);
	EXPECT_FLOAT_EQ(m_Engine.SoundsEmitted()[0].soundTime, 10.25f);
	EXPECT_FLOAT_EQ(m_Engine.SoundsEmitted()[1].soundTime, 12.0f);
}

TEST_F(SoundEmitterTest, StopsEveryWaveOnTheEntrysChannel)
{
	m_Engine.AddSoundScript("Gun.Fire", {"a.wav", "b.wav"}).channel = CHAN_WEAPON;
	// The caller's voice channel gives way to the weapon channel of the entry. Either wave may
	// have been the one played, so a stop goes out for both.
	CBaseEntity::StopSound(3, CHAN_VOICE, "Gun.Fire");
	ASSERT_EQ(m_Engine.SoundsStopped().size(), 2u);
	EXPECT_EQ(m_Engine.SoundsStopped()[0].wave, "a.wav");
	EXPECT_EQ(m_Engine.SoundsStopped()[1].wave, "b.wav");
	EXPECT_EQ(m_Engine.SoundsStopped()[0].channel, CHAN_WEAPON);
	EXPECT_EQ(m_Engine.SoundsStopped()[1].channel, CHAN_WEAPON);
}

TEST_F(SoundEmitterTest, CaptionCarriesTheCrcDurationAndRange)
{
	m_Engine.AddSoundScript("Voice.Long", {"vo/long.wav"}).channel = CHAN_VOICE;
	m_Engine.AddSoundScript("Voice.Short", {"vo/short.wav"}).channel = CHAN_VOICE;
	m_Engine.SetSoundDuration("vo/long.wav", 30.0f);
	m_Engine.SetSoundDuration("vo/short.wav", 2.56f);
	Player(Vector(0, 0, 0));
	CBaseEntity *speaker = Make("prop_dynamic");

	Emit(speaker, "Voice.Long");
	Emit(speaker, "Voice.Short");
	std::vector<CFakeEngine::SentMessage> sent = Captions();
	ASSERT_EQ(sent.size(), 2u);
	// The checksum is taken over the lower-cased sound name, so a token hashed as written in the
	// script would not match.
	EXPECT_EQ(Read(sent[0]).crc, Crc("voice.long"));
	// Durations are sent in tenths of a second and capped at 255: 30 seconds would be 300.
	EXPECT_EQ(Read(sent[0]).duration, 255);
	EXPECT_EQ(Read(sent[1]).crc, Crc("voice.short"));
	// 2.56 seconds is 25.6 tenths, and the fraction is cut off, not rounded to 26.
	EXPECT_EQ(Read(sent[1]).duration, 25);
	EXPECT_EQ(Read(sent[1]).flags, 0);

	// A sound 1300 units away is beyond the caption radius (1200).
	const Vector far(1300, 0, 0);
	CBroadcastRecipientFilter filter;
	EmitSoundParams params;
	params.m_pSoundName = "Voice.Short";
	// The sound's own origin decides the range here, not the speaker, which has not moved.
	params.m_pOrigin = &far;
	CBaseEntity::EmitSound(filter, speaker->EntityIndex(), params);
	EXPECT_EQ(Captions().size(), 2u);
	EXPECT_EQ(m_Engine.SoundsEmitted().size(), 3u) << "the sound itself still plays";

	// A change to a playing sound sends none.
	params.m_pOrigin = nullptr;
	params.m_nFlags = SND_CHANGE_VOL;
	CBaseEntity::EmitSound(filter, speaker->EntityIndex(), params);
	EXPECT_EQ(Captions().size(), 2u);
}

TEST_F(SoundEmitterTest, NoCaptionWithTwoSlotsOrCaptionsOff)
{
	m_Engine.AddSoundScript("Voice.Short", {"vo/short.wav"});
	Player(Vector(0, 0, 0));
	CBaseEntity *speaker = Make("prop_dynamic");
	// The two conditions are tried one at a time: two slots with captions on, then one slot with
	// captions off.
	m_Engine.Globals().m_nMaxClients = 2;
	Emit(speaker, "Voice.Short");
	m_Engine.Globals().m_nMaxClients = 1;
	m_CloseCaption.SetIntValue(0);
	Emit(speaker, "Voice.Short");
	EXPECT_TRUE(Captions().empty());
	EXPECT_EQ(m_Engine.SoundsEmitted().size(), 2u);
}

TEST_F(SoundEmitterTest, CaptionSwitchRegisteredAfterStartUpIsRead)
{
	// The client library registers "closecaption" after this library has
	// started, and removes it before this library stops.
	m_Engine.AddSoundScript("Voice.Short", {"vo/short.wav"});
	Player(Vector(0, 0, 0));
	CBaseEntity *speaker = Make("prop_dynamic");
	// This second, empty variable system hides the fixture's, so the system restarted below finds
	// no caption switch. The scope is destroyed before it, being declared later.
	CTestCvar later;
	CCvarScope scope(&later);
	GetSoundEmitterSystem()->ShutdownSystem();
	GetSoundEmitterSystem()->InitSystem();
	Emit(speaker, "Voice.Short");
	EXPECT_TRUE(Captions().empty()) << "no switch yet";
	later.Add(&m_CloseCaption);
	// The system has not been restarted since the switch was added, so a lookup done only at
	// start-up would miss it.
	Emit(speaker, "Voice.Short");
	EXPECT_EQ(Captions().size(), 1u);
}

TEST_F(SoundEmitterTest, CaptionTokenBackslashNAndLookupCommand)
{
	Player(Vector(0, 0, 0));
	CBroadcastRecipientFilter filter;
	CUtlVector<Vector> origins;
	// The tokens reported missing are the program's: each run of the test
	// sends a token of its own.
	static int runs = 0;
	const std::string run = std::to_string(++runs);
	// The source text holds a backslash followed by an n, two characters. They become one newline,
	// and the token is lower-cased, before the checksum is taken.
	GetSoundEmitterSystem()->SendCaption(filter, 0, false, ("Line\\nTwo" + run).c_str(), origins, 1.0f, true);
	std::vector<CFakeEngine::SentMessage> sent = Captions();
	ASSERT_EQ(sent.size(), 1u);
	const uint32 crc = Read(sent[0]).crc;
	EXPECT_EQ(crc, Crc(("line\ntwo" + run).c_str()));
	EXPECT_EQ(Read(sent[0]).flags, 1);

	ConCommand *command = static_cast<ConCommand *>(ConVar_FindCommandBase("cc_lookup_crc"));
	ASSERT_NE(command, nullptr);
	// The checksum goes in as decimal text, and the command turns it back into the token that was
	// sent.
	m_Engine.SetCommand({"cc_lookup_crc", std::to_string(crc)});
	CSpewCapture spew;
	command->Run();
	// The second run prints nothing: a token is reported missing once.
	command->Run();
	EXPECT_EQ(spew.Text(), "Missing Close Caption Token line\ntwo" + run + "\n");
}

TEST_F(SoundEmitterTest, SuitSpeechUnderTheAlliesTalkToken)
{
	// A raw wave plays at the record's volume and channel (a script entry's
	// own would replace them).
	CBasePlayer *player = Player(Vector(0, 0, 0));
	CBaseEntity *ally = Make("npc_ally");
	// The clock is at 10, so the ally holds the token for another 10 seconds.
	g_AllyTalkSemaphore.m_flAvailableTime = 20.0f;
	g_AllyTalkSemaphore.m_hHolder = ally;

	PlaySuitSound(player, "vo/hev_on.wav");
	ASSERT_EQ(m_Engine.SoundsEmitted().size(), 1u);
	// Speech under another's token is scaled by 0.3: 0.075 comes from a suit volume of 0.25, and
	// the 0.15 set below would come to 0.045.
	EXPECT_FLOAT_EQ(m_Engine.SoundsEmitted()[0].volume, 0.075f);
	EXPECT_EQ(m_Engine.SoundsEmitted()[0].channel, CHAN_STATIC);

	ConVar *suitVolume = static_cast<ConVar *>(ConVar_FindCommandBase("suitvolume"));
	ASSERT_NE(suitVolume, nullptr);
	suitVolume->SetFloatValue(0.15f);
	PlaySuitSound(player, "vo/hev_on.wav");
	EXPECT_EQ(m_Engine.SoundsEmitted().size(), 1u) << "0.045 is too quiet to play";
	// The holder itself, or a free token, hears the full volume.
	g_AllyTalkSemaphore.m_flAvailableTime = 5.0f;
	// The token ran out at 5, before the present 10, so the ally is still named as holder but no
	// longer lowers the volume.
	PlaySuitSound(player, "vo/hev_on.wav");
	// The variable outlives the test, and a failing ASSERT returns at once, so it is restored
	// before the checks.
	suitVolume->Revert();
	ASSERT_EQ(m_Engine.SoundsEmitted().size(), 2u);
	EXPECT_FLOAT_EQ(m_Engine.SoundsEmitted()[1].volume, 0.15f);
}
