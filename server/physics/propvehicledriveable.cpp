/*
 * Puts a driver's seat on the vehicle prop and turns the driver's commands into physics input,
 * networked state and map outputs. A use press goes to the server vehicle, which is created before
 * the base class spawns or restores because the base hands it to the physics. AcceptDriver and
 * ReleaseDriver then set and clear the player, start and stop the engine and fire the outputs. In
 * between, DriveFromCommand filters commands and DriveVehicle applies them, while the think keeps
 * itself going as long as there is a driver. Engine lock, door lock and the two animation flags
 * are separate states that gate these paths.
 */
#include "server/physics/propvehicledriveable.h"

#include <algorithm>

#include "game_shared/entity/takedamageinfo.h"
#include "game_shared/player/usercmd.h"
#include "server/core/engineinterfaces.h"
#include "server/core/level/entityfactory.h"
#include "server/core/util/entityutils.h"
#include "server/mapents/breakable.h"
#include "server/physics/physcollisionevents.h"
#include "server/physics/physicsimpactdamage.h"
#include "server/player/baseplayer.h"
#include "tier1/matrix3x4.h"

REGISTER_ENTITY_FACTORY(prop_vehicle_driveable, CPropVehicleDriveable);

namespace
{
const int kSpawnFlagThinkAlways = 0x1;
const int kGameFlagNoVehicleDamage = 0x8;
const float kNoDamageAfterRestore = 5.0f;
const float kSelfContactWindow = 0.5f;
} // namespace

#define VEHICLE_OFFSET(field) static_cast<int>(offsetof(CPropVehicleDriveable, field))

// The engine speed has 13 bits including the sign, which reach up to 4095; DriveVehicle clamps to
// that before storing.
BEGIN_SEND_TABLE(DT_PropVehicleDriveable)
	MakeSendPropTable("baseclass", 0, (DT_BaseAnimating_BuildSendTable(), &DT_BaseAnimating)),
	MakeSendPropEntityHandle("m_hPlayer", VEHICLE_OFFSET(m_hPlayer)),
	MakeSendPropInteger("m_nSpeed", VEHICLE_OFFSET(m_nSpeed), 4, 8),
	MakeSendPropInteger("m_nRPM", VEHICLE_OFFSET(m_nRPM), 4, 13),
	MakeSendPropFloat("m_flThrottle", VEHICLE_OFFSET(m_flThrottle), 4, 0, SPROP_NOSCALE),
	MakeSendPropInteger("m_nBoostTimeLeft", VEHICLE_OFFSET(m_nBoostTimeLeft), 4, 8),
	MakeSendPropInteger("m_nHasBoost", VEHICLE_OFFSET(m_nHasBoost), 4, 1, SPROP_UNSIGNED),
	MakeSendPropInteger("m_nScannerDisabledWeapons", VEHICLE_OFFSET(m_nScannerDisabledWeapons), 1, 1, SPROP_UNSIGNED),
	MakeSendPropInteger("m_nScannerDisabledVehicle", VEHICLE_OFFSET(m_nScannerDisabledVehicle), 1, 1, SPROP_UNSIGNED),
	MakeSendPropInteger("m_bEnterAnimOn", VEHICLE_OFFSET(m_bEnterAnimOn), 1, 1, SPROP_UNSIGNED),
	MakeSendPropInteger("m_bExitAnimOn", VEHICLE_OFFSET(m_bExitAnimOn), 1, 1, SPROP_UNSIGNED),
	MakeSendPropInteger("m_bUnableToFire", VEHICLE_OFFSET(m_bUnableToFire), 1, 1, SPROP_UNSIGNED),
	MakeSendPropVector("m_vecEyeExitEndpoint", VEHICLE_OFFSET(m_vecEyeExitEndpoint), 12, 0, SPROP_COORD),
	MakeSendPropBool("m_bHasGun", VEHICLE_OFFSET(m_bHasGun), 1),
	MakeSendPropVector("m_vecGunCrosshair", VEHICLE_OFFSET(m_vecGunCrosshair), 12, 0, SPROP_COORD),
END_SEND_TABLE(DT_PropVehicleDriveable)

IMPLEMENT_SERVER_CLASS_RECORD(CPropVehicleDriveable, DT_PropVehicleDriveable)

CServerClassRecord *CPropVehicleDriveable::GetNetworkClass()
{
	return &g_CPropVehicleDriveable_ServerClass;
}

// The seat is saved through its pointer as an embedded object, so RestoreState has to create one
// before the fields are read. The time that holds off impact damage is not saved; AfterRestore
// sets it anew.
BEGIN_DATADESC(CPropVehicleDriveable)
	DEFINE_FIELD_FULL(m_pServerVehicle, FIELD_EMBEDDED, 1, FDESC_SAVE | FDESC_PTR, nullptr, nullptr,
		CBaseServerVehicle::BuildDataDescMap(), static_cast<int32>(sizeof(CBaseServerVehicle))),
	DEFINE_OUTPUT(m_playerOn, "PlayerOn"),
	DEFINE_OUTPUT(m_playerOff, "PlayerOff"),
	DEFINE_OUTPUT(m_pressedAttack, "PressedAttack"),
	DEFINE_OUTPUT(m_pressedAttack2, "PressedAttack2"),
	DEFINE_OUTPUT(m_attackaxis, "AttackAxis"),
	DEFINE_OUTPUT(m_attack2axis, "Attack2Axis"),
	DEFINE_FIELD(m_hPlayer, FIELD_EHANDLE),
	DEFINE_FIELD(m_hNPCDriver, FIELD_EHANDLE),
	DEFINE_FIELD(m_nSpeed, FIELD_INTEGER),
	DEFINE_FIELD(m_nRPM, FIELD_INTEGER),
	DEFINE_FIELD(m_flThrottle, FIELD_FLOAT),
	DEFINE_FIELD(m_nBoostTimeLeft, FIELD_INTEGER),
	DEFINE_FIELD(m_nHasBoost, FIELD_INTEGER),
	DEFINE_FIELD(m_nScannerDisabledWeapons, FIELD_BOOLEAN),
	DEFINE_FIELD(m_nScannerDisabledVehicle, FIELD_BOOLEAN),
	DEFINE_FIELD(m_bUnableToFire, FIELD_BOOLEAN),
	DEFINE_KEYFIELD(m_bHasGun, FIELD_BOOLEAN, "EnableGun"),
	DEFINE_FIELD(m_vecEyeExitEndpoint, FIELD_POSITION_VECTOR),
	DEFINE_FIELD(m_vecGunCrosshair, FIELD_VECTOR),
	DEFINE_FIELD(m_bEngineLocked, FIELD_BOOLEAN),
	DEFINE_KEYFIELD(m_bLocked, FIELD_BOOLEAN, "VehicleLocked"),
	DEFINE_FIELD(m_flMinimumSpeedToEnterExit, FIELD_FLOAT),
	DEFINE_FIELD(m_bEnterAnimOn, FIELD_BOOLEAN),
	DEFINE_FIELD(m_bExitAnimOn, FIELD_BOOLEAN),
	DEFINE_FIELD(m_hKeepUpright, FIELD_EHANDLE),
	DEFINE_FIELD(m_flTurnOffKeepUpright, FIELD_TIME),
	DEFINE_INPUTFUNC(FIELD_VOID, "Lock", InputLock),
	DEFINE_INPUTFUNC(FIELD_VOID, "Unlock", InputUnlock),
	DEFINE_INPUTFUNC(FIELD_VOID, "TurnOn", InputTurnOn),
	DEFINE_INPUTFUNC(FIELD_VOID, "TurnOff", InputTurnOff),
	DEFINE_INPUTFUNC(FIELD_BOOLEAN, "EnableGun", InputEnableGun),
END_DATADESC()

CPropVehicleDriveable::CPropVehicleDriveable() = default;

CPropVehicleDriveable::~CPropVehicleDriveable()
{
	// The vehicle owns its seat; it is kept until here because PrepareForRemoval still uses it.
	delete m_pServerVehicle;
	m_pServerVehicle = nullptr;
}

bool CPropVehicleDriveable::AddPassenger(CBaseCombatCharacter *npc, string_t role, int seat)
{
	if (!MayPassengerEnter(npc, false))
		return false;
	// Without a server vehicle the answer is true although nobody is seated.
	return !m_pServerVehicle || m_pServerVehicle->AddNPCPassenger(npc, role, seat);
}

bool CPropVehicleDriveable::RemovePassenger(CBaseCombatCharacter *npc)
{
	if (!MayPassengerExit(npc, false))
		return false;
	return !m_pServerVehicle || m_pServerVehicle->RemoveNPCPassenger(npc);
}

// The caller owns the result. Being virtual, this is where a derived vehicle can supply its own
// kind of seat.
CFourWheelServerVehicle *CPropVehicleDriveable::CreateServerVehicle()
{
	CFourWheelServerVehicle *vehicle = new CFourWheelServerVehicle;
	vehicle->BindVehicle(this);
	return vehicle;
}

void CPropVehicleDriveable::SpawnEntity()
{
	// Any earlier seat is freed first, so spawning again does not leak it. The new one must exist
	// before the base spawn, which fetches it through GetVehicleInterface for the physics.
	delete m_pServerVehicle;
	m_pServerVehicle = CreateServerVehicle();
	m_pServerVehicle->LoadVehicleSounds(m_vehicleScript ? static_cast<const char *>(m_vehicleScript) : "");
	BaseClass::SpawnEntity();
	m_flMinimumSpeedToEnterExit = 0.0f;
	StoreTakeDamageMode(1);
	m_bEngineLocked = false;
}

void CPropVehicleDriveable::PrecacheAssets()
{
	BaseClass::PrecacheAssets();
	if (m_pServerVehicle)
		m_pServerVehicle->PrecacheSounds();
}

int CPropVehicleDriveable::GetCapabilityFlags()
{
	return BaseClass::GetCapabilityFlags() | FCAP_IMPULSE_USE;
}

int CPropVehicleDriveable::RestoreState(IRestore &restore)
{
	delete m_pServerVehicle;
	m_pServerVehicle = CreateServerVehicle();
	const int result = BaseClass::RestoreState(restore);
	// An exit in progress keeps its saved end point; otherwise the point is reset to where the
	// vehicle now stands.
	if (!m_bExitAnimOn)
		m_vecEyeExitEndpoint = CurrentAbsOrigin();
	return result;
}

void CPropVehicleDriveable::AfterRestore()
{
	BaseClass::AfterRestore();
	// After a restore at time 100, collisions do no damage until 105.
	m_flNoImpactDamageTime = gpGlobals->m_flCurTime + kNoDamageAfterRestore;
	if (m_pServerVehicle)
		m_pServerVehicle->RestorePassengers();
}

void CPropVehicleDriveable::RunThink()
{
	// This replaces the base think instead of calling it, because the condition for thinking again
	// also includes a driver. Once the driver is gone and the flag is not set, the thinking stops,
	// and AcceptDriver has to start it again.
	m_VehiclePhysics.UpdateFrame();
	if ((m_spawnflags & kSpawnFlagThinkAlways) || HasDriver())
		ScheduleThink(gpGlobals->m_flCurTime + gpGlobals->m_flIntervalPerTick);
	if (m_hNPCDriver.Get() && m_pServerVehicle)
		m_pServerVehicle->NPCDrive();
}

void CPropVehicleDriveable::PrepareForRemoval()
{
	// A driver never stays parented to a freed vehicle.
	if (CBasePlayer *player = m_hPlayer.Get())
		player->LeaveCurrentVehicle(Vector(0, 0, 0), QAngle(0, 0, 0));
	if (m_pServerVehicle)
	{
		// The exit blocker is an entity of its own, so it would stay in the world if it were not
		// removed along with the vehicle.
		if (CBaseEntity *blocker = m_pServerVehicle->m_hExitBlocker.Get())
			UTIL_RemoveEntity(blocker);
		m_pServerVehicle->m_hExitBlocker = nullptr;
		m_pServerVehicle->StopSounds(0.0f);
	}
	BaseClass::PrepareForRemoval();
}

void CPropVehicleDriveable::ReceiveUse(CBaseEntity *activator, CBaseEntity *caller, int useType, float value)
{
	CBasePlayer *player = ToBasePlayer(activator);
	if (!player || !m_pServerVehicle)
		return;
	// The driver's own use search can find the vehicle it sits in (its eye
	// lies in or on the vehicle's hull): that press is the seat's, which
	// takes it as the request to get out, and must not be used up here.
	if (m_hPlayer.Get() == player)
		return;
	// The press is used up before entering, so that the seat does not take the same press as a
	// request to get out.
	player->m_afButtonPressed &= ~IN_USE;
	m_pServerVehicle->TryEnter(player, value > 0.0f);
}

// The model faces along its own y axis, so forward is column 1 and right is column 0: with no
// rotation they are (0, 1, 0) and (1, 0, 0). Null pointers are skipped.
void CPropVehicleDriveable::GetDirectionVectors(Vector *forward, Vector *right, Vector *up)
{
	const Matrix3x4 &world = EntityToWorld();
	if (forward)
		Matrix3x4ColumnToVector(world, 1, *forward);
	if (right)
		Matrix3x4ColumnToVector(world, 0, *right);
	if (up)
		Matrix3x4ColumnToVector(world, 2, *up);
}

// Unlike GetDirectionVectors, this takes forward along x, as angles normally do. At zero angles
// the side vector is (0, 1, 0), pointing left.
void CPropVehicleDriveable::VehicleAxes(const QAngle &angles, Vector *forward, Vector *side, Vector *up)
{
	Vector right;
	AnglesToVectors(angles, forward, &right, up);
	if (side)
		*side = right * -1.0f;
}

// Overturned means that the up axis points below the horizon. With no pitch, a roll of 80 degrees
// gives a height of about 0.17 and is still upright, while 100 degrees gives about -0.17 and is
// not.
bool CPropVehicleDriveable::IsOverturned()
{
	// Without a parent the entity's frame is built from its absolute angles,
	// and the frame's up axis height is the same product of the roll's and
	// the pitch's cosines as the up vector's: read there, the angles need no
	// sines and cosines again. A parented vehicle's frame comes from its
	// parent's, so its angles are turned into the up vector as they are.
	if (!MoveParentEntity())
		return EntityToWorld()[2][2] < 0.0f;
	Vector up;
	AnglesToVectors(CurrentAbsAngles(), nullptr, nullptr, &up);
	return up.z < 0.0f;
}

// An NPC driver takes precedence over a player when both are set.
CBaseEntity *CPropVehicleDriveable::CurrentDriver()
{
	if (CBaseEntity *npc = m_hNPCDriver.Get())
		return npc;
	return m_hPlayer.Get();
}

bool CPropVehicleDriveable::HasDriver()
{
	return CurrentDriver() != nullptr;
}

void CPropVehicleDriveable::DriveFromCommand(CBasePlayer *player, CUserCmd *command, IMoveHelper *helper,
	CMoveRecord *record)
{
	// Commands are dropped, not queued, while the engine is off or locked, during either
	// animation, and once the player is no longer alive.
	if (!player || !command || !m_VehiclePhysics.IsOn() || m_bEngineLocked || m_bEnterAnimOn || m_bExitAnimOn ||
		player->m_lifeState != 0)
		return;
	DriveVehicle(gpGlobals->m_flIntervalPerTick, command, player->m_afButtonPressed, player->m_afButtonReleased);
}

void CPropVehicleDriveable::DriveVehicle(float frameTime, CUserCmd *command, int buttonsPressed, int buttonsReleased)
{
	// The input goes in first, since the values networked below are read back from the physics.
	m_VehiclePhysics.ApplyDriverInput(command, frameTime);
	StoreNetworked(m_nSpeed, static_cast<int32>(m_VehiclePhysics.m_nSpeed));
	StoreNetworked(m_nRPM, static_cast<int32>(std::clamp(m_VehiclePhysics.m_nRPM, 0, 4095)));
	StoreNetworked(m_nBoostTimeLeft, static_cast<int32>(m_VehiclePhysics.m_nBoostTimeLeft));
	StoreNetworked(m_nHasBoost, static_cast<int32>(m_VehiclePhysics.m_nHasBoost ? 1 : 0));
	StoreNetworked(m_flThrottle, m_VehiclePhysics.m_controls.throttle);
	StoreNetworked(m_nScannerDisabledWeapons, false);
	StoreNetworked(m_nScannerDisabledVehicle, false);
	if (buttonsPressed & IN_ATTACK)
		m_pressedAttack.FireWithoutValue(this, this);
	if (buttonsPressed & IN_ATTACK2)
		m_pressedAttack2.FireWithoutValue(this, this);
	// The pressed outputs above fire once per press, while the axes follow the held state: holding
	// attack over three commands fires "PressedAttack" once and keeps "AttackAxis" at 1 until
	// release. A null command counts as nothing held.
	const int held = command ? command->buttons : 0;
	m_attackaxis.Set((held & IN_ATTACK) ? 1.0f : 0.0f, this, this);
	m_attack2axis.Set((held & IN_ATTACK2) ? 1.0f : 0.0f, this, this);
}

bool CPropVehicleDriveable::MayEnter(CBaseEntity *entity)
{
	CBaseEntity *driver = CurrentDriver();
	// The current driver may ask again; anyone else is refused while the seat is taken.
	if (driver && driver != entity)
		return false;
	if (IsOverturned() || m_bLocked)
		return false;
	// Spawn sets the limit to 0, so a speed of 0 passes and a speed of 1 does not.
	return static_cast<float>(m_nSpeed) <= m_flMinimumSpeedToEnterExit;
}

// The lock also keeps the driver inside. Unlike entry, leaving is not refused when the vehicle is
// overturned.
bool CPropVehicleDriveable::MayExit(CBaseEntity *entity)
{
	if (m_bEnterAnimOn || m_bExitAnimOn || m_bLocked)
		return false;
	return static_cast<float>(m_nSpeed) <= m_flMinimumSpeedToEnterExit;
}

void CPropVehicleDriveable::SetEntryAnimating(bool on)
{
	StoreNetworked(m_bEnterAnimOn, on);
}

void CPropVehicleDriveable::SetExitAnimating(bool on, const Vector &eyeEndPoint)
{
	StoreNetworked(m_bExitAnimOn, on);
	// When the animation ends, the last end point is left as it was.
	if (on)
		StoreNetworked(m_vecEyeExitEndpoint, eyeEndPoint);
}

void CPropVehicleDriveable::StartEngine()
{
	// A locked engine is not started; the handbrake holds the vehicle until "TurnOn" clears the
	// lock.
	if (m_bEngineLocked)
	{
		m_VehiclePhysics.SetHandbrake(true);
		return;
	}
	m_VehiclePhysics.StartEngine();
}

void CPropVehicleDriveable::AcceptDriver(CBaseEntity *driver)
{
	CBasePlayer *player = ToBasePlayer(driver);
	if (!player)
		return;
	// The previous driver is released first, so "PlayerOff" fires for that player before
	// "PlayerOn" fires for the new one.
	if (m_hPlayer.Get() && m_hPlayer.Get() != player)
		ReleaseDriver(VEHICLE_ROLE_DRIVER);
	StoreNetworked(m_hPlayer, CHandle<CBasePlayer>(player));
	m_playerOn.FireWithoutValue(player, this);
	// During an entry animation the engine is not started here.
	if (!m_bEnterAnimOn)
		StartEngine();
	ScheduleThink(gpGlobals->m_flCurTime + gpGlobals->m_flIntervalPerTick);
	if (IPhysicsVehicleController *controller = m_VehiclePhysics.Controller())
		controller->OnVehicleEnter();
}

void CPropVehicleDriveable::ReleaseDriver(int role)
{
	CBasePlayer *player = m_hPlayer.Get();
	if (!player)
		return;
	// The handle is cleared before the outputs fire, so whatever they trigger no longer finds this
	// player as the driver.
	StoreNetworked(m_hPlayer, CHandle<CBasePlayer>());
	player->m_afButtonPressed &= ~IN_USE;
	m_playerOff.FireWithoutValue(player, this);
	// No more commands will come from this driver, so held axes must be brought back to 0 here.
	m_attackaxis.Set(0.0f, player, this);
	m_attack2axis.Set(0.0f, player, this);
	// DriveVehicle no longer refreshes the speed once the seat is empty. A leftover value above
	// the limit would make MayEnter refuse the next player.
	StoreNetworked(m_nSpeed, 0);
	StoreNetworked(m_flThrottle, 0.0f);
	m_VehiclePhysics.StopEngine();
	if (IPhysicsVehicleController *controller = m_VehiclePhysics.Controller())
		controller->OnVehicleExit();
}

// The index is this vehicle's side of the event and its negation the other side. A vehicle without
// a driver returns at once, before the base class sees the collision.
void CPropVehicleDriveable::PhysicsCollided(int index, CGameCollisionEvent *event)
{
	CBaseEntity *driver = CurrentDriver();
	if (!driver || !event)
		return;
	CBaseEntity *other = event->pEntities[!index];
	// Contacts of the vehicle with itself are ignored when they repeat within half a second.
	if (other == this && event->deltaCollisionTime < kSelfContactWindow)
		return;
	BaseClass::PhysicsCollided(index, event);
	// The base class has already handled the collision; only the extra vehicle damage is withheld
	// from NPCs and breakables.
	if (!other || other->IsNonPlayerCharacter() || dynamic_cast<CBreakable *>(other))
		return;
	IPhysicsObject *otherObject = event->pObjects[!index];
	if (otherObject && (otherObject->GetGameFlags() & kGameFlagNoVehicleDamage))
		return;
	int damageType = 0;
	const float damage = CalculatePhysicsImpactDamage(index, event, gDefaultPlayerVehicleImpactDamageTable, 1.0f,
		true, damageType);
	// Written as a negated comparison, the test also rejects a damage value that is not a number.
	if (!(damage > 0.0f) || gpGlobals->m_flCurTime < m_flNoImpactDamageTime)
		return;
	IPhysicsObject *own = event->pObjects[index];
	// The force is the vehicle's velocity after the impact times its mass: 300 units per second at
	// mass 1000 gives 300000.
	const Vector force = own ? event->postVelocity[index] * own->GetMass() : Vector(0, 0, 0);
	Vector contact;
	event->pInternalData->GetContactPoint(contact);
	// The vehicle is the inflictor and the driver the attacker, so the damage is credited to
	// whoever is driving.
	other->TakeDamage(CTakeDamageInfo(this, driver, force, contact, damage, damageType));
}

int CPropVehicleDriveable::ListPhysicsObjects(IPhysicsObject **list, int capacity)
{
	return m_VehiclePhysics.ListPhysicsObjects(list, capacity);
}

void CPropVehicleDriveable::InputLock(inputdata_t &data)
{
	// Only entering and leaving are affected; the engine and the driver's commands carry on.
	m_bLocked = true;
}

void CPropVehicleDriveable::InputUnlock(inputdata_t &data)
{
	m_bLocked = false;
}

void CPropVehicleDriveable::InputTurnOn(inputdata_t &data)
{
	// The lock has to be cleared first, or StartEngine would only set the handbrake.
	m_bEngineLocked = false;
	StartEngine();
	m_VehiclePhysics.SetDisableEngine(false);
}

void CPropVehicleDriveable::InputTurnOff(inputdata_t &data)
{
	// With the lock set, DriveFromCommand drops the driver's commands and a new driver cannot
	// start the engine. The driver stays in the seat.
	m_bEngineLocked = true;
	m_VehiclePhysics.StopEngine();
	m_VehiclePhysics.SetDisableEngine(true);
}

void CPropVehicleDriveable::InputEnableGun(inputdata_t &data)
{
	m_bHasGun = data.ValueAsBool();
	// The field is written directly rather than through StoreNetworked, so the change has to be
	// reported by hand.
	NoteNetworkVarChanged(&m_bHasGun);
}
