// Three point entities that push things.
//
// env_physexplosion (CPhysExplosion): on "Explode", blasts everything within
// its search radius ("radius", or "magnitude" x 2.5 when the radius is 0),
// or only the entities named (or of the class) "targetentityname". Each one
// that takes damage and moves by physics (or has a physics object) takes
// blast damage "magnitude" - 0.4 x distance, at least 1; with spawn flag 0x1
// only the push of it. With spawn flag 0x2 players are pushed instead
// through their base velocity, falling off from full strength at three
// quarters of the radius to none at the radius; 0x10 also throws their view.
//
// env_physimpact (CPhysImpact): on "Impact", traces "distance" units (256
// when 0) along its forward direction and punches the physics object hit.
//
// point_push (CPointPush): while enabled, every 0.05 s pushes every solid,
// unparented entity within "radius" away from itself (or along its forward
// direction), full strength within a quarter of the radius, falling to none
// at the radius. A radius of 0 is full strength: the falloff never divides
// by zero.
#pragma once

#include "server/core/entity/pointentity.h"
#include "server/core/io/entityoutput.h"

#define SF_PHYSEXPLOSION_NODAMAGE 0x0001
#define SF_PHYSEXPLOSION_PUSH_PLAYER 0x0002
#define SF_PHYSEXPLOSION_RADIAL 0x0004
#define SF_PHYSEXPLOSION_TEST_LOS 0x0008
#define SF_PHYSEXPLOSION_DISORIENT_PLAYER 0x0010

#define SF_PHYSIMPACT_NOFALLOFF 0x0001
#define SF_PHYSIMPACT_INFINITE_LENGTH 0x0002
#define SF_PHYSIMPACT_IGNORE_MASS 0x0004

#define SF_PUSH_TEST_LOS 0x0001
#define SF_PUSH_DIRECTIONAL 0x0002
#define SF_PUSH_NO_FALLOFF 0x0004

class CPhysExplosion : public CPointEntity
{
public:
	typedef CPointEntity BaseClass;
	DECLARE_DATADESC();

	const char *GetDeclaredClassName() override { return "CPhysExplosion"; }
	void SpawnEntity() override;

	void Explode(CBaseEntity *activator, CBaseEntity *caller);
	CBaseEntity *FindNextTarget(CBaseEntity *previous, CBaseEntity *activator, CBaseEntity *caller);
	float SearchRadius() const;
	void InputExplode(inputdata_t &data);

	float m_damage = 0.0f;
	float m_radius = 0.0f;
	string_t m_targetEntityName = nullptr;
	float m_flInnerRadius = 0.0f;
	CBaseEntityOutput m_OnPushedPlayer;

private:
	void PushPlayer(CBaseEntity *player, CBaseEntity *activator, CBaseEntity *caller);
};

class CPhysImpact : public CPointEntity
{
public:
	typedef CPointEntity BaseClass;
	DECLARE_DATADESC();

	const char *GetDeclaredClassName() override { return "CPhysImpact"; }
	void SpawnEntity() override;
	void ActivateOnLevelStart() override;

	void Impact();
	void InputImpact(inputdata_t &data);
	void PointAtEntity();

	float m_damage = 0.0f;
	float m_distance = 0.0f;
	string_t m_directionEntityName = nullptr;
};

class CPointPush : public CPointEntity
{
public:
	typedef CPointEntity BaseClass;
	DECLARE_DATADESC();

	const char *GetDeclaredClassName() override { return "CPointPush"; }
	void ActivateOnLevelStart() override;

	void PushThink();
	void PushEntity(CBaseEntity *entity);
	void InputEnable(inputdata_t &data);
	void InputDisable(inputdata_t &data);

	bool m_bEnabled = false;
	float m_flMagnitude = 0.0f;
	float m_flRadius = 0.0f;
	float m_flInnerRadius = 0.0f;
};
