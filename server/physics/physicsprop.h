// Physics props ("prop_physics", "prop_physics_override", "physics_prop"):
// breakable props that the physics engine moves. They fall, roll, wake on
// damage, take impact damage from collisions, may stick to the world when
// launched hard, and become the break pieces of other props.
//
// "point_enable_motion_fixup" marks where a stuck prop goes when its motion
// is enabled again; "prop_physics_create" makes a prop in front of the
// issuing player (cheat).
#pragma once

#include "game_shared/physics/physpropflags.h"
#include "server/physics/props.h"

class CPhysicsProp : public CBreakableProp
{
public:
	typedef CBreakableProp BaseClass;
	DECLARE_DATADESC();

	~CPhysicsProp() override;

	const char *GetDeclaredClassName() override { return "CPhysicsProp"; }
	CServerClassRecord *GetNetworkClass() override;
	const char *GetNetworkClassName() override { return "CPhysicsProp"; }
	void SpawnEntity() override;
	void PrecacheAssets() override;
	int GetCapabilityFlags() override;
	int DrawDebugText() override;
	int ApplyDamage(const CTakeDamageInfo &info) override;
	void ReceiveUse(CBaseEntity *activator, CBaseEntity *caller, int useType, float value) override;
	bool BuildPhysicsObject() override;
	void SyncFromPhysics(IPhysicsObject *object) override;
	void PhysicsCollided(int index, CGameCollisionEvent *event) override;
	bool OverridesPropData() override;

	void NotifyPickedUp(CBasePlayer *player, int reason) override;
	void NotifyDropped(CBasePlayer *player, int reason) override;

	// Teleports to a motion fixup child when there is one, enables motion,
	// wakes the object and fires "OnMotionEnabled".
	void EnableMotion();

	void InputEnableMotion(inputdata_t &data) { EnableMotion(); }
	void InputDisableMotion(inputdata_t &data);
	void InputWake(inputdata_t &data);
	void InputSleep(inputdata_t &data);
	void InputDisableFloating(inputdata_t &data);

	void ClearFlagsThink();

	bool m_bAwake = false;
	float m_massScale = 0.0f;
	float m_inertiaScale = 0.0f;
	int m_damageType = 0;
	string_t m_iszOverrideScript = nullptr;
	int m_damageToEnableMotion = 0;
	float m_flForceToEnableMotion = 0.0f;
	bool m_bThrownByPlayer = false;
	bool m_bFirstCollisionAfterLaunch = false;
	bool m_bCountedAsGib = false;   // added to the active gib count at spawn
	CBaseEntityOutput m_OnAwakened;
	CBaseEntityOutput m_MotionEnabled;
	CBaseEntityOutput m_OnPhysGunPickup;
	CBaseEntityOutput m_OnPhysGunOnlyPickup;
	CBaseEntityOutput m_OnPhysGunDrop;
	CBaseEntityOutput m_OnPlayerUse;
	CBaseEntityOutput m_OnPlayerPickup;

private:
	void HandleFirstCollisionInteractions(int index, CGameCollisionEvent *event);
	void StickToWorld(int index, CGameCollisionEvent *event);
	// Sticks the prop in the world: 8 units on along the direction, a fixup
	// child where it was, motion off.
	void StickInWorld(const Vector &direction);
	// A launched or thrown impaler's hit: stuck in the world, or pinning the
	// character it struck as a ragdoll.
	void Impale(int index, CGameCollisionEvent *event);
	// The axis the prop impales along, in the world.
	Vector ImpaleAxis();
	void ReleaseAttachedRagdolls();
};

DECLARE_SEND_TABLE(DT_PhysicsProp)

class CEnableMotionFixup : public CBaseEntity
{
public:
	const char *GetDeclaredClassName() override { return "CEnableMotionFixup"; }
};

// A model name a console command may load: not empty, no way out of
// "models/" ("..") and no absolute path (a leading "/" or any backslash).
bool SafeModelArgument(const char *name);
