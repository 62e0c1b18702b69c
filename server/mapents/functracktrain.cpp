/*
 * Drives a train along a chain of path nodes by setting its velocity and turn rate, and teleports
 * it only onto the first node and onto teleport nodes. Spawning schedules a search for the first
 * node; after that a think step runs each tick, looks a tenth of a second ahead on the track and
 * steers towards that point. The current node, the signed speed and the direction sign are shared
 * by all of this and have to agree: the direction is set first, then the speed. Reaching a node
 * can change the speed, which runs another step inside the current one. At the end of the track
 * the train coasts to the last point and stops there.
 */
#include "server/mapents/functracktrain.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdio>
#include <cstdlib>

#include "engine/ivphysics.h"
#include "game_shared/sound/soundvocabulary.h"
#include "game_shared/util/recipientfilter.h"
#include "server/animation/baseanimating.h"
#include "server/core/engineinterfaces.h"
#include "game_shared/entity/takedamageinfo.h"
#include "server/core/level/entityfactory.h"
#include "server/core/level/entitylist.h"
#include "server/core/net/sendtable.h"
#include "server/core/net/serverclass.h"
#include "server/core/util/debugdraw.h"
#include "server/core/util/entityutils.h"
#include "game_shared/sound/soundemittersystem.h"
#include "server/mapents/moversound.h"
#include "server/mapents/pathtrack.h"
#include "server/physics/physicssolver.h"
#include "tier0/dbg.h"
#include "tier1/angles.h"
#include "tier1/clamptoint.h"
#include "tier1/matrix3x4.h"
#include "tier1/quaternion.h"
#include "tier1/strtools.h"

REGISTER_ENTITY_FACTORY(func_tracktrain, CFuncTrackTrain);

namespace
{
// The look-ahead covers this much of a second.
constexpr float kLookAheadTime = 0.1f;
constexpr float kDefaultMaxSpeed = 100.0f;
constexpr int kDefaultMinPitch = 60;
constexpr int kDefaultMaxPitch = 200;
// Added to the top of the control box, since riders stand above the model's own bounds.
constexpr float kControlHeight = 72.0f;
constexpr float kDeadEndMoveDone = 0.5f;
// In degrees: smaller pitch or yaw differences are not steered at all.
constexpr float kMinimumSteer = 0.1f;
// In degrees per second: the train leans only while it yaws faster than this.
constexpr float kBankYawRate = 5.0f;
constexpr float kRiderLiftCap = 50.0f;
constexpr float kTrainSolverSeconds = 4.0f;
constexpr float kNearestPathRadius = 1024.0f;
constexpr float kDefaultFrontLength = 100.0f;
// A step reaching a node whose speed changes the train's runs the next step
// inside it; past this depth (nodes at one point with changing speeds) the
// next step waits for the next tick instead of recursing.
constexpr int kMaxNextDepth = 16;
// Counts the Next calls now on the stack, over all trains. It must be back at zero between ticks,
// which the guard object in Next sees to.
int g_nNextDepth = 0;
// A player standing on the train may use it.
constexpr int kCapUseOnGround = 0x100;

// Both angles wrapped into 0..360.
QAngle WrapAnglesTo360(const QAngle &angles)
{
	return QAngle(NormalizeAngle360(angles.x), NormalizeAngle360(angles.y), NormalizeAngle360(angles.z));
}

// The angle in degrees between two orientations (0 for the same one).
float QuaternionAngleBetween(const Quaternion &a, const Quaternion &b)
{
	// A quaternion and its negative are the same orientation, so the sign of the dot product is
	// dropped. Rounding can push it just above 1, where acos has no answer, hence the limit. A dot
	// of 0.7071 gives 90 degrees.
	const float dot = std::fabs(a.x * b.x + a.y * b.y + a.z * b.z + a.w * b.w);
	return 2.0f * std::acos(std::min(dot, 1.0f)) * (180.0f / 3.14159265358979f);
}

float SmoothStep(float t)
{
	// Keeps 0, 0.5 and 1 where they are and flattens both ends: 0.25 becomes 0.15625.
	return 3.0f * t * t - 2.0f * t * t * t;
}

// The node's speed key, 0 for none.
float NodeSpeed(CPathTrack *node)
{
	return node ? node->m_flSpeed : 0.0f;
}
} // namespace

#define TRAIN_OFFSET(field) static_cast<int>(offsetof(CFuncTrackTrain, field))

BEGIN_SEND_TABLE(DT_FuncTrackTrain)
	MakeSendPropTable("baseclass", 0, &DT_BaseEntity),
END_SEND_TABLE(DT_FuncTrackTrain)

IMPLEMENT_SERVER_CLASS_RECORD(CFuncTrackTrain, DT_FuncTrackTrain)

BEGIN_DATADESC(CFuncTrackTrain)
	DEFINE_FIELD(m_ppath, FIELD_EHANDLE),
	DEFINE_KEYFIELD(m_length, FIELD_FLOAT, "wheels"),
	DEFINE_KEYFIELD(m_eVelocityType, FIELD_INTEGER, "velocitytype"),
	DEFINE_KEYFIELD(m_height, FIELD_FLOAT, "height"),
	DEFINE_KEYFIELD(m_maxSpeed, FIELD_FLOAT, "startspeed"),
	DEFINE_FIELD(m_dir, FIELD_FLOAT),
	DEFINE_FIELD(m_controlMins, FIELD_VECTOR),
	DEFINE_FIELD(m_controlMaxs, FIELD_VECTOR),
	DEFINE_FIELD(m_bSoundPlaying, FIELD_BOOLEAN),
	DEFINE_FIELD(m_flVolume, FIELD_FLOAT),
	DEFINE_KEYFIELD(m_flBank, FIELD_FLOAT, "bank"),
	DEFINE_FIELD(m_oldSpeed, FIELD_FLOAT),
	DEFINE_KEYFIELD(m_flBlockDamage, FIELD_FLOAT, "dmg"),
	DEFINE_KEYFIELD(m_eOrientationType, FIELD_INTEGER, "orientationtype"),
	DEFINE_KEYFIELD(m_iszSoundMove, FIELD_SOUNDNAME, "MoveSound"),
	DEFINE_KEYFIELD(m_iszSoundMovePing, FIELD_SOUNDNAME, "MovePingSound"),
	DEFINE_KEYFIELD(m_iszSoundStart, FIELD_SOUNDNAME, "StartSound"),
	DEFINE_KEYFIELD(m_iszSoundStop, FIELD_SOUNDNAME, "StopSound"),
	DEFINE_KEYFIELD(m_flMoveSoundMinTime, FIELD_FLOAT, "MoveSoundMinTime"),
	DEFINE_KEYFIELD(m_flMoveSoundMaxTime, FIELD_FLOAT, "MoveSoundMaxTime"),
	DEFINE_FIELD(m_flNextMoveSoundTime, FIELD_TIME),
	DEFINE_KEYFIELD(m_nMoveSoundMinPitch, FIELD_INTEGER, "MoveSoundMinPitch"),
	DEFINE_KEYFIELD(m_nMoveSoundMaxPitch, FIELD_INTEGER, "MoveSoundMaxPitch"),
	DEFINE_INPUTFUNC(FIELD_VOID, "Stop", InputStop),
	DEFINE_INPUTFUNC(FIELD_VOID, "StartForward", InputStartForward),
	DEFINE_INPUTFUNC(FIELD_VOID, "StartBackward", InputStartBackward),
	DEFINE_INPUTFUNC(FIELD_VOID, "Toggle", InputToggle),
	DEFINE_INPUTFUNC(FIELD_VOID, "Resume", InputResume),
	DEFINE_INPUTFUNC(FIELD_VOID, "Reverse", InputReverse),
	DEFINE_INPUTFUNC(FIELD_FLOAT, "SetSpeed", InputSetSpeed),
	DEFINE_INPUTFUNC(FIELD_FLOAT, "SetSpeedDir", InputSetSpeedDir),
	DEFINE_INPUTFUNC(FIELD_FLOAT, "SetSpeedReal", InputSetSpeedReal),
	DEFINE_FUNCTION(Next),
	DEFINE_FUNCTION(Find),
	DEFINE_FUNCTION(NearestPath),
	DEFINE_FUNCTION(DeadEnd),
END_DATADESC()

CFuncTrackTrain::CFuncTrackTrain()
{
	m_ppath = nullptr;
}

CServerClassRecord *CFuncTrackTrain::GetNetworkClass()
{
	return &g_CFuncTrackTrain_ServerClass;
}

CPathTrack *CFuncTrackTrain::CurrentPath() const
{
	// A saved game may name anything: only nodes count.
	return CPathTrack::FromEntity(m_ppath.Get());
}

void CFuncTrackTrain::SetCurrentPath(CPathTrack *path)
{
	m_ppath = path;
}

bool CFuncTrackTrain::ApplyKeyValue(const char *key, const char *value)
{
	if (!V_CompareNoCase(key, "volume"))
	{
		// The key counts in whole tenths: "7" gives 0.7, and "7.5" does too because atoi stops at
		// the point. A result of 0 is turned into full volume by PrecacheAssets.
		m_flVolume = static_cast<float>(atoi(value)) * 0.1f;
		return true;
	}
	return BaseClass::ApplyKeyValue(key, value);
}

int CFuncTrackTrain::GetCapabilityFlags()
{
	return BaseClass::GetCapabilityFlags() | FCAP_DIRECTIONAL_USE | kCapUseOnGround;
}

void CFuncTrackTrain::SpawnEntity()
{
	// The top speed falls back to the train's own speed and then to the default. The own speed is
	// left as it is; if it is not zero, Find sets the train moving.
	if (m_maxSpeed == 0.0f)
		m_maxSpeed = m_flSpeed == 0.0f ? kDefaultMaxSpeed : m_flSpeed;
	if (m_nMoveSoundMinPitch == 0)
		m_nMoveSoundMinPitch = kDefaultMinPitch;
	if (m_nMoveSoundMaxPitch == 0)
		m_nMoveSoundMaxPitch = kDefaultMaxPitch;

	AssignLocalVelocity(Vector(0.0f, 0.0f, 0.0f));
	AssignAngularVelocity(QAngle(0.0f, 0.0f, 0.0f));
	m_dir = 1.0f;
	if (!m_target)
		Msg("FuncTrackTrain '%s' has no target.\n", GetDebugLabel(this));

	AssignModel(m_ModelName);
	SetMoveKind(MOVETYPE_PUSH);
	CollisionProp()->SetSolidKind((m_spawnflags & SF_TRACKTRAIN_HL1TRAIN) ? SOLID_BSP : SOLID_VPHYSICS);
	if (m_spawnflags & SF_TRACKTRAIN_UNBLOCKABLE_BY_PLAYER)
		m_fFlags |= FL_UNBLOCKABLE_BY_PLAYER;
	if (m_spawnflags & SF_TRACKTRAIN_PASSABLE)
		CollisionProp()->AddSolidFlags(FSOLID_NOT_SOLID);

	// The bounds come from the model, so this has to follow AssignModel. SetControlBox can replace
	// the box later.
	m_controlMins = CollisionProp()->BoxMins();
	m_controlMaxs = CollisionProp()->BoxMaxs();
	m_controlMaxs.z += kControlHeight;

	// The first node is looked up by a think and not here, because the target may spawn after the
	// train.
	SetThinkContext(static_cast<BASEPTR>(&CFuncTrackTrain::Find), 0.0f, nullptr);
	ScheduleThink(gpGlobals->m_flCurTime);
	PrecacheAssets();
	BuildPhysicsObject();
}

void CFuncTrackTrain::PrecacheAssets()
{
	// Zero stands for "not set", so a silent train cannot be had through the volume key.
	if (m_flVolume == 0.0f)
		m_flVolume = 1.0f;
	for (string_t sound : {m_iszSoundMove, m_iszSoundMovePing, m_iszSoundStart, m_iszSoundStop})
	{
		if (sound && *sound)
			PrecacheScriptSound(sound);
	}
}

bool CFuncTrackTrain::BuildPhysicsObject()
{
	CreatePhysicsShadow(false, false);
	return true;
}

void CFuncTrackTrain::PrepareForRemoval()
{
	// The loop is stopped while the entity is still whole, since stopping it needs the entity's
	// index and position.
	StopMoveSounds();
	BaseClass::PrepareForRemoval();
}

void CFuncTrackTrain::ThinkNextAt(float time)
{
	// An entity's default think holds one function, so this also displaces Find or NearestPath if
	// either was still due.
	SetThinkContext(static_cast<BASEPTR>(&CFuncTrackTrain::Next), 0.0f, nullptr);
	ScheduleThink(time);
}

// ---------------------------------------------------------------------------
// Speed and direction

void CFuncTrackTrain::ChangeSpeed(float speed)
{
	const float oldSpeed = m_flSpeed;
	// Only the size of the argument counts; the sign comes from m_dir, so callers set the
	// direction first. With m_dir at -1, both 50 and -50 give -50.
	m_flSpeed = std::fabs(speed) * m_dir;
	// An unchanged speed does nothing, which also ends the chain when a node asks for the speed
	// the train already has. A changed one takes a driving step at once, so Next, ReachNode and
	// ChangeSpeed can call each other in turn.
	if (m_flSpeed != oldSpeed)
	{
		if (m_flSpeed == 0.0f)
			HaltTrain();
		else
			Next();
	}
	DevMsg(2, "TRAIN(%s), speed to %.2f\n", GetDebugLabel(this), static_cast<double>(m_flSpeed));
}

void CFuncTrackTrain::HaltTrain()
{
	AssignLocalVelocity(Vector(0.0f, 0.0f, 0.0f));
	AssignAngularVelocity(QAngle(0.0f, 0.0f, 0.0f));
	// The signed speed is kept for the Resume input. It has to be saved before the speed is
	// cleared.
	m_oldSpeed = m_flSpeed;
	m_flSpeed = 0.0f;
	StopMoveSounds();
	SetThinkContext(nullptr, 0.0f, nullptr);
	ScheduleThink(-1.0f);
}

void CFuncTrackTrain::SetDirectionForward(bool forward)
{
	// Without this return, repeating the present direction would move the current node along by
	// one each time.
	if (forward == IsMovingForward())
		return;
	if (CPathTrack *path = CurrentPath())
	{
		// Turning round, the segment the train is on begins at the other end.
		CPathTrack *neighbour = forward ? path->PreviousTrack() : path->NextTrack();
		// Between nodes A and B a forward train holds A; turned round it holds B, so that walking
		// backwards starts from the right end. With no neighbour the node stays as it is.
		if (neighbour)
			SetCurrentPath(neighbour);
	}
	m_dir = forward ? 1.0f : -1.0f;
}

void CFuncTrackTrain::SetControlBox(CBaseEntity *controls)
{
	if (!controls)
		return;
	// IsControlledBy tests the player in the train's own frame, so the controls' local origin must
	// be measured from the train.
	const Vector offset = controls->GetLocalOrigin();
	m_controlMins = offset + controls->CollisionProp()->BoxMins();
	m_controlMaxs = offset + controls->CollisionProp()->BoxMaxs();
}

CFuncTrackTrain *CFuncTrackTrain::FromEdict(ServerEdict *edict)
{
	CBaseEntity *entity = EntityFromEdict(edict);
	if (entity && entity->ClassnameMatches("func_tracktrain"))
		return dynamic_cast<CFuncTrackTrain *>(entity);
	return nullptr;
}

void CFuncTrackTrain::InputStop(inputdata_t &)
{
	HaltTrain();
}

void CFuncTrackTrain::InputStartForward(inputdata_t &)
{
	// The direction comes before the speed, because ChangeSpeed takes its sign from the direction
	// and may start driving at once.
	SetDirectionForward(true);
	ChangeSpeed(m_maxSpeed);
}

void CFuncTrackTrain::InputStartBackward(inputdata_t &)
{
	SetDirectionForward(false);
	ChangeSpeed(m_maxSpeed);
}

void CFuncTrackTrain::InputToggle(inputdata_t &)
{
	ChangeSpeed(m_flSpeed != 0.0f ? 0.0f : m_maxSpeed);
}

void CFuncTrackTrain::InputResume(inputdata_t &)
{
	// The saved speed already carries its sign, so it is put back directly. If it is 0, Next
	// returns without moving the train.
	m_flSpeed = m_oldSpeed;
	Next();
}

void CFuncTrackTrain::InputReverse(inputdata_t &)
{
	SetDirectionForward(!IsMovingForward());
	// The speed is passed with its old sign, but ChangeSpeed uses just the size: 50 becomes -50. A
	// standing train only changes direction.
	ChangeSpeed(m_flSpeed);
}

void CFuncTrackTrain::InputSetSpeed(inputdata_t &data)
{
	// The input is a fraction of the top speed: 0.5 with a top speed of 200 gives 100.
	ChangeSpeed(std::clamp(data.value.Float(), 0.0f, 1.0f) * m_maxSpeed);
}

void CFuncTrackTrain::InputSetSpeedDir(inputdata_t &data)
{
	const float value = data.value.Float();
	// The sign picks the direction and the size the speed: -0.5 with a top speed of 100 gives -50.
	// Zero counts as forward and stops the train.
	SetDirectionForward(value >= 0.0f);
	ChangeSpeed(std::clamp(std::fabs(value), 0.0f, 1.0f) * m_maxSpeed);
}

void CFuncTrackTrain::InputSetSpeedReal(inputdata_t &data)
{
	// This input is in units per second. The upper bound is kept at 0 or more because std::clamp
	// is undefined when its bounds are reversed.
	ChangeSpeed(std::clamp(data.value.Float(), 0.0f, std::max(m_maxSpeed, 0.0f)));
}

void CFuncTrackTrain::ReceiveUse(CBaseEntity *, CBaseEntity *, int useType, float value)
{
	if (useType != USE_SET)
		return;
	// The throttle has quarter steps of the maximum speed; a maximum below 1
	// has none (its integer part would divide by zero), so it gives 0.
	const int maxSpeed = ClampToInt(m_maxSpeed);
	if (maxSpeed < 1)
	{
		ChangeSpeed(0.0f);
		return;
	}
	// The integer division finds the present quarter step, and the use value moves it. At speed 50
	// of 100, 200 / 100 is 2; a value of 1 makes it 3, or 0.75, so the new speed is 75.
	float step = (static_cast<float>(ClampToInt(m_flSpeed * 4.0f) / maxSpeed) + value) * 0.25f;
	// Reverse has a single step: a quarter of the top speed is the most a player can drive
	// backwards.
	step = std::clamp(step, -0.25f, 1.0f);
	if (m_spawnflags & SF_TRACKTRAIN_FORWARDONLY)
	{
		if (step < 0.0f)
			step = 0.0f;
		SetDirectionForward(true);
	}
	else
	{
		SetDirectionForward(step >= 0.0f);
	}
	ChangeSpeed(std::fabs(step) * m_maxSpeed);
}

bool CFuncTrackTrain::IsControlledBy(CBaseEntity *player)
{
	if (!player || (m_spawnflags & SF_TRACKTRAIN_NOCONTROL))
		return false;
	Vector local;
	Matrix3x4 toTrain;
	AnglesToMatrix3x4(GetLocalAngles(), toTrain);
	// Undoing the train's rotation makes the control box turn with the train. Both origins are
	// local, so they are compared in the space the two entities share.
	InverseRotateVector3x4(player->GetLocalOrigin() - GetLocalOrigin(), toTrain, local);
	for (int axis = 0; axis < 3; ++axis)
	{
		if (local[axis] < m_controlMins[axis] || local[axis] > m_controlMaxs[axis])
			return false;
	}
	return true;
}

// ---------------------------------------------------------------------------
// Finding the track

void CFuncTrackTrain::Find()
{
	// A missing target or one that is not a path node leaves the train without a path. No think is
	// scheduled then, so it stays where it is.
	CBaseEntity *target = m_target ? gEntList.FindEntityNamed(nullptr, m_target) : nullptr;
	if (!target)
	{
		SetCurrentPath(nullptr);
		return;
	}
	CPathTrack *path = dynamic_cast<CPathTrack *>(target);
	if (!path || !target->ClassnameMatches("path_track"))
	{
		Warning("func_track_train must be on a path of path_track\n");
		SetCurrentPath(nullptr);
		return;
	}
	SetCurrentPath(path);

	Vector position = path->GetLocalOrigin();
	Vector look = position;
	// The walk moves the look point m_length along the track. The line from the node to that point
	// gives the train's first heading.
	path->WalkAlong(look, m_length, false);
	// Both points are raised by the same height, so the heading is not tilted by it.
	position.z += m_height;
	look.z += m_height;

	QAngle angles;
	if (m_spawnflags & SF_TRACKTRAIN_FIXED_ORIENTATION)
	{
		angles = GetLocalAngles();
	}
	else
	{
		DirectionToAngles(look - position, angles);
		if (m_spawnflags & SF_TRACKTRAIN_NOPITCH)
			angles.x = 0.0f;
	}
	TeleportTo(&position, &angles, nullptr);
	// This fires the first node's input and may set a speed, so the speed is tested only
	// afterwards.
	ReachNode(path);

	if (m_flSpeed != 0.0f)
	{
		ThinkNextAt(gpGlobals->m_flCurTime + kLookAheadTime);
		UpdateMoveSounds();
	}
	else
	{
		SetThinkContext(nullptr, 0.0f, nullptr);
		ScheduleThink(-1.0f);
	}
}

void CFuncTrackTrain::NearestPath()
{
	CPathTrack *nearest = nullptr;
	float nearestDistance = kNearestPathRadius;
	const Vector origin = CurrentAbsOrigin();
	for (CBaseEntity *entity = gEntList.FindEntityInSphere(nullptr, origin, kNearestPathRadius); entity;
		entity = gEntList.FindEntityInSphere(entity, origin, kNearestPathRadius))
	{
		if ((entity->m_fFlags & (FL_CLIENT | FL_NPC)) || !entity->ClassnameMatches("path_track"))
			continue;
		CPathTrack *node = dynamic_cast<CPathTrack *>(entity);
		const float distance = (origin - entity->CurrentAbsOrigin()).Length();
		if (node && distance < nearestDistance)
		{
			nearest = node;
			nearestDistance = distance;
		}
	}
	// The search runs once: the think is cleared before any return, whether or not a node was
	// found.
	SetThinkContext(nullptr, 0.0f, nullptr);
	ScheduleThink(-1.0f);
	if (!nearest)
	{
		Msg("Can't find a nearby track !!!\n");
		return;
	}
	DevMsg(2, "TRAIN: %s, Nearest track is %s\n", GetDebugLabel(this), GetDebugLabel(nearest));
	if (CPathTrack *next = nearest->NextTrack())
	{
		const Vector local = GetLocalOrigin();
		if ((local - next->GetLocalOrigin()).Length() < (local - nearest->GetLocalOrigin()).Length())
			nearest = next;
	}
	SetCurrentPath(nearest);
	if (m_flSpeed != 0.0f)
	{
		// Driving resumes through the move-done callback here, where Find uses a think; from its
		// first full step on, Next schedules its own thinks.
		SetMoveDone(static_cast<BASEPTR>(&CFuncTrackTrain::Next));
		ScheduleMoveDone(kLookAheadTime);
	}
}

void CFuncTrackTrain::AfterRestore()
{
	BaseClass::AfterRestore();
	// A restored train normally still has its node. Only one whose handle no longer leads to a
	// path node searches for the nearest, on its next think.
	if (!CurrentPath())
	{
		SetThinkContext(static_cast<BASEPTR>(&CFuncTrackTrain::NearestPath), 0.0f, nullptr);
		ScheduleThink(gpGlobals->m_flCurTime);
	}
}

// ---------------------------------------------------------------------------
// Driving

void CFuncTrackTrain::Next()
{
	// A step can still be due after a stop: if an input fired by ReachNode halts the train, the
	// outer Next schedules itself once more regardless. That step ends here and schedules nothing.
	if (m_flSpeed == 0.0f)
	{
		DevMsg(2, "TRAIN(%s): Speed is 0\n", GetDebugLabel(this));
		StopMoveSounds();
		return;
	}
	CPathTrack *path = CurrentPath();
	if (!path)
	{
		DevMsg(2, "TRAIN(%s): Lost path\n", GetDebugLabel(this));
		StopMoveSounds();
		m_flSpeed = 0.0f;
		return;
	}

	if (g_nNextDepth >= kMaxNextDepth)
	{
		ThinkNextAt(gpGlobals->m_flCurTime);
		return;
	}
	// The count is tied to this object's lifetime, so each way out of the function takes it back.
	struct NextDepth
	{
		NextDepth() { ++g_nNextDepth; }
		~NextDepth() { --g_nNextDepth; }
	} depth;

	UpdateMoveSounds();

	Vector position = GetLocalOrigin();
	// The train rides m_height above the track. The height is taken off for the walk along the
	// nodes and put back afterwards.
	position.z -= m_height;
	CPathTrack *after = nullptr;
	// The distance is signed: 200 units per second looks 20 units ahead, and -200 looks 20 back.
	// The walk moves position to that point, so a node counts as reached when the look-ahead point
	// passes it, slightly before the train does.
	CPathTrack *reached = path->WalkAlong(position, m_flSpeed * kLookAheadTime, true, &after);
	if (m_debugOverlays & OVERLAY_BBOX_BIT)
	{
		const Vector post(0.0f, 0.0f, 32.0f);
		const Vector half(16.0f, 16.0f, 16.0f);
		if (reached)
		{
			DebugDraw::Line(CurrentAbsOrigin(), reached->CurrentAbsOrigin(), 255, 0, 0, true, kLookAheadTime);
			DebugDraw::Line(reached->CurrentAbsOrigin(), reached->CurrentAbsOrigin() + post, 255, 0, 0, true,
				kLookAheadTime);
			DebugDraw::Box(reached->CurrentAbsOrigin(), half * -1.0f, half, 255, 0, 0, 0, kLookAheadTime);
		}
		if (after)
		{
			DebugDraw::Line(CurrentAbsOrigin(), after->CurrentAbsOrigin(), 0, 255, 0, true, kLookAheadTime);
			DebugDraw::Line(after->CurrentAbsOrigin(), after->CurrentAbsOrigin() + post, 0, 255, 0, true,
				kLookAheadTime);
			DebugDraw::Box(after->CurrentAbsOrigin(), half * -1.0f, half, 0, 255, 0, 0, kLookAheadTime);
		}
	}
	position.z += m_height;

	if (reached)
	{
		UpdateVelocityAlongPath(reached, after, position, gpGlobals->m_flFrameTime);
		// This runs before the current node changes, because steering towards the look-ahead point
		// walks from the node the train still holds.
		UpdateOrientationAlongPath(reached, after, position, gpGlobals->m_flFrameTime);
		if (reached != path)
		{
			// The new node must be stored before ReachNode is called. ReachNode can run Next again
			// through ChangeSpeed, and that step would otherwise start from the old node and reach
			// the same one once more.
			SetCurrentPath(reached);
			ReachNode(reached);
			if (after && (after->m_spawnflags & SF_PATH_TELEPORT))
				JumpToPathNode(after);
		}
		// Due at the current time, the next step comes on the following tick, so velocity and turn
		// rate are renewed each tick.
		ThinkNextAt(gpGlobals->m_flCurTime);
		// No function is called at move-done while driving; its time is merely pushed ahead again
		// at each step.
		SetMoveDone(nullptr);
		ScheduleMoveDone(kDeadEndMoveDone);
		return;
	}

	// The end of the track: on to the end point at the former speed.
	StopMoveSounds();
	// At this point the vector is the way left to the end of the track, not yet a velocity.
	Vector velocity = position - GetLocalOrigin();
	AssignAngularVelocity(QAngle(0.0f, 0.0f, 0.0f));
	const float distance = velocity.Length();
	// The signed speed is saved before it is cleared, because DeadEnd reads the direction of
	// travel from it.
	m_oldSpeed = m_flSpeed;
	m_flSpeed = 0.0f;
	if (distance > 0.0f && m_oldSpeed != 0.0f)
	{
		const float speed = std::fabs(m_oldSpeed);
		// The remaining way is scaled to the former speed and DeadEnd is timed for the arrival: 30
		// units at speed 100 take 0.3 seconds.
		AssignLocalVelocity(velocity * (speed / distance));
		SetMoveDone(static_cast<BASEPTR>(&CFuncTrackTrain::DeadEnd));
		SetThinkContext(nullptr, 0.0f, nullptr);
		ScheduleThink(-1.0f);
		ScheduleMoveDone(distance / speed);
	}
	else
	{
		// Already at the end, so there is nothing left to coast and DeadEnd stops the train at
		// once.
		AssignLocalVelocity(velocity);
		DeadEnd();
	}
}

void CFuncTrackTrain::DeadEnd()
{
	CPathTrack *node = CurrentPath();
	DevMsg(2, "TRAIN(%s): Dead end ", GetDebugLabel(this));
	if (node)
	{
		// The current speed is already 0 here, so the saved one tells which way the train was
		// going.
		const bool forward = m_oldSpeed >= 0.0f;
		int steps = 0;
		// Goes on to the last usable node in that direction, which is the one that gets the input.
		// Coming back to the starting node or using up kMaxPathSteps ends the walk on a looped
		// track.
		for (CPathTrack *ahead = CPathTrack::UsableTrack(node->TrackInDirection(forward), true);
			ahead && ahead != CurrentPath() && ++steps <= kMaxPathSteps;
			ahead = CPathTrack::UsableTrack(ahead->TrackInDirection(forward), true))
		{
			node = ahead;
		}
	}
	AssignLocalVelocity(Vector(0.0f, 0.0f, 0.0f));
	AssignAngularVelocity(QAngle(0.0f, 0.0f, 0.0f));
	if (node)
	{
		DevMsg(2, "at %s\n", GetDebugLabel(node));
		node->ReceiveInput("InPass", this, this, variant_t(), 0);
	}
	else
	{
		DevMsg(2, "\n");
	}
}

void CFuncTrackTrain::ReachNode(CPathTrack *node)
{
	if (!node)
		return;
	// The following node is where the firing stops, so just the reached node gets the input.
	FirePassInputsAlong(node, node->NextTrack(), true);
	// The flag is set before the speed test, so a node that takes control away from players also
	// applies its own speed on the same visit.
	if (node->m_spawnflags & SF_PATH_DISABLE_TRAIN)
		m_spawnflags |= SF_TRACKTRAIN_NOCONTROL;
	// A node's speed applies only to trains that players cannot control, and 0 means that the node
	// sets none.
	if ((m_spawnflags & SF_TRACKTRAIN_NOCONTROL) && node->m_flSpeed != 0.0f)
	{
		ChangeSpeed(node->m_flSpeed);
		DevMsg(2, "TrackTrain %s arrived at %s, speed to %4.2f\n", GetDebugLabel(this), GetDebugLabel(node),
			static_cast<double>(node->m_flSpeed));
	}
}

void CFuncTrackTrain::FirePassInputsAlong(CPathTrack *start, CPathTrack *end, bool forward)
{
	// The node at which the walk stops gets no input: forwards that is end, backwards it is start.
	// The step limit ends the walk on a loop that never meets it.
	CPathTrack *node = forward ? start : end;
	CPathTrack *stop = forward ? end : start;
	int steps = 0;
	while (node && node != stop && ++steps <= kMaxPathSteps)
	{
		node->ReceiveInput("InPass", this, this, variant_t(), 0);
		node = forward ? node->NextTrack() : node->PreviousTrack();
	}
}

void CFuncTrackTrain::JumpToPathNode(CPathTrack *node)
{
	Vector look = node->GetLocalOrigin();
	node->WalkAlong(look, m_length, false);
	QAngle angles;
	// If the walk did not move the point, there is no track direction to take, so the train keeps
	// its present angles.
	if ((m_spawnflags & SF_TRACKTRAIN_FIXED_ORIENTATION) || look == node->GetLocalOrigin())
	{
		angles = GetLocalAngles();
	}
	else
	{
		angles = node->FacingAngles(IsMovingForward());
		if (m_spawnflags & SF_TRACKTRAIN_NOPITCH)
			angles.x = GetLocalAngles().x;
	}
	const Vector origin = node->GetLocalOrigin();
	TeleportTo(&origin, &angles, nullptr);
	// Drops the turn rate worked out for the segment the train has just left.
	AssignAngularVelocity(QAngle(0.0f, 0.0f, 0.0f));
}

void CFuncTrackTrain::UpdateVelocityAlongPath(CPathTrack *node, CPathTrack *next, const Vector &position, float)
{
	// The look-ahead point already lies behind a reversing train, so this direction needs no sign.
	Vector direction = position - GetLocalOrigin();
	VectorNormalize(direction);
	if (m_eVelocityType == TrainVelocity_LinearBlend || m_eVelocityType == TrainVelocity_EaseInEaseOut)
	{
		if (node && next)
		{
			// The train's own speed stands in by its magnitude: m_dir gives
			// the sign, and a signed fallback would turn a reversing train.
			const float a = NodeSpeed(node) != 0.0f ? NodeSpeed(node) : std::fabs(m_flSpeed);
			// A next node without a speed takes over the first one's value, which makes the speed
			// constant on that segment.
			const float b = NodeSpeed(next) != 0.0f ? NodeSpeed(next) : a;
			if (a == b)
			{
				m_flSpeed = a * m_dir;
			}
			else
			{
				const float length = (next->GetLocalOrigin() - node->GetLocalOrigin()).Length();
				if (length != 0.0f)
				{
					// The share of the segment covered, measured in a straight line from the node.
					// From 100 to 200, a quarter of the way gives 125 in the linear mode and about
					// 115.6 with easing.
					float t = (GetLocalOrigin() - node->GetLocalOrigin()).Length() / length;
					if (m_eVelocityType == TrainVelocity_EaseInEaseOut)
						t = SmoothStep(t);
					m_flSpeed = (a * (1.0f - t) + b * t) * m_dir;
				}
			}
		}
	}
	else if (m_eVelocityType != TrainVelocity_Instantaneous)
	{
		// An unknown velocity type leaves the train's velocity untouched.
		return;
	}
	// The size alone is used, because the direction already accounts for reversing.
	AssignLocalVelocity(direction * std::fabs(m_flSpeed));
}

void CFuncTrackTrain::UpdateOrientationAlongPath(CPathTrack *node, CPathTrack *next, const Vector &position,
	float interval)
{
	if ((m_spawnflags & SF_TRACKTRAIN_FIXED_ORIENTATION) || m_eOrientationType == TrainOrientation_Fixed)
		return;
	if (m_eOrientationType == TrainOrientation_AtPathTracks)
		OrientTowardsLookAhead(node, next, position, interval);
	else if (m_eOrientationType == TrainOrientation_LinearBlend || m_eOrientationType == TrainOrientation_EaseInEaseOut)
		OrientByNodeBlend(m_eOrientationType, node, next, position, interval);
}

void CFuncTrackTrain::OrientTowardsLookAhead(CPathTrack *node, CPathTrack *, const Vector &, float interval)
{
	const QAngle current = WrapAnglesTo360(GetLocalAngles());
	QAngle target = current;
	CPathTrack *path = CurrentPath();
	if (node && path)
	{
		Vector front = GetLocalOrigin();
		front.z -= m_height;
		float length = m_length > 0.0f ? m_length : kDefaultFrontLength;
		// A reversing train looks along the track behind it and the result is turned round below.
		// It therefore backs up with its front still facing forward.
		if (!IsMovingForward())
			length = -length;
		path->WalkAlong(front, length, false);
		front.z += m_height;
		Vector face = front - GetLocalOrigin();
		if (!IsMovingForward())
			face = face * -1.0f;
		// A vector straight up or down has no heading, so the train keeps its angles in that case.
		if (face.x != 0.0f || face.y != 0.0f)
		{
			DirectionToAngles(face, target);
			target = WrapAnglesTo360(target);
		}
	}
	SteerToAngles(current, target, interval);
}

void CFuncTrackTrain::OrientByNodeBlend(int type, CPathTrack *node, CPathTrack *next, const Vector &, float interval)
{
	const bool forward = IsMovingForward();
	QAngle a = node ? WrapAnglesTo360(node->FacingAngles(forward)) : WrapAnglesTo360(GetLocalAngles());
	// Without a next node both ends are the same, and the train simply turns to the reached node's
	// angles.
	QAngle b = next ? WrapAnglesTo360(next->FacingAngles(forward)) : a;
	if (m_spawnflags & SF_TRACKTRAIN_NOPITCH)
		b.x = a.x;

	float t = 0.0f;
	if (node && a != b)
	{
		const float length = next ? (next->GetLocalOrigin() - node->GetLocalOrigin()).Length() : 0.0f;
		// Nodes at one point have no length to divide by; t then stays 0 and the first node's
		// angles hold.
		if (length != 0.0f)
			t = (GetLocalOrigin() - node->GetLocalOrigin()).Length() / length;
		if (type == TrainOrientation_EaseInEaseOut)
			t = SmoothStep(t);
	}
	Quaternion qa, qb;
	AnglesToQuaternion(a, qa);
	AnglesToQuaternion(b, qb);
	QAngle target = b;
	// Equal orientations skip the blend, and the target is the second node's angles as they are.
	if (QuaternionAngleBetween(qa, qb) != 0.0f)
	{
		Quaternion blended;
		QuaternionSlerp(qa, qb, t, blended);
		QuaternionToAngles(blended, target);
	}
	// Set again after the blend: interpolating between two headings with the same pitch can pass
	// through a different pitch.
	if (m_spawnflags & SF_TRACKTRAIN_NOPITCH)
		target.x = a.x;
	SteerToAngles(GetLocalAngles(), target, interval);
}

void CFuncTrackTrain::SteerToAngles(const QAngle &current, const QAngle &target, float interval)
{
	float pitchStep = (m_spawnflags & SF_TRACKTRAIN_NOPITCH) ? 0.0f : AngleDifference180(target.x, current.x);
	float yawStep = AngleDifference180(target.y, current.y);
	if (std::fabs(pitchStep) < kMinimumSteer)
		pitchStep = 0.0f;
	if (std::fabs(yawStep) < kMinimumSteer)
		yawStep = 0.0f;
	// A zero frame time would divide by zero below, so the look-ahead time takes its place.
	if (interval == 0.0f)
		interval = kLookAheadTime;

	// The whole difference is to be covered within the interval: 1.5 degrees in 0.015 seconds is
	// 100 degrees per second. Roll keeps its present rate unless banking is on.
	QAngle velocity(pitchStep / interval, yawStep / interval, m_vecAngVelocity.z);
	// The sign of the yaw rate picks the side to lean to, with m_flBank as the roll to reach. At 5
	// degrees per second or less the goal is upright, and the result is multiplied by 4.
	if (m_flBank != 0.0f)
	{
		const float roll = current.z;
		if (velocity.y < -kBankYawRate)
			velocity.z = AngleDifference180(ApproachAngleValue(-m_flBank, roll, m_flBank * 2.0f), roll);
		else if (velocity.y > kBankYawRate)
			velocity.z = AngleDifference180(ApproachAngleValue(m_flBank, roll, m_flBank * 2.0f), roll);
		else
			velocity.z = AngleDifference180(ApproachAngleValue(0.0f, roll, m_flBank * 4.0f), roll) * 4.0f;
	}
	AssignAngularVelocity(velocity);
}

// ---------------------------------------------------------------------------
// Sounds

float CFuncTrackTrain::SoundSpeedFraction() const
{
	float fraction;
	// With the flag the sound follows the share of the top speed, and a top speed of 0 counts as
	// standing. Otherwise the scale is fixed: 250 units per second is 0.25, and 1000 or more is 1.
	if (m_spawnflags & SF_TRACKTRAIN_USE_MAXSPEED_FOR_PITCH)
		fraction = m_maxSpeed != 0.0f ? std::fabs(m_flSpeed) / m_maxSpeed : 0.0f;
	else
		fraction = std::fabs(m_flSpeed) * 0.001f;
	return std::clamp(fraction, 0.0f, 1.0f);
}

void CFuncTrackTrain::UpdateMoveSounds()
{
	// A train without any of these sounds does not set the playing flag, so StopMoveSounds has
	// nothing to do for it either.
	if (!m_iszSoundMove && !m_iszSoundStart && !m_iszSoundMovePing)
		return;
	const float fraction = SoundSpeedFraction();
	// Pitch rises with speed between the two limits: with 60 and 200, half speed gives 130.
	const int pitch = static_cast<int>(
		static_cast<float>(m_nMoveSoundMinPitch) + static_cast<float>(m_nMoveSoundMaxPitch - m_nMoveSoundMinPitch) * fraction);
	const Vector centre = GetWorldCentre();

	MoverSound sound{CHAN_ITEM, m_flVolume, SNDLVL_NORM};
	sound.origin = &centre;
	MoverSound loop{CHAN_STATIC, m_flVolume, SNDLVL_NORM};
	loop.origin = &centre;
	loop.reliable = true;
	loop.pitch = pitch;
	// Pings come closer together as the train speeds up: with times of 2 and 8 seconds, a fraction
	// of 0.25 waits 6.5 seconds.
	const float nextPing = m_flMoveSoundMaxTime + (m_flMoveSoundMinTime - m_flMoveSoundMaxTime) * fraction;

	// The start sound and the loop are begun once per run; later calls come from each driving step
	// and only adjust them.
	if (!m_bSoundPlaying)
	{
		EmitMoverSound(this, m_iszSoundStart, sound);
		EmitMoverSound(this, m_iszSoundMove, loop);
		m_flNextMoveSoundTime = gpGlobals->m_flCurTime + nextPing;
		m_bSoundPlaying = true;
		return;
	}
	// This flag changes the pitch of the loop that is already playing instead of starting it
	// again.
	loop.flags = SND_CHANGE_PITCH;
	EmitMoverSound(this, m_iszSoundMove, loop);
	if (m_iszSoundMovePing && *m_iszSoundMovePing && gpGlobals->m_flCurTime > m_flNextMoveSoundTime)
	{
		EmitSound(m_iszSoundMovePing);
		m_flNextMoveSoundTime = gpGlobals->m_flCurTime + nextPing;
	}
}

void CFuncTrackTrain::StopMoveSounds()
{
	// The flag lets stopping code call this freely: the stop sound is heard once per run and not
	// at all for a train that was silent.
	if (!m_bSoundPlaying)
		return;
	if (m_iszSoundMove && *m_iszSoundMove)
		StopSound(EntityIndex(), CHAN_STATIC, m_iszSoundMove);
	const Vector centre = GetWorldCentre();
	MoverSound sound{CHAN_ITEM, m_flVolume, SNDLVL_NORM};
	sound.origin = &centre;
	EmitMoverSound(this, m_iszSoundStop, sound);
	m_bSoundPlaying = false;
}

// ---------------------------------------------------------------------------
// Blockers and debugging

void CFuncTrackTrain::HandleBlocked(CBaseEntity *blocker)
{
	if (!blocker)
		return;
	// Something standing on the train is a rider, not an obstacle: it is lifted a little and
	// neither pushed aside nor hurt.
	if ((blocker->m_fFlags & FL_ONGROUND) && blocker->GroundEntity() == this)
	{
		DevMsg(1, "TRAIN(%s): Blocked by %s\n", GetDebugLabel(this), blocker->GetClassname());
		// The lift is given only to a rider with no vertical speed, so repeated calls do not add
		// up. It equals the train's speed up to 50: a train at 30 lifts by 30, one at 200 by 50.
		if (blocker->CurrentAbsVelocity().z == 0.0f)
		{
			Vector velocity = blocker->CurrentAbsVelocity();
			velocity.z += std::min(std::fabs(m_flSpeed), kRiderLiftCap);
			blocker->SetAbsoluteVelocity(velocity);
		}
		return;
	}

	Vector away = blocker->CurrentAbsOrigin() - CurrentAbsOrigin();
	VectorNormalize(away);
	// The damage value doubles as the push speed: 20 throws the blocker away at 20 units per
	// second, and 0 just stops it.
	blocker->SetAbsoluteVelocity(away * m_flBlockDamage);

	if ((m_spawnflags & SF_TRACKTRAIN_UNBLOCKABLE_BY_PLAYER) && m_pPhysicsObject)
	{
		// The physics-driven toucher most in the way goes to the solver.
		CBaseEntity *mostInWay = nullptr;
		float best = -1e30f;
		const Vector velocity = CurrentAbsVelocity();
		if (IPhysicsContactSnapshot *snapshot = m_pPhysicsObject->CreateContactSnapshot())
		{
			for (; snapshot->IsValid(); snapshot->NextContact())
			{
				IPhysicsObject *other = snapshot->GetOtherObject();
				CBaseEntity *toucher = other ? static_cast<CBaseEntity *>(other->GetGameData()) : nullptr;
				// Contacts without an entity, the train itself and things not moved by physics are
				// passed over.
				if (!toucher || toucher == this || toucher->m_MoveType != MOVETYPE_VPHYSICS)
					continue;
				Vector normal;
				snapshot->GetSurfaceNormal(normal);
				// The contact whose normal points most along the train's velocity wins.
				const float dot = DotProduct(normal, velocity);
				if (dot > best)
				{
					best = dot;
					mostInWay = toucher;
				}
			}
			// The snapshot was created here and must be given back, so the loop above must not
			// return early.
			m_pPhysicsObject->DestroyContactSnapshot(snapshot);
		}
		if (mostInWay)
			CreateEntityPhysicsSolver(this, mostInWay, true, kTrainSolverSeconds);
	}

	DevWarning(2, "TRAIN(%s): Blocked by %s (dmg:%.2f)\n", GetDebugLabel(this), blocker->GetClassname(),
		static_cast<double>(m_flBlockDamage));
	// With no damage set, the blocker is only pushed. The train counts as both the inflictor and
	// the attacker.
	if (m_flBlockDamage > 0.0f)
		blocker->TakeDamage(CTakeDamageInfo(this, this, m_flBlockDamage, DMG_CRUSH));
}

void CFuncTrackTrain::DrawDebugShapes()
{
	if (m_debugOverlays & OVERLAY_BBOX_BIT)
	{
		const Vector half(4.0f, 4.0f, 4.0f);
		DebugDraw::Box(CurrentAbsOrigin(), half * -1.0f, half, 255, 0, 255, 0, 0.0f);
		Vector forward;
		AnglesToForward(CurrentAbsAngles(), forward);
		// The second box marks the point m_length ahead of the origin, the distance also used when
		// looking along the track for a heading.
		DebugDraw::Box(CurrentAbsOrigin() + forward * m_length, half * -1.0f, half, 255, 0, 255, 0, 0.0f);
	}
	BaseClass::DrawDebugShapes();
}

int CFuncTrackTrain::DrawDebugText()
{
	int line = BaseClass::DrawDebugText();
	if (m_debugOverlays & OVERLAY_TEXT_BIT)
	{
		char text[256];
		const QAngle &angles = GetLocalAngles();
		snprintf(text, sizeof(text), "angles: %g %g %g", static_cast<double>(angles.x), static_cast<double>(angles.y),
			static_cast<double>(angles.z));
		DrawOverlayText(line++, text, 0.0f, 255, 255, 255, 255);
		// The first number is the length of the actual velocity and has no sign; the goal in
		// brackets is negative for a reversing train.
		snprintf(text, sizeof(text), "current speed (goal): %g (%g)", static_cast<double>(GetLocalVelocity().Length()),
			static_cast<double>(m_flSpeed));
		DrawOverlayText(line++, text, 0.0f, 255, 255, 255, 255);
		snprintf(text, sizeof(text), "max speed: %g", static_cast<double>(m_maxSpeed));
		DrawOverlayText(line++, text, 0.0f, 255, 255, 255, 255);
	}
	// Returns the next free line, so that a caller can add its text below.
	return line;
}
