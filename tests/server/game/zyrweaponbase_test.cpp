// The game's weapon base: its frame step's rules for the owner, the melee
// strike, and the question defaults; the game player's animation state.
#include <gtest/gtest.h>

#include "entitytest.h"
#include "engine/ienginetrace.h"
#include "recordingtempents.h"
#include "server/game/zyrplayer.h"
#include "game_shared/player/zyrplayeranimstate.h"
#include "game_shared/player/zyrweaponbase.h"
#include "spewcapture.h"
#include "testgamerules.h"
#include "testmodels.h"
#include "testworld.h"
#include "weapontest.h"

namespace
{
// Counts its melee strikes and its base frame steps (seen as the fire
// duration the base step keeps).
class CBaseTestZyrWeapon : public CWeaponZYRBase
{
public:
	void MeleeAttack() override { ++m_nStrikes; }
	int m_nStrikes = 0;
};

class ZyrWeaponBaseTest : public EntityTest<>
{
protected:
	void SetUp() override
	{
		m_Engine.Globals().m_flCurTime = 10.0f;
		m_Engine.Globals().m_flFrameTime = 0.015f;
		m_Engine.Globals().m_nMaxClients = 4;
		m_Context.ReserveEdict(1);
		m_pPlayer = Make<CZYRPlayer>("player");
		m_pWeapon = Make<CBaseTestZyrWeapon>("weapon_zyr_base");
		m_pWeapon->m_hOwner = m_pPlayer;
	}
	CTestGameRules m_Rules;
	CZYRPlayer *m_pPlayer = nullptr;
	CBaseTestZyrWeapon *m_pWeapon = nullptr;
};

TEST_F(ZyrWeaponBaseTest, QuestionsAnswerTheirDefaults)
{
	EXPECT_FALSE(m_pWeapon->IsFirearm());
	EXPECT_FALSE(m_pWeapon->IsGrenade());
	EXPECT_TRUE(m_pWeapon->IsRegularWeapon());
	EXPECT_TRUE(m_pWeapon->CanAim());
	EXPECT_EQ(m_pWeapon->GetWeaponId(), 0);
	EXPECT_EQ(m_pWeapon->GetBulletCharacter(), 'h');
	EXPECT_FLOAT_EQ(m_pWeapon->GetSpreadMax(), 0.85f);
	EXPECT_FLOAT_EQ(m_pWeapon->GetMeleeRange(), 75.0f);
	EXPECT_FLOAT_EQ(m_pWeapon->GetMeleeDamage(0), 50.0f);
	EXPECT_FLOAT_EQ(m_pWeapon->GetFireInterval(), 1.0f);
	EXPECT_TRUE(m_pWeapon->IsPredictedWeapon());
	EXPECT_TRUE(m_pWeapon->CollisionProp()->SolidFlagBits() & 0x8);
	EXPECT_EQ(m_pWeapon->ZyrOwner(), m_pPlayer);
	EXPECT_EQ(ToZYRWeapon(m_pPlayer), nullptr);
	EXPECT_EQ(ToZYRWeapon(m_pWeapon), m_pWeapon);
}

TEST_F(ZyrWeaponBaseTest, APendingStrikeResolvesAtItsTimeUnlessTheOwnerMayNotAct)
{
	m_pWeapon->StartMeleeStrike(10.5f);
	m_pWeapon->PostFrameUpdate();
	EXPECT_EQ(m_pWeapon->m_nStrikes, 0);

	m_Engine.Globals().m_flCurTime = 10.5f;
	// Sprinting: the base step runs, the strike waits.
	m_pPlayer->m_iSprint = 1;
	m_pPlayer->m_nButtons = 0x1;
	m_pWeapon->PostFrameUpdate();
	EXPECT_EQ(m_pWeapon->m_nStrikes, 0);
	EXPECT_GT(m_pWeapon->m_fFireDuration, 0.0f);
	m_pPlayer->m_iSprint = 0;

	// Observing: nothing at all.
	m_pPlayer->m_afPhysicsFlags |= PFLAG_OBSERVER;
	m_pWeapon->m_fFireDuration = 0.0f;
	m_pWeapon->PostFrameUpdate();
	EXPECT_EQ(m_pWeapon->m_nStrikes, 0);
	EXPECT_EQ(m_pWeapon->m_fFireDuration, 0.0f);
	m_pPlayer->m_afPhysicsFlags &= ~PFLAG_OBSERVER;

	m_pWeapon->PostFrameUpdate();
	EXPECT_EQ(m_pWeapon->m_nStrikes, 1);
	EXPECT_FALSE(m_pWeapon->IsMeleePending());
	m_pWeapon->PostFrameUpdate();
	EXPECT_EQ(m_pWeapon->m_nStrikes, 1);

	// Without a game player nothing happens.
	m_pWeapon->StartMeleeStrike(0.0f);
	m_pWeapon->m_hOwner = nullptr;
	m_pWeapon->PostFrameUpdate();
	EXPECT_TRUE(m_pWeapon->IsMeleePending());
}

class ZyrWeaponPrecacheTest : public WeaponTestBase
{
};

TEST_F(ZyrWeaponPrecacheTest, TheSecondTeamViewModelIsPrecachedWhenTheScriptNamesOne)
{
	const char *const viewModel = "models/weapons/v_plain.mdl";
	const char *const team2ViewModel = "models/weapons/v_plain_team2.mdl";
	m_Models.Add(viewModel, testmodels::WeaponViewModel());
	m_Models.Add(team2ViewModel, testmodels::WeaponViewModel());
	TestWeaponScript("weapon_zyr_plain", viewModel, viewModel, 10, 10, "");
	FileWeaponInfo_t &named = TestWeaponScript("weapon_zyr_team2", viewModel, viewModel, 10, 10, "");
	V_CopyString(named.szTeam2ViewModel, team2ViewModel, sizeof(named.szTeam2ViewModel));

	CSpewCapture spew;
	// Without one: nothing precached, no message, the empty name's index.
	CBaseTestZyrWeapon *plain = Make<CBaseTestZyrWeapon>("weapon_zyr_plain");
	plain->SpawnEntity();
	EXPECT_EQ(plain->m_iTeam2ViewModelIndex, -1);
	EXPECT_GT(plain->m_iViewModelIndex, 0);
	CBaseTestZyrWeapon *team2 = Make<CBaseTestZyrWeapon>("weapon_zyr_team2");
	team2->SpawnEntity();
	EXPECT_GT(team2->m_iTeam2ViewModelIndex, 0);
	EXPECT_NE(team2->m_iTeam2ViewModelIndex, team2->m_iViewModelIndex);
	EXPECT_FALSE(spew.Contains("model name is NULL")) << spew.Text();
}

// A world with a water pool (x below 0) and a slime pool (x 100 to 300),
// both up to z 0 over a floor, and posts for the melee search at z 100 to
// 300: a wall across x 1050, and two posts beside the line along x from
// 2000, the nearer at y 10 to 20, the farther at y -20 to -10.
class ZyrWeaponTraceTest : public ZyrWeaponBaseTest
{
protected:
	CRecordingTempEnts m_TempEnts;
	CTestWorld m_World{"box -512 -512 -600 4000 512 -500\n"
					   "box -512 -512 -500 0 512 0 contents water\n"
					   "box 100 -512 -500 300 512 0 contents slime\n"
					   "box 1050 -5 100 1060 5 300\n"
					   "box 2055 10 100 2065 20 300\n"
					   "box 2058 -20 100 2066 -10 300\n"};

	// A trace along the line that hit the entity halfway.
	CTraceResult Shot(const Vector &start, const Vector &end, CBaseEntity *hit)
	{
		CTraceResult trace = {};
		trace.m_vecStart = start;
		trace.m_vecEnd = end;
		trace.m_flFraction = 0.5f;
		trace.m_pEnt = hit;
		return trace;
	}
};

TEST_F(ZyrWeaponTraceTest, AShotIntoWaterSplashesInsteadOfItsImpact)
{
	ASSERT_EQ(m_World.Problems(), 0);
	CBaseEntity *target = Make<CBaseEntity>("func_wall");
	struct Case
	{
		const char *what;
		Vector start, end;
		bool splash;
		float splashX;
		int flags;
	};
	const Case cases[] = {
		{"into water from above", Vector(-100, 0, 100), Vector(-100, 0, -100), true, -100.0f, 0},
		{"into slime from above", Vector(200, 0, 100), Vector(200, 0, -100), true, 200.0f, 1},
		{"slanting into water", Vector(-40, 0, 40), Vector(-120, 0, -40), true, -80.0f, 0},
		{"from under water", Vector(-100, 0, -50), Vector(-100, 0, -300), false, 0.0f, 0},
		{"through air", Vector(-100, 0, 100), Vector(-100, 0, 10), false, 0.0f, 0},
	};
	for (const Case &c : cases)
	{
		m_TempEnts.m_Effects.clear();
		CTraceResult trace = Shot(c.start, c.end, target);
		EXPECT_EQ(m_pWeapon->SplashWhereTraceEntersWater(c.start, c.end), c.splash) << c.what;
		m_TempEnts.m_Effects.clear();
		m_pWeapon->CreateImpactEffect(trace);
		const auto splashes = m_TempEnts.Named("watersplash");
		const auto impacts = m_TempEnts.Named("Impact");
		if (!c.splash)
		{
			EXPECT_TRUE(splashes.empty()) << c.what;
			ASSERT_EQ(impacts.size(), 1u) << c.what;
			EXPECT_EQ(impacts[0].params.m_nDamageType, 128) << c.what;
			continue;
		}
		EXPECT_TRUE(impacts.empty()) << c.what;
		ASSERT_EQ(splashes.size(), 1u) << c.what;
		const CEffectParams &splash = splashes[0].params;
		EXPECT_NEAR(splash.m_vOrigin.x, c.splashX, 0.1f) << c.what;
		EXPECT_NEAR(splash.m_vOrigin.z, 0.0f, 0.1f) << c.what;
		EXPECT_FLOAT_EQ(splash.m_vNormal.z, 1.0f) << c.what;
		EXPECT_FLOAT_EQ(splash.m_flScale, 8.0f) << c.what;
		EXPECT_EQ(splash.m_fFlags, c.flags) << c.what;
	}
}

TEST_F(ZyrWeaponTraceTest, TheMeleeSearchTakesTheLongLineThenTheNearestCorner)
{
	ASSERT_EQ(m_World.Problems(), 0);
	const Vector mins(-16, -16, -18), maxs(16, 16, 18);

	// The doubled line reaches the wall.
	CTraceResult trace = Shot(Vector(1000, 0, 200), Vector(1030, 0, 200), nullptr);
	trace.m_flFraction = 1.0f;
	FindMeleeHullHit(trace, mins, maxs, m_pPlayer);
	EXPECT_LT(trace.m_flFraction, 1.0f);
	EXPECT_NEAR(trace.m_vecEnd.x, 1050.0f, 0.1f);
	EXPECT_NEAR(trace.m_vecEnd.y, 0.0f, 0.1f);

	// The line passes between the posts: the corners towards both hit, the
	// nearer post wins, and of its two equally near corners the lower
	// (tried first).
	trace = Shot(Vector(2000, 0, 200), Vector(2030, 0, 200), nullptr);
	trace.m_flFraction = 1.0f;
	FindMeleeHullHit(trace, mins, maxs, m_pPlayer);
	ASSERT_LT(trace.m_flFraction, 1.0f);
	const float along = 55.0f / 76.0f;
	EXPECT_NEAR(trace.m_vecEnd.x, 2055.0f, 0.1f);
	EXPECT_NEAR(trace.m_vecEnd.y, 16.0f * along, 0.1f);
	EXPECT_NEAR(trace.m_vecEnd.z, 200.0f - 18.0f * along, 0.1f);

	// Nothing near: the trace stays as it was.
	trace = Shot(Vector(3000, 0, 200), Vector(3030, 0, 200), nullptr);
	trace.m_flFraction = 1.0f;
	FindMeleeHullHit(trace, mins, maxs, m_pPlayer);
	EXPECT_EQ(trace.m_flFraction, 1.0f);
	EXPECT_EQ(trace.m_vecEnd.x, 3030.0f);
}

TEST_F(ZyrWeaponBaseTest, TheAnimationStateChoosesItsActivityBySpeedDuckAndJump)
{
	CZYRPlayerAnimState *state = dynamic_cast<CZYRPlayerAnimState *>(m_pPlayer->m_PlayerAnimState);
	ASSERT_NE(state, nullptr);
	m_pPlayer->m_fFlags |= FL_ONGROUND;
	struct Case
	{
		float speed;
		bool ducked;
		int activity;
		float groundSpeed;
	};
	const Case cases[] = {
		{176.0f, false, ACT_RUN, 250.0f},
		{175.0f, false, ACT_WALK, 100.0f},
		{0.5f, false, ACT_IDLE, 100.0f},
		{0.5f, true, ACT_CROUCHIDLE, 0.0f},
		{10.0f, true, ACT_RUN_CROUCH, 85.0f},
	};
	for (const Case &c : cases)
	{
		m_pPlayer->SetAbsoluteVelocity(Vector(c.speed, 0, 0));
		if (c.ducked)
			m_pPlayer->m_fFlags |= FL_DUCKING;
		else
			m_pPlayer->m_fFlags &= ~FL_DUCKING;
		const int activity = state->ChooseMainActivity();
		EXPECT_EQ(activity, c.activity) << c.speed;
		state->m_eMainActivity = activity;
		EXPECT_FLOAT_EQ(state->CurrentMaxGroundSpeed(), c.groundSpeed) << c.speed;
	}

	// Off the ground: a hop until 0.2 s have passed and it stands again.
	m_pPlayer->m_fFlags &= ~(FL_ONGROUND | FL_DUCKING);
	EXPECT_EQ(state->ChooseMainActivity(), ACT_HOP);
	m_pPlayer->m_fFlags |= FL_ONGROUND;
	m_Engine.Globals().m_flCurTime += 0.2f;
	EXPECT_EQ(state->ChooseMainActivity(), ACT_HOP);
	m_Engine.Globals().m_flCurTime += 0.01f;
	EXPECT_NE(state->ChooseMainActivity(), ACT_HOP);
}

TEST_F(ZyrWeaponBaseTest, TheAnimationStateSeesGrenadeThrowsAndReloads)
{
	CZYRPlayerAnimState *state = dynamic_cast<CZYRPlayerAnimState *>(m_pPlayer->m_PlayerAnimState);
	ASSERT_NE(state, nullptr);
	EXPECT_FALSE(state->IsThrowingGrenade());
	m_pPlayer->DoAnimationEvent(PLAYERANIMEVENT_THROW_GRENADE);
	EXPECT_TRUE(state->IsThrowingGrenade());
	state->ResetState();
	EXPECT_FALSE(state->IsThrowingGrenade());

	// A reload without a game weapon in hand leaves the reload layer off.
	m_pPlayer->DoAnimationEvent(PLAYERANIMEVENT_RELOAD);
	EXPECT_FALSE(state->m_bReloading);
	EXPECT_EQ(state->m_iReloadSequence, -1);
	EXPECT_STREQ(state->WeaponPrefix(), "Pistol");

	// The player has eight layers, all free after a reset.
	EXPECT_EQ(m_pPlayer->m_AnimOverlay.Count(), 8);
	m_pPlayer->m_AnimOverlay[3].StoreOrder(2);
	m_pPlayer->m_AnimOverlay[3].m_flCycle = 0.4f;
	state->ResetState();
	for (int index = 0; index < m_pPlayer->m_AnimOverlay.Count(); ++index)
		EXPECT_EQ(m_pPlayer->m_AnimOverlay[index].m_nOrder, MAX_OVERLAYS) << index;
	EXPECT_FLOAT_EQ(m_pPlayer->m_AnimOverlay[3].m_flCycle, 0.4f);
}
TEST_F(ZyrWeaponBaseTest, TheUpperBodyFollowsTheWeaponsPrefixAndTheModel)
{
	// Two models naming the same upper bodies in different orders.
	auto model = [](const char *name, std::vector<const char *> sequences) {
		MdlModel built = testmodels::OneBoneModel(name);
		for (const char *label : sequences)
		{
			MdlSequence sequence;
			sequence.label = label;
			built.sequences.push_back(sequence);
		}
		return built;
	};
	CTestModels models(m_Context.Engine());
	ASSERT_GT(models.Add("models/upper_a.mdl",
				  model("upper_a", {"idle", "idle_upper_Pistol", "idle_upper_Rifle", "walk_upper_Rifle"})),
		0);
	ASSERT_GT(models.Add("models/upper_b.mdl",
				  model("upper_b", {"walk_upper_Rifle", "idle_upper_Rifle", "idle", "idle_upper_Pistol"})),
		0);
	FileWeaponInfo_t &script =
		TestWeaponScript("weapon_zyr_upper", "models/upper_a.mdl", "models/upper_a.mdl", 10, 10, "");
	V_CopyString(script.szAnimationPrefix, "Pistol", sizeof(script.szAnimationPrefix));
	CBaseTestZyrWeapon *weapon = Make<CBaseTestZyrWeapon>("weapon_zyr_upper");
	weapon->SpawnEntity();
	weapon->m_hOwner = m_pPlayer;
	m_pPlayer->SetActiveWeapon(weapon);
	CZYRPlayerAnimState *state = dynamic_cast<CZYRPlayerAnimState *>(m_pPlayer->m_PlayerAnimState);
	ASSERT_NE(state, nullptr);
	m_pPlayer->AssignModel("models/upper_a.mdl");
	ASSERT_STREQ(state->WeaponPrefix(), "Pistol");

	float cycle = 0.0f, weight = 0.0f;
	state->m_eMainActivity = ACT_WALK;
	EXPECT_EQ(state->ChooseUpperBodySequence(cycle, weight, true), 1);
	EXPECT_EQ(state->ChooseUpperBodySequence(cycle, weight, true), 1);
	// Another prefix in the same script: found again.
	V_CopyString(script.szAnimationPrefix, "Rifle", sizeof(script.szAnimationPrefix));
	EXPECT_EQ(state->ChooseUpperBodySequence(cycle, weight, true), 2);
	EXPECT_EQ(state->ChooseUpperBodySequence(cycle, weight, false), 3);
	EXPECT_EQ(state->ChooseUpperBodySequence(cycle, weight, true), 2);
	// Another model: its own numbers.
	m_pPlayer->AssignModel("models/upper_b.mdl");
	EXPECT_EQ(state->ChooseUpperBodySequence(cycle, weight, true), 1);
	EXPECT_EQ(state->ChooseUpperBodySequence(cycle, weight, false), 0);
	V_CopyString(script.szAnimationPrefix, "Pistol", sizeof(script.szAnimationPrefix));
	EXPECT_EQ(state->ChooseUpperBodySequence(cycle, weight, true), 3);
	// Without a weapon: the default prefix's, then the weapon's again.
	m_pPlayer->SetActiveWeapon(nullptr);
	EXPECT_EQ(state->ChooseUpperBodySequence(cycle, weight, true), 3);
	V_CopyString(script.szAnimationPrefix, "Rifle", sizeof(script.szAnimationPrefix));
	m_pPlayer->SetActiveWeapon(weapon);
	EXPECT_EQ(state->ChooseUpperBodySequence(cycle, weight, true), 1);
}
} // namespace
