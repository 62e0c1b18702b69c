/*
 * Simulates fires as a heat level that rises, spreads and dies away. Heat from a fire itself, its
 * neighbours, heat sources or game code enters through CFire::ReceiveHeat, and a cold fire that
 * gains heat ignites, gets a separate flame entity and then steps itself every 0.1 s. A step uses
 * up fuel, grows the heat, hurts what stands in the fire and passes heat to nearby fires by the
 * same ReceiveHeat. Cooling, spent fuel or an input leads to BurnOut, which removes the flame and,
 * for a die-permanent fire, the entity. The FireSystem functions find fires through CFireSphere,
 * and the source and sensor entities poll with them.
 */
#include "server/effects/fire.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "engine/contents.h"
#include "game_shared/util/gametime.h"
#include "game_shared/util/tracefilter.h"
#include "game_shared/util/traces.h"
#include "server/core/engineinterfaces.h"
#include "game_shared/entity/takedamageinfo.h"
#include "server/core/level/entityfactory.h"
#include "server/core/level/entitylist.h"
#include "server/core/level/mapentities.h"
#include "server/core/util/debugdraw.h"
#include "server/core/util/entityutils.h"
#include "server/effects/firesmoke.h"
#include "server/effects/plasma.h"
#include "server/physics/props.h"
#include "tier1/matrix3x4.h"

REGISTER_ENTITY_FACTORY(env_fire, CFire);
REGISTER_ENTITY_FACTORY(env_firesource, CEnvFireSource);
REGISTER_ENTITY_FACTORY(env_firesensor, CEnvFireSensor);

// Upper limit of the absorption reserve that cooling can build up in a fire.
ConVar fire_maxabsorb("fire_maxabsorb", "50", 0);
// Units of reserve spent to block one unit of incoming heat; at 3, a reserve of 3 blocks 1 heat.
ConVar fire_absorbrate("fire_absorbrate", "3", 0);
ConVar fire_extscale("fire_extscale", "12", 0);
// Reserve gained per unit of heat taken away by Cool, which makes a doused fire harder to light
// again.
ConVar fire_extabsorb("fire_extabsorb", "5", 0);
ConVar fire_heatscale("fire_heatscale", "1.0", 0);
// Factor on heat from outside for a fire that already burns; its own growth is not reduced.
ConVar fire_incomingheatscale("fire_incomingheatscale", "0.1", 0);
ConVar fire_dmgscale("fire_dmgscale", "0.1", 0);
ConVar fire_dmgbase("fire_dmgbase", "1", 0);
ConVar fire_growthrate("fire_growthrate", "1.0", 0);
// Seconds between damage ticks. The amount is multiplied by it as well, so a longer interval gives
// fewer but larger hits.
ConVar fire_dmginterval("fire_dmginterval", "1.0", 0);

namespace
{
// The heat at which a flame shows at full strength.
constexpr float kMaxHeatLevel = 64.0f;
// The fire size a flame of scale 1 stands for.
constexpr float kFireHeightReference = 256.0f;
constexpr float kDefaultAttackRatio = 20.0f / kMaxHeatLevel;
// Contents a fire's ground, sight and placement traces stop at.
constexpr unsigned int kMaskFireSight = CONTENTS_SOLID | CONTENTS_MOVEABLE | CONTENTS_WINDOW;
constexpr int kMaxNeighbourFires = 16;
constexpr int kMaxEntitiesInFireBox = 256;

bool BoxesTouch(const Vector &minsA, const Vector &maxsA, const Vector &minsB, const Vector &maxsB)
{
	// Boxes that merely share a face count as touching.
	return minsA.x <= maxsB.x && maxsA.x >= minsB.x && minsA.y <= maxsB.y && maxsA.y >= minsB.y &&
		minsA.z <= maxsB.z && maxsA.z >= minsB.z;
}
} // namespace

// ---------------------------------------------------------------------------
// CFire

BEGIN_DATADESC(CFire)
	DEFINE_FIELD(m_hEffect, FIELD_EHANDLE),
	DEFINE_FIELD(m_hOwner, FIELD_EHANDLE),
	DEFINE_KEYFIELD(m_nFireType, FIELD_INTEGER, "firetype"),
	DEFINE_FIELD(m_flFuel, FIELD_FLOAT),
	DEFINE_FIELD(m_flDamageTime, FIELD_TIME),
	DEFINE_FIELD(m_lastDamage, FIELD_TIME),
	DEFINE_KEYFIELD(m_flFireSize, FIELD_FLOAT, "firesize"),
	DEFINE_KEYFIELD(m_flHeatLevel, FIELD_FLOAT, "ignitionpoint"),
	DEFINE_FIELD(m_flHeatAbsorb, FIELD_FLOAT),
	DEFINE_KEYFIELD(m_flDamageScale, FIELD_FLOAT, "damagescale"),
	DEFINE_FIELD(m_flMaxHeat, FIELD_FLOAT),
	DEFINE_KEYFIELD(m_flAttackTime, FIELD_FLOAT, "fireattack"),
	DEFINE_FIELD(m_bEnabled, FIELD_BOOLEAN),
	DEFINE_KEYFIELD(m_bStartDisabled, FIELD_BOOLEAN, "StartDisabled"),
	DEFINE_FIELD(m_bDidActivate, FIELD_BOOLEAN),
	DEFINE_FUNCTION(BurnThink),
	DEFINE_FUNCTION(GoOutThink),
	DEFINE_INPUTFUNC(FIELD_VOID, "StartFire", InputStartFire),
	DEFINE_INPUTFUNC(FIELD_FLOAT, "Extinguish", InputExtinguish),
	DEFINE_INPUTFUNC(FIELD_FLOAT, "ExtinguishTemporary", InputExtinguishTemporary),
	DEFINE_INPUTFUNC(FIELD_VOID, "Enable", InputEnable),
	DEFINE_INPUTFUNC(FIELD_VOID, "Disable", InputDisable),
	DEFINE_OUTPUT(m_OnIgnited, "OnIgnited"),
	DEFINE_OUTPUT(m_OnExtinguished, "OnExtinguished"),
END_DATADESC()

CFire::CFire()
{
	m_hEffect = nullptr;
	m_hOwner = nullptr;
	AddEngineFlags(EFL_CONSTRUCTED);
}

void CFire::PrecacheAssets()
{
	UTIL_PrecacheOther(m_nFireType == FIRE_PLASMA ? "_plasma" : "_firesmoke");
	PrecacheScriptSound("Fire.Plasma");
}

void CFire::SpawnEntity()
{
	BaseClass::SpawnEntity();
	PrecacheAssets();
	StoreTakeDamageMode(DAMAGE_NO);
	CollisionProp()->SetSolidKind(SOLID_NONE);
	AddEffectFlags(EF_NODRAW);
	ShrinkToIdleBox();
	// The map's "ignitionpoint" becomes the absorption reserve.
	m_flHeatAbsorb = m_flHeatLevel * 0.05f;
	// The key value has served its purpose and must be cleared, or the fire would spawn hot. An
	// "ignitionpoint" of 32 leaves a reserve of 1.6 and a heat of 0.
	m_flHeatLevel = 0.0f;
	Setup(CurrentAbsOrigin(), m_flFireSize, m_flAttackTime, m_flFuel, m_spawnflags, m_nFireType);
	if (m_bStartDisabled)
	{
		m_bEnabled = false;
		if (m_flHeatLevel > 0.0f)
			BurnOut();
	}
	else
	{
		m_bEnabled = true;
	}
}

void CFire::ActivateOnLevelStart()
{
	BaseClass::ActivateOnLevelStart();
	// m_bDidActivate is a saved field, so a later activation does not relight a fire that has gone
	// out since.
	if (!m_bDidActivate && (m_spawnflags & SF_FIRE_START_ON))
	{
		// Heat is set to the maximum first, so a fire that starts on skips the growth phase.
		m_flHeatLevel = m_flMaxHeat;
		Ignite();
	}
	m_bDidActivate = true;
}

int CFire::RecomputeTransmitState()
{
	return SetEdictTransmitFlags(FL_EDICT_PVSCHECK);
}

void CFire::PrepareForRemoval()
{
	StopSound("Fire.Plasma");
	// The flame is an entity of its own, so the fire takes it away along with itself.
	DestroyFlameEffect();
	BaseClass::PrepareForRemoval();
}

void CFire::DrawDebugShapes()
{
	if (m_debugOverlays & OVERLAY_BBOX_BIT)
	{
		// m_lastDamage lies half a second after the latest heating or cooling, so this box shows
		// while the reserve is in use and shortly after.
		if (m_lastDamage > Now() && m_flHeatAbsorb > 0.0f)
		{
			DebugDraw::EntityBox(this, 88, 255, 128, 0, 0.0f);
			char text[64];
			snprintf(text, sizeof(text), "Heat: %.1f", m_flHeatAbsorb);
			DrawOverlayText(1, text, 0.0f, 255, 255, 255, 255);
		}
		else if (!IsBurning())
		{
			DebugDraw::EntityBox(this, 88, 88, 128, 0, 0.0f);
		}
		Vector mins, maxs;
		if (IsBurning() && ComputeFireBox(mins, maxs))
			DebugDraw::Box(CurrentAbsOrigin(), mins, maxs, 128, 0, 0, 10, 0.0f);
	}
	BaseClass::DrawDebugShapes();
}

CBaseFire *CFire::FlameEffect() const
{
	// Null when the handle is empty, its entity is gone or it is not a flame; callers test for it.
	return dynamic_cast<CBaseFire *>(m_hEffect.Get());
}

void CFire::Setup(const Vector &position, float size, float attackTime, float fuel, int flags, int fireType)
{
	m_flAttackTime = attackTime;
	// The flags arrive by value, so callers can pass m_spawnflags itself although it is cleared
	// here.
	AndSpawnFlags(0);
	OrSpawnFlags(flags);
	m_nFireType = fireType;
	m_flFuel = (flags & SF_FIRE_INFINITE) ? 0.0f : fuel;
	// Limited fuel: the fire dies for good when it runs out.
	if (m_flFuel != 0.0f)
		OrSpawnFlags(SF_FIRE_DIE_PERMANENT);

	// The position is given in world space, but a parented entity's origin is set in its parent's
	// space.
	Vector local = position;
	if (CBaseEntity *parent = MoveParentEntity())
		InverseTransformPoint3x4(position, parent->EntityToWorld(), local);
	UTIL_SetEntityOrigin(this, local, false);
	CollisionProp()->SetSolidKind(SOLID_NONE);

	m_flFireSize = size;
	// Forgetting the last sent heat makes the next step send the scale to a new flame whenever the
	// heat is not 0.
	m_flLastSentHeat = 0.0f;
	// This works out to a quarter of the size: size 64 allows a heat of 16, and size 256 allows
	// 64, full strength.
	m_flMaxHeat = size * (1.0f / kFireHeightReference) * kMaxHeatLevel;
	if (m_spawnflags & SF_FIRE_START_FULL)
		m_flHeatLevel = m_flMaxHeat;
}

void CFire::ShrinkToIdleBox()
{
	SetCollisionBounds(Vector(-8, -8, 0), Vector(8, 8, 8));
}

void CFire::BeginBurning()
{
	// The box reaches a quarter of the size to each side and the full size upward: size 64 gives
	// 16 each way and a height of 64.
	const float half = m_flFireSize * 0.5f * 0.5f;
	SetCollisionBounds(Vector(-half, -half, 0), Vector(half, half, m_flFireSize));
	// The flame must exist before SimulateBurn runs. Growth may lift the heat above 0 there, and
	// ReceiveHeat would call Ignite if it found no flame.
	CreateFlameEffect(m_nFireType);
	m_OnIgnited.FireWithoutValue(this, this);
	SetThinkContext(static_cast<BASEPTR>(&CFire::BurnThink), 0.0f, nullptr);
	// A damage time of 0 makes the first step below deal damage at once.
	m_flDamageTime = 0.0f;
	ScheduleThink(Now() + 0.1f);
	SimulateBurn(0.1f);
}

void CFire::CreateFlameEffect(int fireType)
{
	CBaseFire *effect = nullptr;
	// A type other than plasma is treated as natural, and m_nFireType is rewritten to match, which
	// later decides the damage type.
	if (fireType == FIRE_PLASMA)
	{
		CPlasma *plasma = dynamic_cast<CPlasma *>(CreateEntityByName("_plasma"));
		if (plasma)
		{
			plasma->EnableSmoke(true);
			effect = plasma;
		}
		m_nFireType = FIRE_PLASMA;
		StoreTakeDamageMode(DAMAGE_YES);
		EmitSound("Fire.Plasma");
	}
	else
	{
		CFireSmoke *smoke = dynamic_cast<CFireSmoke *>(CreateEntityByName("_firesmoke"));
		if (smoke)
		{
			smoke->EnableSmoke(!(m_spawnflags & SF_FIRE_SMOKELESS));
			smoke->EnableGlow(!(m_spawnflags & SF_FIRE_NO_GLOW));
			smoke->EnableVisibleFromAbove((m_spawnflags & SF_FIRE_VISIBLE_FROM_ABOVE) != 0);
			effect = smoke;
		}
		m_nFireType = FIRE_NATURAL;
		StoreTakeDamageMode(DAMAGE_YES);
	}
	if (!effect)
		return;
	UTIL_SetEntityOrigin(effect, CurrentAbsOrigin(), false);
	effect->SpawnEntity();
	effect->AttachToParent(this, -1);
	// The flame shows from the start only with the start-on flag, which is why Ignite raises that
	// flag for the time of the call.
	effect->SetActive((m_spawnflags & SF_FIRE_START_ON) != 0);
	m_hEffect = effect;
}

void CFire::DestroyFlameEffect()
{
	if (CBaseEntity *effect = m_hEffect.Get())
		UTIL_RemoveEntity(effect);
	m_hEffect = nullptr;
}

void CFire::Ignite()
{
	// An existing flame marks the fire as lit, so a second call does not fire OnIgnited again.
	if (m_hEffect.Get())
		return;
	Vector position = CurrentAbsOrigin();
	if (!(m_spawnflags & SF_FIRE_DONT_DROP))
	{
		CTraceResult trace;
		UTIL_TraceLineIgnore(position, position - Vector(0, 0, 1024), kMaskFireSight, this, COLLISION_GROUP_NONE,
			&trace);
		position = trace.m_vecEnd;
	}
	// The new effect starts enabled; the remembered flags come back after,
	// dropping the die-permanent bit a limited fuel adds.
	const int remembered = m_spawnflags;
	OrSpawnFlags(SF_FIRE_START_ON);
	// The entity's health serves as fuel in seconds: 30 burns for about 30 s, and 0 burns without
	// limit. With the infinite flag, Setup ignores it.
	Setup(position, m_flFireSize, m_flAttackTime, static_cast<float>(m_iHealth), m_spawnflags, m_nFireType);
	BeginBurning();
	AndSpawnFlags(0);
	OrSpawnFlags(remembered);
}

void CFire::BurnThink()
{
	// The next step is booked before simulating, because SimulateBurn may call FadeOutOver, whose
	// own think time must be the one that stays.
	ScheduleThink(Now() + 0.1f);
	SimulateBurn(0.1f);
}

void CFire::GoOutThink()
{
	BurnOut();
}

void CFire::SimulateBurn(float seconds)
{
	// A fuel of exactly 0 means unlimited, so this test must come before the subtraction.
	if (m_flFuel != 0.0f)
	{
		m_flFuel -= seconds;
		if (m_flFuel <= 0.0f)
		{
			// The fire fades over a second instead of stopping at once, and this step deals no
			// more damage or heat.
			FadeOutOver(1.0f);
			return;
		}
	}

	float strength = m_flHeatLevel / kMaxHeatLevel;
	// The flame is told of a new scale only when the heat has changed since the last message.
	if (m_flHeatLevel != m_flLastSentHeat)
	{
		m_flLastSentHeat = m_flHeatLevel;
		if (CBaseFire *effect = FlameEffect())
			effect->ScaleTo(strength, 0.5f);
	}

	// The full heat is spread over the attack time: a maximum of 16 and a time of 4 s add 4 per
	// second, or 0.4 per step. Without an attack time the maximum itself is the gain per second.
	float growth = m_flMaxHeat;
	if (m_flAttackTime > 0.0f)
		growth /= m_flAttackTime;
	ReceiveHeat(growth * fire_growthrate.GetFloat() * seconds, true);

	// Worked out again because ReceiveHeat may have changed the heat. Output grows with the square
	// of the heat: 32 gives 0.5 * 32 = 16, while 64 gives 64.
	strength = m_flHeatLevel / kMaxHeatLevel;
	const float outputHeat = strength * m_flHeatLevel;
	Vector mins, maxs;
	ComputeFireBox(mins, maxs);
	const Vector origin = CurrentAbsOrigin();
	// Damage uses a box half as large as the one searched, so heat reaches neighbouring fires
	// farther out than burns reach other entities.
	const Vector damageMins = origin + mins * 0.5f;
	const Vector damageMaxs = origin + maxs * 0.5f;

	CBaseEntity *found[kMaxEntitiesInFireBox];
	CFlaggedEntitiesEnum collector(found, kMaxEntitiesInFireBox, 0);
	const int count = UTIL_CollectEntitiesInBox(origin + mins, origin + maxs, &collector);

	int damage = 0;
	// Between ticks the damage stays 0, yet the scan still runs, since neighbours are heated in
	// every step.
	if (m_flDamageTime <= Now())
	{
		const float interval = fire_dmginterval.GetFloat();
		m_flDamageTime = Now() + interval;
		// With the default settings and a damage scale of 1, an output of 64 gives (0.1 * 64 + 1)
		// * 1 = 7.4, dealt as 7.
		const float amount = (fire_dmgscale.GetFloat() * m_flDamageScale * outputHeat + fire_dmgbase.GetFloat()) *
			interval;
		// Truncation toward zero; out-of-range values (an infinite map key)
		// deal nothing rather than an undefined amount.
		damage = (std::isfinite(amount) && std::fabs(amount) < 2147483647.0f) ? static_cast<int>(amount) : 0;
	}
	const int damageType = m_nFireType == FIRE_PLASMA ? DMG_PLASMA : DMG_BURN;

	CFire *neighbours[kMaxNeighbourFires];
	int neighbourCount = 0;
	const Vector fireCentre = GetWorldCentre();
	for (int i = 0; i < count; ++i)
	{
		CBaseEntity *entity = found[i];
		if (entity == this)
			continue;
		if (entity->ClassnameMatches("env_fire"))
		{
			// Other fires get heat instead of damage. Those past the array's 16 places are left
			// out of this step.
			CFire *fire = dynamic_cast<CFire *>(entity);
			if (fire && neighbourCount < kMaxNeighbourFires)
				neighbours[neighbourCount++] = fire;
			continue;
		}
		if (entity->m_takedamage == DAMAGE_NO || damage == 0)
			continue;
		// Being inside the larger search box is enough for a player; other entities must touch the
		// smaller damage box.
		if (!entity->IsPlayerClass())
		{
			Vector worldMins, worldMaxs;
			entity->CollisionProp()->LocalBoxToWorldBox(entity->CollisionProp()->BoxMins(),
				entity->CollisionProp()->BoxMaxs(), &worldMins, &worldMaxs);
			if (!BoxesTouch(worldMins, worldMaxs, damageMins, damageMaxs))
				continue;
		}
		CTraceResult trace;
		// The trace ignores the target itself, so a fraction of 1 means nothing solid stands
		// between the two centres.
		UTIL_TraceLineIgnore(fireCentre, entity->GetWorldCentre(), kMaskFireSight, entity, COLLISION_GROUP_NONE,
			&trace);
		if (trace.m_bStartSolid || trace.m_flFraction != 1.0f)
			continue;
		entity->TakeDamage(CTakeDamageInfo(this, this, static_cast<float>(damage), damageType, 0));
	}

	if (neighbourCount > 0)
	{
		// The heat is divided, not copied: an output of 64 over 0.1 s gives two neighbours 3.2
		// each, and one that already burns keeps 0.32 of it.
		const float share = outputHeat * fire_heatscale.GetFloat() * seconds / neighbourCount;
		for (int i = 0; i < neighbourCount; ++i)
			neighbours[i]->ReceiveHeat(share, false);
	}
}

// Incoming heat first pays off the absorption reserve, then raises the level, and lighting a cold
// fire follows from that. A disabled fire takes nothing.
void CFire::ReceiveHeat(float heat, bool fromSelf)
{
	if (!m_bEnabled)
		return;
	if (!fromSelf && IsBurning())
		heat *= fire_incomingheatscale.GetFloat();
	m_lastDamage = Now() + 0.5f;
	const bool wasCold = m_flHeatLevel <= 0.0f;

	// With an absorption rate of 0 the reserve takes nothing (and would
	// otherwise be divided by).
	const float absorbRate = fire_absorbrate.GetFloat();
	if (m_flHeatAbsorb > 0.0f && absorbRate != 0.0f)
	{
		// Worked case at rate 3: with a reserve of 1.6, a heat of 1 would use 3, so the reserve
		// empties and 1 - 1.6 / 3 = 0.47 gets through. A heat of 0.5 uses 1.5, leaving 0.1 in
		// reserve and no heat.
		const float absorbed = heat * absorbRate;
		if (absorbed > m_flHeatAbsorb)
		{
			heat -= m_flHeatAbsorb / absorbRate;
			m_flHeatAbsorb = 0.0f;
		}
		else
		{
			m_flHeatAbsorb -= absorbed;
			heat = 0.0f;
		}
	}

	m_flHeatLevel += heat;
	// The heat is added before Ignite because the burn step inside it comes back to this method,
	// which must then see a warm fire. The cap follows, as Ignite may have set the maximum anew.
	if (wasCold && m_flHeatLevel > 0.0f && !m_hEffect.Get())
		Ignite();
	if (m_flHeatLevel > m_flMaxHeat)
		m_flHeatLevel = m_flMaxHeat;
}

void CFire::Cool(float heat)
{
	if (!m_bEnabled)
		return;
	m_lastDamage = Now() + 0.5f;
	const bool wasBurning = IsBurning();
	m_flHeatLevel -= heat;
	// Cooling by 6 at the default rate adds 30 to the reserve; the cap is 50.
	m_flHeatAbsorb = std::min(m_flHeatAbsorb + heat * fire_extabsorb.GetFloat(), fire_maxabsorb.GetFloat());

	// Cooling also draws the attack time toward 0.3125 of the maximum heat, by 2 s per second of
	// frame time, without passing it. For size 64 the target is 16 * 0.3125 = 5 s.
	const float target = m_flMaxHeat * kDefaultAttackRatio;
	const float step = 2.0f * FrameTime();
	if (m_flAttackTime < target)
		m_flAttackTime = std::min(m_flAttackTime + step, target);
	else if (m_flAttackTime > target)
		m_flAttackTime = std::max(m_flAttackTime - step, target);

	if (m_flHeatLevel <= 0.0f)
	{
		m_flHeatLevel = 0.0f;
		// BurnOut runs only for a fire that was burning, so cooling a cold one does not fire
		// OnExtinguished.
		if (wasBurning)
			BurnOut();
	}
}

bool CFire::ComputeFireBox(Vector &mins, Vector &maxs) const
{
	// Without a maximum heat ("firesize" 0 or less) the fire has no extent.
	if (m_flHeatLevel <= 0.0f || !(m_flMaxHeat > 0.0f))
	{
		mins = Vector(0, 0, 0);
		maxs = Vector(0, 0, 0);
		return false;
	}
	// The box is relative to the fire's origin and grows with the heat. Size 64 at half heat gives
	// a radius of 16 and a height of 32; below that the radius stays at 16 while the height goes
	// on shrinking.
	const float scale = m_flHeatLevel / m_flMaxHeat;
	const float radius = std::max(scale * m_flFireSize * 0.5f, 16.0f);
	mins = Vector(-radius, -radius, 0.0f);
	maxs = Vector(radius, radius, scale * m_flFireSize);
	return true;
}

void CFire::FadeOutOver(float seconds)
{
	if (CBaseFire *effect = FlameEffect())
		effect->ScaleTo(0.0f, seconds);
	// Replacing BurnThink ends growth and damage during the fade; GoOutThink then calls BurnOut.
	SetThinkContext(static_cast<BASEPTR>(&CFire::GoOutThink), 0.0f, nullptr);
	ScheduleThink(Now() + seconds);
}

bool CFire::BurnOut()
{
	// Returns true when the fire entity itself is being removed. The output is fired first, while
	// the entity is still in place.
	m_OnExtinguished.FireWithoutValue(this, this);
	if (CBaseFire *effect = FlameEffect())
	{
		effect->SetActive(false);
		UTIL_RemoveEntity(effect);
	}
	m_hEffect = nullptr;
	// A fire below 20 ends that far below 0: it needs the difference again
	// to re-ignite.
	m_flHeatLevel -= 20.0f;
	if (m_flHeatLevel > 0.0f)
		m_flHeatLevel = 0.0f;
	m_flLastSentHeat = m_flHeatLevel;
	SetThinkContext(nullptr, 0.0f, nullptr);
	ScheduleThink(-1.0f);
	if (m_spawnflags & SF_FIRE_DIE_PERMANENT)
	{
		UTIL_RemoveEntity(this);
		return true;
	}
	ShrinkToIdleBox();
	return false;
}

void CFire::AssignFireOwner(CBaseEntity *owner)
{
	m_hOwner = owner;
}

void CFire::InputStartFire(inputdata_t &)
{
	if (m_bEnabled)
		Ignite();
}

void CFire::InputExtinguish(inputdata_t &data)
{
	// Without the infinite flag a later Ignite burns on the health as fuel again. The temporary
	// input leaves the flag alone.
	AndSpawnFlags(~SF_FIRE_INFINITE);
	FadeOutOver(data.ValueAsFloat());
}

void CFire::InputExtinguishTemporary(inputdata_t &data)
{
	FadeOutOver(data.ValueAsFloat());
}

void CFire::InputEnable(inputdata_t &)
{
	m_bEnabled = true;
}

void CFire::InputDisable(inputdata_t &)
{
	m_bEnabled = false;
	// A fire without heat is disabled quietly, with no OnExtinguished.
	if (m_flHeatLevel > 0.0f)
		BurnOut();
}

// ---------------------------------------------------------------------------
// Finding fires.

CFireSphere::CFireSphere(CFire **list, int capacity, bool onlyBurning, const Vector &centre, float radius)
	: m_pList(list), m_nCapacity(capacity), m_bOnlyBurning(onlyBurning), m_vecCentre(centre),
	  m_flRadiusSqr(radius * radius)
{
}

IterationRetval_t CFireSphere::EnumerateElement(IHandleEntity *handle)
{
	CBaseEntity *entity = handle ? static_cast<CBaseEntity *>(gEntList.LookupEntity(handle->GetEntityHandle())) : nullptr;
	if (!entity || !entity->ClassnameMatches("env_fire"))
		return ITERATION_CONTINUE;
	CFire *fire = dynamic_cast<CFire *>(entity);
	if (!fire || (m_bOnlyBurning && !(fire->HeatLevel() > 0.0f)))
		return ITERATION_CONTINUE;
	// Distance is measured to the fire's origin and must be strictly less than the radius, so a
	// large fire whose edge reaches in is not counted.
	const Vector offset = fire->CurrentAbsOrigin() - m_vecCentre;
	if (offset.x * offset.x + offset.y * offset.y + offset.z * offset.z < m_flRadiusSqr && !AppendFire(fire))
		return ITERATION_STOP;
	return ITERATION_CONTINUE;
}

// Returns false as soon as the list is full, also when this fire took the last place, so the
// search stops without looking further.
bool CFireSphere::AppendFire(CFire *fire)
{
	if (m_nCount < m_nCapacity)
		m_pList[m_nCount++] = fire;
	return m_nCount < m_nCapacity;
}

int FireSystem_CollectFires(CFire **list, int capacity, bool onlyBurning, const Vector &centre, float radius)
{
	if (!list || capacity <= 0 || !partition)
		return 0;
	CFireSphere sphere(list, capacity, onlyBurning, centre, radius);
	partition->EnumerateElementsInSphere(PARTITION_ENGINE_NON_STATIC_EDICTS, centre, radius, false, &sphere);
	return sphere.FoundCount();
}

bool FireSystem_IsSpotFree(const Vector &point, float radius)
{
	// A list of one is enough, since the search ends at the first burning fire. Cold fires do not
	// block a spot.
	CFire *fire = nullptr;
	return FireSystem_CollectFires(&fire, 1, true, point, radius) == 0;
}

bool FireSystem_PlasmaSpaceBlocked(const Vector &point, int fireType)
{
	if (fireType == FIRE_NATURAL)
		return false;
	CTraceResult trace;
	// Plasma needs a free space 40 units wide and 20 high; the sweep of 0.1 is just enough to make
	// a hull trace.
	UTIL_TraceHullIgnore(point, point + Vector(0, 0, 0.1f), Vector(-20, -20, 0), Vector(20, 20, 20), MASK_SOLID_BASE,
		nullptr, COLLISION_GROUP_NONE, &trace);
	return trace.m_bStartSolid || trace.m_flFraction != 1.0f;
}

// Moves the point only on success by a side step; on failure the caller's point is unchanged.
bool FireSystem_CheckPlacement(Vector &point, float separation, int fireType, int flags)
{
	if (!FireSystem_IsSpotFree(point, separation))
		return false;
	if (!(flags & SF_FIRE_DONT_DROP))
	{
		CTraceResult trace;
		// World ground must lie within 24 units below. The trace is a test only and does not lower
		// the point.
		UTIL_TraceLineIgnore(point + Vector(0, 0, 1), point - Vector(0, 0, 24), MASK_SOLID_BASE, nullptr,
			COLLISION_GROUP_NONE, &trace);
		if (trace.m_bAllSolid || trace.m_bStartSolid || trace.m_flFraction == 1.0f || !trace.HitWorld())
			return false;
	}
	if (!FireSystem_PlasmaSpaceBlocked(point, fireType))
		return true;
	// The candidates are cumulative steps from the point.
	static const Vector kSteps[] = {Vector(10, 0, 0), Vector(0, 10, 0), Vector(0, -20, 0), Vector(-20, 0, 0)};
	// Relative to the point the places tried are (10, 0), (10, 10), (10, -10) and (-10, -10), and
	// the first free one wins.
	Vector candidate = point;
	for (const Vector &step : kSteps)
	{
		candidate += step;
		if (FireSystem_IsSpotFree(candidate, separation) && !FireSystem_PlasmaSpaceBlocked(candidate, fireType))
		{
			point = candidate;
			return true;
		}
	}
	return false;
}

bool FireSystem_StartFireAt(const Vector &position, float height, float attackTime, float fuel, int flags,
	CBaseEntity *owner, int fireType)
{
	Vector spot = position;
	// With no room for a new fire, the height is given as heat to the burning fires within 16
	// units. The result is still false, as no fire was created.
	if (!FireSystem_CheckPlacement(spot, 16.0f, fireType, flags))
	{
		CFire *fires[16];
		const int count = FireSystem_CollectFires(fires, 16, true, position, 16.0f);
		for (int i = 0; i < count; ++i)
			fires[i]->ReceiveHeat(height, false);
		return false;
	}
	CFire *fire = dynamic_cast<CFire *>(CreateEntityByName("env_fire"));
	if (!fire)
		return false;
	fire->OrSpawnFlags(SF_FIRE_DIE_PERMANENT);
	// SpawnEntity runs Setup with the entity's default fields and enables the fire, so it has to
	// precede the real Setup and the first burn step.
	fire->SpawnEntity();
	// Setup takes the flags whole: the die-permanent bit goes with them, or a
	// started fire would stay behind, cold, every time it went out.
	fire->Setup(spot, height, attackTime, fuel, flags | SF_FIRE_DIE_PERMANENT, fireType);
	fire->BeginBurning();
	fire->AssignFireOwner(owner);
	return true;
}

bool FireSystem_StartFireOnEntity(CBaseEntity *target, float height, float attackTime, float fuel, int flags,
	CBaseEntity *owner, int fireType)
{
	if (!target)
		return false;
	return FireSystem_StartFireAt(target->CurrentAbsOrigin(), height, attackTime, fuel, flags, owner, fireType);
}

void FireSystem_AddHeatNear(const Vector &centre, float radius, float heat)
{
	CFire *fires[32];
	// Cold fires are included, so this heat can light them. At most 32 fires are reached.
	const int count = FireSystem_CollectFires(fires, 32, false, centre, radius);
	for (int i = 0; i < count; ++i)
		fires[i]->ReceiveHeat(heat, false);
}

void FireSystem_CoolNear(const Vector &centre, float radius, float rate)
{
	CFire *fires[32];
	const int count = FireSystem_CollectFires(fires, 32, false, centre, radius);
	// The rate is the share of heat that stays: 0.5 takes (1 - 0.5) * 12 = 6 from each fire found,
	// and 1 takes nothing.
	const float heat = (1.0f - rate) * fire_extscale.GetFloat();
	for (int i = 0; i < count; ++i)
		fires[i]->Cool(heat);
}

bool FireSystem_GetDamageBox(CBaseEntity *entity, Vector &mins, Vector &maxs)
{
	CFire *fire = dynamic_cast<CFire *>(entity);
	// The box is halved as in SimulateBurn and stays relative to the fire's origin. A fire without
	// heat, or another kind of entity, gives an empty box and false.
	if (fire && fire->ComputeFireBox(mins, maxs))
	{
		mins = mins * 0.5f;
		maxs = maxs * 0.5f;
		return true;
	}
	mins = Vector(0, 0, 0);
	maxs = Vector(0, 0, 0);
	return false;
}

// ---------------------------------------------------------------------------
// Fire sources and sensors.

BEGIN_DATADESC(CEnvFireSource)
	DEFINE_FIELD(m_bEnabled, FIELD_BOOLEAN),
	DEFINE_KEYFIELD(m_radius, FIELD_FLOAT, "fireradius"),
	DEFINE_KEYFIELD(m_damage, FIELD_FLOAT, "firedamage"),
	DEFINE_FUNCTION(FireSourceThink),
	DEFINE_INPUTFUNC(FIELD_VOID, "Enable", InputEnable),
	DEFINE_INPUTFUNC(FIELD_VOID, "Disable", InputDisable),
END_DATADESC()

void CEnvFireSource::SpawnEntity()
{
	if (m_spawnflags & 1)
		TurnOn();
	else
		TurnOff();
}

void CEnvFireSource::TurnOn()
{
	// A source already on keeps its running schedule, so repeated inputs do not add extra passes.
	if (m_bEnabled)
		return;
	m_bEnabled = true;
	SetThinkContext(static_cast<BASEPTR>(&CEnvFireSource::FireSourceThink), 0.0f, nullptr);
	ScheduleThink(Now());
}

void CEnvFireSource::TurnOff()
{
	if (!m_bEnabled)
		return;
	m_bEnabled = false;
	ScheduleThink(-1.0f);
}

void CEnvFireSource::FireSourceThink()
{
	ScheduleThink(Now() + 0.25f);
	CFire *fires[128];
	const int count = FireSystem_CollectFires(fires, 128, false, CurrentAbsOrigin(), m_radius);
	// A quarter of the damage value every quarter second makes "firedamage" a rate per second: 10
	// gives 2.5 per pass.
	for (int i = 0; i < count; ++i)
		fires[i]->ReceiveHeat(m_damage * 0.25f, false);
}

BEGIN_DATADESC(CEnvFireSensor)
	DEFINE_KEYFIELD(m_radius, FIELD_FLOAT, "fireradius"),
	DEFINE_KEYFIELD(m_targetLevel, FIELD_FLOAT, "heatlevel"),
	DEFINE_KEYFIELD(m_targetTime, FIELD_FLOAT, "heattime"),
	DEFINE_FIELD(m_bEnabled, FIELD_BOOLEAN),
	DEFINE_FIELD(m_bHeatAtLevel, FIELD_BOOLEAN),
	DEFINE_FIELD(m_levelTime, FIELD_FLOAT),
	DEFINE_FUNCTION(FireSensorThink),
	DEFINE_INPUTFUNC(FIELD_VOID, "Enable", InputEnable),
	DEFINE_INPUTFUNC(FIELD_VOID, "Disable", InputDisable),
	DEFINE_OUTPUT(m_OnHeatLevelStart, "OnHeatLevelStart"),
	DEFINE_OUTPUT(m_OnHeatLevelEnd, "OnHeatLevelEnd"),
END_DATADESC()

void CEnvFireSensor::SpawnEntity()
{
	if (m_spawnflags & 1)
		TurnOn();
	else
		TurnOff();
}

void CEnvFireSensor::TurnOn()
{
	if (m_bEnabled)
		return;
	m_bEnabled = true;
	// Counting starts afresh, so time at heat from before the sensor was turned off does not
	// count.
	m_bHeatAtLevel = false;
	m_levelTime = 0.0f;
	SetThinkContext(static_cast<BASEPTR>(&CEnvFireSensor::FireSensorThink), 0.0f, nullptr);
	ScheduleThink(Now());
}

void CEnvFireSensor::TurnOff()
{
	if (!m_bEnabled)
		return;
	m_bEnabled = false;
	ScheduleThink(-1.0f);
	// A sensor turned off while at level still fires the end output, so that a start output is
	// followed by its end.
	if (m_bHeatAtLevel)
	{
		m_bHeatAtLevel = false;
		m_OnHeatLevelEnd.FireWithoutValue(this, this);
	}
}

void CEnvFireSensor::FireSensorThink()
{
	// The time is checked in quarters, but not faster than every 0.1 s: a "heattime" of 2 gives
	// passes 0.5 s apart.
	const float interval = std::max(m_targetTime * 0.25f, 0.1f);
	ScheduleThink(Now() + interval);

	CFire *fires[128];
	// Only burning fires add to the sum, so the negative heat left by BurnOut cannot pull it down.
	const int count = FireSystem_CollectFires(fires, 128, true, CurrentAbsOrigin(), m_radius);
	float heat = 0.0f;
	for (int i = 0; i < count; ++i)
		heat += fires[i]->m_flHeatLevel;

	if (heat >= m_targetLevel)
	{
		// A whole interval is added per pass, the first included, so a "heattime" of 2 is met on
		// the fourth hot pass in a row. The flag keeps the output from firing again while the heat
		// lasts.
		m_levelTime += interval;
		if (m_levelTime >= m_targetTime && !m_bHeatAtLevel)
		{
			m_bHeatAtLevel = true;
			m_OnHeatLevelStart.FireWithoutValue(this, this);
		}
	}
	else
	{
		// One pass below the level discards the time gathered so far.
		m_levelTime = 0.0f;
		if (m_bHeatAtLevel)
		{
			m_bHeatAtLevel = false;
			m_OnHeatLevelEnd.FireWithoutValue(this, this);
		}
	}
}
