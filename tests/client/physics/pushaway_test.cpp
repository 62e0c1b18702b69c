// The client player's push-away: a living player walking into a push-away
// prop has its command steered away from it; other move types, observers
// and the dead are not steered, and props of other groups never steer.
#include <gtest/gtest.h>

#include "client/core/cliententitylist.h"
#include "client/core/engineinterfaces.h"
#include "client/player/baseplayer.h"
#include "game_shared/entity/collisionproperty.h"
#include "game_shared/entity/movekinds.h"
#include "game_shared/player/usercmd.h"
#include "fakeengineclient.h"
#include "listpartition.h"
#include "testglobals.h"

namespace
{
class ClientPushaway : public testing::Test
{
protected:
	void SetUp() override
	{
		m_pPartitionBefore = partition;
		partition = &m_Partition;
		C_BaseEntity::SetAbsoluteRecomputeAllowed(true);
		m_pPlayer = new C_BasePlayer;
		m_pPlayer->InitNetworkedEntity(1, 1);
		Place(m_pPlayer, Vector(0, 0, 0), Vector(-16, -16, 0), Vector(16, 16, 72));
		m_pPlayer->StoreMoveType(MOVETYPE_WALK);
		// A 2-unit prop one unit in front of the player's box (+x), at its
		// centre's height.
		m_pProp = new C_BaseEntity;
		m_pProp->InitNetworkedEntity(2, 1);
		Place(m_pProp, Vector(18, 0, 36), Vector(-1, -1, -1), Vector(1, 1, 1));
		m_pProp->m_CollisionGroup = 17;
		m_Partition.m_Entities = {m_pProp};
	}
	void TearDown() override
	{
		m_pProp->ReleaseObject();
		m_pPlayer->ReleaseObject();
		partition = m_pPartitionBefore;
	}
	static void Place(C_BaseEntity *entity, const Vector &origin, const Vector &mins, const Vector &maxs)
	{
		entity->CollisionProp()->SetSolidKind(SOLID_BBOX);
		entity->SetCollisionBounds(mins, maxs);
		entity->SetAbsoluteOrigin(origin);
	}
	// The forward move of a command facing the prop after the steering.
	float Steer()
	{
		CUserCmd command;
		command.viewangles = QAngle(0, 0, 0);
		m_pPlayer->PushAwayInCommand(&command);
		return command.forwardmove;
	}

	CListPartition m_Partition;
	ISpatialPartition *m_pPartitionBefore = nullptr;
	C_BasePlayer *m_pPlayer = nullptr;
	C_BaseEntity *m_pProp = nullptr;
};
} // namespace

TEST_F(ClientPushaway, OnlyALivingPlayerThatMovesIsSteeredFromPushawayProps)
{
	const struct
	{
		const char *what;
		int moveType;
		int observerMode;
		int lifeState;
		int collisionGroup;
		float forwardMove; // one unit away: "sv_pushaway_player_force" capped at the maximum, 10000
	} cases[] = {
		{"walking", MOVETYPE_WALK, 0, 0, 17, -10000.0f},
		{"a prop of another group", MOVETYPE_WALK, 0, 0, 0, 0.0f},
		{"move type none", MOVETYPE_NONE, 0, 0, 17, 0.0f},
		{"noclip", MOVETYPE_NOCLIP, 0, 0, 17, 0.0f},
		{"observer move type", MOVETYPE_OBSERVER, 0, 0, 17, 0.0f},
		{"observing", MOVETYPE_WALK, 4, 0, 17, 0.0f},
		{"dead", MOVETYPE_WALK, 0, 2, 17, 0.0f},
	};
	for (const auto &c : cases)
	{
		SCOPED_TRACE(c.what);
		m_pPlayer->StoreMoveType(static_cast<uint8>(c.moveType));
		m_pPlayer->m_iObserverMode = c.observerMode;
		m_pPlayer->m_lifeState = static_cast<uint8>(c.lifeState);
		m_pProp->m_CollisionGroup = c.collisionGroup;
		EXPECT_NEAR(Steer(), c.forwardMove, 0.5f);
	}
	// Asked for the solid client entities around the player's box.
	ASSERT_FALSE(m_Partition.m_Masks.empty());
	EXPECT_EQ(m_Partition.m_Masks.back(), static_cast<SpatialPartitionListMask_t>(PARTITION_CLIENT_SOLID_EDICTS));
}

TEST_F(ClientPushaway, ThePredictedCommandIsSteeredBeforeItRuns)
{
	// The local player's queued command, walking into the prop: prediction
	// runs it steered, as the server steers the same command.
	CScopedTestGlobals globals{gpGlobals, 1.0f, 10};
	CFakeEngineClient fakeEngine;
	IEngineClient *engineBefore = engine;
	engine = &fakeEngine;
	C_BaseEntity::SetLocalPlayerEntity(m_pPlayer);
	C_BasePlayer::CommandContext *context = m_pPlayer->GetCommandContext();
	context->needsprocessing = true;
	context->cmd.viewangles = QAngle(0, 0, 0);
	context->cmd.forwardmove = 0.0f;
	m_pPlayer->PhysicsSimulate();
	C_BaseEntity::SetLocalPlayerEntity(nullptr);
	engine = engineBefore;
	EXPECT_FALSE(context->needsprocessing);
	EXPECT_NEAR(context->cmd.forwardmove, -10000.0f, 0.5f);
}
