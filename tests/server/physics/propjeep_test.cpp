// The jeep over the host's physics with the buggy model: damage passed to
// the driver (shocks, bullets outside the driver's hit box, crushing), the
// end of the entry animation, ejection from an overturned jeep, the cannon's
// aim limits and a cannon without its ammunition.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "game_shared/entity/multidamage.h"
#include "game_shared/entity/takedamageinfo.h"
#include "game_shared/player/usercmd.h"
#include "recordingtempents.h"
#include "server/physics/propjeep.h"
#include "server/player/baseplayer.h"
#include "spewcapture.h"
#include "testgamerules.h"
#include "tier1/mathlib.h"
#include "vehicletest.h"

namespace
{
// A driver that keeps the damage that reaches it.
class CDamageRecordingPlayer : public CBasePlayer
{
public:
	int ApplyDamage(const CTakeDamageInfo &info) override
	{
		m_Damage.push_back(info.GetDamage());
		m_Types.push_back(info.GetDamageType());
		return 0;
	}
	std::vector<float> m_Damage;
	std::vector<int> m_Types;
};

class PropJeepTest : public VehicleTest
{
protected:
	void SetUp() override
	{
		VehicleTest::SetUp();
		m_Engine.Globals().m_nMaxClients = 4;
		m_Context.ReserveEdict(1);
		m_pJeep = SpawnVehicle<CPropJeep>("prop_vehicle_jeep", kBuggyModel, kBuggyScript, "jeep");
		m_pDriver = Make<CDamageRecordingPlayer>("player");
		m_pDriver->SetAbsoluteOrigin(Vector(-60, 0, 0));
		m_pDriver->AssignViewOffset(Vector(0, 0, 64));
		m_pDriver->StoreTakeDamageMode(2);
		m_pDriver->StoreHealth(100);
		m_pDriver->m_lifeState = 0;
	}
	// The driver gets in and the jeep's think ends the entry animation.
	void Enter()
	{
		m_pJeep->ReceiveUse(m_pDriver, m_pDriver, 1, 0.0f);
		ASSERT_EQ(m_pJeep->m_hPlayer.Get(), m_pDriver);
		ASSERT_TRUE(m_pJeep->m_bEnterAnimOn);
		for (int think = 0; think < 10 && m_pJeep->m_bEnterAnimOn; ++think)
		{
			m_Engine.Globals().m_flCurTime += 0.1f;
			m_pJeep->RunThink();
		}
		ASSERT_FALSE(m_pJeep->m_bEnterAnimOn);
	}

	CTestGameRules m_Rules;
	CPropJeep *m_pJeep = nullptr;
	CDamageRecordingPlayer *m_pDriver = nullptr;
};
} // namespace

TEST_F(PropJeepTest, TheEntryAnimationEndsWithTheEngineRunning)
{
	EXPECT_FLOAT_EQ(m_pJeep->m_flMinimumSpeedToEnterExit, 10.0f);
	Enter();
	EXPECT_TRUE(m_pJeep->m_VehiclePhysics.IsOn());
	EXPECT_EQ(m_pJeep->m_iNumberOfEntries, 1) << "the driving hint counts";
	EXPECT_EQ(m_pDriver->VehicleEntity(), m_pJeep);
}

TEST_F(PropJeepTest, ShocksStallTheThrottleAndReachTheDriverScaled)
{
	Enter();
	struct Case
	{
		float damage;
		int type;
		float reaches;   // < 0: nothing reaches the driver
		bool stalls;
	} cases[] = {
		{10.0f, 0x100, 1.0f, true},
		{11.0f, 0x100, 11.0f, false},
		{10.0f, 0x100 | 0x2, 10.0f, false},   // a shock with another bit is plain damage
		{50.0f, 0x1, -1.0f, false},           // crushing never hurts the driver
		{20.0f, 0x40, 20.0f, false},          // a blast does, without its blast bit
	};
	for (const Case &c : cases)
	{
		m_pDriver->m_Damage.clear();
		m_pDriver->m_Types.clear();
		m_pJeep->m_throttleDisableTime = 0.0f;
		const int health = m_pJeep->m_iHealth;
		EXPECT_EQ(m_pJeep->ApplyDamage(CTakeDamageInfo(m_pDriver, m_pDriver, c.damage, c.type)), 0);
		EXPECT_EQ(m_pJeep->m_iHealth, health) << "the jeep itself never loses health";
		if (c.reaches < 0)
		{
			EXPECT_TRUE(m_pDriver->m_Damage.empty()) << c.type;
		}
		else
		{
			ASSERT_EQ(m_pDriver->m_Damage.size(), 1u) << c.type;
			EXPECT_FLOAT_EQ(m_pDriver->m_Damage[0], c.reaches) << c.damage << " " << c.type;
			EXPECT_EQ(m_pDriver->m_Types[0] & 0x40, 0);
		}
		EXPECT_EQ(m_pJeep->m_throttleDisableTime > 0.0f, c.stalls) << c.damage;
		if (c.stalls)
		{
			EXPECT_FLOAT_EQ(m_pJeep->m_throttleDisableTime, m_Engine.Globals().m_flCurTime + 2.0f);
		}
	}
}

TEST_F(PropJeepTest, ABulletOutsideTheDriversHitBoxReachesHimBarely)
{
	Enter();
	for (const auto &[hitbox, reaches] : std::vector<std::pair<int, float>>{{1, 30.0f}, {0, 0.003f}, {2, 0.003f}})
	{
		m_pDriver->m_Damage.clear();
		CTraceResult trace = {};
		trace.m_nHitbox = hitbox;
		trace.m_pEnt = m_pJeep;
		trace.m_flFraction = 0.5f;
		ResetMultiDamage();
		m_pJeep->TakeTracedHit(CTakeDamageInfo(m_pDriver, m_pDriver, 30.0f, 0x2), Vector(1, 0, 0), &trace);
		ApplyPendingMultiDamage();
		ASSERT_EQ(m_pDriver->m_Damage.size(), 1u) << hitbox;
		EXPECT_NEAR(m_pDriver->m_Damage[0], reaches, 1e-5f) << hitbox;
	}
}

TEST_F(PropJeepTest, AnOverturnedJeepEjectsItsDriverAfterTwoSecondsOnTheDrivingKeys)
{
	Enter();
	m_pJeep->SetAbsoluteAngles(QAngle(0, 0, 180));
	m_Engine.Globals().m_flFrameTime = 0.5f;
	CUserCmd command;
	command.buttons = 0x8;   // forward
	for (int think = 0; think < 4; ++think)
		m_pJeep->RunThink();
	EXPECT_FLOAT_EQ(m_pJeep->m_flOverturnedTime, 2.0f);
	m_pJeep->DriveFromCommand(m_pDriver, &command, nullptr, nullptr);
	EXPECT_FALSE(m_pJeep->m_bExitAnimOn) << "not after exactly 2 s";
	m_pJeep->RunThink();
	command.buttons = 0x4;   // a key outside 0x20E1B
	m_pJeep->DriveFromCommand(m_pDriver, &command, nullptr, nullptr);
	EXPECT_FALSE(m_pJeep->m_bExitAnimOn);
	command.buttons = 0x8;
	m_pJeep->DriveFromCommand(m_pDriver, &command, nullptr, nullptr);
	EXPECT_TRUE(m_pJeep->m_bExitAnimOn) << "on the way out";
	EXPECT_STREQ(m_pJeep->SequenceName(m_pJeep->m_nSequence), "exit_tauremoved") << "the jeep's one exit";
}

TEST_F(PropJeepTest, TheCannonMayFireOnlyWhileItsAimIsWithinItsLimits)
{
	Enter();
	EXPECT_TRUE(m_pJeep->m_bUnableToFire) << "set at construction";
	const Vector gun = Vector(0, -10, 52);
	struct Case
	{
		Vector target;
		bool unable;
	} cases[] = {
		{gun + Vector(0, 1000, 0), false},     // straight ahead
		{gun + Vector(1000, 1000, 0), false},  // 45 degrees aside
		{gun + Vector(0, -1000, 0), true},     // behind: beyond 90 degrees of yaw
		{gun + Vector(0, 1000, 1000), true},   // 45 degrees up: beyond 20 of pitch
		{gun + Vector(0, 1000, 0), false},     // ahead again: clear once more
	};
	// Each case is one aim step from straight ahead ("gun_ref" faces the
	// jeep's forward, +y).
	for (const Case &c : cases)
	{
		m_pJeep->m_aimYaw = m_pJeep->m_aimPitch = 0.0f;
		m_pJeep->AimGunAt(c.target);
		EXPECT_EQ(m_pJeep->m_bUnableToFire, c.unable) << c.target.x << " " << c.target.y << " " << c.target.z;
	}
}

TEST_F(PropJeepTest, TheCannonsAimSettlesOnATargetWithinItsLimits)
{
	// The aim poses turn the model's "gun_yaw" and "gun_pitch" bones (the
	// autoplay layers of "gun_aim"), and "gun_ref" with them: each step aims
	// from where the gun now points, so the aim closes on the target at up to
	// 8 degrees a step and stays there, clear to fire. Were the poses to turn
	// the bones the wrong way, or not at all, the aim would run into its
	// limits and the cannon could never fire.
	Enter();
	const Vector gun = Vector(0, -10, 52);
	const Vector targets[] = {
		gun + Vector(-700, 1000, 200),   // about 35 degrees left, 9 up
		gun + Vector(1000, 600, -150),   // about 59 degrees right, 7 down
	};
	for (const Vector &target : targets)
	{
		float lastYaw = 1000.0f, lastPitch = 1000.0f;
		int step = 0;
		for (; step < 30; ++step)
		{
			m_Engine.Globals().m_flCurTime += 0.015f;
			m_pJeep->AimGunAt(target);
			if (std::fabs(m_pJeep->m_aimYaw - lastYaw) < 0.01f && std::fabs(m_pJeep->m_aimPitch - lastPitch) < 0.01f)
				break;
			lastYaw = m_pJeep->m_aimYaw;
			lastPitch = m_pJeep->m_aimPitch;
		}
		EXPECT_LT(step, 30) << "the aim never settled on " << target.x << " " << target.y << " " << target.z;
		EXPECT_FALSE(m_pJeep->m_bUnableToFire);
		Vector muzzle, forward;
		ASSERT_TRUE(m_pJeep->AttachmentOriginAxesByName("Muzzle", muzzle, &forward));
		Vector toTarget = target - muzzle;
		VectorNormalize(toTarget);
		EXPECT_GT(DotProduct(forward, toTarget), std::cos(1.0f * 3.14159265f / 180.0f))
			<< "the muzzle points " << forward.x << " " << forward.y << " " << forward.z;
	}
}

TEST_F(PropJeepTest, WheelDustIsSentOnlyWhenSomeoneCanHearTheWheel)
{
	CRecordingTempEnts tempEnts;
	CFourWheelVehiclePhysics &physics = m_pJeep->m_VehiclePhysics;
	ASSERT_GT(physics.m_flMaxSpeed, 5.0f);
	const int halfway = static_cast<int>(5.0f + (physics.m_flMaxSpeed - 5.0f) * 0.5f);
	const float halfwayScale = (static_cast<float>(halfway) - 5.0f) / (physics.m_flMaxSpeed - 5.0f);
	const struct
	{
		std::vector<int> hearing;
		bool forced;
		int speed;
		float scale;   // 0: nothing sent
	} cases[] = {
		{{}, true, 0, 0.0f},          // nobody hears the wheel
		{{1}, true, 0, 1.0f},         // a skid throws full-size dust
		{{1}, false, 5, 0.0f},        // at 5 mph the dust has no size
		{{1}, false, halfway, halfwayScale},
	};
	for (const auto &c : cases)
	{
		m_Engine.SetClientsHearing(c.hearing);
		physics.m_nSpeed = c.speed;
		tempEnts.m_Effects.clear();
		physics.KickUpWheelDust(2, c.forced);
		const auto puffs = tempEnts.Named("WheelDust");
		ASSERT_EQ(puffs.size(), c.scale > 0.0f ? 1u : 0u) << c.hearing.size() << " " << c.speed;
		if (!puffs.empty())
		{
			EXPECT_FLOAT_EQ(puffs[0].params.m_flScale, c.scale);
			EXPECT_NEAR(puffs[0].params.m_vNormal.Length(), 1.0f, 1e-5f);
		}
	}
}

TEST_F(PropJeepTest, WithoutItsAmmunitionTheCannonDoesNotFire)
{
	Enter();
	ASSERT_EQ(m_pJeep->m_nAmmoType, -1) << "the game's table has no GaussEnergy";
	m_pJeep->m_bUnableToFire = false;
	CSpewCapture spew;
	m_pJeep->FireCannon();
	EXPECT_TRUE(spew.Contains("the cannon has no \"GaussEnergy\" ammunition")) << spew.Text();
	EXPECT_EQ(m_pJeep->m_nSpinPos, 0) << "no shot";
}

TEST_F(PropJeepTest, AShotFlashesTheDrivingPlayerForHalfASecond)
{
	Enter();
	m_pJeep->m_nAmmoType = 0; // any row of the ammunition table
	m_pJeep->m_bUnableToFire = false;
	const float now = gpGlobals->m_flCurTime;
	m_pJeep->FireCannon();
	ASSERT_EQ(m_pJeep->m_nSpinPos, 20) << "the shot was fired";
	EXPECT_FLOAT_EQ(m_pDriver->m_flFlashTime, now + 0.5f);
}
