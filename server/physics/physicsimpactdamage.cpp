#include "server/physics/physicsimpactdamage.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "engine/ivphysics.h"
#include "server/core/entity/baseentity.h"
#include "server/core/util/entityutils.h"
#include "server/physics/physcollisionevents.h"
#include "server/physics/physicshook.h"
#include "server/player/baseplayer.h"
#include "tier0/dbg.h"

namespace
{
// Game flags of physics objects (the table in physicshook.h).
const uint16 kGameFlagSlicing = 0x0001;
const uint16 kGameFlagFixed = 0x0002;
const uint16 kGameFlagHeld = 0x0004;
const uint16 kGameFlagRagdollPart = 0x0008;
const uint16 kGameFlagMultiObject = 0x0010;
const uint16 kGameFlagHeavy = 0x0020;
const uint16 kGameFlagDissolve = 0x0200;
const uint16 kGameFlagNoImpactDamage = 0x0400;
const uint16 kGameFlagNoNpcImpactDamage = 0x0800;
// Damage bits of the answer.
const int kDamageCrush = 0x1;
const int kDamageSlash = 0x4;
const int kDamageDissolve = 0x04000000;
const int kMaxEntityObjects = 32;

const ImpactDamageEntry kDefaultLinear[] = {
	{22500.0f, 5.0f}, {62500.0f, 10.0f}, {122500.0f, 50.0f}, {250000.0f, 100.0f}, {1000000.0f, 500.0f},
};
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

bool AnyObjectHasFlags(CBaseEntity *entity, uint16 flags)
{
	if (!entity)
		return false;
	IPhysicsObject *objects[kMaxEntityObjects];
	const int count = entity->ListPhysicsObjects(objects, kMaxEntityObjects);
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
const ImpactDamageTable gDefaultPlayerImpactDamageTable = {
	kPlayerLinear, kPlayerAngular, Count(kPlayerLinear), Count(kPlayerAngular),
	576.0f, 129600.0f, 2.0f, 5.0f, 5.0f, 1296.0f, 0.0f, 1.0f, 2.0f, 320.0f,
};
const ImpactDamageTable gDefaultPlayerVehicleImpactDamageTable = {
	kPlayerVehicleLinear, kPlayerAngular, Count(kPlayerVehicleLinear), Count(kPlayerAngular),
	576.0f, 129600.0f, 80.0f, 150.0f, 5.0f, 1296.0f, 0.0f, 1.0f, 1.0f, 0.0f,
};
const ImpactDamageTable gGlassImpactDamageTable = {
	kGlassLinear, kGlassAngular, Count(kGlassLinear), Count(kGlassAngular),
	64.0f, 129600.0f, 2.0f, 1.0f, 10.0f, 64.0f, 50.0f, 4.0f, 0.0f, 0.0f,
};

float ReadImpactDamageTable(const ImpactDamageEntry *table, int count, float energy)
{
	if (!table)
		return 0.0f;
	int i = 0;
	while (i < count && !(table[i].impulse > energy))
		++i;
	return i == 0 ? 0.0f : table[i - 1].damage;
}

float CalculatePhysicsImpactDamage(int index, CGameCollisionEvent *event, const ImpactDamageTable &table,
	float energyScale, bool allowStaticDamage, int &damageType, bool damageFromHeldObjects)
{
	damageType = kDamageCrush;
	if (!event || index < 0 || index > 1)
		return 0.0f;
	const int otherIndex = !index;
	IPhysicsObject *object = event->pObjects[index];
	IPhysicsObject *other = event->pObjects[otherIndex];
	CBaseEntity *entity = event->pEntities[index];
	CBaseEntity *otherEntity = event->pEntities[otherIndex];
	if (!object || !other || entity == otherEntity)
		return 0.0f;
	const uint16 otherFlags = other->GetGameFlags();

	if ((otherFlags & kGameFlagNoNpcImpactDamage) && entity && (entity->IsNonPlayerCharacter() || IsPlayer(entity)))
		return 0.0f;
	// Ragdoll parts do not bounce off players: they go on as before.
	if ((otherFlags & kGameFlagRagdollPart) && IsPlayer(entity))
		other->SetVelocity(&event->preVelocity[otherIndex], &event->preAngularVelocity[otherIndex]);
	if ((otherFlags & kGameFlagDissolve) && entity && !(entity->GetEngineFlags() & EFL_NO_DISSOLVE))
	{
		damageType |= kDamageDissolve;
		return 1000.0f;
	}

	if (energyScale <= 0.0f)
		return 0.0f;
	if (otherFlags & (kGameFlagFixed | kGameFlagNoImpactDamage))
		return 0.0f;
	if (!damageFromHeldObjects && (otherFlags & kGameFlagHeld))
		return 0.0f;
	if ((otherFlags & kGameFlagMultiObject) && AnyObjectHasFlags(otherEntity, kGameFlagFixed | kGameFlagNoImpactDamage))
		return 0.0f;
	if (object->GetGameFlags() & kGameFlagHeld)
	{
		// What a player carries is not hurt by that player, nor by the world.
		if (IsPlayer(otherEntity))
			return 0.0f;
		allowStaticDamage = false;
	}

	const float otherSpeedSqr = DotProduct(event->preVelocity[otherIndex], event->preVelocity[otherIndex]);
	const float otherAngSqr =
		(otherFlags & kGameFlagSlicing) ? DotProduct(event->preAngularVelocity[otherIndex], event->preAngularVelocity[otherIndex]) : 0.0f;
	float otherMass = other->GetMass();
	CBasePlayer *host = UTIL_SinglePlayerHost();
	if ((otherFlags & kGameFlagHeld) && host)
		otherMass = host->HeldObjectMass(other);
	if (otherEntity && (otherFlags & kGameFlagMultiObject))
		otherMass = PhysicsEntityMass(otherEntity);
	if (otherFlags & kGameFlagHeavy)
	{
		otherMass = table.largeMassMin;
		energyScale = std::max(energyScale, 2.0f);
	}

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
		const float momentum =
			std::fabs(inertia.x * spin.x) + std::fabs(inertia.y * spin.y) + std::fabs(inertia.z * spin.z);
		damage = ReadImpactDamageTable(table.angularTable, table.angularCount, momentum * energyScale);
		if (damage > 0.0f)
			damageType |= kDamageSlash;
	}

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
		if (dvo > 0.0f && dz < 0.0f && event->preVelocity[otherIndex].z < 0.0f)
			otherEnergy *= 1.0f + std::fabs(dz / dvo) * (table.largeMassFallingScale - 1.0f);
	}
	energy += otherEnergy;

	float invMass;
	if (object->IsMoveable())
	{
		invMass = object->GetInvMass();
		if ((object->GetGameFlags() & kGameFlagHeld) && host)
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
	damage += ReadImpactDamageTable(table.linearTable, table.linearCount, energy * invMass * energyScale);

	if (!other->IsStatic() && otherMass < table.smallMassMax && table.smallMassCap > 0.0f)
		damage = std::clamp(damage, 0.0f, table.smallMassCap);
	return damage;
}

float CalculateDefaultPhysicsDamage(int index, CGameCollisionEvent *event, float energyScale,
	bool allowStaticDamage, int &damageType, const char *tableName, bool damageFromHeldObjects)
{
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

float CalculateObjectStress(IPhysicsObject *object, CBaseEntity *owner, ObjectStressResult *result)
{
	if (result)
		*result = ObjectStressResult{0.0f, 0.0f, false, false};
	return 0.0f;
}
