// Map entities that make brush or model entities move by physics:
// "func_physbox", a breakable brush simulated as a physics object that can
// be woken, frozen, pushed, picked up and broken; "phys_convert", which on
// input turns named entities into free physics objects by replacing each
// with a "simple_physics_brush" or "simple_physics_prop"; and
// "info_mass_center", a point that sets the mass centre of the physics object
// next made for the entity it names.
#pragma once

#include "server/core/entity/pointentity.h"
#include "server/mapents/breakable.h"
#include "server/physics/props.h"

// Spawn flags of func_physbox (besides the breakable's).
#define SF_PHYSBOX_ASLEEP 0x1000
#define SF_PHYSBOX_IGNOREUSE 0x2000
#define SF_PHYSBOX_DEBRIS 0x4000
#define SF_PHYSBOX_MOTIONDISABLED 0x8000
#define SF_PHYSBOX_USEPREFERRED 0x10000
#define SF_PHYSBOX_ENABLE_ON_PHYSCANNON 0x20000
#define SF_PHYSBOX_NO_ROTORWASH_PUSH 0x40000
#define SF_PHYSBOX_ENABLE_PICKUP_OUTPUT 0x80000
// Spawn flag of phys_convert: the converted objects start asleep.
#define SF_CONVERT_ASLEEP 0x0001

// A comparison for a mass in kilograms ("male cat" up to 7 kg); "really
// freaking heavy" beyond the Earth.
const char *MassDescription(float mass);

class CPhysBox : public CBreakable
{
public:
	typedef CBreakable BaseClass;
	DECLARE_DATADESC();

	CPhysBox();

	const char *GetDeclaredClassName() override { return "CPhysBox"; }
	CServerClassRecord *GetNetworkClass() override;
	const char *GetNetworkClassName() override { return "CPhysBox"; }
	void SpawnEntity() override;
	int GetCapabilityFlags() override;
	int DrawDebugText() override;
	int ApplyDamage(const CTakeDamageInfo &info) override;
	void ReceiveUse(CBaseEntity *activator, CBaseEntity *caller, int useType, float value) override;
	bool BuildPhysicsObject() override;
	void SyncFromPhysics(IPhysicsObject *object) override;
	void PhysicsCollided(int index, CGameCollisionEvent *event) override;

	// IPlayerPickupVPhysics
	void NotifyPickedUp(CBasePlayer *player, int reason) override;
	void NotifyDropped(CBasePlayer *player, int reason) override;
	bool HasCarryAngles(CBasePlayer *player) override { return (m_spawnflags & SF_PHYSBOX_USEPREFERRED) != 0; }
	const QAngle &CarryAngles() override { return m_angPreferredCarryAngles; }

	// Motion on, the object woken, the thresholds cleared, OnMotionEnabled.
	void EnableMotion();
	CBaseEntity *CarryingPlayer() const { return m_hCarryingPlayer.Get(); }

	void InputWake(inputdata_t &data);
	void InputSleep(inputdata_t &data);
	void InputEnableMotion(inputdata_t &data);
	void InputDisableMotion(inputdata_t &data);
	void InputForceDrop(inputdata_t &data);
	void InputDisableFloating(inputdata_t &data);

private:
	int m_damageType;
	float m_massScale;
	string_t m_iszOverrideScript;
	int m_damageToEnableMotion;
	float m_flForceToEnableMotion;
	QAngle m_angPreferredCarryAngles;
	bool m_bNotSolidToWorld;
	CHandle<CBaseEntity> m_hCarryingPlayer;
	CBaseEntityOutput m_OnDamaged;
	CBaseEntityOutput m_OnAwakened;
	CBaseEntityOutput m_OnMotionEnabled;
	CBaseEntityOutput m_OnPhysGunPickup;
	CBaseEntityOutput m_OnPhysGunOnlyPickup;
	CBaseEntityOutput m_OnPhysGunDrop;
	CBaseEntityOutput m_OnPlayerUse;
};

DECLARE_SEND_TABLE(DT_PhysBox)

class CPhysConvert : public CLogicalEntity
{
public:
	typedef CLogicalEntity BaseClass;
	DECLARE_DATADESC();

	const char *GetDeclaredClassName() override { return "CPhysConvert"; }
	void InputConvertTarget(inputdata_t &data);

private:
	string_t m_swapModel = nullptr;
	CBaseEntityOutput m_OnConvert;
};

class CSimplePhysicsBrush : public CBaseEntity
{
public:
	const char *GetDeclaredClassName() override { return "CSimplePhysicsBrush"; }
	void SpawnEntity() override;
};

class CSimplePhysicsProp : public CBaseProp
{
public:
	const char *GetDeclaredClassName() override { return "CSimplePhysicsProp"; }
	void SpawnEntity() override;
};

class CInfoMassCenter : public CPointEntity
{
public:
	const char *GetDeclaredClassName() override { return "CInfoMassCenter"; }
	void SpawnEntity() override;
};

// A simple physics entity in the entity's place with its model
// ("simple_physics_brush" for a brush model, else "simple_physics_prop"),
// taking over its physics object (or making one from the model, asleep as
// asked); none when the class cannot be made.
CBaseEntity *CreateSimplePhysicsObject(bool asleep, CBaseEntity *entity);
// Hands the physics object of one entity to another (no longer a shadow,
// moving, under gravity; woken when asked); false when the first has none
// or it is static.
bool TransferPhysicsObject(CBaseEntity *from, CBaseEntity *to, bool wake);
