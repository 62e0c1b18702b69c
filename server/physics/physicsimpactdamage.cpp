/*
 * Scores collisions, resting loads and water contacts of physics objects.
 * CalculateDefaultPhysicsDamage picks a constant table and hands the event to
 * CalculatePhysicsImpactDamage, which first rules out pairs by flags, mass and speed and then
 * looks up an angular and a linear damage and adds them. CalculateObjectStress works from the
 * contacts the object has at that moment instead of an event, and turns their forces into
 * kilograms by dividing by gravity. PhysicsSplash stands apart and sends client effects. No state
 * is kept between calls, but the damage path can set the other object's velocity.
 */
#include "server/physics/physicsimpactdamage.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "engine/contents.h"
#include "engine/iphysicscollision.h"
#include "engine/ivphysics.h"
#include "game_shared/entity/takedamageinfo.h"
#include "game_shared/physics/ragdoll.h"
#include "server/core/engineinterfaces.h"
#include "server/core/entity/baseentity.h"
#include "server/core/util/entityutils.h"
#include "server/effects/effectdispatch.h"
#include "server/mapents/world.h"
#include "server/physics/physcollisionevents.h"
#include "server/physics/physicshook.h"
#include "server/player/baseplayer.h"
#include "server/player/basecombatcharacter.h"
#include "tier1/utlvector.h"
#include "vstdlib/random.h"
#include "tier0/dbg.h"
#include "tier1/matrix3x4.h"

namespace
{
// Game flags of physics objects (the table in physicshook.h).
const uint16 kGameFlagSlicing = 0x0001;
const uint16 kGameFlagFixed = 0x0002;
const uint16 kGameFlagMultiObject = 0x0010;
// An object with this flag enters the damage sum with the table's largeMassMin as its mass.
const uint16 kGameFlagHeavy = 0x0020;
const uint16 kGameFlagDissolve = 0x0200;
const uint16 kGameFlagNoImpactDamage = 0x0400;
const uint16 kGameFlagNoNpcImpactDamage = 0x0800;
// This one is a callback flag: it is tested against GetCallbackFlags, not GetGameFlags, whose bits
// mean other things.
const uint16 kCallbackPlayerController = 0x2000;
// Damage bit of the answer.
const int kMaxImpactEntityObjects = 32;

// Linear thresholds are squared speeds, since the energy is divided by the victim's mass before
// the lookup: 22500 is a speed change of 150, 1000000 one of 1000.
const ImpactDamageEntry kDefaultLinear[] = {
	{22500.0f, 5.0f}, {62500.0f, 10.0f}, {122500.0f, 50.0f}, {250000.0f, 100.0f}, {1000000.0f, 500.0f},
};
// Angular thresholds are compared with inertia times spin, which is not divided by the victim's
// mass.
const ImpactDamageEntry kDefaultAngular[] = {
	{10000.0f, 10.0f}, {22500.0f, 25.0f}, {40000.0f, 50.0f}, {62500.0f, 500.0f},
};
const ImpactDamageEntry kPlayerLinear[] = {
	{22500.0f, 5.0f}, {62500.0f, 10.0f}, {202500.0f, 20.0f}, {302500.0f, 50.0f}, {490000.0f, 100.0f},
	{1000000.0f, 500.0f},
};
const ImpactDamageEntry kPlayerAngular[] = {
	{10000.0f, 10.0f}, {22500.0f, 20.0f}, {40000.0f, 50.0f}, {90000.0f, 500.0f},
};
const ImpactDamageEntry kPlayerVehicleLinear[] = {
	{202500.0f, 5.0f}, {360000.0f, 10.0f}, {490000.0f, 25.0f}, {1000000.0f, 50.0f}, {2250000.0f, 100.0f},
	{4000000.0f, 500.0f},
};
// The glass table's thresholds are not ascending (250000 before 62500), so
// its 100 is never reached: from 40000 on the lookup stops at 250000 (75)
// until the energy passes every entry (500). Kept as it is: what breaks
// glass was tuned against it.
const ImpactDamageEntry kGlassLinear[] = {
	{625.0f, 10.0f}, {2500.0f, 20.0f}, {10000.0f, 50.0f}, {40000.0f, 75.0f}, {250000.0f, 100.0f}, {62500.0f, 500.0f},
};
const ImpactDamageEntry kGlassAngular[] = {
	{2500.0f, 25.0f}, {10000.0f, 50.0f}, {40000.0f, 100.0f}, {62500.0f, 500.0f},
};

// Takes the length from the array's type, so a table's count follows when entries are added or
// removed.
template <int N>
constexpr int Count(const ImpactDamageEntry (&)[N])
{
	return N;
}

struct NamedTable
{
	const char *name;
	const ImpactDamageTable *table;
};

const NamedTable kNamedTables[] = {
	{"player", &gDefaultPlayerImpactDamageTable},
	{"player_vehicle", &gDefaultPlayerVehicleImpactDamageTable},
	{"npc", &gDefaultNPCImpactDamageTable},
	{"glass", &gGlassImpactDamageTable},
};

// True when at least one of the entity's first 32 physics objects has one of the flags; a null
// entity has none.
bool AnyObjectHasFlags(CBaseEntity *entity, uint16 flags)
{
	if (!entity)
		return false;
	IPhysicsObject *objects[kMaxImpactEntityObjects];
	const int count = entity->ListPhysicsObjects(objects, kMaxImpactEntityObjects);
	for (int i = 0; i < count; ++i)
	{
		if (objects[i] && (objects[i]->GetGameFlags() & flags))
			return true;
	}
	return false;
}

bool IsPlayer(CBaseEntity *entity)
{
	return entity && entity->IsPlayerClass();
}
} // namespace

const ImpactDamageTable gDefaultNPCImpactDamageTable = {
	kDefaultLinear, kDefaultAngular, Count(kDefaultLinear), Count(kDefaultAngular),
	576.0f, 129600.0f, 2.0f, 5.0f, 5.0f, 1296.0f, 500.0f, 4.0f, 5.0f, 0.0f,
};
// A largeMassMin of 0 sends each object through the large-mass branch, where the scale of 1
// changes nothing and a straight fall doubles the energy. The player's own loss of speed counts
// from 320 on.
const ImpactDamageTable gDefaultPlayerImpactDamageTable = {
	kPlayerLinear, kPlayerAngular, Count(kPlayerLinear), Count(kPlayerAngular),
	576.0f, 129600.0f, 2.0f, 5.0f, 5.0f, 1296.0f, 0.0f, 1.0f, 2.0f, 320.0f,
};
// Objects under 80 kg do nothing to a vehicle's player unless static damage is allowed, and those
// under 150 kg are capped at 5 damage. Both large-mass scales are 1, so weight and falling bring
// no extra.
const ImpactDamageTable gDefaultPlayerVehicleImpactDamageTable = {
	kPlayerVehicleLinear, kPlayerAngular, Count(kPlayerVehicleLinear), Count(kPlayerAngular),
	576.0f, 129600.0f, 80.0f, 150.0f, 5.0f, 1296.0f, 0.0f, 1.0f, 1.0f, 0.0f,
};
const ImpactDamageTable gGlassImpactDamageTable = {
	kGlassLinear, kGlassAngular, Count(kGlassLinear), Count(kGlassAngular),
	64.0f, 129600.0f, 2.0f, 1.0f, 10.0f, 64.0f, 50.0f, 4.0f, 0.0f, 0.0f,
};

// A threshold that equals the energy counts as reached. With kDefaultLinear an energy of 70000
// passes 22500 and 62500, stops at 122500 and gives 10; 20000 stops at the first entry and gives
// 0.
float ReadImpactDamageTable(const ImpactDamageEntry *table, int count, float energy)
{
	if (!table)
		return 0.0f;
	int i = 0;
	while (i < count && !(table[i].impulse > energy))
		++i;
	return i == 0 ? 0.0f : table[i - 1].damage;
}

// The order of the early returns matters: dissolving is decided before the energy scale, fixed and
// held tests, so those cannot switch it off. damageType is set before the first return, so the
// caller can read it whatever the result.
float CalculatePhysicsImpactDamage(int index, CGameCollisionEvent *event, const ImpactDamageTable &table,
	float energyScale, bool allowStaticDamage, int &damageType, bool damageFromHeldObjects)
{
	damageType = DMG_CRUSH;
	if (!event || index < 0 || index > 1)
		return 0.0f;
	const int otherIndex = !index;
	IPhysicsObject *object = event->pObjects[index];
	IPhysicsObject *other = event->pObjects[otherIndex];
	CBaseEntity *entity = event->pEntities[index];
	CBaseEntity *otherEntity = event->pEntities[otherIndex];
	// Equal entities cover the parts of one entity hitting each other, and also two objects that
	// both have no entity.
	if (!object || !other || entity == otherEntity)
		return 0.0f;
	const uint16 otherFlags = other->GetGameFlags();

	if ((otherFlags & kGameFlagNoNpcImpactDamage) && entity && (entity->IsNonPlayerCharacter() || IsPlayer(entity)))
		return 0.0f;
	// Ragdoll parts do not bounce off players: they go on as before.
	if ((otherFlags & FVPHYSICS_PART_OF_RAGDOLL) && IsPlayer(entity))
		other->SetVelocity(&event->preVelocity[otherIndex], &event->preAngularVelocity[otherIndex]);
	// The fixed 1000 damage needs no table and no speed; it applies even with an energyScale of 0
	// or when a player holds the other object.
	if ((otherFlags & kGameFlagDissolve) && entity && !(entity->GetEngineFlags() & EFL_NO_DISSOLVE))
	{
		damageType |= DMG_DISSOLVE;
		return 1000.0f;
	}

	if (energyScale <= 0.0f)
		return 0.0f;
	if (otherFlags & (kGameFlagFixed | kGameFlagNoImpactDamage))
		return 0.0f;
	if (!damageFromHeldObjects && (otherFlags & FVPHYSICS_PLAYER_HELD))
		return 0.0f;
	// One fixed or harmless part speaks for the whole entity, even if the part that hit has
	// neither flag.
	if ((otherFlags & kGameFlagMultiObject) && AnyObjectHasFlags(otherEntity, kGameFlagFixed | kGameFlagNoImpactDamage))
		return 0.0f;
	if (object->GetGameFlags() & FVPHYSICS_PLAYER_HELD)
	{
		// What a player carries is not hurt by that player, nor by the world.
		if (IsPlayer(otherEntity))
			return 0.0f;
		// With static damage off, the minimum mass and speed tests below apply, so a world that
		// does not move is turned away there.
		allowStaticDamage = false;
	}

	const float otherSpeedSqr = DotProduct(event->preVelocity[otherIndex], event->preVelocity[otherIndex]);
	// Spin counts for slicing objects alone. For others it stays 0, which leaves the speed test
	// below to the linear speed and skips the angular lookup.
	const float otherAngSqr =
		(otherFlags & kGameFlagSlicing) ? DotProduct(event->preAngularVelocity[otherIndex], event->preAngularVelocity[otherIndex]) : 0.0f;
	// Later rules replace earlier ones: the object's own mass, then the host's figure for a held
	// object, then the total of a multi-object entity, then the heavy flag's value.
	float otherMass = other->GetMass();
	CBasePlayer *host = UTIL_SinglePlayerHost();
	if ((otherFlags & FVPHYSICS_PLAYER_HELD) && host)
		otherMass = host->HeldObjectMass(other);
	if (otherEntity && (otherFlags & kGameFlagMultiObject))
		otherMass = PhysicsEntityMass(otherEntity);
	if (otherFlags & kGameFlagHeavy)
	{
		// Exactly largeMassMin meets the >= test of the large-mass branch. A caller's scale above
		// 2 is kept: 1 becomes 2, 3 stays 3.
		otherMass = table.largeMassMin;
		energyScale = std::max(energyScale, 2.0f);
	}

	// With the default table a 4 kg object at speed 30 (900 squared) fails the small-object limit
	// of 1296, while a 10 kg one at the same speed passes the general limit of 576. Fast spin
	// alone can also pass the last test.
	if (!allowStaticDamage)
	{
		if (otherMass < table.minMass)
			return 0.0f;
		if (otherMass < table.smallMassMax && otherSpeedSqr < table.smallMassMinSpeedSqr)
			return 0.0f;
		if (otherSpeedSqr < table.minSpeedSqr && otherAngSqr < table.minRotSpeedSqr)
			return 0.0f;
	}

	// Floating things are easily knocked about: hits count more.
	if (entity && entity->IsFloatingInFluid() && otherEntity && otherEntity->EntityIndex() != 0)
		energyScale = std::max(energyScale, 3.0f);

	float damage = 0.0f;
	if (otherAngSqr > table.minRotSpeedSqr)
	{
		const Vector inertia = other->GetInertia();
		const Vector &spin = event->preAngularVelocity[otherIndex];
		// Absolute values keep spins about different axes from cancelling.
		const float momentum =
			std::fabs(inertia.x * spin.x) + std::fabs(inertia.y * spin.y) + std::fabs(inertia.z * spin.z);
		damage = ReadImpactDamageTable(table.angularTable, table.angularCount, momentum * energyScale);
		if (damage > 0.0f)
			damageType |= DMG_SLASH;
	}

	// This is the change in speed, not in direction: a bounce at equal speed gives 0. An object
	// that gained speed has a negative dv, which passes the minimum test and counts once squared.
	float dv = event->preVelocity[index].Length() - event->postVelocity[index].Length();
	if (dv > 0.0f && dv < table.myMinVelocity)
		dv = 0.0f;
	float energy = dv * dv * object->GetMass();

	const float dvo = event->preVelocity[otherIndex].Length() - event->postVelocity[otherIndex].Length();
	float otherEnergy = dvo * dvo * otherMass;
	if (otherMass >= table.largeMassMin)
	{
		otherEnergy *= table.largeMassScale;
		const float dz = event->preVelocity[otherIndex].z - event->postVelocity[otherIndex].z;
		// The falling share grows with how vertical the stop was. With the default table, a drop
		// slowed from z -400 to -100 has dvo 300 and dz -300, a ratio of 1 and a factor of 5, on
		// top of the scale of 4. Requiring dvo above 0 also keeps the division defined.
		if (dvo > 0.0f && dz < 0.0f && event->preVelocity[otherIndex].z < 0.0f)
			otherEnergy *= 1.0f + std::fabs(dz / dvo) * (table.largeMassFallingScale - 1.0f);
	}
	energy += otherEnergy;

	// Dividing by the victim's own mass makes heavy objects harder to hurt. A held object uses the
	// host's figure when that is positive, as otherMass does for the other side.
	float invMass;
	if (object->IsMoveable())
	{
		invMass = object->GetInvMass();
		if ((object->GetGameFlags() & FVPHYSICS_PLAYER_HELD) && host)
		{
			const float held = host->HeldObjectMass(object);
			if (held > 0.0f)
				invMass = 1.0f / held;
		}
	}
	else
	{
		// A massless immovable object takes no linear damage rather than an
		// infinite energy.
		const float mass = object->GetMass();
		invMass = mass > 0.0f ? 1.0f / mass : 0.0f;
	}
	// Worked case with the default table and scale 1: a 50 kg crate loses 300 of its speed against
	// an 80 kg victim whose speed does not change. 90000 * 50 / 80 is 56250, which gives 5.
	damage += ReadImpactDamageTable(table.linearTable, table.linearCount, energy * invMass * energyScale);

	// The cap covers angular and linear damage together. Static objects are exempt, and a
	// smallMassCap of 0 turns it off.
	if (!other->IsStatic() && otherMass < table.smallMassMax && table.smallMassCap > 0.0f)
		damage = std::clamp(damage, 0.0f, table.smallMassCap);
	return damage;
}

float CalculateDefaultPhysicsDamage(int index, CGameCollisionEvent *event, float energyScale,
	bool allowStaticDamage, int &damageType, const char *tableName, bool damageFromHeldObjects)
{
	// Stays in force for an unknown name too, so a misspelt table still yields damage after the
	// warning.
	const ImpactDamageTable *table = &gDefaultNPCImpactDamageTable;
	if (tableName)
	{
		const NamedTable *found = nullptr;
		for (const NamedTable &named : kNamedTables)
		{
			if (!strcmp(named.name, tableName))
			{
				found = &named;
				break;
			}
		}
		if (found)
			table = found->table;
		else
			Warning("Failed to find custom physics damage table name: %s\n", tableName);
	}
	return CalculatePhysicsImpactDamage(index, event, *table, energyScale, allowStaticDamage, damageType,
		damageFromHeldObjects);
}

namespace
{
// One entity's share of the contact forces on the object (index 0 holds the
// static contacts, index 1 the friendly ones).
struct StressAccumulator
{
	// Null in the two fixed shares; used for comparison and never dereferenced here.
	CBaseEntity *pEntity;
	Vector force;
};

// These indices rely on CalculateObjectStress adding the two fixed shares first, in this order.
const int kAccumulatorStatic = 0;
const int kAccumulatorFriendly = 1;
const float kLargeObjectMass = 500.0f;

// Finds or adds the owner's share. The search stops above the fixed shares, so a null owner gets a
// share of its own instead of matching their null entity. It returns an index because adding a
// share may move the list's storage.
int FindAccumulator(CUtlVector<StressAccumulator> &list, CBaseEntity *entity)
{
	for (int i = list.Count() - 1; i > kAccumulatorFriendly; --i)
	{
		if (list[i].pEntity == entity)
			return i;
	}
	return list.AddToTail(StressAccumulator{entity, Vector(0.0f, 0.0f, 0.0f)});
}

bool MovesByPhysics(const CBaseEntity *entity)
{
	return entity && entity->m_MoveType == MOVETYPE_VPHYSICS;
}

bool IsPhysicallyControlled(const IPhysicsObject *object)
{
	const IPhysicsShadowController *shadow = object->GetShadowController();
	return shadow && shadow->IsPhysicallyControlled();
}

float StressLength(const Vector &v)
{
	return sqrtf(v.x * v.x + v.y * v.y + v.z * v.z);
}
} // namespace

// Contacts are gathered into shares, the shares are split per axis into opposing and unopposed
// force, a controller's push is accounted for, and the result is scaled to kilograms. The return
// value adds the shares' lengths, so shares pressing from opposite sides add up there though they
// cancel in exertedStress.
float CalculateObjectStress(IPhysicsObject *object, CBaseEntity *owner, ObjectStressResult *result)
{
	// Cleared first, so a caller's result is filled even when the object is null.
	if (result)
		*result = ObjectStressResult{0.0f, 0.0f, false, false};
	if (!object)
		return 0.0f;
	CUtlVector<StressAccumulator> accumulators;
	accumulators.AddToTail(StressAccumulator{nullptr, Vector(0.0f, 0.0f, 0.0f)});
	accumulators.AddToTail(StressAccumulator{nullptr, Vector(0.0f, 0.0f, 0.0f)});
	CBaseCombatCharacter *character = owner ? owner->AsCombatCharacter() : nullptr;
	bool largeObjectContact = false;

	if (IPhysicsContactSnapshot *snapshot = object->CreateContactSnapshot())
	{
		for (; snapshot->IsValid(); snapshot->NextContact())
		{
			float force = snapshot->GetNormalForce();
			if (!(force > 0.0f))
				continue;
			IPhysicsObject *other = snapshot->GetOtherObject();
			if (!other)
				continue;
			CBaseEntity *otherEntity = static_cast<CBaseEntity *>(other->GetGameData());
			if (!otherEntity)
				otherEntity = CurrentWorldEntity();
			// Grouping by owner lets forces from several things of one owner cancel within a
			// single share before their length is taken.
			CBaseEntity *otherOwner = otherEntity && otherEntity->OwnerEntity() ? otherEntity->OwnerEntity()
																			   : otherEntity;
			int index;
			// Tested before friendliness, so a friendly object that cannot move still counts as
			// static.
			if (!other->IsMoveable())
				index = kAccumulatorStatic;
			else if ((character && otherOwner && character->RelationTo(otherOwner) == D_LI) ||
				(otherEntity && gpGlobals && gpGlobals->m_flCurTime <= otherEntity->m_flNavIgnoreUntilTime) ||
				(other->GetGameFlags() & FVPHYSICS_PLAYER_HELD))
				index = kAccumulatorFriendly;
			else
			{
				index = FindAccumulator(accumulators, otherOwner);
				// What the owner stands on is no large contact, however heavy.
				if (other->GetMass() >= kLargeObjectMass && (!owner || owner->GroundEntity() != otherEntity))
					largeObjectContact = true;
			}
			// Where neither entity moves by physics and the other's shadow is not physically
			// controlled, the contact carries no load. Its share exists already, so
			// hasNonStaticStress still reports it.
			if (index != kAccumulatorStatic && !MovesByPhysics(owner) && !MovesByPhysics(otherEntity) &&
				!IsPhysicallyControlled(other))
				force = 0.0f;
			Vector normal;
			snapshot->GetSurfaceNormal(normal);
			accumulators[index].force += normal * force;
		}
		// The snapshot goes back to the object that made it, after the last contact has been read.
		object->DestroyContactSnapshot(snapshot);
	}

	// Friendly force was gathered only to keep it out of the other shares; it is dropped here.
	accumulators[kAccumulatorFriendly].force.Init();
	float sum = 0.0f;
	Vector positive(0.0f, 0.0f, 0.0f), negative(0.0f, 0.0f, 0.0f);
	for (const StressAccumulator &accumulator : accumulators)
	{
		sum += StressLength(accumulator.force);
		for (int axis = 0; axis < 3; ++axis)
		{
			if (accumulator.force[axis] > 0.0f)
				positive[axis] += accumulator.force[axis];
			else
				negative[axis] -= accumulator.force[axis];
		}
	}
	Vector internal, external;
	for (int axis = 0; axis < 3; ++axis)
	{
		// If one share pushes up with 600 and another down with 400, internal is 200 and external
		// 400, while sum is 1000.
		internal[axis] = fabsf(positive[axis] - negative[axis]);
		external[axis] = std::min(positive[axis], negative[axis]);
	}

	// What a shadow's controller pushes with counts against the internal
	// stress: an object carried by code is not crushed by its own load.
	const float step = g_pPhysicsEnvironment ? g_pPhysicsEnvironment->GetSimulationTimestep() : 0.0f;
	// A step of 0, as without an environment, skips the block and so avoids the division by it.
	if (!MovesByPhysics(owner) && object->IsMoveable() && step > 0.0f)
	{
		Vector impulse(0.0f, 0.0f, 0.0f);
		if (const IPhysicsShadowController *shadow = object->GetShadowController())
			shadow->GetLastImpulse(&impulse);
		else if (object->GetCallbackFlags() & kCallbackPlayerController)
		{
			// A player's shadow is moved by its movement controller.
			CBasePlayer *player = ToBasePlayer(owner);
			if (IPhysicsPlayerController *controller = player ? player->GetPhysicsController() : nullptr)
				controller->GetLastImpulse(&impulse);
		}
		const float input = StressLength(impulse) / step * object->GetMass();
		const float internalLength = StressLength(internal);
		if (input > 0.0f && internalLength < input)
		{
			// With an internal length of 100 and an input of 400, delta is 75 long: internal grows
			// to 175, and sum and external each lose 75, external stopping at 0.
			const Vector delta = internal * (1.0f - internalLength / input);
			internal += delta;
			const float deltaLength = StressLength(delta);
			sum -= deltaLength;
			const float externalLength = StressLength(external);
			const Vector direction = externalLength > 0.0f ? external * (1.0f / externalLength) : external;
			external = direction * std::max(externalLength - deltaLength, 0.0f);
		}
	}

	Vector gravity(0.0f, 0.0f, 0.0f);
	if (g_pPhysicsEnvironment)
		g_pPhysicsEnvironment->GetGravity(&gravity);
	float g = StressLength(gravity);
	// Without gravity the forces stay undivided, which avoids a division by zero.
	if (!(g > 0.0f))
		g = 1.0f;
	sum /= g;
	internal = internal * (1.0f / g);
	external = external * (1.0f / g);

	const float mass = object->GetMass();
	if (object->IsMoveable())
	{
		// A 50 kg object with a sum of 80 reports 65.
		if (sum > mass)
			sum = mass + (sum - mass) * 0.5f;
	}
	else
	{
		// An object that cannot move exerts nothing, so its unopposed force is reported as
		// received. If it is not static, its own mass is added to the sum.
		external = internal;
		internal.Init();
		if (!object->IsStatic())
			sum += mass;
	}
	if (result)
	{
		result->exertedStress = StressLength(internal);
		result->receivedStress = StressLength(external);
		result->hasNonStaticStress = accumulators.Count() > 2;
		result->hasLargeObjectContact = largeObjectContact;
	}
	return sum;
}

namespace
{
const float kSplashStrengthScale = 4e-9f;
const float kMaxSplashStrength = 50.0f;
const float kRippleStrength = 0.1f;
const float kSplashStrength = 0.35f;
const float kSplashScalePerStrength = 0.20140988f;
const float kSplashScaleBase = 8.0f;
// Compared with the product of two half extents, a quarter of the full rectangle, so 500 stands
// for a surface area of 2000.
const float kCornerSplashArea = 500.0f;
const int kSplashFlagSlime = 0x1;

Vector Cross(const Vector &a, const Vector &b)
{
	Vector out;
	VectorCrossProduct(a, b, out);
	return out;
}

Vector Normalised(const Vector &v)
{
	const float length = StressLength(v);
	return length > 0.0f ? v * (1.0f / length) : v;
}
} // namespace

// Builds two unit directions in the water plane, measures the object along them, and derives one
// strength that decides whether an effect is sent, which one and how large.
void PhysicsSplash(IPhysicsFluidController *fluid, IPhysicsObject *object, CBaseEntity *entity)
{
	if (!fluid || !object || !entity || (object->GetGameFlags() & FVPHYSICS_PART_OF_RAGDOLL))
		return;
	Vector normal;
	float dist = 0.0f;
	fluid->GetSurfacePlane(&normal, &dist);

	// The surface's two directions: the entity's axis most along the normal
	// is skipped, the next one flattened onto the surface.
	Matrix3x4 transform;
	AnglesOriginToMatrix3x4(entity->CurrentAbsAngles(), entity->CurrentAbsOrigin(), transform);
	// The axis nearest the normal would flatten to almost nothing. If z is nearest, index 2 leads
	// to (2 + 1) % 3 = 0, and x becomes the tangent.
	int aligned = 0;
	float bestAlignment = -1.0f;
	for (int column = 0; column < 3; ++column)
	{
		Vector axis;
		Matrix3x4ColumnToVector(transform, column, axis);
		const float alignment = fabsf(DotProduct(axis, normal));
		if (alignment > bestAlignment)
		{
			bestAlignment = alignment;
			aligned = column;
		}
	}
	Vector tangent;
	Matrix3x4ColumnToVector(transform, (aligned + 1) % 3, tangent);
	const Vector binormal = Normalised(Cross(normal, tangent));
	tangent = Normalised(Cross(binormal, normal));

	// The object's reach along both directions at the entity's place.
	const CPhysCollide *model = object->GetCollisionModel();
	const Vector &origin = entity->CurrentAbsOrigin();
	const QAngle &angles = entity->CurrentAbsAngles();
	float tangentRange[2] = {0.0f, 0.0f}, binormalRange[2] = {0.0f, 0.0f};
	// Without the collision models the extents stay 0, so the strength is 0 and no effect is sent.
	if (g_pCollisionModels)
	{
		tangentRange[0] = DotProduct(g_pCollisionModels->CollideGetExtent(model, origin, angles, -tangent), tangent);
		tangentRange[1] = DotProduct(g_pCollisionModels->CollideGetExtent(model, origin, angles, tangent), tangent);
		binormalRange[0] =
			DotProduct(g_pCollisionModels->CollideGetExtent(model, origin, angles, -binormal), binormal);
		binormalRange[1] =
			DotProduct(g_pCollisionModels->CollideGetExtent(model, origin, angles, binormal), binormal);
	}
	// The ranges are world positions along each direction: 90 and 130 give a centre of 110 and a
	// half extent of 20.
	const float centreT = (tangentRange[0] + tangentRange[1]) * 0.5f;
	const float centreB = (binormalRange[0] + binormalRange[1]) * 0.5f;
	const float extentT = tangentRange[1] - centreT;
	const float extentB = binormalRange[1] - centreB;
	const Vector centre = tangent * centreT + binormal * centreB + normal * dist;

	Vector velocity(0.0f, 0.0f, 0.0f);
	object->GetVelocity(&velocity, nullptr);
	const float speed = -DotProduct(velocity, normal);
	// Squaring drops the sign, so entering and leaving count alike. 50 kg crossing at 300 with
	// half extents of 20 by 20 gives 7.2, a splash of base scale about 9.4; at speed 50 it gives
	// 0.2, a ripple.
	float strength = speed * speed * object->GetMass() * extentT * extentB * kSplashStrengthScale;
	if (!(strength > 0.0f))
		strength = 0.0f;
	strength = std::min(strength, kMaxSplashStrength);
	if (strength <= kRippleStrength)
		return;
	const char *effect = strength <= kSplashStrength ? "waterripple" : "watersplash";

	const float baseScale = kSplashScaleBase + (strength - kSplashStrength) * kSplashScalePerStrength;
	CEffectParams data;
	data.m_vOrigin = centre;
	data.m_vNormal = normal;
	data.m_flScale = baseScale + RandomFloat(0.0f, 2.0f);
	if (entity->GetWaterContents() & CONTENTS_SLIME)
		data.m_fFlags |= kSplashFlagSlime;
	DispatchEffectToClients(effect, data);

	if (extentT * extentB <= kCornerSplashArea)
		return;
	const Vector corners[4] = {
		centre + tangent * extentT + binormal * extentB,
		centre - tangent * extentT + binormal * extentB,
		centre + tangent * extentT - binormal * extentB,
		centre - tangent * extentT - binormal * extentB,
	};
	// The corners are taken in order from the first, so the upper bound of 4 must match the array.
	// data is reused, which carries the normal and the slime flag over to each corner effect.
	const int count = RandomInt(1, 4);
	for (int i = 0; i < count; ++i)
	{
		data.m_vOrigin = corners[i];
		data.m_vOrigin.x += RandomFloat(-4.0f, 4.0f);
		data.m_vOrigin.y += RandomFloat(-4.0f, 4.0f);
		data.m_flScale = baseScale + RandomFloat(-3.0f, 1.0f);
		DispatchEffectToClients(effect, data);
	}
}
