// The game's guns in the client's compilation: every gun's registration and
// constants, each gun's fire flash, the Kyla's aim shift (within its bounds,
// on a command's first prediction only) and the Tachi's trigger by fire mode.
#include "game_shared/player/zyrfirearms.h"

#include <gtest/gtest.h>

#include <string>

#include "clientgunfixture.h"
#include "client/core/classmap.h"
#include "client/core/engineinterfaces.h"
#include "client/game/muzzleflashfp.h"
#include "client/game/zyrplayer.h"
#include "client/game/zyrviewmodel.h"
#include "client/input/prediction.h"
#include "fakeengineclient.h"
#include "game/receivetable.h"

namespace
{
class ClientFirearmTest : public ClientGunTest
{
};
} // namespace

// Every gun of the game is made by its classname (which names the script
// its precache reads) with its network class, its table holding only the
// firearm base, and its constants.
TEST_F(ClientFirearmTest, EveryGunRegistersWithItsConstants)
{
	struct Row
	{
		const char *classname;
		const char *network;
		int id;
		char glyph0, glyph1;
		float accuracy, spreadMax;
		bool underwater;
		int fireModes;
		bool pistol, canAim;
	} rows[] = {
		{"weapon_aa13", "CWeaponAA13", 25, 'j', 'j', 0.8f, 0.725f, false, 1, false, true},
		{"weapon_dodoz", "CWeaponDodoz", 16, 'j', 'j', 0.6f, 0.8f, false, 1, false, true},
		{"weapon_jittescoped", "CWeaponDodozScoped", 17, 'j', 'j', 0.6f, 0.8f, false, 1, false, true},
		{"weapon_kyla", "CWeaponKyla", 24, 'h', 'j', 0.7f, 0.85f, true, 1, true, true},
		{"weapon_m41", "CWeaponM41", 20, 'h', 'h', 0.9f, 0.725f, false, 1, false, true},
		{"weapon_m41l", "CWeaponM41L", 21, 'h', 'h', 0.9f, 0.725f, false, 1, false, true},
		{"weapon_milso", "CWeaponMilso", 10, 'h', 'j', 0.65f, 0.85f, true, 1, true, true},
		{"weapon_mpn", "CWeaponMPN", 14, 'j', 'j', 0.6f, 0.85f, false, 1, false, true},
		{"weapon_mx", "CWeaponMX", 9, 'j', 'j', 0.8f, 0.725f, false, 1, false, true},
		{"weapon_mx_silenced", "CWeaponMXSilenced", 27, 'j', 'j', 0.8f, 0.725f, false, 1, false, true},
		{"weapon_pz", "CWeaponPZ", 15, 'j', 'j', 0.75f, 0.675f, false, 1, false, true},
		{"weapon_smac", "CWeaponSMAC", 19, 'j', 'j', 0.6f, 0.8f, false, 1, false, false},
		{"weapon_srm", "CWeaponSRM", 11, 'j', 'j', 0.7f, 0.85f, false, 1, false, true},
		{"weapon_srm_s", "CWeaponSRM_S", 12, 'j', 'j', 0.75f, 0.85f, false, 1, false, true},
		{"weapon_srs", "CWeaponSRS", 28, 'h', 'h', 0.9f, 0.725f, true, 1, false, true},
		{"weapon_tachi", "CWeaponTachi", 5, 'h', 'j', 0.7f, 0.85f, true, 2, true, true},
		{"weapon_ru68c", "CWeaponRU68C", 7, 'j', 'j', 0.75f, 0.8f, true, 1, false, true},
		{"weapon_ru68l", "CWeaponRU68L", 8, 'h', 'h', 0.9f, 0.725f, false, 1, false, true},
		{"weapon_ru68s", "CWeaponRU68S", 6, 'j', 'j', 0.8f, 0.775f, true, 1, false, true},
	};
	for (const Row &row : rows)
	{
		C_BaseEntity *entity = GetClientClassMap()->CreateByMapName(row.classname);
		ASSERT_NE(entity, nullptr) << row.classname;
		C_WeaponZyrBaseFirearm *gun = static_cast<C_WeaponZyrBaseFirearm *>(entity);
		EXPECT_STREQ(gun->GetDeclaredClassName(), row.network);
		EXPECT_STREQ(gun->GetClassname(), row.classname) << "the script its precache reads";
		CClientClassRecord *record = gun->GetNetworkClass();
		EXPECT_STREQ(record->GetName(), row.network);
		EXPECT_EQ(record->GetTable()->GetName(), "DT_" + std::string(row.network + 1));
		ASSERT_EQ(record->GetTable()->GetNumProps(), 1) << row.classname;
		EXPECT_EQ(record->GetTable()->GetProp(0)->GetDataTable(), C_WeaponZyrBaseFirearm::GetReceiveTable());
		EXPECT_EQ(gun->GetWeaponId(), row.id) << row.classname;
		EXPECT_EQ(gun->GetBulletCharacter(), row.glyph0) << row.classname;
		gun->m_iFireMode = 1;
		EXPECT_EQ(gun->GetBulletCharacter(), row.glyph1) << row.classname;
		EXPECT_FLOAT_EQ(gun->m_fAccuracy, row.accuracy) << row.classname;
		EXPECT_FLOAT_EQ(gun->GetSpreadMax(), row.spreadMax) << row.classname;
		EXPECT_EQ(gun->m_bFiresUnderwater, row.underwater) << row.classname;
		EXPECT_EQ(gun->m_iFireModeCount, row.fireModes) << row.classname;
		EXPECT_EQ(gun->IsPistol(), row.pistol) << row.classname;
		EXPECT_EQ(gun->CanAim(), row.canAim) << row.classname;
		EXPECT_EQ(gun->AllowsAimZoom(), row.canAim) << row.classname;
		entity->ReleaseObject();
	}
}

// Unaimed, the Kyla lifts the aim by up to 10.5 × 0.75 = 7.875° and turns
// it by up to 10.5 × 0.5 = 5.25° either way; aimed, by up to 4.5° and 3°.
// The shift sets the engine's view angles, so only a command's first
// prediction may move them: a prediction run again leaves the view alone.
TEST_F(ClientFirearmTest, TheKylasAimShiftStaysInItsBoundsAndMovesTheViewOncePerCommand)
{
	C_WeaponKyla *kyla = Held<C_WeaponKyla>("weapon_kyla");
	for (const bool aimed : {false, true})
	{
		kyla->bAimed = aimed;
		const float lift = aimed ? 4.5f : 7.875f;
		const float turn = aimed ? 3.0f : 5.25f;
		float highest = 0.0f, widest = 0.0f;
		for (int seed = 0; seed < 256; ++seed)
		{
			m_Engine.m_ViewAngles.Init(0.0f, 0.0f, 0.0f);
			C_BaseEntity::SetPredictionSeed(seed);
			kyla->ApplyViewKick();
			const QAngle shift = m_Engine.m_ViewAngles;
			ASSERT_LE(shift.x, 0.0f) << seed;
			ASSERT_GE(shift.x, -lift) << seed;
			ASSERT_LE(std::fabs(shift.y), turn) << seed;
			highest = std::max(highest, -shift.x);
			widest = std::max(widest, std::fabs(shift.y));
		}
		EXPECT_GT(highest, 0.9f * lift) << aimed;
		EXPECT_GT(widest, 0.9f * turn) << aimed;
		EXPECT_EQ(m_pPlayer->m_Local.m_vecPunchAngleVel, QAngle(0, 0, 0)) << "the shift is no punch";
	}

	ASSERT_NE(prediction, nullptr);
	prediction->SetPredicting(true);
	C_BaseEntity::SetPredictionSeed(9);
	for (const bool first : {true, false})
	{
		m_Engine.m_ViewAngles.Init(0.0f, 0.0f, 0.0f);
		prediction->SetFirstPredictionOfCommand(first);
		kyla->ApplyViewKick();
		EXPECT_EQ(m_Engine.m_ViewAngles != QAngle(0, 0, 0), first) << first;
	}
}

// A kick punches the view (MX), turns the view itself (MPN), or, for the PZ,
// punches and turns the unaimed view back by the punch.
TEST_F(ClientFirearmTest, EachKickKindPunchesOrTurnsTheView)
{
	struct Case
	{
		const char *gun;
		bool aimed;
		bool punches;
		bool turns;
	} cases[] = {
		{"weapon_mx", false, true, false},
		{"weapon_mpn", false, false, true},
		{"weapon_pz", false, true, true},
		{"weapon_pz", true, true, false},
	};
	for (const Case &c : cases)
	{
		C_BaseEntity *entity = GetClientClassMap()->CreateByMapName(c.gun);
		ASSERT_NE(entity, nullptr) << c.gun;
		C_WeaponZyrBaseFirearm *gun = static_cast<C_WeaponZyrBaseFirearm *>(entity);
		gun->m_hOwner = m_pPlayer->GetRefEHandle();
		gun->bAimed = c.aimed;
		m_pPlayer->m_Local.m_vecPunchAngleVel.Init(0.0f, 0.0f, 0.0f);
		m_Engine.m_ViewAngles.Init(0.0f, 0.0f, 0.0f);
		C_BaseEntity::SetPredictionSeed(5);
		gun->ApplyViewKick();
		const QAngle punch = m_pPlayer->m_Local.m_vecPunchAngleVel;
		EXPECT_EQ(punch != QAngle(0, 0, 0), c.punches) << c.gun << c.aimed;
		EXPECT_EQ(m_Engine.m_ViewAngles != QAngle(0, 0, 0), c.turns) << c.gun << c.aimed;
		if (c.punches && c.turns)
		{
			EXPECT_FLOAT_EQ(m_Engine.m_ViewAngles.x, -punch.x / 20.0f) << "turned back by the punch";
		}
		entity->ReleaseObject();
	}
}

// A kick that turns the view starts from the command's eye angles, which
// may run 0 to 360: the view the engine gets lies within -180..180, so a
// pitch just above the horizon (359.6) stays there instead of becoming the
// clamped 89 (straight down). The turn equals the one from the same angles
// written within -180..180.
TEST_F(ClientFirearmTest, AViewTurningKickHandsTheEngineAnglesWithinHalfATurn)
{
	C_BaseEntity *entity = GetClientClassMap()->CreateByMapName("weapon_mpn");
	ASSERT_NE(entity, nullptr);
	C_WeaponZyrBaseFirearm *gun = static_cast<C_WeaponZyrBaseFirearm *>(entity);
	gun->m_hOwner = m_pPlayer->GetRefEHandle();
	auto turned = [&](const QAngle &eye) {
		m_pPlayer->SetLocalViewAngles(eye);
		m_Engine.m_ViewAngles.Init(0.0f, 0.0f, 0.0f);
		C_BaseEntity::SetPredictionSeed(5);
		gun->ApplyViewKick();
		return m_Engine.m_ViewAngles;
	};
	const QAngle within = turned(QAngle(-0.4f, -10.0f, 0.0f));
	const QAngle wrapped = turned(QAngle(359.6f, 350.0f, 0.0f));
	EXPECT_NE(within, QAngle(-0.4f, -10.0f, 0.0f)) << "the kick turns the view";
	EXPECT_NEAR(wrapped.x, within.x, 1e-3f);
	EXPECT_NEAR(wrapped.y, within.y, 1e-3f);
	EXPECT_NEAR(wrapped.z, within.z, 1e-3f);
	entity->ReleaseObject();
}

// The Tachi in fire mode 0 fires once per trigger pull; in mode 1 it fires
// at its cycle time while the trigger is held.
TEST_F(ClientFirearmTest, TheTachiFiresOncePerPullInModeZeroAndAutomaticallyInModeOne)
{
	C_WeaponTachi *tachi = Held<C_WeaponTachi>("weapon_tachi");
	for (const int mode : {0, 1})
	{
		tachi->m_iFireMode = mode;
		tachi->m_iClip1 = 30;
		m_pPlayer->m_iShotsFired = 0;
		float now = 20.0f + static_cast<float>(mode) * 10.0f;
		for (int pull = 0; pull < 4; ++pull)
		{
			gpGlobals->m_flCurTime = now;
			tachi->SetNextPrimaryAttack(now);
			tachi->SetNextSecondaryAttack(now);
			tachi->FirePrimary();
			now += 0.5f;
		}
		EXPECT_EQ(tachi->m_iClip1, mode == 0 ? 29 : 26) << "trigger held, mode " << mode;
		// A released trigger clears the count: the next pull fires.
		m_pPlayer->m_iShotsFired = 0;
		gpGlobals->m_flCurTime = now;
		const int before = tachi->m_iClip1;
		tachi->FirePrimary();
		EXPECT_EQ(tachi->m_iClip1, before - 1) << mode;
	}
}

// Each gun's fire flash: the roll added per shot (two shots, within the 5
// degrees of rotation), the base scale with its draw, the flash's and the
// light's lifetimes; the SRM keeps the firearm base's.
TEST_F(ClientFirearmTest, EachGunsFireFlashHasItsRollScaleAndLifetimes)
{
	struct Case
	{
		const char *gun;
		float roll;
		float scale;
		float flashLife;
		float lightLife;
	} cases[] = {
		{"weapon_srm", 90.0f, 0.43f, 0.08f, 0.05f},
		{"weapon_aa13", 72.0f, 0.33f, 0.08f, 0.05f},
		{"weapon_mx", 72.0f, 0.33f, 0.08f, 0.05f},
		{"weapon_mx_silenced", 72.0f, 0.33f, 0.08f, 0.05f},
		{"weapon_kyla", 30.0f, 0.33f, 0.05f, 0.05f},
		{"weapon_tachi", 30.0f, 0.33f, 0.05f, 0.05f},
		{"weapon_milso", 30.0f, 0.38f, 0.05f, 0.03f},
		{"weapon_pz", 36.0f, 0.5f, 0.08f, 0.05f},
	};
	CZYR_MuzzleflashFP *flash = GameViewModel()->MuzzleFlash();
	ASSERT_NE(flash, nullptr);
	gpGlobals->m_flCurTime = 20.0f;
	for (const Case &c : cases)
	{
		C_BaseEntity *entity = GetClientClassMap()->CreateByMapName(c.gun);
		ASSERT_NE(entity, nullptr) << c.gun;
		auto *gun = static_cast<C_WeaponZyrBaseFirearm *>(entity);
		gun->m_hOwner = m_pPlayer->GetRefEHandle();
		flash->ClearFlashes();
		gun->ShowFireFlash();
		gun->ShowFireFlash();
		const CZYR_MuzzleflashFP::FlashInstance *flashes = flash->m_Flashes;
		ASSERT_TRUE(flashes[0].m_bActive && flashes[1].m_bActive) << c.gun;
		EXPECT_FLOAT_EQ(flashes[0].m_flBaseScale, c.scale) << c.gun;
		EXPECT_FLOAT_EQ(flashes[0].m_flEndTime, 20.0f + c.flashLife) << c.gun;
		EXPECT_NEAR(flashes[0].m_flRotation, c.roll, 5.0f) << c.gun;
		EXPECT_NEAR(flashes[1].m_flRotation, 2.0f * c.roll, 5.0f) << c.gun;
		EXPECT_FLOAT_EQ(gun->m_flMuzzleFlashRoll, 2.0f * c.roll) << c.gun;
		const DynamicLight *light = m_Host.GetEffects().FindDynamicLight(gun->EntityIndex() + 0x40000000);
		ASSERT_NE(light, nullptr) << c.gun;
		EXPECT_FLOAT_EQ(light->m_flDie, 20.0f + c.lightLife) << c.gun;
		gun->m_hOwner.Term();
		entity->ReleaseObject();
	}
	flash->LeaveLeafSystem();
	delete flash;
}

// The count of shots the client predicts from is received: at its largest
// a held trigger fires on and the count stays there.
TEST_F(ClientFirearmTest, AReceivedShotCountAtItsLargestStaysThere)
{
	C_WeaponTachi *tachi = Held<C_WeaponTachi>("weapon_tachi");
	for (const int mode : {0, 1})
	{
		tachi->m_iFireMode = mode;
		tachi->m_iClip1 = 30;
		m_pPlayer->m_iShotsFired = 2147483647;
		gpGlobals->m_flCurTime = 20.0f;
		tachi->SetNextPrimaryAttack(20.0f);
		tachi->SetNextSecondaryAttack(20.0f);
		tachi->FirePrimary();
		EXPECT_EQ(m_pPlayer->m_iShotsFired, 2147483647) << mode;
		EXPECT_EQ(tachi->m_iClip1, mode == 0 ? 30 : 29) << "a held pull fires only in mode 1";
	}
}
