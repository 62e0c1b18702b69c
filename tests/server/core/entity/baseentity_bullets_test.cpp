// Bullet volleys, their spread, tracers, water and glass, and the trace
// functions: first against scripted traces (each trace answers what the test
// lined up), then through the host's world.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/contents.h"
#include "engine/idebugoverlay.h"
#include "engine/iphysicssurfaceprops.h"
#include "engine/ivphysics.h"
#include "entitytest.h"
#include "testgamerules.h"
#include "testservervehicle.h"
#include "game_shared/player/usercmd.h"
#include "nullphysicsobject.h"
#include "recordingoverlay.h"
#include "server/core/engineinterfaces.h"
#include "server/core/entity/baseentity.h"
#include "game_shared/entity/bullets.h"
#include "game_shared/entity/collisionproperty.h"
#include "game_shared/entity/multidamage.h"
#include "game_shared/entity/takedamageinfo.h"
#include "server/core/level/entitylist.h"
#include "server/core/util/entityutils.h"
#include "game_shared/util/traces.h"
#include "recordingtempents.h"
#include "scriptedtrace.h"
#include "game_shared/util/decalemitter.h"
#include "server/effects/soundent.h"
#include "server/effects/utileffects.h"
#include "game_shared/player/ammodef.h"
#include "server/physics/physicshook.h"
#include "server/player/baseplayer.h"
#include "pinnedvolley.h"
#include "spewcapture.h"
#include "testpaths.h"
#include "testworld.h"
#include "tier1/matrix3x4.h"
#include "vstdlib/random.h"

namespace
{
// ---------------------------------------------------------------------------
// Doubles of the effect systems and the engine's traces.

typedef CRecordingTempEnts::SentEffect SentEffect;

// Every group name is known (index 7) except "Unknown".
class CFakeDecals final : public IDecalEmitterSystem
{
public:
	int PickDecalIndex(const char *groupName) override
	{
		m_Asked.push_back(groupName);
		return strcmp(groupName, "Unknown") == 0 ? -1 : 7;
	}
	const char *GroupForMaterial(const char *groupName, char) override { return groupName; }
	std::vector<std::string> m_Asked;
};

// Surface property 3 is glass ('Y'), 4 a grate ('G'); the others have none.
const int GLASS_PROPS = 3;
class CFakeSurfaceProps final : public IPhysicsSurfaceProps
{
public:
	int ParseSurfaceData(const char *, const char *) override { return 0; }
	int SurfacePropCount() const override { return 8; }
	int GetSurfaceIndex(const char *) const override { return -1; }
	const char *GetPropName(int) const override { return nullptr; }
	void GetPhysicsProperties(int, float *density, float *thickness, float *friction, float *elasticity) const override
	{
		if (density)
			*density = 2000.0f;
		if (thickness)
			*thickness = 0.0f;
		if (friction)
			*friction = 0.8f;
		if (elasticity)
			*elasticity = 0.25f;
	}
	int GetGameMaterial(int index) const override
	{
		return index == GLASS_PROPS ? 'Y' : (index == 4 ? 'G' : 0);
	}
};

// Answers each trace with the next scripted hit (then with a miss), and the
// point contents with the test's function; installed as the server's
// trace service for its lifetime.
class CScriptedTrace final : public CScriptedTraceBase
{
public:
	struct Hit
	{
		float fraction;
		CBaseEntity *entity;
		int surfaceProps;
		bool startSolid;
	};
	struct Call
	{
		CTraceRay ray;
		uint32 mask;
	};

	CScriptedTrace() : CScriptedTraceBase(enginetrace) {}

	void Queue(float fraction, CBaseEntity *entity = nullptr, int surfaceProps = 0, bool startSolid = false)
	{
		m_Script.push_back({fraction, entity, surfaceProps, startSolid});
	}

	void TraceRay(const CTraceRay &ray, uint32 mask, ITraceFilter *filter, CTraceResult *trace) override
	{
		m_Calls.push_back({ray, mask});
		Hit hit = {1.0f, nullptr, 0, false};
		if (!m_Script.empty())
		{
			hit = m_Script.front();
			m_Script.pop_front();
		}
		if (hit.entity && filter && !filter->AcceptsEntity(hit.entity, static_cast<int>(mask)))
			hit = {1.0f, nullptr, 0, false};
		FillScriptedTrace(ray, hit.fraction, hit.entity, trace);
		trace->m_Surface.m_nSurfaceProps = static_cast<int16>(hit.surfaceProps);
		trace->m_bStartSolid = hit.startSolid;
	}

	std::deque<Hit> m_Script;
	std::vector<Call> m_Calls;
};

// ---------------------------------------------------------------------------
// Entities.

struct TakenHit
{
	float damage;
	int type;
	Vector force;
	CBaseEntity *inflictor;
	CBaseEntity *attacker;
	int ammoType;
};

// Takes damage and records each application; bleeds when given a blood kind.
class CTarget : public CBaseEntity
{
public:
	explicit CTarget(bool serverOnly = false) : CBaseEntity(serverOnly) {}

	int ApplyDamage(const CTakeDamageInfo &info) override
	{
		m_Taken.push_back({info.GetDamage(), info.GetDamageType(), info.GetDamageForce(), info.InflictorEntity(),
			info.AttackerEntity(), info.GetAmmoType()});
		return 1;
	}
	int GetBloodKind() override { return m_nBloodKind; }
	IServerVehicle *GetVehicleInterface() override { return m_pVehicle; }

	std::vector<TakenHit> m_Taken;
	int m_nBloodKind = DONT_BLEED;
	IServerVehicle *m_pVehicle = nullptr;
};

// A physics object that only answers its game flags.
class CHeldObject final : public CNullPhysicsObject
{
public:
	uint16 GetGameFlags() const override { return m_nFlags; }
	uint16 m_nFlags = 0;
};

// The hooks the tests install.
float RulesDamage(CBaseEntity *, CBaseEntity *, int)
{
	return 12.0f;
}
std::vector<std::pair<CBasePlayer *, CBaseEntity *>> g_Drops;
void RecordDrop(CBasePlayer *player, CBaseEntity *object)
{
	g_Drops.push_back({player, object});
}

// The test's ammunition types, added once to the library's table.
int TestAmmo(const char *name, int damageType, int tracerKind, int playerDamage, float force, int flags,
	int minSplash = 4, int maxSplash = 8)
{
	CAmmoDef *ammo = AmmoDefinitions();
	int index = ammo->FindAmmoIndex(name);
	if (index == -1)
	{
		ammo->AddAmmoTypeByValues(name, damageType, tracerKind, playerDamage, 0, 100, force, flags, minSplash,
			maxSplash);
		index = ammo->FindAmmoIndex(name);
	}
	return index;
}

int PlainAmmo()
{
	return TestAmmo("zb_plain", DMG_BULLET, 0, 0, 100.0f, 0);
}
int TracerAmmo()
{
	return TestAmmo("zb_tracer", DMG_BULLET, 1, 0, 100.0f, 0);
}

// ---------------------------------------------------------------------------
// The fixture: scripted traces, recording effect systems, a player at
// client slot 1.

class BulletsTest : public EntityTest<>
{
protected:
	void SetUp() override
	{
		m_SavedServices = g_EntityCoreServices;
		m_Rules.m_AmmoTypeDamage = RulesDamage;
		g_EntityCoreServices.m_pfnPlayerDropCarriedObject = RecordDrop;
		g_Drops.clear();
		m_pSavedDecals = g_pDecalEmitterSystem;
		g_pDecalEmitterSystem = &m_Decals;
		g_pSurfaceProps = &m_SurfaceProps;
		CEngineGlobals &globals = m_Engine.Globals();
		globals.m_nMaxClients = 1;
		globals.m_flIntervalPerTick = 0.015f;
		ResetMultiDamage();
		CBaseEntity::SetPredictionSeed(-1);

		m_Context.ReserveEdict(1);
		m_pPlayer = m_Context.Make<CBasePlayer>("player");
	}
	void TearDown() override
	{
		ResetMultiDamage();
		EntityTest::TearDown();
		CSoundEnt::ForgetGlobalInstance();
		g_pDecalEmitterSystem = m_pSavedDecals;
		g_pSurfaceProps = nullptr;
		g_EntityCoreServices = m_SavedServices;
		CBaseEntity::SetPredictionSeed(-1);
	}

	CTestGameRules m_Rules;

	template <class T = CTarget> T *Make(const char *classname = "info_target")
	{
		return m_Context.Make<T>(classname);
	}
	CTarget *MakeTarget(const char *classname = "info_target")
	{
		CTarget *target = Make<CTarget>(classname);
		target->StoreTakeDamageMode(2);
		target->m_iHealth = 1000;
		return target;
	}
	// A volley along +x from (0, 0, 0) over 1000 units.
	static BulletVolleyInfo Volley(int shots, int ammoType, int damage = 20)
	{
		return PlainVolley<BulletVolleyInfo>(shots, ammoType, damage);
	}
	// Advances the library's tracer counter to a multiple of n.
	void AlignTracerCount(int n)
	{
		CTarget *shooter = Make();
		BulletVolleyInfo info = Volley(1, PlainAmmo());
		info.m_iTracerFreq = 1;
		while (GetBulletTracerCount() % n != 0)
			shooter->FireBulletVolley(info);
		m_Trace.m_Calls.clear();
		m_TempEnts.m_Effects.clear();
	}

	CScriptedTrace m_Trace;
	CRecordingTempEnts m_TempEnts;
	CFakeDecals m_Decals;
	IDecalEmitterSystem *m_pSavedDecals = nullptr;

	// The AI sound list's records that are not the clients' reserved ones.
	std::vector<CSound> InsertedSounds() const
	{
		std::vector<CSound> sounds;
		for (int index = CSoundEnt::ActiveListHead(); index != -1;
			 index = CSoundEnt::SoundPointerForIndex(index)->m_iNext)
		{
			const CSound *sound = CSoundEnt::SoundPointerForIndex(index);
			if (!sound->m_bNoExpirationTime)
				sounds.push_back(*sound);
		}
		return sounds;
	}
	CFakeSurfaceProps m_SurfaceProps;
	CBasePlayer *m_pPlayer = nullptr;
	EntityCoreServices m_SavedServices;
};

// ---------------------------------------------------------------------------
// Spread and seed.

class ShotSpreadTest : public ::testing::Test
{
protected:
	void TearDown() override
	{
		ai_shot_bias_min.SetStringValue("-1.0");
		ai_shot_bias_max.SetStringValue("1.0");
	}
};

TEST_F(ShotSpreadTest, DefaultBiasMixesTheDrawsHalfAndHalfAlongRightAndUp)
{
	const Vector direction(0.0f, 1.0f, 0.0f);
	ShotSpread spread(direction);
	Vector right, up;
	DirectionToRightUp(direction, right, up);
	EXPECT_EQ(spread.m_vecRight, right);
	EXPECT_EQ(spread.m_vecUp, up);

	// With bias 1.0 the shot bias is 1.0 and the flatness 0.5: each offset is
	// the mean of two draws.
	for (int seed = 1; seed < 40; seed++)
	{
		RandomSeed(seed);
		float x, y;
		do
		{
			const float r1 = RandomFloat(-1.0f, 1.0f), r2 = RandomFloat(-1.0f, 1.0f);
			const float r3 = RandomFloat(-1.0f, 1.0f), r4 = RandomFloat(-1.0f, 1.0f);
			x = 0.5f * r1 + 0.5f * r2;
			y = 0.5f * r3 + 0.5f * r4;
		} while (x * x + y * y > 1.0f);
		RandomSeed(seed);
		const Vector result = spread.Apply(Vector(0.2f, 0.3f, 5.0f), 1.0f);
		const Vector expected = direction + right * (x * 0.2f) + up * (y * 0.3f);
		EXPECT_NEAR(result.x, expected.x, 1e-6f);
		EXPECT_NEAR(result.y, expected.y, 1e-6f);
		EXPECT_NEAR(result.z, expected.z, 1e-6f);
		EXPECT_EQ(spread.m_vecResult, result);
	}
}

TEST_F(ShotSpreadTest, NegativeShotBiasPushesTheShotsOutwards)
{
	// Shot bias -1 (bias 0 with the defaults): each offset is folded to 1 - |v|
	// keeping its sign, so small draws land near the edge.
	const Vector direction(1.0f, 0.0f, 0.0f);
	ShotSpread spread(direction);
	RandomSeed(11);
	float x, y;
	do
	{
		const float r1 = RandomFloat(-1.0f, 1.0f), r2 = RandomFloat(-1.0f, 1.0f);
		const float r3 = RandomFloat(-1.0f, 1.0f), r4 = RandomFloat(-1.0f, 1.0f);
		x = 0.5f * r1 + 0.5f * r2;
		y = 0.5f * r3 + 0.5f * r4;
		x = x >= 0.0f ? 1.0f - x : -1.0f - x;
		y = y >= 0.0f ? 1.0f - y : -1.0f - y;
	} while (x * x + y * y > 1.0f);
	RandomSeed(11);
	const Vector result = spread.Apply(Vector(1.0f, 1.0f, 0.0f), 0.0f);
	const Vector expected = direction + spread.m_vecRight * x + spread.m_vecUp * y;
	EXPECT_NEAR((result - expected).Length(), 0.0f, 1e-6f);
}

TEST_F(ShotSpreadTest, BiasSettingsFarOutOfRangeStillGiveAShot)
{
	// Beyond a shot bias of 2 (or not a number) the draws would never fall
	// in the circle: the flatness is held at 1.
	const char *values[] = {"1000", "nan", "-1e30"};
	for (const char *value : values)
	{
		ai_shot_bias_min.SetStringValue(value);
		ai_shot_bias_max.SetStringValue(value);
		ShotSpread spread(Vector(1.0f, 0.0f, 0.0f));
		const Vector result = spread.Apply(Vector(0.1f, 0.1f, 0.0f), 1.0f);
		EXPECT_EQ(result.x, 1.0f) << value;
		EXPECT_LE(std::fabs(result.y), 0.1f + 1e-6f) << value;
		EXPECT_LE(std::fabs(result.z), 0.1f + 1e-6f) << value;
	}
}

TEST(PredictionSeedTest, TheCommandsSeedIsKeptUntilReset)
{
	CUserCmd command;
	command.random_seed = 0x12345;
	SetPredictionSeedFromCommand(&command);
	EXPECT_EQ(GetPredictionSeed(), 0x12345);
	SetPredictionSeedFromCommand(nullptr);
	EXPECT_EQ(GetPredictionSeed(), -1);
}

// ---------------------------------------------------------------------------
// Volleys against scripted traces.

TEST_F(BulletsTest, APlayersSixBulletsTraceTheOddOnesAsSmallBoxes)
{
	m_pPlayer->FireBulletVolley(Volley(6, PlainAmmo()));
	ASSERT_EQ(m_Trace.m_Calls.size(), 6u);
	for (int i = 0; i < 6; i++)
	{
		const CScriptedTrace::Call &call = m_Trace.m_Calls[static_cast<size_t>(i)];
		EXPECT_EQ(call.mask, static_cast<uint32>(MASK_SHOT));
		if (i & 1)
		{
			EXPECT_EQ(call.ray.m_IsRay, 0) << i;
			EXPECT_EQ(call.ray.m_Extents, Vector(3.0f, 3.0f, 3.0f)) << i;
		}
		else
		{
			EXPECT_EQ(call.ray.m_IsRay, 1) << i;
		}
	}

	// Any other shooter traces lines only; so does a player's single bullet.
	m_Trace.m_Calls.clear();
	Make()->FireBulletVolley(Volley(6, PlainAmmo()));
	m_pPlayer->FireBulletVolley(Volley(1, PlainAmmo()));
	ASSERT_EQ(m_Trace.m_Calls.size(), 7u);
	for (const CScriptedTrace::Call &call : m_Trace.m_Calls)
		EXPECT_EQ(call.ray.m_IsRay, 1);
}

TEST_F(BulletsTest, OnlyTheFirstOfSeveralBulletsCanFlyStraight)
{
	CTarget *shooter = Make();
	BulletVolleyInfo info = Volley(2, PlainAmmo());
	info.m_nFlags = VOLLEY_FIRST_SHOT_ACCURATE;
	shooter->FireBulletVolley(info);
	ASSERT_EQ(m_Trace.m_Calls.size(), 2u);
	EXPECT_EQ(m_Trace.m_Calls[0].ray.m_Delta, Vector(1000.0f, 0.0f, 0.0f));
	EXPECT_NE(m_Trace.m_Calls[1].ray.m_Delta, Vector(1000.0f, 0.0f, 0.0f));

	// A single bullet with the flag still gets spread.
	info.m_iShots = 1;
	shooter->FireBulletVolley(info);
	ASSERT_EQ(m_Trace.m_Calls.size(), 3u);
	EXPECT_NE(m_Trace.m_Calls[2].ray.m_Delta, Vector(1000.0f, 0.0f, 0.0f));
}

TEST_F(BulletsTest, APlayersSpreadFollowsTheSeedOfItsCommand)
{
	auto directions = [&](int seed) {
		CBaseEntity::SetPredictionSeed(seed);
		m_Trace.m_Calls.clear();
		// Draws in between change nothing: each bullet seeds the stream.
		RandomFloat(0.0f, 1.0f);
		m_pPlayer->FireBulletVolley(Volley(3, PlainAmmo()));
		std::vector<Vector> deltas;
		for (const CScriptedTrace::Call &call : m_Trace.m_Calls)
			deltas.push_back(call.ray.m_Delta);
		return deltas;
	};
	const std::vector<Vector> first = directions(0x1234);
	ASSERT_EQ(first.size(), 3u);
	EXPECT_EQ(directions(0x1234), first);
	// Only the low byte of the seed counts.
	EXPECT_EQ(directions(0x7734), first);
	EXPECT_NE(directions(0x1235), first);
	// Each bullet seeds with the next seed.
	EXPECT_EQ(directions(0x35)[0], first[1]);
}

// The client predicts a player's shots with the same shared source: both
// builds must trace the pinned volley bit for bit alike (the client's test
// reads the same file).
TEST_F(BulletsTest, APlayersVolleyTracesThePinnedShotsOfTheSharedBuild)
{
	CBaseEntity::SetPredictionSeed(PinnedVolley::kSeed);
	BulletVolleyInfo info = Volley(PinnedVolley::kShots, PlainAmmo());
	info.m_vecSrc = PinnedVolley::Source();
	info.m_vecDirShooting = PinnedVolley::Direction();
	info.m_vecSpread = PinnedVolley::Spread();
	info.m_flDistance = PinnedVolley::Distance();
	m_pPlayer->FireBulletVolley(info);

	std::vector<RecordedShot> shots;
	for (const CScriptedTrace::Call &call : m_Trace.m_Calls)
		shots.push_back({call.ray.m_IsRay == 0, call.ray.m_Delta});
	EXPECT_EQ(FormatPinnedShots(shots), ReadPinnedShots(ZYR_FIXTURE_DIR "/bullets/volley8.txt"));
}

TEST_F(BulletsTest, HitsOnOneTargetAreAppliedOnceTogether)
{
	CTarget *shooter = Make();
	CTarget *target = MakeTarget();
	for (int i = 0; i < 3; i++)
		m_Trace.Queue(0.5f, target);
	BulletVolleyInfo info = Volley(3, PlainAmmo(), 10);
	info.m_flDamageForceScale = 2.0f;
	shooter->FireBulletVolley(info);

	ASSERT_EQ(target->m_Taken.size(), 1u);
	const TakenHit &hit = target->m_Taken[0];
	EXPECT_FLOAT_EQ(hit.damage, 30.0f);
	EXPECT_EQ(hit.type, DMG_BULLET | DMG_NEVERGIB);
	EXPECT_EQ(hit.inflictor, shooter);
	EXPECT_EQ(hit.attacker, shooter);
	EXPECT_EQ(hit.ammoType, PlainAmmo());
	// Each push: the bullet's direction x force 100 x phys_pushscale 0.1 x scale 2.
	EXPECT_NEAR(hit.force.Length(), 3.0f * 20.0f, 0.5f);
	EXPECT_EQ(g_MultiDamage.TargetEntity(), nullptr);
}

TEST_F(BulletsTest, TheDamageDecidesTheGibBitsAndTheRulesFillInNone)
{
	struct Case
	{
		int damage;
		float expectedDamage;
		int expectedType;
	};
	const Case cases[] = {
		{17, 17.0f, DMG_BULLET | DMG_ALWAYSGIB},
		{16, 16.0f, DMG_BULLET | DMG_NEVERGIB},
		// From the game rules (12 here): the ammunition's type unchanged.
		{0, 12.0f, DMG_BULLET},
	};
	CTarget *shooter = Make();
	for (const Case &c : cases)
	{
		CTarget *target = MakeTarget();
		m_Trace.Queue(0.5f, target);
		shooter->FireBulletVolley(Volley(1, PlainAmmo(), c.damage));
		ASSERT_EQ(target->m_Taken.size(), 1u) << c.damage;
		EXPECT_FLOAT_EQ(target->m_Taken[0].damage, c.expectedDamage);
		EXPECT_EQ(target->m_Taken[0].type, c.expectedType) << c.damage;
	}
}

TEST_F(BulletsTest, PlayersAndTheirVehiclesTakeThePlayerDamage)
{
	CTarget *shooter = Make();
	CTarget *attacker = Make();
	CTarget *npc = MakeTarget();
	CTarget *car = MakeTarget();
	CTestServerVehicle seat;
	car->m_pVehicle = &seat;
	m_pPlayer->StoreTakeDamageMode(2);
	m_pPlayer->m_iHealth = 1000;

	struct Case
	{
		CBaseEntity *hit;
		CBaseCombatCharacter *driver;
		float expected;
	};
	const Case cases[] = {{npc, nullptr, 20.0f}, {car, nullptr, 20.0f}, {car, m_pPlayer, 5.0f}};
	for (const Case &c : cases)
	{
		seat.m_pDriver = c.driver;
		m_Trace.Queue(0.5f, c.hit);
		BulletVolleyInfo info = Volley(1, PlainAmmo(), 20);
		info.m_iPlayerDamage = 5;
		info.m_pAttacker = attacker;
		shooter->FireBulletVolley(info);
		CTarget *target = static_cast<CTarget *>(c.hit);
		ASSERT_FALSE(target->m_Taken.empty());
		EXPECT_FLOAT_EQ(target->m_Taken.back().damage, c.expected);
		EXPECT_EQ(target->m_Taken.back().attacker, attacker);
		EXPECT_EQ(target->m_Taken.back().inflictor, shooter);
	}

	// The player: its damage comes from the ammunition when the volley gives
	// none and the ammunition says so.
	const int playerAmmo = TestAmmo("zb_player", DMG_BULLET, 0, 9, 100.0f, AMMO_INTERPRET_PLRDAMAGE_AS_DAMAGE_TO_PLAYER);
	const int healthBefore = m_pPlayer->m_iHealth;
	m_Trace.Queue(0.5f, m_pPlayer);
	shooter->FireBulletVolley(Volley(1, playerAmmo, 20));
	EXPECT_EQ(m_pPlayer->m_iHealth, healthBefore - 9);
}

TEST_F(BulletsTest, AnUndefinedAmmoTypeStopsAfterItsFirstTrace)
{
	CTarget *shooter = Make();
	CTarget *earlier = MakeTarget();
	CTarget *target = MakeTarget();
	AddMultiDamage(CTakeDamageInfo(shooter, shooter, Vector(1, 0, 0), Vector(1, 1, 1), 7.0f, DMG_BULLET), earlier);

	m_Trace.Queue(0.5f, target);
	m_Trace.Queue(0.5f, target);
	CSpewCapture spew;
	shooter->FireBulletVolley(Volley(2, -1));
	EXPECT_NE(spew.DevText().find("ERROR: Undefined ammo type!\n"), std::string::npos);
	EXPECT_EQ(m_Trace.m_Calls.size(), 1u);
	// The earlier record was applied first; the volley did nothing else.
	ASSERT_EQ(earlier->m_Taken.size(), 1u);
	EXPECT_FLOAT_EQ(earlier->m_Taken[0].damage, 7.0f);
	EXPECT_TRUE(target->m_Taken.empty());
	EXPECT_EQ(g_MultiDamage.TargetEntity(), nullptr);
	EXPECT_TRUE(m_TempEnts.m_Effects.empty());
}

TEST_F(BulletsTest, EveryThirdBulletCountedAcrossVolleysGetsATracer)
{
	AlignTracerCount(3);
	const int start = GetBulletTracerCount();
	CTarget *shooter = Make();
	BulletVolleyInfo info = Volley(2, TracerAmmo());
	info.m_iTracerFreq = 3;
	shooter->FireBulletVolley(info);
	shooter->FireBulletVolley(info);
	EXPECT_EQ(GetBulletTracerCount(), start + 4);

	// The first and the fourth bullet.
	const std::vector<SentEffect> tracers = m_TempEnts.Named("Tracer");
	ASSERT_EQ(tracers.size(), 2u);
	ASSERT_EQ(m_Trace.m_Calls.size(), 4u);
	const Vector end0 = m_Trace.m_Calls[0].ray.m_Start + m_Trace.m_Calls[0].ray.m_Delta;
	const Vector end3 = m_Trace.m_Calls[3].ray.m_Start + m_Trace.m_Calls[3].ray.m_Delta;
	EXPECT_EQ(tracers[0].params.m_vOrigin, end0);
	EXPECT_EQ(tracers[1].params.m_vOrigin, end3);
	EXPECT_EQ(tracers[0].params.m_vStart, Vector(0.0f, 0.0f, 0.0f));
	EXPECT_EQ(tracers[0].params.m_nEntIndex, shooter->EntityIndex());
	EXPECT_EQ(tracers[0].params.m_nAttachmentIndex, 0);

	// Without a frequency the counter stands still.
	info.m_iTracerFreq = 0;
	shooter->FireBulletVolley(info);
	EXPECT_EQ(GetBulletTracerCount(), start + 4);
}

TEST_F(BulletsTest, TracerKindsAndTheirStartPoints)
{
	CTarget *shooter = Make();
	CTraceResult trace = {};
	trace.m_vecEnd.Init(50.0f, 0.0f, 0.0f);

	// Kind 1 a line, kind 4 with the whiz flag, other kinds nothing.
	shooter->EmitTracer(Vector(1.0f, 2.0f, 3.0f), trace, 1);
	shooter->EmitTracer(Vector(1.0f, 2.0f, 3.0f), trace, 4);
	shooter->EmitTracer(Vector(1.0f, 2.0f, 3.0f), trace, 2);
	ASSERT_EQ(m_TempEnts.m_Effects.size(), 2u);
	EXPECT_EQ(m_TempEnts.m_Effects[0].params.m_fFlags, 0);
	EXPECT_EQ(m_TempEnts.m_Effects[1].params.m_fFlags, 1);
	EXPECT_EQ(m_TempEnts.m_Effects[1].params.m_vStart, Vector(1.0f, 2.0f, 3.0f));
	EXPECT_EQ(m_TempEnts.m_Effects[1].params.m_vOrigin, Vector(50.0f, 0.0f, 0.0f));
	EXPECT_EQ(m_TempEnts.m_Effects[1].params.m_flScale, 0.0f);

	// A player's tracer starts below and to the right of its eye.
	Vector start;
	m_pPlayer->pl.v_angle.Init(0.0f, 90.0f, 0.0f);
	m_pPlayer->ComputeTracerStart(Vector(0.0f, 0.0f, 64.0f), start);
	EXPECT_NEAR(start.x, 2.0f, 1e-4f);
	EXPECT_NEAR(start.y, 16.0f, 1e-4f);
	EXPECT_NEAR(start.z, 60.0f, 1e-4f);
	shooter->ComputeTracerStart(Vector(5.0f, 6.0f, 7.0f), start);
	EXPECT_EQ(start, Vector(5.0f, 6.0f, 7.0f));

	// In a multiplayer game the clients start at the weapon's attachment.
	m_Rules.m_bMultiplayer = true;
	shooter->ComputeTracerStart(Vector(5.0f, 6.0f, 7.0f), start);
	EXPECT_EQ(start, Vector(999.0f, 999.0f, 999.0f));
	m_TempEnts.m_Effects.clear();
	shooter->EmitTracer(start, trace, 1);
	ASSERT_EQ(m_TempEnts.m_Effects.size(), 1u);
	EXPECT_EQ(m_TempEnts.m_Effects[0].params.m_vStart, Vector(1.0f, 999.0f, 999.0f));
	EXPECT_EQ(m_TempEnts.m_Effects[0].params.m_fFlags, 2);
	EXPECT_EQ(m_TempEnts.m_Effects[0].params.m_nAttachmentIndex, 1);
}

TEST_F(BulletsTest, GlassGetsNoTracerAndTheBulletGoesOnBehindIt)
{
	AlignTracerCount(1);
	CTarget *shooter = Make();
	CTarget *glass = MakeTarget("func_breakable");
	// The bullet meets the glass half way; the exit trace finds its back 1.6
	// units in; the bullet fired from there hits nothing.
	m_Trace.Queue(0.5f, glass, GLASS_PROPS);
	m_Trace.Queue(0.9f, glass, GLASS_PROPS);
	BulletVolleyInfo info = Volley(1, TracerAmmo(), 20);
	info.m_vecSpread.Init(0.0f, 0.0f, 0.0f);
	info.m_iTracerFreq = 1;
	shooter->FireBulletVolley(info);

	ASSERT_EQ(m_Trace.m_Calls.size(), 3u);
	// The exit trace runs back from 16 units past the entry.
	EXPECT_EQ(m_Trace.m_Calls[1].ray.m_Start, Vector(516.0f, 0.0f, 0.0f));
	EXPECT_EQ(m_Trace.m_Calls[1].ray.m_Delta, Vector(-16.0f, 0.0f, 0.0f));
	// The rest of the bullet: from the exit, the distance left.
	EXPECT_NEAR(m_Trace.m_Calls[2].ray.m_Start.x, 501.6f, 1e-3f);
	EXPECT_NEAR(m_Trace.m_Calls[2].ray.m_Delta.x, 500.0f, 1e-3f);
	EXPECT_EQ(m_Trace.m_Calls[2].ray.m_Delta.y, 0.0f);

	EXPECT_EQ(m_TempEnts.Named("GlassImpact").size(), 2u);
	// Only the bullet behind the glass draws a tracer.
	const std::vector<SentEffect> tracers = m_TempEnts.Named("Tracer");
	ASSERT_EQ(tracers.size(), 1u);
	EXPECT_NEAR(tracers[0].params.m_vOrigin.x, 1001.6f, 1e-3f);
	// The glass took the hit.
	ASSERT_EQ(glass->m_Taken.size(), 1u);
	EXPECT_FLOAT_EQ(glass->m_Taken[0].damage, 20.0f);

	// An exit trace that started in solid ends the bullet there.
	m_Trace.m_Calls.clear();
	m_Trace.Queue(0.5f, glass, GLASS_PROPS);
	m_Trace.Queue(0.9f, glass, GLASS_PROPS, true);
	shooter->FireBulletVolley(info);
	EXPECT_EQ(m_Trace.m_Calls.size(), 2u);

	// Glass of another class is a plain hit.
	m_Trace.m_Calls.clear();
	CTarget *pane = MakeTarget("func_wall");
	m_Trace.Queue(0.5f, pane, GLASS_PROPS);
	shooter->FireBulletVolley(info);
	EXPECT_EQ(m_Trace.m_Calls.size(), 1u);
}

TEST_F(BulletsTest, ImpactSoundsAndDroppingWhatThePlayerHolds)
{
	CTarget *shooter = Make();
	CTarget *crate = MakeTarget();
	CHeldObject held;
	crate->m_pPhysicsObject = &held;

	const int dropAmmo = TestAmmo("zb_drop", DMG_BULLET, 0, 0, 100.0f, AMMO_FORCE_DROP_IF_CARRIED);
	struct Case
	{
		int flags;
		uint16 physicsFlags;
		int expectedChannel;
		size_t expectedDrops;
	};
	const Case cases[] = {{0, 0, 0, 0}, {VOLLEY_SOUND_ON_CHANNEL_6, 4, 6, 1}};
	ASSERT_TRUE(CSoundEnt::CreateGlobalInstance());
	m_Context.Track(CSoundEnt::GlobalInstance());
	for (const Case &c : cases)
	{
		CSoundEnt::GlobalInstance()->InitializeSoundList();
		g_Drops.clear();
		held.m_nFlags = c.physicsFlags;
		m_Trace.Queue(0.25f, crate);
		BulletVolleyInfo info = Volley(1, dropAmmo);
		info.m_vecSpread.Init(0.0f, 0.0f, 0.0f);
		info.m_nFlags = c.flags;
		shooter->FireBulletVolley(info);
		const std::vector<CSound> sounds = InsertedSounds();
		ASSERT_EQ(sounds.size(), 1u);
		EXPECT_EQ(sounds[0].m_iType, SOUND_BULLET_IMPACT);
		EXPECT_EQ(sounds[0].m_vecOrigin, Vector(250.0f, 0.0f, 0.0f));
		EXPECT_EQ(sounds[0].m_iVolume, 200);
		EXPECT_FLOAT_EQ(sounds[0].m_flExpireTime, m_Engine.Globals().m_flCurTime + 0.5f);
		EXPECT_EQ(sounds[0].m_hOwner.Get(), shooter);
		EXPECT_EQ(sounds[0].m_ownerChannelIndex, c.expectedChannel);
		ASSERT_EQ(g_Drops.size(), c.expectedDrops);
	}
	EXPECT_EQ(g_Drops[0].first, m_pPlayer);
	EXPECT_EQ(g_Drops[0].second, crate);
	crate->m_pPhysicsObject = nullptr;

	// A miss makes no sound.
	CSoundEnt::GlobalInstance()->InitializeSoundList();
	shooter->FireBulletVolley(Volley(1, dropAmmo));
	EXPECT_TRUE(InsertedSounds().empty());
}

// ---------------------------------------------------------------------------
// The entity hooks: traced hits, blood, decals, impacts.

TEST_F(BulletsTest, BloodSpraysMoreDecalsForMoreDamage)
{
	struct Case
	{
		float damage;
		int type;
		size_t traces;
		float noise;
		float length;
	};
	const Case cases[] = {
		{9.0f, DMG_BULLET, 1, 0.1f, 172.0f},
		{10.0f, DMG_BULLET, 2, 0.2f, 172.0f},
		{25.0f, DMG_BULLET, 4, 0.3f, 172.0f},
		{10.0f, DMG_BULLET | 0x2000000, 2, 0.2f, 384.0f},
		{10.0f, 0x10, 0, 0.0f, 0.0f},   // no kind that bleeds
		{0.0f, DMG_BULLET, 0, 0.0f, 0.0f},
	};
	CTarget *victim = MakeTarget();
	victim->m_nBloodKind = BLOOD_COLOR_RED;
	CTraceResult hit = {};
	hit.m_vecEnd.Init(100.0f, 0.0f, 0.0f);
	const Vector direction(1.0f, 0.0f, 0.0f);
	for (const Case &c : cases)
	{
		m_Trace.m_Calls.clear();
		victim->SprayBloodDecals(c.damage, direction, &hit, c.type);
		ASSERT_EQ(m_Trace.m_Calls.size(), c.traces) << c.damage;
		for (const CScriptedTrace::Call &call : m_Trace.m_Calls)
		{
			EXPECT_EQ(call.mask, static_cast<uint32>(MASK_BLOOD_DECAL));
			EXPECT_EQ(call.ray.m_Start, hit.m_vecEnd);
			// delta = (direction - noise) x length, each component's noise within bounds.
			const Vector noise = direction - call.ray.m_Delta / c.length;
			EXPECT_LE(std::fabs(noise.x), c.noise + 1e-4f);
			EXPECT_LE(std::fabs(noise.y), c.noise + 1e-4f);
			EXPECT_LE(std::fabs(noise.z), c.noise + 1e-4f);
		}
	}

	// Sparks and smoke never bleed; a dead body bleeds its maximum health away.
	victim->m_nBloodKind = BLOOD_COLOR_MECH;
	m_Trace.m_Calls.clear();
	victim->SprayBloodDecals(30.0f, direction, &hit, DMG_BULLET);
	EXPECT_TRUE(m_Trace.m_Calls.empty());
	victim->m_nBloodKind = BLOOD_COLOR_RED;
	victim->m_lifeState = 2;
	victim->m_iMaxHealth = 1;
	victim->SprayBloodDecals(30.0f, direction, &hit, DMG_BULLET);
	EXPECT_EQ(victim->m_iMaxHealth, 0);
	EXPECT_EQ(m_Trace.m_Calls.size(), 4u);
	victim->SprayBloodDecals(30.0f, direction, &hit, DMG_BULLET);
	EXPECT_EQ(m_Trace.m_Calls.size(), 4u);
}

TEST_F(BulletsTest, ABleedingTargetGetsBloodAndDecalsWhereTheSprayLands)
{
	CTarget *shooter = Make();
	CTarget *victim = MakeTarget();
	CTarget *wall = Make();
	// Blood decal traces hit brushes only.
	wall->m_nModelIndex = static_cast<int16>(m_Engine.AddModel("*1", MODEL_TYPE_BRUSH));
	wall->CollisionProp()->SetSolidKind(SOLID_BSP);
	victim->m_nBloodKind = BLOOD_COLOR_RED;
	m_Trace.Queue(0.1f, victim);
	m_Trace.Queue(0.5f, wall);  // the one blood decal trace of 5 damage
	BulletVolleyInfo info = Volley(1, PlainAmmo(), 5);
	info.m_vecSpread.Init(0.0f, 0.0f, 0.0f);
	shooter->FireBulletVolley(info);

	ASSERT_EQ(victim->m_Taken.size(), 1u);
	// The drips: 4 units back along the bullet, the amount of the damage.
	const std::vector<SentEffect> blood = m_TempEnts.Named("bloodimpact");
	ASSERT_EQ(blood.size(), 1u);
	EXPECT_EQ(blood[0].params.m_vOrigin, Vector(96.0f, 0.0f, 0.0f));
	EXPECT_EQ(blood[0].params.m_flScale, 5.0f);
	EXPECT_EQ(blood[0].params.m_nColor, BLOOD_COLOR_RED);
	// The wall behind got the decal.
	ASSERT_EQ(m_Decals.m_Asked.size(), 1u);
	EXPECT_EQ(m_Decals.m_Asked[0], "Blood");
	ASSERT_EQ(m_TempEnts.m_Decals.size(), 1u);
	EXPECT_EQ(m_TempEnts.m_Decals[0].entityIndex, wall->EntityIndex());
	EXPECT_EQ(m_TempEnts.m_Decals[0].decalIndex, 7);

	// A target that takes no damage gathers nothing and bleeds nothing; nor
	// does one whose damage filter refuses the hit.
	m_TempEnts.m_Effects.clear();
	victim->StoreTakeDamageMode(0);
	CTraceResult trace = {};
	victim->TakeTracedHit(CTakeDamageInfo(shooter, shooter, 5.0f, DMG_BULLET), Vector(1, 0, 0), &trace);
	EXPECT_EQ(g_MultiDamage.TargetEntity(), nullptr);
	EXPECT_TRUE(m_TempEnts.m_Effects.empty());
}

TEST_F(BulletsTest, DecalNamesByRenderModeMaterialAndDamage)
{
	struct Case
	{
		uint8 renderMode;
		char material;
		int damageType;
		const char *expected;
	};
	const Case cases[] = {
		{4, 'G', DMG_BULLET, ""},
		{2, 'G', DMG_BULLET, "BulletProof"},
		{0, 'G', DMG_BULLET, "Impact.Concrete"},
		{0, 'C', 4, "VaziduvCut"},
		{0, 'C', 4 | DMG_BULLET, "Impact.Concrete"},
	};
	CTarget *entity = Make();
	for (const Case &c : cases)
	{
		entity->m_nRenderMode = c.renderMode;
		EXPECT_STREQ(entity->GetDamageDecalName(c.damageType, c.material), c.expected);
	}
}

TEST_F(BulletsTest, ImpactsAndDecalsGoWhereTheTraceHit)
{
	CTarget *entity = Make();
	CTraceResult trace = {};
	trace.m_vecStart.Init(0.0f, 0.0f, 0.0f);
	trace.m_vecEnd.Init(10.0f, 0.0f, 0.0f);
	trace.m_flFraction = 0.5f;
	trace.m_pEnt = entity;
	trace.m_nHitbox = 3;
	trace.m_Surface.m_nSurfaceProps = 5;

	entity->ApplyImpactTrace(&trace, DMG_BULLET, nullptr);
	entity->ApplyImpactTrace(&trace, DMG_BULLET, "Sparkle");
	ASSERT_EQ(m_TempEnts.m_Effects.size(), 2u);
	const CEffectParams &impact = m_TempEnts.m_Effects[0].params;
	EXPECT_EQ(m_TempEnts.m_Effects[0].name, "Impact");
	EXPECT_EQ(m_TempEnts.m_Effects[1].name, "Sparkle");
	EXPECT_EQ(impact.m_vOrigin, trace.m_vecEnd);
	EXPECT_EQ(impact.m_vStart, trace.m_vecStart);
	EXPECT_EQ(impact.m_nSurfaceProp, 5);
	EXPECT_EQ(impact.m_nDamageType, DMG_BULLET);
	EXPECT_EQ(impact.m_nHitBox, 3);
	EXPECT_EQ(impact.m_nEntIndex, entity->EntityIndex());
	EXPECT_EQ(impact.m_flScale, 1.0f);

	// The impact helper skips sky, misses and entities without an edict.
	m_TempEnts.m_Effects.clear();
	trace.m_Surface.m_nFlags = TRACE_SURF_SKY;
	entity->PlayImpactEffect(trace, DMG_BULLET);
	trace.m_Surface.m_nFlags = 0;
	trace.m_flFraction = 1.0f;
	entity->PlayImpactEffect(trace, DMG_BULLET);
	trace.m_flFraction = 0.5f;
	CTarget *serverOnly = m_Context.Finish(new CTarget(true), "info_target");
	ASSERT_EQ(serverOnly->GetEdict(), nullptr);
	trace.m_pEnt = serverOnly;
	entity->PlayImpactEffect(trace, DMG_BULLET);
	EXPECT_TRUE(m_TempEnts.m_Effects.empty());
	trace.m_pEnt = entity;
	entity->PlayImpactEffect(trace, DMG_BULLET);
	EXPECT_EQ(m_TempEnts.m_Effects.size(), 1u);

	// A decal of an unknown group places nothing.
	entity->ApplyDecalTrace(&trace, "Unknown");
	EXPECT_TRUE(m_TempEnts.m_Decals.empty());
	entity->ApplyDecalTrace(&trace, "Impact.Concrete");
	ASSERT_EQ(m_TempEnts.m_Decals.size(), 1u);
	EXPECT_EQ(m_TempEnts.m_Decals[0].origin, trace.m_vecEnd);
	EXPECT_EQ(m_TempEnts.m_Decals[0].start, trace.m_vecStart);
	EXPECT_EQ(m_TempEnts.m_Decals[0].hitbox, 3);
}

TEST_F(BulletsTest, TracesAreDrawnWhileVisualized)
{
	CRecordingOverlay overlay;
	IDebugOverlay *saved = debugoverlay;
	debugoverlay = &overlay;
	CTraceResult trace;

	UTIL_TraceLineIgnore(Vector(10, 0, 0), Vector(100, 0, 0), MASK_SHOT, nullptr, 0, &trace);
	EXPECT_TRUE(overlay.m_Lines.empty());

	r_visualizetraces.SetIntValue(1);
	UTIL_TraceLineIgnore(Vector(10, 0, 0), Vector(100, 0, 0), MASK_SHOT, nullptr, 0, &trace);
	UTIL_TraceHullIgnore(Vector(10, 0, 0), Vector(100, 0, 0), Vector(-1, -1, -1), Vector(1, 1, 1), MASK_SHOT,
		nullptr, 0, &trace);
	// Seen from the listen server's player at the origin looking along +x:
	// lines behind it or far away are not drawn.
	UTIL_TraceLineIgnore(Vector(-10, 0, 0), Vector(-100, 0, 0), MASK_SHOT, nullptr, 0, &trace);
	UTIL_TraceLineIgnore(Vector(10000, 0, 0), Vector(10000, 100, 0), MASK_SHOT, nullptr, 0, &trace);
	r_visualizetraces.SetIntValue(0);
	debugoverlay = saved;

	ASSERT_EQ(overlay.m_Lines.size(), 2u);
	EXPECT_EQ(overlay.m_Lines[0].from, Vector(10.0f, 0.0f, 0.1f));
	EXPECT_EQ(overlay.m_Lines[0].to, Vector(100.0f, 0.0f, 0.1f));
	EXPECT_EQ(overlay.m_Lines[0].r, 255);
	EXPECT_EQ(overlay.m_Lines[0].g, 0);
	EXPECT_TRUE(overlay.m_Lines[0].noDepthTest);
	EXPECT_EQ(overlay.m_Lines[0].duration, -1.0f);
	EXPECT_EQ(overlay.m_Lines[1].g, 255);
	EXPECT_EQ(overlay.m_Lines[1].b, 0);
}

// ---------------------------------------------------------------------------
// Through the host's world.

class BulletsWorldTest : public BulletsTest
{
protected:
	void SetUp() override
	{
		BulletsTest::SetUp();
		m_Context.ReserveEdict(0);
		m_pWorldEntity = Make<CBaseEntity>("worldspawn");
		m_pWorldEntity->CollisionProp()->SetSolidKind(SOLID_BSP);
	}
	void TearDown() override
	{
		if (m_pMap)
		{
			g_DirtySpatialPartitionEntityList.ShutdownSystem();
			g_DirtySpatialPartitionEntityList.OnLevelUnloadAfterEntities();
		}
		BulletsTest::TearDown();
		m_pMap.reset();
	}
	void LoadMap(const char *body)
	{
		m_pMap = std::make_unique<CTestWorld>(body);
		ASSERT_EQ(m_pMap->Problems(), 0);
		g_DirtySpatialPartitionEntityList.OnLevelUnloadAfterEntities();
		ASSERT_TRUE(g_DirtySpatialPartitionEntityList.InitSystem());
	}
	// A 32-unit cube at the point, solid or a trigger.
	CTarget *Box(const Vector &origin, bool trigger = false)
	{
		CTarget *box = MakeTarget();
		CCollisionProperty *collision = box->CollisionProp();
		collision->SetSolidKind(SOLID_BBOX);
		if (trigger)
			collision->SetSolidFlagBits(FSOLID_TRIGGER | FSOLID_NOT_SOLID);
		box->SetCollisionBounds(Vector(-16, -16, -16), Vector(16, 16, 16));
		box->SetAbsoluteOrigin(origin);
		return box;
	}

	std::unique_ptr<CTestWorld> m_pMap;
	CBaseEntity *m_pWorldEntity = nullptr;
};

TEST_F(BulletsWorldTest, ABulletHitsTheFirstSolidAndTriggersOnTheWaySeeIt)
{
	LoadMap("box -512 -512 -64 512 512 0\n"
			"box 300 -512 0 316 512 256\n");
	CTarget *shooter = Make();
	shooter->SetAbsoluteOrigin(Vector(0.0f, 0.0f, 32.0f));
	CTarget *trigger = Box(Vector(100.0f, 0.0f, 32.0f), true);
	CTarget *target = Box(Vector(200.0f, 0.0f, 32.0f));

	BulletVolleyInfo info = Volley(1, PlainAmmo(), 20);
	info.m_vecSrc.Init(0.0f, 0.0f, 32.0f);
	info.m_vecSpread.Init(0.0f, 0.0f, 0.0f);
	shooter->FireBulletVolley(info);

	// The trigger is handed the attack at once, with the ammunition's type.
	ASSERT_EQ(trigger->m_Taken.size(), 1u);
	EXPECT_FLOAT_EQ(trigger->m_Taken[0].damage, 20.0f);
	EXPECT_EQ(trigger->m_Taken[0].type, DMG_BULLET);
	// The target takes the hit and shows the impact at its face.
	ASSERT_EQ(target->m_Taken.size(), 1u);
	EXPECT_EQ(target->m_Taken[0].type, DMG_BULLET | DMG_ALWAYSGIB);
	EXPECT_NEAR(target->m_Taken[0].force.x, 10.0f, 1e-4f);
	const std::vector<SentEffect> impacts = m_TempEnts.Named("Impact");
	ASSERT_EQ(impacts.size(), 1u);
	EXPECT_NEAR(impacts[0].params.m_vOrigin.x, 184.0f, 0.1f);
	EXPECT_EQ(impacts[0].params.m_nEntIndex, target->EntityIndex());
}

TEST_F(BulletsWorldTest, ABulletIntoWaterSplashesAtTheSurface)
{
	// Water 64 deep over a step whose top (z 32) lies under water.
	LoadMap("box -512 -512 -64 512 512 0\n"
			"box -512 -512 0 512 512 64 contents water\n"
			"box 100 -64 0 164 64 32\n");
	const int splashAmmo = TestAmmo("zb_splash", DMG_BULLET, 0, 0, 100.0f, 0, 6, 6);
	struct Case
	{
		int flags;
		size_t damageTaken;
		const char *effect;   // what shows where the bullet hit
	};
	const Case cases[] = {
		{0, 1, "RagdollImpact"},
		{VOLLEY_NO_DAMAGE_ACROSS_WATER, 0, nullptr},
		{VOLLEY_IMPACT_ACROSS_WATER, 1, "Impact"},
	};
	CTarget *shooter = Make();
	for (const Case &c : cases)
	{
		m_TempEnts.m_Effects.clear();
		CTarget *target = Box(Vector(132.0f, 0.0f, 48.0f), false);
		target->SetCollisionBounds(Vector(-8, -8, -16), Vector(8, 8, -8));
		BulletVolleyInfo info = Volley(1, splashAmmo, 20);
		info.m_vecSrc.Init(132.0f, 0.0f, 200.0f);
		info.m_vecDirShooting.Init(0.0f, 0.0f, -1.0f);
		info.m_vecSpread.Init(0.0f, 0.0f, 0.0f);
		info.m_nFlags = c.flags;
		shooter->FireBulletVolley(info);

		const std::vector<SentEffect> splashes = m_TempEnts.Named("gunshotsplash");
		ASSERT_EQ(splashes.size(), 1u) << c.flags;
		EXPECT_NEAR(splashes[0].params.m_vOrigin.z, 64.0f, 0.1f);
		EXPECT_EQ(splashes[0].params.m_vNormal, Vector(0.0f, 0.0f, 1.0f));
		EXPECT_EQ(splashes[0].params.m_flScale, 6.0f);
		EXPECT_EQ(splashes[0].params.m_fFlags, 0);
		EXPECT_EQ(target->m_Taken.size(), c.damageTaken) << c.flags;
		if (c.effect)
		{
			const std::vector<SentEffect> hits = m_TempEnts.Named(c.effect);
			ASSERT_EQ(hits.size(), 1u) << c.flags;
			EXPECT_NEAR(hits[0].params.m_vOrigin.z, 40.0f, 0.1f);
		}
		EXPECT_EQ(m_TempEnts.m_Effects.size(), c.effect ? 2u : 1u);
		UTIL_RemoveEntity(target);
		gEntList.CleanupDeleteList();
	}
}
} // namespace
