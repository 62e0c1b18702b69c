// The client temp-entity system: the guard that lets a predicted temp
// entity play on the first prediction of a command only and never without
// a recipient, and the replay of the tools' "TempEntity" records.
#include "client/effects/tempentssystem.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "client/core/cliententitylist.h"
#include "client/core/clienttools.h"
#include "client/core/entity/baseentity.h"
#include "client/effects/clienteffects.h"
#include "client/effects/tempentreplay.h"
#include "client/player/baseplayer.h"
#include "game_shared/util/effectparams.h"
#include "game_shared/util/predictionsystem.h"
#include "game_shared/util/recipientfilter.h"
#include "recordingclienttools.h"
#include "tier1/keyvalues.h"

namespace
{
// Shared by the tests below and never reset by the callback, so each test that counts plays sets
// it to 0 first.
int s_nSystemPlays = 0;
int32 s_hLastEntity = 0;
void PlayPredictedTestEffect(const CEffectParams &params)
{
	++s_nSystemPlays;
	s_hLastEntity = params.m_hEntity;
}
// Registering at static initialisation makes the name known before any test runs. The lookup
// ignores letter case: the last test plays it as "zyrtest_PREDICTED".
ClientEffectRegistration s_PredictedTestEffect("ZyrTest_Predicted", PlayPredictedTestEffect);

// The local player for a test's scope.
struct CLocalPlayerScope
{
	CLocalPlayerScope()
	{
		m_pPlayer = new C_BasePlayer;
		// Slot 1, serial 1. The player gets its place in the entity list before it is made the
		// local one.
		m_pPlayer->InitNetworkedEntity(1, 1);
		C_BaseEntity::SetLocalPlayerEntity(m_pPlayer);
	}
	~CLocalPlayerScope()
	{
		// The local player pointer is cleared before the release, so it never points at a released
		// entity.
		C_BaseEntity::SetLocalPlayerEntity(nullptr);
		m_pPlayer->ReleaseObject();
	}
	C_BasePlayer *m_pPlayer;
};

// Counts only the temp-entity records, because entities made during a test write messages of their
// own.
size_t TempEntityRecords(const CRecordingClientTools &tools)
{
	size_t count = 0;
	// Searching backwards from position 0 can match only at the start of the line, so the
	// comparison adds 1 for a line with this prefix and 0 for any other.
	for (const std::string &line : tools.Messages())
		count += line.rfind("0 TempEntity ", 0) == 0;
	return count;
}

void PlayPredicted(int flags = 0)
{
	CEffectParams params;
	params.m_fFlags = flags;
	// The filter is built anew for each call, so whether it has a recipient depends on the local
	// player at that moment.
	C_RecipientFilter filter;
	filter.AddEveryPlayer();
	g_pTempEntsSystem->DispatchEffect(filter, 5.0f, params.m_vOrigin, "ZyrTest_Predicted", params);
}
} // namespace

// One effect goes through each state of the guard in turn; the running play count reads 0, 1, 1,
// 1, 2. The steps build on each other and can't be reordered without changing the expected
// numbers.
TEST(ClientTempEntsSystem, APredictedTempEntityPlaysOnTheFirstPredictionOnlyAndNeverWithoutARecipient)
{
	CRecordingClientTools tools;
	s_nSystemPlays = 0;
	PlayPredicted();
	EXPECT_EQ(s_nSystemPlays, 0) << "no local player: the filter is empty";
	EXPECT_EQ(TempEntityRecords(tools), 0u);

	CLocalPlayerScope local;
	PlayPredicted();
	EXPECT_EQ(s_nSystemPlays, 1) << "the first prediction, at once: the delay is ignored";
	// This must stop the test on failure, since back() on an empty message list is undefined.
	ASSERT_EQ(TempEntityRecords(tools), 1u);
	EXPECT_NE(tools.Messages().back().find(" te=2 name=TE_DispatchEffect ZyrTest_Predicted "), std::string::npos)
		<< tools.Messages().back();

	// Suppression is global, so it is lifted before the check and can't leak into the next step.
	IPredictionSystem::SuppressEventsForAll(true);
	PlayPredicted();
	IPredictionSystem::SuppressEventsForAll(false);
	EXPECT_EQ(s_nSystemPlays, 1) << "re-predicted";

	// Suppression is off again and there is a recipient, so the depth alone has to stop this play.
	// The global system outlives the test, hence the return to 0.
	g_TempEntsSystem.m_nFilteringSuspended = 1;
	PlayPredicted();
	g_TempEntsSystem.m_nFilteringSuspended = 0;
	EXPECT_EQ(s_nSystemPlays, 1) << "filtering depth above 0";

	// Drops the record of the first play, so that the count below covers the flagged play alone.
	tools.Clear();
	PlayPredicted(static_cast<int>(0x80000000u));
	EXPECT_EQ(s_nSystemPlays, 2);
	EXPECT_EQ(TempEntityRecords(tools), 0u) << "flag 0x80000000 plays unrecorded";
	ClearRecordedClientEffects();
}

namespace
{
// The kinds read by the system itself reach these slots; each notes what
// it was given and whether the guard would have stopped it.
class CReplayProbe final : public C_TempEntsSystem
{
public:
	// The angles are packed into a Vector so that one Played layout serves all five kinds.
	void MuzzleFlash(IRecipientFilter &filter, float delay, const Vector &origin, const QAngle &angles, float scale,
		int type) override
	{
		Note(filter, "MuzzleFlash", origin, Vector(angles.x, angles.y, angles.z), scale, type);
	}
	void ArmorRicochet(IRecipientFilter &filter, float, const Vector *position, const Vector *direction) override
	{
		Note(filter, "ArmorRicochet", *position, *direction, 0.0f, 0);
	}
	void MetalSparks(IRecipientFilter &filter, float, const Vector *position, const Vector *direction) override
	{
		Note(filter, "MetalSparks", *position, *direction, 0.0f, 0);
	}
	void Smoke(IRecipientFilter &filter, float, const Vector *position, int modelIndex, float scale,
		int frameRate) override
	{
		// The model index travels in the x of the second vector, and the frame rate in the integer
		// slot.
		Note(filter, "Smoke", *position, Vector(static_cast<float>(modelIndex), 0, 0), scale, frameRate);
	}
	void Sparks(IRecipientFilter &filter, float, const Vector *position, int magnitude, int trailLength,
		const Vector *direction) override
	{
		// The integer magnitude is kept in the float slot: 4 in the record is checked as 4.0
		// below.
		Note(filter, "Sparks", *position, *direction, static_cast<float>(magnitude), trailLength);
	}

	struct Played
	{
		std::string m_Name;
		Vector m_First, m_Second;
		float m_flValue;
		int m_nValue;
		bool m_bGuarded;
	};
	std::vector<Played> m_Played;

private:
	void Note(IRecipientFilter &filter, const char *name, const Vector &first, const Vector &second, float value,
		int integer)
	{
		// The guard has to be asked here, while the replay is still running; once
		// TriggerTempEntity has returned, it would answer for the normal state instead.
		m_Played.push_back({name, first, second, value, integer, SuppressTempEntity(filter)});
	}
};

// One record holds the keys of several kinds, and each replay picks out its own. The caller owns
// the result and must call Destroy on it.
KeyValues *Record(int kind)
{
	KeyValues *record = new KeyValues("TempEntity");
	record->WriteInt("te", kind);
	record->WriteFloat("originx", 1.0f);
	record->WriteFloat("originy", 2.0f);
	record->WriteFloat("originz", 3.0f);
	record->WriteFloat("directionx", 0.0f);
	record->WriteFloat("directiony", 0.0f);
	record->WriteFloat("directionz", 1.0f);
	// Only the y angle is written; the missing x and z read as 0, which gives the expected (0, 90,
	// 0).
	record->WriteFloat("anglesy", 90.0f);
	record->WriteFloat("scale", 2.5f);
	record->WriteInt("type", 1);
	record->WriteInt("framerate", 12);
	record->WriteInt("magnitude", 4);
	record->WriteInt("traillength", 6);
	return record;
}

// -1 stands for "no replay ran"; a replay that runs overwrites it with the record's kind.
int s_nReplayedKind = -1;
void ReplayTestKind(KeyValues *record, IRecipientFilter &)
{
	s_nReplayedKind = record->ReadInt("te");
}
} // namespace

// Kinds 3 to 7 are read here and play past the guard (even while
// prediction suppresses effects and nobody is local); other kinds go to
// their registered replay; 14 and codes above 19 do nothing; the recording
// mode comes back as it was and the replay records nothing itself.
TEST(ClientTempEntsSystem, ReplaysReadTheirKindsKeysAndRecordNothing)
{
	CReplayProbe probe;
	IPredictionSystem::SuppressEventsForAll(true);
	for (int kind = 3; kind <= 7; ++kind)
	{
		KeyValues *record = Record(kind);
		probe.TriggerTempEntity(record);
		record->Destroy();
	}
	IPredictionSystem::SuppressEventsForAll(false);
	// Stops here on a wrong count, because the checks below index all five entries; entry i
	// belongs to kind i + 3.
	ASSERT_EQ(probe.m_Played.size(), 5u);
	const Vector origin(1, 2, 3), up(0, 0, 1);
	const char *names[] = {"MuzzleFlash", "ArmorRicochet", "MetalSparks", "Smoke", "Sparks"};
	for (size_t i = 0; i < 5; ++i)
	{
		EXPECT_EQ(probe.m_Played[i].m_Name, names[i]);
		EXPECT_EQ(probe.m_Played[i].m_First, origin) << names[i];
		EXPECT_FALSE(probe.m_Played[i].m_bGuarded) << names[i];
	}
	EXPECT_EQ(probe.m_Played[0].m_Second, Vector(0, 90, 0));
	EXPECT_FLOAT_EQ(probe.m_Played[0].m_flValue, 2.5f);
	EXPECT_EQ(probe.m_Played[0].m_nValue, 1);
	EXPECT_EQ(probe.m_Played[1].m_Second, up);
	EXPECT_EQ(probe.m_Played[2].m_Second, up);
	EXPECT_EQ(probe.m_Played[3].m_Second, Vector(0, 0, 0)) << "model index 0";
	EXPECT_FLOAT_EQ(probe.m_Played[3].m_flValue, 2.5f);
	EXPECT_EQ(probe.m_Played[3].m_nValue, 12);
	EXPECT_FLOAT_EQ(probe.m_Played[4].m_flValue, 4.0f);
	EXPECT_EQ(probe.m_Played[4].m_nValue, 6);
	EXPECT_EQ(probe.m_Played[4].m_Second, up);
	// Outside a replay the guard is back.
	C_RecipientFilter nobody;
	// Suppression is already lifted, so it is the empty filter that makes the guard answer true.
	EXPECT_TRUE(probe.SuppressTempEntity(nobody));

	// The replay table is shared by the whole program, so the present entry for 12 is kept and put
	// back at the end.
	const TempEntityReplayFn sprite = TempEntityReplayOf(12);
	RegisterTempEntityReplay(12, ReplayTestKind);
	RegisterTempEntityReplay(25, ReplayTestKind);
	EXPECT_EQ(TempEntityReplayOf(25), nullptr);
	// Both modes are tried, since a replay that simply switched recording on afterwards would pass
	// with true alone.
	for (bool recording : {true, false})
	{
		CRecordingClientTools tools;
		ClientTools()->SetRecordingMode(recording);
		probe.m_Played.clear();
		s_nReplayedKind = -1;
		for (int kind : {14, 25, -1})
		{
			KeyValues *record = Record(kind);
			probe.TriggerTempEntity(record);
			record->Destroy();
		}
		EXPECT_EQ(s_nReplayedKind, -1);
		EXPECT_TRUE(probe.m_Played.empty());
		EXPECT_EQ(ClientTools()->IsRecordingMode(), recording);

		KeyValues *record = Record(12);
		probe.TriggerTempEntity(record);
		record->Destroy();
		EXPECT_EQ(s_nReplayedKind, 12);
		EXPECT_EQ(ClientTools()->IsRecordingMode(), recording);
		EXPECT_TRUE(tools.Messages().empty());
	}
	RegisterTempEntityReplay(12, sprite);
	// A null record must be accepted; returning from the call is the whole check.
	probe.TriggerTempEntity(nullptr);
}

// A replayed dispatch (kind 2) plays the named effect and writes no new
// record; without "entindex" the entity is the world's handle when an
// entity holds slot 0, else none.
TEST(ClientTempEntsSystem, AReplayedDispatchPlaysTheEffectUnrecorded)
{
	CRecordingClientTools tools;
	s_nSystemPlays = 0;
	auto replay = [](bool withEntity) {
		KeyValues *record = new KeyValues("TempEntity");
		record->WriteInt("te", 2);
		record->WriteString("effectname", "zyrtest_PREDICTED");
		// The key is pointer-typed, so the number 7 is widened to pointer size and stored as the
		// pointer's value; nothing is ever read through it.
		if (withEntity)
			record->WritePointer("entindex", reinterpret_cast<void *>(static_cast<intptr_t>(7)));
		g_pTempEntsSystem->TriggerTempEntity(record);
		record->Destroy();
	};
	// Slot 0 must be empty at the start, or the first replay would report the world's handle
	// instead of -1.
	ASSERT_EQ(g_pEntityList->GetEntry(0)->m_pEntity, nullptr);
	// No local player exists here, so the play also shows that a replayed dispatch needs no
	// recipient.
	replay(false);
	EXPECT_EQ(s_nSystemPlays, 1);
	EXPECT_EQ(s_hLastEntity, -1);
	EXPECT_TRUE(tools.Messages().empty());
	EXPECT_TRUE(ClientTools()->IsRecordingMode());

	C_BaseEntity *world = new C_BaseEntity;
	// Slot 0 with serial 3, the same pair from which the expected handle is built below.
	world->InitNetworkedEntity(0, 3);
	replay(false);
	EXPECT_EQ(s_hLastEntity, static_cast<int32>(CBaseHandle(0, 3).ToInt()));
	// Slot 0 is still held, so this also shows that a written "entindex" wins over the world's
	// handle.
	replay(true);
	EXPECT_EQ(s_hLastEntity, 7) << "stored as written";
	world->ReleaseObject();
	EXPECT_EQ(s_nSystemPlays, 3);
	EXPECT_EQ(TempEntityRecords(tools), 0u) << "the entity's own messages only";
	ClearRecordedClientEffects();
}
