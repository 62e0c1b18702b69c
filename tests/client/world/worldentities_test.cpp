// The world entity the client keeps across levels.
#include <gtest/gtest.h>

#include "client/core/cliententitylist.h"
#include "client/world/clientworld.h"
#include "client/world/worldentities.h"
#include "game/clientclass.h"

namespace
{
TEST(ClientWorld, EachLevelSetsUpTheSameWorldAndItsReleaseKeepsIt)
{
	ASSERT_EQ(GetClientWorldEntity(), nullptr);
	EXPECT_EQ(ClientWorldNetworkFactory(0, 1), nullptr) << "no world before start-up";

	CreateClientWorldEntity();
	C_World *world = GetClientWorldEntity();
	ASSERT_NE(world, nullptr);
	EXPECT_EQ(world->GetNetworkClass()->m_pCreateFn, &ClientWorldNetworkFactory);

	world->m_flWaveHeight = 3.0f;
	world->m_bStartDark = true;
	IClientNetworkable *first = ClientWorldNetworkFactory(0, 1);
	EXPECT_EQ(first, static_cast<IClientNetworkable *>(world));
	EXPECT_EQ(world->m_flWaveHeight, 0.0f) << "set to 0 whenever set up";
	EXPECT_EQ(cl_entitylist->GetEntityAtIndex(0), world);

	first->ReleaseObject();
	EXPECT_EQ(GetClientWorldEntity(), world) << "not freed";
	EXPECT_EQ(cl_entitylist->GetEntityAtIndex(0), nullptr);
	EXPECT_FALSE(world->m_bStartDark) << "torn down to a fresh world";

	IClientNetworkable *second = ClientWorldNetworkFactory(0, 2);
	EXPECT_EQ(second, static_cast<IClientNetworkable *>(world));
	EXPECT_EQ(world->GetRefEHandle().GetSerialNumber(), 2);
	EXPECT_EQ(cl_entitylist->GetEntityAtIndex(0), world);
	second->ReleaseObject();

	DeleteClientWorldEntity();
	EXPECT_EQ(GetClientWorldEntity(), nullptr);
}
} // namespace
