// Soundscapes: the names read from the manifest and its files, the debug
// listing, two entity updates a frame, and trigger soundscapes handing a
// player from one room's soundscape to the next and back.
#include <gtest/gtest.h>

#include "entitytest.h"
#include "memoryfilesystem.h"
#include "recordingoverlay.h"
#include "server/core/engineinterfaces.h"
#include "server/effects/soundscape.h"
#include "server/player/baseplayer.h"
#include "spewcapture.h"
#include "tier1/appsystems.h"

#include <utility>

namespace
{
// Puts an in-memory file system in place of the global one, so the soundscape system reads just
// the files a test adds. A test that needs names calls Manifest and then Init, before it makes
// entities that look their soundscape up.
class SoundscapeTest : public EntityTest<>
{
protected:
	void SetUp() override
	{
		// The clock stands away from 0, so an update time taken from it cannot be confused with
		// the 0 that the update-order test writes back.
		m_Engine.Globals().m_flCurTime = 10.0f;
		m_pSavedFiles = g_pFullFileSystem;
		g_pFullFileSystem = &m_Files;
	}
	void TearDown() override
	{
		// The entities go first, while the soundscape system is still up. The real file system
		// comes back last, but before the fixture and its m_Files are destroyed, so the global
		// pointer is never left on a dead object.
		EntityTest::TearDown();
		Soundscapes().ShutdownSystem();
		g_pFullFileSystem = m_pSavedFiles;
	}
	void Manifest()
	{
		// The "junk" key is there to raise the manifest warning, and "Empty" to be passed over.
		// That leaves Room.A with index 0 and Room.B with index 1, the numbers the tests expect.
		m_Files.AddFile("scripts/soundscapes_manifest.txt",
			"\"soundscapes_manifest\" { \"file\" \"scripts/soundscapes_a.txt\" \"junk\" \"x.txt\" }");
		m_Files.AddFile("scripts/soundscapes_a.txt",
			"\"Room.A\" { \"dsp\" \"1\" }\n\"Room.B\" { \"dsp\" \"2\" }\n\"Empty\" { }\n");
	}
	CEnvSoundscape *Scape(const char *name, const char *soundscape, const Vector &origin)
	{
		// Makes the triggerable class, though it is handed back as its base, because a
		// trigger_soundscape looks for that kind. The key and the origin are set before the spawn,
		// as a map's keys would be.
		auto *scape = Make<CEnvSoundscapeTriggerable>("env_soundscape_triggerable", name);
		scape->ApplyKeyValue("soundscape", soundscape);
		scape->SetAbsoluteOrigin(origin);
		scape->SpawnEntity();
		return scape;
	}
	CTriggerSoundscape *Trigger(const char *soundscape)
	{
		auto *trigger = Make<CTriggerSoundscape>("trigger_soundscape");
		// The name is that of a soundscape entity, such as "scape_a", and not of a soundscape,
		// such as "Room.A". The tests make that entity first, so it is there to be found when the
		// trigger is activated.
		trigger->m_SoundscapeName = MakePooledString(soundscape);
		trigger->ActivateOnLevelStart();
		return trigger;
	}

	CMemoryFileSystem m_Files;
	IFileSystem *m_pSavedFiles = nullptr;
};
} // namespace

TEST_F(SoundscapeTest, NamesComeFromTheManifestsFiles)
{
	Manifest();
	{
		// The inner block ends this capture before the listing is captured further down, so each
		// text is compared alone.
		CSpewCapture spew;
		ASSERT_TRUE(Soundscapes().Init());
		EXPECT_EQ(spew.Text(),
			"CSoundscapeSystem::Init:  Manifest 'scripts/soundscapes_manifest.txt' with bogus file type 'junk', "
			"expecting 'file'\n");
	}
	EXPECT_EQ(Soundscapes().SoundscapeCount(), 2) << "a section without keys is no soundscape";
	// The lookup ignores case, and an index is the soundscape's place in the order read. A name
	// that is not known gives -1.
	EXPECT_EQ(Soundscapes().GetSoundscapeIndex("room.b"), 1);
	EXPECT_EQ(Soundscapes().GetSoundscapeIndex("Empty"), -1);

	CEnvSoundscape *scape = Scape("scape_b", "Room.B", Vector(1, 2, 3));
	EXPECT_EQ(scape->m_soundscapeIndex, 1);
	CSpewCapture listing;
	Soundscapes().PrintDebugInfo();
	EXPECT_EQ(listing.Text(), "\n------- SERVER SOUNDSCAPES -------\n- 0: Room.A\n- 1: Room.B\n"
							  "-------- SOUNDSCAPE ENTITIES -----\n- 0: Room.B x:1.0000 y:2.0000 z:3.0000\n"
							  "----------------------------------\n\n");
}

TEST_F(SoundscapeTest, AMissingManifestLeavesNoSoundscapes)
{
	CSpewCapture spew;
	// Manifest was not called, so the file system is empty; Init still answers true and the count
	// stays 0.
	EXPECT_TRUE(Soundscapes().Init()) << "not fatal";
	EXPECT_EQ(spew.Text(SPEW_WARNING), "Unable to load manifest file 'scripts/soundscapes_manifest.txt'\n");
	EXPECT_EQ(Soundscapes().SoundscapeCount(), 0);
}

TEST_F(SoundscapeTest, TwoEntitiesAreUpdatedAFrameInListOrder)
{
	Manifest();
	Soundscapes().Init();
	std::vector<CEnvSoundscape *> scapes;
	for (int i = 0; i < 5; ++i)
		scapes.push_back(Scape(nullptr, "Room.A", Vector(0, 0, 0)));
	// Gives the entities updated since the last call and sets their times back to 0, so each frame
	// is judged by itself.
	auto updated = [&]() {
		std::vector<int> found;
		for (int i = 0; i < 5; ++i)
		{
			if (scapes[i]->m_flNextUpdatePlayersInPVS != 0.0f)
				found.push_back(i);
			scapes[i]->m_flNextUpdatePlayersInPVS = 0.0f;
		}
		return found;
	};
	Soundscapes().FrameUpdatePostEntityThink();
	// The round starts at entity 1, not 0, and wraps after 4. With five entities and two updates a
	// frame, entity 0 has its first turn in the third frame, followed by entity 1 again.
	EXPECT_EQ(updated(), (std::vector<int>{1, 2}));
	Soundscapes().FrameUpdatePostEntityThink();
	EXPECT_EQ(updated(), (std::vector<int>{3, 4}));
	Soundscapes().FrameUpdatePostEntityThink();
	EXPECT_EQ(updated(), (std::vector<int>{0, 1}));
}

TEST_F(SoundscapeTest, WithoutARadiusNoPlayerIsInRange)
{
	Manifest();
	Soundscapes().Init();
	m_Context.ReserveEdict(1);
	CBasePlayer *player = Make<CBasePlayer>("player");
	struct Case
	{
		const char *radius;
		float distance;
		bool inRange;
	};
	// An entity without a radius key reaches nobody, not even a player at its origin. A radius of
	// 100 takes in 50 but not 150, and -1 has no limit.
	const Case cases[] = {
		{nullptr, 0.0f, false}, {nullptr, 10.0f, false}, {"100", 50.0f, true}, {"100", 150.0f, false},
		{"-1", 5000.0f, true},
	};
	for (const Case &c : cases)
	{
		CEnvSoundscape *scape = Scape(nullptr, "Room.A", Vector(0, 0, 0));
		if (c.radius)
			scape->ApplyKeyValue("radius", c.radius);
		player->SetAbsoluteOrigin(Vector(c.distance, 0, 0));
		EXPECT_EQ(scape->InRangeOfPlayer(player), c.inRange) << (c.radius ? c.radius : "none") << " " << c.distance;
	}
}

TEST_F(SoundscapeTest, LeavingTheLatestTriggerReturnsToTheOneBefore)
{
	Manifest();
	Soundscapes().Init();
	m_Context.ReserveEdict(1);
	CBasePlayer *alice = Make<CBasePlayer>("player");
	CEnvSoundscape *a = Scape("scape_a", "Room.A", Vector(0, 0, 0));
	CEnvSoundscape *b = Scape("scape_b", "Room.B", Vector(100, 0, 0));
	CTriggerSoundscape *roomA = Trigger("scape_a");
	CTriggerSoundscape *roomB = Trigger("scape_b");
	// A reference, so each check below reads what the last touch wrote.
	audioparams_t &audio = alice->m_Local.m_audio;
	auto active = [&]() { return CHandle<CBaseEntity>(audio.ent).Get(); };

	roomA->TouchBegins(alice);
	EXPECT_EQ(active(), a);
	EXPECT_EQ(audio.soundscapeIndex, 0);
	// She enters B without having left A, so both triggers hold her and the later one decides.
	// Leaving B must then find A again without a new touch.
	roomB->TouchBegins(alice);
	EXPECT_EQ(active(), b);
	EXPECT_EQ(audio.soundscapeIndex, 1);
	roomB->TouchEnds(alice);
	EXPECT_EQ(active(), a) << "back to the room still around her";
	EXPECT_EQ(audio.soundscapeIndex, 0);
	roomA->TouchEnds(alice);
	EXPECT_EQ(active(), nullptr) << "no trigger left: the next update may take over";
}

TEST_F(SoundscapeTest, TheBoxBitsDrawALineToTheHostWhoHearsIt)
{
	m_Engine.Globals().m_nMaxClients = 1;
	m_Context.ReserveEdict(1);
	CBasePlayer *host = Make<CBasePlayer>("player");
	host->SetAbsoluteOrigin(Vector(50, 0, 0));
	CEnvSoundscape *heard = Scape("heard", "Room.A", Vector(0, 0, 0));
	CEnvSoundscape *other = Scape("other", "Room.B", Vector(100, 0, 0));
	host->m_Local.m_audio.ent = heard->GetEntityHandle();
	CRecordingOverlay overlay;
	// The recorder is a local object, so the global pointer has to be put back before the test
	// returns. The checks in between are EXPECTs, which do not return early and skip that step.
	IDebugOverlay *saved = std::exchange(debugoverlay, &overlay);
	for (const int bits : {OVERLAY_BBOX_BIT, OVERLAY_PIVOT_BIT, OVERLAY_ABSBOX_BIT, OVERLAY_NAME_BIT})
	{
		for (CEnvSoundscape *scape : {heard, other})
		{
			overlay.m_Lines.clear();
			scape->m_debugOverlays = bits;
			scape->DrawDebugShapes();
			// Looks for at least one magenta line from the entity's origin to the host's centre;
			// other lines in the drawing are ignored.
			bool magenta = false;
			for (const CRecordingOverlay::Line &line : overlay.m_Lines)
				magenta = magenta || (line.r == 255 && line.g == 0 && line.b == 255 && line.from == scape->CurrentAbsOrigin() &&
									  line.to == host->GetWorldCentre());
			// Of the eight combinations three must have the line: the entity the host hears, with
			// either box bit or the pivot bit. The name bit alone draws none, and the other entity
			// never has one.
			EXPECT_EQ(magenta, scape == heard && bits != OVERLAY_NAME_BIT) << bits << " " << scape->GetEntityName();
			scape->m_debugOverlays = 0;
		}
	}
	debugoverlay = saved;
}

TEST_F(SoundscapeTest, TheTriggerableHasItsOwnEmptyDescription)
{
	CEnvSoundscape *scape = Scape("heard", "Room.A", Vector(0, 0, 0));
	// The derived class has a map of its own with no fields, chained to the base's map. A lookup
	// that walks baseMap still reaches the CEnvSoundscape fields.
	const DataDescMap *map = scape->GetDataDescription();
	EXPECT_STREQ(map->className, "CEnvSoundscapeTriggerable");
	EXPECT_EQ(map->fieldCount, 0);
	ASSERT_NE(map->baseMap, nullptr);
	EXPECT_STREQ(map->baseMap->className, "CEnvSoundscape");
}
