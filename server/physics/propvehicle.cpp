/*
 * Runs a model's body and wheels from the four-wheel physics and feeds that physics from map
 * inputs. Spawn and restore both hand it the entity and its seat, if there is one, before the base
 * class does its part. Physics updates then arrive in SyncFromPhysics, which smooths the body's
 * velocity and lets the wheel pose decide whether the entity itself is moved. The think runs the
 * physics' frame update and repeats only with spawn flag 1.
 */
#include "server/physics/propvehicle.h"

#include "server/mapents/brushes.h"
#include "server/physics/fourwheelservervehicle.h"
#include "game_shared/entity/collisionproperty.h"
#include "server/core/engineinterfaces.h"
#include "server/core/level/entityfactory.h"
#include "game_shared/physics/physicssaverestore.h"
#include "server/player/baseplayer.h"
#include "tier1/matrix3x4.h"

REGISTER_ENTITY_FACTORY(prop_vehicle, CPropVehicle);

namespace
{
const int kThinkAlways = 0x1;   // spawn flag: think every tick without a driver
const int kDebugText = 0x1;     // debug-overlay bits
const int kDebugShapes = 0x4;
} // namespace

// The controller and the four wheels are physics objects held by pointer, so they go through the
// physics save operations instead of being written as plain fields.
BEGIN_DATADESC(CPropVehicle)
	DEFINE_EMBEDDED(m_VehiclePhysics),
	DEFINE_CUSTOM_FIELD(m_VehiclePhysics.m_pVehicle, PhysObjSaveRestoreOpsFor(PIID_IPHYSICSVEHICLECONTROLLER)),
	DEFINE_FIELD_FULL(m_VehiclePhysics.m_pWheels, FIELD_CUSTOM, 4, FDESC_SAVE, nullptr,
		PhysObjSaveRestoreOpsFor(PIID_IPHYSICSOBJECT), nullptr, 0),
	DEFINE_FIELD(m_nVehicleType, FIELD_INTEGER),
	DEFINE_KEYFIELD(m_vehicleScript, FIELD_STRING, "VehicleScript"),
	DEFINE_FIELD(m_vecSmoothedVelocity, FIELD_VECTOR),
	DEFINE_FIELD(m_hPhysicsAttacker, FIELD_EHANDLE),
	DEFINE_FIELD(m_flLastPhysicsInfluenceTime, FIELD_TIME),
	DEFINE_INPUTFUNC(FIELD_FLOAT, "Throttle", InputThrottle),
	DEFINE_INPUTFUNC(FIELD_FLOAT, "Steer", InputSteer),
	DEFINE_INPUTFUNC(FIELD_FLOAT, "Action", InputAction),
	DEFINE_INPUTFUNC(FIELD_VOID, "HandBrakeOn", InputHandBrakeOn),
	DEFINE_INPUTFUNC(FIELD_VOID, "HandBrakeOff", InputHandBrakeOff),
END_DATADESC()

CPropVehicle::CPropVehicle()
{
	// No seat can be asked for yet: a virtual call made in this constructor would not reach a
	// derived class. SpawnEntity and RestoreState pass the real one.
	m_VehiclePhysics.SetOuter(this, nullptr);
	m_bSetsUpBoneChains = true;
}

CPropVehicle::~CPropVehicle() = default;

CFourWheelServerVehicle *CPropVehicle::ServerVehicle()
{
	// A plain vehicle has no seat: GetVehicleInterface answers none.
	return dynamic_cast<CFourWheelServerVehicle *>(GetVehicleInterface());
}

void CPropVehicle::SpawnEntity()
{
	m_VehiclePhysics.SetOuter(this, ServerVehicle());
	BaseClass::SpawnEntity();
	if (IsMarkedForDeletion())
		return;
	SetCollisionGroupValue(COLLISION_GROUP_VEHICLE);
	m_VehiclePhysics.ResetState();
	// A null script name is passed as an empty string. If the script fails, no think is scheduled
	// here.
	if (!m_VehiclePhysics.InitFromScript(m_vehicleScript ? static_cast<const char *>(m_vehicleScript) : "",
			static_cast<unsigned int>(m_nVehicleType)))
		return;
	ScheduleThink(gpGlobals->m_flCurTime);
	m_vecSmoothedVelocity.Init();
}

int CPropVehicle::RestoreState(IRestore &restore)
{
	m_VehiclePhysics.SetOuter(this, ServerVehicle());
	return BaseClass::RestoreState(restore);
}

void CPropVehicle::RunThink()
{
	m_VehiclePhysics.UpdateFrame();
	if (m_spawnflags & kThinkAlways)
		ScheduleThink(gpGlobals->m_flCurTime + gpGlobals->m_flIntervalPerTick);
}

void CPropVehicle::TeleportTo(const Vector *origin, const QAngle *angles, const Vector *velocity)
{
	// This must be a copy: the teleport changes the entity's matrix, and the old one is needed
	// afterwards.
	const Matrix3x4 before = EntityToWorld();
	BaseClass::TeleportTo(origin, angles, velocity);
	// The wheels move with the body by the change of its place.
	Matrix3x4 inverse, change;
	// The change is the new matrix times the inverse of the old one. A body moved from x 100 to x
	// 150 without turning gives a plain shift of 50.
	InvertRigidMatrix3x4(before, inverse);
	ConcatMatrix3x4(EntityToWorld(), inverse, change);
	m_VehiclePhysics.MoveWheelsWith(change);
}

void CPropVehicle::SyncFromPhysics(IPhysicsObject *object)
{
	if (IsMarkedForDeletion() || !object)
		return;
	if (object == PhysicsObject())
	{
		Vector velocity;
		object->GetVelocity(&velocity, nullptr);
		// Each update of the body takes a tenth of the new velocity: from rest, a steady 100 gives
		// 10, then 19, then 27.1.
		m_vecSmoothedVelocity = velocity * 0.1f + m_vecSmoothedVelocity * 0.9f;
	}
	if (m_VehiclePhysics.UpdateWheelPose(object))
		BaseClass::SyncFromPhysics(object);
}

CBaseEntity *CPropVehicle::GetRecentPhysicsAttacker(float window)
{
	// With a window of 5 and a pickup at time 10, the player is still answered at 15 but not at
	// 16. Before any pickup the handle is empty, so the answer is null either way.
	if (gpGlobals->m_flCurTime - window <= m_flLastPhysicsInfluenceTime)
		return m_hPhysicsAttacker.Get();
	return nullptr;
}

void CPropVehicle::NotifyPickedUp(CBasePlayer *player, int reason)
{
	m_hPhysicsAttacker = player;
	m_flLastPhysicsInfluenceTime = gpGlobals->m_flCurTime;
}

void CPropVehicle::DrawDebugShapes()
{
	if (m_debugOverlays & kDebugShapes)
		m_VehiclePhysics.DrawDebugOverlay();
	BaseClass::DrawDebugShapes();
}

int CPropVehicle::DrawDebugText()
{
	int line = BaseClass::DrawDebugText();
	if (m_debugOverlays & kDebugText)
		line = m_VehiclePhysics.DrawDebugText(line);
	return line;
}

void CPropVehicle::InputThrottle(inputdata_t &data)
{
	m_VehiclePhysics.SetThrottle(data.value.FieldType() == FIELD_FLOAT ? data.value.Float() : 0.0f);
}

void CPropVehicle::InputSteer(inputdata_t &data)
{
	const float target = data.value.FieldType() == FIELD_FLOAT ? data.value.Float() : 0.0f;
	// The second argument grows with the frame time: a frame of 0.015 seconds gives 0.03.
	m_VehiclePhysics.SetSteering(target, 2.0f * gpGlobals->m_flFrameTime);
}

void CPropVehicle::InputAction(inputdata_t &data)
{
	m_VehiclePhysics.SetAction(data.value.FieldType() == FIELD_FLOAT ? data.value.Float() : 0.0f);
}

void CPropVehicle::InputHandBrakeOn(inputdata_t &data)
{
	m_VehiclePhysics.SetHandbrake(true);
}

void CPropVehicle::InputHandBrakeOff(inputdata_t &data)
{
	m_VehiclePhysics.ReleaseHandbrake();
}
