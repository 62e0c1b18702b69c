/*
 * Drives a four-wheel vehicle: it builds the body and the vehicle controller from a script, turns
 * driver commands into the control values the controller reads, and copies the simulated wheels
 * back into the model's pose parameters. ResetState looks up the pose parameters, which
 * InitFromScript needs in order to measure the wheels. After that ApplyDriverInput fills
 * m_controls, UpdateFrame hands them to the controller and refreshes speed, boost, sounds and
 * dust, and UpdateWheelPose places each wheel. Without a controller most methods do nothing or
 * return a neutral value.
 */
#include "server/physics/fourwheelvehiclephysics.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <strings.h>

#include "engine/iphysicscollision.h"
#include "game_shared/player/usercmd.h"
#include "game_shared/util/effectparams.h"
#include "server/animation/baseanimating.h"
#include "server/core/engineinterfaces.h"
#include "server/core/util/debugdraw.h"
#include "server/core/util/entityutils.h"
#include "game_shared/util/gamefiles.h"
#include "server/effects/effectdispatch.h"
#include "server/effects/tempentssystem.h"
#include "game_shared/util/recipientfilter.h"
#include "game_shared/physics/physgametrace.h"
#include "game_shared/physics/physicsglue.h"
#include "server/physics/fourwheelservervehicle.h"
#include "server/physics/physicshook.h"
#include "server/player/baseplayer.h"
#include "tier0/dbg.h"
#include "tier1/angles.h"
#include "tier1/convar.h"
#include "tier1/matrix3x4.h"
#include "vstdlib/random.h"

ConVar r_vehicleDrawDebug("r_vehicleDrawDebug", "0", FCVAR_CHEAT);
ConVar r_vehicleBrakeRate("r_vehicleBrakeRate", "1.5", FCVAR_CHEAT);
ConVar xbox_throttlebias("xbox_throttlebias", "100", FCVAR_ARCHIVE);
ConVar xbox_throttlespoof("xbox_throttlespoof", "200", FCVAR_ARCHIVE);
ConVar xbox_autothrottle("xbox_autothrottle", "1", FCVAR_ARCHIVE);

namespace
{
// One mile per hour is 17.6 inches per second, and this is 1 / 17.6.
const float kMphPerInchPerSecond = 0.056818184f;
const float kInchesPerMetre = 39.37008f;
// Seconds, counted from the start of a boost, for which UpdateFrame keeps m_bLastBoost set even if
// the boost ends sooner.
const float kBoostHold = 2.75f;
const int kSkidSound = 1;
// The order must match the VEHICLE_POSE_ indexes: ResetState looks up name i for index i, and the
// wheel code adds the wheel number to the first height or spin index.
const char *const kPoseNames[VEHICLE_POSE_PARAMETER_COUNT] = {"vehicle_wheel_fl_height", "vehicle_wheel_fr_height",
	"vehicle_wheel_rl_height", "vehicle_wheel_rr_height", "vehicle_wheel_fl_spin", "vehicle_wheel_fr_spin",
	"vehicle_wheel_rl_spin", "vehicle_wheel_rr_spin", "vehicle_steer", "vehicle_action", "vehicle_guage"};
// Left comes before right and the first axle before the second, because readPair takes entries 2 *
// axle and 2 * axle + 1. The same order numbers the wheel height arrays.
const char *const kWheelAttachments[4] = {"wheel_fl", "wheel_fr", "wheel_rl", "wheel_rr"};
const char *const kRaytraceAttachments[4] = {"raytrace_fl", "raytrace_fr", "raytrace_rl", "raytrace_rr"};

// Moves value towards target by at most step (straight there for a step of 0).
float Towards(float value, float target, float step)
{
	if (step <= 0.0f)
		return target;
	return ApproachValue(target, value, step);
}

// The engine's Bullet axes to ours: x, then z, then minus y, in inches.
Vector DebugInches(const Vector &metres)
{
	return Vector(metres.x, metres.z, -metres.y) * kInchesPerMetre;
}
} // namespace

// The controller, the wheel objects, the parsed parameters and the links to the outer entity and
// its seat are not in this table, so a restore does not bring them back from here.
// m_throttleStartTime and m_turboTimer are points on the game clock and therefore FIELD_TIME,
// while m_throttleActiveTime is a duration and stays a plain float.
BEGIN_SIMPLE_DATADESC(CFourWheelVehiclePhysics)
	DEFINE_FIELD(m_controls.throttle, FIELD_FLOAT),
	DEFINE_FIELD(m_controls.steering, FIELD_FLOAT),
	DEFINE_FIELD(m_controls.brake, FIELD_FLOAT),
	DEFINE_FIELD(m_controls.boost, FIELD_FLOAT),
	DEFINE_FIELD(m_controls.handbrake, FIELD_BOOLEAN),
	DEFINE_FIELD(m_controls.handbrakeLeft, FIELD_BOOLEAN),
	DEFINE_FIELD(m_controls.handbrakeRight, FIELD_BOOLEAN),
	DEFINE_FIELD(m_controls.brakepedal, FIELD_BOOLEAN),
	DEFINE_FIELD(m_controls.bHasBrakePedal, FIELD_BOOLEAN),
	DEFINE_FIELD(m_nSpeed, FIELD_INTEGER),
	DEFINE_FIELD(m_nLastSpeed, FIELD_INTEGER),
	DEFINE_FIELD(m_nRPM, FIELD_INTEGER),
	DEFINE_FIELD(m_fLastBoost, FIELD_FLOAT),
	DEFINE_FIELD(m_nBoostTimeLeft, FIELD_INTEGER),
	DEFINE_FIELD(m_nHasBoost, FIELD_INTEGER),
	DEFINE_FIELD(m_maxThrottle, FIELD_FLOAT),
	DEFINE_FIELD(m_flMaxRevThrottle, FIELD_FLOAT),
	DEFINE_FIELD(m_flThrottleReduction, FIELD_FLOAT),
	DEFINE_FIELD(m_flMaxSpeed, FIELD_FLOAT),
	DEFINE_FIELD(m_actionSpeed, FIELD_FLOAT),
	DEFINE_FIELD(m_wheelCount, FIELD_INTEGER),
	DEFINE_ARRAY(m_wheelPosition, FIELD_VECTOR, 4),
	DEFINE_ARRAY(m_wheelRotation, FIELD_VECTOR, 4),
	DEFINE_ARRAY(m_wheelBaseHeight, FIELD_FLOAT, 4),
	DEFINE_ARRAY(m_wheelTotalHeight, FIELD_FLOAT, 4),
	DEFINE_ARRAY(m_poseParameters, FIELD_INTEGER, VEHICLE_POSE_PARAMETER_COUNT),
	DEFINE_FIELD(m_actionValue, FIELD_FLOAT),
	DEFINE_KEYFIELD(m_actionScale, FIELD_FLOAT, "actionScale"),
	DEFINE_FIELD(m_debugRadius, FIELD_FLOAT),
	DEFINE_FIELD(m_throttleRate, FIELD_FLOAT),
	DEFINE_FIELD(m_throttleStartTime, FIELD_TIME),
	DEFINE_FIELD(m_throttleActiveTime, FIELD_FLOAT),
	DEFINE_FIELD(m_turboTimer, FIELD_TIME),
	DEFINE_FIELD(m_flVehicleVolume, FIELD_FLOAT),
	DEFINE_FIELD(m_bIsOn, FIELD_BOOLEAN),
	DEFINE_FIELD(m_bLastThrottle, FIELD_BOOLEAN),
	DEFINE_FIELD(m_bLastBoost, FIELD_BOOLEAN),
	DEFINE_FIELD(m_bLastSkid, FIELD_BOOLEAN),
	DEFINE_FIELD(m_nTurnLeftCount, FIELD_INTEGER),
	DEFINE_FIELD(m_nTurnRightCount, FIELD_INTEGER),
END_DATADESC()

DataDescMap *CFourWheelVehiclePhysics::GetDataDescription()
{
	return BuildDataDescMap();
}

CFourWheelVehiclePhysics::CFourWheelVehiclePhysics(CBaseAnimating *outer) : m_hOuter(outer)
{
	// An index of -1 means the model has no such parameter. SetPose ignores those, so poses have
	// no effect until ResetState has done its lookup.
	for (int &index : m_poseParameters)
		index = -1;
	for (int i = 0; i < 4; ++i)
	{
		m_wheelPosition[i].Init();
		m_wheelRotation[i].Init();
	}
}

CFourWheelVehiclePhysics::~CFourWheelVehiclePhysics()
{
	// The controller belongs to the physics environment, so it can only be destroyed while that
	// environment still exists.
	if (m_pVehicle && g_pPhysicsEnvironment)
		g_pPhysicsEnvironment->DestroyVehicleController(m_pVehicle);
	m_pVehicle = nullptr;
}

void CFourWheelVehiclePhysics::SetOuter(CBaseAnimating *outer, CFourWheelServerVehicle *serverVehicle)
{
	m_hOuter = outer;
	m_pOuterServerVehicle = serverVehicle;
}

// ---------------------------------------------------------------------------
// The script and the body

bool CFourWheelVehiclePhysics::InitFromScript(const char *scriptPath, unsigned int vehicleType)
{
	// Returns false without an outer entity or a readable script; in the latter case the entity is
	// removed as well. True does not promise a controller, since a model without a collision body
	// also returns true, so the other methods test m_pVehicle themselves.
	CBaseAnimating *outer = m_hOuter.Get();
	if (!outer)
		return false;
	// The old body stops colliding and is released first, because the new one is built below with
	// the script's mass and mass centre.
	if (IPhysicsObject *old = outer->PhysicsObject())
	{
		old->EnableCollisions(false);
		outer->ReleasePhysicsObject();
	}
	PhysSolid solid;
	VehicleParams params;
	if (!ParseScript(scriptPath, &solid, &params))
	{
		UTIL_RemoveEntity(outer);
		return false;
	}
	// Throttle per second, the inverse of the time to full throttle: 0.5 seconds gives 2, so a
	// tick of 0.1 seconds adds 0.2. Without a time the rate is so high that a normal tick reaches
	// the limit in one step.
	m_throttleRate = params.engine.throttleTime > 0.0f ? 1.0f / params.engine.throttleTime : 10000.0f;
	m_flMaxSpeed = params.engine.maxSpeed;
	IPhysicsObject *body = outer->CreatePhysicsFromModel(SOLID_VPHYSICS, 0, false, &solid);
	if (!body)
		return true;   // no collision model: nothing to drive
	body->SetGameFlags(body->GetGameFlags() | 0x8000 | 0x10);
	if (m_pVehicle && g_pPhysicsEnvironment)
		g_pPhysicsEnvironment->DestroyVehicleController(m_pVehicle);
	m_pVehicle = g_pPhysicsEnvironment
		? g_pPhysicsEnvironment->CreateVehicleController(body, params, vehicleType, &g_PhysGameTrace)
		: nullptr;
	m_Params = params;
	// The arrays here have room for four wheels. Slots past the count are set to null, which is
	// why every loop over m_pWheels tests the pointer.
	m_wheelCount = m_pVehicle ? std::min(m_pVehicle->GetWheelCount(), 4) : 0;
	for (int i = 0; i < 4; ++i)
		m_pWheels[i] = i < m_wheelCount ? m_pVehicle->GetWheel(i) : nullptr;
	return true;
}

// Fails only when the script cannot be read. A script without a "vehicle" block prints a message
// and goes on with default parameters, and a model without a readable solid keeps the default
// solid but skips the script's mass overrides.
bool CFourWheelVehiclePhysics::ParseScript(const char *scriptPath, PhysSolid *solid, VehicleParams *params)
{
	CBaseAnimating *outer = m_hOuter.Get();
	int length = 0;
	char *text = static_cast<char *>(UTIL_ReadGameFile(scriptPath ? scriptPath : "", &length));
	if (!text)
		return false;
	*params = VehicleParams{};
	bool found = false;
	if (IVPhysicsKeyParser *parser = g_pCollisionModels ? g_pCollisionModels->VPhysicsKeyParserCreate(text) : nullptr)
	{
		while (!parser->Finished())
		{
			if (!strcasecmp(parser->GetCurrentBlockName(), "vehicle"))
			{
				parser->ParseVehicle(params, nullptr);
				found = true;
			}
			else
				parser->SkipBlock();
		}
		g_pCollisionModels->VPhysicsKeyParserDestroy(parser);
	}
	UTIL_FreeGameFile(text);
	if (!found)
		DevMsg("Vehicle script %s has no \"vehicle\" block\n", scriptPath);
	m_debugRadius = params->axles[0].wheels.radius;
	// This has to follow the parsing, since the offsets measured on the model replace those the
	// script gave for the axles.
	ReadWheelGeometry(params);
	if (!PhysParseFirstModelSolid(*solid, outer, outer->GetModelNumber()))
		return true;
	// A centre of exactly zero on all three axes means that the script asks for no override.
	const Vector &centre = params->body.massCenterOverride;
	if (centre.x != 0.0f || centre.y != 0.0f || centre.z != 0.0f)
	{
		solid->massCenterOverride = centre;
		// The parameters point into the solid itself, so the solid must outlive their use. A copy
		// of it would still point at the original's vector.
		solid->params.massCenterOverride = &solid->massCenterOverride;
	}
	// A mass of 0 or less leaves the mass from the model's solid in place.
	if (params->body.massOverride > 0.0f)
		solid->params.mass = params->body.massOverride;
	return true;
}

// Does nothing when the model lacks the parameter, so callers can set any pose without asking
// first.
void CFourWheelVehiclePhysics::SetPose(int which, float value)
{
	CBaseAnimating *outer = m_hOuter.Get();
	if (outer && m_poseParameters[which] >= 0)
		outer->AssignPoseParameter(m_poseParameters[which], value);
}

// Measures the wheels by posing the model: attachments are read with all wheel heights at 0, then
// at 1, and the difference is the travel. With a left wheel at z = 12 and then at z = 4, the base
// is 12 and the travel 8. The pose parameters must have been looked up before, otherwise both
// readings see the same pose and the travel comes out as 0.
void CFourWheelVehiclePhysics::ReadWheelGeometry(VehicleParams *params)
{
	CBaseAnimating *outer = m_hOuter.Get();
	auto setHeights = [&](float value) {
		for (int i = VEHICLE_POSE_FL_WHEEL_HEIGHT; i <= VEHICLE_POSE_RR_WHEEL_HEIGHT; ++i)
			SetPose(i, value);
		// The attachment positions come from the bones, so cached bones of the previous pose would
		// give stale heights.
		outer->ExpireBoneCache();
	};
	// Two attachments (left, right) of an axle in the entity's space.
	auto readPair = [&](const char *const *names, int axle, Vector *left, Vector *right) {
		QAngle angles;
		return outer->AttachmentLocalOriginAngles(names[2 * axle], *left, angles) &&
			outer->AttachmentLocalOriginAngles(names[2 * axle + 1], *right, angles);
	};
	setHeights(0.0f);
	for (int axle = 0; axle < 2; ++axle)
	{
		Vector left, right;
		if (!readPair(kWheelAttachments, axle, &left, &right))
			continue;
		// The axle is stored as its middle plus the offset to the right wheel; the left wheel is
		// the same offset subtracted. Left y = 30 and right y = -30 give a middle of 0 and a wheel
		// offset of -30.
		const Vector middle = (left + right) * 0.5f;
		params->axles[axle].offset = middle;
		params->axles[axle].wheelOffset = right - middle;
		m_wheelBaseHeight[2 * axle] = left.z;
		m_wheelBaseHeight[2 * axle + 1] = right.z;
	}
	setHeights(1.0f);
	for (int axle = 0; axle < 2; ++axle)
	{
		Vector left, right;
		if (!readPair(kWheelAttachments, axle, &left, &right))
			continue;
		m_wheelTotalHeight[2 * axle] = m_wheelBaseHeight[2 * axle] - left.z;
		m_wheelTotalHeight[2 * axle + 1] = m_wheelBaseHeight[2 * axle + 1] - right.z;
		// The spring has one length for the whole axle, and the left wheel's travel supplies it.
		params->axles[axle].springAdditionalLength = m_wheelTotalHeight[2 * axle];
	}
	// The heights go back to 0 before the ray points are read, so these are measured in the same
	// pose as the axle offsets. An axle that lacks one of the two attachments keeps the values it
	// had.
	setHeights(0.0f);
	for (int axle = 0; axle < 2; ++axle)
	{
		Vector left, right;
		if (!readPair(kRaytraceAttachments, axle, &left, &right))
			continue;
		const Vector middle = (left + right) * 0.5f;
		params->axles[axle].raytraceCenterOffset = middle;
		params->axles[axle].raytraceOffset = right - middle;
	}
}

void CFourWheelVehiclePhysics::ResetState()
{
	m_actionValue = 0.0f;
	m_nSpeed = 0;
	m_bIsOn = false;
	m_controls.handbrake = false;
	m_controls.handbrakeLeft = false;
	m_controls.handbrakeRight = false;
	// With this flag set, pressing against the direction of travel brakes before the throttle
	// reverses, and the jump button works the handbrake.
	m_controls.bHasBrakePedal = true;
	m_maxThrottle = 1.0f;
	// Reverse throttle is negative, so this is full reverse, just as 1 above is full forward.
	m_flMaxRevThrottle = -1.0f;
	CBaseAnimating *outer = m_hOuter.Get();
	if (!outer)
		return;
	for (int i = 0; i < VEHICLE_POSE_PARAMETER_COUNT; ++i)
		m_poseParameters[i] = outer->FindPoseParameter(outer->StudioHeader(), kPoseNames[i]);
	SetPose(VEHICLE_POSE_SPEEDO, 0.0f);
	SetPose(VEHICLE_POSE_STEER, 0.0f);
	for (int i = VEHICLE_POSE_FL_WHEEL_HEIGHT; i <= VEHICLE_POSE_RR_WHEEL_HEIGHT; ++i)
		SetPose(i, 0.0f);
	outer->ExpireBoneCache();
}

// ---------------------------------------------------------------------------
// Every think

bool CFourWheelVehiclePhysics::UpdateFrame()
{
	// Returns whether the engine is on; without a controller nothing is updated and the answer is
	// false.
	if (!m_pVehicle)
		return false;
	const VehicleOperatingParams &operating = m_pVehicle->GetOperatingParams();
	const VehicleParams &params = m_pVehicle->GetVehicleParams();
	const float frameTime = gpGlobals->m_flFrameTime;
	// ApplyDriverInput compares the two speeds to notice a sudden loss of speed, so the old one
	// must be kept before the new one is read.
	m_nLastSpeed = m_nSpeed;
	// The sign is dropped and the fraction cut off: -500 inches per second become 28 miles per
	// hour. The value is read ahead of the Update call below, so it describes the state before
	// this step.
	m_nSpeed = static_cast<int>(std::fabs(operating.speed) * kMphPerInchPerSecond);
	m_nRPM = static_cast<int>(operating.engineRPM);
	m_nHasBoost = static_cast<int>(params.engine.boostDelay);
	m_pVehicle->Update(frameTime, m_controls);

	if (IsBoosting())
	{
		if (!m_bLastBoost)
		{
			// Only the start of a boost sets the timer. The flag then stays until the boost is
			// over and the hold time has passed, so short gaps do not count as a new boost.
			m_bLastBoost = true;
			m_turboTimer = gpGlobals->m_flCurTime + kBoostHold;
		}
	}
	else if (m_bLastBoost && gpGlobals->m_flCurTime >= m_turboTimer)
		m_bLastBoost = false;
	m_fLastBoost = operating.boostDelay;
	m_nBoostTimeLeft = operating.boostTimeLeft;

	CBaseAnimating *outer = m_hOuter.Get();
	IPhysicsObject *body = outer ? outer->PhysicsObject() : nullptr;
	// A body led by a shadow controller gets neither skid effects nor dust.
	if (body && !body->GetShadowController())
	{
		if (operating.isSkidding && m_bIsOn)
		{
			// The flag lets the skid sound start once per skid and stop once after it, while the
			// dust is thrown on every update.
			if (!m_bLastSkid)
			{
				m_bLastSkid = true;
				if (m_pOuterServerVehicle)
					m_pOuterServerVehicle->PlayVehicleSound(kSkidSound);
			}
			for (int i = 0; i < 4; ++i)
				KickUpWheelDust(i, true);
		}
		else if (m_bLastSkid)
		{
			m_bLastSkid = false;
			if (m_pOuterServerVehicle)
				m_pOuterServerVehicle->StopVehicleSound(kSkidSound);
		}
		if (m_nSpeed >= 5 && params.steering.dustCloud && m_bIsOn)
		{
			for (int i = 0; i < 4; ++i)
				KickUpWheelDust(i, false);
		}
	}
	if (outer)
	{
		// Smooths the visible wheel: each update takes a fifth of the new steering and four fifths
		// of the pose shown. From 0 with the steering at 1 the pose goes to 0.2, then 0.36, then
		// 0.488.
		const int steer = m_poseParameters[VEHICLE_POSE_STEER];
		if (steer >= 0)
			SetPose(VEHICLE_POSE_STEER, 0.2f * m_controls.steering + 0.8f * outer->PoseParameterValue(steer));
		m_actionValue += frameTime * m_actionScale * m_actionSpeed;
		SetPose(VEHICLE_POSE_ACTION, m_actionValue);
		// The gauge shows 50 miles per hour as 0.5. With the engine off it is not touched and
		// keeps its last reading.
		if (m_bIsOn)
			SetPose(VEHICLE_POSE_SPEEDO, static_cast<float>(m_nSpeed) * 0.01f);
	}
	return m_bIsOn;
}

// A forced call, as used for skids, throws dust of full size; otherwise the size follows the
// speed.
void CFourWheelVehiclePhysics::KickUpWheelDust(int wheel, bool forced)
{
	if (!m_pVehicle)
		return;
	Vector contact;
	int surface = 0;
	m_pVehicle->GetWheelContactPoint(wheel, &contact, &surface);
	// The sideways parts run from -1 to 1 but the upward part is at least 0.3, so the dust always
	// rises and the vector never has zero length to normalize.
	Vector direction(static_cast<float>(rand()) / static_cast<float>(RAND_MAX) * 2.0f - 1.0f,
		static_cast<float>(rand()) / static_cast<float>(RAND_MAX) * 2.0f - 1.0f, RandomFloat(0.3f, 1.0f));
	VectorNormalize(direction);
	float size = 1.0f;
	if (!forced)
	{
		// Dust grows from 5 miles per hour to the top speed (none without a range).
		const float range = m_flMaxSpeed - 5.0f;
		// With a top speed of 65, a speed of 35 gives 30 / 60 = 0.5. At exactly 5 the size is 0
		// and no effect is sent.
		size = range > 0.0f ? std::clamp((static_cast<float>(m_nSpeed) - 5.0f) / range, 0.0f, 1.0f) : 0.0f;
	}
	if (size <= 0.0f)
		return;
	// Four wheels of every moving vehicle throw dust each tick: with no player
	// to hear the wheel (a server with nobody connected, or nobody near) the
	// effect is not built at all. The random draws above still happen, so the
	// random sequence does not depend on who is watching.
	CPASFilter filter(contact);
	if (filter.RecipientCount() == 0)
		return;
	CEffectParams data;
	data.m_vOrigin = contact;
	data.m_vNormal = direction;
	data.m_flScale = size;
	g_pTempEnts->DispatchEffect(filter, 0.0f, contact, "WheelDust", data);
}

// Returns true only for the vehicle's own body. For a wheel it stores the position, sets the poses
// and returns false, and an unknown object also returns false.
bool CFourWheelVehiclePhysics::UpdateWheelPose(IPhysicsObject *object)
{
	if (r_vehicleDrawDebug.GetInt())
		DrawDebugOverlay();
	CBaseAnimating *outer = m_hOuter.Get();
	if (outer && object == outer->PhysicsObject())
		return true;
	for (int i = 0; i < 4; ++i)
	{
		if (!object || object != m_pWheels[i])
			continue;
		object->GetPosition(&m_wheelPosition[i], &m_wheelRotation[i]);
		if (!outer)
			return false;
		Vector local;
		// The height pose needs the wheel relative to the vehicle. With a base height of 12 and a
		// travel of 8, a wheel at local z = 8 gives (12 - 8) / 8 = 0.5.
		InverseTransformPoint3x4(m_wheelPosition[i], outer->EntityToWorld(), local);
		// Both poses go to the outer entity found above, through its model
		// looked up once: every wheel sets them every tick.
		const int height = m_poseParameters[VEHICLE_POSE_FL_WHEEL_HEIGHT + i];
		const int spin = m_poseParameters[VEHICLE_POSE_FL_WHEEL_SPIN + i];
		StudioModelHeader *model = height >= 0 || spin >= 0 ? outer->StudioHeader() : nullptr;
		// A wheel without travel keeps its height pose.
		if (m_wheelTotalHeight[i] != 0.0f && height >= 0)
			outer->AssignPoseParameter(model, height, (m_wheelBaseHeight[i] - local.z) / m_wheelTotalHeight[i]);
		if (spin >= 0)
			outer->AssignPoseParameter(model, spin, -m_wheelRotation[i].z);
		return false;
	}
	return false;
}

// ---------------------------------------------------------------------------
// The driver

void CFourWheelVehiclePhysics::SteerDigital(bool left)
{
	// The count grows while the same side is held, so the steering speeds up: the rate is 2 *
	// ln(count) per second, about 1.4 at a count of 2 and 6.8 at 30. A count of 1 would give a
	// rate of 0, which Towards takes as a jump to full lock, so the lower bound of 2 matters.
	// Steering one way resets the count of the other.
	int &count = left ? m_nTurnLeftCount : m_nTurnRightCount;
	count = std::clamp(count, 2, 30);
	const float rate = 2.0f * std::log(static_cast<float>(count)) * gpGlobals->m_flFrameTime;
	m_controls.steering = Towards(m_controls.steering, left ? -1.0f : 1.0f, rate);
	++count;
	(left ? m_nTurnRightCount : m_nTurnLeftCount) = 2;
}

void CFourWheelVehiclePhysics::SteerAnalog(float sideMove)
{
	// A side move of 400 or more is full lock and 200 is half. The key counts start over, so a
	// later key press begins slowly again.
	m_controls.steering = std::clamp(sideMove * 0.0025f, -1.0f, 1.0f);
	m_nTurnLeftCount = m_nTurnRightCount = 2;
}

void CFourWheelVehiclePhysics::SteerToRest()
{
	// Halving alone would only creep towards zero, so small values are set to 0. With a rest
	// factor of 1, full lock falls below 0.001 after ten steps (1 / 1024) and the next call clears
	// it.
	if (std::fabs(m_controls.steering) < 0.001f)
	{
		m_controls.steering = 0.0f;
		return;
	}
	const float factor = m_pVehicle ? m_pVehicle->GetVehicleParams().steering.steeringRestFactor : 1.0f;
	m_controls.steering *= 0.5f * factor;
	m_nTurnLeftCount = m_nTurnRightCount = 2;
}

// Runs one step of driver input: steering first, then the direction gate, throttle and brake,
// boost and handbrake, and last the throttle timing and the sounds. A null command leaves the
// controls as they were. Throttle and brake carry over from the previous step because they ramp,
// while the values cleared below must be asked for anew on each step.
void CFourWheelVehiclePhysics::ApplyDriverInput(CUserCmd *command, float frameTime)
{
	if (!command)
		return;
	const float speed = GetSpeed();
	// The direction has only two values, so a standing vehicle counts as moving forward.
	const float direction = speed < 0.0f ? -1.0f : 1.0f;

	if (command->buttons & (IN_MOVELEFT | IN_MOVERIGHT))
		SteerDigital((command->buttons & IN_MOVELEFT) != 0);
	else if (command->sidemove != 0.0f)
		SteerAnalog(command->sidemove);
	else
		SteerToRest();

	m_controls.boost = 0.0f;
	m_controls.handbrake = false;
	m_controls.handbrakeLeft = false;
	m_controls.handbrakeRight = false;
	m_controls.brakepedal = false;

	// The direction gate: a stick held a little the other way keeps going
	// as before until it is pushed past the bias.
	CBasePlayer *player = m_pOuterServerVehicle ? ToBasePlayer(m_pOuterServerVehicle->Driver()) : nullptr;
	if (player)
	{
		const float forward = command->forwardmove;
		// The remembered direction is 0 for none, 1 for forward and 2 for reverse. With the
		// default bias of 100, a stick at +50 while in reverse is rewritten to -200, and from +100
		// on the direction changes to forward. The rewritten value goes into the caller's command;
		// the throttle below looks only at the buttons.
		const int state = player->DriveDirection();
		if (forward == 0.0f && std::fabs(command->sidemove) < 200.0f)
			player->AssignDriveDirection(0);
		else if (forward > 0.0f)
		{
			if (state == 2)
			{
				if (forward >= xbox_throttlebias.GetFloat())
					player->AssignDriveDirection(1);
				else
					command->forwardmove = -xbox_throttlespoof.GetFloat();
			}
			else if (state == 0)
				player->AssignDriveDirection(1);
		}
		else if (forward < 0.0f)
		{
			if (state == 1)
			{
				if (forward <= -xbox_throttlebias.GetFloat())
					player->AssignDriveDirection(2);
				else
					command->forwardmove = xbox_throttlespoof.GetFloat();
			}
			else if (state == 0)
				player->AssignDriveDirection(2);
		}
	}

	bool throttleActive = false;
	// A reduction of 0.3 leaves limits of 0.7 forward and -0.7 in reverse. The bounds of 0.1 and
	// -0.1 keep a little throttle even when the reductions add up to 1 or more.
	const float reduction = 1.0f - m_flThrottleReduction;
	if (command->buttons & IN_FORWARD)
	{
		throttleActive = true;
		// Throttle left from reverse is dropped at once, so the ramp to the forward limit starts
		// at 0.
		if (m_controls.throttle < 0.0f)
			m_controls.throttle = 0.0f;
		const float limit = std::max(m_maxThrottle * reduction, 0.1f);
		m_controls.throttle = Towards(m_controls.throttle, limit, frameTime * m_throttleRate);
		if (direction == -1.0f && m_controls.bHasBrakePedal)
		{
			// Forward while rolling backwards brakes instead of driving. At the default rate of
			// 1.5 the brake grows by 3 per second here, full in a third of a second, and at half
			// that pace in the reverse case below.
			m_controls.brake = Towards(m_controls.brake, 1.0f, r_vehicleBrakeRate.GetFloat() * frameTime * 2.0f);
			m_controls.brakepedal = true;
			m_controls.throttle = 0.0f;
			throttleActive = false;
		}
		else
			m_controls.brake = 0.0f;
	}
	else if (command->buttons & IN_BACK)
	{
		throttleActive = true;
		if (m_controls.throttle > 0.0f)
			m_controls.throttle = 0.0f;
		const float limit = std::min(m_flMaxRevThrottle * reduction, -0.1f);
		m_controls.throttle = Towards(m_controls.throttle, limit, frameTime * m_throttleRate);
		if (direction == 1.0f && m_controls.bHasBrakePedal)
		{
			m_controls.brake = Towards(m_controls.brake, 1.0f, r_vehicleBrakeRate.GetFloat() * frameTime);
			m_controls.brakepedal = true;
			// The throttle is held at 0 during braking, so its ramp begins only once the vehicle
			// no longer moves forward.
			m_controls.throttle = 0.0f;
			throttleActive = false;
		}
		else
			m_controls.brake = 0.0f;
	}
	else
	{
		// Without a throttle button both values drop to 0 at once, with no ramp down.
		m_controls.brake = 0.0f;
		m_controls.throttle = 0.0f;
	}

	const bool disabled = IsEngineDisabled();
	if ((command->buttons & IN_SPEED) && !disabled)
		m_controls.boost = 1.0f;
	// The handbrake also ends the active throttle for the timing below, though the throttle value
	// itself stays.
	if ((command->buttons & IN_JUMP) && m_controls.bHasBrakePedal)
	{
		m_controls.handbrake = true;
		if (command->buttons & IN_MOVELEFT)
			m_controls.handbrakeLeft = true;
		else if (command->buttons & IN_MOVERIGHT)
			m_controls.handbrakeRight = true;
		throttleActive = false;
	}
	// This comes after the buttons, so a disabled engine overrides whatever the driver pressed: no
	// throttle and the handbrake on.
	if (disabled)
	{
		m_controls.throttle = 0.0f;
		m_controls.handbrake = true;
		throttleActive = false;
	}
	else if (throttleActive && m_nLastSpeed - m_nSpeed > 10)
		m_bLastThrottle = false;

	// The first step of active throttle stores the start time, and letting go stores how long it
	// lasted. A loss of more than 10 miles per hour between two updates cleared the flag just
	// above, so the time starts over in this same step.
	if (!m_controls.handbrake && !m_controls.brakepedal && throttleActive)
	{
		if (!m_bLastThrottle)
		{
			m_throttleStartTime = gpGlobals->m_flCurTime;
			m_bLastThrottle = true;
		}
	}
	else if (!throttleActive && m_bLastThrottle && !disabled)
	{
		m_throttleActiveTime = gpGlobals->m_flCurTime - m_throttleStartTime;
		m_bLastThrottle = false;
	}

	// A top speed of 0 or less gives no fraction (it divided by it).
	const float fraction = m_flMaxSpeed > 0.0f ? std::clamp(static_cast<float>(m_nSpeed) / m_flMaxSpeed, 0.0f, 1.0f)
											   : 0.0f;
	if (m_pOuterServerVehicle)
	{
		vehicle_sound_params state = {};
		state.flFrameTime = frameTime;
		state.flCurrentSpeedFraction = fraction;
		state.flWorldSpeed = speed;
		state.bThrottleDown = throttleActive;
		// Reverse follows the throttle and not the motion: a vehicle that rolls backwards while
		// braking is not reported as reversing.
		state.bReverse = m_controls.throttle < 0.0f;
		state.bTurbo = IsBoosting();
		state.bVehicleInWater = m_pOuterServerVehicle->IsBodyInWater();
		state.bExitVehicle = false;
		m_pOuterServerVehicle->UpdateSounds(state);
	}
}

// ---------------------------------------------------------------------------
// Engine and controls

void CFourWheelVehiclePhysics::StartEngine()
{
	// Starting twice has no effect, so the start sounds and the enter call happen once per start.
	if (IsEngineDisabled() || m_bIsOn)
		return;
	if (m_pOuterServerVehicle)
		m_pOuterServerVehicle->StartSounds();
	m_bIsOn = true;
	if (m_pVehicle)
		m_pVehicle->OnVehicleEnter();
}

void CFourWheelVehiclePhysics::StopEngine()
{
	// The controls are reset even when the engine is already off, which leaves the vehicle with
	// its handbrake on.
	ResetControls();
	if (!m_bIsOn)
		return;
	if (m_pOuterServerVehicle)
		m_pOuterServerVehicle->StopSounds(0.0f);
	m_bIsOn = false;
}

void CFourWheelVehiclePhysics::ResetControls()
{
	m_controls.handbrake = true;
	m_controls.handbrakeLeft = false;
	m_controls.handbrakeRight = false;
	m_controls.boost = 0.0f;
	m_controls.brake = 0.0f;
	m_controls.throttle = 0.0f;
	m_controls.steering = 0.0f;
}

void CFourWheelVehiclePhysics::SetSteering(float value, float rate)
{
	// A rate of 0 takes the value as it is, without a range check; otherwise the steering moves by
	// at most the rate.
	m_controls.steering = rate == 0.0f ? value : Towards(m_controls.steering, value, rate);
}

void CFourWheelVehiclePhysics::SetSteeringDegrees(float degrees)
{
	// The change goes to the controller's parameters, while m_Params keeps the angle that was
	// parsed.
	if (m_pVehicle)
		m_pVehicle->GetVehicleParamsForChange().steering.degrees = degrees;
}

float CFourWheelVehiclePhysics::GetSteeringDegrees()
{
	return m_pVehicle ? m_pVehicle->GetVehicleParams().steering.degrees : 0.0f;
}

void CFourWheelVehiclePhysics::SetBoost(float boost)
{
	if (!IsEngineDisabled())
		m_controls.boost = boost;
}

bool CFourWheelVehiclePhysics::IsBoosting()
{
	if (!m_pVehicle)
		return false;
	// A boost is running while the delay still to wait is longer than the configured one: 12
	// against a configured 10 counts as boosting, 10 or less does not.
	return m_pVehicle->GetOperatingParams().boostDelay - m_pVehicle->GetVehicleParams().engine.boostDelay > 0.0f;
}

bool CFourWheelVehiclePhysics::UpdateBooster()
{
	return m_pVehicle && m_pVehicle->UpdateBooster(gpGlobals->m_flFrameTime) > 0.0f;
}

void CFourWheelVehiclePhysics::SetDisableEngine(bool disable)
{
	if (m_pVehicle)
		m_pVehicle->SetEngineDisabled(disable);
}

bool CFourWheelVehiclePhysics::IsEngineDisabled()
{
	return m_pVehicle && m_pVehicle->IsEngineDisabled();
}

float CFourWheelVehiclePhysics::GetSpeed()
{
	return m_pVehicle ? m_pVehicle->GetOperatingParams().speed : 0.0f;
}

void CFourWheelVehiclePhysics::AddThrottleReduction(float reduction)
{
	// Reductions from several sources add up: 0.3 and 0.2 make 0.5. The sum never falls below 0,
	// so removing too much cannot raise the throttle above its normal limit.
	m_flThrottleReduction = std::max(m_flThrottleReduction + reduction, 0.0f);
}

void CFourWheelVehiclePhysics::RemoveThrottleReduction(float reduction)
{
	m_flThrottleReduction = std::max(m_flThrottleReduction - reduction, 0.0f);
}

// ---------------------------------------------------------------------------
// The view, the wheels, the objects

float CFourWheelVehiclePhysics::RemapViewAngle(float start, float end, float angle)
{
	// Flattens small angles and eases into larger ones. Below start the result is 0, past end the
	// angle is unchanged, and between them a smooth curve joins the two. With 10 and 45, an angle
	// of 27.5 gives t = 0.5 and a result of 22.5. An empty range returns the angle early, which
	// also avoids a division by zero.
	angle = NormalizeAngle180(angle);
	const float magnitude = std::fabs(angle);
	if (magnitude < start)
		return 0.0f;
	if (magnitude > end || end <= start)
		return angle;
	const float t = (magnitude - start) / (end - start);
	const float s = 3.0f * t * t - 2.0f * t * t * t;
	return std::copysign(end * s, angle);
}

void CFourWheelVehiclePhysics::ComputeViewPosition(const char *attachment, float pitchFactor, Vector *origin,
	QAngle *angles)
{
	CBaseAnimating *outer = m_hOuter.Get();
	if (!outer || !origin || !angles)
		return;
	const int index = outer->FindAttachmentByName(attachment);
	Vector attachOrigin;
	QAngle attachAngles;
	// Leaving here keeps the caller's origin and angles, so what the caller filled in beforehand
	// serves as the view.
	if (index <= 0 || !outer->AttachmentOriginAngles(index, attachOrigin, attachAngles))
		return;
	Matrix3x4 attachTransform, viewTransform, inverse, relative;
	AnglesOriginToMatrix3x4(attachAngles, attachOrigin, attachTransform);
	AnglesOriginToMatrix3x4(*angles, *origin, viewTransform);
	InvertRigidMatrix3x4(attachTransform, inverse);
	// This is the view as seen from the attachment. It is taken with the true attachment angles
	// and later applied to the softened ones, so the eye keeps its place in the vehicle while
	// small tilts are removed.
	ConcatMatrix3x4(inverse, viewTransform, relative);
	// With a pitch factor of 1, pitch under 10 degrees and roll under 5 vanish from the view. Yaw
	// is left alone, so the view turns fully with the vehicle.
	attachAngles.x = RemapViewAngle(10.0f * pitchFactor, 45.0f, attachAngles.x);
	attachAngles.z = RemapViewAngle(5.0f * pitchFactor, 45.0f, attachAngles.z);
	AnglesOriginToMatrix3x4(attachAngles, attachOrigin, attachTransform);
	Matrix3x4 view;
	ConcatMatrix3x4(attachTransform, relative, view);
	Matrix3x4ToAngles(view, *angles);
	Matrix3x4ColumnToVector(view, 3, *origin);
}

void CFourWheelVehiclePhysics::MoveWheelsWith(const Matrix3x4 &transform)
{
	// The wheels are physics objects of their own, so each has to be moved separately from the
	// body.
	for (IPhysicsObject *wheel : m_pWheels)
	{
		if (!wheel)
			continue;
		PhysicsTransformObject(wheel, transform);
	}
}

int CFourWheelVehiclePhysics::ListPhysicsObjects(IPhysicsObject **list, int room)
{
	// The body comes first, then the wheels that exist. Once the room is used up the rest are left
	// out, and the count returned never exceeds it.
	int count = 0;
	CBaseAnimating *outer = m_hOuter.Get();
	if (outer && outer->PhysicsObject() && count < room)
		list[count++] = outer->PhysicsObject();
	for (IPhysicsObject *wheel : m_pWheels)
	{
		if (wheel && count < room)
			list[count++] = wheel;
	}
	return count;
}

void CFourWheelVehiclePhysics::EnableWheelMotion()
{
	for (IPhysicsObject *wheel : m_pWheels)
	{
		if (wheel)
			wheel->EnableMotion(true);
	}
}

void CFourWheelVehiclePhysics::FreezeWheels()
{
	const Vector zero(0.0f, 0.0f, 0.0f);
	for (IPhysicsObject *wheel : m_pWheels)
	{
		if (!wheel)
			continue;
		// The speed is cleared before motion is switched off, so the wheels do not carry old
		// movement into a later EnableWheelMotion.
		wheel->SetVelocity(&zero, &zero);
		wheel->EnableMotion(false);
	}
}

// ---------------------------------------------------------------------------
// Debug drawing

int CFourWheelVehiclePhysics::DrawDebugText(int firstLine)
{
	// Returns the next free text line, which is the first line unchanged when there is nothing to
	// show.
	CBaseAnimating *outer = m_hOuter.Get();
	if (!outer || !m_pVehicle)
		return firstLine;
	const VehicleOperatingParams &operating = m_pVehicle->GetOperatingParams();
	char text[256];
	snprintf(text, sizeof(text), "Speed %.1f  T/S/B (%.0f/%.0f/%.1f)", operating.speed, m_controls.throttle,
		m_controls.steering, m_controls.brake);
	DebugDraw::TextLine(outer->CurrentAbsOrigin(), firstLine, text, 0.0f, 255, 255, 255, 255);
	Msg("%s", text);
	snprintf(text, sizeof(text), "Gear: %d, RPM %4d", operating.gear, static_cast<int>(operating.engineRPM));
	DebugDraw::TextLine(outer->CurrentAbsOrigin(), firstLine + 1, text, 0.0f, 255, 255, 255, 255);
	Msg(" %s\n", text);
	return firstLine + 2;
}

void CFourWheelVehiclePhysics::DrawDebugOverlay()
{
	CBaseAnimating *outer = m_hOuter.Get();
	IPhysicsObject *body = outer ? outer->PhysicsObject() : nullptr;
	if (!m_pVehicle || !body)
		return;
	const Vector wheelBox(m_debugRadius, m_debugRadius, m_debugRadius);
	// These boxes use the positions UpdateWheelPose stored, and the next loop draws the live ones
	// in the same colour, so a gap between them shows a stored pose that lags behind.
	for (int i = 0; i < m_wheelCount; ++i)
		DebugDraw::OrientedBox(m_wheelPosition[i], -wheelBox, wheelBox, m_wheelRotation[i], 0, 255, 45, 0, 0.0f);
	for (int i = 0; i < m_wheelCount; ++i)
	{
		Vector origin;
		QAngle angles;
		if (m_pWheels[i])
		{
			m_pWheels[i]->GetPosition(&origin, &angles);
			DebugDraw::OrientedBox(origin, -wheelBox, wheelBox, angles, 0, 255, 45, 0, 0.0f);
		}
	}
	Vector bodyOrigin;
	QAngle bodyAngles;
	body->GetPosition(&bodyOrigin, &bodyAngles);
	const Vector five(5, 5, 5), three(3, 3, 3);
	DebugDraw::Box(bodyOrigin, -five, five, 255, 0, 0, 0, 0.0f);
	const VehicleParams &params = m_pVehicle->GetVehicleParams();
	for (int axle = 0; axle < params.axleCount; ++axle)
	{
		const VehicleAxleParams &a = params.axles[axle];
		Vector point;
		body->LocalToWorld(&point, a.offset);
		DebugDraw::Box(point, -three, three, 0, 255, 0, 0, 0.0f);
		// The wheel radius is inches here already.
		const Vector radius(a.wheels.radius, a.wheels.radius, a.wheels.radius);
		for (float side : {-1.0f, 1.0f})
		{
			// Side -1 is the left wheel and 1 the right, since the wheel offset runs from the
			// axle's middle to the right wheel.
			body->LocalToWorld(&point, a.offset + a.wheelOffset * side);
			DebugDraw::Box(point, -radius, radius, 0, 0, 255, 0, 0.0f);
		}
	}
	VehicleDebugCarSystem debug;
	// The controller reports its rays in metres and on its own axes, so each point passes through
	// DebugInches before it is drawn.
	m_pVehicle->GetCarSystemDebugData(debug);
	const Vector one(1, 1, 1), half(0.5f, 0.5f, 0.5f);
	for (const VehicleDebugWheel &wheel : debug.wheels)
	{
		const Vector start = DebugInches(wheel.rayStart), end = DebugInches(wheel.rayEnd);
		DebugDraw::Box(start, -one, one, 0, 255, 0, 0, 0.0f);
		DebugDraw::Line(start, end, 255, 255, 0, true, 0.0f);
		DebugDraw::Box(end, -one, one, 255, 0, 0, 0, 0.0f);
		DebugDraw::Box(DebugInches(wheel.impact), -half, half, 0, 0, 255, 0, 0.0f);
	}
}

int CFourWheelVehiclePhysics::TopSpeedMph() const
{
	if (!m_pVehicle)
		return 0;
	// The host's controller keeps its top speed in miles per hour; in
	// inches a second (17.6 to a mile an hour) it is truncated the usual
	// way, so that 1056 inches a second are 60 and 1055 are 59.
	const float inchesPerSecond = m_pVehicle->GetVehicleParams().engine.maxSpeed * 17.6f;
	return static_cast<int>(inchesPerSecond * 0.056818184f);
}
