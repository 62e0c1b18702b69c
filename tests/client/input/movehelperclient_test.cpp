// The client's move helper: one touch per entity within a step, movement
// sounds to the local player only and never again on a repeated
// prediction, the numbered console lines and the world test.
#include "client/input/movehelperclient.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "client/core/engineinterfaces.h"
#include "client/input/prediction.h"
#include "client/player/baseplayer.h"
#include "engine/ienginesound.h"
#include "engine/irecipientfilter.h"
#include "engine/isoundemittersystem.h"
#include "fakeengineclient.h"
#include "game_shared/sound/soundvocabulary.h"
#include "game_shared/util/predictionsystem.h"

namespace
{
// A sound-script service with one entry, "Player.Step" (wave
// "player/step1.wav", level 70, pitch 98).
class CScriptService final : public ISoundEmitterSystem
{
public:
	bool Connect(InterfaceFactory) override { return true; }
	// Index 0 stands for the one entry and -1 for an unknown name, in step with IsValidIndex.
	int GetSoundIndex(const char *name) override { return std::string(name) == "Player.Step" ? 0 : -1; }
	bool IsValidIndex(int index) override { return index == 0; }
	int GetWaveCount(int index) override { return index == 0 ? 1 : 0; }
	const char *GetWaveName(int index, int) override { return index == 0 ? "player/step1.wav" : ""; }
	bool GetParametersForSound(const char *name, SoundScriptParams &params, int) override
	{
		// An unknown name fails and leaves params untouched.
		if (std::string(name) != "Player.Step")
			return false;
		params.m_nChannel = 2;
		params.m_flVolume = 0.9f;
		params.m_nSoundLevel = 70;
		params.m_nPitch = 98;
		snprintf(params.m_szSoundName, sizeof(params.m_szSoundName), "player/step1.wav");
		return true;
	}
	bool GetParametersForSoundEx(const char *name, int &, SoundScriptParams &params, int gender, bool) override
	{
		// The index argument is not filled in; the lookup goes by name alone.
		return GetParametersForSound(name, params, gender);
	}
};

// The engine's client sound: keeps what it was asked to play and precache.
class CRecordingSound final : public IEngineSound
{
public:
	// One sound as the engine was asked to play it. The wave and the recipients are copied, so a
	// record stays valid after the caller's filter and strings are gone.
	struct Played
	{
		std::vector<int> m_Recipients;
		int m_nEntity, m_nChannel;
		std::string m_Wave;
		float m_flVolume;
		int m_nLevel, m_nFlags, m_nPitch;
		Vector m_Origin;
	};
	bool PrecacheSound(const char *wave, bool) override
	{
		// Kept so that a test can show that nothing was precached.
		m_Precached.push_back(wave);
		return true;
	}
	bool IsSoundPrecached(const char *) override { return true; }
	// A sound for nobody is not heard: it is not kept.
	void EmitSound(IRecipientFilter &filter, int entityIndex, int channel, const char *wave, float volume,
		int soundLevel, int flags, int pitch, const Vector *origin, const Vector *, CUtlVector<Vector> *, bool, float,
		int) override
	{
		if (filter.RecipientCount() == 0)
			return;
		// A missing origin is recorded as (0, 0, 0), so a record cannot tell the two apart.
		Played played{{}, entityIndex, channel, wave, volume, soundLevel, flags, pitch,
			origin ? *origin : Vector(0.0f, 0.0f, 0.0f)};
		for (int i = 0; i < filter.RecipientCount(); ++i)
			played.m_Recipients.push_back(filter.RecipientAt(i));
		m_Played.push_back(played);
	}
	std::vector<Played> m_Played;
	std::vector<std::string> m_Precached;
};

// Puts the fake engine, sound and script services into the client's globals for one test and
// restores the earlier ones afterwards. The move helper and the prediction object are shared
// between tests, so their state is reset here as well.
class MoveHelperClientTest : public testing::Test
{
protected:
	void SetUp() override
	{
		m_pEngineBefore = engine;
		m_pSoundBefore = enginesound;
		m_pScriptsBefore = soundemitterbase;
		engine = &m_Engine;
		enginesound = &m_Sound;
		soundemitterbase = &m_Scripts;
		m_pHelper = GetClientMoveHelper();
		// A touch left by an earlier test would make the first RecordTouch of the same entity
		// return false.
		m_pHelper->ClearTouches();
	}
	void TearDown() override
	{
		// The entities are released while the fakes are still installed; the real interfaces come
		// back last.
		for (C_BaseEntity *entity : m_Entities)
			entity->ReleaseObject();
		ProcessDataChangedEvents();
		// The local player was one of the entities just released, so the pointer must not outlive
		// it.
		C_BaseEntity::SetLocalPlayerEntity(nullptr);
		// Undoes PredictAgain. Left set, these flags would silence the sounds of the next test.
		prediction->SetPredicting(false);
		prediction->SetFirstPredictionOfCommand(false);
		IPredictionSystem::SuppressEventsForAll(false);
		engine = m_pEngineBefore;
		enginesound = m_pSoundBefore;
		soundemitterbase = m_pScriptsBefore;
	}
	// Creates a player in the given entity slot. TearDown releases it through m_Entities, so a
	// test must not release it itself.
	C_BasePlayer *Player(int index, bool local)
	{
		C_BasePlayer *player = new C_BasePlayer;
		player->InitNetworkedEntity(index, 1);
		m_Entities.push_back(player);
		if (local)
			C_BaseEntity::SetLocalPlayerEntity(player);
		return player;
	}
	// A repeated prediction of a command, as prediction runs it.
	static void PredictAgain()
	{
		// The three settings belong together: a pass is running, this command has run before, and
		// events are suppressed.
		prediction->SetPredicting(true);
		prediction->SetFirstPredictionOfCommand(false);
		IPredictionSystem::SuppressEventsForAll(true);
	}

	CFakeEngineClient m_Engine;
	CRecordingSound m_Sound;
	CScriptService m_Scripts;
	// Not owned: the helper outlives the test.
	CMoveHelperClient *m_pHelper = nullptr;
	std::vector<C_BaseEntity *> m_Entities;

private:
	IEngineClient *m_pEngineBefore = nullptr;
	IEngineSound *m_pSoundBefore = nullptr;
	ISoundEmitterSystem *m_pScriptsBefore = nullptr;
};

TEST_F(MoveHelperClientTest, IsTheLibrarysMoveHelper)
{
	// The shared movement code reaches the helper through IMoveHelper, so both ways must lead to
	// the same object.
	EXPECT_EQ(IMoveHelper::GetSingleton(), m_pHelper);
	// An unknown entity's name is an empty string, not null, so callers can print it.
	EXPECT_STREQ(m_pHelper->EntityName(CBaseHandle(0, 1)), "");
	EXPECT_TRUE(m_pHelper->ApplyFallDamage());
}

TEST_F(MoveHelperClientTest, KeepsOneTouchPerEntityWithinAStep)
{
	C_BasePlayer *wall = Player(5, false);
	CTraceResult hitWall{};
	// The trace holds the entity under the type name shared with the server, hence the cast. In
	// this test the pointer serves only to tell one entity from another.
	hitWall.m_pEnt = reinterpret_cast<CBaseEntity *>(wall);
	// Zeroed, so its entity is null. Null counts as an entity of its own: the first such touch is
	// kept and the second refused.
	CTraceResult hitNothing{};
	const Vector velocity(1.0f, 2.0f, 3.0f);
	EXPECT_TRUE(m_pHelper->RecordTouch(hitWall, velocity));
	EXPECT_FALSE(m_pHelper->RecordTouch(hitWall, velocity));
	EXPECT_TRUE(m_pHelper->RecordTouch(hitNothing, velocity));
	EXPECT_FALSE(m_pHelper->RecordTouch(hitNothing, velocity));
	// Four calls, two entities: the wall and nothing.
	EXPECT_EQ(m_pHelper->TouchCount(), 2);
	m_pHelper->ClearTouches();
	EXPECT_EQ(m_pHelper->TouchCount(), 0);
	EXPECT_TRUE(m_pHelper->RecordTouch(hitWall, velocity));
}

TEST_F(MoveHelperClientTest, SoundsGoToTheLocalPlayerOnly)
{
	Player(1, true);
	// A second player who is not local and must not appear among the recipients.
	Player(2, false);
	const Vector origin(10.0f, 20.0f, 30.0f);
	m_pHelper->PlaySoundScript(origin, "Player.Step");
	m_pHelper->PlaySample(origin, 3, "player/jump.wav", 0.5f, 80, 0x4, 105);
	// The checks below index both records, so the test stops here if one is missing.
	ASSERT_EQ(m_Sound.m_Played.size(), 2u);
	const CRecordingSound::Played &script = m_Sound.m_Played[0];
	EXPECT_EQ(script.m_Recipients, std::vector<int>{1});
	// The sound is not tied to an entity, though the local player is entity 1; the origin says
	// where it plays.
	EXPECT_EQ(script.m_nEntity, -1);
	EXPECT_EQ(script.m_Wave, "player/step1.wav");
	// Channel 2 and level 70 come from the script entry, while the sample below brings its own
	// values in the call.
	EXPECT_EQ(script.m_nChannel, 2);
	EXPECT_EQ(script.m_nLevel, 70);
	EXPECT_EQ(script.m_Origin, origin);
	const CRecordingSound::Played &sample = m_Sound.m_Played[1];
	EXPECT_EQ(sample.m_Recipients, std::vector<int>{1});
	EXPECT_EQ(sample.m_nEntity, -1);
	EXPECT_EQ(sample.m_Wave, "player/jump.wav");
	EXPECT_EQ(sample.m_nChannel, 3);
	EXPECT_FLOAT_EQ(sample.m_flVolume, 0.5f);
	EXPECT_EQ(sample.m_nLevel, 80);
	EXPECT_EQ(sample.m_nFlags, 0); // the flags are not passed on
	EXPECT_EQ(sample.m_nPitch, 105);
	EXPECT_TRUE(m_Sound.m_Precached.empty()); // the client loads nothing

	// Without a name, a sample or a known script: nothing.
	m_pHelper->PlaySoundScript(origin, nullptr);
	m_pHelper->PlaySoundScript(origin, "");
	m_pHelper->PlaySoundScript(origin, "No.Such.Sound");
	m_pHelper->PlaySample(origin, 3, nullptr, 1.0f, 75, 0, 100);
	m_pHelper->PlaySample(origin, 3, "", 1.0f, 75, 0, 100);
	// None of the five calls above added a record, so the two sounds from before are still all
	// there is.
	EXPECT_EQ(m_Sound.m_Played.size(), 2u);
}

TEST_F(MoveHelperClientTest, ARepeatedPredictionPlaysNoMovementSound)
{
	Player(1, true);
	const Vector origin(1.0f, 1.0f, 1.0f);
	// The first run of a command is the one that may be heard.
	prediction->SetPredicting(true);
	prediction->SetFirstPredictionOfCommand(true);
	m_pHelper->PlayStepSound(1, origin, "Player.Step", 0.2f);
	m_pHelper->PlaySoundScript(origin, "Player.Step");
	ASSERT_EQ(m_Sound.m_Played.size(), 2u);
	const CRecordingSound::Played &step = m_Sound.m_Played[0];
	EXPECT_EQ(step.m_Recipients, std::vector<int>{1});
	EXPECT_EQ(step.m_nEntity, 1);
	EXPECT_EQ(step.m_nChannel, CHAN_BODY);
	// The step takes its volume from the call, 0.2 and not the script's 0.9, and plays on the body
	// channel of entity 1. Level 70 and pitch 98 still come from the script.
	EXPECT_FLOAT_EQ(step.m_flVolume, 0.2f);
	EXPECT_EQ(step.m_nLevel, 70);
	EXPECT_EQ(step.m_nPitch, 98);

	PredictAgain();
	m_pHelper->PlayStepSound(1, origin, "Player.Step", 0.2f);
	m_pHelper->PlaySoundScript(origin, "Player.Step");
	m_pHelper->PlaySample(origin, 3, "player/jump.wav", 0.5f, 80, 0, 100);
	// The recorder drops a sound without recipients, so an unchanged count means that the helper
	// either made no call or addressed nobody.
	EXPECT_EQ(m_Sound.m_Played.size(), 2u);
}

TEST_F(MoveHelperClientTest, PrintsOnTheNumberedLine)
{
	// The text is a printf format: "%s" must be filled in before the line reaches the engine, and
	// the 3 must arrive as the line number.
	m_pHelper->PrintLine(3, "PM  Got a velocity too high on %s", "X");
	ASSERT_EQ(m_Engine.m_NotifyLines.size(), 1u);
	EXPECT_EQ(m_Engine.m_NotifyLines[0].first, 3);
	EXPECT_EQ(m_Engine.m_NotifyLines[0].second, "PM  Got a velocity too high on X");
}

TEST_F(MoveHelperClientTest, TheWorldIsSlotZeroOrWithoutItTheInvalidHandle)
{
	// With no entity in slot 0 the invalid handle stands for the world, and a handle that merely
	// names slot 0 does not.
	EXPECT_TRUE(m_pHelper->IsWorld(CBaseHandle()));
	EXPECT_FALSE(m_pHelper->IsWorld(CBaseHandle(0, 1)));

	// Once slot 0 is filled the answer turns round: only the handle of that entity is the world,
	// and the invalid one no longer is.
	C_BasePlayer *world = Player(0, false);
	const CBaseHandle handle = world->GetRefEHandle();
	EXPECT_TRUE(m_pHelper->IsWorld(handle));
	EXPECT_FALSE(m_pHelper->IsWorld(CBaseHandle()));
	// The same slot with another serial number means a different entity, so the slot alone is not
	// enough.
	EXPECT_FALSE(m_pHelper->IsWorld(CBaseHandle(0, handle.GetSerialNumber() + 1)));
	EXPECT_FALSE(m_pHelper->IsWorld(Player(4, false)->GetRefEHandle()));
}
} // namespace
