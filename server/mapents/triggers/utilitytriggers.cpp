/*
 * A set of small map helpers: volumes that remove entities, time a player's gaze, measure the
 * distance to a target, ask for a save, play a CD track or change how characters ragdoll, and two
 * entities that rewrite targets or hint groups on input. The volumes act from touch callbacks; the
 * gaze and distance ones also run a think that entering starts and leaving stops. The save
 * triggers remove themselves at spawn under deathmatch rules and otherwise work through server
 * commands. The autosave and CD triggers are used up by acting once.
 */
#include "server/mapents/triggers/utilitytriggers.h"
#include "server/physics/iservervehicle.h"

#include <cstdio>
#include <strings.h>

#include "server/ai/ai_basenpc.h"
#include "server/core/engineinterfaces.h"
#include "server/core/gameinterface.h"
#include "server/core/level/entityfactory.h"
#include "server/core/level/entitylist.h"
#include "server/core/util/entityutils.h"
#include "server/game/gamerules.h"
#include "server/player/baseplayer.h"

REGISTER_ENTITY_FACTORY(trigger_remove, CTriggerRemove);
REGISTER_ENTITY_FACTORY(trigger_look, CTriggerLook);
REGISTER_ENTITY_FACTORY(trigger_proximity, CTriggerProximity);
REGISTER_ENTITY_FACTORY(trigger_togglesave, CTriggerToggleSave);
REGISTER_ENTITY_FACTORY(trigger_autosave, CTriggerSave);
REGISTER_ENTITY_FACTORY(trigger_cdaudio, CTriggerCDAudio);
REGISTER_ENTITY_FACTORY(trigger_serverragdoll, CServerRagdollTrigger);
REGISTER_ENTITY_FACTORY(ai_changetarget, CAI_ChangeTarget);
REGISTER_ENTITY_FACTORY(ai_changehintgroup, CAI_ChangeHintGroup);

BEGIN_DATADESC(CTriggerRemove)
	DEFINE_OUTPUT(m_OnRemove, "OnRemove"),
END_DATADESC()

BEGIN_DATADESC(CTriggerLook)
	DEFINE_FIELD(m_hLookTarget, FIELD_EHANDLE),
	DEFINE_FIELD(m_flLookTimeTotal, FIELD_FLOAT),
	DEFINE_FIELD(m_flLookTimeLast, FIELD_TIME),
	DEFINE_KEYFIELD(m_flTimeoutDuration, FIELD_FLOAT, "timeout"),
	DEFINE_FIELD(m_bTimeoutFired, FIELD_BOOLEAN),
	DEFINE_FIELD(m_hActivator, FIELD_EHANDLE),
	DEFINE_OUTPUT(m_OnTimeout, "OnTimeout"),
	DEFINE_FUNCTION(TimeoutThink),
	DEFINE_INPUT(m_flFieldOfView, FIELD_FLOAT, "FieldOfView"),
	DEFINE_INPUT(m_flLookTime, FIELD_FLOAT, "LookTime"),
END_DATADESC()

BEGIN_DATADESC(CTriggerProximity)
	DEFINE_FUNCTION(MeasureThink),
	DEFINE_KEYFIELD(m_iszMeasureTarget, FIELD_STRING, "measuretarget"),
	DEFINE_FIELD(m_hMeasureTarget, FIELD_EHANDLE),
	DEFINE_KEYFIELD(m_fRadius, FIELD_FLOAT, "radius"),
	DEFINE_FIELD(m_nTouchers, FIELD_INTEGER),
	DEFINE_OUTPUT(m_NearestEntityDistance, "NearestEntityDistance"),
END_DATADESC()

BEGIN_DATADESC(CTriggerToggleSave)
	DEFINE_KEYFIELD(m_bDisabled, FIELD_BOOLEAN, "StartDisabled"),
	DEFINE_INPUTFUNC(FIELD_VOID, "Enable", InputEnable),
	DEFINE_INPUTFUNC(FIELD_VOID, "Disable", InputDisable),
END_DATADESC()

BEGIN_DATADESC(CTriggerSave)
	DEFINE_KEYFIELD(m_bForceNewLevelUnit, FIELD_BOOLEAN, "NewLevelUnit"),
	DEFINE_KEYFIELD(m_fDangerousTimer, FIELD_FLOAT, "DangerousTimer"),
END_DATADESC()

BEGIN_DATADESC(CAI_ChangeTarget)
	DEFINE_KEYFIELD(m_iszNewTarget, FIELD_STRING, "m_iszNewTarget"),
	DEFINE_INPUTFUNC(FIELD_VOID, "Activate", InputActivate),
END_DATADESC()

BEGIN_DATADESC(CAI_ChangeHintGroup)
	DEFINE_KEYFIELD(m_iSearchType, FIELD_INTEGER, "SearchType"),
	DEFINE_KEYFIELD(m_strSearchName, FIELD_STRING, "SearchName"),
	DEFINE_KEYFIELD(m_strNewHintGroup, FIELD_STRING, "NewHintGroup"),
	DEFINE_KEYFIELD(m_flRadius, FIELD_FLOAT, "Radius"),
	DEFINE_KEYFIELD(m_bHintGroupNavLimiting, FIELD_BOOLEAN, "hintlimiting"),
	DEFINE_INPUTFUNC(FIELD_VOID, "Activate", InputActivate),
END_DATADESC()

namespace
{
bool DeathmatchRules()
{
	// Without a rules object the answer is false, so the save triggers then stay in the map.
	return g_pGameRules && g_pGameRules->IsDeathmatchGame();
}

void SendServerCommand(const char *text)
{
	if (engine)
		engine->ServerCommand(text);
}
} // namespace

// ---------------------------------------------------------------------------
// trigger_remove
// ---------------------------------------------------------------------------

void CTriggerRemove::SpawnEntity()
{
	BaseClass::SpawnEntity();
	SetUpTriggerVolume();
}

void CTriggerRemove::HandleTouch(CBaseEntity *other)
{
	if (other && AdmitsToucher(other))
		UTIL_RemoveEntity(other);
}

// ---------------------------------------------------------------------------
// trigger_look
// ---------------------------------------------------------------------------

void CTriggerLook::SpawnEntity()
{
	m_hLookTarget = nullptr;
	// -1 means nobody is looking, while 0 means a look has just begun; HandleTouch tells the two
	// apart by this exact value.
	m_flLookTimeTotal = -1.0f;
	m_bTimeoutFired = false;
	BaseClass::SpawnEntity();
}

void CTriggerLook::TouchBegins(CBaseEntity *other)
{
	BaseClass::TouchBegins(other);
	// Each entry of a player starts the time limit afresh and lets a trigger that timed out work
	// again. Entering at 20 with a timeout of 5 runs TimeoutThink at 25, unless a long enough look
	// or leaving cancels it. A duration of 0 means no limit.
	if (other && other->IsPlayerClass() && m_flTimeoutDuration != 0.0f)
	{
		m_bTimeoutFired = false;
		m_hActivator = other;
		SetThinkContext(static_cast<BASEPTR>(&CTriggerLook::TimeoutThink), 0.0f, nullptr);
		ScheduleThink(gpGlobals->m_flCurTime + m_flTimeoutDuration);
	}
}

void CTriggerLook::TouchEnds(CBaseEntity *other)
{
	BaseClass::TouchEnds(other);
	if (other && other->IsPlayerClass())
	{
		// Leaving cancels the pending timeout and forgets a look that was under way.
		SetThinkContext(nullptr, 0.0f, nullptr);
		ScheduleThink(-1.0f);
		m_flLookTimeTotal = -1.0f;
	}
}

void CTriggerLook::HandleTouch(CBaseEntity *other)
{
	if (m_bTimeoutFired || !other)
		return;
	// The target is searched for on touches until it is found. The handle reads null once that
	// entity is deleted, so a later touch then searches again.
	if (!m_hLookTarget.Get())
	{
		m_hLookTarget = FindMyTarget();
		if (!m_hLookTarget.Get())
			return;
	}
	if (!other->IsPlayerClass())
		return;
	CBasePlayer *player = static_cast<CBasePlayer *>(other);

	Vector look;
	if (m_spawnflags & SF_TRIGGERLOOK_USEVELOCITY)
	{
		// The way the player travels; a driver's is the vehicle's.
		look = player->CurrentAbsVelocity();
		// The vehicle is asked only when the player's own velocity is exactly zero. If nothing
		// moves, the direction stays zero and its dot product is 0, which counts as looking away
		// for any positive field of view.
		if (look == Vector(0.0f, 0.0f, 0.0f))
		{
			IServerVehicle *vehicle = player->VehicleInterface();
			if (CBaseEntity *vehicleEntity = vehicle ? vehicle->VehicleEntity() : nullptr)
				look = vehicleEntity->GetSmoothVelocity();
		}
		VectorNormalize(look);
	}
	else
	{
		look = player->EyeFacing3D();
	}
	Vector toTarget = m_hLookTarget.Get()->CurrentAbsOrigin() - player->GetEyePoint();
	VectorNormalize(toTarget);
	// m_flFieldOfView is compared as a cosine: 0.9 accepts about 26 degrees to each side and 0 the
	// whole half in front. One touch outside it throws the collected time away, so the look has to
	// be unbroken.
	if (DotProduct(look, toTarget) <= m_flFieldOfView)
	{
		m_flLookTimeTotal = -1.0f;
		return;
	}
	const float now = gpGlobals->m_flCurTime;
	// The first touch of a look adds nothing; later ones add the time since the previous touch.
	// With a look time of 0.5 and a look that begins at 10.0, the trigger fires at about 10.5. A
	// look time of 0 fires on the first touch.
	if (m_flLookTimeTotal == -1.0f)
		m_flLookTimeTotal = 0.0f;
	else
		m_flLookTimeTotal += now - m_flLookTimeLast;
	m_flLookTimeLast = now;
	if (m_flLookTimeTotal >= m_flLookTime)
		Fire(player, false);
}

void CTriggerLook::Fire(CBaseEntity *activator, bool timedOut)
{
	if (timedOut)
	{
		m_OnTimeout.FireWithoutValue(activator, this);
		// Makes HandleTouch ignore looks until a player enters again, so OnTrigger cannot follow a
		// timeout of the same visit.
		m_bTimeoutFired = true;
	}
	else
	{
		m_OnTrigger.FireWithoutValue(activator, this);
		// A success drops the pending timeout and starts the count over. A trigger that is not
		// fire-once therefore fires again each time the gaze has been held for another full look
		// time.
		m_flLookTimeTotal = -1.0f;
		SetThinkContext(nullptr, 0.0f, nullptr);
		ScheduleThink(-1.0f);
	}
	// Applies to both outcomes, so a timeout uses up a fire-once trigger too.
	if (m_spawnflags & SF_TRIGGERLOOK_FIREONCE)
	{
		SetThinkContext(static_cast<BASEPTR>(&CBaseEntity::SUB_Remove), 0.0f, nullptr);
		SUB_Remove();
	}
}

void CTriggerLook::TimeoutThink()
{
	// The handle gives null as activator if the player has been deleted since entering.
	Fire(m_hActivator.Get(), true);
}

int CTriggerLook::DrawDebugText()
{
	int line = BaseClass::DrawDebugText();
	if (m_debugOverlays & OVERLAY_TEXT_BIT)
	{
		char text[64];
		// Hides the -1 marker, so the full look time is shown while nobody looks. With a look time
		// of 2 and 0.5 s looked, the text reads 1.50.
		const float looked = m_flLookTimeTotal > 0.0f ? m_flLookTimeTotal : 0.0f;
		snprintf(text, sizeof(text), "Time:   %3.2f", static_cast<double>(m_flLookTime - looked));
		DrawOverlayText(line++, text, 0.0f, 255, 255, 255, 255);
	}
	return line;
}

// ---------------------------------------------------------------------------
// trigger_proximity
// ---------------------------------------------------------------------------

void CTriggerProximity::SpawnEntity()
{
	// Besides giving a default, this keeps MeasureThink from dividing by zero.
	if (m_fRadius == 0.0f)
		m_fRadius = 32.0f;
	SetUpTriggerVolume();
}

void CTriggerProximity::ActivateOnLevelStart()
{
	BaseClass::ActivateOnLevelStart();
	// Done on activation because at spawn the named entity may not exist yet. The handle is not
	// looked up again afterwards, so an entity that takes the name later is not measured.
	m_hMeasureTarget = gEntList.FindEntityNamed(nullptr, m_iszMeasureTarget);
	if (!m_hMeasureTarget.Get() || !m_hMeasureTarget.Get()->GetEdict())
		Warning("TriggerProximity - Missing measure target or measure target with no origin!\n");
}

void CTriggerProximity::TouchBegins(CBaseEntity *other)
{
	BaseClass::TouchBegins(other);
	if (other && AdmitsToucher(other))
	{
		// Counts admitted touchers only, by the same test as TouchEnds; the two must stay alike
		// for the count to return to 0.
		++m_nTouchers;
		SetThinkContext(static_cast<BASEPTR>(&CTriggerProximity::MeasureThink), 0.0f, nullptr);
		ScheduleThink(gpGlobals->m_flCurTime);
	}
}

void CTriggerProximity::TouchEnds(CBaseEntity *other)
{
	BaseClass::TouchEnds(other);
	if (other && AdmitsToucher(other))
	{
		// Compares the count from before this departure: 1 means the last toucher is leaving, and
		// the think stops.
		if (m_nTouchers-- == 1)
		{
			SetThinkContext(nullptr, 0.0f, nullptr);
			ScheduleThink(-1.0f);
		}
	}
}

namespace
{
struct NearestWalk
{
	CTriggerProximity *trigger;
	Vector target;
	float nearest;
	CBaseEntity *entity;
};

void NoteNearest(CBaseEntity *other, void *context)
{
	NearestWalk *walk = static_cast<NearestWalk *>(context);
	if (!other || !walk->trigger->AdmitsToucher(other))
		return;
	const float distance = (other->GetLocalOrigin() - walk->target).Length();
	// The strict comparison keeps the first of several equally near entities.
	if (distance < walk->nearest)
	{
		walk->nearest = distance;
		walk->entity = other;
	}
}
} // namespace

void CTriggerProximity::MeasureThink()
{
	CBaseEntity *target = m_hMeasureTarget.Get();
	// Losing the target ends the measuring without firing the output. A later entry starts the
	// think again, and it ends here again.
	if (!target || !target->GetEdict())
	{
		SetThinkContext(nullptr, 0.0f, nullptr);
		ScheduleThink(-1.0f);
		return;
	}
	// The starting distance lies beyond the radius, so a walk that finds nobody fails the test
	// below and leaves the output alone.
	NearestWalk walk{this, target->GetLocalOrigin(), m_fRadius + 100.0f, nullptr};
	ForEachTouchLink(this, NoteNearest, &walk);
	if (walk.nearest <= m_fRadius)
	{
		// The value runs from 0 at the target to 1 at the radius: 16 units away with radius 32
		// gives 0.5. It is sent only when it differs from the last one, so entities standing still
		// do not fire it every tick.
		const float value = walk.nearest / m_fRadius;
		if (value != m_NearestEntityDistance.Get())
			m_NearestEntityDistance.Set(value, walk.entity, this);
	}
	// Scheduling for the current time makes the think due again on the next tick.
	ScheduleThink(gpGlobals->m_flCurTime);
}

// ---------------------------------------------------------------------------
// trigger_togglesave, trigger_autosave
// ---------------------------------------------------------------------------

void CTriggerToggleSave::SpawnEntity()
{
	if (DeathmatchRules())
	{
		UTIL_RemoveEntity(this);
		return;
	}
	SetUpTriggerVolume();
}

void CTriggerToggleSave::HandleTouch(CBaseEntity *other)
{
	if (m_bDisabled || !other || !other->IsPlayerClass())
		return;
	// Touches repeat while the player stays inside, and each would ask for another save. Closing
	// the trigger first limits it to one until the "Enable" input.
	m_bDisabled = true;
	SendServerCommand("autosave\n");
}

void CTriggerToggleSave::InputEnable(inputdata_t &)
{
	m_bDisabled = false;
}

void CTriggerToggleSave::InputDisable(inputdata_t &)
{
	m_bDisabled = true;
}

void CTriggerSave::SpawnEntity()
{
	if (DeathmatchRules())
	{
		UTIL_RemoveEntity(this);
		return;
	}
	SetUpTriggerVolume();
}

void CTriggerSave::HandleTouch(CBaseEntity *other)
{
	if (!other || !other->IsPlayerClass())
		return;
	const float now = gpGlobals->m_flCurTime;
	const float pending = g_ServerGameDLL.m_fAutoSaveDangerousTime;
	// Holds while the time set by an earlier dangerous save has not run out. For example, with 105
	// pending at time 103 and a timer of 5, a living player causes the first command here, and the
	// code below then moves the time to 108.
	if (m_fDangerousTimer != 0.0f && pending != 0.0f && pending >= now)
	{
		CBasePlayer *player = ToBasePlayer(UTIL_PlayerAtIndex(1));
		// A death time of 0 or one still ahead counts as alive.
		if (player && (player->m_flDeathTime == 0.0f || player->m_flDeathTime > now))
			SendServerCommand("autosavedangerousissafe\n");
	}
	// Must come before the save command, so that clearing the directory precedes the new save.
	if (m_bForceNewLevelUnit && engine)
		engine->ClearSaveDir();
	// m_fDangerousTimer is still read after this call, so the code relies on the removal not
	// freeing the object at once.
	UTIL_RemoveEntity(this);
	if (m_fDangerousTimer == 0.0f)
	{
		SendServerCommand("autosave\n");
	}
	else
	{
		SendServerCommand("autosavedangerous\n");
		g_ServerGameDLL.m_fAutoSaveDangerousTime = now + m_fDangerousTimer;
	}
}

// ---------------------------------------------------------------------------
// trigger_cdaudio
// ---------------------------------------------------------------------------

void PlayCDTrack(int track)
{
	CBaseEntity *player = UTIL_PlayerAtIndex(1);
	if (!player)
		return;
	// Tracks 0 to 30 are played and -1 pauses; anything else only gives the warning.
	if (track < -1 || track > 30)
	{
		Warning("TriggerCDAudio - Track %d out of range\n", track);
		return;
	}
	if (!engine || !player->GetEdict())
		return;
	if (track == -1)
	{
		engine->ClientCommand(player->GetEdict(), "cd pause\n");
		return;
	}
	char text[32];
	// The number is padded to three places, so track 5 is sent with two extra spaces. After the
	// range check the text easily fits the buffer.
	snprintf(text, sizeof(text), "cd play %3d\n", track);
	engine->ClientCommand(player->GetEdict(), text);
}

void CTriggerCDAudio::SpawnEntity()
{
	BaseClass::SpawnEntity();
	SetUpTriggerVolume();
}

void CTriggerCDAudio::PlayTrack()
{
	// The track number is taken from m_iHealth, so changing that value on this entity changes what
	// is played.
	PlayCDTrack(m_iHealth);
	SetTouch(nullptr);
	UTIL_RemoveEntity(this);
}

void CTriggerCDAudio::HandleTouch(CBaseEntity *other)
{
	if (other && other->IsPlayerClass())
		PlayTrack();
}

void CTriggerCDAudio::ReceiveUse(CBaseEntity *, CBaseEntity *, int, float)
{
	// Unlike a touch, a use plays the track whoever the activator is.
	PlayTrack();
}

// ---------------------------------------------------------------------------
// trigger_serverragdoll
// ---------------------------------------------------------------------------

void CServerRagdollTrigger::SpawnEntity()
{
	BaseClass::SpawnEntity();
	SetUpTriggerVolume();
}

void CServerRagdollTrigger::TouchBegins(CBaseEntity *other)
{
	BaseClass::TouchBegins(other);
	// Players are left out although they may be combat characters as well; other entities without
	// that interface are passed over.
	if (other && !other->IsPlayerClass())
	{
		if (CBaseCombatCharacter *character = other->AsCombatCharacter())
			character->SetForceServerRagdoll(true);
	}
}

void CServerRagdollTrigger::TouchEnds(CBaseEntity *other)
{
	BaseClass::TouchEnds(other);
	if (other && !other->IsPlayerClass())
	{
		// Leaving writes a plain false, whatever the setting was before the character entered.
		if (CBaseCombatCharacter *character = other->AsCombatCharacter())
			character->SetForceServerRagdoll(false);
	}
}

// ---------------------------------------------------------------------------
// ai_changetarget, ai_changehintgroup
// ---------------------------------------------------------------------------

void CAI_ChangeTarget::InputActivate(inputdata_t &data)
{
	// Visits every entity with the name by handing the previous match back to the search. The loop
	// changes what a match targets, not its own name, so the walk is not disturbed.
	for (CBaseEntity *entity = gEntList.FindEntityNamed(nullptr, m_target, nullptr, data.pActivator, data.pCaller);
		 entity; entity = gEntList.FindEntityNamed(entity, m_target, nullptr, data.pActivator, data.pCaller))
	{
		entity->m_target = m_iszNewTarget;
		// A character also drops its current goal entity, which still belonged to the old target;
		// other entities only get the new name.
		if (CAI_BaseNPC *npc = dynamic_cast<CAI_BaseNPC *>(entity->AsNonPlayerCharacter()))
			npc->m_hGoalEnt = nullptr;
	}
}

// Returns the next matching character after the given one, or null at the end, so a caller walks
// all of them by passing back each result. The search type decides what m_strSearchName is
// compared with: 0 the entity name, 1 the class name, 2 the present hint group. A radius of 0
// means no distance limit.
CBaseEntity *CAI_ChangeHintGroup::NextCharacter(CBaseEntity *previous)
{
	const Vector origin = CurrentAbsOrigin();
	CBaseEntity *entity = previous;
	while (true)
	{
		switch (m_iSearchType)
		{
		case 0:
			entity = m_flRadius != 0.0f
				? gEntList.FindEntityNamedNear(entity, m_strSearchName, origin, m_flRadius)
				: gEntList.FindEntityNamed(entity, m_strSearchName);
			break;
		case 1:
			entity = m_flRadius != 0.0f ? gEntList.FindEntityOfClassNear(entity, m_strSearchName, origin, m_flRadius)
										: gEntList.FindEntityOfClass(entity, m_strSearchName);
			break;
		case 2:
		{
			// The sphere search needs some radius, so the largest finite float serves as no limit.
			const float radius = m_flRadius != 0.0f ? m_flRadius : 3.402823466e38f;
			entity = gEntList.FindEntityInSphere(entity, origin, radius);
			if (entity)
			{
				CAI_BaseNPC *npc = dynamic_cast<CAI_BaseNPC *>(entity->AsNonPlayerCharacter());
				// Null is replaced on both sides because strcasecmp must not be given a null
				// pointer. The comparison ignores case.
				const char *group = npc && npc->HintGroup() ? npc->HintGroup() : "";
				if (!npc || strcasecmp(group, m_strSearchName ? m_strSearchName : "") != 0)
					continue;
			}
			break;
		}
		default:
			return nullptr;
		}
		if (!entity)
			return nullptr;
		// Names and classes can also match entities that are not characters. Those become the new
		// starting point and the loop searches on.
		if (entity->AsNonPlayerCharacter())
			return entity;
	}
}

void CAI_ChangeHintGroup::InputActivate(inputdata_t &)
{
	// Changing the group of a visited character does not upset a search by hint group, because the
	// search continues after that entity and does not start over.
	for (CBaseEntity *entity = NextCharacter(nullptr); entity; entity = NextCharacter(entity))
	{
		if (CAI_BaseNPC *npc = dynamic_cast<CAI_BaseNPC *>(entity))
			npc->SetHintGroup(m_strNewHintGroup, m_bHintGroupNavLimiting);
	}
}
