/*
 * Flies a small bullet model in a straight line and turns its first touch into a bullet impact.
 * Launch does the whole setup, including the touch and think functions, so it has to be called on
 * each new bullet. BulletThink then keeps the speed constant from the angles Launch stored, and
 * Touch ends the flight.
 */
#include "server/mapents/waterbullet.h"

#include "engine/contents.h"
#include "game_shared/entity/movekinds.h"
#include "game_shared/entity/takedamageinfo.h"
#include "game_shared/util/tracefilter.h"
#include "game_shared/util/traces.h"
#include "server/core/engineinterfaces.h"
#include "server/core/level/entityfactory.h"
#include "server/core/net/sendtable.h"
#include "server/core/net/serverclass.h"
#include "server/core/util/entityutils.h"
#include "server/effects/utileffects.h"
#include "engine/icollideable.h"
#include "tier1/mathlib.h"
#include "tier1/matrix3x4.h"

REGISTER_ENTITY_FACTORY(waterbullet, CWaterBullet);

BEGIN_SEND_TABLE(DT_WaterBullet)
	MakeSendPropTable("baseclass", 0, &DT_BaseAnimating),
END_SEND_TABLE(DT_WaterBullet)

IMPLEMENT_SERVER_CLASS_RECORD(CWaterBullet, DT_WaterBullet)

BEGIN_DATADESC(CWaterBullet)
	DEFINE_ENTITYFUNC(Touch),
	DEFINE_FUNCTION(BulletThink),
END_DATADESC()

namespace
{
const char *const kBulletModel = "models/weapons/w_bullet.mdl";
constexpr float kBulletSpeed = 1500.0f;
constexpr float kThinkInterval = 0.05f;
} // namespace

CServerClassRecord *CWaterBullet::GetNetworkClass()
{
	return &g_CWaterBullet_ServerClass;
}

void CWaterBullet::PrecacheAssets()
{
	PrecacheModelFile(kBulletModel);
}

void CWaterBullet::Launch(const Vector &start, const Vector &direction)
{
	PrecacheAssets();
	CollisionProp()->SetSolidKind(SOLID_BBOX);
	AssignModel(kBulletModel);
	// Set after the model, so that the bullet collides as a point whatever bounds the model
	// brought.
	SetCollisionBounds(Vector(0.0f, 0.0f, 0.0f), Vector(0.0f, 0.0f, 0.0f));
	SetMoveKind(MOVETYPE_FLY);
	m_flGravity = 0.0f;
	SetAbsoluteOrigin(start);
	// The length of direction scales the first velocity: (1, 0, 0) gives 1500 units a second,
	// while a vector of length 2 would give 3000 until the first think.
	const Vector velocity = direction * kBulletSpeed;
	SetAbsoluteVelocity(velocity);
	QAngle angles;
	// The angles must match the velocity, since BulletThink takes its course from them alone.
	DirectionToAngles(velocity, angles);
	SetAbsoluteAngles(angles);
	SetCollisionGroupValue(COLLISION_GROUP_DEBRIS);
	SetTouch(static_cast<ENTITYFUNCPTR>(&CWaterBullet::Touch));
	SetThinkContext(static_cast<BASEPTR>(&CWaterBullet::BulletThink), 0.0f, nullptr);
	ScheduleThink(gpGlobals->m_flCurTime);
}

void CWaterBullet::BulletThink()
{
	ScheduleThink(gpGlobals->m_flCurTime + kThinkInterval);
	const QAngle &angles = CurrentAbsAngles();
	Vector forward;
	// Roll does not alter the forward vector, so it is passed as 0.
	AnglesToForward(QAngle(angles.x, angles.y, 0.0f), forward);
	SetAbsoluteVelocity(forward * kBulletSpeed);
}

void CWaterBullet::Touch(CBaseEntity *other)
{
	Vector direction = CurrentAbsVelocity();
	// Returns the length and leaves direction as a unit vector; both are needed for the trace.
	const float speed = VectorNormalize(direction);
	const Vector origin = CurrentAbsOrigin();
	CTraceFilterSimple filter(nullptr, COLLISION_GROUP_NONE);
	CTraceResult trace;
	// Starting 8 units back lets the trace meet a surface the bullet already touches. At the
	// origin, flying along +x at 1500, it runs from (-8, 0, 0) to (1500, 0, 0).
	UTIL_TraceLineFilter(origin - direction * 8.0f, origin + direction * speed, MASK_SHOT_GRATE, &filter, &trace);
	UTIL_ApplyImpactAtTrace(trace, DMG_BULLET, nullptr);
	UTIL_RemoveEntity(this);
}
