/*
 * Sets up seven brush entities that differ in how they are solid, whether they are drawn and how
 * they answer uses, touches and collision queries. Each spawn picks a move kind and a solid type
 * and assigns the map model; those that take part in physics then build a static object or a
 * shadow from it. The switchable brushes read their on/off state back from engine bits, the
 * not-solid flag for the wall and the no-draw effect for the general brush, so switching means
 * changing those bits. The trigger brush runs each touch or use through its filter first, then
 * fires its output, then hands over to the base class.
 */
#include "server/mapents/brushes.h"

#include <cstdio>

#include "engine/icvar.h"
#include "engine/imodelinfo.h"
#include "engine/ivphysics.h"
#include "server/animation/baseanimating.h"
#include "server/core/engineinterfaces.h"
#include "server/core/level/entityfactory.h"
#include "server/core/level/entitylist.h"
#include "server/mapents/filters.h"
#include "tier1/appsystems.h"
#include "tier1/convar.h"
#include "tier1/strtools.h"

REGISTER_ENTITY_FACTORY(func_wall, CFuncWall);
REGISTER_ENTITY_FACTORY(func_wall_toggle, CFuncWallToggle);
REGISTER_ENTITY_FACTORY(func_illusionary, CFuncIllusionary);
REGISTER_ENTITY_FACTORY(func_clip_vphysics, CFuncVPhysicsClip);
REGISTER_ENTITY_FACTORY(func_vehicleclip, CFuncVehicleClip);
REGISTER_ENTITY_FACTORY(func_brush, CFuncBrush);
REGISTER_ENTITY_FACTORY(trigger_brush, CTriggerBrush);

void DisableCollisionsUnlessSolidModel(CBaseEntity *entity)
{
	IPhysicsObject *object = entity->PhysicsObject();
	// One shared bit with the mask is enough to keep collisions on. Without a physics object or
	// the model info interface nothing is changed.
	if (object && modelinfo && !(modelinfo->GetModelContents(entity->m_nModelIndex) & MASK_SOLID_CONTENTS))
		object->EnableCollisions(false);
}

// ---------------------------------------------------------------------------
// func_wall, func_wall_toggle

BEGIN_DATADESC(CFuncWall)
	DEFINE_FIELD(m_nState, FIELD_INTEGER),
END_DATADESC()

void CFuncWall::SpawnEntity()
{
	// Angles given by the map are dropped, so the brush stands unrotated when its physics object
	// is built.
	AssignLocalAngles(QAngle(0.0f, 0.0f, 0.0f));
	SetMoveKind(MOVETYPE_PUSH);
	AssignModel(m_ModelName);
	AddEntityFlags(FL_WORLDBRUSH);
	// Comes after AssignModel because DisableCollisionsUnlessSolidModel looks at the contents of
	// the entity's model.
	BuildPhysicsObject();
}

bool CFuncWall::BuildPhysicsObject()
{
	CollisionProp()->SetSolidKind(SOLID_BSP);
	if (CreateStaticPhysicsObject())
		DisableCollisionsUnlessSolidModel(this);
	// Reports success even when no static object could be made; the BSP solid type is set either
	// way.
	return true;
}

void CFuncWall::ReceiveUse(CBaseEntity *activator, CBaseEntity *caller, int useType, float value)
{
	(void)activator;
	(void)caller;
	(void)value;
	// The flip 1 - m_nState works only while the state is 0 or 1: 0 becomes 1 and 1 becomes 0.
	if (ShouldToggle(useType, m_nState != 0))
		m_nState = 1 - m_nState;
}

BEGIN_DATADESC(CFuncWallToggle)
	DEFINE_INPUTFUNC(FIELD_VOID, "Toggle", InputToggle),
END_DATADESC()

void CFuncWallToggle::SpawnEntity()
{
	BaseClass::SpawnEntity();
	// Runs after the base spawn, because TurnOff can only switch off the collisions of a physics
	// object that already exists.
	if (m_spawnflags & SF_WALL_START_OFF)
		TurnOff();
	SetMoveKind(MOVETYPE_PUSH);
}

// The not-solid flag is itself the state. TurnOn and TurnOff must keep changing it, or ReceiveUse
// would pick the wrong direction.
bool CFuncWallToggle::IsOn() const
{
	return !(CollisionProp()->SolidFlagBits() & FSOLID_NOT_SOLID);
}

void CFuncWallToggle::TurnOff()
{
	// Physics collisions and the solid flag are separate switches and must change together, or
	// physics objects would still hit a wall that is hidden. The object may be missing, since
	// BuildPhysicsObject tolerates that.
	if (IPhysicsObject *object = PhysicsObject())
		object->EnableCollisions(false);
	CollisionProp()->AddSolidFlags(FSOLID_NOT_SOLID);
	AddEffectFlags(EF_NODRAW);
}

void CFuncWallToggle::TurnOn()
{
	if (IPhysicsObject *object = PhysicsObject())
		object->EnableCollisions(true);
	CollisionProp()->RemoveSolidFlags(FSOLID_NOT_SOLID);
	// The mask clears the no-draw bit alone and keeps the other effects. The edict is then marked
	// changed and the transmit state worked out again, because the wall is visible once more.
	AndEffects(~EF_NODRAW);
	MarkEdictChanged();
	RefreshTransmitState();
}

void CFuncWallToggle::ReceiveUse(CBaseEntity *activator, CBaseEntity *caller, int useType, float value)
{
	(void)activator;
	(void)caller;
	(void)value;
	// Read once before anything is switched, so the same value decides both whether to act and
	// which way.
	const bool on = IsOn();
	if (!ShouldToggle(useType, on))
		return;
	if (on)
		TurnOff();
	else
		TurnOn();
}

void CFuncWallToggle::InputToggle(inputdata_t &data)
{
	ReceiveUse(data.pActivator, data.pCaller, USE_TOGGLE, 0.0f);
}

// ---------------------------------------------------------------------------
// func_illusionary, func_clip_vphysics, func_vehicleclip

void CFuncIllusionary::SpawnEntity()
{
	AssignLocalAngles(QAngle(0.0f, 0.0f, 0.0f));
	SetMoveKind(MOVETYPE_NONE);
	// No physics object is built and the solid type is none, so the model is there to be seen and
	// nothing more.
	CollisionProp()->SetSolidKind(SOLID_NONE);
	AssignModel(m_ModelName);
}

BEGIN_DATADESC(CFuncVPhysicsClip)
	DEFINE_KEYFIELD(m_iFilterName, FIELD_STRING, "filtername"),
	DEFINE_FIELD(m_hFilter, FIELD_EHANDLE),
END_DATADESC()

void CFuncVPhysicsClip::SpawnEntity()
{
	SetMoveKind(MOVETYPE_PUSH);
	CollisionProp()->SetSolidKind(SOLID_VPHYSICS);
	// The solid type is needed for the physics object, while the flag lets ordinary movement and
	// traces through. What the clip stops is decided in ForcePhysicsCollision.
	CollisionProp()->AddSolidFlags(FSOLID_NOT_SOLID);
	AssignModel(m_ModelName);
	AddEffectFlags(EF_NODRAW);
	BuildPhysicsObject();
}

void CFuncVPhysicsClip::ActivateOnLevelStart()
{
	// Looked up at level start rather than at spawn, when the named entity might not exist yet. An
	// entity of that name that is no filter is dropped, which leaves the default rule of
	// BlocksEntity in force.
	CBaseEntity *filter = gEntList.FindEntityNamed(nullptr, m_iFilterName);
	m_hFilter = dynamic_cast<CBaseFilter *>(filter) ? filter : nullptr;
	BaseClass::ActivateOnLevelStart();
}

bool CFuncVPhysicsClip::BuildPhysicsObject()
{
	CreateStaticPhysicsObject();
	return true;
}

bool CFuncVPhysicsClip::BlocksEntity(CBaseEntity *other)
{
	// Passing the filter means being blocked here, not being let through. The handle is resolved
	// on each query, so a filter that has been removed gives way to the default rule below.
	if (CBaseFilter *filter = dynamic_cast<CBaseFilter *>(m_hFilter.Get()))
		return filter->EntityPasses(this, other);
	if (!other || other->m_MoveType != MOVETYPE_VPHYSICS)
		return false;
	IPhysicsObject *object = other->PhysicsObject();
	// An object frozen in place is not blocked, nor is an entity without a physics object.
	return object && object->IsMoveable();
}

bool CFuncVPhysicsClip::ForcePhysicsCollision(IPhysicsObject *object, IPhysicsObject *otherObject)
{
	(void)object;
	// The game data of a physics object must be its entity or null. Null ends as "not blocked"
	// when there is no filter.
	CBaseEntity *other = otherObject ? static_cast<CBaseEntity *>(otherObject->GetGameData()) : nullptr;
	return BlocksEntity(other);
}

void CFuncVehicleClip::SpawnEntity()
{
	AssignLocalAngles(QAngle(0.0f, 0.0f, 0.0f));
	SetMoveKind(MOVETYPE_PUSH);
	AssignModel(m_ModelName);
	AddEntityFlags(FL_WORLDBRUSH);
	BuildPhysicsObject();
	AddEffectFlags(EF_NODRAW);
	// The brush stays solid; its collision group is what narrows it down to vehicles, so no code
	// here looks at the other entity.
	SetCollisionGroupValue(COLLISION_GROUP_VEHICLE_CLIP);
}

bool CFuncVehicleClip::BuildPhysicsObject()
{
	CollisionProp()->SetSolidKind(SOLID_BSP);
	CreateStaticPhysicsObject();
	return true;
}

// ---------------------------------------------------------------------------
// func_brush

BEGIN_DATADESC(CFuncBrush)
	DEFINE_KEYFIELD(m_iSolidity, FIELD_INTEGER, "Solidity"),
	DEFINE_KEYFIELD(m_iDisabled, FIELD_INTEGER, "StartDisabled"),
	DEFINE_KEYFIELD(m_bSolidBsp, FIELD_BOOLEAN, "solidbsp"),
	DEFINE_KEYFIELD(m_iszExcludedClass, FIELD_STRING, "excludednpc"),
	DEFINE_KEYFIELD(m_bInvertExclusion, FIELD_BOOLEAN, "invert_exclusion"),
	DEFINE_INPUTFUNC(FIELD_VOID, "Enable", InputEnable),
	DEFINE_INPUTFUNC(FIELD_VOID, "Disable", InputDisable),
	DEFINE_INPUTFUNC(FIELD_VOID, "Toggle", InputToggle),
END_DATADESC()

void CFuncBrush::SpawnEntity()
{
	SetMoveKind(MOVETYPE_PUSH);
	CollisionProp()->SetSolidKind(SOLID_VPHYSICS);
	AddEngineFlags(EFL_CONSTRUCTED);
	if (m_iSolidity == BRUSHSOLID_NEVER)
		CollisionProp()->AddSolidFlags(FSOLID_NOT_SOLID);
	AssignModel(m_ModelName);
	// TurnOff respects m_iSolidity, so a brush that starts disabled with "Solidity" 2 is hidden
	// but still solid.
	if (m_iDisabled && IsEnabled())
		TurnOff();
	// Only a brush with both a name and a parent is left out of the world: a named brush without a
	// parent still gets the flag.
	if (!m_iName || !m_iParent)
		AddEntityFlags(FL_WORLDBRUSH);
	BuildPhysicsObject();
	// Changed only after the shadow exists, so the shadow is built while the solid type is still
	// VPHYSICS.
	if (m_bSolidBsp)
		CollisionProp()->SetSolidKind(SOLID_BSP);
}

bool CFuncBrush::BuildPhysicsObject()
{
	if (CreatePhysicsShadow(false, false))
		DisableCollisionsUnlessSolidModel(this);
	return true;
}

int CFuncBrush::GetCapabilityFlags()
{
	int flags = BaseClass::GetCapabilityFlags();
	if (!(m_spawnflags & SF_FUNCBRUSH_NOT_USABLE))
		flags |= FCAP_IMPULSE_USE;
	return flags;
}

int CFuncBrush::DrawDebugText()
{
	// The line count runs on from the base class and is returned, so a derived class can add its
	// text below.
	int line = BaseClass::DrawDebugText();
	if (m_debugOverlays & OVERLAY_TEXT_BIT)
	{
		char text[256];
		const QAngle &angles = GetLocalAngles();
		snprintf(text, sizeof(text), "angles: %g %g %g", static_cast<double>(angles.x), static_cast<double>(angles.y),
			static_cast<double>(angles.z));
		DrawOverlayText(line++, text, 0.0f, 255, 255, 255, 255);
	}
	return line;
}

bool CFuncBrush::IsEnabled() const
{
	return !(m_fEffects & EF_NODRAW);
}

void CFuncBrush::TurnOff()
{
	if (!IsEnabled())
		return;
	// For "Solidity" 1 this sets a flag that spawning has already set; for 2 the flag stays clear.
	if (m_iSolidity != BRUSHSOLID_ALWAYS)
		CollisionProp()->AddSolidFlags(FSOLID_NOT_SOLID);
	AddEffectFlags(EF_NODRAW);
	m_iDisabled = 1;
}

void CFuncBrush::TurnOn()
{
	if (IsEnabled())
		return;
	// A never-solid brush must keep its flag here, or enabling it would make it solid.
	if (m_iSolidity != BRUSHSOLID_NEVER)
		CollisionProp()->RemoveSolidFlags(FSOLID_NOT_SOLID);
	AndEffects(~EF_NODRAW);
	MarkEdictChanged();
	RefreshTransmitState();
}

void CFuncBrush::InputEnable(inputdata_t &)
{
	TurnOn();
}

void CFuncBrush::InputDisable(inputdata_t &)
{
	TurnOff();
}

void CFuncBrush::InputToggle(inputdata_t &)
{
	if (IsEnabled())
		TurnOff();
	else
		TurnOn();
}

// ---------------------------------------------------------------------------
// trigger_brush

BEGIN_DATADESC(CTriggerBrush)
	DEFINE_KEYFIELD(m_iInputFilter, FIELD_INTEGER, "InputFilter"),
	DEFINE_KEYFIELD(m_iDontMessageParent, FIELD_INTEGER, "DontMessageParent"),
	DEFINE_INPUTFUNC(FIELD_VOID, "Enable", InputEnable),
	DEFINE_INPUTFUNC(FIELD_VOID, "Disable", InputDisable),
	DEFINE_OUTPUT(m_OnStartTouch, "OnStartTouch"),
	DEFINE_OUTPUT(m_OnEndTouch, "OnEndTouch"),
	DEFINE_OUTPUT(m_OnUse, "OnUse"),
END_DATADESC()

void CTriggerBrush::SpawnEntity()
{
	CollisionProp()->SetSolidKind(SOLID_BSP);
	// The trigger flag makes the brush report touches instead of blocking.
	CollisionProp()->AddSolidFlags(FSOLID_TRIGGER);
	SetMoveKind(MOVETYPE_NONE);
	AssignModel(m_ModelName);
	// "showtriggers" belongs to the triggers; it is read by name, "0" when
	// it does not exist.
	const ConVar *showTriggers = g_pCVar ? g_pCVar->FindVar("showtriggers") : nullptr;
	if (!showTriggers || showTriggers->GetInt() == 0)
		AddEffectFlags(EF_NODRAW);
}

// The bits are tested one after another and one match is enough. With "InputFilter" 5 (1 + 4),
// players and "func_pushable" entities are refused while NPCs get through. No bits, or no entity,
// refuses nothing.
bool CTriggerBrush::Refuses(CBaseEntity *entity) const
{
	if (!m_iInputFilter || !entity)
		return false;
	if ((m_iInputFilter & TRIGGER_BRUSH_IGNORE_PLAYERS) && entity->IsPlayerClass())
		return true;
	if ((m_iInputFilter & TRIGGER_BRUSH_IGNORE_NPCS) && entity->GetEdict() && (entity->m_fFlags & FL_NPC))
		return true;
	return (m_iInputFilter & TRIGGER_BRUSH_IGNORE_PUSHABLES) && !V_CompareNoCase(entity->GetClassname(), "func_pushable");
}

void CTriggerBrush::TouchBegins(CBaseEntity *other)
{
	// The touch bit drops the event for everyone, whatever kind of entity it is.
	if (Refuses(other) || (m_iInputFilter & TRIGGER_BRUSH_IGNORE_TOUCH))
		return;
	m_OnStartTouch.FireWithoutValue(other, this);
	// The output has fired by now; a non-zero "DontMessageParent" only keeps the touch from the
	// base class.
	if (!m_iDontMessageParent)
		BaseClass::TouchBegins(other);
}

void CTriggerBrush::TouchEnds(CBaseEntity *other)
{
	// Same test as in TouchBegins, so start and end outputs stay paired as long as the filter does
	// not change in between.
	if (Refuses(other) || (m_iInputFilter & TRIGGER_BRUSH_IGNORE_TOUCH))
		return;
	m_OnEndTouch.FireWithoutValue(other, this);
	if (!m_iDontMessageParent)
		BaseClass::TouchEnds(other);
}

void CTriggerBrush::ReceiveUse(CBaseEntity *activator, CBaseEntity *caller, int useType, float value)
{
	// The filter judges the activator, not the caller that passed the use on.
	if (Refuses(activator) || (m_iInputFilter & TRIGGER_BRUSH_IGNORE_USE))
		return;
	m_OnUse.FireWithoutValue(activator, this);
	if (!m_iDontMessageParent)
		BaseClass::ReceiveUse(activator, caller, useType, value);
}

void CTriggerBrush::InputEnable(inputdata_t &)
{
	// Enabling and disabling act on touches only; ReceiveUse does not look at this flag.
	RemoveEntityFlags(FL_DONTTOUCH);
}

void CTriggerBrush::InputDisable(inputdata_t &)
{
	AddEntityFlags(FL_DONTTOUCH);
}
