/*
 * Supplies the base entity's behaviour for identity, name matching, use, touch and block events,
 * physics callbacks, parenting and move kind. The use, touch and block handlers work through
 * function pointers stored on the entity and through the parent handle, so a child can act as part
 * of its parent. Several setters store a value first and then refresh what depends on it: the
 * transmit state after a model change, the collision rules after a new owner or move type, the
 * simulation check after a new move type or move-done time. That order must be kept, or the
 * refresh would work from the old value.
 */
#include "server/core/entity/baseentity.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstring>

#include "engine/iengineserver.h"
#include "engine/imodelinfo.h"
#include "engine/iphysicssurfaceprops.h"
#include "game_shared/physics/ragdoll.h"
#include "server/core/engineinterfaces.h"
#include "server/core/level/entitylist.h"
#include "server/core/level/mapentities.h"
#include "server/core/level/mapkeys.h"
#include "server/core/util/entityutils.h"
#include "server/physics/physcollisionevents.h"
#include "server/physics/physicshook.h"
#include "server/physics/physicssounds.h"
#include "server/player/baseplayer.h"
#include "tier0/dbg.h"
#include "tier1/strtools.h"

bool g_bTestStepSimulation = true;

// ---------------------------------------------------------------------------
// Engine-interface operations.

void CBaseEntity::SetEntityHandle(const CBaseHandle &handle)
{
	m_RefEHandle = handle;
	// The edict keeps only the low ten bits of the serial number above the entry bits: serial 1025
	// is stored as 1. The mask also removes sign bits that the signed shift copies down.
	if (ServerEdict *edict = GetEdict())
		edict->m_NetworkSerialNumber = (static_cast<int32>(handle.ToInt()) >> NUM_ENT_ENTRY_BITS) & 0x3FF;
}

void CBaseEntity::SetModelNumber(int index)
{
	if (m_nModelIndex != index)
	{
		NoteNetworkVarChanged(&m_nModelIndex);
		m_nModelIndex = static_cast<int16>(index);
	}
	// This runs even when the index did not change, so setting the same model again still brings
	// the transmit state up to date.
	RefreshTransmitState();
}

const EngineModel *CBaseEntity::ModelHandle() const
{
	return modelinfo ? modelinfo->GetModel(m_nModelIndex) : nullptr;
}

bool CBaseEntity::IsBrushModel() const
{
	if (m_Collision.SolidKind() == SOLID_BSP)
		return true;
	if (m_Collision.SolidKind() == SOLID_VPHYSICS)
		return modelinfo->GetModelType(ModelHandle()) == MODEL_TYPE_BRUSH;
	return false;
}

void CBaseEntity::AddEngineFlags(int flags)
{
	m_Network.AddEngineFlags(flags);
}

CBaseEntity *EntityFromEdict(ServerEdict *edict)
{
	if (!edict)
		edict = engine->PEntityOfEntIndex(0);
	if (!edict || !edict->m_pUnk)
		return nullptr;
	return edict->m_pUnk->GetEntityObject();
}

CBaseEntity *EntityFromIndex(int index)
{
	return EntityFromEdict(engine->PEntityOfEntIndex(index));
}

// ---------------------------------------------------------------------------
// Names.

namespace
{
// Walks the name and the pattern together, ignoring case. '*' in the pattern
// matches any rest of the name; characters after it are ignored.
bool NamePatternMatches(const char *name, const char *pattern)
{
	// Pattern "door*" matches "door_1", because '_' differs from '*', and also "door", because the
	// name ends at the '*'. "do*x" matches "door" too, since the comparison ends at the '*'.
	// Pattern "door" fails on "doorway", whose name goes on after the pattern has ended.
	for (;;)
	{
		if (*pattern == '\0')
			return *name == '\0';
		if (*name == '\0')
			return *pattern == '*';
		if (tolower(static_cast<unsigned char>(*name)) != tolower(static_cast<unsigned char>(*pattern)))
			return *pattern == '*';
		name++;
		pattern++;
	}
}

bool MatchesWithEmptyRule(string_t name, const char *pattern)
{
	if (!name)
		return pattern[0] == '\0' || pattern[0] == '*';
	return NamePatternMatches(name, pattern);
}
} // namespace

bool CBaseEntity::TargetNameMatches(const char *pattern)
{
	if (!pattern)
		return false;
	// This is tested before the target name is read, so an entity actually named "!player" matches
	// only when it is a player.
	if (!V_CompareNoCase(pattern, "!player"))
		return IsPlayerClass();
	return MatchesWithEmptyRule(m_iName, pattern);
}

bool CBaseEntity::ClassnameMatches(const char *pattern)
{
	if (!pattern)
		return false;
	return MatchesWithEmptyRule(m_iClassname, pattern);
}

void CBaseEntity::SetClassnameText(const char *text)
{
	m_iClassname = MakePooledString(text);
}

const char *CBaseEntity::GetDebugLabel(const CBaseEntity *entity)
{
	if (!entity)
		return "<<null>>";
	if (entity->m_iName && entity->m_iName[0])
		return entity->m_iName;
	if (entity->m_iClassname && entity->m_iClassname[0])
		return entity->m_iClassname;
	return "";
}

bool CBaseEntity::TargetsName(const char *name)
{
	if (!name || !m_target)
		return false;
	return !V_CompareNoCase(m_target, name);
}

CBaseEntity *CBaseEntity::FindMyTarget()
{
	if (!m_target)
		return nullptr;
	return gEntList.FindEntityNamed(nullptr, m_target);
}

bool CBaseEntity::ReadKeyField(const char *externalName, variant_t *value)
{
	// The description comes from a virtual call, so keys declared by a derived class are found
	// too. The offset counts in bytes from the start of this entity. When no field matches, value
	// is left untouched.
	const FieldDesc *field = FindFieldByExternalName(GetDataDescription(), externalName, FDESC_KEY | FDESC_OUTPUT);
	if (!field)
		return false;
	value->AssignTyped(static_cast<fieldtype_t>(field->fieldType), reinterpret_cast<char *>(this) + field->fieldOffset);
	return true;
}

// ---------------------------------------------------------------------------
// Capabilities, models and small queries.

int CBaseEntity::GetCapabilityFlags()
{
	bool brush = modelinfo && modelinfo->GetModelType(ModelHandle()) == MODEL_TYPE_BRUSH;
	CBaseEntity *parent = m_pParent.Get();
	if (parent)
	{
		// The parent's flags, themselves gathered up the chain, are cut to bits 0x10 to 0x80, plus
		// 0x2 when this entity's model is not a brush. Parent flags 0x13 give 0x10 to a brush
		// child and 0x12 to another.
		int flags = parent->GetCapabilityFlags() & (brush ? 0xF0 : 0xF2);
		if (parent->IsPlayerClass())
			flags |= FCAP_ACROSS_TRANSITION;
		return flags;
	}
	return brush ? 0 : FCAP_ACROSS_TRANSITION;
}

void CBaseEntity::AssignModel(const char *modelPath)
{
	int index = modelinfo->GetModelIndex(modelPath);
	const EngineModel *model = index >= 0 ? modelinfo->GetModel(index) : nullptr;
	// A model of another type is only reported and is still set below. A path without an index
	// (below 0) skips the message.
	if (model && modelinfo->GetModelType(model) != MODEL_TYPE_BRUSH)
		Msg("Setting CBaseEntity to non-brush model %s\n", modelPath);
	UTIL_SetModel(this, modelPath);
}

bool CBaseEntity::CollidesWithGroup(int collisionGroup, int contentsMask) const
{
	// Only this entity's own group is looked at; the collisionGroup argument has no effect in the
	// base class.
	if (m_CollisionGroup == COLLISION_GROUP_DEBRIS)
		return (contentsMask & CONTENTS_DEBRIS) != 0;
	return true;
}

void CBaseEntity::AssignOwner(CBaseEntity *owner)
{
	if (m_hOwnerEntity == CHandle<CBaseEntity>(owner))
		return;
	StoreOwnerEntity(owner);
	// The physics objects ignore collisions with their owner.
	RefreshCollisionRules();
}

bool CBaseEntity::IsMovingNow()
{
	Vector velocity;
	QueryVelocity(&velocity, nullptr);
	return velocity != Vector(0.0f, 0.0f, 0.0f);
}

bool CBaseEntity::CanBeViewed()
{
	if (m_fEffects & EF_NODRAW)
		return false;
	// A brush entity that does not move counts as not viewable, even though it has a model.
	if (IsBrushModel())
		return m_MoveType != MOVETYPE_NONE;
	return m_nModelIndex != 0;
}

void CBaseEntity::ChangeTeam(int team)
{
	StoreTeamNumber(team);
}

bool CBaseEntity::CanBeStoodOn() const
{
	// The flag overrules the solid type: a SOLID_BBOX entity that carries it cannot be stood on.
	if (m_Collision.SolidFlagBits() & FSOLID_NOT_STANDABLE)
		return false;
	int type = m_Collision.SolidKind();
	return type == SOLID_BSP || type == SOLID_BBOX || type == SOLID_VPHYSICS;
}

bool CBaseEntity::MayStandOnEdict(ServerEdict *edict)
{
	// EntityFromEdict would turn a null edict into the world, so null is passed on as no surface,
	// which MayStandOn accepts.
	return MayStandOn(edict ? EntityFromEdict(edict) : nullptr);
}

bool CBaseEntity::MayStandOn(CBaseEntity *surface)
{
	if (!surface)
		return true;
	return surface->CanBeStoodOn();
}

bool CBaseEntity::DamageFilterAllows(const CTakeDamageInfo &info)
{
	// A handle whose entity is gone reads as no filter, so the damage is allowed. Otherwise the
	// virtual call lets the filter entity's class decide.
	CBaseEntity *filter = m_hDamageFilter.Get();
	if (!filter)
		return true;
	return filter->DamageFilterAllows(info);
}

void CBaseEntity::HandleEntityEvent(int event, int data)
{
	const int contentsWater = 0x20;
	const int contentsSlime = 0x10;
	int step;
	if (event == 0)
		step = 1;
	else if (event == 1)
		step = -1;
	else
		return;
	// Data 0 counts as water. The two counters are kept apart because volumes can overlap:
	// entering with 0x30 raises both, and leaving with 0x20 then lowers only water, so the entity
	// is still in slime.
	if (data == 0 || (data & contentsWater))
		m_nWaterTouch += step;
	if (data & contentsSlime)
		m_nSlimeTouch += step;
	// Only entities moved by the physics engine take their water level and type from the counters.
	// With water 0 and slime 1 the level is 1 and the type 2.
	if (m_MoveType == MOVETYPE_VPHYSICS)
	{
		SetWaterLevelTo((m_nWaterTouch != 0 || m_nSlimeTouch != 0) ? 1 : 0);
		int waterType = 0;
		if (m_nWaterTouch != 0)
			waterType |= 1;
		if (m_nSlimeTouch != 0)
			waterType |= 2;
		m_nWaterType = static_cast<uint8>(waterType);
	}
}

void CBaseEntity::GetInputEffectPosition(const char *text, Vector &origin, QAngle &angles)
{
	origin = CurrentAbsOrigin();
	angles = CurrentAbsAngles();
}

void CBaseEntity::BeforeSave(IEntitySaveUtils *utils)
{
	// The results are dropped on purpose. The calls recompute a stale absolute origin and
	// velocity, so that the cached fields are current when the entity is saved.
	CurrentAbsOrigin();
	CurrentAbsVelocity();
}

void CBaseEntity::RunMoveDone()
{
	if (m_pfnMoveDone)
		(this->*m_pfnMoveDone)();
}

void CBaseEntity::RunThink()
{
	if (m_pfnThink)
		(this->*m_pfnThink)();
}

void CBaseEntity::ReceiveUse(CBaseEntity *activator, CBaseEntity *caller, int useType, float value)
{
	// A use function consumes the event; the parent sees it only when this entity has none. Touch
	// and block events differ, reaching the parent as well.
	if (m_pfnUse)
	{
		(this->*m_pfnUse)(activator, caller, useType, value);
		return;
	}
	if (CBaseEntity *parent = m_pParent.Get())
		parent->ReceiveUse(activator, caller, useType, value);
}

void CBaseEntity::TouchBegins(CBaseEntity *other)
{
	if (CBaseEntity *parent = m_pParent.Get())
		parent->TouchBegins(other);
}

void CBaseEntity::HandleTouch(CBaseEntity *other)
{
	if (m_pfnTouch)
		(this->*m_pfnTouch)(other);
	// The parent is told even after this entity's own touch function has run, and it passes the
	// touch further up in the same way.
	if (CBaseEntity *parent = m_pParent.Get())
		parent->HandleTouch(other);
}

void CBaseEntity::TouchEnds(CBaseEntity *other)
{
	if (CBaseEntity *parent = m_pParent.Get())
		parent->TouchEnds(other);
}

void CBaseEntity::HandleBlocked(CBaseEntity *blocker)
{
	if (m_pfnBlocked)
		(this->*m_pfnBlocked)(blocker);
	if (CBaseEntity *parent = m_pParent.Get())
		parent->HandleBlocked(blocker);
}

bool CBaseEntity::MayFadeOut()
{
	// An object a player holds stays, as does one whose physics object is
	// marked never to fade.
	if (m_pPhysicsObject && (m_pPhysicsObject->GetGameFlags() & FVPHYSICS_PLAYER_HELD))
		return false;
	if (m_pPhysicsObject && (m_iEFlags & EFL_NO_PHYSICS_FADE))
		return false;
	// In a single-player game nothing vanishes while the player looks at it.
	if (CBasePlayer *player = UTIL_SinglePlayerHost(); player && player->EntityInViewCone(this))
		return false;
	return true;
}

int CBaseEntity::PhysicsApplyDamage(const CTakeDamageInfo &info)
{
	// The damage's force is an impulse at the damage's position: a blast or a
	// shot off the mass centre turns the object as well as pushing it. Kinds
	// that carry no push give none (nor does damage of no kind): a
	// collision's crush damage (its force is the momentum the collision
	// itself already took) would push the object a second time, into what
	// it hit.
	const int damageType = info.GetDamageType();
	if (!m_pPhysicsObject || damageType == 0 || (damageType & DMG_NO_PHYSICS_FORCE_MASK))
		return 1;

	const uint16 kPhysicsGameFlagFixed = 0x0002;
	const int kMaxPhysicsObjects = 32;

	IPhysicsObject *target = m_pPhysicsObject;
	Vector force = info.GetDamageForce();
	const uint16 gameFlags = target->GetGameFlags();
	if (gameFlags & FVPHYSICS_PLAYER_HELD)
	{
		// The player's grip carries the object as if it had the held mass:
		// the push is what that mass would take.
		if (CBasePlayer *player = UTIL_SinglePlayerHost())
		{
			const float heldMass = player->HeldObjectMass(target);
			// With force F, object mass 50 and held mass 10, the force becomes 5F, and 5F on mass
			// 50 gives the same velocity change as F on mass 10. A held mass of 0 leaves the force
			// as it is, which also avoids dividing by zero.
			if (heldMass != 0.0f)
				force = force * (target->GetMass() / heldMass);
		}
	}
	else if ((gameFlags & FVPHYSICS_PART_OF_RAGDOLL) && (gameFlags & kPhysicsGameFlagFixed))
	{
		// A pinned part of a body passes the push to its first free part.
		IPhysicsObject *objects[kMaxPhysicsObjects];
		// The list comes from a virtual call, so a class with several physics objects can offer
		// them all. If each one listed is pinned, target stays the part that was hit.
		const int count = ListPhysicsObjects(objects, kMaxPhysicsObjects);
		for (int i = 0; i < count; ++i)
		{
			if (!(objects[i]->GetGameFlags() & kPhysicsGameFlagFixed))
			{
				target = objects[i];
				break;
			}
		}
	}
	target->ApplyForceOffset(force, info.GetDamagePosition());
	return 1;
}

void CBaseEntity::PhysicsCollided(int index, CGameCollisionEvent *event)
{
	// Index is 0 or 1, and !index picks the other side of the pair. The same indexing selects the
	// surfaces below.
	CBaseEntity *other = event->pEntities[!index];
	// At least one of the two must be moved by the physics engine; a missing other entity does not
	// count as one.
	if (m_MoveType != MOVETYPE_VPHYSICS && (!other || other->m_MoveType != MOVETYPE_VPHYSICS))
		return;
	// Parts of one entity striking each other are ignored when their last collision was under half
	// a second ago, which keeps a jointed body from sounding constantly.
	if (other == this && event->deltaCollisionTime < 0.5f)
		return;
	const int surface = event->surfaceProps[index];
	const int otherSurface = event->surfaceProps[!index];
	if (g_pSurfaceProps &&
		(g_pSurfaceProps->GetGameMaterial(surface) == 'X' || g_pSurfaceProps->GetGameMaterial(otherSurface) == 'X'))
		return;
	// The time since the pair's last collision decides whether it sounds.
	PhysicsImpactSound(this, event->pObjects[index], other == this ? 4 : 6, surface, otherSurface,
		event->deltaCollisionTime, event->collisionSpeed);
	PhysicsImpactShake(event, index);
	PhysicsImpactDust(event, otherSurface);
}

void CBaseEntity::PhysicsFrictionEvent(IPhysicsObject *object, float energy, int surface, int otherSurface)
{
	PhysPlayFrictionSound(this, object, energy, surface, otherSurface);
}

int CBaseEntity::ListPhysicsObjects(IPhysicsObject **list, int capacity)
{
	// The list is written only when it has room for an entry, so a capacity of 0 gives 0 even with
	// an object present.
	if (m_pPhysicsObject && capacity >= 1)
	{
		list[0] = m_pPhysicsObject;
		return 1;
	}
	return 0;
}

// ---------------------------------------------------------------------------
// Position queries.

Vector CBaseEntity::GetEyePoint()
{
	// The offset is added along the world axes and is not turned with the entity's angles.
	return CurrentAbsOrigin() + m_vecViewOffset;
}

const QAngle &CBaseEntity::GetEyeOrientation()
{
	return CurrentAbsAngles();
}

Vector CBaseEntity::GetWorldCentre()
{
	return m_Collision.WorldCentre();
}

Vector CBaseEntity::GetSmoothVelocity()
{
	Vector velocity;
	QueryVelocity(&velocity, nullptr);
	return velocity;
}

// ---------------------------------------------------------------------------
// Parenting by name.

void CBaseEntity::SetParentByName(const char *name, CBaseEntity *activator, int attachment)
{
	CBaseEntity *found = gEntList.FindEntityNamed(nullptr, name, nullptr, activator);
	// An unknown name returns before AttachToParent, so the current parent is kept. A null name
	// passes this test, and with nothing found the call below detaches the entity.
	if (name && !found)
	{
		Msg("Entity %s(%s) has bad parent %s\n", GetClassname(), GetEntityName(), name);
		return;
	}
	// Searching again from the first match finds a second entity of the same name. This only
	// prints a message; the first match still becomes the parent.
	if (found && gEntList.FindEntityNamed(found, name, nullptr, activator))
		Msg("Entity %s(%s) has ambigious parent %s\n", GetClassname(), GetEntityName(), name);
	AttachToParent(found, attachment);
}

// ---------------------------------------------------------------------------
// State helpers.

void CBaseEntity::SetCollisionBounds(const Vector &mins, const Vector &maxs)
{
	m_Collision.SetCollisionBox(mins, maxs);
}

void CBaseEntity::AssignSize(const Vector &mins, const Vector &maxs)
{
	UTIL_SetEntitySize(this, mins, maxs);
}

void CBaseEntity::AssignAngularVelocity(const QAngle &angularVelocity)
{
	if (m_vecAngVelocity != angularVelocity)
		m_vecAngVelocity = angularVelocity;
}

void CBaseEntity::SetMoveKind(int moveType, int moveCollide)
{
	// With the type unchanged only the collide mode can differ, so the collision rules and the
	// simulation state are not refreshed.
	if (m_MoveType == moveType)
	{
		StoreMoveCollide(static_cast<uint8>(moveCollide));
		return;
	}
	StoreMoveType(static_cast<uint8>(moveType));
	StoreMoveCollide(static_cast<uint8>(moveCollide));
	RefreshCollisionRules();
	// The result is false in one case only: a step mover while g_bTestStepSimulation is off. Every
	// other move type is simulated each tick.
	if (moveType == MOVETYPE_WALK)
		StoreSimulatedEveryTick(true);
	else
		StoreSimulatedEveryTick(moveType != MOVETYPE_STEP || g_bTestStepSimulation);
	StoreAnimatedEveryTick(moveType == MOVETYPE_WALK);
	// A step mover's per-tick flag and step-simulation record follow the
	// step-simulation test flag.
	if (moveType == MOVETYPE_STEP)
		StepCheckTestFlag();
	// Whether it now needs a movement step each tick.
	CheckGamePhysicsSimulation();
}

void CBaseEntity::ScheduleMoveDone(float delay)
{
	// The time is on the entity's local clock, not the game clock: local time 10 and delay 2.5
	// give 12.5. A negative delay cancels the move-done time by storing -1.
	m_flMoveDoneTime = delay >= 0.0f ? m_flLocalTime + delay : -1.0f;
	// A pusher simulates while its move-done time lies ahead.
	CheckGamePhysicsSimulation();
}

bool CBaseEntity::ShouldToggle(int useType, bool currentState)
{
	if (useType == USE_TOGGLE || useType == USE_SET)
		return true;
	// An entity that is on ignores USE_ON and one that is off ignores USE_OFF, so a repeated
	// request changes nothing.
	if (currentState)
		return useType != USE_ON;
	return useType != USE_OFF;
}

void CBaseEntity::RemoveMe()
{
	UTIL_RemoveEntity(this);
}

void CBaseEntity::ActivateOnLevelStart()
{
	if (m_iInitialTeamNum != 0)
		ChangeTeam(m_iInitialTeamNum);
	// The filter was given by name and becomes a handle here. If no entity has that name the
	// handle stays empty, and DamageFilterAllows then lets all damage through.
	if (m_iszDamageFilterName)
		m_hDamageFilter = gEntList.FindEntityNamed(nullptr, m_iszDamageFilterName);
	if (m_iszResponseContext)
		AddContexts(m_iszResponseContext);
}

// ---------------------------------------------------------------------------
// Function-table entries.

void CBaseEntity::SUB_Remove()
{
	// Health is set to 0 before the removal, so code that looks at the entity afterwards does not
	// take it for living.
	if (m_iHealth > 0)
	{
		StoreHealth(0);
		DevWarning(2, "SUB_Remove called on entity with health > 0\n");
	}
	UTIL_RemoveEntity(this);
}

void CBaseEntity::SUB_DoNothing()
{
}

void CBaseEntity::SUB_CallUseToggle()
{
	// The entity is both activator and caller. Taking no arguments, this can serve as a think
	// function that triggers the entity's own use.
	ReceiveUse(this, this, USE_TOGGLE, 0.0f);
}

// ---------------------------------------------------------------------------
// Embedded collision property.

void CBaseEntity::CEntityCollisionProperty::NetworkFieldChanged(const void *field)
{
	// The field address is not passed on; the whole entity is marked as changed. Without an outer
	// entity there is nothing to mark.
	if (m_pOuter)
		m_pOuter->MarkEdictChanged();
}
