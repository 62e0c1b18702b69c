#include "server/game/zyrmobilearmor.h"

#include <cmath>

#include "engine/edict.h"
#include "engine/icollideable.h"
#include "game_shared/entity/movekinds.h"
#include "game_shared/usercmd.h"
#include "game_shared/util/traces.h"
#include "server/core/engineinterfaces.h"
#include "server/core/level/entityfactory.h"
#include "server/core/net/serverclass.h"
#include "server/game/zyrplayer.h"
#include "server/player/precacheregistration.h"
#include "tier0/dbg.h"
#include "tier1/matrix3x4.h"

REGISTER_ENTITY_FACTORY(zyr_mobilearmor_base, CZyrMobileArmorBase);

#define ARMOR_OFFSET(field) static_cast<int>(offsetof(CZyrMobileArmorBase, field))

BEGIN_SEND_TABLE(DT_ZyrMobileArmorBase)
	MakeSendPropTable("baseclass", 0, &DT_BaseAnimatingOverlay),
	MakeSendPropEntityHandle("m_Driver", ARMOR_OFFSET(m_Driver)),
	MakeSendPropFloat("m_ForwardSpeed", ARMOR_OFFSET(m_ForwardSpeed), 4, 0, SPROP_NOSCALE),
	MakeSendPropFloat("m_SideSpeed", ARMOR_OFFSET(m_SideSpeed), 4, 0, SPROP_NOSCALE),
END_SEND_TABLE(DT_ZyrMobileArmorBase)

IMPLEMENT_SERVER_CLASS_RECORD(CZyrMobileArmorBase, DT_ZyrMobileArmorBase)

const Vector CZyrMobileArmorBase::kHullMins(-46.0f, -46.0f, 3.0f);
const Vector CZyrMobileArmorBase::kHullMaxs(46.0f, 46.0f, 120.0f);

namespace
{
PrecacheRegistration s_ArmorPrecache(PrecacheClassByName, "zyr_mobilearmor_base");

const char *const kArmorModel = "models/mobilearmor/vodadi_hma.mdl";
const float kMaxForwardSpeed = 56.76f;
const float kMaxSideSpeed = 30.0f;
const float kAcceleration = 80.0f;
const float kDeceleration = 120.0f;
const float kMoveThreshold = 10.0f;
// Degrees of turn a second per unit of forward speed.
const float kTurnRate = 0.017618041f * 20.0f;
const float kFallSpeed = 800.0f;
const float kStepHeight = 15.03125f;
const float kSnapHeight = 15.0f;
const float kDriverLockTime = 3.0f;
const unsigned int kMoveMask = 0x201400B;
const int kMoveCollisionGroup = 8;
const int kArmorCollisionGroup = 5;
const int kButtonUse = 0x20;
const int kButtonLeanLeft = 0x1000000;
const int kButtonLeanRight = 0x2000000;

// A speed without input falls towards 0 by the deceleration.
float Decay(float speed, float step)
{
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
	PrecacheAssets();
	AssignModel(kArmorModel);
	SetMoveKind(MOVETYPE_WALK, MOVECOLLIDE_DEFAULT);
	SetCollisionGroupValue(kArmorCollisionGroup);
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

int CZyrMobileArmorBase::GetCapabilityFlags()
{
	return BaseClass::GetCapabilityFlags() | FCAP_IMPULSE_USE;
}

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
	m_nSimulationTick = gpGlobals->m_nTickCount;
	Drive(gpGlobals->m_flFrameTime);
}

int CZyrMobileArmorBase::GetDriverAttachment()
{
	return FindAttachmentByName("eyes");
}

void CZyrMobileArmorBase::SetDriver(CZYRPlayer *driver)
{
	if (driver)
	{
		m_flDriverEnterTime = gpGlobals->m_flCurTime;
		m_Driver = driver;
		driver->AssignViewOffset(Vector(0.0f, 0.0f, 0.0f));
		return;
	}
	m_flDriverEnterTime = 0.0f;
	m_Driver = nullptr;
}

CZYRPlayer *CZyrMobileArmorBase::Driver() const
{
	CBaseEntity *driver = m_Driver.Get();
	return driver && driver->IsPlayerClass() ? ToZYRPlayer(driver) : nullptr;
}

bool CZyrMobileArmorBase::GetExitPosition(Vector &origin, QAngle &angles)
{
	Vector forward, up;
	AnglesToVectors(CurrentAbsAngles(), &forward, nullptr, &up);
	origin = CurrentAbsOrigin() - forward * 100.0f + up * 100.0f;
	angles = CurrentAbsAngles();
	return true;
}

void CZyrMobileArmorBase::GetDriverView(Vector &origin, QAngle &angles)
{
	CZYRPlayer *driver = Driver();
	angles = driver ? driver->GetEyeOrientation() : CurrentAbsAngles();
	Vector forward, up;
	AnglesToVectors(CurrentAbsAngles(), &forward, nullptr, &up);
	origin = CurrentAbsOrigin() + up * 80.0f - forward * 140.0f;
}

void CZyrMobileArmorBase::StepSpeeds(const CUserCmd &command, float frameTime)
{
	if (command.forwardmove > kMoveThreshold)
	{
		m_ForwardSpeed += kAcceleration * frameTime;
		const int lean = command.buttons & (kButtonLeanLeft | kButtonLeanRight);
		if (lean)
		{
			QAngle angles = CurrentAbsAngles();
			const float turn = m_ForwardSpeed * kTurnRate * frameTime;
			angles.y += (command.buttons & kButtonLeanLeft) ? turn : -turn;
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

void CZyrMobileArmorBase::Drive(float frameTime)
{
	Vector forward, right;
	AnglesToVectors(CurrentAbsAngles(), &forward, &right, nullptr);

	CUserCmd command;
	if (CZYRPlayer *driver = Driver())
	{
		command = driver->LastUserCmd();
		if ((command.buttons & kButtonUse) && gpGlobals->m_flCurTime - m_flDriverEnterTime > kDriverLockTime)
		{
			driver->LeaveControlledEntity();
			command = CUserCmd();
		}
	}
	StepSpeeds(command, frameTime);

	const Vector origin = CurrentAbsOrigin();
	Vector desired = origin + forward * (m_ForwardSpeed * frameTime) + right * (m_SideSpeed * frameTime);
	desired.z -= kFallSpeed * frameTime;

	CTraceResult trace;
	UTIL_TraceHullIgnore(origin, desired, kHullMins, kHullMaxs, kMoveMask, this, kMoveCollisionGroup, &trace);
	Vector position;
	if (GroundEntity())
	{
		if (trace.m_flFraction < 1.0f)
			position = SnapToGround(StepPosition(origin, desired, trace.m_vecEnd));
		else
			position = SnapToGround(desired);
	}
	else
	{
		position = SnapToGround(Vector(origin.x, origin.y, origin.z - kFallSpeed * frameTime));
	}
	SetAbsoluteVelocity(position - origin);
	SetAbsoluteOrigin(position);
}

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
		UTIL_TraceHullIgnore(origin, end, kHullMins, kHullMaxs, kMoveMask, this, kMoveCollisionGroup, &trace);
		if (!trace.m_bStartSolid && !trace.m_bAllSolid)
		{
			candidates[i] = trace.m_vecEnd;
			found[i] = true;
		}
	}
	const float raised = found[0] ? HorizontalDistanceSquared(candidates[0], origin) : -1.0f;
	const float lowered = found[1] ? HorizontalDistanceSquared(candidates[1], origin) : -1.0f;
	if (found[1] && lowered > bestDistance && lowered > raised)
		return candidates[1];
	if (found[0] && raised > bestDistance)
		best = candidates[0];
	return best;
}

Vector CZyrMobileArmorBase::SnapToGround(const Vector &point)
{
	CTraceResult trace;
	UTIL_TraceHullIgnore(Vector(point.x, point.y, point.z + kSnapHeight),
		Vector(point.x, point.y, point.z - kSnapHeight), kHullMins, kHullMaxs, kMoveMask, this,
		kMoveCollisionGroup, &trace);
	AssignGroundEntity(trace.m_flFraction < 1.0f ? trace.m_pEnt : nullptr);
	return trace.m_vecEnd;
}
