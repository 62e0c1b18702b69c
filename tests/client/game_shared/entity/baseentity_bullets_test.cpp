// The client's build of the shared bullet volley: a player's shots trace as
// the server's build does (lines and 6-unit boxes, the command's seed, the
// pinned directions), hits are gathered but deal nothing, impacts, splashes
// and tracers play on the client itself, and nothing plays while prediction
// runs a command again.
// The shared header first: it names the client's entity class as the engine's
// trace records do in the client's compilation.
#include "game_shared/entity/bullets.h"

#include <gtest/gtest.h>

#include <cstring>
#include <deque>
#include <functional>
#include <string>
#include <vector>

#include "client/core/clientutil.h"
#include "client/core/engineinterfaces.h"
#include "client/core/entity/baseentity.h"
#include "client/effects/clienteffects.h"
#include "client/effects/particleeffect.h"
#include "client/game/gamerules.h"
#include "client/player/baseplayer.h"
#include "engine/contents.h"
#include "engine/ienginetrace.h"
#include "fakeengineclient.h"
#include "game_shared/player/ammodef.h"
#include "game_shared/entity/multidamage.h"
#include "game_shared/entity/takedamageinfo.h"
#include "game_shared/util/bloodeffects.h"
#include "game_shared/util/predictionsystem.h"
#include "pinnedvolley.h"
#include "testpaths.h"
#include "tier1/convar.h"
#include "vstdlib/random.h"
#include "particletest.h"
#include "recordingclienttempents.h"
#include "scriptedtrace.h"

namespace
{
// Answers each trace with the next scripted hit (then a miss), and the point
// contents with the test's function; the client's trace service while it
// lives.
class CScriptedClientTrace final : public CScriptedTraceBase
{
public:
	struct Hit
	{
		float fraction;
		C_BaseEntity *entity;
	};

	static constexpr uint32 kParticleProbeMask = 0x400B;

	CScriptedClientTrace() : CScriptedTraceBase(enginetrace) {}

	void TraceRay(const CTraceRay &ray, uint32 mask, ITraceFilter *filter, CTraceResult *trace) override
	{
		// The blood effects' particles probe the world (mask 0x400B) for
		// planes to bounce off: open air, and no part of the script.
		if (mask == kParticleProbeMask)
		{
			EmptyTraceResult(ray, trace);
			return;
		}
		m_Calls.push_back({ray.m_IsRay == 0, ray.m_Delta});
		m_Masks.push_back(mask);
		Hit hit = {1.0f, nullptr};
		if (!m_Script.empty())
		{
			hit = m_Script.front();
			m_Script.pop_front();
		}
		FillScriptedTrace(ray, hit.fraction, hit.entity, trace);
	}

	std::deque<Hit> m_Script;
	std::vector<RecordedShot> m_Calls;
	std::vector<uint32> m_Masks;
};

// Takes bullets and keeps each hit it was handed; bleeds when given a colour.
class CClientTarget : public C_BaseEntity
{
public:
	int GetBloodKind() override { return m_nBloodKind; }
	int m_nBloodKind = -1;
	void TakeTracedHit(const CTakeDamageInfo &info, const Vector &direction, CTraceResult *trace) override
	{
		m_Hits.push_back(info);
		C_BaseEntity::TakeTracedHit(info, direction, trace);
	}
	std::vector<CTakeDamageInfo> m_Hits;
};

int ClientTestAmmo(const char *name, int tracerKind)
{
	CAmmoDef *ammo = AmmoDefinitions();
	if (ammo->FindAmmoIndex(name) == -1)
		ammo->AddAmmoTypeByValues(name, DMG_BULLET, tracerKind, 0, 0, 100, 100.0f, 0);
	return ammo->FindAmmoIndex(name);
}

class ClientBulletsTest : public testing::Test
{
protected:
	// The blood and splash effects make particle emitters: each test's are
	// detached at its end; tracers land on an effect list of the test's own.
	CParticleTestScope m_Particles;
	CScopedEffectsList m_Effects;
	// The electric sparks' flashes among the particle effects.
	static int SparkFlashes()
	{
		int flashes = 0;
		const CParticleMgr::EffectList &effects = ParticleMgr()->GetEffects();
		for (unsigned short i = effects.Head(); i != effects.InvalidIndex(); i = effects.Next(i))
			flashes += std::strcmp(effects[i]->GetEffect()->GetDebugName(), "CSimpleGlowEmitter") == 0 ? 1 : 0;
		return flashes;
	}
	// The shots of a multiplayer game.
	C_MultiplayRules m_Rules;

	void SetUp() override
	{
		ClearRecordedClientEffects();
		ResetMultiDamage();
		C_BaseEntity::SetPredictionSeed(-1);
		m_pPlayer = Networked<C_BasePlayer>(1);
	}
	void TearDown() override
	{
		ResetMultiDamage();
		for (C_BaseEntity *entity : m_Entities)
			entity->ReleaseObject();
		ProcessDataChangedEvents();
		C_BaseEntity::SetPredictionSeed(-1);
		IPredictionSystem::SuppressEventsForAll(false);
		ClearRecordedClientEffects();
	}
	template <class T>
	T *Networked(int index)
	{
		T *entity = new T;
		entity->InitNetworkedEntity(index, 1);
		m_Entities.push_back(entity);
		return entity;
	}
	CClientTarget *Target(int index)
	{
		CClientTarget *target = Networked<CClientTarget>(index);
		target->m_takedamage = 2;
		return target;
	}
	static BulletVolleyInfo Volley(int shots, int ammoType, int damage = 20)
	{
		return PlainVolley<BulletVolleyInfo>(shots, ammoType, damage);
	}
	std::vector<std::string> EffectNames() const
	{
		std::vector<std::string> names;
		for (const RecordedClientEffect &effect : RecordedClientEffects())
			names.push_back(effect.m_Name);
		return names;
	}

	CScriptedClientTrace m_Trace;
	C_BasePlayer *m_pPlayer = nullptr;
	std::vector<C_BaseEntity *> m_Entities;
};
} // namespace

// The Done-when volley: a player's 8 shots trace lines for the even shots and
// 6-unit boxes for the odd ones, with the server build's exact directions.
TEST_F(ClientBulletsTest, APlayersVolleyTracesThePinnedShotsOfTheServersBuild)
{
	C_BaseEntity::SetPredictionSeed(PinnedVolley::kSeed);
	BulletVolleyInfo info = Volley(PinnedVolley::kShots, ClientTestAmmo("zc_plain", 0));
	info.m_vecSrc = PinnedVolley::Source();
	info.m_vecDirShooting = PinnedVolley::Direction();
	info.m_vecSpread = PinnedVolley::Spread();
	info.m_flDistance = PinnedVolley::Distance();
	m_pPlayer->FireBulletVolley(info);

	ASSERT_EQ(m_Trace.m_Calls.size(), 8u);
	for (size_t i = 0; i < m_Trace.m_Calls.size(); i++)
	{
		EXPECT_EQ(m_Trace.m_Calls[i].box, (i & 1) != 0) << i;
		EXPECT_EQ(m_Trace.m_Masks[i], static_cast<uint32>(MASK_SHOT)) << i;
	}
	EXPECT_EQ(FormatPinnedShots(m_Trace.m_Calls), ReadPinnedShots(ZYR_FIXTURE_DIR "/bullets/volley8.txt"));

	// Any other shooter traces lines only.
	m_Trace.m_Calls.clear();
	Networked<C_BaseEntity>(30)->FireBulletVolley(info);
	ASSERT_EQ(m_Trace.m_Calls.size(), 8u);
	for (const RecordedShot &shot : m_Trace.m_Calls)
		EXPECT_FALSE(shot.box);
}

// Shot i of seed s is shot 0 of seed s + i: each shot reseeds with the next
// seed, whatever was drawn between volleys.
TEST_F(ClientBulletsTest, EachShotReseedsWithTheNextSeed)
{
	const int ammo = ClientTestAmmo("zc_plain", 0);
	auto firstDelta = [&](int seed, int shots, int pick) {
		C_BaseEntity::SetPredictionSeed(seed);
		m_Trace.m_Calls.clear();
		RandomFloat(0.0f, 1.0f);
		m_pPlayer->FireBulletVolley(Volley(shots, ammo));
		return m_Trace.m_Calls.at(static_cast<size_t>(pick)).delta;
	};
	for (int i = 0; i < 8; i += 2)
		EXPECT_EQ(firstDelta(0x40, 8, i), firstDelta(0x40 + i, 1, 0)) << i;
	// Only the seed's low byte counts.
	EXPECT_EQ(firstDelta(0x140, 1, 0), firstDelta(0x40, 1, 0));
}

// One tracer every fourth bullet, counted across volleys and shooters.
TEST_F(ClientBulletsTest, EveryFourthBulletAcrossVolleysDrawsATracer)
{
	const int ammo = ClientTestAmmo("zc_tracer", 1);
	BulletVolleyInfo info = Volley(1, ammo);
	info.m_iTracerFreq = 1;
	C_BaseEntity *shooter = Networked<C_BaseEntity>(31);
	while (GetBulletTracerCount() % 4 != 0)
		shooter->FireBulletVolley(info);
	ClearRecordedClientEffects();

	info.m_iTracerFreq = 4;
	info.m_iShots = 3;
	const int before = GetBulletTracerCount();
	for (int volley = 0; volley < 4; volley++)
		(volley & 1 ? m_pPlayer : shooter)->FireBulletVolley(info);
	EXPECT_EQ(GetBulletTracerCount(), before + 12);
	ASSERT_EQ(EffectNames(), std::vector<std::string>({"Tracer", "Tracer", "Tracer"}));
	// A multiplayer tracer starts at the shooter's weapon: (1, 999, 999),
	// attachment index 1.
	const RecordedClientEffect &tracer = RecordedClientEffects()[0];
	EXPECT_EQ(tracer.m_Params.m_vStart, Vector(1.0f, 999.0f, 999.0f));
	EXPECT_EQ(tracer.m_Params.m_nAttachmentIndex, 1);
	EXPECT_EQ(tracer.m_Params.m_hEntity, static_cast<int32>(shooter->GetRefEHandle().ToInt()));
}

// Damage above 16 always gibs, 16 and below never; no damage of its own
// takes the game rules' damage for the type; the hit is gathered, and the
// volley's end clears the record without dealing anything.
TEST_F(ClientBulletsTest, TheDamageDecidesTheGibBitsAndTheVolleyDealsNothing)
{
	const int ammo = ClientTestAmmo("zc_plain", 0);
	struct Case
	{
		int damage;
		float dealt;
		int bits;
	};
	const Case cases[] = {{17, 17.0f, DMG_BULLET | 0x2000}, {16, 16.0f, DMG_BULLET | 0x1000}, {0, 0.0f, DMG_BULLET}};
	for (const Case &c : cases)
	{
		CClientTarget *target = Target(40 + c.damage);
		m_Trace.m_Script.push_back({0.5f, target});
		Networked<C_BaseEntity>(60 + c.damage)->FireBulletVolley(Volley(1, ammo, c.damage));
		ASSERT_EQ(target->m_Hits.size(), 1u) << c.damage;
		EXPECT_EQ(target->m_Hits[0].GetDamageType(), c.bits) << c.damage;
		EXPECT_EQ(target->m_Hits[0].GetDamage(), c.dealt) << c.damage;
		EXPECT_EQ(target->m_Hits[0].GetAmmoType(), ammo);
		EXPECT_EQ(g_MultiDamage.TargetEntity(), nullptr) << "the client only clears what it gathered";
	}
	// An entity that takes no damage gathers nothing.
	CClientTarget *inert = Networked<CClientTarget>(50);
	m_Trace.m_Script.push_back({0.5f, inert});
	m_pPlayer->FireBulletVolley(Volley(1, ammo));
	EXPECT_EQ(g_MultiDamage.GetDamage(), 0.0f);
}

// An impact names the hit entity's handle; a bullet that crossed water
// splashes at the surface and, without flag 0x4, plays "RagdollImpact"
// instead of the impact; with flag 0x2 it deals nothing below the surface.
TEST_F(ClientBulletsTest, ImpactsSplashesAndBulletsIntoWater)
{
	const int ammo = ClientTestAmmo("zc_plain", 0);
	CClientTarget *target = Target(45);
	C_BaseEntity *shooter = Networked<C_BaseEntity>(32);

	m_Trace.m_Script.push_back({0.5f, target});
	shooter->FireBulletVolley(Volley(1, ammo));
	ASSERT_EQ(EffectNames(), std::vector<std::string>({"Impact"}));
	EXPECT_EQ(RecordedClientEffects()[0].m_Params.m_hEntity, static_cast<int32>(target->GetRefEHandle().ToInt()));
	EXPECT_EQ(RecordedClientEffects()[0].m_Params.m_nDamageType, DMG_BULLET);

	// Water below z = 0 and x > 400: the bullet ends in it, the water trace
	// stops at x = 400 and the point just below is water.
	m_Trace.m_Contents = [](const Vector &point) { return point.x >= 399.0f ? CONTENTS_WATER : 0; };
	struct Case
	{
		int flags;
		std::vector<std::string> effects;
		size_t hits;
	};
	const Case cases[] = {
		{0, {"gunshotsplash", "RagdollImpact"}, 1},
		{VOLLEY_IMPACT_ACROSS_WATER, {"gunshotsplash", "Impact"}, 1},
		{VOLLEY_NO_DAMAGE_ACROSS_WATER, {"gunshotsplash"}, 0},
	};
	for (const Case &c : cases)
	{
		ClearRecordedClientEffects();
		target->m_Hits.clear();
		m_Trace.m_Script.push_back({0.8f, target});
		m_Trace.m_Script.push_back({0.4f, nullptr});
		BulletVolleyInfo info = Volley(1, ammo);
		info.m_nFlags = c.flags;
		shooter->FireBulletVolley(info);
		EXPECT_EQ(EffectNames(), c.effects) << c.flags;
		EXPECT_EQ(target->m_Hits.size(), c.hits) << c.flags;
	}
}

// A bleeding target drips blood where the bullet went in (the multiplayer
// amount, limited to 255) and sprays traces back behind itself: two for 20
// damage; a mechanical one sprays none.
TEST_F(ClientBulletsTest, ABleedingTargetDripsAndSpraysTracesBehindIt)
{
	const int ammo = ClientTestAmmo("zc_plain", 0);
	C_BaseEntity *shooter = Networked<C_BaseEntity>(33);
	// Sparks play for a local player who sees them.
	C_BaseEntity::SetLocalPlayerEntity(Networked<C_BasePlayer>(1));
	struct Case
	{
		int colour;
		std::vector<std::string> effects;
		size_t sprayTraces;
	};
	// A mechanical target (colour 20) sparks: the sparks' emitters are
	// drawn, not recorded.
	const Case cases[] = {{247, {"bloodimpact", "Impact"}, 2}, {20, {"Impact"}, 0}, {-1, {"Impact"}, 0}};
	int index = 80;
	for (const Case &c : cases)
	{
		CClientTarget *target = Target(index++);
		target->m_nBloodKind = c.colour;
		ClearRecordedClientEffects();
		m_Trace.m_Calls.clear();
		m_Trace.m_Masks.clear();
		m_Trace.m_Script.push_back({0.5f, target});
		ParticleMgr()->DetachAllEffects();
		shooter->FireBulletVolley(Volley(1, ammo, 20));
		EXPECT_EQ(SparkFlashes(), c.colour == 20 ? 1 : 0) << c.colour;
		std::vector<std::string> effects;
		for (const RecordedClientEffect &effect : RecordedClientEffects())
			effects.push_back(effect.m_Name.empty() ? effect.m_Call : effect.m_Name);
		EXPECT_EQ(effects, c.effects) << c.colour;
		ASSERT_EQ(m_Trace.m_Masks.size(), 1 + c.sprayTraces) << c.colour;
		for (size_t i = 1; i < m_Trace.m_Masks.size(); i++)
			EXPECT_EQ(m_Trace.m_Masks[i], 0x4003u) << c.colour;
	}
	C_BaseEntity::SetLocalPlayerEntity(nullptr);
	ASSERT_FALSE(RecordedClientEffects().empty());
}

// The spray behind a bleeding target leaves the colour's decal from the
// engine's decal list on what it reached: red blood "Blood", any other
// colour "YellowBlood"; nothing for a decal the list lacks or blood the
// violence settings hide.
TEST_F(ClientBulletsTest, SprayedBloodLeavesTheColoursDecalWhereItLands)
{
	CRecordingClientTempEnts tempEnts;
	CFakeEngineClient fakeEngine;
	fakeEngine.m_Decals = {"Scorch", "Blood"};
	IEngineClient *engineBefore = engine;
	engine = &fakeEngine;
	const int ammo = ClientTestAmmo("zc_plain", 0);
	C_BaseEntity *shooter = Networked<C_BaseEntity>(34);
	C_BaseEntity *wall = Networked<C_BaseEntity>(35);
	struct Case
	{
		int colour;
		int redShown;
		size_t decals;
	};
	const Case cases[] = {{247, 1, 2}, {5, 1, 0}, {247, 0, 0}};
	int index = 90;
	for (const Case &c : cases)
	{
		CClientTarget *target = Target(index++);
		target->m_nBloodKind = c.colour;
		violence_hblood.SetIntValue(c.redShown);
		tempEnts.ClearRecorded();
		m_Trace.m_Script.push_back({0.5f, target});
		m_Trace.m_Script.push_back({0.25f, wall});
		m_Trace.m_Script.push_back({0.25f, wall});
		shooter->FireBulletVolley(Volley(1, ammo, 20));
		ASSERT_EQ(tempEnts.Recorded().size(), c.decals) << c.colour << " " << c.redShown;
		for (const RecordedClientTempEnt &decal : tempEnts.Recorded())
		{
			EXPECT_EQ(decal.m_Call, "Decal");
			EXPECT_EQ(decal.m_nDecalIndex, 2);
			EXPECT_EQ(decal.m_nEntityIndex, 35);
			EXPECT_EQ(decal.m_flDelay, 0.0f);
		}
		m_Trace.m_Script.clear();
	}
	violence_hblood.SetIntValue(1);
	tempEnts.ClearRecorded();
	engine = engineBefore;
}

// While prediction runs a command again, the volley's effects stay silent.
TEST_F(ClientBulletsTest, NoEffectPlaysWhilePredictionSuppressesEvents)
{
	const int ammo = ClientTestAmmo("zc_tracer", 1);
	BulletVolleyInfo info = Volley(4, ammo);
	info.m_iTracerFreq = 1;
	CClientTarget *target = Target(46);
	for (int i = 0; i < 4; i++)
		m_Trace.m_Script.push_back({0.5f, target});
	IPredictionSystem::SuppressEventsForAll(true);
	m_pPlayer->FireBulletVolley(info);
	EXPECT_TRUE(RecordedClientEffects().empty());

	IPredictionSystem::SuppressEventsForAll(false);
	for (int i = 0; i < 4; i++)
		m_Trace.m_Script.push_back({0.5f, target});
	m_pPlayer->FireBulletVolley(info);
	EXPECT_EQ(EffectNames(),
		std::vector<std::string>({"Impact", "Tracer", "Impact", "Tracer", "Impact", "Tracer", "Impact", "Tracer"}));
}

// An impact plays only where the trace stopped on an entity's drawn, non-sky
// surface; its name defaults to "Impact".
TEST_F(ClientBulletsTest, ImpactsPlayOnlyOnDrawnSurfacesTheTraceStoppedAt)
{
	C_BaseEntity *wall = Networked<C_BaseEntity>(47);
	struct Case
	{
		C_BaseEntity *entity;
		float fraction;
		int surfaceFlags;
		const char *name;
		std::vector<std::string> effects;
	};
	const Case cases[] = {
		{wall, 0.5f, 0, nullptr, {"Impact"}},
		{wall, 0.5f, 0, "ImpactGlass", {"ImpactGlass"}},
		{wall, 0.5f, TRACE_SURF_SKY, nullptr, {}},
		{wall, 0.5f, TRACE_SURF_NODRAW, nullptr, {}},
		{wall, 1.0f, 0, nullptr, {}},
		{nullptr, 0.5f, 0, nullptr, {}},
	};
	for (const Case &c : cases)
	{
		ClearRecordedClientEffects();
		CTraceResult trace = {};
		trace.m_vecEnd = Vector(5.0f, 0.0f, 0.0f);
		trace.m_pEnt = c.entity;
		trace.m_flFraction = c.fraction;
		trace.m_Surface.m_nFlags = static_cast<uint16>(c.surfaceFlags);
		PlayImpactForTrace(trace, DMG_BULLET, c.name);
		EXPECT_EQ(EffectNames(), c.effects) << c.surfaceFlags << " " << c.fraction;
	}
}

TEST(ClientBulletVolleyInfo, ADescriptionStartsAsOneBulletWithATracerEveryFourth)
{
	const BulletVolleyInfo info;
	EXPECT_EQ(info.m_iShots, 1);
	EXPECT_EQ(info.m_flDistance, 8192.0f);
	EXPECT_EQ(info.m_iTracerFreq, 4);
	EXPECT_EQ(info.m_iAmmoType, -1);
	EXPECT_EQ(info.m_vecSpread, Vector(0.0f, 0.0f, 0.0f));
	EXPECT_EQ(info.m_iDamage, 0);
	EXPECT_EQ(info.m_iPlayerDamage, 0);
	EXPECT_EQ(info.m_nFlags, 0);
	EXPECT_EQ(info.m_flDamageForceScale, 1.0f);
	EXPECT_EQ(info.m_pAttacker, nullptr);
	EXPECT_EQ(info.m_pAdditionalIgnoreEnt, nullptr);
}
