// The client's sound emitter: raw waves and sentences go out as given (a
// direct ".wav" warned about once), entries with their own parameters and
// delay, traces begin "(cl) ", captions reach the HUD's caption display
// (which shows their texts) only in a one-client game with captions on, the
// member stop of a client-only entity, and "playgamesound" with its
// completion.
#include "game_shared/sound/soundemittersystem.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "client/core/engineinterfaces.h"
#include "client/hud/asynccaptionresourcemanager.h"
#include "client/hud/closecaptionfile.h"
#include "client/hud/hud.h"
#include "client/hud/hudclosecaption.h"
#include "client/player/baseplayer.h"
#include "fakeengineclient.h"
#include "game_shared/sound/soundvocabulary.h"
#include "game_shared/util/recipientfilter.h"
#include "host/core/hostdatacache.h"
#include "host/core/hostfilesystem.h"
#include "host/sound/hostsound.h"
#include "panels/paneltesthost.h"
#include "recordingenginesound.h"
#include "spewcapture.h"
#include "testcvar.h"
#include "testglobals.h"
#include "tier1/appsystems.h"
#include "tier1/convar.h"

extern ConVar closecaption;
extern ConVar cc_linger_time;
extern ConVar sv_soundemitter_trace;
extern ConCommand playgamesound;

namespace
{
constexpr char kScripts[] = R"(
"Weapon_MPN.Single"
{
	"channel"    "CHAN_WEAPON"
	"volume"     "0.7"
	"pitch"      "98"
	"soundlevel" "SNDLVL_90dB"
	"wave"       "weapons/smg_single.wav"
}
"Door.Late"
{
	"channel"    "CHAN_BODY"
	"delay_msec" "250"
	"wave"       "doors/late.wav"
}
"Weapon_Pistol.Empty"
{
	"wave"       "weapons/empty.wav"
}
"Weapon_Pistol.Reload"
{
	"wave"       "weapons/reload.wav"
}
"Voice.Line"
{
	"channel"    "CHAN_ITEM"
	"wave"       "vo/line.wav"
}
)";

class ClientSoundEmitterTest : public PanelTestHost
{
protected:
	void SetUp() override
	{
		PanelTestHost::SetUp();
		m_pCvarBefore = g_pCVar;
		g_pCVar = &m_Cvar;
		m_Cvar.Add(&closecaption);
		m_Cvar.Add(&sv_soundemitter_trace);
		// The system keeps "closecaption" from its start (which starts the
		// script service afresh: the scripts come after).
		ASSERT_TRUE(GetSoundEmitterSystem()->InitSystem());
		ASSERT_EQ(m_Scripts.LoadScriptText("scripts/test_sounds.txt", kScripts), 5);
		m_Sound.m_Durations["weapons/smg_single.wav"] = 0.4f;
		m_Sound.m_Durations["doors/late.wav"] = 1.25f;
		// The caption display hangs under the panel root, which deletes it.
		m_pCaptions = new CHudCloseCaption("CHudCloseCaption");
		m_pCaptions->AttachToParent(Root());
		gHUD.AppendElement(m_pCaptions);
		StartCaptionFiles();
	}
	void TearDown() override
	{
		StopCaptionFiles();
		gHUD.DropElement(m_pCaptions);
		for (C_BaseEntity *entity : m_Entities)
			entity->ReleaseObject();
		ProcessDataChangedEvents();
		C_BaseEntity::SetLocalPlayerEntity(nullptr);
		closecaption.SetIntValue(0);
		sv_soundemitter_trace.SetIntValue(0);
		g_pCVar = m_pCvarBefore;
		PanelTestHost::TearDown();
	}
	// The caption display's compiled captions: one block holding the texts
	// "mpn" (token "weapon_mpn.single") and "two" (token "two\nlines\\x"),
	// read through the host's file system and data cache.
	void StartCaptionFiles()
	{
		m_pFilesBefore = g_pFullFileSystem;
		m_pCacheBefore = datacache;
		char directory[] = "/tmp/soundcaptions-XXXXXX";
		ASSERT_NE(mkdtemp(directory), nullptr);
		m_CaptionDir = directory;
		std::filesystem::create_directories(m_CaptionDir / "resource");
		std::string bytes = "VCCD";
		auto put32 = [&](uint32 value) {
			for (int i = 0; i < 4; ++i)
				bytes.push_back(static_cast<char>((value >> (8 * i)) & 0xFF));
		};
		for (uint32 field : {1u, 1u, 64u, 2u, 48u}) // version, blocks, block size, entries, data offset
			put32(field);
		put32(CaptionTokenHash("weapon_mpn.single"));
		put32(0);
		put32(0u | (8u << 16)); // offset 0, 8 bytes
		put32(CaptionTokenHash("two\nlines\\x"));
		put32(0);
		put32(8u | (8u << 16)); // offset 8, 8 bytes
		std::string block(64, '\0');
		block.replace(0, 6, std::string("m\0p\0n\0", 6));
		block.replace(8, 6, std::string("t\0w\0o\0", 6));
		std::ofstream(m_CaptionDir / "resource" / "closecaption_test.dat", std::ios::binary) << bytes << block;
		ASSERT_TRUE(m_Files.AddSearchPath(directory, "GAME"));
		g_pFullFileSystem = &m_Files;
		datacache = &m_Cache;
		g_AsyncCaptionResourceManager.InitSystem();
		m_pCaptions->LoadCaptionFiles("resource/closecaption_test.dat");
		ASSERT_EQ(m_pCaptions->CaptionFiles().Count(), 1);
	}
	void StopCaptionFiles()
	{
		if (m_pCaptions)
			m_pCaptions->ResetElement();
		g_AsyncCaptionResourceManager.SetCaptionFiles(CUtlVector<CaptionFileRecord>());
		g_AsyncCaptionResourceManager.ShutdownSystem();
		g_pFullFileSystem = m_pFilesBefore;
		datacache = m_pCacheBefore;
		std::error_code ignored;
		std::filesystem::remove_all(m_CaptionDir, ignored);
	}
	// The captions queued since the last call as the display shows them
	// (text, time to live, from the player); the clock then moves on a tick,
	// so that the same caption may show again.
	struct ShownCaption
	{
		std::u16string m_Text;
		float m_flLife;
		bool m_bFromPlayer;
	};
	std::vector<ShownCaption> Shown()
	{
		m_Files.CompleteAsyncReads();
		m_pCaptions->ProcessPendingCaptions();
		std::vector<ShownCaption> shown;
		for (const CaptionItem *item : m_pCaptions->Items())
			shown.push_back({item->m_szText, item->m_flTimeToLive, item->m_bFromPlayer});
		m_pCaptions->ResetElement();
		m_Globals->m_nTickCount++;
		return shown;
	}

	C_BasePlayer *LocalPlayer()
	{
		auto *player = new C_BasePlayer;
		player->InitNetworkedEntity(1, 1);
		m_Entities.push_back(player);
		C_BaseEntity::SetLocalPlayerEntity(player);
		return player;
	}

	CScopedTestGlobals m_Globals{gpGlobals, 10.0f, 0, 1};
	CFakeEngineClient m_Engine;
	CRecordingEngineSound m_Sound;
	CHostSoundEmitter m_Scripts;
	CScopedSoundServices<IEngineClient> m_Services{
		engine, &m_Engine, enginesound, &m_Sound, soundemitterbase, &m_Scripts};
	CTestCvar m_Cvar;
	CHudCloseCaption *m_pCaptions = nullptr;
	std::vector<C_BaseEntity *> m_Entities;
	CHostFileSystem m_Files;
	CHostDataCache m_Cache;
	std::filesystem::path m_CaptionDir;

private:
	ICvar *m_pCvarBefore = nullptr;
	IFileSystem *m_pFilesBefore = nullptr;
	IDataCache *m_pCacheBefore = nullptr;
};

TEST_F(ClientSoundEmitterTest, ARawWaveIsWarnedAboutOnceAndPlaysWithTheRecordsOwnValues)
{
	// The waves already reported are the library's, kept for its life: a
	// repeated run of this test names a wave of its own.
	static int s_nRuns = 0;
	const std::string wave = "ambient/raw_once" + std::to_string(++s_nRuns) + ".wav";
	CSpewCapture spew;
	C_RecipientFilter filter;
	EmitSoundParams params;
	params.m_pSoundName = wave.c_str();
	params.m_nChannel = CHAN_STATIC;
	params.m_flVolume = 0.3f;
	params.m_SoundLevel = 60;
	params.m_nPitch = 110;
	params.m_bWarnOnDirectWaveReference = true;
	float duration = -1.0f;
	params.m_pflSoundDuration = &duration;
	C_BaseEntity::EmitSound(filter, 3, params);
	C_BaseEntity::EmitSound(filter, 3, params);

	EXPECT_EQ(spew.DevText(),
		"Emitsound directly referenced wave " + wave + " (should use game_sounds.txt system instead)\n");
	ASSERT_EQ(m_Sound.m_Played.size(), 2u);
	for (const CRecordingEngineSound::Played &played : m_Sound.m_Played)
	{
		EXPECT_EQ(played.m_Wave, wave);
		EXPECT_EQ(played.m_nEntity, 3);
		EXPECT_EQ(played.m_nChannel, CHAN_STATIC);
		EXPECT_FLOAT_EQ(played.m_flVolume, 0.3f);
		EXPECT_EQ(played.m_nLevel, 60);
		EXPECT_EQ(played.m_nPitch, 110);
	}
	EXPECT_EQ(duration, 0.0f); // the engine's length of a wave it has no file for

	// A sentence goes to the engine as it is, never looked up as an entry.
	params.m_pSoundName = "!HG_ALERT1";
	C_BaseEntity::EmitSound(filter, 3, params);
	ASSERT_EQ(m_Sound.m_Played.size(), 3u);
	EXPECT_EQ(m_Sound.m_Played[2].m_Wave, "!HG_ALERT1");
	EXPECT_EQ(params.m_hSoundScriptHandle, -1);
}

TEST_F(ClientSoundEmitterTest, AnEntryPlaysWithItsOwnParametersItsDelayAndTheRecordsOverrides)
{
	C_RecipientFilter filter;
	struct Case
	{
		const char *m_pName;
		float m_flSoundTime;
		int m_nFlags;
		float m_flVolume;
		int m_nPitch;
		float m_flExpectedTime;
		float m_flExpectedVolume;
		int m_nExpectedPitch;
	};
	const Case cases[] = {
		{"Door.Late", 0.0f, 0, 1.0f, 100, 10.25f, 1.0f, 100},        // now + 250 ms
		{"Door.Late", 12.0f, 0, 1.0f, 100, 12.0f, 1.0f, 100},        // an explicit time ignores the delay
		{"Weapon_MPN.Single", 0.0f, 0, 0.5f, 50, 0.0f, 0.7f, 98},    // the entry's own volume and pitch
		{"Weapon_MPN.Single", 0.0f, 1, 0.5f, 50, 0.0f, 0.5f, 98},    // flag 1: the record's volume
		{"Weapon_MPN.Single", 0.0f, 2, 0.5f, 50, 0.0f, 0.7f, 50},    // flag 2: the record's pitch
	};
	for (const Case &c : cases)
	{
		SCOPED_TRACE(std::string(c.m_pName) + " flags " + std::to_string(c.m_nFlags));
		m_Sound.m_Played.clear();
		EmitSoundParams params;
		params.m_pSoundName = c.m_pName;
		params.m_flSoundTime = c.m_flSoundTime;
		params.m_nFlags = c.m_nFlags;
		params.m_flVolume = c.m_flVolume;
		params.m_nPitch = c.m_nPitch;
		params.m_nChannel = CHAN_VOICE; // an entry brings its own channel
		C_BaseEntity::EmitSound(filter, 2, params);
		ASSERT_EQ(m_Sound.m_Played.size(), 1u);
		const CRecordingEngineSound::Played &played = m_Sound.m_Played[0];
		EXPECT_FLOAT_EQ(played.m_flSoundTime, c.m_flExpectedTime);
		EXPECT_FLOAT_EQ(played.m_flVolume, c.m_flExpectedVolume);
		EXPECT_EQ(played.m_nPitch, c.m_nExpectedPitch);
		EXPECT_EQ(played.m_nFlags, c.m_nFlags);
		EXPECT_EQ(played.m_nChannel, std::string(c.m_pName) == "Door.Late" ? CHAN_BODY : CHAN_WEAPON);
		EXPECT_NE(params.m_hSoundScriptHandle, -1); // the record keeps the entry's index
	}

	// A name without an entry, and a raw wave through the name form: nothing.
	m_Sound.m_Played.clear();
	CSpewCapture spew;
	C_BaseEntity::EmitSound(filter, 2, "No.Such.Entry");
	C_BaseEntity::EmitSound(filter, 2, "weapons/smg_single.wav");
	EXPECT_TRUE(m_Sound.m_Played.empty());
	EXPECT_EQ(spew.Text(), "");

	// A voice wave off the voice and stream channels is reported and plays.
	C_BaseEntity::EmitSound(filter, 2, "Voice.Line");
	EXPECT_EQ(spew.DevText(),
		"EmitSound:  Voice wave file vo/line.wav doesn't specify CHAN_VOICE or CHAN_STREAM for sound Voice.Line\n");
	EXPECT_EQ(m_Sound.m_Played.size(), 1u);
}

TEST_F(ClientSoundEmitterTest, TracesBeginWithTheClientsMark)
{
	sv_soundemitter_trace.SetIntValue(1);
	CSpewCapture spew;
	C_RecipientFilter filter;
	C_BaseEntity::EmitSound(filter, 1, "Weapon_MPN.Single");
	EmitSoundParams raw;
	raw.m_pSoundName = "ambient/x.wav";
	C_BaseEntity::EmitSound(filter, 4, raw);
	C_BaseEntity::StopSound(1, "Weapon_MPN.Single");
	C_BaseEntity::StopSound(4, CHAN_STATIC, "ambient/x.wav");
	EXPECT_EQ(spew.PlainText(), "(cl) EmitSound:  'Weapon_MPN.Single' emitted as 'weapons/smg_single.wav' (ent 1)\n"
								"(cl) EmitSound:  Raw wave emitted 'ambient/x.wav' (ent 4)\n"
								"(cl) StopSound:  'Weapon_MPN.Single' stopped as 'weapons/smg_single.wav' (ent 1)\n"
								"(cl) StopSound:  Raw wave stopped 'ambient/x.wav' (ent 4)\n");
	ASSERT_EQ(m_Sound.m_Stopped.size(), 2u);
	EXPECT_EQ(m_Sound.m_Stopped[0].m_nChannel, CHAN_WEAPON); // the entry's own channel
	EXPECT_EQ(m_Sound.m_Stopped[1].m_nChannel, CHAN_STATIC);
}

TEST_F(ClientSoundEmitterTest, CaptionsReachTheHudOnlyInAOneClientGameWithCaptionsOn)
{
	// The token is the entry's name lower-cased ("mpn" in the captions); a
	// caption lives its wave's length plus the linger time.
	const float linger = cc_linger_time.GetFloat();
	C_BasePlayer *player = LocalPlayer();
	closecaption.SetIntValue(1);
	player->EmitSound("Weapon_MPN.Single");
	std::vector<ShownCaption> shown = Shown();
	ASSERT_EQ(shown.size(), 1u);
	EXPECT_EQ(shown[0].m_Text, u"mpn");
	EXPECT_FLOAT_EQ(shown[0].m_flLife, 0.4f + linger); // the wave's length
	EXPECT_TRUE(shown[0].m_bFromPlayer);

	// A player's weapon speaks for the player (its owner chain ends at him);
	// a crate owned by nobody does not.
	auto *weapon = new C_BaseEntity;
	weapon->InitNetworkedEntity(5, 1);
	weapon->m_hOwnerEntity = player->GetEntityHandle();
	m_Entities.push_back(weapon);
	auto *crate = new C_BaseEntity;
	crate->InitNetworkedEntity(6, 1);
	m_Entities.push_back(crate);
	CLocalPlayerFilter filter;
	C_BaseEntity::EmitSound(filter, 5, "Weapon_MPN.Single");
	shown = Shown();
	ASSERT_EQ(shown.size(), 1u);
	EXPECT_TRUE(shown[0].m_bFromPlayer);
	C_BaseEntity::EmitSound(filter, 6, "Weapon_MPN.Single");
	shown = Shown();
	ASSERT_EQ(shown.size(), 1u);
	EXPECT_FALSE(shown[0].m_bFromPlayer);

	// Not for a change of a playing sound, nor without the caption flag.
	EmitSoundParams change;
	change.m_pSoundName = "Weapon_MPN.Single";
	change.m_nFlags = 1;
	C_BaseEntity::EmitSound(filter, 1, change);
	EmitSoundParams silent;
	silent.m_pSoundName = "Weapon_MPN.Single";
	silent.m_bEmitCloseCaption = false;
	C_BaseEntity::EmitSound(filter, 1, silent);
	EXPECT_EQ(m_pCaptions->PendingCaptionCount(), 0);

	// A backslash-n becomes a line break ("two" in the captions); a token
	// without a wave lasts 2 s.
	CUtlVector<Vector> noOrigins;
	GetSoundEmitterSystem()->SendCaption(filter, 1, false, "Two\\nLines\\x", noOrigins, -1.0f, false);
	shown = Shown();
	ASSERT_EQ(shown.size(), 1u);
	EXPECT_EQ(shown[0].m_Text, u"two");
	EXPECT_FLOAT_EQ(shown[0].m_flLife, 2.0f + linger);

	// Two clients, or captions off: none.
	m_Globals->m_nMaxClients = 2;
	player->EmitSound("Weapon_MPN.Single");
	m_Globals->m_nMaxClients = 1;
	closecaption.SetIntValue(0);
	player->EmitSound("Weapon_MPN.Single");
	EXPECT_EQ(m_pCaptions->PendingCaptionCount(), 0);
	EXPECT_EQ(m_Sound.m_Played.size(), 7u); // every sound played all the same
}

TEST_F(ClientSoundEmitterTest, TheMemberFormsUseTheNetworkedIndexOrTheHandlesIndex)
{
	C_BasePlayer *player = LocalPlayer();
	player->EmitSound("Weapon_MPN.Single");
	ASSERT_EQ(m_Sound.m_Played.size(), 1u);
	EXPECT_EQ(m_Sound.m_Played[0].m_nEntity, 1);
	EXPECT_EQ(m_Sound.m_Played[0].m_Recipients, std::vector<int>{1});
	player->StopSound("Weapon_MPN.Single");
	ASSERT_EQ(m_Sound.m_Stopped.size(), 1u);
	EXPECT_EQ(m_Sound.m_Stopped[0].m_nEntity, 1);

	// A client-only entity has no networked index.
	auto *local = new C_BaseEntity;
	ASSERT_TRUE(local->InitClientSideEntity(nullptr, 0));
	m_Entities.push_back(local);
	ASSERT_EQ(local->GetEntityIndex(), -1);
	local->StopSound("Weapon_MPN.Single");
	ASSERT_EQ(m_Sound.m_Stopped.size(), 2u);
	EXPECT_EQ(m_Sound.m_Stopped[1].m_nEntity, local->GetEntityHandle().GetEntryIndex());
	EXPECT_EQ(m_Sound.m_Stopped[1].m_Wave, "weapons/smg_single.wav");

	// The client loads nothing: precaching answers the entry's index.
	EXPECT_EQ(C_BaseEntity::PrecacheScriptSound("Weapon_MPN.Single"), m_Scripts.GetSoundIndex("Weapon_MPN.Single"));
	EXPECT_EQ(C_BaseEntity::PrecacheScriptSound("No.Such.Entry"), -1);
	EXPECT_TRUE(m_Sound.m_Precached.empty());
}

TEST_F(ClientSoundEmitterTest, PlayGameSoundPlaysAtThePlayerOrADistanceInFrontOfItsEyes)
{
	ConCommand *command = &playgamesound;
	CSpewCapture spew;
	m_Engine.m_Args = {"playgamesound", "Weapon_MPN.Single"};
	command->Run();
	EXPECT_EQ(spew.Text(), "Can't play until a game is started.\n");
	EXPECT_TRUE(m_Sound.m_Played.empty());

	C_BasePlayer *player = LocalPlayer();
	player->SetAbsoluteOrigin(Vector(10.0f, 0.0f, 0.0f));
	player->SetAbsoluteAngles(QAngle(0.0f, 90.0f, 0.0f));
	command->Run();
	ASSERT_EQ(m_Sound.m_Played.size(), 1u);
	EXPECT_EQ(m_Sound.m_Played[0].m_nEntity, 1);
	EXPECT_FALSE(m_Sound.m_Played[0].m_bHasOrigin);

	m_Engine.m_Args = {"playgamesound", "Weapon_MPN.Single", "100"};
	command->Run();
	ASSERT_EQ(m_Sound.m_Played.size(), 2u);
	const CRecordingEngineSound::Played &far = m_Sound.m_Played[1];
	EXPECT_EQ(far.m_nEntity, 0);
	ASSERT_TRUE(far.m_bHasOrigin);
	const Vector eyes = player->GetEyePoint();
	EXPECT_NEAR(far.m_Origin.x, eyes.x, 1e-3f);
	EXPECT_NEAR(far.m_Origin.y, eyes.y + 100.0f, 1e-3f);
	EXPECT_NEAR(far.m_Origin.z, eyes.z, 1e-3f);
	EXPECT_FLOAT_EQ(far.m_flVolume, 0.7f); // the entry keeps its own volume and pitch
	EXPECT_EQ(far.m_nPitch, 98);
}

TEST_F(ClientSoundEmitterTest, PlayGameSoundCompletesEntryNamesIgnoringCaseLastFirst)
{
	ConCommand *command = &playgamesound;
	char lines[COMMAND_COMPLETION_MAXITEMS][COMMAND_COMPLETION_ITEM_LENGTH];
	ASSERT_EQ(command->CompleteArguments("playgamesound WEAP", lines), 3);
	EXPECT_STREQ(lines[0], "playgamesound Weapon_Pistol.Reload");
	EXPECT_STREQ(lines[1], "playgamesound Weapon_Pistol.Empty");
	EXPECT_STREQ(lines[2], "playgamesound Weapon_MPN.Single");
	EXPECT_EQ(command->CompleteArguments("playgamesound ", lines), 5); // no prefix: every entry
	EXPECT_EQ(command->CompleteArguments("playgamesound zzz", lines), 0);
}
} // namespace

namespace
{
// A script service whose start can be made to fail.
class CStartingScripts final : public ISoundEmitterSystem
{
public:
	bool Connect(InterfaceFactory) override { return true; }
	bool Init() override
	{
		++m_nStarts;
		return m_bStarts;
	}
	void Shutdown() override { ++m_nStops; }
	bool m_bStarts = true;
	int m_nStarts = 0;
	int m_nStops = 0;
};

TEST(ClientSoundEmitterSystem, StartsWithTheScriptServiceAndTheFlushRestartsIt)
{
	ISoundEmitterSystem *before = soundemitterbase;
	CStartingScripts scripts;
	soundemitterbase = &scripts;
	CSoundEmitterSystem *system = GetSoundEmitterSystem();
	EXPECT_STREQ(system->GetSystemName(), "CSoundEmitterSystem");
	EXPECT_TRUE(system->InitSystem());
	scripts.m_bStarts = false;
	EXPECT_FALSE(system->InitSystem()); // a false start fails the client's start-up
	system->Flush();
	EXPECT_EQ(scripts.m_nStarts, 3);
	EXPECT_EQ(scripts.m_nStops, 1);
	soundemitterbase = before;
}
} // namespace
