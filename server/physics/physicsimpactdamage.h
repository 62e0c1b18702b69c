// Impact damage: how much damage a collision does to one of the two
// colliding objects, from the energy the collision took out of them, looked
// up in damage tables (the default one and four that entities name:
// "player", "player_vehicle", "npc", "glass"); object stress, how hard
// the objects touching a physics object press on it; and water splashes.
#pragma once

class CBaseEntity;
class IPhysicsFluidController;
class IPhysicsObject;
struct CGameCollisionEvent;

// An energy (or momentum) threshold and the damage from it on.
struct ImpactDamageEntry
{
	float impulse;
	float damage;
};

struct ImpactDamageTable
{
	const ImpactDamageEntry *linearTable;    // damage by linear energy
	const ImpactDamageEntry *angularTable;   // damage by angular momentum
	int linearCount;
	int angularCount;
	float minSpeedSqr;             // below this squared speed (and the rotation limit) the other does no damage
	float minRotSpeedSqr;
	float minMass;                 // lighter objects do no damage
	float smallMassMax;            // objects below this mass count as small
	float smallMassCap;            // damage cap for small objects (0: none)
	float smallMassMinSpeedSqr;    // small objects slower than this do no damage
	float largeMassMin;            // objects of this mass or more count as large
	float largeMassScale;          // energy multiplier for large objects
	float largeMassFallingScale;   // extra multiplier for large objects falling onto this one
	float myMinVelocity;           // speed changes of this object below this are ignored
};

struct ObjectStressResult
{
	float exertedStress;
	float receivedStress;
	bool hasNonStaticStress;
	bool hasLargeObjectContact;
};

// The default table (also the one named "npc") and the named ones.
extern const ImpactDamageTable gDefaultNPCImpactDamageTable;
extern const ImpactDamageTable gDefaultPlayerImpactDamageTable;
extern const ImpactDamageTable gDefaultPlayerVehicleImpactDamageTable;
extern const ImpactDamageTable gGlassImpactDamageTable;

// The damage of the last entry whose threshold the energy reaches, going
// through the entries in order until one lies above it; 0 for none.
float ReadImpactDamageTable(const ImpactDamageEntry *table, int count, float energy);
// The damage the collision does to side index (0 or 1) of the event;
// damageType receives the damage bits (0x1 crush, with 0x4 slash for
// angular damage, 0x04000000 dissolve).
float CalculatePhysicsImpactDamage(int index, CGameCollisionEvent *event, const ImpactDamageTable &table,
	float energyScale, bool allowStaticDamage, int &damageType, bool damageFromHeldObjects = false);
// The same with the table of that name (exact match; the default table
// without a name, and with a warning for a name that is not known).
float CalculateDefaultPhysicsDamage(int index, CGameCollisionEvent *event, float energyScale,
	bool allowStaticDamage, int &damageType, const char *tableName = nullptr, bool damageFromHeldObjects = false);
// The stress on the object in kilograms, from the normal forces of its
// contacts: static contacts in one share, friendly ones (liked by the owner,
// ignored by navigation or held by a player) dropped, every other owner in a
// share of its own. Exerted stress is what the shares do not cancel,
// received stress what they press together; a moving object's load above its
// mass counts half. The result (when given) is filled.
float CalculateObjectStress(IPhysicsObject *object, CBaseEntity *owner, ObjectStressResult *result);
// The effect of the object entering or leaving the fluid: from its speed
// across the surface, its mass and its area on the surface, nothing, a
// "waterripple" or a "watersplash" (a large object adds up to four more at
// its corners). Ragdoll parts make none.
void PhysicsSplash(IPhysicsFluidController *fluid, IPhysicsObject *object, CBaseEntity *entity);
