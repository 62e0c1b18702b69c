/*
 * Moves doors, sliding or turning, between two end poses, and builds water volumes from the same
 * class. Uses, touches and inputs lead to DoorGoUp or DoorGoDown, which start the sound, set the
 * toggle state and leave a move-done callback; DoorHitTop or DoorHitBottom then settles the state,
 * fires the arrival output and may book the return. The toggle state decides which requests are
 * accepted. Doors sharing a name reverse together when blocked, and doors named as a chain target
 * get the same use or touch. Area portals open as a move up begins and close shortly after the
 * door is back down.
 */
#include "server/mapents/doors.h"

#include <cmath>
#include <cstddef>

#include "engine/contents.h"
#include "engine/icollideable.h"
#include "engine/ivphysics.h"
#include "game_shared/physics/breakpieces.h"
#include "server/core/engineinterfaces.h"
#include "game_shared/entity/takedamageinfo.h"
#include "server/core/level/entityfactory.h"
#include "server/core/level/entitylist.h"
#include "server/core/level/mapkeys.h"
#include "game_shared/util/recipientfilter.h"
#include "server/core/net/sendtable.h"
#include "server/core/net/serverclass.h"
#include "server/core/util/entityutils.h"
#include "game_shared/sound/soundemittersystem.h"
#include "server/mapents/buttons.h"
#include "server/physics/physicshook.h"
#include "server/physics/physicssolver.h"
#include "server/physics/props.h"
#include "tier0/dbg.h"
#include "tier1/clamptoint.h"
#include "tier1/mathlib.h"
#include "tier1/strtools.h"

REGISTER_ENTITY_FACTORY(func_door, CBaseDoor);
REGISTER_ENTITY_FACTORY(func_water, CBaseDoor);
REGISTER_ENTITY_FACTORY(func_door_rotating, CRotDoor);

namespace
{
const int kEntityFlagUsePartition = 0x40000;
const int kCollisionGroupPassableDoor = 15; // does not collide with players
const float kDoorSoundAttenuation = 0.8f;
const float kPortalCloseDelay = 0.5f;
const float kSolverSeconds = 4.0f;
const float kSentenceWait = 6.0f;
const int kMaxDoorGroup = 64;

// The index is the number given in the map, and slot 0 means no sentence. The locked table runs to
// 9 and the unlocked one to 8, so a range check must use the table it reads.
const char *const kLockedSentences[] = {nullptr, "NA", "ND", "NF", "NFIRE", "NCHEM", "NRAD", "NCON", "NH", "NG"};
const char *const kUnlockedSentences[] = {nullptr, "EA", "ED", "EF", "EFIRE", "ECHEM", "ERAD", "ECON", "EH"};

// An empty name or "0" counts as no sound.
bool IsEmptySound(string_t name)
{
	return !name || !*name || !V_CompareNoCase(name, "0");
}

const char *SentenceGroup(const char *const *table, int count, int number)
{
	return number > 0 && number < count ? table[number] : nullptr;
}

// The door's sound on the static channel to the players within earshot.
void EmitDoorSound(CBaseEntity *door, const char *name, int channel, float volume)
{
	CPASAttenuationFilter filter(door, kDoorSoundAttenuation);
	// A door's sound is sent once per start, so it goes by the reliable stream, where a lost
	// packet cannot drop it.
	filter.UseReliableStream();
	EmitSoundParams params;
	params.m_nChannel = channel;
	params.m_pSoundName = name;
	params.m_flVolume = volume;
	params.m_SoundLevel = SNDLVL_NORM;
	params.m_nPitch = PITCH_NORM;
	CBaseEntity::EmitSound(filter, door->EntityIndex(), params);
}
} // namespace

// ---------------------------------------------------------------------------
// Lock feedback

BEGIN_SIMPLE_DATADESC(locksound_t)
	DEFINE_FIELD(sLockedSound, FIELD_STRING),
	DEFINE_FIELD(sLockedSentence, FIELD_STRING),
	DEFINE_FIELD(sUnlockedSound, FIELD_STRING),
	DEFINE_FIELD(sUnlockedSentence, FIELD_STRING),
	DEFINE_FIELD(iLockedSentence, FIELD_INTEGER),
	DEFINE_FIELD(iUnlockedSentence, FIELD_INTEGER),
	DEFINE_FIELD(flwaitSound, FIELD_FLOAT),
	DEFINE_FIELD(flwaitSentence, FIELD_FLOAT),
	DEFINE_FIELD(bEOFLocked, FIELD_CHARACTER),
	DEFINE_FIELD(bEOFUnlocked, FIELD_CHARACTER),
END_DATADESC()

void PlayLockFeedback(CBaseEntity *entity, locksound_t *record, bool locked, bool button)
{
	if (!entity || !record || (entity->m_spawnflags & SF_DOOR_SILENT))
		return;
	const float now = gpGlobals->m_flCurTime;
	const float soundWait = button ? 0.5f : 1.0f;

	string_t sound = locked ? record->sLockedSound : record->sUnlockedSound;
	string_t sentence = locked ? record->sLockedSentence : record->sUnlockedSentence;
	// These are references, so the position in the group and the end mark written below land in
	// the record's locked or unlocked half.
	int &index = locked ? record->iLockedSentence : record->iUnlockedSentence;
	int &otherIndex = locked ? record->iUnlockedSentence : record->iLockedSentence;
	uint8 &endOfGroup = locked ? record->bEOFLocked : record->bEOFUnlocked;

	// Sound and sentence have separate waits. A door that plays both at time 10 may repeat the
	// sound after 11 and the sentence after 16; a button's sound may repeat after 10.5.
	const bool playSound = sound && *sound && now > record->flwaitSound;
	const bool playSentence = sentence && *sentence && !endOfGroup && now > record->flwaitSentence;
	// The sound drops to a quarter of its volume when a sentence is spoken over it.
	const float volume = playSound && playSentence ? 0.25f : 1.0f;

	if (playSound)
	{
		CPASAttenuationFilter filter(entity, kDoorSoundAttenuation);
		EmitSoundParams params;
		params.m_nChannel = CHAN_ITEM;
		params.m_pSoundName = sound;
		params.m_flVolume = volume;
		params.m_SoundLevel = SNDLVL_NORM;
		CBaseEntity::EmitSound(filter, entity->EntityIndex(), params);
		record->flwaitSound = now + soundWait;
	}
	if (playSentence)
	{
		const int previous = index;
		index = PlayNextSentenceOfGroup(entity, sentence, 0.85f, SNDLVL_NORM, 0, PITCH_NORM, previous, false);
		// The other group starts from its beginning the next time it is used.
		otherIndex = 0;
		// Getting the same index back means the group had no further sentence, so it is marked as
		// finished and the test above keeps it quiet.
		if (index == previous)
			endOfGroup = 1;
		record->flwaitSentence = now + kSentenceWait;
	}
}

// ---------------------------------------------------------------------------
// CBaseDoor

#define DOOR_OFFSET(field) static_cast<int>(offsetof(CBaseDoor, field))

// The wave height is quantized over the range 0 to 8, so a value outside that range does not reach
// clients as it was set.
BEGIN_SEND_TABLE(DT_BaseDoor)
	MakeSendPropTable("baseclass", 0, &DT_BaseEntity),
	MakeSendPropFloat("m_flWaveHeight", DOOR_OFFSET(m_flWaveHeight), 4, 8, SPROP_ROUNDUP, 0.0f, 8.0f),
END_SEND_TABLE(DT_BaseDoor)

IMPLEMENT_SERVER_CLASS_RECORD(CBaseDoor, DT_BaseDoor)

BEGIN_DATADESC(CBaseDoor)
	DEFINE_KEYFIELD(m_vecMoveDir, FIELD_VECTOR, "movedir"),
	DEFINE_KEYFIELD(m_ls.sLockedSound, FIELD_SOUNDNAME, "locked_sound"),
	DEFINE_KEYFIELD(m_ls.sUnlockedSound, FIELD_SOUNDNAME, "unlocked_sound"),
	DEFINE_FIELD(m_bLockedSentence, FIELD_CHARACTER),
	DEFINE_FIELD(m_bUnlockedSentence, FIELD_CHARACTER),
	DEFINE_KEYFIELD(m_bForceClosed, FIELD_BOOLEAN, "forceclosed"),
	DEFINE_FIELD(m_bDoorGroup, FIELD_BOOLEAN),
	DEFINE_FIELD(m_bLocked, FIELD_BOOLEAN),
	DEFINE_KEYFIELD(m_bIgnoreDebris, FIELD_BOOLEAN, "ignoredebris"),
	DEFINE_KEYFIELD(m_flBlockDamage, FIELD_FLOAT, "dmg"),
	DEFINE_KEYFIELD(m_NoiseMoving, FIELD_SOUNDNAME, "noise1"),
	DEFINE_KEYFIELD(m_NoiseArrived, FIELD_SOUNDNAME, "noise2"),
	DEFINE_KEYFIELD(m_ChainTarget, FIELD_STRING, "chainstodoor"),
	DEFINE_KEYFIELD(m_flWaveHeight, FIELD_FLOAT, "WaveHeight"),
	DEFINE_OUTPUT(m_OnBlockedClosing, "OnBlockedClosing"),
	DEFINE_OUTPUT(m_OnBlockedOpening, "OnBlockedOpening"),
	DEFINE_OUTPUT(m_OnUnblockedClosing, "OnUnblockedClosing"),
	DEFINE_OUTPUT(m_OnUnblockedOpening, "OnUnblockedOpening"),
	DEFINE_OUTPUT(m_OnFullyClosed, "OnFullyClosed"),
	DEFINE_OUTPUT(m_OnFullyOpen, "OnFullyOpen"),
	DEFINE_OUTPUT(m_OnClose, "OnClose"),
	DEFINE_OUTPUT(m_OnOpen, "OnOpen"),
	DEFINE_KEYFIELD(m_bLoopMoveSound, FIELD_BOOLEAN, "loopmovesound"),
	DEFINE_INPUTFUNC(FIELD_VOID, "Open", InputOpen),
	DEFINE_INPUTFUNC(FIELD_VOID, "Close", InputClose),
	DEFINE_INPUTFUNC(FIELD_VOID, "Toggle", InputToggle),
	DEFINE_INPUTFUNC(FIELD_VOID, "Lock", InputLock),
	DEFINE_INPUTFUNC(FIELD_VOID, "Unlock", InputUnlock),
	DEFINE_INPUTFUNC(FIELD_FLOAT, "SetSpeed", InputSetSpeed),
	DEFINE_INPUTFUNC(FIELD_FLOAT, "SetToggleState", InputSetToggleState),
	DEFINE_ENTITYFUNC(DoorTouch),
	DEFINE_FUNCTION(DoorGoUp),
	DEFINE_FUNCTION(DoorGoDown),
	DEFINE_FUNCTION(DoorHitTop),
	DEFINE_FUNCTION(DoorHitBottom),
	DEFINE_FUNCTION(MovingSoundThink),
	DEFINE_FUNCTION(CloseAreaPortalsThink),
END_DATADESC()

CServerClassRecord *CBaseDoor::GetNetworkClass()
{
	return &g_CBaseDoor_ServerClass;
}

// func_door and func_water share this class, so the classname alone tells them apart; spawning,
// physics and saving all branch on it.
bool CBaseDoor::IsWater() const
{
	return !V_CompareNoCase(GetClassname(), "func_water");
}

bool CBaseDoor::ApplyKeyValue(const char *key, const char *value)
{
	if (key && !V_CompareNoCase(key, "locked_sentence"))
	{
		// The number is checked against its table before it is stored. True is returned for a bad
		// number too: the key counts as handled and the member keeps its value.
		ReadLockSentenceNumber(key, value, true, &m_bLockedSentence);
		return true;
	}
	if (key && !V_CompareNoCase(key, "unlocked_sentence"))
	{
		ReadLockSentenceNumber(key, value, false, &m_bUnlockedSentence);
		return true;
	}
	return BaseClass::ApplyKeyValue(key, value);
}

void CBaseDoor::PrecacheAssets()
{
	const bool turning = RotatesOnAxis();
	// Defaults must be filled in before the precache calls below. A turning door whose "noise1" is
	// "0" ends up with RotDoorSound.DefaultMove.
	if (IsEmptySound(m_NoiseMoving))
		m_NoiseMoving = MakePooledString(turning ? "RotDoorSound.DefaultMove" : "DoorSound.DefaultMove");
	if (IsEmptySound(m_NoiseArrived))
		m_NoiseArrived = MakePooledString(turning ? "RotDoorSound.DefaultArrive" : "DoorSound.DefaultArrive");
	if (IsEmptySound(m_ls.sLockedSound))
		m_ls.sLockedSound = MakePooledString(turning ? "RotDoorSound.DefaultLocked" : "DoorSound.DefaultLocked");
	if (IsEmptySound(m_ls.sUnlockedSound))
		m_ls.sUnlockedSound = MakePooledString("DoorSound.Null");

	PrecacheScriptSound(m_NoiseMoving);
	PrecacheScriptSound(m_NoiseArrived);
	PrecacheScriptSound(m_ls.sLockedSound);
	PrecacheScriptSound(m_ls.sUnlockedSound);

	// The map gives only numbers; the group names that PlayLockFeedback needs are derived from
	// them here.
	SetLockSentenceGroups(&m_ls, m_bLockedSentence, m_bUnlockedSentence);
}

void CBaseDoor::SpawnEntity()
{
	PrecacheAssets();

	CBaseEntity *parent = MoveParentEntity();
	CBaseEntity *root = parent ? parent->RootOfParentChain() : nullptr;
	// A door whose topmost parent is a BSP solid becomes one as well; otherwise it uses its
	// physics model.
	CollisionProp()->SetSolidKind(root && root->CollisionProp()->SolidKind() == SOLID_BSP ? SOLID_BSP : SOLID_VPHYSICS);

	// "movedir" holds angles: turn them into the unit direction of travel.
	const float pitch = m_vecMoveDir.x * MATH_DEG_TO_RAD;
	const float yaw = m_vecMoveDir.y * MATH_DEG_TO_RAD;
	// Pitch counts downwards, hence the minus: "-90 0 0" becomes (0, 0, 1), straight up, and "0 90
	// 0" becomes (0, 1, 0). The angles are overwritten, so this may run only once per door.
	m_vecMoveDir = Vector(cosf(pitch) * cosf(yaw), cosf(pitch) * sinf(yaw), -sinf(pitch));

	// The model has to be assigned before the box is measured, since the travel is worked out from
	// its bounds.
	AssignModel(m_ModelName);
	m_vecPosition1 = GetLocalOrigin();

	// The door travels its own extent along the direction, less 2 units and the lip. A box 128
	// high that moves straight up with a lip of 4 goes 128 - 2 - 4 = 122 units.
	const Vector size = CollisionProp()->BoxMaxs() - CollisionProp()->BoxMins() - Vector(2.0f, 2.0f, 2.0f);
	const float travel = fabsf(m_vecMoveDir.x * size.x) + fabsf(m_vecMoveDir.y * size.y) +
		fabsf(m_vecMoveDir.z * size.z) - m_flLip;
	m_vecPosition2 = m_vecPosition1 + m_vecMoveDir * travel;

	// Turning doors get their state in CRotDoor::SpawnEntity, once their two angles are known.
	if (!RotatesOnAxis())
	{
		if (m_spawnflags & SF_DOOR_START_OPEN)
		{
			UTIL_SetEntityOrigin(this, m_vecPosition2, false);
			m_toggle_state = TS_AT_TOP;
		}
		else
		{
			m_toggle_state = TS_AT_BOTTOM;
		}
	}

	if (m_spawnflags & SF_DOOR_LOCKED)
		m_bLocked = true;

	SetMoveKind(MOVETYPE_PUSH);
	// A move at speed zero would never arrive, so an unset speed becomes 100.
	if (m_flSpeed == 0.0f)
		m_flSpeed = 100.0f;

	SetTouch(static_cast<ENTITYFUNCPTR>(&CBaseDoor::DoorTouch));

	if (!IsWater())
	{
		if (m_spawnflags & SF_DOOR_PASSABLE)
		{
			AddEntityFlags(kEntityFlagUsePartition);
			// Must be set before BuildPhysicsObject runs, because a turning door makes no physics
			// shadow when it finds this flag.
			CollisionProp()->AddSolidFlags(FSOLID_NOT_SOLID);
		}
		if (m_spawnflags & SF_DOOR_NONSOLID_TO_PLAYER)
		{
			SetCollisionGroupValue(kCollisionGroupPassableDoor);
			if (m_bIgnoreDebris)
			{
				Warning("Door %s with conflicting collision settings, removing ignoredebris\n", GetDebugLabel(this));
				// A door holds one collision group at a time, and being passable to players wins
				// over ignoring debris.
				m_bIgnoreDebris = false;
			}
		}
		else if (m_bIgnoreDebris)
		{
			SetCollisionGroupValue(COLLISION_GROUP_INTERACTIVE);
		}
	}

	BuildPhysicsObject();
}

bool CBaseDoor::BuildPhysicsObject()
{
	if (!IsWater())
	{
		CreatePhysicsShadow(false, false);
		return true;
	}
	CollisionProp()->AddSolidFlags(FSOLID_VOLUME_CONTENTS);
	// Water is made silent through the spawn flag that the lock feedback, the moving sound and the
	// arrival sounds all test.
	OrSpawnFlags(SF_DOOR_SILENT);
	CreateWaterVolume(this, CreatePhysicsShadow(false, false));
	return true;
}

bool CBaseDoor::WantsPhysicsSaved()
{
	// Water's shadow carries the fluid controller made along with it in BuildPhysicsObject, and it
	// is the one kind that declines to have its physics saved.
	return !IsWater();
}

int CBaseDoor::GetCapabilityFlags()
{
	int flags = BaseClass::GetCapabilityFlags();
	if (m_spawnflags & SF_DOOR_PUSE)
		flags |= FCAP_IMPULSE_USE | FCAP_USE_IN_RADIUS;
	return flags;
}

void CBaseDoor::ActivateOnLevelStart()
{
	BaseClass::ActivateOnLevelStart();

	// HandleBlocked copies this door's pose onto its partners, which is right only if they started
	// in the same one. A single same-named door with the same direction but another origin, or
	// other angles if it turns, clears the flag. Doors with a different direction are passed over,
	// as the copy skips them too.
	m_bDoorGroup = true;
	CBaseDoor *group[kMaxDoorGroup];
	const int count = CollectDoorGroup(group, kMaxDoorGroup);
	for (int i = 0; i < count; ++i)
	{
		CBaseDoor *other = group[i];
		if (other->m_vecMoveDir != m_vecMoveDir)
			continue;
		const bool same = other->RotatesOnAxis() ? other->GetLocalAngles() == GetLocalAngles()
												 : other->GetLocalOrigin() == GetLocalOrigin();
		if (!same)
			m_bDoorGroup = false;
	}

	// Brings the portals into line with the pose the door starts in.
	if (m_toggle_state == TS_AT_TOP)
		SetAreaPortalsOpen(true);
	else if (m_toggle_state == TS_AT_BOTTOM)
		SetAreaPortalsOpen(false);
}

int CBaseDoor::CollectDoorGroup(CBaseDoor **list, int capacity)
{
	int count = 0;
	// A nameless door has no group. The door itself is left out, entities of other classes with
	// the same name are skipped, and doors beyond the capacity are ignored.
	if (!m_iName || !*m_iName || !list)
		return 0;
	for (CBaseEntity *entity = gEntList.FindEntityNamed(nullptr, m_iName); entity && count < capacity;
		 entity = gEntList.FindEntityNamed(entity, m_iName))
	{
		if (entity == this)
			continue;
		if (CBaseDoor *door = dynamic_cast<CBaseDoor *>(entity))
			list[count++] = door;
	}
	return count;
}

void CBaseDoor::SetAreaPortalsOpen(bool open)
{
	// Drops a close still pending from DoorHitBottom. Without this, a door reopened within half a
	// second would have its portals shut while it swings open.
	SetThinkContext(nullptr, 0.0f, "CloseAreaportalThink");
	ScheduleThink(-1.0f, "CloseAreaportalThink");
	// A turning door that starts open had its ends swapped at spawn, so its bottom is the open
	// pose. At level start it asks for closed portals here, and the flip opens them.
	if (RotatesOnAxis() && (m_spawnflags & SF_DOOR_START_OPEN))
		open = !open;
	if (!m_iName || !*m_iName)
		return;
	for (CBaseEntity *portal = gEntList.FindEntityOfClass(nullptr, "func_areaportal"); portal;
		 portal = gEntList.FindEntityOfClass(portal, "func_areaportal"))
	{
		if (portal->TargetsName(m_iName))
			portal->ReceiveUse(this, this, open ? USE_ON : USE_OFF, 0.0f);
	}
}

void CBaseDoor::CloseAreaPortalsThink()
{
	SetAreaPortalsOpen(false);
}

void CBaseDoor::StartMovingSound()
{
	if (m_spawnflags & SF_DOOR_SILENT)
		return;
	// A door that reverses in mid-move keeps the sound it already has. Callers must therefore call
	// this before they write the new toggle state.
	if (m_toggle_state != TS_GOING_UP && m_toggle_state != TS_GOING_DOWN)
		MovingSoundThink();
}

void CBaseDoor::MovingSoundThink()
{
	EmitDoorSound(this, m_NoiseMoving, CHAN_STATIC, 1.0f);
	if (!m_bLoopMoveSound)
		return;
	// A sound without a length would restart every tick: it plays once.
	const float duration = LookupSoundDuration(m_NoiseMoving, nullptr);
	// The think books itself again: a 2.5 s sound begun at time 10 starts over at 12.5, until
	// EndMovingSound clears the context.
	if (duration > 0.0f)
		SetThinkContext(static_cast<BASEPTR>(&CBaseDoor::MovingSoundThink), gpGlobals->m_flCurTime + duration,
			"MovingSound");
}

void CBaseDoor::EndMovingSound()
{
	// The repeat is cancelled before the sound is stopped, or the next think would start it again
	// on a door at rest.
	if (FindThinkContext("MovingSound") >= 0)
	{
		SetThinkContext(nullptr, 0.0f, "MovingSound");
		ScheduleThink(-1.0f, "MovingSound");
	}
	StopSound(EntityIndex(), CHAN_STATIC, m_NoiseMoving);
}

void CBaseDoor::DoorGoUp()
{
	// The portals open before the door moves, so that what lies behind it can be seen through the
	// first gap.
	SetAreaPortalsOpen(true);
	StartMovingSound();
	m_toggle_state = TS_GOING_UP;
	SetMoveDone(static_cast<BASEPTR>(&CBaseDoor::DoorHitTop));

	if (RotatesOnAxis())
	{
		float sign = 1.0f;
		CBaseEntity *activator = m_hActivator.Get();
		// With no activator, with the one-way flag or without a turn in yaw, the door swings to
		// its normal side.
		if (activator && !(m_spawnflags & SF_DOOR_ONEWAY) && m_vecMoveAng.y != 0.0f)
		{
			// Swing away from the activator: which side of the door it stands
			// on decides the sense of the turn.
			const Vector from = activator->CurrentAbsOrigin();
			Vector nearest;
			CollisionProp()->NearestPointOnBox(from, &nearest);
			Vector toNearest = nearest - from;
			Vector toOrigin = CurrentAbsOrigin() - from;
			toNearest.z = 0.0f;
			toOrigin.z = 0.0f;
			// The sign of this 2D cross product tells the side. With the hinge at (50, 0), the
			// leaf running along +y and the activator at (0, 30), the vectors are (50, 0) to the
			// leaf and (50, -30) to the hinge, giving 1500: the turn is mirrored and the leaf
			// swings towards +x. From (100, 30) the result is -1500 and the normal turn goes
			// towards -x.
			if (toOrigin.x * toNearest.y - toOrigin.y * toNearest.x > 0.0f)
				sign = -1.0f;
		}
		// Turn by the open angle's offset from the closed one, mirrored for
		// the far side (not to the mirrored open angle itself, which is wrong
		// for a door whose closed angles are not zero).
		const QAngle target(m_vecAngle1.x + (m_vecAngle2.x - m_vecAngle1.x) * sign,
			m_vecAngle1.y + (m_vecAngle2.y - m_vecAngle1.y) * sign,
			m_vecAngle1.z + (m_vecAngle2.z - m_vecAngle1.z) * sign);
		// With a closed yaw of 90 and an open yaw of 180, the target is 180 for a sign of 1 and 0
		// for a sign of -1.
		RotateTo(target, m_flSpeed);
	}
	else
	{
		MoveLinearTo(m_vecPosition2, m_flSpeed);
	}
	m_OnOpen.FireWithoutValue(this, this);
}

void CBaseDoor::DoorGoDown()
{
	// The portals are left alone here: they have to stay open while the door is still closing.
	StartMovingSound();
	m_toggle_state = TS_GOING_DOWN;
	SetMoveDone(static_cast<BASEPTR>(&CBaseDoor::DoorHitBottom));
	if (RotatesOnAxis())
		RotateTo(m_vecAngle1, m_flSpeed);
	else
		MoveLinearTo(m_vecPosition1, m_flSpeed);
	m_OnClose.FireWithoutValue(this, this);
}

void CBaseDoor::DoorHitTop()
{
	if (!(m_spawnflags & SF_DOOR_SILENT))
	{
		EndMovingSound();
		EmitDoorSound(this, m_NoiseArrived, CHAN_STATIC, 1.0f);
	}
	m_toggle_state = TS_AT_TOP;

	// A door that stays open until told otherwise listens for touches again here, since DoorTouch
	// drops the handler once a touch sets the door off. One that returns by itself gets it back in
	// DoorHitBottom.
	if (m_spawnflags & SF_DOOR_NO_AUTO_RETURN)
	{
		SetTouch(static_cast<ENTITYFUNCPTR>(&CBaseDoor::DoorTouch));
	}
	else
	{
		// The move-done timer doubles as the wait: with a wait of 4, DoorGoDown runs four seconds
		// after arrival.
		ScheduleMoveDone(m_flWait);
		SetMoveDone(static_cast<BASEPTR>(&CBaseDoor::DoorGoDown));
		if (m_flWait == -1.0f)
			ScheduleThink(-1.0f);
	}

	// For a turning door that started open the top is the closed pose, so the two outputs trade
	// places; DoorHitBottom does the reverse.
	if (m_spawnflags & SF_DOOR_START_OPEN)
		m_OnFullyClosed.FireWithoutValue(this, this);
	else
		m_OnFullyOpen.FireWithoutValue(this, this);
}

void CBaseDoor::DoorHitBottom()
{
	if (!(m_spawnflags & SF_DOOR_SILENT))
	{
		EndMovingSound();
		EmitDoorSound(this, m_NoiseArrived, CHAN_STATIC, 1.0f);
	}
	m_toggle_state = TS_AT_BOTTOM;
	SetTouch(static_cast<ENTITYFUNCPTR>(&CBaseDoor::DoorTouch));

	if (m_spawnflags & SF_DOOR_START_OPEN)
		m_OnFullyOpen.FireWithoutValue(m_hActivator.Get(), this);
	else
		m_OnFullyClosed.FireWithoutValue(m_hActivator.Get(), this);

	// The portals close half a second after arrival. The context name must match the one
	// SetAreaPortalsOpen clears, or a door going up again could not cancel this.
	SetThinkContext(static_cast<BASEPTR>(&CBaseDoor::CloseAreaPortalsThink),
		gpGlobals->m_flCurTime + kPortalCloseDelay, "CloseAreaportalThink");
}

void CBaseDoor::ReceiveUse(CBaseEntity *activator, CBaseEntity *caller, int useType, float value)
{
	(void)caller;
	(void)useType;
	(void)value;
	// Stored first, because ForwardUseToChain reads the activator back from this member.
	m_hActivator = activator;
	// The chain is served before this door's own tests, so chained doors get the use even when
	// this one is locked or refuses the player.
	if (m_ChainTarget && *m_ChainTarget)
		ForwardUseToChain();

	// Players open only doors made for the use key; any other door answers
	// as locked, even when it is not.
	if (activator && activator->IsPlayerClass() && !(m_spawnflags & SF_DOOR_PUSE))
	{
		PlayLockFeedback(this, &m_ls, true, false);
		return;
	}
	// A use counts only on a door at rest: at the bottom, or at the top if it does not return by
	// itself. During a move, or during the wait before an automatic return, it is ignored.
	if (m_toggle_state != TS_AT_BOTTOM &&
		!(m_toggle_state == TS_AT_TOP && (m_spawnflags & SF_DOOR_NO_AUTO_RETURN)))
		return;
	if (m_bLocked)
		PlayLockFeedback(this, &m_ls, true, false);
	else
		TriggerDoor();
}

void CBaseDoor::DoorTouch(CBaseEntity *other)
{
	if (m_ChainTarget && *m_ChainTarget)
		ForwardTouchToChain(other);
	if (!other || !other->IsPlayerClass() || !(m_spawnflags & SF_DOOR_PTOUCH))
		return;
	// No return is needed after this feedback: TriggerDoor tests the master again and refuses to
	// move the door.
	if (m_sMaster && !UTIL_IsMasterTriggered(m_sMaster, other))
		PlayLockFeedback(this, &m_ls, true, false);
	if (m_bLocked)
	{
		PlayLockFeedback(this, &m_ls, true, false);
		return;
	}
	m_hActivator = other;
	// Touches are dropped once the door has been set off, so someone leaning on it does not
	// trigger it again each tick; the arrival callbacks restore the handler.
	if (TriggerDoor() == 1)
		SetTouch(nullptr);
}

int CBaseDoor::TriggerDoor()
{
	// Zero means the master refused. Past this point the result is 1, even when the door was
	// already open or opening and nothing new starts.
	if (!UTIL_IsMasterTriggered(m_sMaster, m_hActivator.Get()))
		return 0;
	if ((m_spawnflags & SF_DOOR_NO_AUTO_RETURN) && m_toggle_state == TS_AT_TOP)
	{
		DoorGoDown();
	}
	else
	{
		PlayLockFeedback(this, &m_ls, false, false);
		// A door on its way down is turned round; one already up or rising is left alone.
		if (m_toggle_state != TS_AT_TOP && m_toggle_state != TS_GOING_UP)
			DoorGoUp();
	}
	return 1;
}

namespace
{
// Runs the action on every other door named by the chain target, with that
// door's latch set so that it does not forward back.
template <typename Action>
void ForEachChainedDoor(CBaseDoor *door, Action action)
{
	// The latch sits on the receiving door, so forwarding goes one step only. If A chains to B and
	// B to C, using A reaches B but not C, and two doors that name each other do not call back and
	// forth.
	if (door->m_bForwardingChain)
		return;
	const char *name = door->m_ChainTarget;
	for (CBaseEntity *entity = gEntList.FindEntityNamed(nullptr, name); entity;
		 entity = gEntList.FindEntityNamed(entity, name))
	{
		CBaseDoor *other = entity != door ? dynamic_cast<CBaseDoor *>(entity) : nullptr;
		if (!other)
			continue;
		other->m_bForwardingChain = true;
		action(other);
		other->m_bForwardingChain = false;
	}
}
} // namespace

void CBaseDoor::ForwardUseToChain()
{
	CBaseEntity *activator = m_hActivator.Get();
	ForEachChainedDoor(this, [activator](CBaseDoor *other) { other->ReceiveUse(activator, nullptr, USE_TOGGLE, 0.0f); });
}

void CBaseDoor::ForwardTouchToChain(CBaseEntity *toucher)
{
	ForEachChainedDoor(this, [toucher](CBaseDoor *other) { other->HandleTouch(toucher); });
}

void CBaseDoor::BlockBegins(CBaseEntity *blocker)
{
	// Any state other than going down is reported as blocked while opening.
	if (m_toggle_state == TS_GOING_DOWN)
		m_OnBlockedClosing.FireWithoutValue(blocker, this);
	else
		m_OnBlockedOpening.FireWithoutValue(blocker, this);
}

void CBaseDoor::BlockEnds(CBaseEntity *blocker)
{
	(void)blocker;
	if (m_toggle_state == TS_GOING_DOWN)
		m_OnUnblockedClosing.FireWithoutValue(this, this);
	else
		m_OnUnblockedOpening.FireWithoutValue(this, this);
}

void CBaseDoor::HandleBlocked(CBaseEntity *blocker)
{
	if (!blocker)
		return;
	if (m_flBlockDamage != 0.0f)
	{
		// A physics object that takes no real damage cannot be crushed out of the way, so a door
		// that must close gets a temporary solver against it instead.
		if (m_bForceClosed && blocker->m_MoveType == MOVETYPE_VPHYSICS &&
			blocker->m_takedamage <= DAMAGE_EVENTS_ONLY)
		{
			CreateEntityPhysicsSolver(this, blocker, true, kSolverSeconds);
		}
		else
		{
			blocker->TakeDamage(CTakeDamageInfo(this, this, m_flBlockDamage, DMG_CRUSH));
		}
	}
	// A door forced closed keeps pushing: neither it nor its group turns back.
	if (m_bForceClosed)
		return;

	// A negative wait marks a door that does not return by itself, and such a door does not
	// reverse when blocked either.
	if (m_flWait >= 0.0f)
	{
		if (m_toggle_state == TS_GOING_DOWN)
			DoorGoUp();
		else
			DoorGoDown();
	}

	if (!m_iName || !*m_iName)
		return;
	CBaseDoor *group[kMaxDoorGroup];
	const int count = CollectDoorGroup(group, kMaxDoorGroup);
	for (int i = 0; i < count; ++i)
	{
		CBaseDoor *door = group[i];
		if (door->m_flWait < 0.0f)
			continue;
		// Partners moving in step take over this door's exact pose before they turn, so that the
		// leaves do not drift apart.
		if (m_bDoorGroup && door->m_vecMoveDir == m_vecMoveDir &&
			door->CurrentAbsVelocity() == CurrentAbsVelocity() && door->m_vecAngVelocity == m_vecAngVelocity)
		{
			door->m_nSimulationTick = m_nSimulationTick;
			if (door->RotatesOnAxis())
			{
				door->AssignLocalAngles(GetLocalAngles());
				door->AssignAngularVelocity(QAngle(0.0f, 0.0f, 0.0f));
			}
			else
			{
				door->AssignLocalOrigin(GetLocalOrigin());
				door->SetAbsoluteVelocity(Vector(0.0f, 0.0f, 0.0f));
			}
		}
		// Each partner reverses according to its own state, not the state of the door that was
		// blocked.
		if (door->m_toggle_state == TS_GOING_DOWN)
			door->DoorGoUp();
		else
			door->DoorGoDown();
	}
}

void CBaseDoor::PlaceAtToggleState(int state)
{
	// This is a jump: the toggle state, the sounds and the outputs are left as they are.
	UTIL_SetEntityOrigin(this, state == TS_AT_TOP ? m_vecPosition2 : m_vecPosition1, false);
}

void CBaseDoor::InputOpen(inputdata_t &)
{
	// Inputs skip the master test, but opening still respects the lock.
	if (m_toggle_state == TS_AT_TOP || m_toggle_state == TS_GOING_UP || m_bLocked)
		return;
	PlayLockFeedback(this, &m_ls, false, false);
	DoorGoUp();
}

void CBaseDoor::InputClose(inputdata_t &)
{
	// The lock is not tested, so a locked door that stands open can still be closed.
	if (m_toggle_state != TS_AT_BOTTOM)
		DoorGoDown();
}

void CBaseDoor::InputToggle(inputdata_t &)
{
	if (m_bLocked)
		return;
	// A door in motion matches neither case and ignores the toggle.
	if (m_toggle_state == TS_AT_BOTTOM)
		DoorGoUp();
	else if (m_toggle_state == TS_AT_TOP)
		DoorGoDown();
}

void CBaseDoor::InputLock(inputdata_t &)
{
	m_bLocked = true;
}

void CBaseDoor::InputUnlock(inputdata_t &)
{
	m_bLocked = false;
}

void CBaseDoor::InputSetSpeed(inputdata_t &data)
{
	// The speed is handed over when a move starts, so the new value counts from the next DoorGoUp
	// or DoorGoDown.
	m_flSpeed = data.value.Float();
}

void CBaseDoor::InputSetToggleState(inputdata_t &data)
{
	// A value of 0 puts the door at its top pose and other whole numbers at the bottom one.
	PlaceAtToggleState(ClampToInt(data.value.Float()) == 0 ? TS_AT_TOP : TS_AT_BOTTOM);
}

// ---------------------------------------------------------------------------
// CRotDoor

BEGIN_DATADESC(CRotDoor)
	DEFINE_KEYFIELD(m_bSolidBsp, FIELD_BOOLEAN, "solidbsp"),
END_DATADESC()

void CRotDoor::SpawnEntity()
{
	BaseClass::SpawnEntity();

	// Fills in the turning axis, which has to be known before it is reversed or multiplied by the
	// distance.
	SetMoveAxisFromFlags();
	if (m_spawnflags & SF_DOOR_ROTATE_BACKWARDS)
		m_vecMoveAng = m_vecMoveAng * -1.0f;

	m_vecAngle1 = GetLocalAngles();
	// Closed angles "0 30 0" with a yaw axis of 1 and a distance of 90 give the open angles "0 120
	// 0".
	m_vecAngle2 = QAngle(m_vecAngle1.x + m_vecMoveAng.x * m_flMoveDistance,
		m_vecAngle1.y + m_vecMoveAng.y * m_flMoveDistance, m_vecAngle1.z + m_vecMoveAng.z * m_flMoveDistance);

	// Starting open swaps the two ends: in that example the door is put at yaw 120 as its bottom,
	// its top becomes 30 and the axis turns negative. The state is therefore at the bottom in both
	// cases, and the portal and output code has to flip its meaning.
	if (m_spawnflags & SF_DOOR_START_OPEN)
	{
		const QAngle swap = m_vecAngle2;
		m_vecAngle2 = m_vecAngle1;
		m_vecAngle1 = swap;
		m_vecMoveAng = m_vecMoveAng * -1.0f;
		TeleportTo(nullptr, &m_vecAngle1, nullptr);
	}
	m_toggle_state = TS_AT_BOTTOM;

	// Must follow the base spawn, which picks a solid kind of its own.
	if (m_bSolidBsp)
		CollisionProp()->SetSolidKind(SOLID_BSP);
}

bool CRotDoor::BuildPhysicsObject()
{
	// The base spawn sets this flag on passable doors before it calls here, so they get no shadow.
	if (!(CollisionProp()->SolidFlagBits() & FSOLID_NOT_SOLID))
		CreatePhysicsShadow(false, false);
	return true;
}

void CRotDoor::PlaceAtToggleState(int state)
{
	AssignLocalAngles(state == TS_AT_TOP ? m_vecAngle2 : m_vecAngle1);
}

void ReadLockSentenceNumber(const char *key, const char *value, bool locked, uint8 *number)
{
	const int count = locked ? ARRAYSIZE(kLockedSentences) : ARRAYSIZE(kUnlockedSentences);
	int read = 0;
	// "9" is accepted for the locked table, but for the unlocked one it is reported and the old
	// number stays.
	if (!ReadMapKeyInt(value, &read) || read < 0 || read >= count)
	{
		ReportBadMapKeyValue(key, value);
		return;
	}
	*number = static_cast<uint8>(read);
}

void SetLockSentenceGroups(locksound_t *record, int lockedNumber, int unlockedNumber)
{
	const char *locked = SentenceGroup(kLockedSentences, ARRAYSIZE(kLockedSentences), lockedNumber);
	const char *unlocked = SentenceGroup(kUnlockedSentences, ARRAYSIZE(kUnlockedSentences), unlockedNumber);
	// Number 0 gives a null group, which PlayLockFeedback treats as no sentence.
	record->sLockedSentence = locked ? MakePooledString(locked) : nullptr;
	record->sUnlockedSentence = unlocked ? MakePooledString(unlocked) : nullptr;
}

IPhysicsFluidController *CreateWaterVolume(CBaseEntity *entity, IPhysicsObject *shadow)
{
	// Without a shadow or a physics environment there is nothing to attach the fluid to, and the
	// caller gets null.
	if (!shadow || !g_pPhysicsEnvironment)
		return nullptr;
	PhysFluidParams fluid{};
	fluid.surfaceNormal = Vector(0.0f, 0.0f, 1.0f);
	// The normal points straight up, so the plane's distance is simply the surface height, one
	// unit below the top of the box: an origin at z 64 with a box top of 32 gives 95.
	fluid.surfaceDist = entity->CollisionProp()->CollisionOrigin().z + entity->CollisionProp()->BoxMaxs().z - 1.0f;
	fluid.damping = 0.01f;
	fluid.currentVelocity = Vector(0.0f, 0.0f, 0.0f);
	fluid.torqueFactor = 0.1f;
	fluid.viscosityFactor = 0.01f;
	fluid.pGameData = entity;
	fluid.useAerodynamics = false;
	fluid.contents = CONTENTS_WATER;
	return g_pPhysicsEnvironment->CreateFluidController(shadow, fluid);
}
