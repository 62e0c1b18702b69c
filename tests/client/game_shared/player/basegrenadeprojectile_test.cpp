// The client's flying grenade: the interpolation history its first update
// starts one second back along the throw velocity, and the first half
// second in which another player's grenade stays hidden while his throw
// animation plays (never the local player's own).
#include "game_shared/player/basegrenadeprojectile.h"

#include <gtest/gtest.h>

#include "client/core/receivetable.h"
#include "clientweaponfixture.h"
#include "public/game/icliententity.h"

namespace
{
// A projectile that counts its model's draws instead of drawing.
class CCountingProjectile : public C_BaseGrenadeProjectile
{
public:
	int RenderStudioModel(int flags) override { return ++m_nDraws; }
	int m_nDraws = 0;
};

class ClientGrenadeProjectileTest : public GameWeaponClientTest
{
protected:
	CCountingProjectile *Projectile(C_BaseEntity *thrower)
	{
		CCountingProjectile *grenade = Make<CCountingProjectile>("models/crate.mdl");
		grenade->m_bReadyToDraw = true;
		grenade->SpawnEntity();
		grenade->SetThrower(thrower);
		return grenade;
	}
};
} // namespace

TEST_F(ClientGrenadeProjectileTest, TheFirstUpdateSeedsTheFlightOneSecondBackAlongTheThrow)
{
	C_BaseGrenadeProjectile *grenade = Projectile(m_pPlayer);
	EXPECT_STREQ(C_BaseGrenadeProjectile::GetReceiveTable()->GetName(), "DT_BaseGrenadeProjectile");
	grenade->m_vecNetworkOrigin = Vector(100, 50, 20);
	grenade->m_vInitialVelocity = Vector(300, 0, 100);
	grenade->m_flSimulationTime = 9.5f;
	grenade->PostDataUpdate(DATA_UPDATE_CREATED);
	const auto &history = grenade->m_iv_vecOrigin;
	ASSERT_EQ(history.GetSampleCount(), 2);
	EXPECT_FLOAT_EQ(history.GetSampleTime(0), 9.5f);
	EXPECT_EQ(history.GetSampleValue(0), Vector(100, 50, 20));
	EXPECT_FLOAT_EQ(history.GetSampleTime(1), 8.5f);
	EXPECT_EQ(history.GetSampleValue(1), Vector(-200, 50, -80));
	EXPECT_EQ(grenade->m_vecOrigin, Vector(100, 50, 20));

}

TEST_F(ClientGrenadeProjectileTest, AnotherThrowersGrenadeHidesForHalfASecondWhileHisThrowPlays)
{
	C_ZYRPlayer *other = Make<C_ZYRPlayer>("models/player.mdl");
	ASSERT_NE(other->AnimState(), nullptr);
	++other->m_iThrowGrenadeCounter;
	ASSERT_TRUE(other->AnimState()->IsThrowingGrenade());

	CCountingProjectile *mine = Projectile(m_pPlayer);
	++m_pPlayer->m_iThrowGrenadeCounter;
	CCountingProjectile *theirs = Projectile(other);
	mine->DrawModelNow(STUDIO_RENDER);
	EXPECT_EQ(mine->m_nDraws, 1) << "the local player's own grenade shows at once";
	theirs->DrawModelNow(STUDIO_RENDER);
	Advance(0.49f);
	theirs->DrawModelNow(STUDIO_RENDER);
	EXPECT_EQ(theirs->m_nDraws, 0);
	Advance(0.02f);
	theirs->DrawModelNow(STUDIO_RENDER);
	EXPECT_EQ(theirs->m_nDraws, 1);

}
