// The client's soundscapes: the scripts and their indices, applying the
// server's parameters, looping waves and their fades, random waves, nesting,
// and the console commands.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "client/core/engineinterfaces.h"
#include "client/core/entity/baseentity.h"
#include "client/view/viewrender.h"
#include "client/world/soundscapesystem.h"
#include "fakeengineclient.h"
#include "game_shared/core/gamesystem.h"
#include "memoryfilesystem.h"
#include "recordingenginesound.h"
#include "spewcapture.h"
#include "tier1/appsystems.h"
#include "tier1/convar.h"
#include "tier1/keyvalues.h"

// Drives one soundscape system through scripts kept in an in-memory file system and checks what
// reaches a recording sound engine. The fixture swaps the global engine pointers for fakes, a test
// loads the scripts, and ApplyAudioParams or ForcePlay then picks a soundscape. Time moves only
// where a test calls FadeLoopedWaves or TickRandomWaves, so the expected volumes and play times
// follow from the numbers passed in. Soundscapes are chosen by their position in the loaded
// scripts, so script text and the indices in the tests must change together.
extern ConVar soundscape_fadetime;

namespace
{
// Holds the system, its fakes and the pointers they replace. Tests that need other scripts than
// the default pair call LoadOnly in place of InitSystem.
class SoundscapeTest : public testing::Test
{
protected:
	void SetUp() override
	{
		m_pSavedFiles = g_pFullFileSystem;
		m_pSavedSound = enginesound;
		m_pSavedEngine = engine;
		m_pSavedGlobals = gpGlobals;
		// The globals now point at members of this fixture, so TearDown has to put the old
		// pointers back before the object is destroyed.
		g_pFullFileSystem = &m_Files;
		enginesound = &m_Sound;
		engine = &m_Engine;
		gpGlobals = &m_Globals;
		// Random waves are scheduled from this time: an interval of 10 gives a first play at 100 +
		// 10 / 2 = 105.
		m_Globals.m_flCurTime = 100.0f;
		// The pair with the key "bogus" sits between two good ones, which shows that loading
		// reports it and carries on with the next file.
		m_Files.AddFile("scripts/soundscapes_manifest.txt",
			"manifest { file scripts/soundscapes_a.txt bogus scripts/x.txt file scripts/soundscapes_b.txt }");
		// Resulting indices: first is 0 and second is 1. The block "empty" has no sub-keys and
		// takes none, so the next file starts at 2.
		m_Files.AddFile("scripts/soundscapes_a.txt",
			"first { playlooping { volume 0.5 wave hum.wav } }\n"
			"empty { }\n"
			"second { dsp 3 playlooping { volume 0.4 wave hum.wav } playlooping { volume 1 wave wind.wav } }\n");
		// Here third is 2 and First is 3. The first loop of third lacks a volume and its second
		// needs position 1. First repeats an earlier name in another case.
		m_Files.AddFile("scripts/soundscapes_b.txt",
			"third { playlooping { wave silent.wav } playlooping { volume 0.3 wave far.wav position 1 } }\n"
			"First { playlooping { volume 0.2 wave late.wav } }\n");
		// Gives the entity a real handle, so that Params can tell "with an entity" from the empty
		// handle.
		m_Entity.InitNetworkedEntity(40, 1);
	}
	void TearDown() override
	{
		// Released while the fakes are still installed, so that any call it makes to the engine
		// goes to them and not to the restored pointers.
		m_System.Release();
		// The variable is global and one test sets it to 0; without this reset the 3 second fade
		// other tests count on would be lost.
		soundscape_fadetime.SetStringValue("3.0");
		g_pFullFileSystem = m_pSavedFiles;
		enginesound = m_pSavedSound;
		engine = m_pSavedEngine;
		gpGlobals = m_pSavedGlobals;
	}
	// The manifest names one file, of this text; the system loads it.
	void LoadOnly(const std::string &script)
	{
		// Replaces the manifest SetUp added, which works only because nothing has been loaded yet.
		// Indices then count from 0 in the order of the script's blocks.
		m_Files.AddFile("scripts/soundscapes_manifest.txt", "manifest { file scripts/soundscapes_only.txt }");
		m_Files.AddFile("scripts/soundscapes_only.txt", script);
		m_System.InitSystem();
	}
	audioparams_t Params(int index, bool withEntity = true)
	{
		// The position bits keep their default of none, so a test whose waves name a position has
		// to set localBits itself.
		audioparams_t params;
		params.soundscapeIndex = index;
		params.ent = withEntity ? m_Entity.GetRefEHandle() : CBaseHandle();
		return params;
	}

	CMemoryFileSystem m_Files;
	CRecordingEngineSound m_Sound;
	CFakeEngineClient m_Engine;
	CEngineGlobals m_Globals = {};
	C_BaseEntity m_Entity;
	// Declared after the fakes, so it is destroyed before them.
	C_SoundscapeSystem m_System;
	IFileSystem *m_pSavedFiles = nullptr;
	IEngineSound *m_pSavedSound = nullptr;
	IEngineClient *m_pSavedEngine = nullptr;
	CEngineGlobals *m_pSavedGlobals = nullptr;
};

TEST_F(SoundscapeTest, OnlyBlocksWithSubKeysTakeIndicesInManifestOrder)
{
	// Must exist before InitSystem, since the warning is printed during loading.
	CSpewCapture spew;
	ASSERT_TRUE(m_System.InitSystem());
	EXPECT_EQ(spew.Text(), "C_SoundscapeSystem::Init:  Manifest 'scripts/soundscapes_manifest.txt' with bogus file "
						   "type 'bogus', expecting 'file'\n");
	ASSERT_EQ(m_System.SoundscapeCount(), 4);
	// Key names share the spelling their name was first read with.
	const char *names[] = {"first", "second", "third", "first"};
	for (int i = 0; i < 4; ++i)
		EXPECT_STREQ(m_System.SoundscapeNameAt(i), names[i]);
	// The index equal to the count is the first one outside the list and gives null.
	EXPECT_EQ(m_System.SoundscapeNameAt(4), nullptr);
	EXPECT_EQ(m_System.LookupSoundscape("FIRST"), m_System.LookupSoundscape("First")) << "the last of a name wins";
	// Index 0 would answer hum.wav here, so late.wav proves that the lookup reached index 3.
	EXPECT_STREQ(m_System.LookupSoundscape("first")->LookupKey("playlooping")->ReadString("wave", ""), "late.wav");
}

TEST_F(SoundscapeTest, TheMapsFileComesAfterTheManifestUnlessItNamesIt)
{
	// The path is built from the level name: "scripts/soundscapes_", then test_map, then ".txt".
	m_Files.AddFile("scripts/soundscapes_test_map.txt", "mapscape { playlooping { volume 1 wave map.wav } }");
	CGameSystemRegistryTestScope registry; // the level name, without the library's systems
	// The level name has to be known before the scripts load, because it decides which extra file
	// is looked for.
	GameSystems_LevelLoadBeforeEntities("test_map");
	m_System.InitSystem();
	EXPECT_EQ(m_System.SoundscapeCount(), 5);
	EXPECT_STREQ(m_System.SoundscapeNameAt(4), "mapscape");

	// Named in the manifest: loaded once, at its place there.
	m_Files.AddFile("scripts/soundscapes_manifest.txt",
		"manifest { file scripts/soundscapes_test_map.txt file scripts/soundscapes_a.txt }");
	// Drops the first list, so the count below is that of the new manifest alone: mapscape, first
	// and second, with no second mapscape from the map's own file.
	m_System.Release();
	m_System.LoadScripts();
	EXPECT_EQ(m_System.SoundscapeCount(), 3);
	EXPECT_STREQ(m_System.SoundscapeNameAt(0), "mapscape");
	GameSystems_LevelUnloadAfterEntities();
}

TEST_F(SoundscapeTest, TheServersParametersStartASoundscapeOnlyWhenIndexOrEntityChange)
{
	m_System.InitSystem();
	// No entity: nothing, even with a valid index.
	m_System.ApplyAudioParams(Params(1, false));
	EXPECT_TRUE(m_Sound.m_Ambient.empty());

	// Index 1 is second, with two loops and dsp 3. The call before it had the same index but no
	// entity, so this one still counts as a change.
	m_System.ApplyAudioParams(Params(1));
	ASSERT_EQ(m_Sound.m_Ambient.size(), 2u);
	EXPECT_EQ(m_Sound.m_Ambient[0].m_Wave, "hum.wav");
	EXPECT_EQ(m_Sound.m_Ambient[0].m_flVolume, 0.0f) << "ambient loops start silent and fade in";
	EXPECT_EQ(m_Sound.m_RoomTypes, std::vector<int>{3});
	ASSERT_EQ(m_System.LoopingSounds().Count(), 2);
	EXPECT_FLOAT_EQ(m_System.LoopingSounds()[0].targetVolume, 0.4f);
	EXPECT_EQ(m_System.LoopingSounds()[0].soundLevel, 75) << "ambient waves play at level 75";

	// Positions and bits alone are not applied.
	audioparams_t moved = Params(1);
	// Bits 0 and 1 mark two positions as valid. Index and entity are unchanged, so the whole
	// update is dropped and the stored bits stay 0.
	moved.localBits = 3;
	moved.localSound[0] = Vector(1, 2, 3);
	m_System.ApplyAudioParams(moved);
	EXPECT_EQ(m_System.CurrentParams().localBits, 0);
	// Still 1 after three calls: only the one that started a soundscape raised the generation.
	EXPECT_EQ(m_System.Generation(), 1);

	// An index outside the list with an entity: the sounds go on.
	CSpewCapture spew;
	m_System.ApplyAudioParams(Params(9));
	EXPECT_EQ(spew.Text(), "Error: Bad soundscape!\n");
	EXPECT_EQ(m_System.Generation(), 1);
	EXPECT_EQ(m_System.LoopingSounds().Count(), 2);
}

TEST_F(SoundscapeTest, ASharedWaveFadesFromWhereItIsAndTheOthersFadeOut)
{
	m_System.InitSystem();
	m_System.ApplyAudioParams(Params(1));
	// Each volume moves by 0.75 / 3 = 0.25, which neither target (0.4 and 1) stops short.
	m_System.FadeLoopedWaves(0.75f); // a quarter of the 3 s fade
	const SoundscapeLoopEntry hum = m_System.LoopingSounds()[0];
	EXPECT_FLOAT_EQ(hum.currentVolume, 0.25f);

	// Forgets the starts recorded so far, so that whatever is recorded from here on comes from the
	// switch.
	m_Sound.m_Ambient.clear();
	m_System.ApplyAudioParams(Params(0));
	EXPECT_TRUE(m_Sound.m_Ambient.empty()) << "hum.wav is claimed again, nothing starts";
	ASSERT_EQ(m_System.LoopingSounds().Count(), 2);
	EXPECT_FLOAT_EQ(m_System.LoopingSounds()[0].targetVolume, 0.5f);
	EXPECT_FLOAT_EQ(m_System.LoopingSounds()[0].currentVolume, 0.25f);
	EXPECT_FLOAT_EQ(m_System.LoopingSounds()[1].targetVolume, 0.0f) << "wind.wav fades out";

	// Wind reaches 0 from 0.25 and stops; it leaves the list.
	m_System.FadeLoopedWaves(0.75f);
	// The hum rises from 0.25 to its new target of 0.5 in the same step that brings the wind to 0.
	ASSERT_EQ(m_System.LoopingSounds().Count(), 1);
	// Visited from the last entry: the wind stops, then the hum's volume changes.
	ASSERT_EQ(m_Sound.m_Ambient.size(), 2u);
	EXPECT_EQ(m_Sound.m_Ambient[0].m_Wave, "wind.wav");
	// The recorded flags tell the two calls apart: 4 comes with the wave that stops, 1 with the
	// one that only changes volume.
	EXPECT_EQ(m_Sound.m_Ambient[0].m_nFlags, 4);
	EXPECT_EQ(m_Sound.m_Ambient[1].m_Wave, "hum.wav");
	EXPECT_EQ(m_Sound.m_Ambient[1].m_nFlags, 1) << "the others are changed in volume";
}

TEST_F(SoundscapeTest, WithoutAFadeTimeAWaveFadesOneUnitASecond)
{
	soundscape_fadetime.SetStringValue("0");
	m_System.InitSystem();
	m_System.ApplyAudioParams(Params(0));
	// With a fade time of 0 the step is the elapsed time itself, 0.25, and not a share of the
	// fade.
	m_System.FadeLoopedWaves(0.25f);
	EXPECT_FLOAT_EQ(m_System.LoopingSounds()[0].currentVolume, 0.25f);
	// An unlimited step would give 0.25 + 1 = 1.25; the target of 0.5 caps it.
	m_System.FadeLoopedWaves(1.0f);
	EXPECT_FLOAT_EQ(m_System.LoopingSounds()[0].currentVolume, 0.5f) << "held at its target";
}

TEST_F(SoundscapeTest, BlocksWithoutVolumeOrWithABadPositionStartNothing)
{
	m_System.InitSystem();
	audioparams_t params = Params(2);
	// Bit n stands for position n, so 0x1 validates position 0 only and the loop at position 1 is
	// skipped.
	params.localBits = 0x1; // position 1 is not valid
	m_System.ApplyAudioParams(params);
	EXPECT_EQ(m_System.LoopingSounds().Count(), 0);

	params.localBits = 0x2;
	params.localSound[1] = Vector(5, 6, 7);
	// The same index with the same entity would be ignored, so the handle is emptied for one call
	// to make the next one count as a change.
	params.ent = CBaseHandle(); // a new entity (none) and then the same index again
	m_System.ApplyAudioParams(params);
	params.ent = m_Entity.GetRefEHandle();
	m_System.ApplyAudioParams(params);
	ASSERT_EQ(m_System.LoopingSounds().Count(), 1);
	EXPECT_FALSE(m_System.LoopingSounds()[0].ambient);
	EXPECT_EQ(m_System.LoopingSounds()[0].position, Vector(5, 6, 7));
	EXPECT_EQ(m_System.LoopingSounds()[0].soundLevel, 74) << "the default level of positional loops";
	ASSERT_EQ(m_Sound.m_Played.size(), 1u);
	EXPECT_EQ(m_Sound.m_Played[0].m_nChannel, 6);
	// A positional loop is started through the played sounds, not the ambient ones, and begins at
	// 0.05 rather than at 0 or at its target of 0.3.
	EXPECT_FLOAT_EQ(m_Sound.m_Played[0].m_flVolume, 0.05f);
}

TEST_F(SoundscapeTest, NestedSoundscapesTakeTheOutermostOverrideAndStopAtEightLevels)
{
	// Indices: inner 0, middle 1, outer 2, loop 3. Only inner has a wave, so whatever plays for
	// outer has passed through two nestings.
	LoadOnly("inner { dsp 9 playlooping { volume 1 wave inner.wav position 0 } }\n"
		"middle { playsoundscape { name inner positionoverride 2 volume 0.5 } }\n"
		"outer { playsoundscape { name middle positionoverride 1 } }\n"
		"loop { playsoundscape { name loop } }\n");
	audioparams_t params = Params(2);
	// Bits 1 and 2 are set but not bit 0, the position inner itself asks for. Its wave can
	// therefore start only through an override.
	params.localBits = 0x6;
	params.localSound[1] = Vector(1, 0, 0);
	params.localSound[2] = Vector(2, 0, 0);
	m_System.ApplyAudioParams(params);
	ASSERT_EQ(m_System.LoopingSounds().Count(), 1);
	EXPECT_EQ(m_System.LoopingSounds()[0].position, Vector(1, 0, 0)) << "the outer override holds";
	// Volumes multiply on the way down: outer names none and leaves 1, middle halves it, and
	// inner's own 1 gives 0.5.
	EXPECT_FLOAT_EQ(m_System.LoopingSounds()[0].targetVolume, 0.5f);
	EXPECT_TRUE(m_Sound.m_RoomTypes.empty()) << "nested soundscapes set no DSP";

	CSpewCapture spew;
	// This soundscape plays only itself, so the depth limit is all that ends the recursion.
	m_System.ApplyAudioParams(Params(3));
	EXPECT_EQ(spew.Text(), "Error!  Soundscape recursion overrun!\n");
}

TEST_F(SoundscapeTest, RandomWavesPlayWhenDueAtARandomPointAroundTheListener)
{
	LoadOnly("birds { playrandom { time 10 volume 0.5 pitch 100 soundlevel SNDLVL_NORM position random "
		"rndwave { wave bird.wav } } }\n");
	m_System.ApplyAudioParams(Params(0));
	ASSERT_EQ(m_System.RandomSounds().Count(), 1);
	EXPECT_FLOAT_EQ(m_System.RandomSounds()[0].nextPlayTime, 105.0f) << "the first after half an interval";
	m_System.TickRandomWaves(104.0f);
	EXPECT_TRUE(m_Sound.m_Played.empty());
	m_System.TickRandomWaves(105.0f);
	ASSERT_EQ(m_Sound.m_Played.size(), 1u);
	EXPECT_EQ(m_Sound.m_Played[0].m_Wave, "bird.wav");
	EXPECT_EQ(m_Sound.m_Played[0].m_nLevel, 75);
	// The point is random, so only its distance from the listener can be checked, with a small
	// tolerance for rounding.
	EXPECT_NEAR((m_Sound.m_Played[0].m_Origin - ActiveViewOrigin()).Length(), 36.0f, 0.01f);
	// The next play is counted from the time of this one: 105 + 10.
	EXPECT_FLOAT_EQ(m_System.RandomSounds()[0].nextPlayTime, 115.0f);
}

// A script's pitch and sound level may be any number: beyond the int range
// they are held to it, for looping and random waves alike.
TEST_F(SoundscapeTest, PitchesAndSoundLevelsBeyondTheIntRangeAreHeldToIt)
{
	// 3e9 lies above the largest int, 2147483647, and -3e9 below the smallest. The random wave
	// mixes the two signs, so pitch and level must be held separately.
	LoadOnly("loud {\n"
		" playlooping { volume 1 wave high.wav pitch 3e9 soundlevel 3e9 position 0 }\n"
		" playlooping { volume 1 wave low.wav pitch -3e9 soundlevel -3e9 position 0 }\n"
		" playrandom { time 10 volume 1 pitch 3e9 soundlevel -3e9 position 0 rndwave { wave far.wav } }\n"
		"}\n");
	audioparams_t params = Params(0);
	params.localBits = 0x1;
	m_System.ApplyAudioParams(params);
	ASSERT_EQ(m_System.LoopingSounds().Count(), 2);
	// The smallest int is written as -kMax - 1 because 2147483648 does not fit an int before the
	// minus sign is applied.
	const int kMax = 2147483647, kMin = -kMax - 1;
	const struct
	{
		int pitch, soundLevel;
	} expected[] = {{kMax, kMax}, {kMin, kMin}};
	for (int i = 0; i < 2; ++i)
	{
		EXPECT_EQ(m_System.LoopingSounds()[i].pitch, expected[i].pitch) << i;
		EXPECT_EQ(m_System.LoopingSounds()[i].soundLevel, expected[i].soundLevel) << i;
	}
	// Positional loops are recorded as played when they start; cleared, the list can hold only the
	// random wave.
	m_Sound.m_Played.clear();
	m_System.TickRandomWaves(105.0f);
	ASSERT_EQ(m_Sound.m_Played.size(), 1u);
	EXPECT_EQ(m_Sound.m_Played[0].m_nPitch, kMax);
	EXPECT_EQ(m_Sound.m_Played[0].m_nLevel, kMin);
}

// A script's nesting multiplies what it plays: a soundscape that plays
// itself three times would play 6,561 copies, eight deep. A switch plays at
// most 64 nested ones, and the wave lists keep their bounds.
TEST_F(SoundscapeTest, NestedPlaysAndTheWaveListsAreBounded)
{
	std::string many = "many {\n";
	// Ten waves more than the list holds, each with its own name so that none can share an entry.
	for (int i = 0; i < C_SoundscapeSystem::MAX_LOOPING_WAVES + 10; ++i)
		many += " playlooping { volume 1 wave w" + std::to_string(i) + ".wav }\n";
	many += "}\n";
	LoadOnly("self { playlooping { volume 1 wave a.wav } playrandom { time 10 volume 1 rndwave { wave b.wav } }\n"
		" playsoundscape { name self } playsoundscape { name self } playsoundscape { name self } }\n" +
			many);
	CSpewCapture spew;
	m_System.ApplyAudioParams(Params(0));
	// The outermost play is not a nested one, hence the 1. Each play adds one looping and one
	// random wave, so both lists have this length.
	const int plays = 1 + C_SoundscapeSystem::MAX_NESTED_PLAYS;
	EXPECT_EQ(m_System.LoopingSounds().Count(), plays);
	EXPECT_EQ(m_System.RandomSounds().Count(), plays);
	const std::string text = spew.Text();
	const std::string refused = "Too many nested soundscapes: self is not played\n";
	ASSERT_NE(text.find(refused), std::string::npos) << text;
	// The first and last occurrence are the same, so there is just one. The text is searched, not
	// compared whole, because other messages may stand in it.
	EXPECT_EQ(text.find(refused), text.rfind(refused)) << "said once a switch";

	spew.Clear();
	m_System.ApplyAudioParams(Params(1));
	EXPECT_EQ(m_System.LoopingSounds().Count(), C_SoundscapeSystem::MAX_LOOPING_WAVES)
		<< "the first soundscape's waves fade out and fill the list";
	// The exact text also shows that the message comes once, though at least ten waves are
	// refused.
	EXPECT_EQ(spew.Text(), "Too many looping waves\n");
}

TEST_F(SoundscapeTest, TheConsoleForcesListsAndStops)
{
	m_System.InitSystem();
	CSpewCapture spew;
	m_System.ForcePlay("nowhere", 36.0f);
	EXPECT_EQ(spew.Text(), "Can't find soundscape nowhere\n");
	// Needs neither an entity nor server parameters. That is why the list printed below still
	// gives -1 as the current soundscape.
	m_System.ForcePlay("second", 36.0f);
	EXPECT_TRUE(m_System.IsForced());
	EXPECT_EQ(m_System.LoopingSounds().Count(), 2);
	spew.Clear();
	m_System.DumpSoundscapeList();
	EXPECT_EQ(spew.Text(), "\n------- CLIENT SOUNDSCAPES -------\n- 0: first\n- 1: second\n- 2: third\n- 3: first\n"
						   "- CURRENT SOUNDSCAPE: -1\n----------------------------------\n\n");
	// With no soundscape to claim them, all loops get a target of 0. They stay in the list, since
	// only a fade step removes them.
	m_System.SwitchToSoundscape(nullptr);
	for (const SoundscapeLoopEntry &entry : m_System.LoopingSounds())
		EXPECT_EQ(entry.currentVolume + entry.targetVolume, 0.0f);
}
} // namespace
