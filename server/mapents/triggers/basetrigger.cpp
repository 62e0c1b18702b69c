/*
 * Turns brushes into trigger volumes and tracks what is inside them. An overlap enters through
 * TouchBegins, which asks TriggerAdmitsEntity (spawn flags, then filter) and lists the entity;
 * TouchEnds takes it off the list and reports when nobody is left. Subclasses must call
 * SetUpTriggerVolume when they spawn, while the filter is looked up later, at level start. Whether
 * touches arrive depends on the FSOLID_TRIGGER bit, which Enable, Disable and InputToggle change.
 * trigger_multiple and trigger_once add a touch function that fires an output and uses the think
 * time as its wait timer.
 */
#include "server/mapents/triggers/basetrigger.h"

#include <cstdio>
#include <cstring>

#include "engine/ivphysics.h"
#include "server/ai/ai_basenpc.h"
#include "server/core/engineinterfaces.h"
#include "server/core/level/entityfactory.h"
#include "server/core/level/entitylist.h"
#include "server/core/save/datadesc.h"
#include "server/core/util/entityutils.h"
#include "server/mapents/filters.h"
#include "server/physics/physcollisionevents.h"
#include "server/player/baseplayer.h"
#include "tier1/convar.h"

REGISTER_ENTITY_FACTORY(trigger, CBaseTrigger);
REGISTER_ENTITY_FACTORY(trigger_multiple, CTriggerMultiple);
REGISTER_ENTITY_FACTORY(trigger_once, CTriggerOnce);

// Read when a volume is set up; later changes of the value do not reach volumes already spawned,
// which showtriggers_toggle can flip.
ConVar showtriggers("showtriggers", "0", FCVAR_CHEAT, "Shows trigger brushes");
static ConCommand showtriggers_toggle("showtriggers_toggle", ShowTriggersToggle, "Toggle show triggers", FCVAR_CHEAT);

namespace
{
// A trigger_multiple whose map wait is 0 re-arms after this long.
constexpr float kDefaultMultipleWait = 0.2f;
// A spent trigger is removed this long after it fired.
constexpr float kRemoveDelay = 0.1f;
} // namespace

BEGIN_DATADESC(CBaseTrigger)
	DEFINE_KEYFIELD(m_iFilterName, FIELD_STRING, "filtername"),
	DEFINE_FIELD(m_hFilter, FIELD_EHANDLE),
	DEFINE_KEYFIELD(m_bDisabled, FIELD_BOOLEAN, "StartDisabled"),
	DEFINE_CUSTOM_FIELD(m_hTouchingEntities, GetHandleVectorSaveDataOps()),
	DEFINE_INPUTFUNC(FIELD_VOID, "Enable", InputEnable),
	DEFINE_INPUTFUNC(FIELD_VOID, "Disable", InputDisable),
	DEFINE_INPUTFUNC(FIELD_VOID, "Toggle", InputToggle),
	DEFINE_INPUTFUNC(FIELD_VOID, "StartTouch", InputStartTouch),
	DEFINE_INPUTFUNC(FIELD_VOID, "EndTouch", InputEndTouch),
	DEFINE_OUTPUT(m_OnStartTouch, "OnStartTouch"),
	DEFINE_OUTPUT(m_OnEndTouch, "OnEndTouch"),
	DEFINE_OUTPUT(m_OnEndTouchAll, "OnEndTouchAll"),
END_DATADESC()

BEGIN_DATADESC(CTriggerMultiple)
	DEFINE_ENTITYFUNC(MultiTouch),
	DEFINE_FUNCTION(MultiWaitOver),
	DEFINE_OUTPUT(m_OnTrigger, "OnTrigger"),
END_DATADESC()

// ---------------------------------------------------------------------------
// CBaseTrigger
// ---------------------------------------------------------------------------

CBaseTrigger::CBaseTrigger()
{
	AddEngineFlags(EFL_CONSTRUCTED);
}

void CBaseTrigger::SpawnEntity()
{
	// An "only" flag merely narrows the admission test, which first needs a matching "allow" flag.
	// Without this widening, a trigger with 0x10 alone would refuse allied characters too; as 0x12
	// it lets them reach the ally check.
	if (m_spawnflags & SF_TRIGGER_ONLY_PLAYER_ALLY_NPCS)
		OrSpawnFlags(SF_TRIGGER_ALLOW_NPCS);
	if (m_spawnflags & SF_TRIGGER_ONLY_CLIENTS_IN_VEHICLES)
		OrSpawnFlags(SF_TRIGGER_ALLOW_CLIENTS);
	if (m_spawnflags & SF_TRIGGER_ONLY_CLIENTS_OUT_OF_VEHICLES)
		OrSpawnFlags(SF_TRIGGER_ALLOW_CLIENTS);
	BaseClass::SpawnEntity();
}

void CBaseTrigger::SetUpTriggerVolume()
{
	CollisionProp()->SetSolidKind(MoveParentEntity() ? SOLID_VPHYSICS : SOLID_BSP);
	// The not-solid bit is set whether or not the trigger starts disabled, so the brush does not
	// block movement; m_bDisabled decides only whether touches are reported.
	int flags = CollisionProp()->SolidFlagBits() | FSOLID_NOT_SOLID;
	if (m_bDisabled)
		flags &= ~FSOLID_TRIGGER;
	else
		flags |= FSOLID_TRIGGER;
	CollisionProp()->SetSolidFlagBits(flags);
	SetMoveKind(MOVETYPE_NONE, MOVECOLLIDE_DEFAULT);
	AssignModel(m_ModelName ? m_ModelName : "");
	if (showtriggers.GetInt() == 0)
		AddEffectFlags(EF_NODRAW);
	m_hTouchingEntities.Purge();
	if (m_spawnflags & SF_TRIG_TOUCH_DEBRIS)
		BuildPhysicsObject();
}

CBaseEntity *FindTriggerFilter(const char *name)
{
	CBaseEntity *filter = gEntList.FindEntityNamed(nullptr, name);
	return dynamic_cast<CBaseFilter *>(filter) ? filter : nullptr;
}

void CBaseTrigger::ActivateOnLevelStart()
{
	// The search finds only entities already in the list, so the name is resolved at activation
	// and not while the map's entities are still being spawned.
	if (m_iFilterName && *m_iFilterName)
		m_hFilter = FindTriggerFilter(m_iFilterName);
	BaseClass::ActivateOnLevelStart();
}

void CBaseTrigger::OnClientActivated()
{
	BaseClass::OnClientActivated();
	// This goes by m_bDisabled and not by the solid bit.
	if (!m_bDisabled)
		TouchTriggersHere(nullptr);
}

// Works in three stages: one matching "allow" flag is enough to get in, then the "only" flags may
// refuse, then the filter decides. With flags 0x21, a player on foot passes the first stage by
// 0x01 and is refused by 0x20, while a character that is no client already fails the first stage.
bool TriggerAdmitsEntity(CBaseEntity *trigger, int spawnflags, CBaseEntity *filterEntity, CBaseEntity *other)
{
	if (!other)
		return false;
	const int flags = spawnflags;
	const bool passes = (flags & SF_TRIGGER_ALLOW_ALL) ||
		((flags & SF_TRIGGER_ALLOW_CLIENTS) && (other->m_fFlags & FL_CLIENT)) ||
		((flags & SF_TRIGGER_ALLOW_NPCS) && (other->m_fFlags & FL_NPC)) ||
		((flags & SF_TRIGGER_ALLOW_PUSHABLES) && other->ClassnameMatches("func_pushable")) ||
		((flags & SF_TRIGGER_ALLOW_PHYSICS) && other->m_MoveType == MOVETYPE_VPHYSICS);
	if (!passes)
		return false;

	const bool isPlayer = other->IsPlayerClass();
	// Players skip this check. Everything else must be an allied character, so with 0x18 a physics
	// prop gets past the first stage by 0x08 and is refused here.
	if ((flags & SF_TRIGGER_ONLY_PLAYER_ALLY_NPCS) && !isPlayer)
	{
		CAI_BaseNPC *npc = dynamic_cast<CAI_BaseNPC *>(other->AsNonPlayerCharacter());
		if (!npc || !npc->IsPlayerAllyOf())
			return false;
	}
	if (isPlayer && (flags & (SF_TRIGGER_ONLY_CLIENTS_IN_VEHICLES | SF_TRIGGER_ONLY_CLIENTS_OUT_OF_VEHICLES)))
	{
		const CBasePlayer *player = static_cast<CBasePlayer *>(other);
		if ((flags & SF_TRIGGER_ONLY_CLIENTS_IN_VEHICLES) && !player->HasVehicle())
			return false;
		if ((flags & SF_TRIGGER_ONLY_CLIENTS_OUT_OF_VEHICLES) && player->HasVehicle())
			return false;
	}
	// An empty handle or an entity that is not a filter gives null from the cast, and the spawn
	// flags alone have then decided.
	if (CBaseFilter *filter = dynamic_cast<CBaseFilter *>(filterEntity))
		return filter->EntityPasses(trigger, other);
	return true;
}

bool CBaseTrigger::AdmitsToucher(CBaseEntity *other)
{
	return TriggerAdmitsEntity(this, m_spawnflags, m_hFilter.Get(), other);
}

void CBaseTrigger::TouchBegins(CBaseEntity *other)
{
	if (!other)
		return;
	if (m_spawnflags & SF_TRIG_TOUCH_DEBRIS)
	{
		// The physics path admits only debris; everything else touches
		// through the ordinary touch check.
		TriggerEvent event;
		if (PhysicsCurrentTriggerEvent(&event, this) && other->m_CollisionGroup != COLLISION_GROUP_DEBRIS)
			return;
	}
	if (!AdmitsToucher(other))
		return;
	// Listed before the output fires. TouchEnds relies on this entry to know that the entity was
	// admitted.
	m_hTouchingEntities.AddToTail(CHandle<CBaseEntity>(other));
	m_OnStartTouch.FireWithoutValue(other, this);
}

void CBaseTrigger::TouchEnds(CBaseEntity *other)
{
	// Only a listed entity gets an end, so one refused at the start fires nothing when it leaves.
	// Admission is not tested again: an entity that has stopped passing the filter while inside is
	// still taken off the list.
	if (!other || !HasToucher(other))
		return;
	for (int i = 0; i < m_hTouchingEntities.Count(); ++i)
	{
		if (m_hTouchingEntities[i].Get() == other)
		{
			m_hTouchingEntities.Remove(i);
			break;
		}
	}
	m_OnEndTouch.FireWithoutValue(other, this);

	bool anyLeft = false;
	// Handles of entities deleted while inside are dropped here, so they cannot hold back
	// "OnEndTouchAll". The loop runs backward because Remove shifts the later elements down. If A
	// leaves a list of A, a dead handle and B, the dead handle goes and B keeps the output from
	// firing.
	for (int i = m_hTouchingEntities.Count() - 1; i >= 0; --i)
	{
		if (!m_hTouchingEntities[i].Get())
			m_hTouchingEntities.Remove(i);
		else
			anyLeft = true;
	}
	if (!anyLeft)
		m_OnEndTouchAll.FireWithoutValue(other, this);
}

bool CBaseTrigger::HasToucher(CBaseEntity *entity) const
{
	// A dead handle also yields null, so a null argument would otherwise match it.
	if (!entity)
		return false;
	for (int i = 0; i < m_hTouchingEntities.Count(); ++i)
	{
		if (m_hTouchingEntities[i].Get() == entity)
			return true;
	}
	return false;
}

CBaseEntity *CBaseTrigger::FindToucherOfClass(const char *classname)
{
	// The list is in order of arrival, so the match that has been inside longest is returned.
	for (int i = 0; i < m_hTouchingEntities.Count(); ++i)
	{
		CBaseEntity *entity = m_hTouchingEntities[i].Get();
		if (entity && entity->ClassnameMatches(classname))
			return entity;
	}
	return nullptr;
}

void CBaseTrigger::Enable()
{
	m_bDisabled = false;
	if (IPhysicsObject *object = PhysicsObject())
		object->EnableCollisions(true);
	if (!(CollisionProp()->SolidFlagBits() & FSOLID_TRIGGER))
		CollisionProp()->AddSolidFlags(FSOLID_TRIGGER);
	// Runs after the bit is set, so that entities already standing inside are noticed without
	// having to move.
	TouchTriggersHere(nullptr);
}

void CBaseTrigger::Disable()
{
	m_bDisabled = true;
	if (IPhysicsObject *object = PhysicsObject())
		object->EnableCollisions(false);
	// The touch check is run only if the bit was really on; after a toggle-off, just m_bDisabled
	// and the physics collisions change.
	if (CollisionProp()->SolidFlagBits() & FSOLID_TRIGGER)
	{
		CollisionProp()->RemoveSolidFlags(FSOLID_TRIGGER);
		TouchTriggersHere(nullptr);
	}
}

void CBaseTrigger::InputEnable(inputdata_t &)
{
	Enable();
}

void CBaseTrigger::InputDisable(inputdata_t &)
{
	Disable();
}

void CBaseTrigger::InputToggle(inputdata_t &)
{
	// Unlike Enable and Disable, this leaves the collisions of the physics object as they are.
	if (CollisionProp()->SolidFlagBits() & FSOLID_TRIGGER)
		CollisionProp()->RemoveSolidFlags(FSOLID_TRIGGER);
	else
		CollisionProp()->AddSolidFlags(FSOLID_TRIGGER);
	TouchTriggersHere(nullptr);
}

// Sent from the console there is no caller: nothing is touched then.
void CBaseTrigger::InputStartTouch(inputdata_t &data)
{
	// The caller counts as the toucher, not the activator, and still has to pass the admission
	// test.
	if (data.pCaller)
		TouchBegins(data.pCaller);
}

void CBaseTrigger::InputEndTouch(inputdata_t &data)
{
	if (data.pCaller)
		TouchEnds(data.pCaller);
}

bool CBaseTrigger::BuildPhysicsObject()
{
	if (!(m_spawnflags & SF_TRIG_TOUCH_DEBRIS))
		return false;
	if (IPhysicsObject *object = CreatePhysicsShadow(false, false))
		object->BecomeTrigger();
	return true;
}

void CBaseTrigger::PrepareForRemoval()
{
	// The physics trigger role is ended before the base class goes on with the removal.
	if (IPhysicsObject *object = PhysicsObject())
		object->RemoveTrigger();
	BaseClass::PrepareForRemoval();
}

int CBaseTrigger::DrawDebugText()
{
	int line = BaseClass::DrawDebugText();
	if (m_debugOverlays & OVERLAY_TEXT_BIT)
	{
		// Read from the solid bit, so a trigger switched off by "Toggle" shows as disabled here
		// although m_bDisabled is false.
		const bool enabled = (CollisionProp()->SolidFlagBits() & FSOLID_TRIGGER) != 0;
		DrawOverlayText(line++, enabled ? "State: Enabled" : "State: Disabled", 0.0f, 255, 255, 255, 255);
	}
	return line;
}

// ---------------------------------------------------------------------------
// trigger_multiple, trigger_once
// ---------------------------------------------------------------------------

void CTriggerMultiple::SpawnEntity()
{
	BaseClass::SpawnEntity();
	SetUpTriggerVolume();
	// Only exactly 0 is replaced. A negative wait is kept, as it makes FireAndRearm remove the
	// trigger after firing.
	if (m_flWait == 0.0f)
		m_flWait = kDefaultMultipleWait;
	SetTouch(static_cast<ENTITYFUNCPTR>(&CTriggerMultiple::MultiTouch));
}

void CTriggerMultiple::MultiTouch(CBaseEntity *other)
{
	// Runs on every frame of overlap, so an entity that stays inside fires the trigger again as
	// soon as the wait is over.
	if (AdmitsToucher(other))
		FireAndRearm(other);
}

void CTriggerMultiple::MultiWaitOver()
{
	SetThinkContext(nullptr, 0.0f, nullptr);
}

void CTriggerMultiple::FireAndRearm(CBaseEntity *activator)
{
	// The pending think doubles as the wait timer. With a wait of 2, firing at time 10 sets the
	// think to 12: a touch at 11 is ignored, one at 12 fires again.
	if (NextThinkTimeOrNever() > gpGlobals->m_flCurTime)
		return;
	m_hActivator = activator;
	m_OnTrigger.FireWithoutValue(activator, this);
	if (m_flWait > 0.0f)
	{
		SetThinkContext(static_cast<BASEPTR>(&CTriggerMultiple::MultiWaitOver), 0.0f, nullptr);
		ScheduleThink(gpGlobals->m_flCurTime + m_flWait);
	}
	else
	{
		// The trigger is still inside its own touch call here, so it is removed by a later think.
		// Clearing the touch function keeps it from firing in between.
		SetTouch(nullptr);
		SetThinkContext(static_cast<BASEPTR>(&CBaseEntity::SUB_Remove), 0.0f, nullptr);
		ScheduleThink(gpGlobals->m_flCurTime + kRemoveDelay);
	}
}

void CTriggerOnce::SpawnEntity()
{
	BaseClass::SpawnEntity();
	// Overrides the map's value after the base class has spawned; being negative, it selects the
	// removal branch of FireAndRearm.
	m_flWait = -1.0f;
}

// ---------------------------------------------------------------------------
// showtriggers_toggle
// ---------------------------------------------------------------------------

namespace
{
bool IsToggledByShowTriggers(CBaseEntity *entity)
{
	// The trigger family and the transition volumes (which are not triggers).
	return dynamic_cast<CBaseTrigger *>(entity) || entity->ClassnameMatches("trigger_transition") ||
		entity->ClassnameMatches("trigger_vphysics_motion");
}
} // namespace

void ShowTriggersToggle()
{
	const char *only = engine && engine->Cmd_Argc() > 1 ? engine->Cmd_Argv(1) : nullptr;
	for (CBaseEntity *entity = gEntList.EntityAfter(nullptr); entity; entity = gEntList.EntityAfter(entity))
	{
		if (!IsToggledByShowTriggers(entity))
			continue;
		if (only && *only && strcmp(entity->GetClassname(), only) != 0)
			continue;
		// Each entity is flipped from its own state, so a mix of shown and hidden triggers swaps
		// instead of becoming uniform.
		if (!(entity->m_fEffects & EF_NODRAW))
		{
			entity->AddEffectFlags(EF_NODRAW);
			continue;
		}
		entity->AndEffects(~EF_NODRAW);
		// Becoming visible changes what clients must receive, so the spatial data, the visibility
		// data and the transmit state are all renewed.
		entity->AddEngineFlags(EFL_DIRTY_SPATIAL_INFO);
		if (ServerEdict *edict = entity->GetEdict())
			edict->m_fStateFlags |= FL_EDICT_DIRTY_PVS_INFORMATION;
		entity->RefreshTransmitState();
	}
}
