/*
 * Turns a vehicle script's keys into checked parameters and runs a Bullet raycast vehicle from
 * them. Keys are written over the defaults one at a time and put in range when a controller is
 * built. After that, player input is stored once per Update, while each physics sub-step turns the
 * stored input into engine force, brake and steering before the step, then reads speed and
 * contacts back and moves the wheel objects after it. The input, the gear and one boost countdown
 * are the state these calls share, and they go into the save record with the parameters. The body
 * pointer becomes null when the body is destroyed, so the methods that need the body test it
 * first.
 */
#include "host/physics/vehicle.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <strings.h>

#include <btBulletDynamicsCommon.h>

#include "engine/ienginetrace.h"
#include "host/physics/physics.h"
#include "host/physics/physicsrecord.h"
#include "tier0/dbg.h"

static_assert(sizeof(VehicleParams) % 4 == 0, "the save record holds VehicleParams word by word");

// Bullet's tuning of the wheels (one for every wheel of the vehicle).
struct VehicleTuning : btRaycastVehicle::btVehicleTuning
{
};

namespace
{
const float kWattsPerHorsepower = 745.7f;
// The engine's force is its power over the speed, the speed taken as at
// least this (metres per second): no infinite force at a standstill.
const float kLowestPowerSpeed = 8.0f;
const float kMetresPerSecondPerMph = 0.44704f;
// One turn is 2 pi radians and a minute has 60 seconds, so 1 radian per second is about 9.55 rpm.
const float kRadiansPerSecondToRpm = 60.0f / (2.0f * 3.14159265358979323846f);
// A wheel in contact whose grip gives way below this share slides.
const float kSkidGrip = 0.9f;

// Only the unit changes here, not the axes, so points and offsets can both go through it.
btVector3 Metres(const Vector &inches)
{
	return btVector3(inches.x, inches.y, inches.z) * HOST_METRES_PER_INCH;
}

Vector Inches(const btVector3 &metres)
{
	return Vector(metres.x(), metres.y(), metres.z()) * HOST_INCHES_PER_METRE;
}

// The debug record's axes: metres with y down and z forward (the game reads
// x, z, -y back).
Vector DebugAxes(const btVector3 &metres)
{
	// Up (z) becomes minus y and forward (y) becomes z: (1, 2, 3) is stored as (1, -3, 2), and
	// reading x, z, -y gives 1, 2, 3 again.
	return Vector(metres.x(), -metres.z(), metres.y());
}

// The whole text has to be one number, with nothing but spaces or tabs after it: "12 " reads as
// 12, while "12abc" and a text without a number fail. On failure the output keeps its old value,
// which is how a bad script value leaves the default in place.
bool ReadNumber(const char *text, float *out)
{
	char *end = nullptr;
	const double value = strtod(text, &end);
	// strtod leaves end at the start when it read nothing. The 1e30 bound keeps the double inside
	// the range of a float, so the cast further down cannot overflow.
	if (end == text || !std::isfinite(value) || std::fabs(value) > 1e30)
		return false;
	while (*end == ' ' || *end == '\t')
		++end;
	if (*end)
		return false;
	*out = static_cast<float>(value);
	return true;
}

// Reads three numbers in a row, relying on strtod to skip the blanks before each: "0 -10 5" works,
// while "1 2" fails at the third number and "1 2 3 4" at the leftover text. The values are
// gathered in a local array so that a failure halfway does not leave the output half changed.
bool ReadVector(const char *text, Vector *out)
{
	float v[3];
	const char *cursor = text;
	for (float &value : v)
	{
		char *end = nullptr;
		const double read = strtod(cursor, &end);
		if (end == cursor || !std::isfinite(read) || std::fabs(read) > 1e30)
			return false;
		value = static_cast<float>(read);
		cursor = end;
	}
	while (*cursor == ' ' || *cursor == '\t')
		++cursor;
	if (*cursor)
		return false;
	*out = Vector(v[0], v[1], v[2]);
	return true;
}

// A float field named by its key.
struct FloatKey
{
	const char *key;
	float *field;
};

// The result says whether the key is in the table, not whether the value was usable: a known key
// with an unreadable value returns true, sets bad and leaves its field alone. Callers need the two
// apart to choose between their two messages. Key case does not matter.
bool ApplyFloat(const FloatKey *keys, size_t count, const char *key, const char *value, bool *bad)
{
	for (size_t i = 0; i < count; ++i)
	{
		if (strcasecmp(keys[i].key, key))
			continue;
		float number;
		if (ReadNumber(value, &number))
			*keys[i].field = number;
		else
			*bad = true;
		return true;
	}
	return false;
}

// A number read as a flag (not 0: on) into the field named by its key.
bool ApplyFlag(const char *name, int32 *field, const char *key, const char *value, bool *bad)
{
	// False means only that this is another key, so the caller can go on to its table of floats.
	// The field receives exactly 0 or 1, so "0.5" counts as on.
	if (strcasecmp(name, key))
		return false;
	float number;
	if (ReadNumber(value, &number))
		*field = number != 0.0f;
	else
		*bad = true;
	return true;
}

float Finite(float value, float fallback)
{
	return std::isfinite(value) ? value : fallback;
}

// The fallback stands in only for a value that is not finite; a finite one outside the range goes
// to the nearer bound. With fallback 0.5 and range 0 to 1, NaN gives 0.5 but 3 gives 1.
float InRange(float value, float fallback, float low, float high)
{
	return std::clamp(Finite(value, fallback), low, high);
}

// One bad component, not finite or 1e5 and more in size, drops the whole vector to zero rather
// than leaving an offset that is right on two axes only.
Vector FiniteVector(const Vector &v)
{
	return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z) && std::fabs(v.x) < 1e5f &&
			std::fabs(v.y) < 1e5f && std::fabs(v.z) < 1e5f
		? v
		: Vector(0.0f, 0.0f, 0.0f);
}

// The game's trace (inches) for Bullet's rays (metres).
class CGameTraceRaycaster final : public btVehicleRaycaster
{
public:
	CGameTraceRaycaster(IPhysicsGameTrace *trace, IPhysicsObject *body) : m_pTrace(trace), m_pBody(body) {}
	// Bullet takes a null return as "no ground under this wheel" and otherwise reads the result
	// record. It does not look into the returned pointer, so the raycaster can hand back itself,
	// the game's trace having no Bullet object to offer.
	void *castRay(const btVector3 &from, const btVector3 &to, btVehicleRaycasterResult &result) override
	{
		CTraceRay ray = {};
		ray.m_Start = Inches(from);
		ray.m_Delta = Inches(to) - ray.m_Start;
		ray.m_IsRay = 1;
		ray.m_IsSwept = ray.m_Delta.Length() > 0.0f ? 1 : 0;
		CTraceResult trace = {};
		// Set before the call, so a trace that writes nothing into the result counts as a miss.
		trace.m_flFraction = 1.0f;
		m_pTrace->TraceVehicleRay(ray, m_pBody, &trace);
		// A fraction of 1 means the ray reached its end freely. 0 is still a hit, at the very
		// start of the ray.
		if (!std::isfinite(trace.m_flFraction) || trace.m_flFraction >= 1.0f || trace.m_flFraction < 0.0f)
			return nullptr;
		result.m_distFraction = trace.m_flFraction;
		// The point is worked out from the fraction on Bullet's own metre coordinates, so it needs
		// no conversion back from inches.
		result.m_hitPointInWorld = from.lerp(to, trace.m_flFraction);
		const Vector &n = trace.m_Plane.normal;
		result.m_hitNormalInWorld = btVector3(n.x, n.y, n.z);
		// A hit without a usable normal gets the direction back along the ray, which for a wheel's
		// ray is roughly up. A zero normal would give the suspension no direction to push in.
		if (result.m_hitNormalInWorld.length2() < 1e-6f)
			result.m_hitNormalInWorld = (from - to).normalized();
		return this;
	}

private:
	IPhysicsGameTrace *m_pTrace;
	IPhysicsObject *m_pBody;
};

// The environment's own objects: not the body, not wheels, nothing that
// lets things through (triggers, fluids, objects that touch nothing).
class CWorldRaycaster final : public btVehicleRaycaster
{
public:
	CWorldRaycaster(btDynamicsWorld *world, const btRigidBody *body) : m_pWorld(world), m_pBody(body) {}
	void *castRay(const btVector3 &from, const btVector3 &to, btVehicleRaycasterResult &result) override
	{
		struct Callback : btCollisionWorld::ClosestRayResultCallback
		{
			Callback(const btVector3 &a, const btVector3 &b, const btRigidBody *body)
				: ClosestRayResultCallback(a, b), m_pSkip(body)
			{
			}
			// Filtering here, before the ray is tested against the shape, lets the ray go on to
			// the ground behind a skipped object. Rejecting the closest hit afterwards would turn
			// a trigger above the road into a missing road.
			bool needsCollision(btBroadphaseProxy *proxy) const override
			{
				const auto *object = static_cast<const btCollisionObject *>(proxy->m_clientObject);
				if (object == m_pSkip || (object->getCollisionFlags() & btCollisionObject::CF_NO_CONTACT_RESPONSE))
					return false;
				// The base class still applies the collision groups and masks.
				return ClosestRayResultCallback::needsCollision(proxy);
			}
			const btRigidBody *m_pSkip;
		} callback(from, to, m_pBody);
		m_pWorld->rayTest(from, to, callback);
		if (!callback.hasHit())
			return nullptr;
		result.m_hitPointInWorld = callback.m_hitPointWorld;
		result.m_hitNormalInWorld = callback.m_hitNormalWorld.normalized();
		result.m_distFraction = callback.m_closestHitFraction;
		return const_cast<btCollisionObject *>(callback.m_collisionObject);
	}

private:
	btDynamicsWorld *m_pWorld;
	const btRigidBody *m_pBody;
};
} // namespace

// Gives code outside the unnamed namespace a way to make this raycaster. The caller owns the
// result, but the world and the body are held by plain pointers and have to outlive it.
std::unique_ptr<btVehicleRaycaster> CreateWorldRaycaster(btDynamicsWorld *world, const btRigidBody *body)
{
	return std::make_unique<CWorldRaycaster>(world, body);
}

// ---------------------------------------------------------------------------
// The script's record

void SetVehicleDefaults(VehicleParams *params)
{
	// Whatever is not set below stays zero: the offsets, the boost values, the throttle time and
	// the gear count among them.
	memset(params, 0, sizeof(*params));
	params->axleCount = 0;
	params->wheelsPerAxle = 2;
	// Every axle slot is filled although the axle count is still 0, because CheckVehicleParams
	// looks up its fallbacks by slot.
	for (VehicleAxleParams &axle : params->axles)
	{
		axle.torqueFactor = 0.5f;
		axle.brakeFactor = 0.5f;
		axle.wheels.radius = 12.0f;
		axle.wheels.mass = 20.0f;
		axle.wheels.friction = 2.0f;
		axle.wheels.rollInfluence = 0.1f;
		axle.suspension.springConstant = 30.0f;
		axle.suspension.springDamping = 2.3f;
		axle.suspension.springDampingCompression = 4.4f;
		axle.suspension.maxBodyForce = 2000.0f;
	}
	VehicleEngineParams &engine = params->engine;
	// No gear is set here on purpose of the "gear" key, which appends: a default gear would end up
	// in front of the script's own. CheckVehicleParams supplies a single gear of ratio 1 when none
	// was given.
	engine.horsepower = 100.0f;
	engine.maxSpeed = 30.0f;
	engine.maxRevSpeed = 10.0f;
	engine.maxRPM = 4000.0f;
	engine.axleRatio = 4.0f;
	engine.isAutoTransmission = 1;
	engine.shiftUpRPM = 3000.0f;
	engine.shiftDownRPM = 1200.0f;
	params->steering.degrees = 30.0f;
	params->steering.steeringRestFactor = 1.0f;
	params->steering.brakeTorque = 20.0f;
	params->steering.handbrakeTorque = 40.0f;
}

// Stores one key's value in the field its section and name select. Ranges are mostly not looked at
// here; that is left to CheckVehicleParams, so a record filled by this method has to pass through
// it before use. The axle number matters only for the sections that belong to an axle.
void ApplyVehicleKey(VehicleParams *params, const char *section, int axle, const char *key, const char *value)
{
	bool bad = false;
	bool known = false;
	VehicleEngineParams &engine = params->engine;
	VehicleSteeringParams &steering = params->steering;
	if (!strcasecmp(section, ""))
	{
		if (!strcasecmp(key, "wheelsperaxle"))
		{
			known = true;
			float number;
			// Clamping comes before the cast, so a huge number cannot overflow the integer: "7"
			// gives 2 and "1.9" gives 1.
			if (ReadNumber(value, &number))
				params->wheelsPerAxle = static_cast<int32>(std::clamp(number, 1.0f, 2.0f));
			else
				bad = true;
		}
	}
	else if (!strcasecmp(section, "body"))
	{
		if (!strcasecmp(key, "massCenterOverride"))
		{
			known = true;
			bad = !ReadVector(value, &params->body.massCenterOverride);
		}
		else
		{
			const FloatKey keys[] = {{"massoverride", &params->body.massOverride}, {"addgravity", &params->body.addGravity}};
			known = ApplyFloat(keys, std::size(keys), key, value, &bad);
		}
	}
	else if (!strcasecmp(section, "engine"))
	{
		// This key may be repeated, each use adding the next ratio: 3.5, 2 and 1 become gears 0, 1
		// and 2. Once the table is full, further ratios are dropped without a message, since the
		// key still counts as known.
		if (!strcasecmp(key, "gear"))
		{
			known = true;
			float number;
			if (!ReadNumber(value, &number))
				bad = true;
			else if (engine.gearCount < VEHICLE_MAX_GEARS)
				engine.gearRatio[engine.gearCount++] = number;
		}
		else if (ApplyFlag("autotransmission", &engine.isAutoTransmission, key, value, &bad))
			known = true;
		else
		{
			const FloatKey keys[] = {{"horsepower", &engine.horsepower}, {"maxspeed", &engine.maxSpeed},
				{"maxreversespeed", &engine.maxRevSpeed}, {"maxrpm", &engine.maxRPM}, {"axleratio", &engine.axleRatio},
				{"throttletime", &engine.throttleTime}, {"shiftuprpm", &engine.shiftUpRPM},
				{"shiftdownrpm", &engine.shiftDownRPM}};
			known = ApplyFloat(keys, std::size(keys), key, value, &bad);
		}
	}
	else if (!strcasecmp(section, "boost"))
	{
		// The boost values live in the engine's record, but "maxspeed" in this section is the
		// boosted top speed, not the engine's own.
		const FloatKey keys[] = {{"force", &engine.boostForce}, {"duration", &engine.boostDuration},
			{"delay", &engine.boostDelay}, {"maxspeed", &engine.boostMaxSpeed}};
		known = ApplyFloat(keys, std::size(keys), key, value, &bad);
	}
	else if (!strcasecmp(section, "steering"))
	{
		if (ApplyFlag("dustcloud", &steering.dustCloud, key, value, &bad))
			known = true;
		else
		{
			const FloatKey keys[] = {{"degrees", &steering.degrees}, {"steeringrestfactor", &steering.steeringRestFactor},
				{"braketorque", &steering.brakeTorque}, {"handbraketorque", &steering.handbrakeTorque}};
			known = ApplyFloat(keys, std::size(keys), key, value, &bad);
		}
	}
	else if (axle >= 0 && axle < VEHICLE_MAX_AXLES)
	{
		VehicleAxleParams &a = params->axles[axle];
		if (!strcasecmp(section, "axle"))
		{
			const FloatKey keys[] = {{"torquefactor", &a.torqueFactor}, {"brakefactor", &a.brakeFactor}};
			known = ApplyFloat(keys, std::size(keys), key, value, &bad);
		}
		else if (!strcasecmp(section, "wheel"))
		{
			const FloatKey keys[] = {{"radius", &a.wheels.radius}, {"mass", &a.wheels.mass},
				{"friction", &a.wheels.friction}, {"rollinfluence", &a.wheels.rollInfluence}};
			known = ApplyFloat(keys, std::size(keys), key, value, &bad);
		}
		else if (!strcasecmp(section, "suspension"))
		{
			const FloatKey keys[] = {{"springconstant", &a.suspension.springConstant},
				{"springdamping", &a.suspension.springDamping},
				{"springdampingcompression", &a.suspension.springDampingCompression},
				{"maxbodyforce", &a.suspension.maxBodyForce}};
			known = ApplyFloat(keys, std::size(keys), key, value, &bad);
		}
	}
	else if (axle >= VEHICLE_MAX_AXLES)
	{
		return;   // a third axle's keys: reported once, where the axle was counted
	}
	// A bad value is reported ahead of an unknown key. The %.32s formats cut long script text
	// short in the message.
	if (bad)
		Warning("vehicle script: bad value \"%.32s\" for \"%.32s\"\n", value, key);
	else if (!known)
		DevMsg(2, "vehicle script: unknown key \"%.32s\" in \"%.32s\"\n", key, section[0] ? section : "vehicle");
}

// Puts each parameter in a range the simulation can work with, whether it came from a script or a
// save record. A second pass over a checked record changes nothing, which matters because Restore
// checks the parameters and the constructor then checks its copy again.
void CheckVehicleParams(VehicleParams *params)
{
	VehicleParams defaults;
	SetVehicleDefaults(&defaults);
	// Zero axles is allowed and gives a vehicle without wheels, which BeforeSubStep leaves alone.
	params->axleCount = std::clamp(params->axleCount, 0, static_cast<int32>(VEHICLE_MAX_AXLES));
	params->wheelsPerAxle = std::clamp(params->wheelsPerAxle, 1, 2);
	params->body.massCenterOverride = FiniteVector(params->body.massCenterOverride);
	params->body.massOverride = InRange(params->body.massOverride, 0.0f, 0.0f, 100000.0f);
	params->body.addGravity = InRange(params->body.addGravity, 0.0f, 0.0f, 10.0f);
	for (int i = 0; i < VEHICLE_MAX_AXLES; ++i)
	{
		VehicleAxleParams &a = params->axles[i];
		const VehicleAxleParams &d = defaults.axles[i];
		a.offset = FiniteVector(a.offset);
		a.wheelOffset = FiniteVector(a.wheelOffset);
		a.raytraceCenterOffset = FiniteVector(a.raytraceCenterOffset);
		a.raytraceOffset = FiniteVector(a.raytraceOffset);
		a.springAdditionalLength = InRange(a.springAdditionalLength, 0.0f, 0.0f, 1000.0f);
		a.torqueFactor = InRange(a.torqueFactor, d.torqueFactor, 0.0f, 1.0f);
		a.brakeFactor = InRange(a.brakeFactor, d.brakeFactor, 0.0f, 1.0f);
		// A wheel needs some size and mass: zero or less keeps the default.
		a.wheels.radius = Finite(a.wheels.radius, 0.0f) > 0.0f ? std::min(a.wheels.radius, 1000.0f) : d.wheels.radius;
		// As with the radius, clamping alone would not do: 0 or -5 would become a tiny or zero
		// mass, so the default is taken instead.
		a.wheels.mass = Finite(a.wheels.mass, 0.0f) > 0.0f ? std::min(a.wheels.mass, 100000.0f) : d.wheels.mass;
		a.wheels.friction = InRange(a.wheels.friction, d.wheels.friction, 0.0f, 1000.0f);
		a.wheels.rollInfluence = InRange(a.wheels.rollInfluence, d.wheels.rollInfluence, 0.0f, 1.0f);
		a.suspension.springConstant = InRange(a.suspension.springConstant, d.suspension.springConstant, 0.0f, 10000.0f);
		a.suspension.springDamping = InRange(a.suspension.springDamping, d.suspension.springDamping, 0.0f, 10000.0f);
		a.suspension.springDampingCompression =
			InRange(a.suspension.springDampingCompression, d.suspension.springDampingCompression, 0.0f, 10000.0f);
		a.suspension.maxBodyForce = InRange(a.suspension.maxBodyForce, d.suspension.maxBodyForce, 0.0f, 1e6f);
	}
	VehicleEngineParams &e = params->engine;
	const VehicleEngineParams &de = defaults.engine;
	e.horsepower = InRange(e.horsepower, de.horsepower, 0.0f, 100000.0f);
	e.maxSpeed = InRange(e.maxSpeed, de.maxSpeed, 0.0f, 1000.0f);
	e.maxRevSpeed = InRange(e.maxRevSpeed, de.maxRevSpeed, 0.0f, 1000.0f);
	// The lower bound is 1 rather than 0, so the engine's limit is never zero.
	e.maxRPM = InRange(e.maxRPM, de.maxRPM, 1.0f, 100000.0f);
	e.axleRatio = InRange(e.axleRatio, de.axleRatio, 0.0f, 1000.0f);
	e.throttleTime = InRange(e.throttleTime, 0.0f, 0.0f, 1000.0f);
	e.isAutoTransmission = e.isAutoTransmission ? 1 : 0;
	// The count is bounded first because the loop below uses it to tell used ratios from unused
	// ones, which are cleared.
	e.gearCount = std::clamp(e.gearCount, 0, static_cast<int32>(VEHICLE_MAX_GEARS));
	for (int i = 0; i < VEHICLE_MAX_GEARS; ++i)
		e.gearRatio[i] = i < e.gearCount ? InRange(e.gearRatio[i], 1.0f, 0.0f, 1000.0f) : 0.0f;
	// At least one gear must exist: the gear is later clamped to the range 0 to gearCount - 1, and
	// with a count of 0 that range would be upside down and the clamp undefined.
	if (e.gearCount == 0)
	{
		e.gearCount = 1;
		e.gearRatio[0] = 1.0f;
	}
	e.shiftUpRPM = InRange(e.shiftUpRPM, de.shiftUpRPM, 0.0f, 100000.0f);
	e.shiftDownRPM = InRange(e.shiftDownRPM, de.shiftDownRPM, 0.0f, 100000.0f);
	// This is a factor on the engine's force, not a force in itself. 0 means the vehicle has no
	// boost, and Update then refuses to start one.
	e.boostForce = InRange(e.boostForce, 0.0f, 0.0f, 100.0f);
	e.boostDuration = InRange(e.boostDuration, 0.0f, 0.0f, 1000.0f);
	e.boostDelay = InRange(e.boostDelay, 0.0f, 0.0f, 1000.0f);
	e.boostMaxSpeed = InRange(e.boostMaxSpeed, 0.0f, 0.0f, 1000.0f);
	VehicleSteeringParams &s = params->steering;
	s.degrees = InRange(s.degrees, defaults.steering.degrees, 0.0f, 90.0f);
	s.steeringRestFactor = InRange(s.steeringRestFactor, defaults.steering.steeringRestFactor, 0.0f, 2.0f);
	s.dustCloud = s.dustCloud ? 1 : 0;
	s.brakeTorque = InRange(s.brakeTorque, defaults.steering.brakeTorque, 0.0f, 1e6f);
	s.handbrakeTorque = InRange(s.handbrakeTorque, defaults.steering.handbrakeTorque, 0.0f, 1e6f);
}

// ---------------------------------------------------------------------------
// The controller

CPhysicsVehicleController::CPhysicsVehicleController(CPhysicsEnvironment *environment, CPhysicsObject *body,
	const VehicleParams &params, unsigned int vehicleType, IPhysicsGameTrace *trace, CPhysicsObject *const *wheels,
	uint32 serial)
	: m_pBody(body), m_Params(params), m_nVehicleType(vehicleType), m_nSerial(serial)
{
	// Comes before anything reads the parameters, since the counts below bound the loops that fill
	// the wheel arrays.
	CheckVehicleParams(&m_Params);
	btRigidBody *chassis = body->Body();
	// With a game trace the wheels feel what the game's own traces hit; without one they feel the
	// objects in the Bullet world.
	if (trace)
		m_pRaycaster = std::make_unique<CGameTraceRaycaster>(trace, body);
	else
		m_pRaycaster = std::make_unique<CWorldRaycaster>(environment->BulletWorld(), chassis);
	m_pTuning = std::make_unique<VehicleTuning>();
	// Bullet keeps a plain pointer to the raycaster, so m_pRaycaster has to live as long as the
	// vehicle does.
	m_pVehicle = std::make_unique<btRaycastVehicle>(*m_pTuning, chassis, m_pRaycaster.get());
	// The body's own axes: x right, z up, y forward.
	m_pVehicle->setCoordinateSystem(0, 2, 1);
	chassis->setActivationState(chassis->getActivationState() == DISABLE_DEACTIVATION ? ACTIVE_TAG
																						: chassis->getActivationState());
	// Bullet places a body by its centre of mass, while the script's offsets count from the body's
	// origin, so the centre is taken off each wheel position below.
	Vector centre;
	body->GetMassCentre(&centre);
	const int perAxle = m_Params.wheelsPerAxle;
	for (int axle = 0; axle < m_Params.axleCount; ++axle)
	{
		const VehicleAxleParams &a = m_Params.axles[axle];
		for (int side = 0; side < perAxle; ++side)
		{
			// Wheels are numbered axle by axle, so index / wheelsPerAxle gives the axle back: with
			// two per axle, wheel 3 is the right wheel of axle 1. BeforeSubStep and the save
			// record depend on this order.
			const int index = m_nWheelCount;
			// Left (front left, rear left) first, then right.
			const Vector wheelOffset = perAxle == 1 ? Vector(0.0f, 0.0f, 0.0f) : (side == 0 ? a.wheelOffset * -1.0f : a.wheelOffset);
			// With axle offset (0, 60, 10), wheel offset (30, 0, 0) and mass centre (0, 0, 8), the
			// left wheel hangs at (-30, 60, 2) and the right one at (30, 60, 2), in inches from
			// the mass centre.
			const Vector top = a.offset + wheelOffset;
			// The same length serves as the spring's rest length and as its greatest travel, so
			// the spring can be pressed in completely. At least one inch is kept so that there is
			// some spring to work with.
			const float travel = std::max(a.springAdditionalLength, 1.0f);   // inches
			btRaycastVehicle::btVehicleTuning tuning;
			tuning.m_suspensionStiffness = a.suspension.springConstant;
			tuning.m_suspensionDamping = a.suspension.springDamping;
			tuning.m_suspensionCompression = a.suspension.springDampingCompression;
			// Bullet wants this one value in centimetres, all other lengths in metres: 10 inches
			// become 25.4.
			tuning.m_maxSuspensionTravelCm = travel * 2.54f;
			tuning.m_frictionSlip = a.wheels.friction;
			// The scripted limit is multiplied by 9.81 to get Bullet's force: the default 2000
			// becomes 19620.
			tuning.m_maxSuspensionForce = a.suspension.maxBodyForce * 9.81f;
			// The suspension points down the body's z axis and the wheel turns about its x axis,
			// matching the coordinate system set above. The last argument marks the wheels of the
			// first axle as front wheels.
			btWheelInfo &wheel = m_pVehicle->addWheel(Metres(top - centre), btVector3(0.0f, 0.0f, -1.0f),
				btVector3(1.0f, 0.0f, 0.0f), travel * HOST_METRES_PER_INCH, a.wheels.radius * HOST_METRES_PER_INCH,
				tuning, axle == 0);
			wheel.m_rollInfluence = a.wheels.rollInfluence;
			// Wheel objects are optional. A null entry still has a working Bullet wheel; there is
			// just no object to move along with it.
			m_pWheels[index] = wheels ? wheels[index] : nullptr;
			++m_nWheelCount;
		}
	}
	// Each suspension starts at its rest length, and placing the wheels right away puts their
	// objects under the body before the first step.
	m_pVehicle->resetSuspension();
	PlaceWheels();
	m_Operating.gear = 0;
}

CPhysicsVehicleController::~CPhysicsVehicleController() = default;

IPhysicsObject *CPhysicsVehicleController::GetWheel(int index)
{
	// May also be null for a valid index, when the wheel never had an object or its object was
	// destroyed.
	return index >= 0 && index < m_nWheelCount ? m_pWheels[index] : nullptr;
}

IPhysicsObject *CPhysicsVehicleController::GetBody()
{
	return m_pBody;
}

// One countdown covers both the boost and the wait after it. With duration 2 and delay 5 it starts
// at 7; the boost runs until 5 is left, and a new one can start at 0. At 6.5 there are 1.5 of 2
// seconds left, reported as 75 percent. A time step of zero, or one that is not finite, only works
// out the percentage again.
float CPhysicsVehicleController::UpdateBooster(float dt)
{
	if (std::isfinite(dt) && dt > 0.0f)
		m_Operating.boostDelay = std::max(0.0f, m_Operating.boostDelay - dt);
	const VehicleEngineParams &engine = m_Params.engine;
	const float boostLeft = m_Operating.boostDelay - engine.boostDelay;
	m_Operating.boostTimeLeft = boostLeft > 0.0f && engine.boostDuration > 0.0f
		? static_cast<int>(std::ceil(100.0f * std::min(boostLeft / engine.boostDuration, 1.0f)))
		: 0;
	return m_Operating.boostDelay;
}

void CPhysicsVehicleController::Update(float dt, VehicleControls &controls)
{
	if (!m_pBody)
		return;
	// The countdown runs before the test for a new boost, so a wait that ends within this update
	// allows one at once.
	UpdateBooster(dt);
	// Works on a copy; the caller's controls are not changed.
	VehicleControls sane = controls;
	sane.throttle = std::clamp(Finite(sane.throttle, 0.0f), -1.0f, 1.0f);
	sane.steering = std::clamp(Finite(sane.steering, 0.0f), -1.0f, 1.0f);
	sane.brake = std::clamp(Finite(sane.brake, 0.0f), 0.0f, 1.0f);
	sane.boost = Finite(sane.boost, 0.0f);
	const VehicleEngineParams &engine = m_Params.engine;
	// Holding the boost button does not prolong a boost, since the countdown has to reach 0 before
	// another can start.
	if (sane.boost > 0.0f && !m_bEngineDisabled && engine.boostForce > 0.0f && engine.boostDuration > 0.0f &&
		m_Operating.boostDelay <= 0.0f)
	{
		m_Operating.boostDelay = engine.boostDelay + engine.boostDuration;
		// Refreshes the percentage at once, so it shows 100 instead of staying at 0 until the next
		// update.
		UpdateBooster(0.0f);
	}
	// Has to be compared before m_Controls is overwritten. Any throttle counts as a change, even a
	// steady one, so a driven vehicle is kept awake; the brake alone does not wake it.
	const bool changed = sane.throttle != 0.0f || std::fabs(sane.steering - m_Controls.steering) > 0.001f ||
		sane.handbrake != m_Controls.handbrake;
	m_Controls = sane;
	// BeforeSubStep ignores a sleeping chassis, so without this the new input would have no effect
	// on a parked vehicle.
	if (changed)
		m_pBody->Wake();
}

// Column 1 of the rotation is the body's y axis in the world, its forward direction. The result is
// in metres per second, negative when rolling backwards; sideways motion adds nothing. Callers
// must have made sure that the body exists.
float CPhysicsVehicleController::ForwardSpeed() const
{
	const btRigidBody *chassis = m_pBody->Body();
	const btVector3 forward = chassis->getWorldTransform().getBasis().getColumn(1);
	return chassis->getLinearVelocity().dot(forward);
}

void CPhysicsVehicleController::BeforeSubStep(float h)
{
	if (!m_pBody || m_nWheelCount == 0)
		return;
	btRigidBody *chassis = m_pBody->Body();
	// A sleeping or frozen body gets no forces, so the suspension does not keep disturbing a
	// vehicle at rest.
	if (!chassis->isActive() || !m_pBody->IsMotionEnabled())
		return;
	const VehicleEngineParams &engine = m_Params.engine;
	const float speed = ForwardSpeed();
	const float mph = speed / kMetresPerSecondPerMph;
	const bool boosting = m_Operating.boostDelay - engine.boostDelay > 0.0f;

	// Engine speed and gear from the driven wheels' turn.
	const float radius = std::max(m_Params.axles[0].wheels.radius * HOST_METRES_PER_INCH, 0.01f);
	// Bounds the index into the ratio table, whatever gear was stored.
	int gear = std::clamp(m_Operating.gear, 0, engine.gearCount - 1);
	// Worked out from the body's speed, not from the wheels' spin. At 10 m/s with a wheel of 0.3
	// m, axle ratio 4 and gear ratio 1 it is 33.3 * 4 * 9.55, about 1273 rpm.
	float rpm = std::fabs(speed) / radius * engine.axleRatio * engine.gearRatio[gear] * kRadiansPerSecondToRpm;
	if (engine.isAutoTransmission)
	{
		// Shifts by at most one gear per sub-step, then works the engine speed out anew. Going
		// from ratio 3 to 2 at 3100 rpm gives about 2067, which the default shift-down limit of
		// 1200 leaves in the new gear. Limits too close together would make it shift back and
		// forth.
		if (rpm > engine.shiftUpRPM && gear < engine.gearCount - 1)
			++gear;
		else if (rpm < engine.shiftDownRPM && gear > 0)
			--gear;
		rpm = std::fabs(speed) / radius * engine.axleRatio * engine.gearRatio[gear] * kRadiansPerSecondToRpm;
	}
	m_Operating.gear = gear;
	// The cap applies to the reported value only; the shifting above has already used the uncapped
	// one. Neither the engine speed nor the gear enters the force below.
	m_Operating.engineRPM = std::min(rpm, engine.maxRPM);

	// The drive: power over speed, none past the top speed of the direction.
	float force = 0.0f;
	if (!m_bEngineDisabled && m_Controls.throttle != 0.0f)
	{
		// A boosted top speed of 0 means the boost keeps the normal one. Reversing has its own
		// limit, which a boost does not raise.
		const float top = m_Controls.throttle > 0.0f ? (boosting && engine.boostMaxSpeed > 0.0f ? engine.boostMaxSpeed : engine.maxSpeed)
													   : engine.maxRevSpeed;
		// Speed in the direction of the throttle. Rolling backwards with forward throttle makes it
		// negative, which is below any top speed, so the engine may always work against the
		// motion.
		const float along = m_Controls.throttle > 0.0f ? mph : -mph;
		if (along < top)
		{
			// 100 horsepower at 20 m/s give 74570 / 20, about 3729 newtons; at 2 m/s the floor of
			// 8 applies and gives about 9321. The throttle's sign sets the direction of the force.
			force = m_Controls.throttle * engine.horsepower * kWattsPerHorsepower /
				std::max(std::fabs(speed), kLowestPowerSpeed);
			if (boosting)
				force *= engine.boostForce;
		}
	}
	// Bullet's positive angle turns about the up axis to the left, while positive steering input
	// turns right, hence the minus. It is undone below for the reported angle, so full input with
	// 30 degrees reports 30.
	const float steer = -m_Controls.steering * m_Params.steering.degrees * MATH_DEG_TO_RAD;
	const int perAxle = m_Params.wheelsPerAxle;
	for (int i = 0; i < m_nWheelCount; ++i)
	{
		const int axle = i / perAxle;
		const VehicleAxleParams &a = m_Params.axles[axle];
		// The axle's share is divided among its wheels: 4000 newtons with a factor of 0.5 and two
		// wheels give 1000 each.
		m_pVehicle->applyEngineForce(force * a.torqueFactor / static_cast<float>(perAxle), i);
		// Full brake with the defaults gives 20 * 0.5 * 2 = 20 per wheel.
		float brake = m_Controls.brake * m_Params.steering.brakeTorque * a.brakeFactor * 2.0f;
		// The handbrake acts on the last axle only. When neither side is named it holds both, and
		// the larger of the two brakes counts, not their sum.
		if (m_Controls.handbrake && axle == m_Params.axleCount - 1)
		{
			const bool left = perAxle == 1 || i % perAxle == 0;
			if ((!m_Controls.handbrakeLeft && !m_Controls.handbrakeRight) || (m_Controls.handbrakeLeft && left) ||
				(m_Controls.handbrakeRight && !left))
				brake = std::max(brake, m_Params.steering.handbrakeTorque);
		}
		m_pVehicle->setBrake(brake, i);
		// The first axle steers, but not when it is the only one.
		m_pVehicle->setSteeringValue(axle == 0 && m_Params.axleCount > 1 ? steer : 0.0f, i);
	}
	m_Operating.steeringAngle = -steer / MATH_DEG_TO_RAD;
	// Casts the wheel rays and applies suspension, drive and friction to the chassis, so the
	// forces, brakes and steering have to be set before it, and the contact flags read below are
	// fresh only after it.
	m_pVehicle->updateVehicle(h);
	bool onWheels = false;
	for (int i = 0; i < m_nWheelCount; ++i)
		onWheels = onWheels || m_pVehicle->getWheelInfo(i).m_raycastInfo.m_isInContact;
	// Gravity is an acceleration here, so dividing by the inverse mass makes it a force: 0.5 on
	// 1000 kg adds half the body's weight. It is added only while a wheel touches the ground, so
	// jumps keep their normal fall, and a body of infinite mass is left out to avoid dividing by
	// zero.
	if (m_Params.body.addGravity > 0.0f && onWheels && chassis->getInvMass() > 0.0f)
		chassis->applyCentralForce(chassis->getGravity() * (m_Params.body.addGravity / chassis->getInvMass()));
}

void CPhysicsVehicleController::AfterSubStep()
{
	if (!m_pBody)
		return;
	// Read after the step, so the speed includes what collisions did to the body.
	m_Operating.speed = ForwardSpeed() * HOST_INCHES_PER_METRE;
	int contacts = 0;
	bool skidding = false;
	for (int i = 0; i < m_nWheelCount; ++i)
	{
		const btWheelInfo &wheel = m_pVehicle->getWheelInfo(i);
		// A wheel in the air has no grip to lose, so it cannot count as skidding.
		if (!wheel.m_raycastInfo.m_isInContact)
			continue;
		++contacts;
		if (wheel.m_skidInfo < kSkidGrip)
			skidding = true;
	}
	m_Operating.wheelsInContact = contacts;
	m_Operating.isSkidding = skidding;
	// The chassis has just moved, so the wheels are brought to its new position.
	PlaceWheels();
}

void CPhysicsVehicleController::PlaceWheels()
{
	if (!m_pBody)
		return;
	const btRigidBody *chassis = m_pBody->Body();
	const bool awake = chassis->isActive();
	for (int i = 0; i < m_nWheelCount; ++i)
	{
		// Bullet's transform update forgets the contact its last ray found.
		btWheelInfo::RaycastInfo &ray = m_pVehicle->getWheelInfo(i).m_raycastInfo;
		// The contact is kept and put back around the update because GetWheelContactPoint and the
		// debug data read it later; without that each wheel would seem to be in the air after
		// every placement.
		const bool inContact = ray.m_isInContact;
		const btVector3 contact = ray.m_contactPointWS;
		m_pVehicle->updateWheelTransform(i, false);
		ray.m_isInContact = inContact;
		ray.m_contactPointWS = contact;
		CPhysicsObject *object = m_pWheels[i];
		if (!object)
			continue;
		btRigidBody *body = object->Body();
		const btTransform &where = m_pVehicle->getWheelInfo(i).m_worldTransform;
		// The interpolation transform is set as well, or the motion between steps would be worked
		// out from the wheel's old place.
		body->setWorldTransform(where);
		body->setInterpolationWorldTransform(where);
		// The wheel object takes the chassis's motion, not its own rolling spin, which is already
		// part of the transform.
		body->setLinearVelocity(chassis->getLinearVelocity());
		body->setAngularVelocity(chassis->getAngularVelocity());
		// Wheel objects sleep and wake with the chassis, so a parked vehicle does not leave its
		// wheels active.
		if (awake)
			body->activate(true);
		else if (body->isActive())
			body->setActivationState(ISLAND_SLEEPING);
	}
}

// The result tells whether the wheel touches the ground. For a valid wheel in the air the point is
// still written, but it is not a current contact; for a bad index it is left untouched. The
// surface is reported as 0 in every case.
bool CPhysicsVehicleController::GetWheelContactPoint(int index, Vector *contact, int *surfaceProps)
{
	if (surfaceProps)
		*surfaceProps = 0;
	if (index < 0 || index >= m_nWheelCount)
		return false;
	const btWheelInfo &wheel = m_pVehicle->getWheelInfo(index);
	if (contact)
		*contact = Inches(wheel.m_raycastInfo.m_contactPointWS);
	return wheel.m_raycastInfo.m_isInContact;
}

void CPhysicsVehicleController::GetCarSystemDebugData(VehicleDebugCarSystem &debug)
{
	memset(&debug, 0, sizeof(debug));
	for (int i = 0; i < m_nWheelCount; ++i)
	{
		const btWheelInfo &wheel = m_pVehicle->getWheelInfo(i);
		const btVector3 &start = wheel.m_raycastInfo.m_hardPointWS;
		// The ray covers the suspension's rest length plus the wheel's radius: 10 and 12 inches
		// make a ray of 22.
		const btVector3 end = start + wheel.m_raycastInfo.m_wheelDirectionWS *
			(wheel.getSuspensionRestLength() + wheel.m_wheelsRadius);
		// Without a contact the ray's end stands in for the impact point.
		const btVector3 &hit = wheel.m_raycastInfo.m_isInContact ? wheel.m_raycastInfo.m_contactPointWS : end;
		debug.wheels[i].rayStart = DebugAxes(start);
		debug.wheels[i].rayEnd = DebugAxes(end);
		debug.wheels[i].impact = DebugAxes(hit);
	}
}

void CPhysicsVehicleController::OnVehicleEnter()
{
	if (m_pBody)
		m_pBody->Wake();
}

void CPhysicsVehicleController::OnVehicleExit()
{
	// Clears the throttle and steering left by the driver and sets the handbrake, which holds the
	// last axle until the next Update brings new controls.
	m_Controls = VehicleControls{};
	m_Controls.handbrake = true;
}

// Wheels and body are plain pointers, so this has to be called before the object goes away. Losing
// a wheel object leaves the vehicle driving; losing the body turns the update and the sub-step
// calls into no-ops.
void CPhysicsVehicleController::OnObjectRemoved(const CPhysicsObject *object)
{
	for (CPhysicsObject *&wheel : m_pWheels)
	{
		if (wheel == object)
			wheel = nullptr;
	}
	if (object == m_pBody)
		m_pBody = nullptr;
}

// ---------------------------------------------------------------------------
// Save records

int CPhysicsVehicleController::Save(unsigned char *buffer, int size) const
{
	if (!m_pBody)
		return 0;
	// A missing or too small buffer gets nothing written; the returned size tells the caller how
	// much room is needed. 0 is returned only when there is no body to save.
	if (!buffer || size < RECORD_SIZE)
		return RECORD_SIZE;
	unsigned char *out = buffer;
	// The order of the values from here on is the format: Restore reads them back in the same
	// order, so a change in one needs the same change in the other.
	PutRecordInt(out, RECORD_VERSION);
	PutRecordInt(out, 9);
	// Objects are stored by serial number, as pointers mean nothing after a load. 0 stands for a
	// wheel without an object.
	PutRecordInt(out, m_pBody->Serial());
	for (const CPhysicsObject *wheel : m_pWheels)
		PutRecordInt(out, wheel ? wheel->Serial() : 0u);
	PutRecordInt(out, static_cast<uint32>(m_nWheelCount));
	PutRecordInt(out, m_nVehicleType);
	PutRecordInt(out, m_bEngineDisabled ? 1u : 0u);
	PutRecordInt(out, static_cast<uint32>(m_Operating.gear));
	PutRecordFloat(out, m_Operating.boostDelay);
	PutRecordFloat(out, m_Controls.throttle);
	PutRecordFloat(out, m_Controls.steering);
	PutRecordFloat(out, m_Controls.brake);
	PutRecordFloat(out, m_Controls.boost);
	PutRecordInt(out, m_Controls.handbrake);
	PutRecordInt(out, m_Controls.handbrakeLeft);
	PutRecordInt(out, m_Controls.handbrakeRight);
	PutRecordInt(out, m_Controls.brakepedal);
	PutRecordInt(out, m_Controls.bHasBrakePedal);
	uint32 words[PARAM_WORDS];
	memcpy(words, &m_Params, sizeof(words));
	for (uint32 word : words)
		PutRecordInt(out, word);
	// Unused wheel slots are written as zeros, which keeps the record at one fixed size.
	for (int i = 0; i < VEHICLE_MAX_WHEELS; ++i)
	{
		const bool present = i < m_nWheelCount;
		const btWheelInfo *wheel = present ? &m_pVehicle->getWheelInfo(i) : nullptr;
		PutRecordFloat(out, wheel ? wheel->m_raycastInfo.m_suspensionLength : 0.0f);
		PutRecordFloat(out, wheel ? wheel->m_rotation : 0.0f);
		PutRecordFloat(out, wheel ? wheel->m_deltaRotation : 0.0f);
	}
	return RECORD_SIZE;
}

CPhysicsVehicleController *CPhysicsVehicleController::Restore(CPhysicsEnvironment *environment,
	const unsigned char *record, int size, CPhysicsObject *(*findObject)(void *context, uint32 serial), void *context,
	IPhysicsGameTrace *trace, uint32 serial)
{
	if (!record || size < RECORD_SIZE)
		return nullptr;
	const unsigned char *in = record;
	// The two reads happen in order, as || works from left to right, and each moves the cursor on.
	// A record of another version or kind is refused before anything else is read.
	if (GetRecordInt(in) != RECORD_VERSION || GetRecordInt(in) != 9)
		return nullptr;
	CPhysicsObject *body = findObject(context, GetRecordInt(in));
	CPhysicsObject *wheels[VEHICLE_MAX_WHEELS] = {};
	for (CPhysicsObject *&wheel : wheels)
	{
		const uint32 number = GetRecordInt(in);
		wheel = number ? findObject(context, number) : nullptr;
	}
	const uint32 wheelCount = GetRecordInt(in);
	const uint32 vehicleType = GetRecordInt(in);
	const bool engineDisabled = GetRecordInt(in) != 0;
	const int gear = static_cast<int>(GetRecordInt(in));
	const float boostDelay = GetRecordFloat(in);
	VehicleControls controls = {};
	controls.throttle = GetRecordFloat(in);
	controls.steering = GetRecordFloat(in);
	controls.brake = GetRecordFloat(in);
	controls.boost = GetRecordFloat(in);
	controls.handbrake = GetRecordInt(in) != 0;
	controls.handbrakeLeft = GetRecordInt(in) != 0;
	controls.handbrakeRight = GetRecordInt(in) != 0;
	controls.brakepedal = GetRecordInt(in) != 0;
	controls.bHasBrakePedal = GetRecordInt(in) != 0;
	uint32 words[PARAM_WORDS];
	for (uint32 &word : words)
		word = GetRecordInt(in);
	VehicleParams params;
	memcpy(&params, words, sizeof(params));
	// Has to come before the wheel count is compared, since the counts and the gear limit used
	// below are taken from the checked values.
	CheckVehicleParams(&params);
	// The stored count must match the parameters, so 2 axles of 2 wheels need exactly 4. A body
	// that was not found, or is static, cannot carry a vehicle.
	if (!body || body->IsStatic() || wheelCount != static_cast<uint32>(params.axleCount * params.wheelsPerAxle))
		return nullptr;
	for (int i = 0; i < VEHICLE_MAX_WHEELS; ++i)
	{
		CPhysicsObject *wheel = wheels[i];
		if (!wheel)
			continue;
		// A wheel touches nothing and feels no gravity, whatever its own
		// record says.
		if (wheel == body || wheel->IsStatic() || i >= static_cast<int>(wheelCount))
			return nullptr;
		wheel->MakeVehicleWheel();
	}
	// The caller owns the returned controller.
	auto *controller = new CPhysicsVehicleController(environment, body, params, vehicleType, trace, wheels, serial);
	controller->m_bEngineDisabled = engineDisabled;
	// The checked parameters have at least one gear, so the upper bound cannot fall below 0.
	controller->m_Operating.gear = std::clamp(gear, 0, params.engine.gearCount - 1);
	// 2000 is the longest possible countdown: the delay and the duration are each limited to 1000.
	controller->m_Operating.boostDelay = InRange(boostDelay, 0.0f, 0.0f, 2000.0f);
	// Passing the saved controls through Update puts them in range and works out the boost
	// percentage. The countdown has to be restored first, or a held boost button would start a new
	// boost in the middle of the old one.
	controller->Update(0.0f, controls);
	for (int i = 0; i < VEHICLE_MAX_WHEELS; ++i)
	{
		const float length = GetRecordFloat(in);
		const float rotation = GetRecordFloat(in);
		const float turn = GetRecordFloat(in);
		if (i >= controller->m_nWheelCount)
			continue;
		btWheelInfo &wheel = controller->m_pVehicle->getWheelInfo(i);
		// With travel equal to the rest length, the spring can be at most twice its rest length. A
		// value outside that is ignored, and the rest length set by the constructor stays.
		if (std::isfinite(length) && length >= 0.0f && length <= 2.0f * wheel.getSuspensionRestLength())
			wheel.m_raycastInfo.m_suspensionLength = length;
		// Whole turns are dropped, as they do not change how the wheel looks: 7 radians become
		// about 0.72.
		wheel.m_rotation = std::isfinite(rotation) ? std::fmod(rotation, 2.0f * 3.14159265358979323846f) : 0.0f;
		wheel.m_deltaRotation = std::isfinite(turn) ? std::clamp(turn, -10.0f, 10.0f) : 0.0f;
	}
	// The constructor placed the wheels at rest length and without rotation, so they are placed
	// again with the restored values.
	controller->PlaceWheels();
	return controller;
}
