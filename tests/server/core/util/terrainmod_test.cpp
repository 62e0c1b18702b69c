// Terrain changes lift the players clear and let them drop back.
#include <gtest/gtest.h>

#include <vector>

#include "entitytest.h"
#include "server/core/util/terrainmod.h"
#include "server/player/baseplayer.h"
#include "testworld.h"

namespace
{
// Raises a step under the players at the modification, as terrain would.
class CTerrainEngine : public CFakeEngine
{
public:
	// Samples each player's height while the modification is being applied, the one moment at
	// which the lift shows; by the time ApplyTerrainModification returns, the players are back on
	// the floor.
	void ApplyTerrainMod(int type, const TerrainModParams &params) override
	{
		CFakeEngine::ApplyTerrainMod(type, params);
		for (CBaseEntity *player : m_Lifted)
			m_Heights.push_back(player->GetLocalOrigin().z);
	}
	std::vector<CBaseEntity *> m_Lifted;
	std::vector<float> m_Heights;
};
} // namespace

class TerrainModTest : public EntityTest<CTerrainEngine>
{
protected:
	CBasePlayer *Player(int slot, const Vector &origin)
	{
		// The slot is reserved before Make so that the player created next takes that edict.
		m_Context.ReserveEdict(slot);
		CBasePlayer *player = Make<CBasePlayer>("player");
		player->CollisionProp()->SetSolidKind(SOLID_BBOX);
		player->SetCollisionBounds(Vector(-16, -16, 0), Vector(16, 16, 72));
		player->SetAbsoluteOrigin(origin);
		m_Engine.m_Lifted.push_back(player);
		return player;
	}
	// A floor, and a low ceiling 100 units up over x > 500.
	CTestWorld m_World{"box -2048 -2048 -64 2048 2048 0\nbox 500 -512 172 1000 512 200\n"};
};

TEST_F(TerrainModTest, PlayersAreLiftedAndDroppedBack)
{
	ASSERT_EQ(m_World.Problems(), 0);
	m_Engine.Globals().m_nMaxClients = 2;
	CBasePlayer *open = Player(1, Vector(0, 0, 0));
	CBasePlayer *underCeiling = Player(2, Vector(700, 0, 0));
	TerrainModParams params = {};
	params.m_flRadius = 128.0f;
	// With a radius of 128 the lift aims for 2 * 128 = 256 units. The second player's 72-unit box
	// meets the ceiling's underside at 172 first, so it rises 172 - 72 = 100.
	ApplyTerrainModification(TMOD_SUCKTONORMAL, params);

	ASSERT_EQ(m_Engine.TerrainMods().size(), 1u);
	EXPECT_EQ(m_Engine.TerrainMods()[0].type, TMOD_SUCKTONORMAL);
	// Guards the indexing below; the heights follow the order of the Player calls, open floor
	// first.
	ASSERT_EQ(m_Engine.m_Heights.size(), 2u);
	EXPECT_NEAR(m_Engine.m_Heights[0], 256.0f, 0.1f) << "twice the radius up";
	EXPECT_NEAR(m_Engine.m_Heights[1], 100.0f, 0.1f) << "up to the ceiling";
	EXPECT_NEAR(open->GetLocalOrigin().z, 0.0f, 0.1f);
	EXPECT_NEAR(underCeiling->GetLocalOrigin().z, 0.0f, 0.1f);
}
