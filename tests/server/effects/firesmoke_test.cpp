// The fire effects' networked scale and display flags, the natural flame's
// sprite, and the plasma flame's sprite indices.
#include <gtest/gtest.h>

#include <cstddef>

#include "engine/edict.h"
#include "entitytest.h"
#include "server/core/engineinterfaces.h"
#include "server/effects/firesmoke.h"
#include "server/effects/plasma.h"

namespace
{
// Checks what the flame entities would send to clients: scale fields, display flags and sprite
// indices. Tests call the setters and compare the fields, and one also reads the shared change
// record to see whether a setter marked its field as changed. That record is read within one
// frame, so a new frame is begun before counting.
class FireSmokeTest : public EntityTest<>
{
};
} // namespace

TEST_F(FireSmokeTest, ScaleToKeepsTheStartScaleAndAnUnchangedFlagSendsNothing)
{
	CFireSmoke *smoke = Make<CFireSmoke>("_firesmoke");
	smoke->ScaleFromTo(0.25f, 0.5f, 2.0f);
	// Scaling to a new size replaces the target and the time but leaves the start at 0.25.
	smoke->ScaleTo(1.0f, 0.5f);
	EXPECT_EQ(smoke->m_flStartScale, 0.25f);
	EXPECT_EQ(smoke->m_flScale, 1.0f);
	EXPECT_EQ(smoke->m_flScaleTime, 0.5f);

	smoke->EnableGlow(true);
	smoke->EnableSmoke(true);
	smoke->EnableVisibleFromAbove(false);
	EXPECT_EQ(smoke->m_nFlags, FIRESMOKE_FLAG_GLOW | FIRESMOKE_FLAG_SMOKE);
	// The setters above have already recorded changes; a new frame makes the count below start
	// from 0.
	m_Engine.BeginFrame();
	smoke->EnableGlow(true);
	smoke->SetActive(false);
	EXPECT_EQ(g_pSharedChangeInfo->m_nChangeInfos, 0) << "flags already as asked";
	smoke->SetActive(true);
	ASSERT_EQ(g_pSharedChangeInfo->m_nChangeInfos, 1);
	EXPECT_EQ(g_pSharedChangeInfo->m_ChangeInfos[0].m_ChangeOffsets[0], offsetof(CFireSmoke, m_nFlags));
	// Clearing one flag must leave the others, here glow and active, as they were.
	smoke->EnableSmoke(false);
	EXPECT_EQ(smoke->m_nFlags, FIRESMOKE_FLAG_GLOW | FIRESMOKE_FLAG_ACTIVE);
}

TEST_F(FireSmokeTest, ASpawnedFlameIsInactiveAndSentWithItsSprite)
{
	CFireSmoke *smoke = Make<CFireSmoke>("_firesmoke");
	smoke->SpawnEntity();
	EXPECT_EQ(smoke->m_nFlags, 0);
	// Asking for the same name again gives the index it already has, so the test needs no fixed
	// number.
	EXPECT_EQ(smoke->m_nFlameModelIndex, m_Engine.PrecacheModel("sprites/fire1.vmt", false));
	EXPECT_EQ(smoke->m_nFlameFromAboveModelIndex, 0);
	EXPECT_TRUE(smoke->GetEngineFlags() & EFL_FORCE_CHECK_TRANSMIT);
}

TEST_F(FireSmokeTest, APlasmaFlameSendsOneSpriteTwiceAndNoFlags)
{
	CPlasma *plasma = Make<CPlasma>("_plasma");
	// The indices are already set after creation, without a spawn call.
	EXPECT_EQ(plasma->m_nPlasmaModelIndex, m_Engine.PrecacheModel("sprites/plasma1.vmt", false));
	EXPECT_EQ(plasma->m_nPlasmaModelIndex2, plasma->m_nPlasmaModelIndex);
	EXPECT_EQ(plasma->m_nGlowModelIndex, m_Engine.PrecacheModel("sprites/fire_floor.vmt", false));
	EXPECT_NE(plasma->m_nGlowModelIndex, plasma->m_nPlasmaModelIndex);
	EXPECT_TRUE(plasma->GetEngineFlags() & EFL_FORCE_CHECK_TRANSMIT) << "sent although it has no model";
	EXPECT_EQ(plasma->m_nFlags, 0);
	plasma->EnableSmoke(true);
	plasma->SetActive(true);
	EXPECT_EQ(plasma->m_nFlags, FIRESMOKE_FLAG_SMOKE | FIRESMOKE_FLAG_ACTIVE);
}
