// The combat character's damage and death: the damage path by life state,
// fractional damage, the death force, dissolving, ragdolls, gibbing and
// fading; its death activity; relationships with their default table; the
// view and aim cones, the miss target; and the library's visibility cache.
#include "server/player/basecombatcharacter.h"

#include <cfloat>
#include <cmath>

#include "engine/contents.h"
#include "engine/icollideable.h"
#include "engine/icvar.h"
#include "engine/iengineserver.h"
#include "engine/ivphysics.h"
#include "game_shared/entity/collisionproperty.h"
#include "game_shared/entity/effectflags.h"
#include "game_shared/entity/movekinds.h"
#include "server/ai/ai_default.h"
#include "server/core/engineinterfaces.h"
#include "game_shared/entity/multidamage.h"
#include "game_shared/entity/takedamageinfo.h"
#include "server/core/entity/baseentity.h"
#include "server/effects/ragdollmagnet.h"
#include "server/core/gameinterface.h"
#include "server/core/io/eventqueue.h"
#include "server/core/level/entitylist.h"
#include "server/core/util/debugdraw.h"
#include "server/core/util/entityutils.h"
#include "game_shared/util/tracefilter.h"
#include "game_shared/util/traces.h"
#include "server/effects/effectsserver.h"
#include "server/effects/entityflame.h"
#include "server/effects/soundent.h"
#include "server/game/gamerules.h"
#include "server/physics/gib.h"
#include "server/physics/iservervehicle.h"
#include "server/physics/physcollisionevents.h"
#include "server/physics/physicsimpactdamage.h"
#include "server/physics/props.h"
#include "server/physics/ragdollboogie.h"
#include "server/physics/ragdollprop.h"
#include "server/player/basecombatweapon.h"
#include "server/player/playerpickup.h"
#include "tier0/dbg.h"
#include "tier1/appsystems.h"
#include "tier1/convar.h"
#include "tier1/mathlib.h"
#include "tier1/strtools.h"
#include "tier1/utlmap.h"
#include "vstdlib/random.h"

ConVar ai_use_visibility_cache("ai_use_visibility_cache", "1");
ConVar ai_show_hull_attacks("ai_show_hull_attacks", "0");
// Stress per unit of mass, after the impact-energy scale, that a character bears before
// ApplyPhysicsStressDamage crushes it.
ConVar phys_stressbodyweights("phys_stressbodyweights", "5.0");
ConVar phys_impactforcescale("phys_impactforcescale", "1.0");
ConVar phys_upimpactforcescale("phys_upimpactforcescale", "0.375");

namespace
{
// A physics object's game flag: what presses on it crushes nothing.
const uint16 kPhysicsGameFlagNoCrush = 0x40;
const float kServerRagdollPushHeight = 24.0f;
const float kShockBoogieMagnitude = 200.0f;
const int DMG_GIB_WHEN_DEAD = DMG_CRUSH | DMG_FALL | DMG_BLAST | DMG_CLUB | DMG_SONIC;

// Shared activities the death choice names.
const int ACT_DIEBACKWARD = 21;
const int ACT_DIEFORWARD = 22;
const int ACT_DIEVIOLENT = 23;
const int ACT_DIE_HEADSHOT = 110;
const int ACT_DIE_CHESTSHOT = 111;
const int ACT_DIE_GUTSHOT = 112;
const int ACT_DIE_BACKSHOT = 113;

const float kVisibilityCacheLifetime = 0.09f;
// The map is indexed by unsigned short, whose value 65535 is the invalid index. Indices 0 to 65534
// remain, which makes 65535 entries; past that, CanSeeEntity tests without caching.
const int kVisibilityCacheLimit = 65535;

// Relationship classes the default table has rows and columns for.
const int kDefaultRelationshipClasses = 3;

// One value for all characters: each hit on a living character overwrites it. ChooseDeathActivity
// has to read it before another character is hurt, or the body falls by the wrong blow.
Vector g_vecLastDamageDirection(0.0f, 0.0f, 0.0f);
int g_iNextInteraction = 0;

// The default relationship table: neutral, priority 0, for every pair of
// the three classes. It lives until the library unloads.
Relationship_t g_DefaultRelationships[kDefaultRelationshipClasses][kDefaultRelationshipClasses];

// Visibility cache key: the unordered pair of two entities.
struct VisibilityPair
{
	const CBaseEntity *first;
	const CBaseEntity *second;
};

// Orders by the first pointer, then by the second, so two pairs are equal only when both members
// match. The map needs such a strict order to find its keys.
bool VisibilityPairLess(const VisibilityPair &a, const VisibilityPair &b)
{
	if (a.first != b.first)
		return a.first < b.first;
	return a.second < b.second;
}

VisibilityPair MakePair(const CBaseEntity *a, const CBaseEntity *b)
{
	// The lower address goes first, so the pair (a, b) and the pair (b, a) give the same key. A
	// line tested from one end thereby also answers for the other end.
	return a < b ? VisibilityPair{a, b} : VisibilityPair{b, a};
}

struct VisibilityEntry
{
	// Validity of the handle carries the answer, not whether it still resolves: a blocker that has
	// since been removed leaves a valid handle, and the line still counts as blocked.
	CHandle<CBaseEntity> blocker; // invalid: the line was clear
	float time = 0.0f;
};

typedef CUtlMap<VisibilityPair, VisibilityEntry, unsigned short> VisibilityCache;

VisibilityCache &TheVisibilityCache()
{
	// Built on first use, so it needs no place in the order in which the library's globals are
	// constructed.
	static VisibilityCache cache(0, 0, VisibilityPairLess);
	return cache;
}

} // namespace

CBaseEntity *WorldEntityOrNone()
{
	return engine ? EntityFromEdict(engine->PEntityOfEntIndex(0)) : nullptr;
}

int NewInteractionNumber()
{
	return ++g_iNextInteraction;
}

const Vector &CBaseCombatCharacter::LastDamageDirection()
{
	return g_vecLastDamageDirection;
}

void CBaseCombatCharacter::SetLastDamageDirection(const Vector &direction)
{
	g_vecLastDamageDirection = direction;
}

CBaseCombatCharacter::~CBaseCombatCharacter()
{
	// The cache's keys are raw addresses. Entries naming this character must go before its memory
	// can hold another entity, which would otherwise inherit a stale answer.
	PurgeVisibilityCache(this);
}

// ----------------------------------------------------------------------
// Damage.

int CBaseCombatCharacter::ApplyDamage(const CTakeDamageInfo &info)
{
	// Damage refused here is not counted either: m_iDamageCount counts the calls that get past
	// this test, whatever health they cost.
	if (m_takedamage == DAMAGE_NO)
		return 0;
	++m_iDamageCount;

	if (info.GetDamageType() & DMG_SHOCK)
	{
		CEffectsServer *effects = CEffectsServer::GetInstance();
		effects->Sparks(info.GetDamagePosition(), 2, 2, nullptr);
		const int sprite = CBaseEntity::PrecacheModelFile("sprites/ziziv1.vmt");
		effects->Smoke(info.GetDamagePosition(), sprite, static_cast<float>(RandomInt(10, 15)), 10.0f);
	}

	switch (m_lifeState)
	{
	case LIFE_ALIVE: {
		// The alive step only takes health. Death is decided here from what is left, so an
		// override of the step need not start the death itself.
		const int result = TakeDamageWhileAlive(info);
		if (m_iHealth > 0)
			return result;
		// The body stops colliding at once: it lies or falls as a corpse.
		if (IPhysicsObject *object = PhysicsObject())
			object->EnableCollisions(false);
		HandleKilled(info);
		// HandleKilled has already run, and with the same WantsGibbing answer it has left out the
		// ragdoll. When HandleGibbed answers false, because gibs are refused or none were thrown,
		// the death goes on to HandleDying.
		if (WantsGibbing(info) && HandleGibbed(info))
			return result;
		HandleDying(info);
		return result;
	}
	case LIFE_DYING:
		return TakeDamageWhileDying(info);
	default: {
		const int result = TakeDamageWhileDead(info);
		// A corpse is gibbed only when its health is below 1, the damage has one of the kinds in
		// DMG_GIB_WHEN_DEAD and WantsGibbing agrees. The answer is then 0 instead of the dead
		// step's result.
		if (m_iHealth < 1 && (info.GetDamageType() & DMG_GIB_WHEN_DEAD) && WantsGibbing(info))
		{
			HandleGibbed(info);
			return 0;
		}
		return result;
	}
	}
}

int CBaseCombatCharacter::TakeDamageWhileDead(const CTakeDamageInfo &info)
{
	if (m_takedamage != DAMAGE_EVENTS_ONLY)
		SubtractHealth(info.GetDamage());
	return 1;
}

int CBaseCombatCharacter::TakeDamageWhileAlive(const CTakeDamageInfo &info)
{
	if (CBaseEntity *inflictor = info.InflictorEntity())
	{
		// Points from the character's centre to a spot ten units below the inflictor's centre,
		// that is, toward the source of the blow and not along its flight. ChooseDeathActivity
		// relies on this sense.
		Vector direction = inflictor->GetWorldCentre() - Vector(0.0f, 0.0f, 10.0f) - GetWorldCentre();
		VectorNormalize(direction);
		g_vecLastDamageDirection = direction;
	}
	else
	{
		g_vecLastDamageDirection = Vector(0.0f, 0.0f, 0.0f);
	}

	// The direction is recorded before this exit, so a character in the events-only mode updates
	// it as well, though its health and accumulator stay as they are.
	if (m_takedamage == DAMAGE_EVENTS_ONLY)
		return 1;

	const float damage = info.GetDamage();
	// Health falls in whole points and the rest is saved up. Two hits of 2.6 from an empty
	// accumulator: the first takes 2 and keeps 0.6; the second brings the accumulator to 1.2, so
	// it takes 3 and keeps 0.2.
	float whole = std::floor(damage);
	// An infinite damage has no fraction (inf - inf would leave the
	// accumulator NaN for good).
	if (std::isfinite(damage))
		m_flDamageAccumulator += damage - whole;
	if (m_flDamageAccumulator >= 1.0f)
	{
		whole += 1.0f;
		m_flDamageAccumulator -= 1.0f;
	}
	// A hit too small to complete a point, such as 0.4 on an empty accumulator, costs nothing now
	// and answers 0, but its fraction has been kept for the next hit.
	if (whole <= 0.0f)
		return 0;
	SubtractHealth(whole);
	return 1;
}

int CBaseCombatCharacter::GainHealth(float amount, int damageKind)
{
	if (m_takedamage == DAMAGE_NO)
		return 0;
	return BaseClass::GainHealth(amount, damageKind);
}

Vector CBaseCombatCharacter::ComputeDeathForce(const CTakeDamageInfo &info)
{
	const int type = info.GetDamageType();
	Vector force = info.GetDamageForce();
	// A force that came with the damage is used in place of a derived one. The kinds in the mask
	// end here too, even with a zero force, so nothing is made up for them.
	if (force != Vector(0.0f, 0.0f, 0.0f) || (type & DMG_NO_PHYSICS_FORCE_MASK))
	{
		if (type & DMG_BLAST)
		{
			const float scale = RandomFloat(0.85f, 1.15f);
			force.x *= scale;
			force.y *= scale;
			// An upward push takes the top factor, 1.15, while x and y share the random one, so a
			// blast lifts the body at least as strongly as it spreads it. A downward push is
			// scaled like the other axes.
			force.z *= force.z > 0.0f ? 1.15f : scale;
		}
		return force;
	}

	CBaseEntity *source = info.InflictorEntity();
	if (!source)
		source = info.AttackerEntity();
	if (!source)
		return Vector(0.0f, 0.0f, 0.0f);

	if (type & DMG_BLAST)
	{
		// Aims from the source at a point one box height above the character's origin, which tilts
		// the push upward. The length after normalising is 1.375, so a blast pushes harder than
		// the plain case below.
		const float height = CollisionProp()->BoxMaxs().z - CollisionProp()->BoxMins().z;
		force = GetLocalOrigin() + Vector(0.0f, 0.0f, height) - source->GetLocalOrigin();
		VectorNormalize(force);
		force = force * 1.375f;
	}
	else if (source == this)
	{
		// A character that killed itself has no direction to be pushed in, so it gets a random
		// horizontal one. This returns directly and does not scale with the damage.
		force = Vector(RandomFloat(-1.0f, 1.0f), RandomFloat(-1.0f, 1.0f), 0.0f) * RandomFloat(1000.0f, 2000.0f);
		return force;
	}
	else if (source->m_MoveType == MOVETYPE_VPHYSICS)
	{
		// The push is the momentum, velocity times mass, of the character's own physics object, or
		// of the source's when the character has none. It too skips the damage scale at the end.
		IPhysicsObject *object = PhysicsObject() ? PhysicsObject() : source->PhysicsObject();
		if (!object)
			return Vector(0.0f, 0.0f, 0.0f);
		Vector velocity;
		object->GetVelocity(&velocity, nullptr);
		return velocity * object->GetMass();
	}
	else
	{
		force = GetLocalOrigin() - source->GetLocalOrigin();
		VectorNormalize(force);
	}
	// Here force is only a direction, of length 1, or 1.375 for a blast. A damage of 50 gives 50 *
	// 300 = 15000, and 20625 for a blast.
	return force * (info.GetDamage() * 300.0f);
}

void CBaseCombatCharacter::HandleKilled(const CTakeDamageInfo &info)
{
	// Leaving LIFE_ALIVE comes first, so damage dealt by anything below reaches the dying step of
	// ApplyDamage and does not start a second death. The change notice precedes the write.
	if (m_lifeState != LIFE_DYING)
	{
		LifeStateChangedAt(&m_lifeState);
		m_lifeState = LIFE_DYING;
	}

	Vector force = ComputeDeathForce(info);
	if (CRagdollMagnet *magnet = CRagdollMagnet::FindBestMagnet(this))
		force += magnet->GetPullVector(this);

	// The weapon in hand falls, pushed by the death force when it has a
	// physics object.
	if (CBaseCombatWeapon *weapon = ActiveWeapon())
	{
		IPhysicsObject *object = weapon->PhysicsObject();
		const float mass = object ? object->GetMass() : 0.0f;
		if (mass > 0.0f)
		{
			// Dividing the force by the mass gives the throwing velocity: 6000 on a weapon of mass
			// 20 is 300 units per second. The mass test above keeps a weapon without mass out of
			// the division.
			const Vector velocity = force * (1.0f / mass);
			DropWeapon(weapon, nullptr, &velocity);
		}
		else
		{
			DropWeapon(weapon, nullptr, nullptr);
		}
	}

	if ((m_spawnflags & SF_NPC_DROP_HEALTHKIT))
		CBaseEntity::CreateSpawned("item_healthvial", CurrentAbsOrigin(), CurrentAbsAngles());

	EmitSound("BaseCombatCharacter.StopWeaponSounds");

	// A body to be gibbed stops here, without dissolving, the attacker's notice or a ragdoll.
	// ApplyDamage goes on to HandleGibbed.
	if (WantsGibbing(info))
		return;

	bool dissolving = false;
	if ((info.GetDamageType() & DMG_DISSOLVE) && CanTurnIntoRagdoll())
	{
		const int kind = (info.GetDamageType() & DMG_SHOCK) ? 1 : 0;
		dissolving = Dissolve(nullptr, gpGlobals->m_flCurTime, false, kind, GetLocalOrigin(), 0);
		if (CBaseCombatWeapon *weapon = ActiveWeapon())
			weapon->Dissolve(nullptr, gpGlobals->m_flCurTime, false, kind, weapon->GetLocalOrigin(), 0);
	}

	if (CBaseEntity *attacker = info.AttackerEntity())
	{
		attacker->HandleKilledOther(this, info);
		// The attacker's method is called at once, while its "KilledNPC" input waits 0.3 s in the
		// event queue.
		g_EntityEventQueue.QueueInput(attacker, "KilledNPC", 0.3f, this, this, 0);
	}

	// A dissolving body keeps its own model for the effect and gets no ragdoll.
	// DMG_REMOVENORAGDOLL is how a caller that has already made one, as TurnIntoShockRagdoll does,
	// prevents a second.
	if (!dissolving && !(info.GetDamageType() & DMG_REMOVENORAGDOLL))
		TurnIntoRagdoll(info, force);
}

bool CBaseCombatCharacter::TurnIntoRagdoll(const CTakeDamageInfo &info, const Vector &force)
{
	const bool multiplayer = g_pGameRules && g_pGameRules->IsMultiplayerGame();
	// Only vehicle damage outside multiplayer makes a server ragdoll here; all other deaths leave
	// the ragdoll to the clients. Without game rules the game counts as single player.
	if (!(info.GetDamageType() & DMG_VEHICLE) || multiplayer)
		return TurnIntoClientRagdoll(force);

	// A server ragdoll stands in for the body: pushed from at least 24 units
	// above the bottom of the body's box, it starts as interactive debris.
	CTakeDamageInfo adjusted = info;
	Vector position = adjusted.GetDamagePosition();
	// With the origin at height 100 and a box bottom of 0, the lowest push is at 124: damage at
	// 110 is raised to 124, damage at 130 stays. Only the copy is changed; the caller's info is
	// const.
	const float lowest = CurrentAbsOrigin().z + CollisionProp()->BoxMins().z + kServerRagdollPushHeight;
	if (position.z < lowest)
	{
		position.z = lowest;
		adjusted.SetDamagePosition(position);
	}
	CRagdollProp *ragdoll = CreateRagdollFromEntity(this, m_nForceBone, adjusted, COLLISION_GROUP_INTERACTIVE_DEBRIS, true);
	// The flame has to move before the body is set to be removed, since it is found through the
	// body's own effect entity.
	FixBurningRagdoll(ragdoll);
	RemoveShortlyUnseen();
	return true;
}

void CBaseCombatCharacter::RemoveShortlyUnseen()
{
	AddEffectFlags(EF_NODRAW);
	CollisionProp()->AddSolidFlags(FSOLID_NOT_SOLID);
	// The character goes through its think a tenth of a second later and not at once, so code
	// further up the call, which is still using it, can finish.
	SetThinkContext(static_cast<BASEPTR>(&CBaseEntity::SUB_Remove), 0.0f, nullptr);
	ScheduleThink(gpGlobals->m_flCurTime + 0.1f);
}

void CBaseCombatCharacter::FixBurningRagdoll(CBaseEntity *ragdoll)
{
	if (!ragdoll || !(m_fFlags & FL_ONFIRE))
		return;
	// The effect entity may be something other than a flame; the cast then gives null and the
	// ragdoll is left as it is.
	auto *flame = dynamic_cast<CEntityFlame *>(m_hEffectEntity.Get());
	if (!flame)
		return;
	// The body lets go of the flame before the ragdoll takes it, so the two never both hold it as
	// their effect entity.
	StoreEffectEntity(nullptr);
	ragdoll->m_fFlags |= FL_ONFIRE;
	flame->SetAbsoluteOrigin(ragdoll->CurrentAbsOrigin());
	flame->AttachToParent(ragdoll, 0);
	flame->AddEngineFlags(EFL_FORCE_CHECK_TRANSMIT);
	flame->RefreshTransmitState();
	ragdoll->StoreEffectEntity(flame);
	ragdoll->StoreRenderColor(m_clrRender.r, m_clrRender.g, m_clrRender.b);
}

bool CBaseCombatCharacter::TurnIntoShockRagdoll(CBaseEntity *killer, const Vector &force, float duration, int flags)
{
	// This damage is never dealt. It only carries the force and the killer to the new ragdoll.
	CTakeDamageInfo info(killer, killer, 1.0f, DMG_GENERIC);
	info.SetDamageForce(force);
	CRagdollProp *ragdoll = CreateRagdollFromEntity(this, 0, info, COLLISION_GROUP_INTERACTIVE_DEBRIS, true);
	if (ragdoll)
	{
		ragdoll->SetCollisionBounds(CollisionProp()->BoxMins(), CollisionProp()->BoxMaxs());
		CRagdollBoogie::StartOn(ragdoll, kShockBoogieMagnitude, gpGlobals->m_flCurTime, duration, flags);
	}
	// The killing blow is 10000 points, enough for ordinary health. Its force of (0, 0, 1) is not
	// zero, so ComputeDeathForce returns it unchanged; a zero force would be replaced by one
	// derived from the damage, 10000 * 300.
	CTakeDamageInfo death(killer, killer, Vector(0.0f, 0.0f, 1.0f), GetWorldCentre(), 10000.0f, DMG_REMOVENORAGDOLL);
	TakeDamage(death);
	return true;
}

bool CBaseCombatCharacter::HandleGibbed(const CTakeDamageInfo &info)
{
	bool refused = false;
	// A character with both kinds of gibs is judged by "violence_hgibs" alone. A variable that
	// does not exist refuses nothing.
	if (HasHumanGibModels())
	{
		const ConVar *violence = g_pCVar ? g_pCVar->FindVar("violence_hgibs") : nullptr;
		refused = violence && violence->GetInt() == 0;
	}
	else if (HasAlienGibModels())
	{
		const ConVar *violence = g_pCVar ? g_pCVar->FindVar("violence_agibs") : nullptr;
		refused = violence && violence->GetInt() == 0;
	}

	// From here on ApplyDamage turns damage away at its first test, so a body is not gibbed twice.
	// This and the dead state hold whether it bursts or, when refused, fades.
	StoreTakeDamageMode(DAMAGE_NO);
	CollisionProp()->AddSolidFlags(FSOLID_NOT_SOLID);
	if (m_lifeState != LIFE_DEAD)
	{
		LifeStateChangedAt(&m_lifeState);
		m_lifeState = LIFE_DEAD;
	}

	if (refused)
	{
		FadeCorpse();
		return false;
	}
	AddEffectFlags(EF_NODRAW);
	return GibCorpse(info);
}

bool CBaseCombatCharacter::GibCorpse(const CTakeDamageInfo &info)
{
	EmitSound("BaseCombatCharacter.CorpseGib");
	// The answer tells whether gibs were thrown. In the base both model questions answer false, so
	// a class has to override one of them for its corpse to throw gibs.
	bool thrown = false;
	if (HasHumanGibModels())
	{
		CGib::SpawnHeadGib(this);
		CGib::SpawnRandomGibs(this, 4, 0);
		thrown = true;
	}
	if (HasAlienGibModels())
	{
		CGib::SpawnRandomGibs(this, 4, 1);
		thrown = true;
	}
	return thrown;
}

void CBaseCombatCharacter::FadeCorpse()
{
	// Animation, motion and interpolation are all stopped first, so the corpse stays in its last
	// pose while it fades.
	m_flPlaybackRate = 0.0f;
	SetAbsoluteVelocity(Vector(0.0f, 0.0f, 0.0f));
	StoreMoveType(0);
	AssignAngularVelocity(QAngle(0.0f, 0.0f, 0.0f));
	StoreAnimTime(gpGlobals->m_flCurTime);
	AddEffectFlags(EF_NOINTERP);
	BeginFadeOut(10.0f, true);
}

int CBaseCombatCharacter::ChooseDeathActivity()
{
	if (IsPlayerClass())
	{
		static const int choices[] = {ACT_DIESIMPLE, ACT_DIEBACKWARD, ACT_DIEFORWARD, ACT_DIEVIOLENT,
			ACT_DIE_HEADSHOT, ACT_DIE_CHESTSHOT, ACT_DIE_GUTSHOT, ACT_DIE_BACKSHOT};
		// RandomInt includes both ends, so 0 to 7 covers the eight entries above; the bounds must
		// change with the list.
		return choices[RandomInt(0, 7)];
	}

	Vector forward;
	AnglesToForward(GetLocalAngles(), forward);
	// The stored direction points at the source, so the sign is turned. A blow from straight ahead
	// gives d = -1 and the body falls backward; one from behind gives 1 and it falls forward.
	// Between -0.3 and 0.3, or with the zero direction of a hit without inflictor, the simple
	// death stays.
	const float d = -DotProduct(forward, g_vecLastDamageDirection);
	int directional = ACT_DIESIMPLE;
	if (d > 0.3f)
		directional = ACT_DIEFORWARD;
	else if (d <= -0.3f)
		directional = ACT_DIEBACKWARD;

	int choice = directional;
	bool byHitGroup = false;
	if (m_LastHitGroup == 1)
	{
		choice = ACT_DIE_HEADSHOT;
		byHitGroup = true;
	}
	else if (m_LastHitGroup == 3)
	{
		choice = ACT_DIE_GUTSHOT;
		byHitGroup = true;
	}

	if (SelectWeightedSequence(choice) == -1)
	{
		// An answer of -1 means the model has no sequence for the activity. A hit-group death
		// falls back to the directional one and then to the simple one; a directional death goes
		// straight to the simple one. The error is printed only when neither the simple death nor
		// the choice has a sequence.
		choice = byHitGroup ? directional : ACT_DIESIMPLE;
		if (SelectWeightedSequence(choice) == -1)
			choice = ACT_DIESIMPLE;
		if (SelectWeightedSequence(ACT_DIESIMPLE) == -1 && SelectWeightedSequence(choice) == -1)
		{
			Msg("ERROR! %s missing ACT_DIESIMPLE\n", GetModelPath());
			return ACT_DIESIMPLE;
		}
	}

	if (choice == ACT_DIEFORWARD || choice == ACT_DIEBACKWARD)
	{
		const Vector start = GetWorldCentre();
		// Sweeps a box 64 units the way the body would fall. A fraction below 1 means something is
		// in the way, and the simple death is used so that the body does not fall into it.
		const Vector end = start + forward * (choice == ACT_DIEFORWARD ? 64.0f : -64.0f);
		CTraceResult trace;
		UTIL_TraceHullIgnore(start, end, Vector(-16.0f, -16.0f, -18.0f), Vector(16.0f, 16.0f, 18.0f), 0x200400B,
			this, 0, &trace);
		if (trace.m_flFraction != 1.0f)
			choice = ACT_DIESIMPLE;
	}
	return choice;
}

// ----------------------------------------------------------------------
// Hull attacks.

namespace
{
// Passes over everything a melee sweep may not hurt; hurts what it may, and
// stops at the first character the attacker may strike.
class CTraceFilterMelee : public CTraceFilterSimple
{
public:
	// The attacker is handed to the simple filter as the entity to pass over, so the sweep does
	// not strike its own source.
	CTraceFilterMelee(CBaseCombatCharacter *attacker, const CTakeDamageInfo &info, float forceScale, bool damageAnyNpc)
		: CTraceFilterSimple(attacker, 0), m_pAttacker(attacker), m_Info(info), m_flForceScale(forceScale),
		  m_bDamageAnyNpc(damageAnyNpc)
	{
	}

	bool AcceptsEntity(IHandleEntity *handle, int contentsMask) override
	{
		// The blows are dealt inside this test, while the trace is still running. Answering false
		// lets the sweep go on, so one swing can hurt several props before it stops at a
		// character.
		if (!CTraceFilterSimple::AcceptsEntity(handle, contentsMask))
			return false;
		CBaseEntity *victim = EntityFromHandle(handle);
		// A vehicle's driver takes the blows aimed at the vehicle.
		if (victim)
		{
			if (IServerVehicle *vehicle = victim->GetVehicleInterface())
				victim = vehicle->PassengerInRole(VEHICLE_ROLE_DRIVER);
		}
		// This also covers a vehicle without a driver, whose victim has just become null: the
		// sweep passes through it and the vehicle takes no damage.
		if (!victim || victim->m_takedamage == 0)
			return false;

		// Each victim gets a fresh copy, since the force and position are worked out for it and
		// must not carry over to the next one.
		CTakeDamageInfo info = m_Info;
		ComputeDamageForceAlong(&info, victim->GetWorldCentre() - m_pAttacker->GetWorldCentre(),
			victim->GetWorldCentre(), m_flForceScale);

		CBaseCombatCharacter *character = victim->AsCombatCharacter();
		if (!character)
		{
			// A held object is knocked from the player's grip; things and
			// props take the blow and the sweep goes on.
			ForceDropFromPlayerGrip(victim);
			if (info.GetDamage() != 0.0f)
				victim->TakeDamage(info);
			return false;
		}
		// Unless every character may be hurt, only one the attacker hates is struck. A neutral
		// one, which is the default, neither takes damage nor stops the sweep.
		if (!m_bDamageAnyNpc && m_pAttacker->RelationTo(victim) != D_HT)
			return false;
		if (info.GetDamage() != 0.0f)
			victim->TakeDamage(info);
		CSoundEnt::InsertSound(SOUND_COMBAT, info.GetDamagePosition(), 200, 0.2f, m_pAttacker);
		// Set even when the damage is 0, so a caller can use the sweep merely to find a target. A
		// handle is kept because the blow may remove the victim before the result is read.
		m_hHit = victim;
		return true;
	}

	CBaseCombatCharacter *m_pAttacker;
	CTakeDamageInfo m_Info;
	float m_flForceScale;
	bool m_bDamageAnyNpc;
	CHandle<CBaseEntity> m_hHit;
};
} // namespace

CBaseEntity *CBaseCombatCharacter::HullAttackBetween(const Vector &start, const Vector &end, const Vector &mins,
	const Vector &maxs, int damage, float forceScale, bool damageAnyNpc)
{
	if (ai_show_hull_attacks.GetInt() != 0)
	{
		DebugDraw::SweptBox(start, end, mins, maxs, QAngle(0.0f, 0.0f, 0.0f), 255, 0, 0, 0, 1.0f);
		DebugDraw::SweptBox(start, end, mins, maxs, QAngle(0.0f, 0.0f, 0.0f), 0, 0, 255, 0, 1.0f);
	}

	CTakeDamageInfo info;
	info.Assign(this, this, static_cast<float>(damage), DMG_SLASH);
	CTraceFilterMelee filter(this, info, forceScale, damageAnyNpc);
	CTraceResult trace;
	UTIL_TraceHullFilter(start, end, mins, maxs, MASK_SHOT_HULL, &filter, &trace);
	// The filter's record decides, not the trace result, which may have ended at a wall. Props hit
	// on the way do not count as a find either.
	if (!filter.m_hHit.Get())
	{
		// Again from just above the attacker's top, in case it stands low.
		const Vector origin = CurrentAbsOrigin();
		const Vector top(origin.x, origin.y, CollisionProp()->BoxMaxs().z + origin.z + 1.0f);
		UTIL_TraceHullFilter(top, end, mins, maxs, MASK_SHOT_HULL, &filter, &trace);
	}
	CBaseEntity *hit = filter.m_hHit.Get();
	// The damage has been dealt by now. A refusal from MeleeCanHit only changes what the caller is
	// told.
	return hit && hit->MeleeCanHit(this) ? hit : nullptr;
}

CBaseEntity *CBaseCombatCharacter::HullAttackForward(float distance, const Vector &mins, const Vector &maxs,
	int damage, float forceScale, bool damageAnyNpc)
{
	const float height = CollisionProp()->BoxMaxs().z - CollisionProp()->BoxMins().z;
	// The sweep starts at half the body's height, or higher when the box needs it. With a height
	// of 72 and maxs.z of 16 the raise is 36; with maxs.z of 40 it is 41, which keeps a box
	// reaching 40 units down 1 unit above the origin.
	float raise = height * 0.5f;
	if (maxs.z + 1.0f > raise)
		raise = maxs.z + 1.0f;
	const Vector start = CurrentAbsOrigin() + Vector(0.0f, 0.0f, raise);
	Vector forward;
	AnglesToForward(CurrentAbsAngles(), forward);
	return HullAttackBetween(start, start + forward * distance, mins, maxs, damage, forceScale, damageAnyNpc);
}

// ----------------------------------------------------------------------
// Relationships.

const Relationship_t *CBaseCombatCharacter::FindRelationship(CBaseEntity *target)
{
	// Static because its address is returned. Its defaults, neutral and priority 0, are the answer
	// for no target and for classes outside the table.
	static const Relationship_t none;
	if (!target)
		return &none;

	// A record's handle resolves to the target only when it holds the
	// target's own handle: only such a record is resolved.
	const CBaseHandle &handle = target->GetEntityHandle();
	// Searched from the most specific to the most general: a record for this very entity, then one
	// for its class, then the default table. The pointer returned may lie inside m_Relationship,
	// so it must not be kept across a change of the records.
	for (int i = 0; i < m_Relationship.Count(); ++i)
	{
		const Relationship_t &record = m_Relationship[i];
		if (record.classType == 0 && handle.IsValid() && record.entity == handle && record.entity.Get() == target)
			return &record;
	}
	const int targetClass = target->GetRelationshipClass();
	// Class 0 marks a per-entity record, so a target of class 0 skips the class search and goes on
	// to the default table.
	if (targetClass != 0)
	{
		for (int i = 0; i < m_Relationship.Count(); ++i)
		{
			const Relationship_t &record = m_Relationship[i];
			if (!record.entity.IsValid() && record.classType == targetClass)
				return &record;
		}
	}
	// Classes outside the table answer as no target does.
	const int ownClass = GetRelationshipClass();
	if (ownClass < 0 || ownClass >= kDefaultRelationshipClasses || targetClass < 0 ||
		targetClass >= kDefaultRelationshipClasses)
		return &none;
	return &g_DefaultRelationships[ownClass][targetClass];
}

int CBaseCombatCharacter::RelationTo(CBaseEntity *target)
{
	return target ? FindRelationship(target)->disposition : D_NU;
}

int CBaseCombatCharacter::RelationPriorityTo(CBaseEntity *target)
{
	return target ? FindRelationship(target)->priority : 0;
}

// Sets the record at index (the unset priority keeps its priority), or
// appends a new one when the index is -1.
static void StoreRelationship(CUtlVector<Relationship_t> &records, int index, CBaseEntity *entity, int classType,
	int disposition, int priority)
{
	if (index < 0)
	{
		index = records.AddToTail();
		records[index].entity = entity;
		records[index].classType = classType;
		records[index].priority = 0;
	}
	// The disposition is replaced in both cases. A record with priority 5 set again with
	// RELATIONSHIP_PRIORITY_UNSET keeps 5; a new record starts at 0.
	records[index].disposition = disposition;
	if (priority != RELATIONSHIP_PRIORITY_UNSET)
		records[index].priority = priority;
}

void CBaseCombatCharacter::AddEntityRelationship(CBaseEntity *entity, int disposition, int priority)
{
	// Ends at -1 when no record matches, which StoreRelationship takes as an order to append. An
	// entity thus has its record updated and not doubled.
	int index = m_Relationship.Count() - 1;
	while (index >= 0 && !(entity && m_Relationship[index].entity.Get() == entity))
		--index;
	StoreRelationship(m_Relationship, index, entity, 0, disposition, priority);
}

void CBaseCombatCharacter::SetEntityRelationship(int classType, int disposition, int priority)
{
	int index = m_Relationship.Count() - 1;
	// A class record is one whose handle was never set. Testing IsValid and not Get keeps a record
	// whose entity is gone from passing for a class record.
	while (index >= 0 && !(!m_Relationship[index].entity.IsValid() && m_Relationship[index].classType == classType))
		--index;
	StoreRelationship(m_Relationship, index, nullptr, classType, disposition, priority);
}

bool CBaseCombatCharacter::DropEntityRelationship(CBaseEntity *entity)
{
	if (!entity)
		return false;
	for (int i = m_Relationship.Count() - 1; i >= 0; --i)
	{
		if (m_Relationship[i].entity.Get() == entity)
		{
			m_Relationship.Remove(i);
			return true;
		}
	}
	return false;
}

void CBaseCombatCharacter::PruneLostRelationships()
{
	for (int i = m_Relationship.Count() - 1; i >= 0; --i)
	{
		const Relationship_t &record = m_Relationship[i];
		if (record.entity.IsValid() && !record.entity.Get())
		{
			DevMsg(2, "Removing relationship for lost entity\n");
			// FastRemove fills the gap with the last record. Walking from the end makes that
			// harmless, as the record moved in has already been checked; the order of the records
			// may change.
			m_Relationship.FastRemove(i);
		}
	}
}

// ----------------------------------------------------------------------
// Cones and the miss target.

bool CBaseCombatCharacter::PointInViewCone(const Vector &point)
{
	Vector direction = point - GetEyePoint();
	direction.z = 0.0f;
	VectorNormalize(direction);
	// The field of view is a cosine, so a larger value means a narrower cone: 0.5 accepts 60
	// degrees to each side, 0 the whole front half. Height plays no part, since both directions
	// are flat.
	return DotProduct(direction, EyeFacing2D()) > m_flFieldOfView;
}

bool CBaseCombatCharacter::EntityInViewCone(CBaseEntity *entity)
{
	return PointInViewCone(entity->GetWorldCentre());
}

bool CBaseCombatCharacter::PointInAimCone(const Vector &point)
{
	Vector direction = point - CurrentAbsOrigin();
	direction.z = 0.0f;
	VectorNormalize(direction);
	// A cosine of 0.994 is about 6.3 degrees to each side of the body's flat facing, whatever the
	// height of the point.
	return DotProduct(direction, BodyFacing2D()) > 0.994f;
}

bool CBaseCombatCharacter::EntityInAimCone(CBaseEntity *entity)
{
	return PointInAimCone(entity->GetAimPointBody(GetEyePoint(), false));
}

CBaseEntity *CBaseCombatCharacter::PickMissTarget()
{
	const int kMaxKept = 16;
	CBaseEntity *kept[kMaxKept];
	int count = 0;
	CBasePlayer *host = UTIL_SinglePlayerHost();
	CBaseCombatCharacter *viewer = host ? reinterpret_cast<CBaseEntity *>(host)->AsCombatCharacter() : nullptr;
	const Vector origin = CurrentAbsOrigin();
	const Vector extent(100.0f, 100.0f, 100.0f);

	CBaseEntity *list[256];
	CFlaggedEntitiesEnum enumerator(list, 256, 0);
	// Looks through a box reaching 100 units from the origin along each axis. At most 256 entities
	// are collected and the first 16 suitable props kept, from which one is drawn at random.
	const int found = UTIL_CollectEntitiesInBox(origin - extent, origin + extent, &enumerator);
	for (int i = 0; i < found && count < kMaxKept; ++i)
	{
		CBaseEntity *entity = list[i];
		const char *name = entity->GetClassname();
		if (V_Compare(name, "prop_dynamic") != 0 && V_Compare(name, "prop_physics") != 0 &&
			V_Compare(name, "physics_prop") != 0)
			continue;
		// Without a single-player host there is no viewer, and a prop then qualifies by its class
		// alone.
		if (viewer && !viewer->EntityInViewCone(entity))
			continue;
		kept[count++] = entity;
	}
	return count ? kept[RandomInt(0, count - 1)] : nullptr;
}

// ----------------------------------------------------------------------
// Visibility cache.

bool CBaseCombatCharacter::CanSeeEntity(CBaseEntity *other, int mask, CBaseEntity **blocker)
{
	// The key holds neither the mask nor a direction, so only the one mask may use the cache; an
	// answer for another mask would be mixed up with it.
	if (mask != MASK_BLOCKLOS || other == this || !other || ai_use_visibility_cache.GetInt() == 0)
		return BaseClass::CanSeeEntity(other, mask, blocker);

	VisibilityCache &cache = TheVisibilityCache();
	const VisibilityPair key = MakePair(this, other);
	unsigned short index = cache.Find(key);
	if (index != VisibilityCache::InvalidIndex())
	{
		const VisibilityEntry &entry = cache.Element(index);
		if (gpGlobals->m_flCurTime - entry.time < kVisibilityCacheLifetime)
		{
			const bool visible = !entry.blocker.IsValid();
			if (blocker)
			{
				// A blocker removed since the test is reported as the world, so a blocked line
				// does not come back from the cache with the name of a dead entity.
				CBaseEntity *resolved = entry.blocker.Get();
				*blocker = visible ? nullptr : (resolved ? resolved : WorldEntityOrNone());
			}
			return visible;
		}
	}
	else
	{
		if (cache.Count() >= kVisibilityCacheLimit)
			return BaseClass::CanSeeEntity(other, mask, blocker);
		// Inserted only when the pair is new. An expired entry keeps its index and is overwritten
		// below, so repeated tests of one pair do not make the cache grow.
		index = cache.Insert(key);
	}

	CBaseEntity *hit = nullptr;
	const bool visible = BaseClass::CanSeeEntity(other, mask, &hit);
	VisibilityEntry &entry = cache.Element(index);
	// A line blocked by no known entity is stored with the world as its blocker, because an empty
	// handle would read as a clear line next time.
	entry.blocker = visible ? nullptr : (hit ? hit : WorldEntityOrNone());
	entry.time = gpGlobals->m_flCurTime;
	if (blocker)
		*blocker = visible ? nullptr : hit;
	return visible;
}

void CBaseCombatCharacter::PurgeVisibilityCache(CBaseCombatCharacter *character)
{
	VisibilityCache &cache = TheVisibilityCache();
	if (!character)
	{
		cache.RemoveAll();
		return;
	}
	unsigned short index = cache.FirstInorder();
	while (index != VisibilityCache::InvalidIndex())
	{
		// The next index is taken before the removal, since a removed node can no longer lead to
		// its successor.
		const unsigned short next = cache.NextInorder(index);
		const VisibilityPair &key = cache.Key(index);
		if (key.first == character || key.second == character)
			cache.RemoveAt(index);
		index = next;
	}
}

int CBaseCombatCharacter::VisibilityCacheSize()
{
	return TheVisibilityCache().Count();
}

void CBaseCombatCharacter::SyncFromPhysics(IPhysicsObject *object)
{
	// The stress is judged before the base class brings the entity in line with its physics
	// object.
	ApplyPhysicsStressDamage(object);
	BaseClass::SyncFromPhysics(object);
}

const ImpactDamageTable &CBaseCombatCharacter::ImpactDamageTable() const
{
	return gDefaultNPCImpactDamageTable;
}

void CBaseCombatCharacter::ShadowPhysicsCollided(int index, CGameCollisionEvent *event)
{
	// A collision has two sides, 0 and 1: index is the character's, so the negation gives the
	// other one.
	const int other = !index;
	CBaseEntity *otherEntity = event->pEntities[other];
	IPhysicsObject *otherObject = event->pObjects[other];
	if (!otherEntity || !otherObject || otherEntity->m_MoveType != MOVETYPE_VPHYSICS)
		return;
	// What the character stands on is left out, so resting or landing on a movable object does no
	// impact damage through this path.
	if (otherEntity->m_lifeState == LIFE_DYING || !otherObject->IsMoveable() || otherEntity == GroundEntity())
		return;
	// FLT_MAX sets no practical limit on how long ago the object was thrown. A character is
	// therefore not hurt by an object still credited to itself.
	CBaseEntity *thrower = otherEntity->GetRecentPhysicsAttacker(FLT_MAX);
	if (thrower == this)
		return;

	int damageType = 0;
	// A player takes the player table directly, so overriding ImpactDamageTable has an effect only
	// for other characters.
	const struct ImpactDamageTable &table = IsPlayerClass() ? gDefaultPlayerImpactDamageTable : ImpactDamageTable();
	const float damage = CalculatePhysicsImpactDamage(index, event, table, m_impactEnergyScale, false, damageType);
	// Written as a negation so that a NaN damage is turned away along with zero and negative ones.
	if (!(damage > 0.0f))
		return;

	IPhysicsObject *own = event->pObjects[index];
	// Uses the character's velocity from before the impact. At 300 units per second, mass 85 and
	// scale 1 the force is 25500; a vehicle with someone in role 0 adds 25500 * 0.375 = 9562.5
	// upward.
	Vector force = event->preVelocity[index] * ((own ? own->GetMass() : 0.0f) * phys_impactforcescale.GetFloat());
	IServerVehicle *vehicle = otherEntity->GetVehicleInterface();
	if (vehicle && vehicle->PassengerInRole(0))
	{
		damageType |= DMG_VEHICLE;
		force.z += force.Length() * phys_upimpactforcescale.GetFloat();
	}
	CBaseEntity *attacker = otherEntity;
	// A thrower that is a combat character gets the credit as attacker, while the object stays the
	// inflictor. Otherwise the object is both.
	if (thrower && thrower->AsCombatCharacter())
		attacker = thrower;
	Vector position(0.0f, 0.0f, 0.0f);
	if (event->pInternalData)
		event->pInternalData->GetContactPoint(position);
	else
		otherObject->GetPosition(&position, nullptr);
	CTakeDamageInfo info(otherEntity, attacker, force, position, damage, damageType);
	// TurnIntoRagdoll hands this bone to the server ragdoll, so one left from an earlier hit must
	// not receive the push of this impact.
	m_nForceBone = 0;
	PhysicsQueueCollisionDamage(this, info, event, index);
}

void CBaseCombatCharacter::ApplyPhysicsStressDamage(IPhysicsObject *object)
{
	if (!object)
		return;
	ObjectStressResult stress;
	CalculateObjectStress(object, this, &stress);
	const float mass = object->GetMass();
	// An object without mass takes no stress per unit of it.
	if (!stress.hasNonStaticStress || !(mass > 0.0f))
		return;
	// With scale 1, mass 100 and the default limit of 5, a stress of 600 gives 6 and crushes,
	// while 500 gives exactly 5 and does not.
	if (!(m_impactEnergyScale * stress.receivedStress / mass > phys_stressbodyweights.GetFloat()))
		return;
	if (object->GetGameFlags() & kPhysicsGameFlagNoCrush)
		return;
	ConVar *gravity = g_pCVar ? g_pCVar->FindVar("sv_gravity") : nullptr;
	// The push is downward, gravity times frame time times stress: 600 * 0.015 * 600 = 5400. It is
	// zero when "sv_gravity" cannot be found, while the 200 points of damage stay the same.
	const float down = (gravity ? gravity->GetFloat() : 0.0f) * gpGlobals->m_flFrameTime * stress.receivedStress;
	CBaseEntity *world = WorldEntityOrNone();
	TakeDamage(CTakeDamageInfo(world, world, Vector(0.0f, 0.0f, -down), CurrentAbsOrigin(), 200.0f, DMG_CRUSH));
}
