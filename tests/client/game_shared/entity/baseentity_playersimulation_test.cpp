// The client entity's link to the player that simulates it.
#include <gtest/gtest.h>

#include <vector>

#include "client/core/entity/baseentity.h"
#include "client/player/baseplayer.h"

namespace
{
class ClientPlayerSimulation : public testing::Test
{
protected:
	void TearDown() override
	{
		for (C_BaseEntity *entity : m_Entities)
			entity->ReleaseObject();
		ProcessDataChangedEvents();
		C_BaseEntity::SetLocalPlayerEntity(nullptr);
	}
	template <class T>
	T *Networked(int index)
	{
		T *entity = new T;
		entity->InitNetworkedEntity(index, 1);
		m_Entities.push_back(entity);
		return entity;
	}
	std::vector<C_BaseEntity *> m_Entities;
};

// Counts its simulations.
class CCountingEntity : public C_BaseEntity
{
public:
	void PhysicsSimulate() override { ++m_nSimulations; }
	int m_nSimulations = 0;
};
} // namespace

// Marking raises the flag, lists the entity once on the player's list and
// keeps the player; clearing takes it off that list, forgets the player and
// lowers the flag. Without a player only the flag changes.
TEST_F(ClientPlayerSimulation, AnEntityJoinsAndLeavesItsPlayersList)
{
	C_BasePlayer *player = Networked<C_BasePlayer>(1);
	C_BaseEntity *entity = Networked<C_BaseEntity>(40);
	C_BaseEntity *other = Networked<C_BaseEntity>(41);

	entity->MarkPlayerSimulated(player);
	entity->MarkPlayerSimulated(player);
	other->MarkPlayerSimulated(player);
	EXPECT_TRUE(entity->m_bIsPlayerSimulated);
	EXPECT_EQ(ResolveClientHandle(entity->m_hPlayerSimulationOwner), player);
	EXPECT_EQ(player->SimulatedEntityCount(), 2) << "each entity is listed once";

	entity->ClearPlayerSimulated();
	EXPECT_FALSE(entity->m_bIsPlayerSimulated);
	EXPECT_EQ(ResolveClientHandle(entity->m_hPlayerSimulationOwner), nullptr);
	ASSERT_EQ(player->SimulatedEntityCount(), 1);
	EXPECT_EQ(ResolveClientHandle(player->m_SimulatedByThisPlayer[0]), other);

	entity->MarkPlayerSimulated(nullptr);
	EXPECT_TRUE(entity->m_bIsPlayerSimulated);
	EXPECT_EQ(player->SimulatedEntityCount(), 1);
	entity->ClearPlayerSimulated();
	EXPECT_FALSE(entity->m_bIsPlayerSimulated);
	EXPECT_EQ(player->SimulatedEntityCount(), 1) << "no player's list changes";
}

// An update that leaves an entity player-simulated and owned by the local
// player lists it with that player; the player's post-think simulates it
// whether the player is alive or not, drops an entry whose entity is no
// longer player-simulated, and an entity going away leaves the list.
TEST_F(ClientPlayerSimulation, TheLocalPlayersEntitiesJoinOnUpdateRunInPostThinkAndLeaveWhenGone)
{
	C_BasePlayer *local = Networked<C_BasePlayer>(1);
	C_BaseEntity::SetLocalPlayerEntity(local);
	CCountingEntity *owned = Networked<CCountingEntity>(40);
	CCountingEntity *foreign = Networked<CCountingEntity>(41);
	CCountingEntity *unmarked = Networked<CCountingEntity>(42);
	owned->m_bIsPlayerSimulated = true;
	owned->m_hOwnerEntity = local->GetRefEHandle();
	foreign->m_bIsPlayerSimulated = true;
	unmarked->m_hOwnerEntity = local->GetRefEHandle();
	for (C_BaseEntity *entity : {static_cast<C_BaseEntity *>(owned), static_cast<C_BaseEntity *>(foreign),
			 static_cast<C_BaseEntity *>(unmarked)})
		entity->PostDataUpdate(DATA_UPDATE_CREATED);
	ASSERT_EQ(local->SimulatedEntityCount(), 1) << "only the flagged entity the local player owns";
	EXPECT_EQ(ResolveClientHandle(owned->m_hPlayerSimulationOwner), local);

	local->m_lifeState = 2;
	local->PostThink();
	EXPECT_EQ(owned->m_nSimulations, 1) << "a dead player's post-think still runs its entities";
	EXPECT_EQ(foreign->m_nSimulations, 0);

	// The server lowered the flag: the entry goes without a simulation.
	owned->m_bIsPlayerSimulated = false;
	local->PostThink();
	EXPECT_EQ(owned->m_nSimulations, 1);
	EXPECT_EQ(local->SimulatedEntityCount(), 0);

	// An entity released while listed leaves the list.
	owned->m_bIsPlayerSimulated = true;
	owned->PostDataUpdate(DATA_UPDATE_DATATABLE_CHANGED);
	ASSERT_EQ(local->SimulatedEntityCount(), 1);
	owned->ReleaseObject();
	m_Entities.erase(m_Entities.begin() + 1);
	EXPECT_EQ(local->SimulatedEntityCount(), 0);
}
