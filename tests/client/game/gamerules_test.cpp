// The client's game rules answer as the server's: the game's hulls and eyes,
// the collision-group pair table, multiplayer, a 90-degree field of view.
#include "client/game/gamerules.h"

#include <gtest/gtest.h>

#include "game_shared/viewvectors.h"

namespace
{
TEST(ClientGameRules, ViewVectorsAreTheGamesHullsAndEyes)
{
	const CViewVectors *view = g_pGameRules->PlayerViewVectors();
	ASSERT_EQ(view, &g_ZYRViewVectors);
	EXPECT_EQ(view->m_vView, Vector(0.0f, 0.0f, 60.0f));
	EXPECT_EQ(view->m_vHullMax, Vector(16.0f, 16.0f, 70.0f));
	EXPECT_EQ(view->m_vDuckHullMax, Vector(16.0f, 16.0f, 59.0f));
	EXPECT_EQ(view->m_vDuckView, Vector(0.0f, 0.0f, 50.0f));
	EXPECT_TRUE(g_pGameRules->IsMultiplayerGame());
	EXPECT_EQ(g_pGameRules->DefaultFieldOfView(), 90);
}

TEST(ClientGameRules, CollisionPairsFollowTheTableInEitherOrder)
{
	struct Case
	{
		int a, b;
		bool collide;
	};
	const Case cases[] = {
		{0, 0, true},    // none with none
		{5, 17, false},  // player with push-away
		{8, 17, false},  // player movement with push-away
		{1, 17, true},   // debris with push-away only
		{1, 5, false},   // debris with the other groups
		{10, 0, false},  // in a vehicle
		{5, 11, false},  // player with weapon
		{8, 8, true},    // player movement with itself
		{7, 12, true},   // vehicle clip with vehicles only
		{5, 12, false},
		{6, 6, false},   // breakable glass with itself
	};
	for (const Case &c : cases)
	{
		EXPECT_EQ(g_pGameRules->CollisionGroupsCollide(c.a, c.b), c.collide) << c.a << " " << c.b;
		EXPECT_EQ(g_pGameRules->CollisionGroupsCollide(c.b, c.a), c.collide) << c.b << " " << c.a;
	}
}
} // namespace
