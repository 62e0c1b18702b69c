// physics_cannister: a pressurised gas cannister. Activated ("Activate") or
// punctured, it vents from its "nozzle" attachment: a motion controller
// drives it by the jet's thrust, a gas jet (env_ziziv) and a looping sound
// run until its "fuel" time is spent. Enough damage, or blast, shock or
// burn damage while venting (after its first 0.1 s), makes it explode into
// its break pieces with an explosion. Players can pick it up.
//
// The fired mode (FireCannister: four times the thrust for 10 s, exploding
// on a fast collision or on touching anything that takes damage) is kept but
// nothing starts it.
#pragma once

#include "engine/ivphysics.h"
#include "server/core/io/entityoutput.h"
#include "server/player/basecombatcharacter.h"
#include "server/player/playerpickup.h"

class CZizivJet;

// Drives the cannister by the jet's thrust, in its own space.
class CThrustController : public IMotionEvent
{
public:
	DECLARE_DATADESC_MAP()

	simresult_e Simulate(IPhysicsMotionController *controller, IPhysicsObject *object, float deltaTime,
		Vector &linear, Vector &angular) override;
	// The thrust along the direction from the world position, for the object.
	void CalcThrust(const Vector &position, const Vector &direction, IPhysicsObject *object);

	Vector m_thrustVector = Vector(0.0f, 0.0f, 0.0f);
	Vector m_torqueVector = Vector(0.0f, 0.0f, 0.0f);
	float m_thrust = 0.0f;
};

class CPhysicsCannister : public CBaseCombatCharacter, public CDefaultPlayerPickupVPhysics
{
public:
	typedef CBaseCombatCharacter BaseClass;
	DECLARE_DATADESC();

	~CPhysicsCannister() override;
	const char *GetDeclaredClassName() override { return "CPhysicsCannister"; }
	void SpawnEntity() override;
	void PrecacheAssets() override;
	bool BuildPhysicsObject() override;
	int GetCapabilityFlags() override { return BaseClass::GetCapabilityFlags() | 0x10; }
	void ReceiveUse(CBaseEntity *activator, CBaseEntity *caller, int useType, float value) override;
	bool RayTestCollision(const CTraceRay &ray, unsigned int contentsMask, CTraceResult &trace) override;
	void TakeTracedHit(const CTakeDamageInfo &info, const Vector &direction, CTraceResult *trace) override;
	int ApplyDamage(const CTakeDamageInfo &info) override;
	void PhysicsCollided(int index, CGameCollisionEvent *event) override;
	CBaseEntity *GetRecentPhysicsAttacker(float window) override;
	void AfterRestore() override;
	void NotifyPickedUp(CBasePlayer *player, int reason) override;
	void NotifyDropped(CBasePlayer *player, int reason) override;

	void StartVenting(CBaseEntity *activator, const Vector &thrustOffset);
	void StopVenting();
	void Explode(CBaseEntity *attacker);
	void FireCannister(CBaseEntity *activator);
	void BeginShutdownThink();
	void ExplodeTouch(CBaseEntity *other);

	void InputActivate(inputdata_t &data);
	void InputDeactivate(inputdata_t &data);
	void InputExplode(inputdata_t &data);
	void InputWake(inputdata_t &data);

	CBaseEntityOutput m_onActivate;
	Vector m_thrustOrigin = Vector(0.0f, 0.0f, 0.0f);
	CThrustController m_thruster;
	IPhysicsMotionController *m_pController = nullptr;
	CZizivJet *m_pJet = nullptr;
	bool m_active = false;
	float m_thrustTime = 0.0f;
	float m_damage = 0.0f;
	float m_damageRadius = 0.0f;
	float m_activateTime = 0.0f;
	string_t m_gasSound = nullptr;
	bool m_bFired = false;
	CHandle<CBaseEntity> m_hPhysicsAttacker;
	float m_flLastPhysicsInfluenceTime = 0.0f;
	CHandle<CBaseEntity> m_hLauncher;
	float m_flLastCollisionTime = 0.0f;   // fired mode: the last collision taken
};
