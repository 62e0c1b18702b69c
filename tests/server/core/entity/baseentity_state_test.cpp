// The entity's flag and effect setters, engine-flag switches, water
// contents, simulation bookkeeping, following, player simulation and the
// restore of its own state.
#include <gtest/gtest.h>

#include <vector>

#include "engine/contents.h"
#include "entitytest.h"
#include "server/core/entity/baseentity.h"
#include "server/core/level/entitylist.h"
#include "server/core/level/entitylistsystems.h"
#include "game_shared/save/saverestore.h"
#include "server/core/util/entityutils.h"
#include "server/player/baseplayer.h"
#include "spewcapture.h"

namespace
{
// Makes the setters' side effects countable: the two hooks bump counters, and m_bPlayer lets a
// plain entity answer as a player. RecomputeTransmitState still forwards to the base class, so
// counting leaves the transmit state itself unchanged.
class CStateProbe : public CBaseEntity
{
public:
	bool IsPlayerClass() const override { return m_bPlayer; }
	int RecomputeTransmitState() override
	{
		++m_nTransmitRecomputes;
		return CBaseEntity::RecomputeTransmitState();
	}
	// Counts only and does not forward to the base class. One call stands for one report, however
	// many flag bits changed in it.
	void EntityFlagsChangedAt(const void *field) override { ++m_nFlagReports; }

	bool m_bPlayer = false;
	int m_nTransmitRecomputes = 0;
	int m_nFlagReports = 0;
};

// Searches a snapshot of the list. The vector is sized from the current count, and the loop stops
// at the number SimThinkList_Copy returned, so unfilled slots are never compared.
bool IsOnSimThinkList(CBaseEntity *entity)
{
	std::vector<CBaseEntity *> listed(static_cast<size_t>(SimThinkList_Count()));
	const int count = SimThinkList_Copy(listed.data(), static_cast<int>(listed.size()));
	for (int i = 0; i < count; ++i)
	{
		if (listed[static_cast<size_t>(i)] == entity)
			return true;
	}
	return false;
}

class EntityStateTest : public EntityTest<>
{
protected:
	// The no-interpolation list holds entry indices: entries other tests left
	// in it would name this test's entities.
	void SetUp() override { NoInterpList_Flush(); }

	void TearDown() override
	{
		// Entities go first, while the buffers still exist, and the leftover check comes last
		// because it would otherwise see what this teardown has yet to release.
		m_Context.RemoveEntities();
		NoInterpList_Flush();
		for (CSaveRestoreBuffer *buffer : m_Buffers)
			FreeSaveRestoreBuffer(buffer);
		ExpectNoLeftovers();
	}

	template <typename T = CStateProbe>
	T *Make(const char *classname = "state_probe")
	{
		return m_Context.Make<T>(classname);
	}

	// Buffers are freed in TearDown rather than in the test bodies, so a failed ASSERT that leaves
	// a test early does not leak them. Tests add a buffer only after checking it for null.
	std::vector<CSaveRestoreBuffer *> m_Buffers;
};
} // namespace

TEST_F(EntityStateTest, EntityFlagSettersReportRealChangesAndAlwaysTellTheAimTargetList)
{
	CStateProbe *entity = Make();
	// The aim target list is shared, so the test compares against its starting size instead of
	// assuming that it is empty.
	const int before = AimTargetList_Count();
	entity->AddEntityFlags(FL_AIMTARGET | FL_ONGROUND);
	EXPECT_EQ(entity->m_fFlags, FL_AIMTARGET | FL_ONGROUND);
	EXPECT_EQ(AimTargetList_Count(), before + 1);
	EXPECT_EQ(entity->m_nFlagReports, 1);
	entity->AddEntityFlags(FL_ONGROUND);
	EXPECT_EQ(entity->m_nFlagReports, 1) << "nothing changed";

	// One toggle goes both ways: FL_AIMTARGET was set and is cleared, FL_FLY was clear and is set,
	// and FL_ONGROUND is not named and stays. Losing FL_AIMTARGET also takes the entity off the
	// list.
	entity->ToggleEntityFlags(FL_AIMTARGET | FL_FLY);
	EXPECT_EQ(entity->m_fFlags, FL_ONGROUND | FL_FLY);
	EXPECT_EQ(AimTargetList_Count(), before);
	entity->RemoveEntityFlags(FL_ONGROUND);
	EXPECT_EQ(entity->m_fFlags, FL_FLY);
	entity->ClearEntityFlags();
	EXPECT_EQ(entity->m_fFlags, 0);
	// One report each for the first add, the toggle, the remove and the clear; the repeated add of
	// FL_ONGROUND gave none.
	EXPECT_EQ(entity->m_nFlagReports, 4);
}

TEST_F(EntityStateTest, NoInterpolationPutsTheEntityOnTheListEachTime)
{
	CStateProbe *entity = Make();
	entity->AddEffectFlags(EF_NOINTERP);
	// The bit is already set here, yet the call must still add a second list entry.
	entity->AddEffectFlags(EF_NOINTERP);
	// Reset after the adds, so that the count of 2 below comes from the flush alone: one recompute
	// per list entry.
	entity->m_nTransmitRecomputes = 0;
	NoInterpList_Flush();
	EXPECT_EQ(entity->m_nTransmitRecomputes, 2) << "listed twice";
	EXPECT_FALSE(entity->m_fEffects & EF_NOINTERP);

	entity->AddEffectFlags(EF_NOSHADOW);
	EXPECT_EQ(entity->m_nTransmitRecomputes, 2) << "only EF_NODRAW re-evaluates the transmit state";
	entity->AddEffectFlags(EF_NODRAW);
	EXPECT_EQ(entity->m_nTransmitRecomputes, 3);

	// The flush has already cleared EF_NOINTERP, so the word is exactly EF_NODRAW | EF_NOSHADOW
	// and this call sets the same value.
	entity->SetEffectFlags(EF_NODRAW | EF_NOSHADOW);
	EXPECT_EQ(entity->m_nTransmitRecomputes, 3) << "an equal word changes nothing";
	// Replacing the word drops EF_NODRAW, which recomputes at once (3 to 4), and sets EF_NOINTERP,
	// which lists the entity, so the next flush recomputes again (4 to 5) and leaves the word at
	// 0.
	entity->SetEffectFlags(EF_NOINTERP);
	EXPECT_EQ(entity->m_fEffects, EF_NOINTERP);
	EXPECT_EQ(entity->m_nTransmitRecomputes, 4);
	NoInterpList_Flush();
	EXPECT_EQ(entity->m_nTransmitRecomputes, 5);
	EXPECT_EQ(entity->m_fEffects, 0);
}

TEST_F(EntityStateTest, SightWalkingAndWater)
{
	CStateProbe *entity = Make();
	EXPECT_TRUE(entity->BlocksSight());
	// The argument means "blocks sight", the reverse of the flag: false sets EFL_DONTBLOCKLOS and
	// true clears it.
	entity->ClearOrSetEngineFlagBit25(false);
	EXPECT_FALSE(entity->BlocksSight());
	EXPECT_TRUE(entity->GetEngineFlags() & EFL_DONTBLOCKLOS);
	entity->ClearOrSetEngineFlagBit25(true);
	EXPECT_TRUE(entity->BlocksSight());

	EXPECT_TRUE(entity->IsWalkableByCharacters());
	entity->SetWalkableByCharacters(false);
	EXPECT_EQ(entity->GetEngineFlags() & EFL_DONTWALKON, EFL_DONTWALKON);
	EXPECT_FALSE(entity->IsWalkableByCharacters());
	entity->SetWalkableByCharacters(true);
	EXPECT_TRUE(entity->IsWalkableByCharacters());

	// Water counts 1 and slime 2, so both together give 3; other contents bits such as
	// CONTENTS_SOLID are dropped.
	const struct
	{
		int contents;
		int type;
	} cases[] = {
		{0, 0},
		{CONTENTS_WATER, 1},
		{CONTENTS_SLIME, 2},
		{CONTENTS_WATER | CONTENTS_SLIME | CONTENTS_SOLID, 3},
		{CONTENTS_SOLID, 0},
	};
	// The same entity runs through every row, so each call must replace the previous result: the
	// last row has to bring the type from 3 back to 0.
	for (const auto &test : cases)
	{
		entity->SetWaterContents(test.contents);
		EXPECT_EQ(entity->m_nWaterType, test.type);
		EXPECT_EQ(entity->GetWaterContents(), test.contents & (CONTENTS_WATER | CONTENTS_SLIME));
	}
}

TEST_F(EntityStateTest, GamePhysicsSimulationFollowsTheMoveType)
{
	// A pusher simulates only with a move done time above zero: 0 and -1 do not count, 2.5 does.
	// The last row shows that a player simulates even with MOVETYPE_NONE.
	const struct
	{
		bool player;
		int moveType;
		float moveDoneTime;
		bool simulates;
	} cases[] = {
		{false, MOVETYPE_NONE, 0.0f, false},
		{false, MOVETYPE_VPHYSICS, 0.0f, false},
		{false, MOVETYPE_PUSH, 0.0f, false},
		{false, MOVETYPE_PUSH, -1.0f, false},
		{false, MOVETYPE_PUSH, 2.5f, true},
		{false, MOVETYPE_FLY, 0.0f, true},
		{false, MOVETYPE_STEP, 0.0f, true},
		{true, MOVETYPE_NONE, 0.0f, true},
	};
	for (const auto &test : cases)
	{
		CStateProbe *entity = Make();
		entity->m_bPlayer = test.player;
		// The fields are written directly, so the explicit CheckGamePhysicsSimulation call is the
		// step that turns them into the engine flag and the list entry.
		entity->m_MoveType = static_cast<uint8>(test.moveType);
		entity->m_flMoveDoneTime = test.moveDoneTime;
		entity->CheckGamePhysicsSimulation();
		EXPECT_EQ((entity->GetEngineFlags() & EFL_NO_SIMULATION) == 0, test.simulates) << test.moveType;
		if (test.simulates)
		{
			EXPECT_TRUE(IsOnSimThinkList(entity)) << test.moveType;
		}
		// Entities from earlier rows stay alive until TearDown, so the count is taken afresh here
		// and compared only across the repeated call.
		const int listed = SimThinkList_Count();
		entity->CheckGamePhysicsSimulation();
		EXPECT_EQ(SimThinkList_Count(), listed) << "no change, no report";
	}
}

TEST_F(EntityStateTest, FollowingAnEntity)
{
	CStateProbe *leader = Make();
	leader->SetAbsoluteOrigin(Vector(10.0f, 20.0f, 30.0f));
	CStateProbe *hat = Make();
	// Starts with a move type and origin that differ from the expected ones, so MOVETYPE_NONE and
	// the zero local origin can only come from following.
	hat->SetMoveKind(MOVETYPE_FLY, 0);
	hat->SetAbsoluteOrigin(Vector(1.0f, 1.0f, 1.0f));
	// The second argument asks for bone merging. With a zero local origin, the hat's absolute
	// origin is the leader's, (10, 20, 30).
	hat->AttachAndFollow(leader, true);
	EXPECT_EQ(hat->MoveParentEntity(), leader);
	EXPECT_EQ(hat->m_MoveType, MOVETYPE_NONE);
	EXPECT_TRUE(hat->m_fEffects & EF_BONEMERGE);
	EXPECT_TRUE(hat->CollisionProp()->SolidFlagBits() & FSOLID_NOT_SOLID);
	EXPECT_EQ(hat->GetLocalOrigin(), Vector(0.0f, 0.0f, 0.0f));
	EXPECT_EQ(hat->CurrentAbsOrigin(), Vector(10.0f, 20.0f, 30.0f));
	EXPECT_EQ(hat->FollowedEntity(), leader);

	// A null leader means stop following.
	hat->AttachAndFollow(nullptr, false);
	EXPECT_EQ(hat->MoveParentEntity(), nullptr);
	EXPECT_FALSE(hat->m_fEffects & EF_BONEMERGE);

	CStateProbe *badge = Make();
	badge->AttachAndFollow(leader, false);
	EXPECT_EQ(badge->MoveParentEntity(), leader);
	EXPECT_FALSE(badge->m_fEffects & EF_BONEMERGE);
}

TEST_F(EntityStateTest, PlayerSimulationKeepsThePlayersList)
{
	CBasePlayer *player = Make<CBasePlayer>("player");
	CStateProbe *ball = Make();
	ball->MarkPlayerSimulated(player);
	ball->MarkPlayerSimulated(player);
	EXPECT_TRUE(ball->m_bIsPlayerSimulated);
	EXPECT_EQ(ball->m_hPlayerSimulationOwner.Get(), player);
	EXPECT_EQ(player->SimulatedEntityCount(), 1);
	ball->ClearPlayerSimulated();
	EXPECT_FALSE(ball->m_bIsPlayerSimulated);
	EXPECT_EQ(ball->m_hPlayerSimulationOwner.Get(), nullptr);
	EXPECT_EQ(player->SimulatedEntityCount(), 0);

	// A player that is gone is not asked.
	ball->MarkPlayerSimulated(player);
	UTIL_RemoveEntity(player);
	// UTIL_RemoveEntity only marks the player; this deletes it. The raw player pointer must not be
	// used after this line.
	gEntList.CleanupDeleteList();
	ball->ClearPlayerSimulated();
	EXPECT_FALSE(ball->m_bIsPlayerSimulated);
}

TEST_F(EntityStateTest, RestoredStateIsMovedByTheLandmark)
{
	CStateProbe *source = Make();
	source->SetAbsoluteOrigin(Vector(100.0f, 0.0f, 5.0f));
	source->AddEffectFlags(EF_NOINTERP);
	NoInterpList_Flush();
	// The flush cleared the bit and emptied the list. Writing the field directly puts the bit into
	// the saved data without listing the source again.
	source->m_fEffects |= EF_NOINTERP;

	CSaveRestoreBuffer *buffer = InitSaveRestoreBuffer(0);
	ASSERT_NE(buffer, nullptr);
	m_Buffers.push_back(buffer);
	// Set before WriteAll, because positions are written relative to the landmark. The same offset
	// must be in force when reading, which is why m_GameInfo is copied to the second buffer.
	buffer->m_GameInfo.fUseLandmark = 1;
	buffer->m_GameInfo.vecLandmarkOffset = Vector(10.0f, 20.0f, 30.0f);
	ASSERT_TRUE(CSave(buffer).WriteAll(source, source->GetDataDescription()));

	CSaveRestoreBuffer *copy = InitSaveRestoreBuffer(buffer->GetPosition());
	ASSERT_NE(copy, nullptr);
	m_Buffers.push_back(copy);
	memcpy(copy->m_pBaseData, buffer->m_pBaseData, static_cast<size_t>(buffer->GetPosition()));
	// Copies the pointers, not the strings, so the first buffer has to stay alive while the copy
	// is being read.
	memcpy(static_cast<void *>(copy->m_pSymbols), buffer->m_pSymbols, sizeof(char *) * SAVERESTORE_SYMBOL_COUNT);
	copy->m_GameInfo = buffer->m_GameInfo;

	CStateProbe *target = Make();
	CRestore restore(copy);
	restore.PrecacheOnRestore(false);
	EXPECT_EQ(target->RestoreState(restore), 1);
	// The local origin (a plain vector in the saved data) is moved by the
	// landmark; the absolute origin (a position) comes back through the
	// landmark as saved, and the coordinate frame takes it.
	EXPECT_EQ(target->GetLocalOrigin(), Vector(110.0f, 20.0f, 35.0f));
	EXPECT_EQ(target->m_vecAbsOrigin, Vector(100.0f, 0.0f, 5.0f));
	Vector column;
	// Column 3 of the 3x4 matrix is its translation, so it must match the absolute origin.
	Matrix3x4ColumnToVector(target->m_rgflCoordinateFrame, 3, column);
	EXPECT_EQ(column, Vector(100.0f, 0.0f, 5.0f));
	EXPECT_TRUE(target->GetEngineFlags() & EFL_DIRTY_PARTITION) << "queued again for the partition";

	target->m_nTransmitRecomputes = 0;
	NoInterpList_Flush();
	EXPECT_EQ(target->m_nTransmitRecomputes, 1) << "the restored no-interpolation effect is listed again";

	// Damaged data: the status says so.
	CSaveRestoreBuffer *empty = InitSaveRestoreBuffer(16);
	// Nothing was ever written to this buffer, so the restore finds no saved fields to read.
	ASSERT_NE(empty, nullptr);
	m_Buffers.push_back(empty);
	CStateProbe *other = Make();
	CSpewCapture spew;
	CRestore damaged(empty);
	damaged.PrecacheOnRestore(false);
	EXPECT_EQ(other->RestoreState(damaged), 0);
}

TEST_F(EntityStateTest, SavedDataNeverSetsTheObjectsOwnFlags)
{
	CStateProbe *source = Make();
	// The first three flags belong to the object itself and must not travel; EFL_DONTBLOCKLOS is
	// ordinary state and serves as the counterexample that must.
	source->AddEngineFlags(EFL_KILLME | EFL_IS_BEING_WATCHED | EFL_SERVER_ONLY | EFL_DONTBLOCKLOS);
	CSaveRestoreBuffer *buffer = InitSaveRestoreBuffer(0);
	ASSERT_NE(buffer, nullptr);
	m_Buffers.push_back(buffer);
	ASSERT_TRUE(CSave(buffer).WriteAll(source, source->GetDataDescription()));
	// Done after saving, so the data still holds the flags while the source can be removed
	// normally in TearDown.
	source->RemoveEngineFlags(EFL_KILLME | EFL_IS_BEING_WATCHED | EFL_SERVER_ONLY);

	CStateProbe *target = Make();
	// A new entity may already carry some of these flags, so the check is that they are unchanged,
	// not that they are zero.
	const int before = target->GetEngineFlags();
	// Writing left the position at the end of the data; reading has to start from the beginning.
	buffer->SetPosition(0);
	CRestore restore(buffer);
	restore.PrecacheOnRestore(false);
	EXPECT_EQ(target->RestoreState(restore), 1);
	// A removal mark from the data would keep the entity from ever going.
	EXPECT_FALSE(target->IsMarkedForDeletion());
	EXPECT_EQ(target->GetEngineFlags() & (EFL_IS_BEING_WATCHED | EFL_SERVER_ONLY),
		before & (EFL_IS_BEING_WATCHED | EFL_SERVER_ONLY));
	EXPECT_TRUE(target->GetEngineFlags() & EFL_DONTBLOCKLOS) << "saved state comes back";
}
