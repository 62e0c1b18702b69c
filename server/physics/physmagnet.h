// phys_magnet (CPhysMagnet): a physics-simulated model that grabs metal
// objects that collide with it by fixing them to itself with constraints.
//
// A collision with a solid entity holds it when the magnet is on, holds
// fewer than "maxobjects" (0: no limit), and the other is metal (its
// surface's game material 'M' or 'P', or an animating entity whose model's
// surface property starts with "metal"): a weld that keeps its current pose
// (or, with spawn flag 0x8, a ball and socket at the contact point), with
// the force and torque limits given in pounds; then "OnAttach" fires. A
// metal entity that cannot be held (not moved by physics, or frozen) still
// fires "OnAttach"; a held one that hits again, one past the limit, or
// anything not metal fires nothing. A broken constraint drops its object and
// fires "OnDetach" once; "TurnOff", "Toggle" and removal drop all of them
// without it. Spawn flag 0x4 pulls light objects near its underside towards
// it, at most once every 2 s, when something hits it; 0x10 destroys what
// touches it instead of holding it.
#pragma once

#include "engine/ivphysics.h"
#include "server/animation/baseanimating.h"
#include "server/core/entity/ehandle.h"
#include "server/core/io/entityoutput.h"
#include "tier1/utlvector.h"

#define SF_MAGNET_ASLEEP 0x0001
#define SF_MAGNET_MOTIONDISABLED 0x0002
#define SF_MAGNET_SUCK 0x0004
#define SF_MAGNET_ALLOWROTATION 0x0008
#define SF_MAGNET_COAST_HACK 0x0010

struct magnetted_objects_t
{
	IPhysicsConstraint *pConstraint = nullptr;
	CHandle<CBaseEntity> hEntity;

	DECLARE_DATADESC_MAP()
};

class CPhysMagnet : public CBaseAnimating, public IPhysicsConstraintEvent
{
public:
	typedef CBaseAnimating BaseClass;
	DECLARE_DATADESC();

	CPhysMagnet() = default;
	~CPhysMagnet() override;   // drops what it holds
	void PrepareForRemoval() override;

	const char *GetDeclaredClassName() override { return "CPhysMagnet"; }
	CServerClassRecord *GetNetworkClass() override;
	const char *GetNetworkClassName() override { return "CPhysMagnet"; }
	void SpawnEntity() override;
	void PrecacheAssets() override;
	void HandleTouch(CBaseEntity *other) override {}
	void PhysicsCollided(int index, CGameCollisionEvent *event) override;
	void ConstraintBroken(IPhysicsConstraint *constraint) override;

	void DetachAll();
	void PullNearbyObjects(CBaseEntity *justHit);
	int HeldCount() const { return m_MagnettedEntities.Count(); }
	bool IsHolding(CBaseEntity *entity) const;

	void InputTurnOn(inputdata_t &data);
	void InputTurnOff(inputdata_t &data);
	void InputToggle(inputdata_t &data);

	float m_massScale = 0.0f;
	string_t m_iszOverrideScript = nullptr;
	int32 m_iMaxObjectsAttached = 0;
	float m_forceLimit = 0.0f;
	float m_torqueLimit = 0.0f;
	CUtlVector<magnetted_objects_t> m_MagnettedEntities;
	IPhysicsConstraintGroup *m_pConstraintGroup = nullptr;
	bool m_bActive = true;
	bool m_bHasHitSomething = false;
	float m_flTotalMass = 0.0f;
	float m_flRadius = 0.0f;
	float m_flNextSuckTime = 0.0f;
	CBaseEntityOutput m_OnMagnetAttach;
	CBaseEntityOutput m_OnMagnetDetach;

private:
	bool IsMetal(CBaseEntity *other, int surfaceProp) const;
	void Hold(CBaseEntity *other, IPhysicsObject *otherObject, CGameCollisionEvent *event);
};
