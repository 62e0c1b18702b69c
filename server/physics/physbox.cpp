/*
 * Brush entities that break and also move under physics, together with the helpers that turn other
 * entities into physics objects. A physbox settles its health, solidity and flags at spawn, then
 * builds its physics object from them; it may start frozen until damage, force, an input or a
 * physcannon pickup reaches EnableMotion. phys_convert gathers its targets first, then replaces
 * them one by one with a simple brush or prop that takes over the existing physics object or gets
 * a new one. Mass centre overrides are registered by name and picked up while a physbox builds its
 * object. The mass table serves both the debug text and the frame's mass report.
 */
#include "server/physics/physbox.h"

#include <algorithm>
#include <cstdio>

#include "engine/icollideable.h"
#include "engine/imodelinfo.h"
#include "engine/ivphysics.h"
#include "server/core/engineinterfaces.h"
#include "game_shared/entity/takedamageinfo.h"
#include "server/core/entity/baseentity.h"
#include "server/core/level/entityfactory.h"
#include "server/core/level/entitylist.h"
#include "server/core/net/sendtable.h"
#include "server/core/net/serverclass.h"
#include "server/core/serverframe.h"
#include "server/core/util/editorbridge.h"
#include "server/core/util/entityutils.h"
#include "server/physics/physcollisionevents.h"
#include "game_shared/physics/physicsglue.h"
#include "server/physics/physicshook.h"
#include "server/physics/props.h"
#include "server/player/baseplayer.h"
#include "tier0/dbg.h"

REGISTER_ENTITY_FACTORY(func_physbox, CPhysBox);
REGISTER_ENTITY_FACTORY(phys_convert, CPhysConvert);
REGISTER_ENTITY_FACTORY(simple_physics_brush, CSimplePhysicsBrush);
REGISTER_ENTITY_FACTORY(simple_physics_prop, CSimplePhysicsProp);
REGISTER_ENTITY_FACTORY(info_mass_center, CInfoMassCenter);

namespace
{
const int kStateNoRotorwashPush = 0x200000;
const uint16 kGameFlagSlicing = 0x0001;
const float kCarryMassLimit = 35.0f;
const float kCarrySizeLimit = 128.0f;
// Bounds the array of targets on the stack in InputConvertTarget; matches beyond it are left
// unconverted by that input.
const int kMaxConverted = 512;
const float kPoundsPerKilogram = 2.2f;

struct MassComparison
{
	// Exclusive upper bound in kilograms: a mass equal to the limit belongs to the next row.
	float limit;
	const char *text;
};

// Rows must stay in ascending order of limit, because the lookup stops at the first limit above
// the mass.
const MassComparison kMassComparisons[] = {
	{0.000005f, "snowflake"},
	{0.0025f, "ping-pong ball"},
	{0.005f, "penny"},
	{0.05f, "golf ball"},
	{0.17f, "billard ball"},
	{2.0f, "bag of sugar"},
	{7.0f, "male cat"},
	{10.0f, "bowling ball"},
	{30.0f, "dog"},
	{60.0f, "cheetah"},
	{90.0f, "adult male human"},
	{250.0f, "refrigerator"},
	{600.0f, "race horse"},
	{1000.0f, "small car"},
	{1650.0f, "medium car"},
	{2500.0f, "large car"},
	{6000.0f, "t-rex"},
	{7200.0f, "elephant"},
	{80000.0f, "space shuttle"},
	{700000.0f, "locomotive"},
	{9.2e6f, "Eiffel tower"},
	{6e24f, "the Earth"},
};
} // namespace

const char *MassDescription(float mass)
{
	for (const MassComparison &row : kMassComparisons)
	{
		// With 70 kg the rows up to 60 fail and 90 is the first limit above it, giving "adult male
		// human"; exactly 60 kg gives the same, since 60 is not above 60.
		if (row.limit > mass)
			return row.text;
	}
	return "really freaking heavy";
}

namespace
{
float MassReportObjectMass(IPhysicsObject *object)
{
	return object->GetMass();
}

// The frame's mass report ("sv_massreport") reads each object's mass and
// names an everyday object of comparable mass.
struct CMassReportInstaller
{
	// The constructor runs during static initialization of s_MassReportInstaller, so the hooks are
	// in place without anyone calling into this code.
	CMassReportInstaller()
	{
		g_ServerFrameServices.m_pfnPhysicsObjectMass = &MassReportObjectMass;
		g_ServerFrameServices.m_pfnPhysicsMassComparison = &MassDescription;
	}
} s_MassReportInstaller;
} // namespace

// ---------------------------------------------------------------------------
// func_physbox

BEGIN_SEND_TABLE(DT_PhysBox)
	MakeSendPropTable("baseclass", 0, &DT_BaseEntity),
END_SEND_TABLE(DT_PhysBox)

IMPLEMENT_SERVER_CLASS_RECORD(CPhysBox, DT_PhysBox)

CServerClassRecord *CPhysBox::GetNetworkClass()
{
	return &g_CPhysBox_ServerClass;
}

// The keys are filled in before SpawnEntity reads them. BreakTouch is listed so that a touch
// function pointing to it can be saved and restored by name.
BEGIN_DATADESC(CPhysBox)
	DEFINE_KEYFIELD(m_damageType, FIELD_INTEGER, "Damagetype"),
	DEFINE_KEYFIELD(m_massScale, FIELD_FLOAT, "massScale"),
	DEFINE_KEYFIELD(m_iszOverrideScript, FIELD_STRING, "overridescript"),
	DEFINE_KEYFIELD(m_damageToEnableMotion, FIELD_INTEGER, "damagetoenablemotion"),
	DEFINE_KEYFIELD(m_flForceToEnableMotion, FIELD_FLOAT, "forcetoenablemotion"),
	DEFINE_KEYFIELD(m_angPreferredCarryAngles, FIELD_VECTOR, "preferredcarryangles"),
	DEFINE_KEYFIELD(m_bNotSolidToWorld, FIELD_BOOLEAN, "notsolid"),
	DEFINE_FIELD(m_hCarryingPlayer, FIELD_EHANDLE),
	DEFINE_INPUTFUNC(FIELD_VOID, "Wake", InputWake),
	DEFINE_INPUTFUNC(FIELD_VOID, "Sleep", InputSleep),
	DEFINE_INPUTFUNC(FIELD_VOID, "EnableMotion", InputEnableMotion),
	DEFINE_INPUTFUNC(FIELD_VOID, "DisableMotion", InputDisableMotion),
	DEFINE_INPUTFUNC(FIELD_VOID, "ForceDrop", InputForceDrop),
	DEFINE_INPUTFUNC(FIELD_VOID, "DisableFloating", InputDisableFloating),
	DEFINE_ENTITYFUNC(BreakTouch),
	DEFINE_OUTPUT(m_OnDamaged, "OnDamaged"),
	DEFINE_OUTPUT(m_OnAwakened, "OnAwakened"),
	DEFINE_OUTPUT(m_OnMotionEnabled, "OnMotionEnabled"),
	DEFINE_OUTPUT(m_OnPhysGunPickup, "OnPhysGunPickup"),
	DEFINE_OUTPUT(m_OnPhysGunOnlyPickup, "OnPhysGunOnlyPickup"),
	DEFINE_OUTPUT(m_OnPhysGunDrop, "OnPhysGunDrop"),
	DEFINE_OUTPUT(m_OnPlayerUse, "OnPlayerUse"),
END_DATADESC()

CPhysBox::CPhysBox()
	: m_damageType(0), m_massScale(0.0f), m_iszOverrideScript(nullptr), m_damageToEnableMotion(0),
	  m_flForceToEnableMotion(0.0f), m_angPreferredCarryAngles(0.0f, 0.0f, 0.0f), m_bNotSolidToWorld(false)
{
}

// The order matters: the model, solid kind and solid flags must be set before BuildPhysicsObject,
// which reads all three from the entity.
void CPhysBox::SpawnEntity()
{
	m_flDmgModBullet = func_breakdmg_bullet.GetFloat();
	m_flDmgModClub = func_breakdmg_club.GetFloat();
	m_flDmgModExplosive = func_breakdmg_explosive.GetFloat();
	ApplyPropData();
	PrecacheAssets();

	// Maximum health is at least 1 even when the box spawns with health 0, which the next test
	// treats as unbreakable by damage.
	m_iMaxHealth = std::max(m_iHealth, 1);
	if ((m_spawnflags & SF_BREAK_TRIGGER_ONLY) || m_iHealth == 0)
	{
		// Events only: hits are still reported, but the box loses no health to them, and the added
		// flag keeps physics impacts from counting as damage.
		StoreTakeDamageMode(DAMAGE_EVENTS_ONLY);
		OrSpawnFlags(SF_BREAK_DONT_TAKE_PHYSICS_DAMAGE);
	}
	else
	{
		StoreTakeDamageMode(DAMAGE_YES);
	}

	SetMoveKind(MOVETYPE_NONE);
	SetAbsoluteVelocity(Vector(0.0f, 0.0f, 0.0f));
	AssignModel(m_ModelName);
	CollisionProp()->SetSolidKind(SOLID_VPHYSICS);
	if (m_spawnflags & SF_PHYSBOX_DEBRIS)
		SetCollisionGroupValue(COLLISION_GROUP_DEBRIS);
	if (m_spawnflags & SF_PHYSBOX_NO_ROTORWASH_PUSH)
		AddEngineFlags(kStateNoRotorwashPush);
	// Set before the physics object is built, since the solid flags are handed to its creation.
	if (m_bNotSolidToWorld)
		CollisionProp()->AddSolidFlags(FSOLID_NOT_SOLID);
	BuildPhysicsObject();

	m_hCarryingPlayer = nullptr;
	// A box that only breaks when triggered gets no touch function, so contact cannot break it.
	SetTouch((m_spawnflags & SF_BREAK_TRIGGER_ONLY) ? nullptr : static_cast<ENTITYFUNCPTR>(&CPhysBox::BreakTouch));
	// Zero means the key was not given; a factor of 0 would cancel impact energy, so it becomes
	// the neutral 1.
	if (m_impactEnergyScale == 0.0f)
		m_impactEnergyScale = 1.0f;
}

bool CPhysBox::BuildPhysicsObject()
{
	PhysSolid solid;
	PhysParseFirstModelSolid(solid, this, GetModelNumber());
	// A scale of 0, the constructor's default, keeps the model's own mass; 0.5 turns 80 kg into 40
	// kg.
	if (m_massScale > 0.0f)
		solid.params.mass *= m_massScale;
	PhysicsTakeMassCentreOverride(this, modelinfo ? modelinfo->GetCollisionModelSet(GetModelNumber()) : nullptr, solid);
	// The override script comes last, so it works on the already scaled mass and the chosen mass
	// centre. All these changes must precede creation, which takes the finished solid.
	PhysicsApplySolidOverride(solid, m_iszOverrideScript);

	IPhysicsObject *object = CreatePhysicsFromModel(CollisionProp()->SolidKind(), CollisionProp()->SolidFlagBits(),
		true, &solid);
	if (object)
	{
		if (m_damageType == 1)
			object->SetGameFlags(object->GetGameFlags() | kGameFlagSlicing);
		if (!(m_spawnflags & SF_PHYSBOX_ASLEEP))
			object->Wake();
		// Either threshold being set makes the box start frozen even without the motion-disabled
		// flag; EnableMotion later frees it and clears both.
		if ((m_spawnflags & SF_PHYSBOX_MOTIONDISABLED) || m_damageToEnableMotion > 0 || m_flForceToEnableMotion > 0.0f)
			object->EnableMotion(false);
	}
	return true;
}

// The pickup-output flag makes the box usable whatever its mass, its size or the ignore-use flag,
// because ReceiveUse then has an output to fire. Otherwise a use is offered only when a player
// could carry the box within the limits.
int CPhysBox::GetCapabilityFlags()
{
	int caps = BaseClass::GetCapabilityFlags() | FCAP_WCEDIT_POSITION;
	if (m_spawnflags & SF_PHYSBOX_ENABLE_PICKUP_OUTPUT)
		caps |= FCAP_IMPULSE_USE;
	else if (!(m_spawnflags & SF_PHYSBOX_IGNOREUSE) &&
			 CBasePlayer::CanCarryObject(this, kCarryMassLimit, kCarrySizeLimit))
		caps |= FCAP_IMPULSE_USE;
	return caps;
}

int CPhysBox::DrawDebugText()
{
	int line = BaseClass::DrawDebugText();
	IPhysicsObject *object = PhysicsObject();
	if ((m_debugOverlays & OVERLAY_TEXT_BIT) && object)
	{
		char text[512];
		const float mass = object->GetMass();
		// For 10 kg this prints "Mass: 10.00 kg / 22.00 lb (dog)", as the bowling ball's limit of
		// 10 is not above 10.
		snprintf(text, sizeof(text), "Mass: %.2f kg / %.2f lb (%s)", mass, mass * kPoundsPerKilogram,
			MassDescription(mass));
		DrawOverlayText(line++, text, 0.0f, 255, 255, 255, 255);
	}
	return line;
}

// Runs the breakable's damage first, because the motion tests below depend on the health left
// after the hit. The returned value is the breakable's own result, whatever happens to motion.
int CPhysBox::ApplyDamage(const CTakeDamageInfo &info)
{
	if (IsMarkedForDeletion())
		return 0;
	const int result = BreakableApplyDamage(info);
	CBaseEntity *inflictor = info.InflictorEntity();
	if (inflictor && !inflictor->IsMarkedForDeletion())
		m_OnDamaged.FireWithoutValue(info.AttackerEntity(), this);
	// A box whose health is 0 or less skips both motion tests, so a hit that breaks it does not
	// also fire OnMotionEnabled.
	if (m_iHealth > 0)
	{
		if (m_flForceToEnableMotion != 0.0f && info.GetDamageForce().Length() >= m_flForceToEnableMotion &&
			PhysicsObject())
		{
			EnableMotion();
		}
		// The comparison is strict: with a threshold of 50, a drop from 60 to 50 leaves the box
		// frozen and a drop to 45 frees it. If the force test above has just freed it, the
		// threshold is already 0 and this branch is skipped.
		if (m_damageToEnableMotion > 0 && m_iHealth < m_damageToEnableMotion)
		{
			EnableMotion();
			// Must follow EnableMotion, since a frozen object would not respond to the push of the
			// hit.
			PhysicsApplyDamage(info);
		}
	}
	return result;
}

// The common way out of the frozen state for damage, collisions, the input and the physcannon.
// Thresholds are cleared so that later hits do not free the box and fire the output again; the
// output fires even when there is no physics object.
void CPhysBox::EnableMotion()
{
	if (IPhysicsObject *object = PhysicsObject())
	{
		object->EnableMotion(true);
		object->Wake();
	}
	m_damageToEnableMotion = 0;
	m_flForceToEnableMotion = 0.0f;
	m_OnMotionEnabled.FireWithoutValue(this, this);
}

void CPhysBox::PhysicsCollided(int index, CGameCollisionEvent *event)
{
	BreakablePhysicsCollided(index, event);
	// The index is this box's own place in the pair, 0 or 1, so !index selects the other object.
	IPhysicsObject *other = event->pObjects[!index];
	// The force is taken as the other object's mass times the collision speed: 50 kg at 10 units
	// per second gives 500, enough for a threshold of 500 but not for 501.
	if (m_flForceToEnableMotion != 0.0f && other &&
		other->GetMass() * event->collisionSpeed >= m_flForceToEnableMotion)
		EnableMotion();
}

void CPhysBox::SyncFromPhysics(IPhysicsObject *object)
{
	BaseClass::SyncFromPhysics(object);
	// The asleep flag doubles as "has not woken yet". Clearing it after firing keeps the output
	// and the targets from firing on each later physics update.
	if ((m_spawnflags & SF_PHYSBOX_ASLEEP) && object && !object->IsAsleep())
	{
		m_OnAwakened.FireWithoutValue(this, this);
		FireTargetsByName(m_target, this, this, 3, 0.0f);
		AndSpawnFlags(~SF_PHYSBOX_ASLEEP);
	}
}

void CPhysBox::ReceiveUse(CBaseEntity *activator, CBaseEntity *caller, int useType, float value)
{
	// The player check must stay ahead of the cast to CBasePlayer below.
	if (!activator || !activator->IsPlayerClass())
		return;
	if (m_spawnflags & SF_PHYSBOX_ENABLE_PICKUP_OUTPUT)
		m_OnPlayerUse.FireWithoutValue(this, this);
	// The output above and the pickup are independent: with both flags set, a use fires
	// OnPlayerUse and the box stays where it is.
	if (!(m_spawnflags & SF_PHYSBOX_IGNOREUSE))
		static_cast<CBasePlayer *>(activator)->PickUpPhysicsObject(this, true);
}

void CPhysBox::NotifyPickedUp(CBasePlayer *player, int reason)
{
	IPhysicsObject *object = PhysicsObject();
	// A frozen box ignores the pickup entirely, with no outputs and no carrier, unless its flag
	// lets the physcannon free it first.
	if (object && !object->IsMotionEnabled())
	{
		if (!(m_spawnflags & SF_PHYSBOX_ENABLE_ON_PHYSCANNON))
			return;
		EnableMotion();
	}
	m_OnPhysGunPickup.FireWithoutValue(player, this);
	// A punt throws the box without holding it, so it fires the general pickup output but records
	// no carrier.
	if (reason == PUNTED_BY_CANNON)
		return;
	if (reason == PICKED_UP_BY_CANNON)
		m_OnPhysGunOnlyPickup.FireWithoutValue(player, this);
	m_hCarryingPlayer = player;
}

void CPhysBox::NotifyDropped(CBasePlayer *player, int reason)
{
	BaseClass::NotifyDropped(player, reason);
	m_hCarryingPlayer = nullptr;
	m_OnPhysGunDrop.FireWithoutValue(player, this);
}

void CPhysBox::InputWake(inputdata_t &)
{
	if (IPhysicsObject *object = PhysicsObject())
		object->Wake();
}

void CPhysBox::InputSleep(inputdata_t &)
{
	if (IPhysicsObject *object = PhysicsObject())
		object->Sleep();
}

void CPhysBox::InputEnableMotion(inputdata_t &)
{
	EnableMotion();
}

// Freezes the object without restoring the thresholds EnableMotion cleared, so damage or force
// frees it again only if a threshold is still set.
void CPhysBox::InputDisableMotion(inputdata_t &)
{
	if (IPhysicsObject *object = PhysicsObject())
		object->EnableMotion(false);
}

void CPhysBox::InputForceDrop(inputdata_t &)
{
	// The handle is set only between a pickup and its drop, so the input does nothing while nobody
	// carries the box.
	CBaseEntity *carrier = m_hCarryingPlayer.Get();
	if (carrier && carrier->IsPlayerClass())
		static_cast<CBasePlayer *>(carrier)->DropCarriedPhysicsObjects();
}

void CPhysBox::InputDisableFloating(inputdata_t &)
{
	PhysicsSetFloating(PhysicsObject(), false);
}

// ---------------------------------------------------------------------------
// phys_convert and the simple physics entities

BEGIN_DATADESC(CPhysConvert)
	DEFINE_KEYFIELD(m_swapModel, FIELD_STRING, "swapmodel"),
	DEFINE_INPUTFUNC(FIELD_VOID, "ConvertTarget", InputConvertTarget),
	DEFINE_OUTPUT(m_OnConvert, "OnConvert"),
END_DATADESC()

void CPhysConvert::InputConvertTarget(inputdata_t &data)
{
	// Fires before the search, so it is sent even when no target is found or converted.
	m_OnConvert.FireWithoutValue(data.pActivator, this);
	CBaseEntity *swap = m_swapModel
		? gEntList.FindEntityNamed(nullptr, m_swapModel, nullptr, data.pActivator, data.pCaller)
		: nullptr;

	CBaseEntity *targets[kMaxConverted];
	int count = 0;
	// Targets are collected before any is converted, because each replacement takes over its
	// target's name and a search running alongside could find the new entities too.
	for (CBaseEntity *found = gEntList.FindEntityNamed(nullptr, m_target, nullptr, data.pActivator, data.pCaller);
		 found && count < kMaxConverted;
		 found = gEntList.FindEntityNamed(found, m_target, nullptr, data.pActivator, data.pCaller))
		targets[count++] = found;
	// A swap model replaces one entity only.
	if (swap && count > 1)
		count = 1;

	for (int i = 0; i < count; ++i)
	{
		CBaseEntity *entity = targets[i];
		if (entity->m_MoveType == MOVETYPE_VPHYSICS)
		{
			Msg("ERROR phys_convert %s ! Already MOVETYPE_VPHYSICS\n", entity->GetClassname());
			continue;
		}
		// The target leaves its parent first, so the replacement is created from a world position
		// that no longer follows anything.
		DetachFromParentKeepPlace(entity);
		if (swap)
		{
			// Dropping the old physics object makes the transfer fail later on, so the replacement
			// builds a new one from the swapped model rather than inheriting the old shape.
			entity->ReleasePhysicsObject();
			entity->AssignModel(swap->m_ModelName);
		}
		CBaseEntity *replacement = CreateSimplePhysicsObject((m_spawnflags & SF_CONVERT_ASLEEP) != 0, entity);
		if (!replacement)
			continue;
		replacement->m_iName = entity->m_iName;
		// Children must move before the old entity is removed, or they would still hang on an
		// entity that is going away.
		MoveChildrenTo(entity, replacement);
		// Hidden and made non-solid so that it does not overlap the replacement in the same place
		// while it awaits removal.
		entity->CollisionProp()->AddSolidFlags(FSOLID_NOT_SOLID);
		entity->AddEffectFlags(EF_NODRAW);
		UTIL_RemoveEntity(entity);
	}
}

// Moves one physics object between entities without rebuilding it. False, with nothing changed,
// when there is no object, no receiver, or the object is static and so cannot move; the caller
// then has to create one.
bool TransferPhysicsObject(CBaseEntity *from, CBaseEntity *to, bool wake)
{
	IPhysicsObject *object = from ? from->PhysicsObject() : nullptr;
	if (!object || !to || object->IsStatic())
		return false;
	// The giver lets go before the receiver is assigned the object, so the two never own it
	// together.
	from->SwapPhysicsObject(nullptr);
	object->RemoveShadowController();
	to->AssignPhysicsObject(object);
	object->SetGameData(to);
	to->SyncFromPhysics(object);
	object->EnableMotion(true);
	object->EnableGravity(true);
	// Comes after the game data names the new owner, since collision filtering goes by the entity
	// behind the object.
	object->RecheckCollisionFilter();
	if (wake)
		object->Wake();
	return true;
}

CBaseEntity *CreateSimplePhysicsObject(bool asleep, CBaseEntity *entity)
{
	if (!entity)
		return nullptr;
	const bool brush = modelinfo && modelinfo->GetModelType(entity->ModelHandle()) == MODEL_TYPE_BRUSH;
	const char *classname = brush ? "simple_physics_brush" : "simple_physics_prop";
	CBaseEntity *physics = CBaseEntity::CreateUnspawned(classname, entity->CurrentAbsOrigin(),
		entity->CurrentAbsAngles());
	if (!physics)
		return nullptr;
	// The model key must be set before the spawn, which reads m_ModelName; a missing name becomes
	// an empty string.
	physics->ApplyKeyValue("model", entity->m_ModelName ? entity->m_ModelName : "");
	RunEntitySpawn(physics);
	// Taking over the entity's object is tried first; only when that is refused is a new one built
	// from the model.
	if (!TransferPhysicsObject(entity, physics, !asleep))
		physics->CreatePhysicsFromModel(SOLID_VPHYSICS, 0, asleep);
	return physics;
}

namespace
{
// Both simple kinds move by physics and take damage events only.
void BecomeSimplePhysics(CBaseEntity *entity)
{
	entity->SetMoveKind(MOVETYPE_VPHYSICS);
	entity->CollisionProp()->SetSolidKind(SOLID_VPHYSICS);
	entity->StoreTakeDamageMode(DAMAGE_EVENTS_ONLY);
}
} // namespace

void CSimplePhysicsBrush::SpawnEntity()
{
	AssignModel(m_ModelName);
	BecomeSimplePhysics(this);
}

void CSimplePhysicsProp::SpawnEntity()
{
	CBaseProp::SpawnEntity();
	// The prop's own spawn may have marked it for deletion, in which case no physics state is set
	// on it.
	if (IsMarkedForDeletion())
		return;
	BecomeSimplePhysics(this);
}

// ---------------------------------------------------------------------------
// info_mass_center

void CInfoMassCenter::SpawnEntity()
{
	// Without a target there is nothing to attach the override to, so the entity stays and
	// registers nothing.
	if (!m_target || !m_target[0])
		return;
	MassCentreOverride override;
	override.point = CurrentAbsOrigin();
	override.axis = Vector(0.0f, 0.0f, 0.0f);
	override.kind = MassCentreOverride::POINT;
	override.entityName = m_target;
	// The override carries the point and the target's name, so this entity is no longer needed
	// afterwards. It must be registered before the target builds its physics object, as
	// BuildPhysicsObject asks for it only then.
	PhysicsSetMassCentreOverride(override);
	UTIL_RemoveEntity(this);
}
