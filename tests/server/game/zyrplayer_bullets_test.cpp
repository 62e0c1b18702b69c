// Bullet firing: the shot routine (its temp entity, early exits, seeds and
// lag compensation) and one bullet's segments through the host's world
// (penetration by material, the damage share, where a bullet stops).
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "entitytest.h"
#include "game_shared/player/firebullets.h"
#include "game_shared/player/usercmd.h"
#include "game_shared/player/weaponinfo.h"
#include "game_shared/game/zyrweaponalias.h"
#include "game_shared/entity/multidamage.h"
#include "game_shared/entity/takedamageinfo.h"
#include "server/core/engineinterfaces.h"
#include "server/core/level/entitylist.h"
#include "game_shared/util/recipientfilter.h"
#include "server/core/util/entityutils.h"
#include "game_shared/util/predictionsystem.h"
#include "server/game/zyrplayer.h"
#include "server/physics/physicshook.h"
#include "server/player/lagcompensation.h"
#include "lettersurfaceprops.h"
#include "pinnedvolley.h"
#include "testpaths.h"
#include "recordingtempents.h"
#include "spewcapture.h"
#include "testgamerules.h"
#include "testmodels.h"
#include "testworld.h"
#include "tier1/keyvalues.h"
#include "tier1/matrix3x4.h"
#include "vstdlib/random.h"

namespace
{
const float kBulletTick = 0.015f;

struct Hit
{
	float damage;
	Vector end;
};

// Records the traced hits it takes (and nothing else of the damage path).
class CShotTarget : public CBaseEntity
{
public:
	void TakeTracedHit(const CTakeDamageInfo &info, const Vector &, CTraceResult *trace) override
	{
		m_Hits.push_back({info.GetDamage(), trace->m_vecEnd});
	}
	std::vector<Hit> m_Hits;
};

class CShotPlayer : public CZYRPlayer
{
public:
	void TakeTracedHit(const CTakeDamageInfo &info, const Vector &, CTraceResult *trace) override
	{
		m_Hits.push_back({info.GetDamage(), trace->m_vecEnd});
	}
	std::vector<Hit> m_Hits;
};

class BulletFiringTest : public EntityTest<>
{
protected:
	void SetUp() override
	{
		CEngineGlobals &globals = m_Engine.Globals();
		globals.m_nMaxClients = 8;
		globals.m_flIntervalPerTick = kBulletTick;
		SetTick(1000);
		g_pSurfaceProps = &m_Props;
		ResetMultiDamage();
		ResetWeaponInfoTable();
		LagCompensationManager().ClearHistory();
		m_Context.ReserveEdict(0);
		CBaseEntity *world = Make<CBaseEntity>("worldspawn");
		world->CollisionProp()->SetSolidKind(SOLID_BSP);
		m_pMap = std::make_unique<CTestWorld>("box -512 -512 -64 512 512 -48\n");
		ASSERT_EQ(m_pMap->Problems(), 0);
		g_DirtySpatialPartitionEntityList.OnLevelUnloadAfterEntities();
		ASSERT_TRUE(g_DirtySpatialPartitionEntityList.InitSystem());
		m_pShooter = MakePlayer(1, Vector(0, 0, 0));
	}
	void TearDown() override
	{
		IPredictionSystem::SetPredictingPlayerForAll(nullptr);
		LagCompensationManager().ClearHistory();
		g_DirtySpatialPartitionEntityList.ShutdownSystem();
		g_DirtySpatialPartitionEntityList.OnLevelUnloadAfterEntities();
		ResetMultiDamage();
		EntityTest::TearDown();
		m_pMap.reset();
		ResetWeaponInfoTable();
		g_pSurfaceProps = nullptr;
	}
	void SetTick(int tick)
	{
		m_Engine.Globals().m_nTickCount = tick;
		m_Engine.Globals().m_flCurTime = static_cast<float>(tick) * kBulletTick;
	}
	// The script record of the alias, read from the script's text.
	void Script(const char *alias, const char *text)
	{
		const std::string name = std::string("weapon_") + alias;
		KeyValues *tree = new KeyValues("WeaponData");
		ASSERT_TRUE(tree->LoadFromText(name.c_str(), text));
		WeaponInfoFromHandle(AcquireWeaponInfoSlot(name.c_str()))->Parse(tree, name.c_str());
		tree->Destroy();
	}
	CShotPlayer *MakePlayer(int slot, const Vector &origin)
	{
		m_Context.ReserveEdict(slot);
		CShotPlayer *player = Make<CShotPlayer>("player");
		// In play: alive and solid (a new player waits in the intro).
		player->SetLifeStateValue(ZYR_LIFE_ALIVE);
		player->CollisionProp()->SetSolidFlagBits(0);
		player->CollisionProp()->SetSolidKind(SOLID_BBOX);
		player->SetCollisionBounds(Vector(-16, -16, 0), Vector(16, 16, 72));
		player->SetAbsoluteOrigin(origin);
		player->m_flMaxspeed = 320.0f;
		player->StoreTeamNumber(slot % 2 ? 2 : 3);
		return player;
	}
	// A box of the given depth along x (64 across), its near face at x.
	CShotTarget *Slab(float x, float depth)
	{
		CShotTarget *slab = Make<CShotTarget>("info_target");
		slab->CollisionProp()->SetSolidKind(SOLID_BBOX);
		slab->SetCollisionBounds(Vector(0, -32, -32), Vector(depth, 32, 32));
		slab->SetAbsoluteOrigin(Vector(x, 0, 0));
		return slab;
	}
	int Traces() { return m_pMap->Tracer().GetStatByIndex(TRACE_STAT_TRACES, false); }
	// One straight bullet along +x from the origin.
	void Shoot(int damage, float penetration)
	{
		m_pShooter->TraceBullet(Vector(0, 0, 0), QAngle(0, 0, 0), 0.0f, damage, 0, penetration, nullptr, false, 0.0f,
			0.0f, false);
	}

	CTestGameRules m_Rules;
	CLetterSurfaceProps m_Props;
	std::unique_ptr<CTestWorld> m_pMap;
	CShotPlayer *m_pShooter = nullptr;
};

TEST_F(BulletFiringTest, ShotGoesToEveryListenerButTheShooterWithItsFieldsCut)
{
	Script("mx", "\"WeaponData\" { \"Bullets\" \"0\" }");
	MakePlayer(2, Vector(300, 0, 0));
	MakePlayer(3, Vector(-300, 0, 0));
	m_Engine.SetClientsHearing({1, 2, 3});
	IPredictionSystem::SetPredictingPlayerForAll(m_pShooter);
	FX_FireBullets(1, Vector(1, 2, 3), QAngle(10, 350, 45), ZYR_WEAPON_MX, 1, 255, 0.5f, true);

	ASSERT_EQ(m_Engine.TempEntities().size(), 1u);
	const CFakeEngine::TempEntitySent &sent = m_Engine.TempEntities()[0];
	EXPECT_EQ(sent.table, "DT_TEFireBullets");
	EXPECT_EQ(sent.recipients, (std::vector<int>{2, 3}));
	EXPECT_EQ(sent.delay, 0.0f);
	EXPECT_EQ(sent.Field("m_iPlayer"), "0");
	EXPECT_EQ(sent.Field("m_vecOrigin"), "1 2 3");
	EXPECT_EQ(sent.Field("m_iWeaponID"), "9");
	EXPECT_EQ(sent.Field("m_iMode"), "1");
	EXPECT_EQ(sent.Field("m_iSeed"), "255");
	EXPECT_EQ(sent.Field("m_bTracer"), "1");
	EXPECT_EQ(sent.Field("m_vecAngles[2]"), "(missing)");

	// Index 64 keeps its 6 bits (63) and, being no player, fires nothing.
	m_Engine.ClearTempEntities();
	const int before = Traces();
	Script("mx", "\"WeaponData\" { \"Bullets\" \"3\" }");
	FX_FireBullets(64, Vector(0, 0, 0), QAngle(0, 0, 0), ZYR_WEAPON_MX, 0, 7, 0.0f, false);
	ASSERT_EQ(m_Engine.TempEntities().size(), 1u);
	EXPECT_EQ(m_Engine.TempEntities()[0].Field("m_iPlayer"), "63");
	EXPECT_EQ(Traces(), before);
}

TEST_F(BulletFiringTest, ShotsThatTraceNothing)
{
	Script("mx", "\"WeaponData\" { \"Bullets\" \"0\" }");
	Script("knife", "\"WeaponData\" { \"Bullets\" \"1\" }");
	Slab(100, 8);
	struct Case
	{
		const char *what;
		int id;
		int tempEntities;
		const char *message;
	} cases[] = {
		{"the knife only announces its attack", ZYR_WEAPON_KNIFE, 1, ""},
		{"a volley of no bullets", ZYR_WEAPON_MX, 1, ""},
		{"identifier 29", 29, 0, "FX_FireBullets: weapon alias for ID 29 not found\n"},
		{"identifier -1", -1, 0, "FX_FireBullets: weapon alias for ID -1 not found\n"},
		{"a script not loaded", ZYR_WEAPON_MP5, 0, "FX_FireBullets: LookupWeaponInfoSlot failed for weapon weapon_mp5\n"},
	};
	for (const Case &c : cases)
	{
		m_Engine.ClearTempEntities();
		const int before = Traces();
		CSpewCapture spew;
		FX_FireBullets(1, Vector(0, 0, 0), QAngle(0, 0, 0), c.id, 0, 1, 0.0f, false);
		EXPECT_EQ(static_cast<int>(m_Engine.TempEntities().size()), c.tempEntities) << c.what;
		EXPECT_EQ(Traces(), before) << c.what;
		EXPECT_EQ(spew.DevText(), c.message) << c.what;
	}
}

TEST_F(BulletFiringTest, BulletIFollowsSeedPlusOnePlusI)
{
	Script("mx", "\"WeaponData\" { \"Bullets\" \"3\" \"Damage\" \"30\" \"Penetration\" \"1\" }");
	CShotTarget *wall = Make<CShotTarget>("info_target");
	wall->CollisionProp()->SetSolidKind(SOLID_BBOX);
	wall->SetCollisionBounds(Vector(0, -400, -400), Vector(64, 400, 400));
	wall->SetAbsoluteOrigin(Vector(500, 0, 0));
	const QAngle aim(-5, 10, 0);
	const float spread = 0.2f;
	FX_FireBullets(1, Vector(0, 0, 0), aim, ZYR_WEAPON_MX, 0, 40, spread, false);

	ASSERT_EQ(wall->m_Hits.size(), 3u);
	Vector forward, right, up;
	AnglesToVectors(aim, &forward, &right, &up);
	for (int i = 0; i < 3; ++i)
	{
		RandomSeed(40 + 1 + i);
		const float x = RandomFloat(-0.5f, 0.5f) + RandomFloat(-0.5f, 0.5f);
		const float y = RandomFloat(-0.5f, 0.5f) + RandomFloat(-0.5f, 0.5f);
		Vector direction = forward + right * (spread * x) + up * (spread * y);
		VectorNormalize(direction);
		const Vector end = wall->m_Hits[static_cast<size_t>(i)].end;
		// Where the line along the direction meets the face x = 500 (less the
		// distance epsilon the tracer leaves).
		const float along = (end.x) / direction.x;
		EXPECT_NEAR(end.y, direction.y * along, 1e-2f) << i;
		EXPECT_NEAR(end.z, direction.z * along, 1e-2f) << i;
		EXPECT_FLOAT_EQ(wall->m_Hits[static_cast<size_t>(i)].damage, 30.0f) << i;
	}
	// Spread 0 sends every bullet straight, whatever the draws.
	wall->m_Hits.clear();
	FX_FireBullets(1, Vector(0, 0, 0), QAngle(0, 0, 0), ZYR_WEAPON_MX, 0, 99, 0.0f, false);
	ASSERT_EQ(wall->m_Hits.size(), 3u);
	for (const Hit &hit : wall->m_Hits)
		EXPECT_EQ(hit.end.y, 0.0f);
}

// The pinned shot: the client's build checks its bullets against the same
// file, so a predicted shot and the server's go the same way, bit for bit.
TEST_F(BulletFiringTest, EightBulletsOfOneSeedTraceThePinnedDirections)
{
	Script("mx", "\"WeaponData\" { \"Bullets\" \"8\" }");
	CMissingTrace trace(enginetrace);
	FX_FireBullets(1, PinnedFirearmShot::Origin(), PinnedFirearmShot::Angles(), ZYR_WEAPON_MX, 0,
		PinnedFirearmShot::kSeed, PinnedFirearmShot::kSpread, false);
	ASSERT_EQ(trace.m_Shots.size(), 8u) << "one segment per bullet";
	EXPECT_EQ(FormatPinnedShots(trace.m_Shots), ReadPinnedShots(ZYR_FIXTURE_DIR "/bullets/fxvolley8.txt"));
}

TEST_F(BulletFiringTest, PowerLeftAfterEachSurfaceDecidesDamageAndWhereTheBulletStops)
{
	// Entity boxes report surface 0; its letter sets the factor. The tracer
	// stops a hit 1/32 in front of a face, so a box of depth T costs T + 1/16.
	struct Case
	{
		const char *what;
		char letter;
		float depth;
		float penetration;
		float firstDamage;
		bool reachesSecond;
		float secondDamage;
	} cases[] = {
		{"through 8 units of factor 1", 0, 8.0f, 20.0f, 40.0f * (20.0f - 8.0625f) / 20.0f, true,
			40.0f * (20.0f - 12.125f) / 20.0f},
		{"a probe that finds no exit: full share, bullet stops", 0, 20.0f, 10.0f, 40.0f, false, 0.0f},
		{"little power left: a quarter at least", 0, 8.0f, 10.0f, 10.0f, true, 10.0f},
		// 3.125 left reach 0.94 units into the next concrete: no exit there.
		{"concrete costs 1 / 0.3 per unit", 'C', 2.0f, 10.0f, 12.5f, true, 12.5f},
		{"penetration 0: no penetration, full damage", 0, 1.0f, 0.0f, 40.0f, false, 0.0f},
	};
	for (const Case &c : cases)
	{
		m_Props.m_chLetter = c.letter;
		CShotTarget *first = Slab(100, c.depth);
		CShotTarget *second = Slab(200, 4);
		Shoot(40, c.penetration);
		ASSERT_EQ(first->m_Hits.size(), 1u) << c.what;
		EXPECT_NEAR(first->m_Hits[0].damage, c.firstDamage, 1e-3f) << c.what;
		ASSERT_EQ(second->m_Hits.size(), c.reachesSecond ? 1u : 0u) << c.what;
		if (c.reachesSecond)
		{
			EXPECT_NEAR(second->m_Hits[0].damage, c.secondDamage, 1e-3f) << c.what;
		}
		UTIL_RemoveEntity(first);
		UTIL_RemoveEntity(second);
		gEntList.CleanupDeleteList();
	}
}

TEST_F(BulletFiringTest, WithEffectsEntryAndExitHolesShowTheirImpacts)
{
	CRecordingTempEnts tempEnts;
	m_Props.m_chLetter = 'F';
	CShotTarget *slab = Slab(100, 4);
	m_pShooter->TraceBullet(Vector(0, 0, 0), QAngle(0, 0, 0), 0.0f, 40, 0, 10.0f, nullptr, true, 0.0f, 0.0f, false);
	ASSERT_EQ(slab->m_Hits.size(), 1u);
	const std::vector<CRecordingTempEnts::SentEffect> impacts = tempEnts.Named("Impact");
	ASSERT_EQ(impacts.size(), 2u);
	EXPECT_NEAR(impacts[0].params.m_vOrigin.x, 100.0f, 0.1f);
	EXPECT_NEAR(impacts[1].params.m_vOrigin.x, 104.0f, 0.1f);
	EXPECT_FALSE(tempEnts.Named("bloodimpact").empty()) << "flesh bleeds at the exit";
	// Without effects the same bullet shows nothing.
	tempEnts.m_Effects.clear();
	Shoot(40, 10.0f);
	EXPECT_TRUE(tempEnts.m_Effects.empty());
}

TEST_F(BulletFiringTest, ABulletStopsAtAPlayerAndAfterElevenSurfaces)
{
	CShotPlayer *victim = MakePlayer(2, Vector(150, 0, -36));
	CShotTarget *behind = Slab(300, 1);
	Shoot(40, 1000.0f);
	ASSERT_EQ(victim->m_Hits.size(), 1u);
	EXPECT_TRUE(behind->m_Hits.empty()) << "a hit player stops the bullet, whatever power is left";
	UTIL_RemoveEntity(victim);
	UTIL_RemoveEntity(behind);
	gEntList.CleanupDeleteList();

	std::vector<CShotTarget *> slabs;
	for (int i = 0; i < 12; ++i)
		slabs.push_back(Slab(100.0f + 20.0f * static_cast<float>(i), 1));
	const int before = Traces();
	Shoot(40, 1000.0f);
	for (int i = 0; i < 11; ++i)
		EXPECT_EQ(slabs[static_cast<size_t>(i)]->m_Hits.size(), 1u) << i;
	EXPECT_TRUE(slabs[11]->m_Hits.empty());
	EXPECT_EQ(Traces() - before, 22) << "a segment and a probe per surface";
}

TEST_F(BulletFiringTest, PlayersAreHitOnTheirHitBoxesFromOutsideAndFromWithin)
{
	// The victim's one hit box (a chest, 72 high) is all the tracer sees of
	// him; its depth along the shot varies. Surface letter 0: factor 1. The
	// shot leaves the origin along +x.
	struct Case
	{
		const char *what;
		float x;          // the victim's origin
		float halfDepth;  // of his hit box along x
		bool wall;        // a wall 4 deep at x 100 in front of him
		float penetration;
		float damage;     // what he takes
		float endX;       // where he is hit
		float wallDamage;
	} cases[] = {
		// The probe starts inside him and finds no exit: the power is kept.
		{"a body deeper than the probe takes the full share", 150, 16, false, 5, 40, 134, 0},
		// The probe ends on his back: charged for the 8 units it went through.
		{"a body thinner than the probe costs its depth", 150, 4, false, 20, 40 * 12.0f / 20, 146, 0},
		{"a shot fired from inside his box hits him there", 10, 16, false, 5, 40, 0, 0},
		// The wall's probe starts inside him: passed over, it finds the wall's
		// back 1/32 behind it, and the next segment hits him on his face.
		{"a body against the far side of a wall is shot through it", 121, 16, true, 20,
			40 * (20 - 4.0625f) / 20, 105, 40 * (20 - 4.0625f) / 20},
	};
	CTestModels models(m_Engine);
	for (const Case &c : cases)
	{
		const std::string name = std::string("models/target") + std::to_string(&c - cases) + ".mdl";
		MdlModel model = testmodels::OneBoneModel("target");
		const Vector mins(-c.halfDepth, -16, 0), maxs(c.halfDepth, 16, 72);
		model.hitboxSets = {{"default", {MdlHitbox{0, 2, mins, maxs, "chest"}}}};
		ASSERT_NE(models.Add(name.c_str(), model), 0) << c.what;
		CShotPlayer *victim = MakePlayer(2, Vector(c.x, 0, -36));
		victim->AssignModel(name.c_str());
		victim->SetCollisionBounds(mins, maxs);
		CShotTarget *wall = c.wall ? Slab(100, 4) : nullptr;

		Shoot(40, c.penetration);
		ASSERT_EQ(victim->m_Hits.size(), 1u) << c.what;
		EXPECT_NEAR(victim->m_Hits[0].damage, c.damage, 1e-3f) << c.what;
		EXPECT_NEAR(victim->m_Hits[0].end.x, c.endX, 1e-3f) << c.what;
		if (wall)
		{
			ASSERT_EQ(wall->m_Hits.size(), 1u) << c.what;
			EXPECT_NEAR(wall->m_Hits[0].damage, c.wallDamage, 1e-3f) << c.what;
			UTIL_RemoveEntity(wall);
		}
		UTIL_RemoveEntity(victim);
		gEntList.CleanupDeleteList();
	}
}

TEST_F(BulletFiringTest, AStrafingTargetTheClientSawIsHitAndPutBackExactly)
{
	Script("mx", "\"WeaponData\" { \"Bullets\" \"1\" \"Damage\" \"30\" }");
	m_pShooter->m_bLagCompensation = true;
	m_pShooter->m_fLerpTime = 0.1f;
	m_Engine.SetNetInfo(1, 0.1f, 0.0f);
	CShotPlayer *target = MakePlayer(2, Vector(200, 0, -36));
	for (int i = 0; i < 40; ++i)
	{
		SetTick(m_Engine.Globals().m_nTickCount + 1);
		UTIL_SetEntityOrigin(target, target->GetLocalOrigin() + Vector(0, (i / 10) % 2 ? -4.0f : 4.0f, 0), false);
		target->StoreSimulationTime(m_Engine.Globals().m_flCurTime);
		LagCompensationManager().FrameUpdatePostEntityThink();
	}
	const int now = m_Engine.Globals().m_nTickCount;
	Vector seen(0, 0, 0);
	for (int age = 0; const LagRecord *record = LagCompensationManager().HistoryRecord(1, age); ++age)
	{
		if (record->m_flSimulationTime == static_cast<float>(now - 14) * kBulletTick)
			seen = record->m_vecOrigin;
	}
	const Vector preShot = target->GetLocalOrigin();
	// Where the client saw it lies well over half a body's width (16) from
	// where it is: a shot at it would miss without the rewind.
	ASSERT_GT(std::fabs(seen.y - preShot.y), 20.0f);

	CUserCmd cmd;
	cmd.tick_count = now - 30 + 7;
	m_pShooter->m_pCurrentCommand = &cmd;
	const Vector aim = seen + Vector(0, 0, 36);
	QAngle angles;
	DirectionToAngles(aim, angles);
	// Without the rewind the shot misses; with it, it hits.
	m_pShooter->m_bLagCompensation = false;
	FX_FireBullets(1, Vector(0, 0, 0), angles, ZYR_WEAPON_MX, 0, 3, 0.0f, false);
	EXPECT_TRUE(target->m_Hits.empty());
	m_pShooter->m_bLagCompensation = true;
	FX_FireBullets(1, Vector(0, 0, 0), angles, ZYR_WEAPON_MX, 0, 3, 0.0f, false);
	m_pShooter->m_pCurrentCommand = nullptr;

	ASSERT_EQ(target->m_Hits.size(), 1u);
	EXPECT_FLOAT_EQ(target->m_Hits[0].damage, 30.0f);
	EXPECT_EQ(target->GetLocalOrigin(), preShot);
	EXPECT_FALSE(LagCompensationManager().WasRestored(1));
}
} // namespace
