/*
 * Moves, steers and animates a drivable walking machine, with separate server and client halves
 * chosen by CLIENT_DLL. On the server, PhysicsSimulate runs Drive once a tick: the driver's last
 * command changes the speeds and yaw, a hull trace finds how far the box can go, and SnapToGround
 * settles it and picks the ground entity that decides the next tick's branch. The driver handle
 * and both speeds then travel through the send table to the matching receive table. The client
 * turns them into pose values and a playback rate, and limits the driver's view. SetDriver, Driver
 * and GetExitPosition serve both halves.
 */
#include "game_shared/player/zyrmobilearmor.h"

#include <cmath>

#include "engine/contents.h"
#include "engine/icollideable.h"
#include "game_shared/entity/movekinds.h"
#include "game_shared/movement/gamemovement.h"
#include "game_shared/player/usercmd.h"
#include "game_shared/util/gametime.h"
#include "sharedmobilearmor.h"
#include "sharedzyrplayer.h"
#include "tier0/dbg.h"
#include "tier1/matrix3x4.h"

#ifdef CLIENT_DLL
#include <cstddef>

#include "engine/imodelinfo.h"
#include "game/clientclass.h"
#include "game_shared/core/modelcachelock.h"
#include "tier1/angles.h"
#else
#include "engine/edict.h"
#include "game_shared/util/traces.h"
#include "game_shared/entity/entityflags.h"
#endif

// Works in both libraries: on the client the header defines CZyrMobileArmorBase as
// C_ZyrMobileArmorBase, so the same text gives the offsets of the client's own layout.
#define ARMOR_OFFSET(field) static_cast<int>(offsetof(CZyrMobileArmorBase, field))

// The box begins 3 units above the origin, so an armour resting on a floor at height 0 has its
// origin near -3. Every movement trace uses this hull, as do the collision bounds, and they must
// agree or the armour would come to rest where its own box does not fit.
const Vector CZyrMobileArmorBase::kHullMins(-46.0f, -46.0f, 3.0f);
const Vector CZyrMobileArmorBase::kHullMaxs(46.0f, 46.0f, 120.0f);

namespace
{
const char *const kArmorModel = "models/mobilearmor/vodadi_hma.mdl";
} // namespace

#ifndef CLIENT_DLL
REGISTER_ENTITY_FACTORY(zyr_mobilearmor_base, CZyrMobileArmorBase);

// Names and types here have to match the client's receive props below. The speeds go out as
// unscaled floats, so the client's poses work from the values the server reached.
BEGIN_SEND_TABLE(DT_ZyrMobileArmorBase)
	MakeSendPropTable("baseclass", 0, &DT_BaseAnimatingOverlay),
	// The client animates the armour itself: none of the animation state
	// goes out.
	MakeSendPropExclusion("DT_BaseAnimating", "m_flPoseParameter"),
	MakeSendPropExclusion("DT_BaseAnimating", "m_flPlaybackRate"),
	MakeSendPropExclusion("DT_BaseAnimating", "m_nSequence"),
	MakeSendPropExclusion("DT_BaseAnimatingOverlay", "overlay_vars"),
	MakeSendPropExclusion("DT_ServerAnimationData", "m_flCycle"),
	MakeSendPropExclusion("DT_AnimTimeMustBeFirst", "m_flAnimTime"),
	MakeSendPropEntityHandle("m_Driver", ARMOR_OFFSET(m_Driver)),
	MakeSendPropFloat("m_ForwardSpeed", ARMOR_OFFSET(m_ForwardSpeed), 4, 0, SPROP_NOSCALE),
	MakeSendPropFloat("m_SideSpeed", ARMOR_OFFSET(m_SideSpeed), 4, 0, SPROP_NOSCALE),
END_SEND_TABLE(DT_ZyrMobileArmorBase)

IMPLEMENT_SERVER_CLASS_RECORD(CZyrMobileArmorBase, DT_ZyrMobileArmorBase)

namespace
{
PrecacheRegistration s_ArmorPrecache(PrecacheClassByName, "zyr_mobilearmor_base");

// The client's kForwardPoseScale is the reciprocal of this speed (1 / 56.76), and kTurnRate uses
// the same factor to reach 20 degrees a second at full speed. Change one and the others must
// follow.
const float kMaxForwardSpeed = 56.76f;
const float kMaxSideSpeed = 30.0f;
const float kAcceleration = 80.0f;
const float kDeceleration = 120.0f;
const float kMoveThreshold = 10.0f;
// Degrees of turn a second per unit of forward speed.
const float kTurnRate = 0.017618041f * 20.0f;
const float kFallSpeed = 800.0f;
// Slightly more than kSnapHeight, so a raised try ends just above what the snap then brings back
// down.
const float kStepHeight = 15.03125f;
const float kSnapHeight = 15.0f;
const float kDriverLockTime = 3.0f;

// A speed without input falls towards 0 by the deceleration.
float Decay(float speed, float step)
{
	// The limits at 0 keep a step from overshooting into the opposite direction: 1.5 less a step
	// of 1.8 gives 0, not -0.3. Speeds from -1 to 1 stop at once.
	if (speed > 1.0f)
		return std::fmax(speed - step, 0.0f);
	if (speed < -1.0f)
		return std::fmin(speed + step, 0.0f);
	return 0.0f;
}

float Clamp(float value, float limit)
{
	return value > limit ? limit : (value < -limit ? -limit : value);
}

float HorizontalDistanceSquared(const Vector &a, const Vector &b)
{
	const float dx = a.x - b.x, dy = a.y - b.y;
	return dx * dx + dy * dy;
}
} // namespace

CServerClassRecord *CZyrMobileArmorBase::GetNetworkClass()
{
	return &g_CZyrMobileArmorBase_ServerClass;
}

void CZyrMobileArmorBase::SpawnEntity()
{
	BaseClass::SpawnEntity();
	TurnOnClientSideAnimation();
	// The engine wants a model precached before it is set, so this has to come before AssignModel.
	PrecacheAssets();
	AssignModel(kArmorModel);
	SetMoveKind(MOVETYPE_WALK, MOVECOLLIDE_DEFAULT);
	SetCollisionGroupValue(COLLISION_GROUP_PLAYER);
	m_fFlags |= FL_ONGROUND;
	CollisionProp()->SetSolidKind(SOLID_BBOX);
	CollisionProp()->AddSolidFlags(FSOLID_NOT_STANDABLE);
	m_flFriction = 1.0f;
	m_flGravity = 1.0f;
	m_lifeState = 0;
	m_iHealth = 100;
	StoreTakeDamageMode(0);
	m_nRenderFX = 0;
	SetCollisionBounds(kHullMins, kHullMaxs);
	m_bAnimatedEveryTick = true;
	m_bSimulatedEveryTick = true;
}

void CZyrMobileArmorBase::PrecacheAssets()
{
	PrecacheModelFile(kArmorModel);
}

int CZyrMobileArmorBase::RecomputeTransmitState()
{
	return SetEdictTransmitFlags(FL_EDICT_ALWAYS);
}

int CZyrMobileArmorBase::DecideTransmit(const CCheckTransmitInfo *info)
{
	return FL_EDICT_ALWAYS;
}

// The added flag lets a player's use key pick the armour out; ReceiveUse depends on it.
int CZyrMobileArmorBase::GetCapabilityFlags()
{
	return BaseClass::GetCapabilityFlags() | FCAP_IMPULSE_USE;
}

// A null activator or one that is not a player is ignored; the caller, use type and value play no
// part.
void CZyrMobileArmorBase::ReceiveUse(CBaseEntity *activator, CBaseEntity *caller, int useType, float value)
{
	if (CZYRPlayer *player = activator && activator->IsPlayerClass() ? ToZYRPlayer(activator) : nullptr)
		player->EnterControlledEntity(this);
}

void CZyrMobileArmorBase::PhysicsSimulate()
{
	// Once a tick: the driver's simulation asks its parent first as well.
	if (m_nSimulationTick == gpGlobals->m_nTickCount)
		return;
	// Recorded before Drive runs, so a nested call within the same tick returns early instead of
	// moving the armour twice.
	m_nSimulationTick = gpGlobals->m_nTickCount;
	Drive(gpGlobals->m_flFrameTime);
}

// The position follows the armour's axes while the angles follow the driver's eyes, so looking
// around turns the camera in place rather than orbiting it. For a level armour at the origin with
// yaw 0 the camera stands at (-140, 0, 80). The client's DriverViewPosition uses the same offsets
// and must stay in step.
void CZyrMobileArmorBase::GetDriverView(Vector &origin, QAngle &angles)
{
	CZYRPlayer *driver = Driver();
	angles = driver ? driver->GetEyeOrientation() : CurrentAbsAngles();
	Vector forward, up;
	AnglesToVectors(CurrentAbsAngles(), &forward, nullptr, &up);
	origin = CurrentAbsOrigin() + up * 80.0f - forward * 140.0f;
}

// Changes both speeds, and the yaw when driven forward with a lean button held. Input must pass
// the threshold: a move of exactly 10 counts as none and the speed decays.
void CZyrMobileArmorBase::StepSpeeds(const CUserCmd &command, float frameTime)
{
	if (command.forwardmove > kMoveThreshold)
	{
		m_ForwardSpeed += kAcceleration * frameTime;
		const int lean = command.buttons & (IN_LEAN_LEFT | IN_LEAN_RIGHT);
		if (lean)
		{
			QAngle angles = CurrentAbsAngles();
			// Uses the speed before it is clamped below. At 56.76 a tick of 0.015 s turns about
			// 0.3 degrees; at speed 0 the armour cannot turn. With both lean buttons held, left
			// wins.
			const float turn = m_ForwardSpeed * kTurnRate * frameTime;
			angles.y += (command.buttons & IN_LEAN_LEFT) ? turn : -turn;
			while (angles.y < 0.0f)
				angles.y += 360.0f;
			while (angles.y > 360.0f)
				angles.y -= 360.0f;
			if (!std::isfinite(angles.x) || !std::isfinite(angles.y) || !std::isfinite(angles.z))
				DevMsg("Onoes!\n");
			SetAbsoluteAngles(angles);
		}
	}
	else if (command.forwardmove < -kMoveThreshold)
	{
		m_ForwardSpeed -= kAcceleration * frameTime;
	}
	else
	{
		m_ForwardSpeed = Decay(m_ForwardSpeed, kDeceleration * frameTime);
	}
	m_ForwardSpeed = Clamp(m_ForwardSpeed, kMaxForwardSpeed);

	if (command.sidemove > kMoveThreshold)
		m_SideSpeed += kAcceleration * frameTime;
	else if (command.sidemove < -kMoveThreshold)
		m_SideSpeed -= kAcceleration * frameTime;
	else
		m_SideSpeed = Decay(m_SideSpeed, kDeceleration * frameTime);
	m_SideSpeed = Clamp(m_SideSpeed, kMaxSideSpeed);
}

// The axes are taken before StepSpeeds, so a turn made in this tick steers the movement only from
// the next one.
void CZyrMobileArmorBase::Drive(float frameTime)
{
	Vector forward, right;
	AnglesToVectors(CurrentAbsAngles(), &forward, &right, nullptr);

	CUserCmd command;
	if (CZYRPlayer *driver = Driver())
	{
		command = driver->LastUserCmd();
		// The same key gets in and out. Without the wait, a press still held from entering would
		// put the driver straight out again.
		if ((command.buttons & IN_USE) && gpGlobals->m_flCurTime - m_flDriverEnterTime > kDriverLockTime)
		{
			driver->LeaveControlledEntity();
			// The departing driver's input is dropped, so this tick already decays the speeds as
			// for an empty armour.
			command = CUserCmd();
		}
	}
	StepSpeeds(command, frameTime);

	const Vector origin = CurrentAbsOrigin();
	Vector desired = origin + forward * (m_ForwardSpeed * frameTime) + right * (m_SideSpeed * frameTime);
	// The fall is part of the move even on the ground, so on a flat floor this trace is normally
	// blocked and StepPosition does the walking.
	desired.z -= kFallSpeed * frameTime;

	CTraceResult trace;
	UTIL_TraceHullIgnore(origin, desired, kHullMins, kHullMaxs, MASK_PLAYERSOLID, this, COLLISION_GROUP_PLAYER_MOVEMENT,
		&trace);
	Vector position;
	// This is the ground as last assigned, normally by the previous tick's SnapToGround.
	if (GroundEntity())
	{
		if (trace.m_flFraction < 1.0f)
			position = SnapToGround(StepPosition(origin, desired, trace.m_vecEnd));
		else
			position = SnapToGround(desired);
	}
	else
	{
		// In the air only the height changes. The speeds still follow the input but carry the
		// armour nowhere until it has ground again.
		position = SnapToGround(Vector(origin.x, origin.y, origin.z - kFallSpeed * frameTime));
	}
	SetAbsoluteVelocity(position - origin);
	SetAbsoluteOrigin(position);
}

// Retries the move with its end 15.03 units higher and lower, and keeps whichever result got
// farthest horizontally. On a flat floor with a tick of 0.015 s the fall is 12 units, so the
// raised end lies about 3 above the origin: that line clears the floor and covers the full
// distance, and SnapToGround brings the armour down again.
Vector CZyrMobileArmorBase::StepPosition(const Vector &origin, const Vector &desired, const Vector &blockedEnd)
{
	Vector best = blockedEnd;
	float bestDistance = HorizontalDistanceSquared(blockedEnd, origin);
	Vector candidates[2];
	bool found[2] = {false, false};
	const float heights[2] = {kStepHeight, -kStepHeight};
	for (int i = 0; i < 2; ++i)
	{
		CTraceResult trace;
		const Vector end(desired.x, desired.y, desired.z + heights[i]);
		UTIL_TraceHullIgnore(origin, end, kHullMins, kHullMaxs, MASK_PLAYERSOLID, this, COLLISION_GROUP_PLAYER_MOVEMENT,
			&trace);
		// A try that starts in or stays in a solid has no usable end and is left out.
		if (!trace.m_bStartSolid && !trace.m_bAllSolid)
		{
			candidates[i] = trace.m_vecEnd;
			found[i] = true;
		}
	}
	// A squared distance is never negative, so -1 makes a missing try lose every comparison.
	const float raised = found[0] ? HorizontalDistanceSquared(candidates[0], origin) : -1.0f;
	const float lowered = found[1] ? HorizontalDistanceSquared(candidates[1], origin) : -1.0f;
	// Only a strictly farther try wins: a tie with the blocked end keeps that end, and a tie
	// between the two tries goes to the raised one.
	if (found[1] && lowered > bestDistance && lowered > raised)
		return candidates[1];
	if (found[0] && raised > bestDistance)
		best = candidates[0];
	return best;
}

// A miss returns the point 15 units below the one given and clears the ground entity, which sends
// the next Drive down its falling branch.
Vector CZyrMobileArmorBase::SnapToGround(const Vector &point)
{
	CTraceResult trace;
	UTIL_TraceHullIgnore(Vector(point.x, point.y, point.z + kSnapHeight),
		Vector(point.x, point.y, point.z - kSnapHeight), kHullMins, kHullMaxs, MASK_PLAYERSOLID, this,
		COLLISION_GROUP_PLAYER_MOVEMENT, &trace);
	AssignGroundEntity(trace.m_flFraction < 1.0f ? trace.m_pEnt : nullptr);
	return trace.m_vecEnd;
}
#endif

int CZyrMobileArmorBase::GetDriverAttachment()
{
#ifdef CLIENT_DLL
	return FindAttachment("eyes");
#else
	return FindAttachmentByName("eyes");
#endif
}

void CZyrMobileArmorBase::SetDriver(CZYRPlayer *driver)
{
	if (driver)
	{
		m_flDriverEnterTime = gpGlobals->m_flCurTime;
#ifdef CLIENT_DLL
		m_Driver = driver->GetRefEHandle();
#else
		m_Driver = driver;
#endif
		// A player's eyes sit at its origin plus this offset, so zero puts them at the origin
		// itself.
		driver->AssignViewOffset(Vector(0.0f, 0.0f, 0.0f));
		return;
	}
	m_flDriverEnterTime = 0.0f;
#ifdef CLIENT_DLL
	m_Driver = CBaseHandle();
#else
	m_Driver = nullptr;
#endif
}

// Gives null for an empty handle, for a driver that no longer exists and for an entity that is not
// a player, so callers must check the result.
CZYRPlayer *CZyrMobileArmorBase::Driver() const
{
#ifdef CLIENT_DLL
	C_BaseEntity *driver = ResolveClientHandle(m_Driver);
#else
	CBaseEntity *driver = m_Driver.Get();
#endif
	return driver && driver->IsPlayerClass() ? ToZYRPlayer(driver) : nullptr;
}

// For a level armour the point lies outside the 46-unit half width at any yaw: at 45 degrees, 100
// back is still about 70.7 along each axis.
bool CZyrMobileArmorBase::GetExitPosition(Vector &origin, QAngle &angles)
{
	Vector forward, up;
	AnglesToVectors(CurrentAbsAngles(), &forward, nullptr, &up);
	origin = CurrentAbsOrigin() - forward * 100.0f + up * 100.0f;
	angles = CurrentAbsAngles();
	return true;
}

#ifdef CLIENT_DLL
#pragma GCC diagnostic ignored "-Winvalid-offsetof"

namespace
{
// The view limits of the driver's commands, either side of the armour's
// own angles.
const float kViewLimits[2] = {-30.0f, 30.0f};
// The pose values' range.
const float kPoseLimit = 30.0f;
// Speeds at which the legs move fully: forward 56.76, sideways 30.
const float kForwardPoseScale = 0.017618041f;
const float kSidePoseScale = 0.033333335f;
// Keeps the walk cycle creeping when both speeds are 0, instead of freezing it.
const float kMinimumPlaybackRate = 0.01f;

// Slot 0 is a placeholder that stays out of the table: Setup gets the address of slot 1 and a
// count of 4. A new prop needs both the array size and that count raised.
ReceiveProp s_ArmorProps[5];
ReceivePropTable s_ArmorTable;

// Its constructor fills the table during static initialization. Objects in one source file are
// built in the order they are defined, so this one must stay below the two arrays it writes.
struct ArmorTable
{
	ArmorTable()
	{
		ReceiveProp *p = s_ArmorProps;
		MakeReceivePropInteger(p[0], "should_never_see_this", 0, 4);
		MakeReceivePropTable(p[1], "baseclass", 0, 0, C_BaseAnimatingOverlay::GetReceiveTable());
		MakeReceivePropIntegerWithProxy(p[2], "m_Driver", ARMOR_OFFSET(m_Driver), 4, ReceiveProxyEntityHandle);
		MakeReceivePropFloat(p[3], "m_ForwardSpeed", ARMOR_OFFSET(m_ForwardSpeed), 4, 0, ReceiveProxy_FloatToFloat);
		MakeReceivePropFloat(p[4], "m_SideSpeed", ARMOR_OFFSET(m_SideSpeed), 4, 0, ReceiveProxy_FloatToFloat);
		s_ArmorTable.Setup(p + 1, 4, "DT_ZyrMobileArmorBase");
	}
} s_ArmorTableBuilder;

// The network name has to equal the server class's name, without the C_ prefix, for updates to
// create this class.
CClientClassRecord s_ArmorClass("CZyrMobileArmorBase", CreateNetworkedEntityOf<C_ZyrMobileArmorBase>, nullptr,
	&s_ArmorTable);
CClassMapRegistration<C_ZyrMobileArmorBase> s_ArmorFactory("zyr_mobilearmor_base", "C_ZyrMobileArmorBase");
CPrecacheRegistration s_ArmorPrecache(PrecacheClassByName, "zyr_mobilearmor_base");

float ClampTo(float value, float low, float high)
{
	return value < low ? low : (value > high ? high : value);
}
} // namespace

DEFINE_CLASS_RECORD_ACCESSORS(C_ZyrMobileArmorBase, s_ArmorClass, s_ArmorTable)

// The cycle is the armour's own (it animates itself); the speeds are
// predicted as the server sends them.
BEGIN_PREDICTION_DESC(C_ZyrMobileArmorBase)
	DEFINE_PRED_FIELD(m_flCycle, FIELD_FLOAT, FTYPEDESC_OVERRIDE | FTYPEDESC_PRIVATE | FTYPEDESC_NOERRORCHECK),
	DEFINE_PRED_FIELD(m_ForwardSpeed, FIELD_FLOAT, FTYPEDESC_INSENDTABLE),
	DEFINE_PRED_FIELD(m_SideSpeed, FIELD_FLOAT, FTYPEDESC_INSENDTABLE),
END_PREDICTION_DESC()

C_ZyrMobileArmorBase::C_ZyrMobileArmorBase()
	: m_BodyDimensions(Vector(0.0f, 0.0f, 150.0f), kHullMins, kHullMaxs, Vector(-16.0f, -16.0f, 0.0f),
		  Vector(16.0f, 16.0f, 46.0f), Vector(0.0f, 0.0f, 41.0f), Vector(-10.0f, -10.0f, -10.0f),
		  Vector(10.0f, 10.0f, 10.0f), Vector(0.0f, 0.0f, 14.0f))
{
}

void C_ZyrMobileArmorBase::SpawnEntity()
{
	BaseClass::SpawnEntity();
	DevMsg("C_ZyrMobileArmorBase::Spawn\n");
	ScheduleClientThink(CLIENT_THINK_ALWAYS);
	StoreMoveType(MOVETYPE_WALK);
	StoreMoveCollide(MOVECOLLIDE_DEFAULT);
	CollisionProp()->SetSolidKind(SOLID_BBOX);
	CollisionProp()->AddSolidFlags(FSOLID_NOT_STANDABLE);
	m_flGravity = 1.0f;
	m_flFriction = 1.0f;
	m_iHealth = 100;
	m_takedamage = 0;
	m_lifeState = 0;
	m_nRenderFX = 0;
	LookUpSequences();
	SetCollisionBounds(HullMins(), HullMaxs());
	m_bAnimatedEveryTick = true;
	m_bSimulatedEveryTick = true;
	RefreshInterpolationAmounts();
	ScheduleThink(Now());
}

void C_ZyrMobileArmorBase::RunThink()
{
	ScheduleThink(Now());
	DevMsg("!!.");
}

void C_ZyrMobileArmorBase::RunClientThink()
{
	BaseClass::RunClientThink();
	// Covers a sequence that was not found, such as the -1 the sequence fields start with.
	if (GetSequence() == -1)
		AssignSequence(0);
	m_bAnimatedEveryTick = true;
	m_bSimulatedEveryTick = true;
	RefreshInterpolationAmounts();
}

void C_ZyrMobileArmorBase::PrecacheAssets()
{
	BaseClass::PrecacheAssets();
	// The client loads no model itself: it takes the index the server
	// precached.
	if (modelinfoclient)
		modelinfoclient->GetModelIndex(kArmorModel);
}

void C_ZyrMobileArmorBase::PhysicsSimulate()
{
	SimulateStep();
}

void C_ZyrMobileArmorBase::SimulateStep()
{
	// The server drives the armour; the client only takes its placement
	// from the updates, so nothing moves here (and the walking move type
	// never reaches the base's simulation).
}

void C_ZyrMobileArmorBase::OnDataChanged(int updateType)
{
	BaseClass::OnDataChanged(updateType);
	if (updateType == DATA_UPDATE_CREATED)
	{
		ScheduleClientThink(CLIENT_THINK_ALWAYS);
		LookUpSequences();
		// With the previous state at 1 rather than 2, the first RunClientSideAnimation sees a
		// change and switches from idle to walking.
		m_nAnimState = 1;
		m_nPrevAnimState = 1;
		m_flAnimTime = Now();
		AssignSequence(m_nIdleSequence);
		RefreshSequenceInfo();
		m_flPlaybackRate = 1.0f;
		AssignCycle(0.0f);
	}
	RefreshVisibility();
}

void C_ZyrMobileArmorBase::PostDataUpdate(int updateType)
{
	AddToClientSideAnimationList();
	BaseClass::PostDataUpdate(updateType);
}

void C_ZyrMobileArmorBase::LookUpSequences()
{
	// Held until the function returns, so the model data stays in place for both lookups.
	CModelCacheLock lock;
	m_nIdleSequence = FindSequenceByName("idle_lower");
	m_nWalkSequence = FindSequenceByName("walk_lower");
}

void C_ZyrMobileArmorBase::ClampAnglesToBody(const float *yawLimits, const float *pitchLimits,
	const float *rollLimits, const QAngle &in, QAngle &out)
{
	const QAngle &body = GetAbsoluteAngles();
	out = in;
	// Ordered pitch, yaw, roll to match QAngle's indices, although the parameters start with yaw.
	const float *limits[3] = {pitchLimits, yawLimits, rollLimits};
	for (int axis = 0; axis < 3; ++axis)
	{
		if (!limits[axis])
			continue;
		const float delta = ClampTo(AngleDelta(in[axis], body[axis]), limits[axis][0], limits[axis][1]);
		// The sum is not wrapped: a body yaw of 350 and an input of 30 differ by 40, held to 30,
		// which gives 380. An axis without limits keeps its input value.
		out[axis] = body[axis] + delta;
	}
}

void C_ZyrMobileArmorBase::LimitCommandAngles(CZYRPlayer *player, CUserCmd *command)
{
	if (!command)
		return;
	// The roll is held to the armour's own: a zero-width range.
	const float roll[2] = {0.0f, 0.0f};
	QAngle limited;
	ClampAnglesToBody(kViewLimits, kViewLimits, roll, command->viewangles, limited);
	// Written back into the command, so whatever reads it afterwards sees the limited view.
	command->viewangles = limited;
	m_angLastCommandAngles = limited;
}

void C_ZyrMobileArmorBase::DriverViewAngles(QAngle &angles)
{
	CZYRPlayer *driver = Driver();
	angles = driver ? driver->pl.v_angle : GetAbsoluteAngles();
}

// The doubling means a view 15 degrees off already reaches the 30-degree pose limit, although the
// driver may look 30 degrees away. The values stored here are not clamped; RunClientSideAnimation
// does that when it sets the poses.
void C_ZyrMobileArmorBase::AimPoseFromAngles(const QAngle &angles)
{
	const QAngle &body = GetAbsoluteAngles();
	// Taken the short way round: a view at yaw 350 over an armour at yaw 10
	// is 20 degrees to its right, not 340 to its left.
	m_flTorsoControl = AngleDelta(angles.y, body.y) * 2.0f;
	m_flArmControl = AngleDelta(body.x, angles.x) * 2.0f;
}

void C_ZyrMobileArmorBase::DriverViewPosition(Vector &origin, QAngle &angles)
{
	Vector forward, up;
	AnglesToVectors(GetAbsoluteAngles(), &forward, nullptr, &up);
	origin = GetAbsoluteOrigin() + up * 80.0f - forward * 140.0f;
	DriverViewAngles(angles);
}

void C_ZyrMobileArmorBase::RunClientSideAnimation()
{
	m_nAnimState = 2;
	// True only on the first pass after creation, since the previous state then stays at 2.
	if (m_nPrevAnimState != 2)
	{
		m_flAnimTime = Now();
		AssignSequence(m_nWalkSequence);
		RefreshSequenceInfo();
		DevMsg("CZyrMobileArmorBase::UpdateClientSideAnimation - m_AnimState = %d Anim Sequence = %d \n",
			m_nAnimState, GetSequence());
	}
	m_nPrevAnimState = m_nAnimState;

	const int moveX = LookupPoseParameter("move_x");
	const int moveY = LookupPoseParameter("move_y");
	QAngle view;
	DriverViewAngles(view);
	AimPoseFromAngles(view);
	SetPoseParameter("torso_control", ClampTo(m_flTorsoControl, -kPoseLimit, kPoseLimit));
	SetPoseParameter("arm_control", ClampTo(m_flArmControl, -kPoseLimit, kPoseLimit));

	// A lookup gives a negative index when the model lacks the parameter; the legs are then left
	// as they are.
	if (moveX >= 0 && moveY >= 0)
	{
		const float x = ClampTo(m_ForwardSpeed * kForwardPoseScale, -1.0f, 1.0f);
		const float y = ClampTo(m_SideSpeed * kSidePoseScale, -1.0f, 1.0f);
		SetPoseParameter(moveX, x);
		SetPoseParameter(moveY, y);
		// The sign lives in the pose, so walking backwards still plays at a positive rate. The
		// faster axis sets it: forward 28.38 gives 0.5 and sideways 30 gives 1, so the cycle runs
		// at 1.
		const float rateX = ClampTo(std::fabs(x), kMinimumPlaybackRate, 1.0f);
		const float rateY = ClampTo(std::fabs(y), kMinimumPlaybackRate, 1.0f);
		AssignSequence(m_nWalkSequence);
		m_flPlaybackRate = rateX > rateY ? rateX : rateY;
	}
	// Runs last, so the base works with the sequence, poses and rate chosen for this frame.
	BaseClass::RunClientSideAnimation();
}
#endif
