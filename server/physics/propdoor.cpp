/*
 * Runs hinged doors made from models. The base class keeps the door's state, lock, sounds, outputs
 * and group of slave doors, while the rotating class turns its requests into angles and angular
 * velocity. Uses, inputs and the handle's animation event lead to OpenDoor or CloseDoor, which set
 * the state and the move-done function before they start the turn. When the turn's time is up,
 * RunMoveDone snaps the door to its goal and runs that function, which settles the state. A
 * blocked door can be halted and later resumed, because the goal angles stay stored.
 */
#include "server/physics/propdoor.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>

#include "engine/contents.h"
#include "engine/iphysicscollision.h"
#include "engine/iphysicssurfaceprops.h"
#include "engine/ivphysics.h"
#include "engine/imodelinfo.h"
#include "engine/studio.h"
#include "game_shared/animation/studiomodelheader.h"
#include "game_shared/animation/activityregistry.h"
#include "server/core/engineinterfaces.h"
#include "game_shared/entity/takedamageinfo.h"
#include "server/core/level/entityfactory.h"
#include "server/core/level/entitylist.h"
#include "server/core/net/serverclass.h"
#include "server/core/util/debugdraw.h"
#include "server/core/util/entityutils.h"
#include "game_shared/util/traces.h"
#include "server/ai/ai_basenpc.h"
#include "server/effects/soundent.h"
#include "server/game/gamerules.h"
#include "server/mapents/smallbrushes.h"
#include "server/physics/dooroptions.h"
#include "server/physics/physicshook.h"
#include "server/physics/physicssolver.h"
#include "tier0/dbg.h"
#include "tier1/convar.h"
#include "tier1/matrix3x4.h"

REGISTER_ENTITY_FACTORY(prop_door_rotating, CPropDoorRotating);

ConVar g_debug_doors("g_debug_doors", "0", 0);

namespace
{
// Animation event of a handle sequence at which the door starts to move.
const int kAnimEventDoorOpen = 1;
// How long a blocker pushed out of a force-closed door's way stays separated.
const float kSeparationSeconds = 4.0f;
// The collision group the door gives its blocker entity.
const int kCollisionGroupDoorBlocker = 14;

bool IsEmptySound(string_t sound)
{
	// A key of "0" counts as not set, just like an empty one.
	return !sound || !sound[0] || !strcmp(sound, "0");
}

QAngle AddAngles(const QAngle &a, const QAngle &b)
{
	return QAngle(a.x + b.x, a.y + b.y, a.z + b.z);
}

QAngle SubtractAngles(const QAngle &a, const QAngle &b)
{
	return QAngle(a.x - b.x, a.y - b.y, a.z - b.z);
}

// The studio header of the door's model, none when it has no model.
const StudioHeader *DoorModelHeader(int modelIndex)
{
	if (!modelinfo)
		return nullptr;
	return modelinfo->GetStudiomodel(modelinfo->GetModel(modelIndex));
}
} // namespace

// ---------------------------------------------------------------------------
// CBasePropDoor

#define PROPDOOR_OFFSET(field) static_cast<int>(offsetof(CBasePropDoor, field))

BEGIN_SEND_TABLE(DT_BasePropDoor)
	MakeSendPropTable("baseclass", 0, (DT_DynamicProp_BuildSendTable(), &DT_DynamicProp)),
END_SEND_TABLE(DT_BasePropDoor)

IMPLEMENT_SERVER_CLASS_RECORD(CBasePropDoor, DT_BasePropDoor)

CServerClassRecord *CBasePropDoor::GetNetworkClass()
{
	return &g_CBasePropDoor_ServerClass;
}

BEGIN_DATADESC(CBasePropDoor)
	DEFINE_KEYFIELD(m_nHardwareType, FIELD_INTEGER, "hardware"),
	DEFINE_KEYFIELD(m_flAutoReturnDelay, FIELD_FLOAT, "returndelay"),
	DEFINE_FIELD(m_hActivator, FIELD_EHANDLE),
	DEFINE_KEYFIELD(m_SoundMoving, FIELD_SOUNDNAME, "soundmoveoverride"),
	DEFINE_KEYFIELD(m_SoundOpen, FIELD_SOUNDNAME, "soundopenoverride"),
	DEFINE_KEYFIELD(m_SoundClose, FIELD_SOUNDNAME, "soundcloseoverride"),
	DEFINE_KEYFIELD(m_ls.sLockedSound, FIELD_SOUNDNAME, "soundlockedoverride"),
	DEFINE_KEYFIELD(m_ls.sUnlockedSound, FIELD_SOUNDNAME, "soundunlockedoverride"),
	DEFINE_KEYFIELD(m_SlaveName, FIELD_STRING, "slavename"),
	DEFINE_FIELD(m_bLocked, FIELD_BOOLEAN),
	DEFINE_KEYFIELD(m_bForceClosed, FIELD_BOOLEAN, "forceclosed"),
	DEFINE_FIELD(m_eDoorState, FIELD_INTEGER),
	DEFINE_FIELD(m_hMaster, FIELD_EHANDLE),
	DEFINE_FIELD(m_hBlocker, FIELD_EHANDLE),
	DEFINE_FIELD(m_bFirstBlocked, FIELD_BOOLEAN),
	DEFINE_INPUTFUNC(FIELD_VOID, "Open", InputOpen),
	DEFINE_INPUTFUNC(FIELD_STRING, "OpenAwayFrom", InputOpenAwayFrom),
	DEFINE_INPUTFUNC(FIELD_VOID, "Close", InputClose),
	DEFINE_INPUTFUNC(FIELD_VOID, "Toggle", InputToggle),
	DEFINE_INPUTFUNC(FIELD_VOID, "Lock", InputLock),
	DEFINE_INPUTFUNC(FIELD_VOID, "Unlock", InputUnlock),
	DEFINE_OUTPUT(m_OnBlockedOpening, "OnBlockedOpening"),
	DEFINE_OUTPUT(m_OnBlockedClosing, "OnBlockedClosing"),
	DEFINE_OUTPUT(m_OnUnblockedOpening, "OnUnblockedOpening"),
	DEFINE_OUTPUT(m_OnUnblockedClosing, "OnUnblockedClosing"),
	DEFINE_OUTPUT(m_OnFullyClosed, "OnFullyClosed"),
	DEFINE_OUTPUT(m_OnFullyOpen, "OnFullyOpen"),
	DEFINE_OUTPUT(m_OnClose, "OnClose"),
	DEFINE_OUTPUT(m_OnOpen, "OnOpen"),
	DEFINE_FUNCTION(DoorOpenMoveDone),
	DEFINE_FUNCTION(DoorCloseMoveDone),
	DEFINE_FUNCTION(DoorAutoCloseThink),
END_DATADESC()

CBasePropDoor::CBasePropDoor() = default;

CBasePropDoor *CBasePropDoor::Master() const
{
	// Null for a door that follows nobody, and also once its master has been removed, as the
	// handle then no longer resolves.
	return dynamic_cast<CBasePropDoor *>(m_hMaster.Get());
}

void CBasePropDoor::SpawnEntity()
{
	CollisionProp()->SetSolidKind(SOLID_VPHYSICS);
	BaseClass::SpawnEntity();
	// The base spawn may already have marked the door for removal, so nothing more is set up on
	// it.
	if (IsMarkedForDeletion())
		return;

	// Doors never fade.
	StoreFadeScale(0.0f);
	m_flDefaultFadeScale = 0.0f;
	PrecacheAssets();
	// Turns the door to its open angles if it spawns open, so a derived class must have computed
	// them before it calls this spawn.
	PlaceAtSpawnPosition();

	if (m_spawnflags & SF_PROPDOOR_LOCKED)
		m_bLocked = true;
	SetMoveKind(MOVETYPE_PUSH);
	// A speed of 0 would make RotateTo finish at once. At 100 degrees a second a quarter turn
	// takes 0.9 seconds.
	if (m_flSpeed == 0.0f)
		m_flSpeed = 100.0f;
	RemoveEngineFlags(EFL_CONSTRUCTED);

	CollisionProp()->SetSolidKind(SOLID_VPHYSICS);
	CollisionProp()->AddSolidFlags(FSOLID_CUSTOMRAYTEST | FSOLID_CUSTOMBOXTEST);

	SetBodyGroup(1, m_nHardwareType);
	const Vector &origin = CurrentAbsOrigin();
	if (m_nHardwareType == 0 && !(m_spawnflags & SF_PROPDOOR_LOCKED))
		DevMsg("Unlocked prop_door '%s' at (%.0f %.0f %.0f) has no hardware. All openable doors must have "
			   "hardware!\n",
			GetDebugLabel(this), origin.x, origin.y, origin.z);

	if (!m_bBlockLOSSetByPropData)
		ComputeBlocksSight();
	m_hBlocker = nullptr;
	m_bFirstBlocked = false;

	// Comes after the base spawn and PrecacheAssets, because it needs the model index and sets the
	// material of a physics object if there is one.
	if (!ChooseDoorSounds())
	{
		// A door without a model cannot be opened, shown or collided with:
		// it goes, and the level plays on.
		Warning("prop_door with no model at %.2f %.2f %.2f\n", origin.x, origin.y, origin.z);
		UTIL_RemoveEntity(this);
	}
}

bool CBasePropDoor::BuildPhysicsObject()
{
	// An existing object is kept, so calling this again, for example after a restore, does not
	// make a second shadow.
	if (PhysicsObject())
		return true;
	return CreatePhysicsShadow(false, false) != nullptr;
}

// Reads the options that the model's key text holds for this skin and hardware, then settles the
// surface material and the five sounds. It fails only when the model has no studio header; missing
// options just give a warning and wood.
bool CBasePropDoor::ChooseDoorSounds()
{
	const struct StudioHeader *header = DoorModelHeader(m_nModelIndex);
	if (!header)
		return false;

	std::string keyText;
	if (header->m_nKeyValueSize > 0)
	{
		const char *text = reinterpret_cast<const char *>(header) + header->m_nKeyValueOffset;
		// The text lies in the model data at an offset from the header. The stated size bounds the
		// search for its end, so text without a terminator is not read past its block.
		keyText.assign(text, strnlen(text, static_cast<size_t>(header->m_nKeyValueSize)));
	}
	DoorModelOptions options;
	const bool found = ReadDoorOptions(keyText.c_str(), m_nSkin, m_nHardwareType, options);

	IPhysicsObject *physics = PhysicsObject();
	if (found && options.hasSkinBlock)
	{
		if (physics && g_pSurfaceProps)
			physics->SetMaterialIndex(g_pSurfaceProps->GetSurfaceIndex(options.surfaceProp.c_str()));
	}
	else if (physics)
	{
		Warning("%s has Door model (%s) with no door_options! Verify that SKIN is valid, and has a corresponding "
				"options block in the model QC file\n",
			GetDebugLabel(this), m_ModelName ? m_ModelName : "");
		if (g_pSurfaceProps)
			physics->SetMaterialIndex(g_pSurfaceProps->GetSurfaceIndex("wood"));
	}

	// A map key wins over the model's sound, which wins over the null sound. A key of "0" with no
	// model sound therefore ends as "DoorSound.Null", and later code always has a name to play.
	auto choose = [](string_t &field, const std::string &fromModel) {
		if (IsEmptySound(field) && !fromModel.empty())
			field = MakePooledString(fromModel.c_str());
		if (IsEmptySound(field))
			field = MakePooledString("DoorSound.Null");
		PrecacheScriptSound(field);
	};
	choose(m_SoundOpen, options.open);
	choose(m_SoundClose, options.close);
	choose(m_SoundMoving, options.move);
	choose(m_ls.sLockedSound, options.locked);
	choose(m_ls.sUnlockedSound, options.unlocked);
	return true;
}

void CBasePropDoor::PrecacheAssets()
{
	BaseClass::PrecacheAssets();
	m_nActivityDoorOpen = RegisterPrivateActivity("ACT_DOOR_OPEN");
	// A negative id means the registration gave none, so the name is looked up instead. If the id
	// is still negative, HandleUse skips the handle sequence.
	if (m_nActivityDoorOpen < 0)
		m_nActivityDoorOpen = FindActivityByName("ACT_DOOR_OPEN");
	m_nActivityDoorLocked = RegisterPrivateActivity("ACT_DOOR_LOCKED");
	if (m_nActivityDoorLocked < 0)
		m_nActivityDoorLocked = FindActivityByName("ACT_DOOR_LOCKED");
}

void CBasePropDoor::ActivateOnLevelStart()
{
	BaseClass::ActivateOnLevelStart();
	if (m_takedamage == DAMAGE_NO && m_iHealth > 0)
		Warning("%s has a health specified in model '%s'. Use prop_physics or prop_dynamic instead.\n",
			GetDebugLabel(this), m_ModelName ? m_ModelName : "");
	// Done here and not at spawn because the portals and the other doors are found by searching
	// the entity list, which must be filled first. A door that spawns open or ajar opens its
	// portals now.
	UpdateAreaPortals(m_eDoorState != DOOR_STATE_CLOSED);
	CollectSlaves();
}

void CBasePropDoor::CollectSlaves()
{
	// Starts afresh, so a repeated call does not add the same slave twice.
	m_hDoorList.clear();
	// A door without a name leads no group, even when it has a slave name.
	if (!m_iName || !m_iName[0])
		return;
	// Without a slave name, doors that share this door's name form the group. If two doors are
	// both called "gate", the first to be activated takes the second; when the second's turn
	// comes, the first already has a list and is passed over.
	const char *name = m_SlaveName && m_SlaveName[0] ? m_SlaveName : m_iName;
	for (CBaseEntity *entity = gEntList.FindEntityNamed(nullptr, name); entity;
		 entity = gEntList.FindEntityNamed(entity, name))
	{
		if (entity == this)
			continue;
		CBasePropDoor *slave = dynamic_cast<CBasePropDoor *>(entity);
		// A door that leads a group of its own is nobody's slave, and one that
		// already follows a master keeps it: the first door activated leads.
		if (!slave || !slave->m_hDoorList.empty() || slave->m_hMaster.Get())
			continue;
		m_hDoorList.emplace_back(slave);
		slave->m_hMaster = this;
		slave->AssignOwner(this);
	}
}

// Switches the area portals that target this door's name. Callers open them before the door starts
// to turn and shut them only once it is fully closed, so the view through the gap is never cut
// off.
void CBasePropDoor::UpdateAreaPortals(bool open)
{
	if (!m_iName || !m_iName[0])
		return;
	for (CBaseEntity *portal = gEntList.FindEntityOfClass(nullptr, "func_areaportal"); portal;
		 portal = gEntList.FindEntityOfClass(portal, "func_areaportal"))
	{
		if (portal->TargetsName(m_iName))
			portal->ReceiveUse(this, this, open ? USE_ON : USE_OFF, 0.0f);
	}
}

int CBasePropDoor::GetCapabilityFlags()
{
	int flags = BaseClass::GetCapabilityFlags();
	if (!(m_spawnflags & SF_PROPDOOR_NOT_USABLE))
		flags |= 0x210;
	return flags;
}

void CBasePropDoor::ReceiveUse(CBaseEntity *activator, CBaseEntity *caller, int useType, float value)
{
	// A slave hands the use to its master, so the group moves as one whichever leaf was used.
	if (CBasePropDoor *master = Master())
	{
		master->ReceiveUse(activator, caller, useType, value);
		return;
	}
	HandleUse(activator);
}

void CBasePropDoor::HandleUse(CBaseEntity *activator)
{
	// Kept in a field because the move may start later, from the handle's animation event, which
	// does not carry the user.
	m_hActivator = activator;
	// A closing door held up by something opens away from that blocker, not away from the user.
	if (m_eDoorState == DOOR_STATE_CLOSING && m_hBlocker.Get())
	{
		OpenDoor(m_hBlocker.Get());
		return;
	}

	// An open door without the use-closes flag matches neither this test nor the ones below, so
	// using it does nothing.
	if (m_eDoorState == DOOR_STATE_CLOSED ||
		(m_eDoorState == DOOR_STATE_OPEN && (m_spawnflags & SF_PROPDOOR_USE_CLOSES)))
	{
		// The lock also stops a use from closing an open door: it gives the locked handle and
		// sound, and the door stays put.
		if (m_bLocked)
		{
			const int sequence = m_nActivityDoorLocked >= 0 ? SelectWeightedSequence(m_nActivityDoorLocked) : -1;
			if (sequence >= 0)
				PlaySequence(sequence);
			PlayLockFeedback(this, &m_ls, true, false);
			return;
		}
		PlayLockFeedback(this, &m_ls, false, false);
		// Without an opening sequence, or with one that lacks the door event, the door moves at
		// once; waiting for an event that never comes would leave it shut.
		const int sequence = m_nActivityDoorOpen >= 0 ? SelectWeightedSequence(m_nActivityDoorOpen) : -1;
		if (sequence >= 0)
		{
			PlaySequence(sequence);
			// The handle's event moves the door.
			if (HasAnimEvent(sequence, kAnimEventDoorOpen))
				return;
		}
		OpenOrClose();
		return;
	}

	// A use during the move reverses it from the present angle.
	if (m_eDoorState == DOOR_STATE_OPENING)
		CloseDoor();
	else if (m_eDoorState == DOOR_STATE_CLOSING || m_eDoorState == DOOR_STATE_AJAR)
		OpenDoor(activator);
}

void CBasePropDoor::OnAnimEvent(AnimEvent *event)
{
	if (event->m_nEvent == kAnimEventDoorOpen)
	{
		OpenOrClose();
		return;
	}
	BaseClass::OnAnimEvent(event);
}

void CBasePropDoor::OpenOrClose()
{
	// An open door whose path is blocked falls to OpenDoor, which returns at once because it is
	// already open, so the door simply stays open.
	if (m_eDoorState == DOOR_STATE_OPEN && PathIsClear(false))
		CloseDoor();
	else
		OpenDoor(m_hActivator.Get());
}

void CBasePropDoor::InsertMovingAiSound()
{
	CSoundEnt::InsertSound(SOUND_PLAYER, CurrentAbsOrigin(), 512, 0.5f, this);
}

void CBasePropDoor::OpenDoor(CBaseEntity *awayFrom)
{
	// Repeated requests end here, so a slave reached both through its master and directly starts
	// only one move.
	if (IsOpeningOrOpen())
		return;
	UpdateAreaPortals(true);
	if (!IsSilent())
	{
		EmitSound(m_SoundMoving);
		CBaseEntity *activator = m_hActivator.Get();
		if (activator && activator->IsPlayerClass() && !(m_spawnflags & SF_PROPDOOR_SILENT_TO_NPCS))
			InsertMovingAiSound();
	}
	// State and move-done function must be set before the move starts. RotateTo may finish at
	// once, when the door already stands at its goal, and then DoorOpenMoveDone sets the state to
	// open within that call; setting it afterwards would leave the door opening for good.
	m_eDoorState = DOOR_STATE_OPENING;
	SetMoveDone(static_cast<BASEPTR>(&CBasePropDoor::DoorOpenMoveDone));
	StartOpeningMove(awayFrom);
	m_OnOpen.FireWithoutValue(this, this);

	for (const CHandle<CBaseEntity> &handle : m_hDoorList)
	{
		if (CBasePropDoor *slave = dynamic_cast<CBasePropDoor *>(handle.Get()))
		{
			// Each slave runs its own opening and reads its own activator when it picks a side and
			// when it is done, so it needs a copy.
			slave->m_hActivator = m_hActivator;
			slave->OpenDoor(awayFrom);
		}
	}
}

void CBasePropDoor::CloseDoor()
{
	if (IsClosingOrClosed())
		return;
	if (!IsSilent())
	{
		EmitSound(m_SoundMoving);
		CBaseEntity *activator = m_hActivator.Get();
		if (activator && activator->IsPlayerClass())
			InsertMovingAiSound();
	}
	// Set before the move for the same reason as in OpenDoor. The portals stay open until
	// DoorCloseMoveDone, since the gap can be seen through until then.
	m_eDoorState = DOOR_STATE_CLOSING;
	SetMoveDone(static_cast<BASEPTR>(&CBasePropDoor::DoorCloseMoveDone));
	StartClosingMove();
	m_OnClose.FireWithoutValue(this, this);

	for (const CHandle<CBaseEntity> &handle : m_hDoorList)
	{
		if (CBasePropDoor *slave = dynamic_cast<CBasePropDoor *>(handle.Get()))
			slave->CloseDoor();
	}
}

void CBasePropDoor::DoorOpenMoveDone()
{
	m_hBlocker = nullptr;
	m_bFirstBlocked = false;
	if (!IsSilent())
		EmitSound(m_SoundOpen);
	m_eDoorState = DOOR_STATE_OPEN;
	// A delay of -1 keeps the door open. Otherwise the move-done timer serves as the wait: a delay
	// of 3 runs DoorAutoCloseThink after 3.1 seconds, and even a delay of 0 waits 0.1.
	if (m_flAutoReturnDelay != -1.0f)
	{
		SetMoveDone(static_cast<BASEPTR>(&CBasePropDoor::DoorAutoCloseThink));
		ScheduleMoveDone(m_flAutoReturnDelay + 0.1f);
	}
	CBaseEntity *activator = m_hActivator.Get();
	if (CAI_BaseNPC *npc = activator ? dynamic_cast<CAI_BaseNPC *>(activator->AsNonPlayerCharacter()) : nullptr)
		npc->OnDoorFullyOpen(this);
	m_OnFullyOpen.FireWithoutValue(this, this);
	AfterFullyOpen();
	// Cleared last, since the notice to the NPC above still needs it. The next use sets it again.
	m_hActivator = nullptr;
}

void CBasePropDoor::DoorCloseMoveDone()
{
	m_hBlocker = nullptr;
	m_bFirstBlocked = false;
	if (!IsSilent())
	{
		StopSound(m_SoundMoving);
		EmitSound(m_SoundClose);
	}
	m_eDoorState = DOOR_STATE_CLOSED;
	m_OnFullyClosed.FireWithoutValue(m_hActivator.Get(), this);
	UpdateAreaPortals(false);
	AfterFullyClosed();
	m_hActivator = nullptr;
}

void CBasePropDoor::DoorAutoCloseThink()
{
	// Both sides of the door must be clear before it closes by itself. If not, it looks again
	// after the same wait, for as long as something stands there.
	if (PathIsClear(true))
	{
		CloseDoor();
		return;
	}
	if (m_flAutoReturnDelay != -1.0f)
		ScheduleMoveDone(m_flAutoReturnDelay + 0.1f);
}

bool CBasePropDoor::OpenForNpc(CBaseEntity *npc)
{
	// A door in any other state is left alone, and true is returned whether or not the use sets
	// the door moving.
	if (m_eDoorState == DOOR_STATE_CLOSED)
		ReceiveUse(npc, npc, USE_ON, 0.0f);
	return true;
}

void CBasePropDoor::InputOpen(inputdata_t &data)
{
	if (m_bLocked || IsOpeningOrOpen())
		return;
	PlayLockFeedback(this, &m_ls, false, false);
	m_OnOpen.FireWithoutValue(data.pActivator, this);
	// With nobody to open away from, a door whose direction is not fixed turns forward.
	OpenDoor(nullptr);
}

void CBasePropDoor::InputOpenAwayFrom(inputdata_t &data)
{
	if (m_bLocked || IsOpeningOrOpen())
		return;
	const char *name = data.value.String();
	// An empty or unknown name gives null, and the door then opens as it does for InputOpen.
	CBaseEntity *awayFrom = name && name[0] ? gEntList.FindEntityNamed(nullptr, name, this, data.pActivator,
		data.pCaller) : nullptr;
	PlayLockFeedback(this, &m_ls, false, false);
	m_OnOpen.FireWithoutValue(data.pActivator, this);
	OpenDoor(awayFrom);
}

void CBasePropDoor::InputClose(inputdata_t &data)
{
	if (m_eDoorState == DOOR_STATE_CLOSED)
		return;
	m_OnClose.FireWithoutValue(data.pActivator, this);
	CloseDoor();
}

void CBasePropDoor::InputToggle(inputdata_t &data)
{
	// Acts only on a door at rest: one that is moving or ajar ignores the toggle.
	if (m_eDoorState == DOOR_STATE_CLOSED)
	{
		if (!m_bLocked)
			OpenDoor(nullptr);
	}
	else if (m_eDoorState == DOOR_STATE_OPEN)
		CloseDoor();
}

void CBasePropDoor::InputLock(inputdata_t &data)
{
	// Only sets the flag: an open or moving door goes on as it was, and the uses and inputs that
	// check the flag are refused from now on.
	m_bLocked = true;
}

void CBasePropDoor::InputUnlock(inputdata_t &data)
{
	// Missing hardware only earns a message; the door is unlocked all the same.
	if (m_nHardwareType == 0)
	{
		const Vector &origin = CurrentAbsOrigin();
		DevMsg("Unlocking prop_door '%s' at (%.0f %.0f %.0f) with no hardware. All openable doors must have "
			   "hardware!\n",
			GetDebugLabel(this), origin.x, origin.y, origin.z);
	}
	m_bLocked = false;
}

void CBasePropDoor::BlockBegins(CBaseEntity *blocker)
{
	// Marks the door that was really hit. HandleBlocker and BlockEnds use the mark to tell it from
	// the rest of its group.
	m_bFirstBlocked = true;
	CBasePropDoor *master = Master();
	if (!master)
	{
		HandleBlocker(blocker);
		return;
	}
	// When a slave is hit, the whole group hears of it, the hit leaf included, so that the leaves
	// stop together.
	for (const CHandle<CBaseEntity> &handle : master->m_hDoorList)
	{
		if (CBasePropDoor *slave = dynamic_cast<CBasePropDoor *>(handle.Get()))
			slave->HandleBlocker(blocker);
	}
	master->HandleBlocker(blocker);
}

void CBasePropDoor::HandleBlocker(CBaseEntity *blocker)
{
	// The hit door keeps its velocity and its timer; only the others, which nothing holds back,
	// must be stopped here.
	if (!m_bFirstBlocked)
		HaltMove();
	m_hBlocker = blocker;
	if (!m_hBlocker.Get())
		m_bFirstBlocked = false;
	if (!IsSilent())
		StopSound(m_SoundMoving);

	// An NPC in the way makes the door turn back, while for other blockers it stays in its state
	// and waits. The state is tested before the reversal, so the output that fires matches the
	// move that was blocked.
	const bool npcBlocker = blocker && blocker->IsNonPlayerCharacter();
	if (m_eDoorState == DOOR_STATE_CLOSING)
	{
		if (npcBlocker)
			OpenDoor(blocker);
		m_OnBlockedClosing.FireWithoutValue(blocker, this);
	}
	else
	{
		if (npcBlocker)
			CloseDoor();
		m_OnBlockedOpening.FireWithoutValue(blocker, this);
	}
}

void CBasePropDoor::HandleBlocked(CBaseEntity *blocker)
{
	// Only a force-closed door acts on what holds it up, and then only on objects moved by
	// physics.
	if (!m_bForceClosed || !blocker || blocker->m_MoveType != MOVETYPE_VPHYSICS)
		return;
	// What cannot be damaged is kept from colliding with the door for a while; what can be is
	// dealt crush damage equal to its health, so 30 health takes 30 damage.
	if (blocker->m_takedamage == DAMAGE_NO || blocker->m_takedamage == DAMAGE_EVENTS_ONLY)
		CreateEntityPhysicsSolver(this, blocker, true, kSeparationSeconds);
	else if (blocker->m_takedamage == DAMAGE_YES)
		blocker->TakeDamage(CTakeDamageInfo(this, this, static_cast<float>(blocker->m_iHealth), DMG_CRUSH));
}

void CBasePropDoor::BlockEnds(CBaseEntity *blocker)
{
	// The master resumes the move for its whole group.
	if (CBasePropDoor *master = Master())
	{
		master->BlockEnds(blocker);
		return;
	}
	for (const CHandle<CBaseEntity> &handle : m_hDoorList)
	{
		CBasePropDoor *slave = dynamic_cast<CBasePropDoor *>(handle.Get());
		// Only leaves that were halted need a new start; the one that was hit never lost its
		// velocity.
		if (slave && !slave->m_bFirstBlocked)
			slave->ContinueMove();
	}
	if (!IsSilent())
		EmitSound(m_SoundMoving);
	if (m_eDoorState == DOOR_STATE_CLOSING)
		m_OnUnblockedClosing.FireWithoutValue(this, this);
	else
		m_OnUnblockedOpening.FireWithoutValue(this, this);
	if (!m_bFirstBlocked)
		ContinueMove();
}

bool CBasePropDoor::RayTestCollision(const CTraceRay &ray, unsigned int contentsMask, CTraceResult &trace)
{
	IPhysicsObject *physics = PhysicsObject();
	// Without a physics object, a model or the collision system, the ray counts as a miss.
	if (!physics || !modelinfo || !g_pCollisionModels)
		return false;
	const PhysCollideSet *set = modelinfo->GetCollisionModelSet(m_nModelIndex);
	if (!set || set->solidCount < 1 || !set->solids || !set->solids[0])
		return false;
	// Traces against the model's first solid at the door's present angles, so a ray meets the leaf
	// where it has turned to and not its bounding box.
	g_pCollisionModels->TraceBox(ray, set->solids[0], CurrentAbsOrigin(), CurrentAbsAngles(), &trace);
	// A trace that begins inside the leaf is a hit as well, whatever its fraction.
	if (trace.m_flFraction < 1.0f || trace.m_bAllSolid || trace.m_bStartSolid)
	{
		trace.m_nPhysicsBone = static_cast<int16>(physics->GetGameIndex());
		return true;
	}
	return false;
}

// ---------------------------------------------------------------------------
// CTraceFilterDoor

bool CTraceFilterDoor::AcceptsEntity(IHandleEntity *handle, int contentsMask)
{
	// Accepting an entity makes it an obstacle to the door; each test below can only rule it out.
	if (!TraceStandardRulesAccept(handle, contentsMask))
		return false;
	if (m_pDoor && !TraceOwnerRelationAccepts(handle, m_pDoor))
		return false;
	// The opener is the door's activator and may be null, which skips this test.
	if (m_pOpener && !TraceOwnerRelationAccepts(handle, m_pOpener))
		return false;
	CBaseEntity *entity = EntityFromHandle(handle);
	if (!entity)
		return true;  // a static prop
	if (!entity->CollidesWithGroup(m_iCollisionGroup, contentsMask))
		return false;
	if (g_pGameRules && !g_pGameRules->CollisionGroupsCollide(m_iCollisionGroup, entity->m_CollisionGroup))
		return false;
	// Light physics objects are pushed aside by the leaf.
	if (entity->m_MoveType == MOVETYPE_VPHYSICS)
	{
		IPhysicsObject *physics = entity->PhysicsObject();
		// A mass of 31 is ignored and one of exactly 32 blocks. A light object that cannot move
		// blocks too, since the leaf could not push it aside.
		if (physics && physics->IsMoveable() && physics->GetMass() < 32.0f)
			return false;
	}
	return true;
}

// ---------------------------------------------------------------------------
// CPropDoorRotating

BEGIN_DATADESC(CPropDoorRotating)
	DEFINE_KEYFIELD(m_eSpawnPosition, FIELD_INTEGER, "spawnpos"),
	DEFINE_KEYFIELD(m_eOpenDirection, FIELD_INTEGER, "opendir"),
	DEFINE_KEYFIELD(m_vecAxis, FIELD_VECTOR, "axis"),
	DEFINE_KEYFIELD(m_flDistance, FIELD_FLOAT, "distance"),
	DEFINE_KEYFIELD(m_angRotationAjar, FIELD_VECTOR, "ajarangles"),
	DEFINE_FIELD(m_angRotationClosed, FIELD_VECTOR),
	DEFINE_FIELD(m_angRotationOpenForward, FIELD_VECTOR),
	DEFINE_FIELD(m_angRotationOpenBack, FIELD_VECTOR),
	DEFINE_FIELD(m_angGoal, FIELD_VECTOR),
	DEFINE_FIELD(m_hDoorBlocker, FIELD_EHANDLE),
	DEFINE_INPUTFUNC(FIELD_FLOAT, "SetRotationDistance", InputSetRotationDistance),
END_DATADESC()

void CPropDoorRotating::PrepareForRemoval()
{
	// The blocker is an entity of its own and would outlive the door if it were not removed here.
	if (CBaseEntity *blocker = m_hDoorBlocker.Get())
		UTIL_RemoveEntity(blocker);
	m_hDoorBlocker = nullptr;
	BaseClass::PrepareForRemoval();
}

void CPropDoorRotating::ComputeOpenAngles()
{
	// A distance of 0 means 90, and the sign is dropped, so -90 and 90 give the same door.
	float distance = m_flDistance == 0.0f ? 90.0f : m_flDistance;
	distance = std::fabs(distance);
	// Angles are pitch, yaw, roll, so the vertical axis (0,0,1) lands in yaw. Closed at yaw 30
	// with distance 90, forward is yaw -60 and back is yaw 120.
	const QAngle turn(distance * m_vecAxis.y, distance * m_vecAxis.z, distance * m_vecAxis.x);
	m_angRotationOpenForward = SubtractAngles(m_angRotationClosed, turn);
	m_angRotationOpenBack = AddAngles(m_angRotationClosed, turn);
}

// Gives the box around the leaf's two end poses, relative to the origin, so that it can be traced
// from there. A thin leaf 48 long that lies along one axis and turns 90 degrees gives a box of
// about 48 by 48.
void CPropDoorRotating::SweptVolume(const QAngle &start, const QAngle &end, Vector *mins, Vector *maxs)
{
	// The world box depends on the entity's angles, so the door is turned to each pose in turn and
	// must be turned back before returning.
	const QAngle saved = GetLocalAngles();
	Vector startMins, startMaxs, endMins, endMaxs;
	AssignLocalAngles(start);
	CollisionProp()->LocalBoxToWorldBox(CollisionProp()->BoxMins(), CollisionProp()->BoxMaxs(), &startMins,
		&startMaxs);
	AssignLocalAngles(end);
	CollisionProp()->LocalBoxToWorldBox(CollisionProp()->BoxMins(), CollisionProp()->BoxMaxs(), &endMins, &endMaxs);
	AssignLocalAngles(saved);
	const Vector &origin = CurrentAbsOrigin();
	for (int axis = 0; axis < 3; ++axis)
	{
		(*mins)[axis] = std::fmin(startMins[axis], endMins[axis]) - origin[axis];
		(*maxs)[axis] = std::fmax(startMaxs[axis], endMaxs[axis]) - origin[axis];
	}
}

void CPropDoorRotating::ComputeVolumes()
{
	// The sweep starts at the door's present angles. Run this again whenever the open angles
	// change, or CheckDoorClear and the blocker would use the old space.
	SweptVolume(GetLocalAngles(), m_angRotationOpenForward, &m_vecForwardMins, &m_vecForwardMaxs);
	SweptVolume(GetLocalAngles(), m_angRotationOpenBack, &m_vecBackMins, &m_vecBackMaxs);
}

void CPropDoorRotating::SpawnEntity()
{
	// Must be read first: the base spawn may turn the door to an open or ajar pose, and these
	// angles are what it closes to.
	m_angRotationClosed = GetLocalAngles();
	// The leaf always turns about the vertical: the "axis" key is not used.
	m_vecAxis = Vector(0.0f, 0.0f, 1.0f);
	// Needed before the base spawn, which calls PlaceAtSpawnPosition.
	ComputeOpenAngles();

	BaseClass::SpawnEntity();
	if (IsMarkedForDeletion())
		return;

	// The hinge lies at the origin; the leaf's far corner tells which side it
	// reaches to. A leaf on the right swings the other way round.
	Vector worldMins, worldMaxs;
	CollisionProp()->LocalBoxToWorldBox(CollisionProp()->BoxMins(), CollisionProp()->BoxMaxs(), &worldMins,
		&worldMaxs);
	const Vector &origin = CurrentAbsOrigin();
	Vector cornerMins = worldMins - origin;
	Vector cornerMaxs = worldMaxs - origin;
	// Height is dropped, because on a tall leaf it could outweigh the width and pick the wrong
	// corner.
	cornerMins.z = cornerMaxs.z = 0.0f;
	// With box corners (-2,-48) and (2,0) the far corner is the first. At yaw 0 the right vector
	// is (0,-1,0), so the product is 48 and the two open angles change places.
	const Vector &far = cornerMaxs.Length() > cornerMins.Length() ? cornerMaxs : cornerMins;
	Vector right;
	GetDirectionVectors(nullptr, &right, nullptr);
	if (DotProduct(far, right) > 0.0f)
	{
		const QAngle forward = m_angRotationOpenForward;
		m_angRotationOpenForward = m_angRotationOpenBack;
		m_angRotationOpenBack = forward;
	}
	// Comes after the exchange, so that each volume belongs to the angle of the same name.
	ComputeVolumes();
}

void CPropDoorRotating::PlaceAtSpawnPosition()
{
	// The start-open flag wins over the spawn position key, and a key value without a case of its
	// own means closed.
	if (m_spawnflags & SF_PROPDOOR_START_OPEN)
	{
		AssignLocalAngles(m_angRotationOpenForward);
		m_eDoorState = DOOR_STATE_OPEN;
		return;
	}
	switch (m_eSpawnPosition)
	{
	case 1:
		AssignLocalAngles(m_angRotationOpenForward);
		m_eDoorState = DOOR_STATE_OPEN;
		break;
	case 2:
		AssignLocalAngles(m_angRotationOpenBack);
		m_eDoorState = DOOR_STATE_OPEN;
		break;
	case 3:
		AssignLocalAngles(m_angRotationAjar);
		m_eDoorState = DOOR_STATE_AJAR;
		break;
	default:
		AssignLocalAngles(m_angRotationClosed);
		m_eDoorState = DOOR_STATE_CLOSED;
		break;
	}
}

void CPropDoorRotating::RotateTo(const QAngle &goal, float speed)
{
	// Stored before anything else, because RunMoveDone snaps to it and ContinueMove turns towards
	// it again.
	m_angGoal = goal;
	const QAngle &angles = GetLocalAngles();
	if (angles == goal)
	{
		RunMoveDone();
		return;
	}
	// Taken without wrapping at 360, which suits open angles built by adding to the closed one:
	// from yaw 350 to 440 is a turn of 90.
	const QAngle delta = SubtractAngles(goal, angles);
	const float length = Vector(delta.x, delta.y, delta.z).Length();
	// A door that cannot move at a speed arrives at once.
	if (!(speed > 0.0f) || !std::isfinite(length / speed))
	{
		RunMoveDone();
		return;
	}
	// A turn of 90 at speed 100 takes 0.9 seconds with a yaw velocity of 100. The velocity alone
	// would not stop the door; the timer does, through RunMoveDone.
	const float travelTime = length / speed;
	ScheduleMoveDone(travelTime);
	const float scale = 1.0f / travelTime;
	AssignAngularVelocity(QAngle(delta.x * scale, delta.y * scale, delta.z * scale));
}

void CPropDoorRotating::RunMoveDone()
{
	// An auto-close wait is a move-done time without a move: the door stays
	// where it stands.
	if (m_pfnMoveDone != static_cast<BASEPTR>(&CBasePropDoor::DoorAutoCloseThink))
		AssignLocalAngles(m_angGoal);
	AssignAngularVelocity(QAngle(0.0f, 0.0f, 0.0f));
	// The timer is cleared before the done function runs, because DoorOpenMoveDone may set it
	// again for the auto-close wait. Clearing it afterwards would cancel that wait.
	ScheduleMoveDone(-1.0f);
	BaseClass::RunMoveDone();
}

void CPropDoorRotating::HaltMove()
{
	// Goal, state and move-done function are left as they are, so ContinueMove can pick up the
	// same move.
	AssignAngularVelocity(QAngle(0.0f, 0.0f, 0.0f));
	ScheduleMoveDone(-1.0f);
}

void CPropDoorRotating::ContinueMove()
{
	// The time is worked out again from what is left: halted 60 degrees into a turn of 90, at
	// speed 100, the door needs another 0.3 seconds.
	RotateTo(m_angGoal, m_flSpeed);
}

float CPropDoorRotating::OpeningDuration()
{
	// Measured from the present angles to the forward pose, whichever way the door will turn. From
	// closed, both ways are equally long. Without a speed it is 0, as RotateTo then arrives at
	// once.
	const QAngle delta = SubtractAngles(m_angRotationOpenForward, GetLocalAngles());
	return m_flSpeed > 0.0f ? Vector(delta.x, delta.y, delta.z).Length() / m_flSpeed : 0.0f;
}

bool CPropDoorRotating::CheckDoorClear(int direction)
{
	Vector mins, maxs;
	// 0 checks the forward side, 1 the back, and other values the box that encloses both.
	if (direction == 0)
	{
		mins = m_vecForwardMins;
		maxs = m_vecForwardMaxs;
	}
	else if (direction == 1)
	{
		mins = m_vecBackMins;
		maxs = m_vecBackMaxs;
	}
	else
	{
		for (int axis = 0; axis < 3; ++axis)
		{
			mins[axis] = std::fmin(m_vecForwardMins[axis], m_vecBackMins[axis]);
			maxs[axis] = std::fmax(m_vecForwardMaxs[axis], m_vecBackMaxs[axis]);
		}
	}
	const Vector &origin = CurrentAbsOrigin();
	CTraceFilterDoor filter(this, m_hActivator.Get(), COLLISION_GROUP_NONE);
	CTraceResult trace;
	// Start and end are the same point, so this only asks whether the box is occupied now; the
	// start-solid flags carry the answer, not the fraction.
	UTIL_TraceHullFilter(origin, origin, mins, maxs, MASK_SOLID_BASE, &filter, &trace);
	if (trace.m_bStartSolid || trace.m_bAllSolid)
	{
		if ((g_debug_doors.GetInt() != 0))
		{
			DebugDraw::Box(origin, mins, maxs, 255, 0, 0, 0, 10.0f);
			if (trace.m_pEnt)
				DebugDraw::EntityBox(trace.m_pEnt, 220, 220, 0, 0, 10.0f);
		}
		return false;
	}
	if ((g_debug_doors.GetInt() != 0))
		DebugDraw::Box(origin, mins, maxs, 0, 255, 0, 0, 10.0f);
	return true;
}

bool CPropDoorRotating::PathIsClear(bool bothDirections)
{
	// The master answers for the group: one leaf without room holds them all. Each leaf is checked
	// with its own volumes and, unless both sides are asked for, its own direction.
	if (CBasePropDoor *master = Master())
		return master->PathIsClear(bothDirections);
	for (const CHandle<CBaseEntity> &handle : Slaves())
	{
		CPropDoorRotating *slave = dynamic_cast<CPropDoorRotating *>(handle.Get());
		if (slave && !slave->CheckDoorClear(bothDirections ? 2 : slave->CurrentDirection()))
			return false;
	}
	return CheckDoorClear(bothDirections ? 2 : CurrentDirection());
}

void CPropDoorRotating::DrawBlockerBox(int r, int g, int b, float duration)
{
	if (!(g_debug_doors.GetInt() != 0))
		return;
	if (CBaseEntity *blocker = m_hDoorBlocker.Get())
		DebugDraw::EntityBox(blocker, r, g, b, 0, duration);
}

void CPropDoorRotating::StartOpeningMove(CBaseEntity *awayFrom)
{
	bool back = false;
	if (m_eOpenDirection == 1)
		back = false;
	else if (m_eOpenDirection == 2)
		back = true;
	else
	{
		if (awayFrom)
		{
			Vector forward;
			GetDirectionVectors(&forward, nullptr, nullptr);
			// Opens away from whoever stands there: if they are further along the door's forward
			// direction than the door itself, it swings back. With the door at 0 facing +x and a
			// player at x=40, 40 > 0 gives back.
			back = DotProduct(forward, awayFrom->CurrentAbsOrigin()) > DotProduct(forward, CurrentAbsOrigin());
		}
		CBaseEntity *activator = m_hActivator.Get();
		// Only a player opening the door away from a player gets the other side when the chosen
		// one is occupied. The other side is not checked in turn.
		if (activator && awayFrom && activator->IsPlayerClass() && awayFrom->IsPlayerClass() &&
			!CheckDoorClear(back ? 1 : 0))
			back = !back;
	}
	const Vector &mins = back ? m_vecBackMins : m_vecForwardMins;
	const Vector &maxs = back ? m_vecBackMaxs : m_vecForwardMaxs;
	const Vector origin = CurrentAbsOrigin();

	// A door opened again before it closed still has the blocker of its last swing, perhaps on the
	// other side.
	if (CBaseEntity *old = m_hDoorBlocker.Get())
		UTIL_RemoveEntity(old);
	m_hDoorBlocker = CEntityBlocker::Create(origin, mins, maxs, awayFrom, false);

	const Vector centre = origin + (mins + maxs) * 0.5f;
	// The leaf's largest horizontal reach from the hinge, used as the radius within which NPCs are
	// told to move away.
	const float radius = std::fmax(std::fmax(maxs.x, std::fabs(mins.x)), std::fmax(maxs.y, std::fabs(mins.y)));
	if ((g_debug_doors.GetInt() != 0))
		DebugDraw::Box(centre, Vector(-radius, -radius, -radius), Vector(radius, radius, radius), 255, 0, 0, 0,
			1.0f);
	if (!(m_spawnflags & SF_PROPDOOR_SILENT_TO_NPCS))
		CSoundEnt::InsertSound(SOUND_MOVE_AWAY, centre, static_cast<int>(radius), 0.5f, awayFrom);

	if (CBaseEntity *blocker = m_hDoorBlocker.Get())
	{
		// Set before the check below, whose trace runs through the space this blocker fills and
		// whose filter looks at the collision group.
		blocker->SetCollisionGroupValue(kCollisionGroupDoorBlocker);
		// If something already stands in the swing, the blocker is made non-solid so that it does
		// not shut that thing in.
		if (!CheckDoorClear(back ? 1 : 0))
			blocker->CollisionProp()->AddSolidFlags(FSOLID_NOT_SOLID);
		DrawBlockerBox(255, 0, 0, 1.0f);
	}
	RotateTo(back ? m_angRotationOpenBack : m_angRotationOpenForward, m_flSpeed);
}

void CPropDoorRotating::StartClosingMove()
{
	CBaseEntity *blocker = m_hDoorBlocker.Get();
	// Made solid again only if the space is free. A door that spawned open has no blocker and just
	// turns.
	if (blocker && CheckDoorClear(CurrentDirection()))
		blocker->CollisionProp()->RemoveSolidFlags(FSOLID_NOT_SOLID);
	DrawBlockerBox(255, 0, 0, 1.0f);
	RotateTo(m_angRotationClosed, m_flSpeed);
}

void CPropDoorRotating::AfterFullyOpen()
{
	if (CBaseEntity *blocker = m_hDoorBlocker.Get())
	{
		// Lets others walk through the doorway while the door stands open. The blocker is kept,
		// because StartClosingMove can make it solid again.
		blocker->CollisionProp()->AddSolidFlags(FSOLID_NOT_SOLID);
		DrawBlockerBox(0, 255, 0, 1.0f);
	}
}

void CPropDoorRotating::AfterFullyClosed()
{
	if (CBaseEntity *blocker = m_hDoorBlocker.Get())
	{
		DrawBlockerBox(0, 255, 0, 1.0f);
		// Each opening creates a new blocker, so none is left in front of a closed door.
		UTIL_RemoveEntity(blocker);
	}
	m_hDoorBlocker = nullptr;
}

void CPropDoorRotating::FillNpcOpenRequest(CBaseEntity *npc, PropDoorOpenRequest &request)
{
	Vector forward, right;
	AnglesToVectors(CurrentAbsAngles(), &forward, &right, nullptr);
	// A point 24 to the left of the origin and 54 below it; the NPC stands 64 from there, on its
	// own side and facing the door. With the door at (0,0,54) and yaw 0, an NPC at x=100 is sent
	// to (64,24,0) facing -x.
	Vector point = CurrentAbsOrigin() - right * 24.0f;
	point.z -= 54.0f;
	// Without an NPC the spot behind the door is filled in.
	const bool inFront = npc && DotProduct(forward, npc->CurrentAbsOrigin()) > DotProduct(forward, CurrentAbsOrigin());
	if (inFront)
	{
		request.position = point + forward * 64.0f;
		request.facing = -forward;
	}
	else
	{
		request.position = point - forward * 64.0f;
		request.facing = forward;
	}
	request.activity = FindActivityByName("ACT_OPEN_DOOR");
}

void CPropDoorRotating::AfterRestore()
{
	BaseClass::AfterRestore();
	if (!PhysicsObject())
		BuildPhysicsObject();
	// The volumes are not among the saved fields, so they are worked out again from the restored
	// angles.
	ComputeVolumes();
}

int CPropDoorRotating::DrawDebugText()
{
	int line = BaseClass::DrawDebugText();
	if (m_debugOverlays & OVERLAY_TEXT_BIT)
	{
		char text[256];
		snprintf(text, sizeof(text), "Avelocity: %.2f %.2f %.2f", static_cast<double>(m_vecAngVelocity.x),
			static_cast<double>(m_vecAngVelocity.y), static_cast<double>(m_vecAngVelocity.z));
		DrawOverlayText(line++, text, 0.0f, 255, 255, 255, 255);
		static const char *const kStates[] = {"DOOR STATE: CLOSED", "DOOR STATE: OPENING", "DOOR STATE: OPEN",
			"DOOR STATE: CLOSING", "DOOR STATE: AJAR"};
		// The table follows the order of the door states, so a new state needs a text here and a
		// higher bound.
		if (m_eDoorState >= 0 && m_eDoorState < 5)
			DrawOverlayText(line++, kStates[m_eDoorState], 0.0f, 255, 255, 255, 255);
	}
	return line;
}

void CPropDoorRotating::InputSetRotationDistance(inputdata_t &data)
{
	// A value that is not a float becomes 0, which ComputeOpenAngles turns into 90.
	m_flDistance = data.value.FieldType() == FIELD_FLOAT ? data.value.Float() : 0.0f;
	// The volumes are built from the open angles and so come second. A turn under way keeps its
	// old goal, which is a copy; the new distance counts from the next opening.
	ComputeOpenAngles();
	ComputeVolumes();
}
