// The sound envelope controller in the client's compilation: ramps on the
// client's clock, sound levels from attenuation, the entity index -1 as no
// entity, and patches saved and restored with their queued
// commands (a patch that was not playing without them; a damaged count
// reads only the commands that are there).
#include "game_shared/sound/soundenvelope.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "client/core/engineinterfaces.h"
#include "client/player/baseplayer.h"
#include "clientsaveimage.h"
#include "fakeengineclient.h"
#include "game_shared/core/gamesystem.h"
#include "game_shared/save/saverestore.h"
#include "game_shared/sound/soundvocabulary.h"
#include "game_shared/util/recipientfilter.h"
#include "host/sound/hostsound.h"
#include "recordingenginesound.h"
#include "spewcapture.h"
#include "testglobals.h"

namespace
{
constexpr char kEnvelopeScripts[] = R"(
"Engine.Hum"
{
	"channel"    "CHAN_STATIC"
	"volume"     "0.5"
	"soundlevel" "SNDLVL_80dB"
	"wave"       "engine/hum.wav"
}
)";

class ClientSoundEnvelopeTest : public testing::Test
{
protected:
	void SetUp() override
	{
		ASSERT_EQ(m_Scripts.LoadScriptText("scripts/test_sounds.txt", kEnvelopeScripts), 1);
		m_pPlayer = new C_BasePlayer;
		m_pPlayer->InitNetworkedEntity(1, 1);
		C_BaseEntity::SetLocalPlayerEntity(m_pPlayer);
		Frame(10.0f); // the controller's clock starts at this test's time
	}
	void TearDown() override
	{
		Controller().ResetAll();
		for (CSoundPatch *patch : m_Patches)
			Controller().DestroyPatch(patch);
		C_BaseEntity::SetLocalPlayerEntity(nullptr);
		m_pPlayer->ReleaseObject();
		for (C_BaseEntity *entity : m_Entities)
			entity->ReleaseObject();
		ProcessDataChangedEvents();
	}
	static CSoundEnvelopeController &Controller() { return CSoundEnvelopeController::Instance(); }
	// A frame at the time: the update, then what it sent.
	std::vector<CRecordingEngineSound::Played> Frame(float time)
	{
		m_Globals->m_flCurTime = time;
		m_Sound.m_Played.clear();
		Controller().UpdateAll();
		return m_Sound.m_Played;
	}
	CSoundPatch *Loop(int entityIndex = 1, float attenuation = 0.8f, const char *name = "engine/loop.wav")
	{
		CLocalPlayerFilter filter;
		CSoundPatch *patch = Controller().CreatePatch(filter, entityIndex, CHAN_STATIC, name, attenuation);
		m_Patches.push_back(patch);
		return patch;
	}

	CScopedTestGlobals m_Globals{gpGlobals, 10.0f, 0, 1};
	CFakeEngineClient m_Engine;
	CRecordingEngineSound m_Sound;
	CHostSoundEmitter m_Scripts;
	CScopedSoundServices<IEngineClient> m_Services{
		engine, &m_Engine, enginesound, &m_Sound, soundemitterbase, &m_Scripts};
	C_BasePlayer *m_pPlayer = nullptr;
	std::vector<CSoundPatch *> m_Patches;
	std::vector<C_BaseEntity *> m_Entities;
};

TEST_F(ClientSoundEnvelopeTest, RampsRunOnTheClientsClockAtTheirRateOrTheLeastRate)
{
	CSoundPatch *patch = Loop();
	Controller().Play(patch, 0.2f, 100.0f);
	ASSERT_EQ(m_Sound.m_Played.size(), 1u);
	EXPECT_EQ(m_Sound.m_Played[0].m_Recipients, std::vector<int>{1});
	EXPECT_EQ(m_Sound.m_Played[0].m_nEntity, 1);
	EXPECT_EQ(m_Sound.m_Played[0].m_nFlags, SND_CHANGE_VOL);
	Frame(10.0f); // the snapped start values go out once

	// 0.2 to 1.0 over 0.5 s: 1.6 a second.
	Controller().ChangeVolume(patch, 1.0f, 0.5f);
	EXPECT_NEAR(Frame(10.25f).at(0).m_flVolume, 0.6f, 1e-5f);
	EXPECT_FLOAT_EQ(Frame(10.5f).at(0).m_flVolume, 1.0f);
	EXPECT_TRUE(Frame(10.6f).empty());

	// 0.01 over 1 s moves at the least rate, 0.1 a second: there after 0.1 s.
	// The client's frame hook runs the update.
	Controller().ChangeVolume(patch, 0.99f, 1.0f);
	auto *hooks = dynamic_cast<IGameSystemPerFrame *>(&Controller());
	ASSERT_NE(hooks, nullptr);
	m_Globals->m_flCurTime = 10.65f;
	m_Sound.m_Played.clear();
	hooks->FrameUpdate(0.05f);
	EXPECT_NEAR(m_Sound.m_Played.at(0).m_flVolume, 0.995f, 1e-5f);
	EXPECT_NEAR(Frame(10.7f).at(0).m_flVolume, 0.99f, 1e-5f);
	Frame(10.75f); // a rounding sliver may take one more frame
	EXPECT_TRUE(Frame(10.8f).empty());
	EXPECT_FLOAT_EQ(Controller().GetVolume(patch), 0.99f);
}

TEST_F(ClientSoundEnvelopeTest, SoundLevelsComeFromTheAttenuationOrTheEntry)
{
	const struct
	{
		float m_flAttenuation;
		const char *m_pName;
		int m_nLevel;
		float m_flVolume;
	} cases[] = {
		{0.8f, "engine/loop.wav", 75, 1.0f},
		{0.0f, "engine/loop.wav", 0, 1.0f},
		{0.8f, "Engine.Hum", 80, 0.5f}, // an entry brings its own level and volume
	};
	for (const auto &c : cases)
	{
		SCOPED_TRACE(c.m_pName);
		CSoundPatch *patch = Loop(1, c.m_flAttenuation, c.m_pName);
		m_Sound.m_Played.clear();
		Controller().Play(patch, 1.0f, 100.0f);
		ASSERT_EQ(m_Sound.m_Played.size(), 1u);
		EXPECT_EQ(m_Sound.m_Played[0].m_nLevel, c.m_nLevel);
		EXPECT_FLOAT_EQ(m_Sound.m_Played[0].m_flVolume, c.m_flVolume);
	}
	EXPECT_STREQ(Controller().GetPatchWaveName(m_Patches[2]), "engine/hum.wav");
}

TEST_F(ClientSoundEnvelopeTest, IndexMinusOneIsNoEntity)
{
	// The world holds slot 0 with serial 0: a patch made for -1 still names
	// no entity (not the world), so its first update drops it.
	auto *world = new C_BaseEntity;
	world->InitNetworkedEntity(0, 0);
	m_Entities.push_back(world);
	CSoundPatch *patch = Loop(-1);
	Controller().Play(patch, 1.0f, 100.0f);
	ASSERT_EQ(m_Sound.m_Played.size(), 1u);
	EXPECT_EQ(m_Sound.m_Played[0].m_nEntity, -1);
	CSpewCapture spew;
	Frame(10.1f);
	EXPECT_EQ(spew.DevText(), "CSoundPatch::Update:  Removing CSoundPatch (engine/loop.wav) with NULL EHandle\n");
	EXPECT_EQ(Controller().PlayingCount(), 0);
}

// Saves the field of one patch pointer and restores it into a fresh field.
CSoundPatch *SaveAndRestore(CSoundPatch *patch, int32 damagedCount = -1)
{
	FieldDesc field = {FIELD_CUSTOM, "m_pLoop", 0, 0, 1, FDESC_SAVE, nullptr, GetSoundPatchSaveRestoreOps(), nullptr,
		nullptr, 0, nullptr, 0, 0.0f};
	CSaveRestoreBuffer *buffer = InitSaveRestoreBuffer(8192);
	{
		CSave save(buffer);
		save.WriteFields("Holder", &patch, nullptr, &field, 1);
	}
	if (damagedCount >= 0)
	{
		// The command count is an unnamed block of its own: a header of size 4
		// and symbol 0, then the integer 2 (the fields' records are named).
		for (int at = 0; at + 8 <= buffer->m_nUsedSize; ++at)
		{
			uint16 header[2];
			int32 value;
			memcpy(header, buffer->m_pBaseData + at, 4);
			memcpy(&value, buffer->m_pBaseData + at + 4, 4);
			if (header[0] == 4 && header[1] == 0 && value == 2)
			{
				memcpy(buffer->m_pBaseData + at + 4, &damagedCount, 4);
				break;
			}
		}
	}
	buffer->m_pCurrentData = buffer->m_pBaseData;
	buffer->m_nUsedSize = 0;
	CSoundPatch *restored = nullptr;
	{
		CRestore restore(buffer);
		EXPECT_TRUE(restore.ReadFields("Holder", &restored, nullptr, &field, 1));
	}
	FreeClientSaveBuffer(buffer);
	return restored;
}

TEST_F(ClientSoundEnvelopeTest, APlayingPatchRestoresWithBothItsCommandsAndAStoppedOneWithout)
{
	CSoundPatch *playing = Loop();
	Controller().Play(playing, 0.5f, 100.0f);
	Controller().QueueCommand(playing, 1.0f, SOUNDCTRL_CHANGE_VOLUME, 0.0f, 1.0f);
	Controller().QueueCommand(playing, 2.0f, SOUNDCTRL_CHANGE_PITCH, 0.0f, 120.0f);
	CSoundPatch *stopped = Loop();
	Controller().QueueCommand(stopped, 1.0f, SOUNDCTRL_CHANGE_VOLUME, 0.0f, 0.5f);
	Controller().QueueCommand(stopped, 1.0f, SOUNDCTRL_CHANGE_PITCH, 0.0f, 80.0f);
	ASSERT_EQ(Controller().QueuedCount(), 4);

	CSoundPatch *restoredPlaying = SaveAndRestore(playing);
	CSoundPatch *restoredStopped = SaveAndRestore(stopped);
	ASSERT_NE(restoredPlaying, nullptr);
	ASSERT_NE(restoredStopped, nullptr);
	m_Patches.push_back(restoredPlaying);
	m_Patches.push_back(restoredStopped);
	EXPECT_EQ(Controller().QueuedCount(), 6);  // the playing copy's two only
	EXPECT_EQ(Controller().PlayingCount(), 2); // the original and its copy
	EXPECT_FLOAT_EQ(Controller().GetVolume(restoredPlaying), 0.5f);

	// Without the originals, the copy's commands run on their times (this
	// save has no entity table: the copy's entity handle is lost, so it also
	// leaves the playing list with the "NULL EHandle" warning).
	Controller().DestroyPatch(playing);
	Controller().DestroyPatch(stopped);
	std::erase(m_Patches, playing);
	std::erase(m_Patches, stopped);
	EXPECT_EQ(Controller().QueuedCount(), 2);
	CSpewCapture spew;
	Frame(10.9f);
	EXPECT_FLOAT_EQ(Controller().GetVolume(restoredPlaying), 0.5f);
	Frame(11.0f);
	EXPECT_FLOAT_EQ(Controller().GetVolume(restoredPlaying), 1.0f);
	Frame(12.0f);
	EXPECT_FLOAT_EQ(Controller().GetPitch(restoredPlaying), 120.0f);
	EXPECT_EQ(Controller().QueuedCount(), 0);
}

TEST_F(ClientSoundEnvelopeTest, ADamagedCommandCountReadsOnlyTheCommandsThatAreThere)
{
	CSoundPatch *patch = Loop();
	Controller().Play(patch, 0.5f, 100.0f);
	Controller().QueueCommand(patch, 1.0f, SOUNDCTRL_CHANGE_VOLUME, 0.0f, 1.0f);
	Controller().QueueCommand(patch, 2.0f, SOUNDCTRL_CHANGE_VOLUME, 0.0f, 0.8f);
	CSpewCapture spew;
	CSoundPatch *restored = SaveAndRestore(patch, 1000000);
	ASSERT_NE(restored, nullptr);
	m_Patches.push_back(restored);
	EXPECT_EQ(Controller().QueuedCount(), 4); // its two, and the copy's two
	// The block after the last command is not a command: reported, and the
	// reading stops there.
	EXPECT_NE(spew.Text().find("Expected SoundCommand_t found"), std::string::npos);
}
} // namespace

namespace
{
TEST_F(ClientSoundEnvelopeTest, ADestroyCommandReadBackStopsThePatchAndLeavesItToTheFieldsOwner)
{
	CSoundPatch *patch = Loop();
	Controller().Play(patch, 1.0f, 100.0f);
	Controller().FadeOut(patch, 1.0f, true); // a destroy command due at 11.0
	CSoundPatch *restored = SaveAndRestore(patch);
	ASSERT_NE(restored, nullptr);
	Controller().DestroyPatch(patch);
	std::erase(m_Patches, patch);
	const int live = CSoundEnvelopeController::LivePatchCount();
	EXPECT_EQ(Controller().QueuedCount(), 1);

	CSpewCapture spew;
	Frame(11.5f);
	EXPECT_EQ(Controller().QueuedCount(), 0);
	EXPECT_EQ(CSoundEnvelopeController::LivePatchCount(), live); // stopped, not freed
	Controller().DestroyPatch(restored); // the field's owner frees it
	EXPECT_EQ(CSoundEnvelopeController::LivePatchCount(), live - 1);
}
} // namespace
