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
