// Environment entities whose visible effect the clients compute from a few
// replicated values:
// - func_precipitation (CPrecipitation): a brush volume of rain, snow or ash;
//   "preciptype" 0..4 (anything else is sent as 0). Table "DT_Precipitation":
//   the base entity's, then m_nPrecipType (3 bits unsigned).
// - env_embers (CEmbers): a brush volume of floating embers, "density",
//   "lifetime" and "speed"; spawn flag 1 starts it emitting (as does having
//   no name), 2 lets it be used more than once. Table "DT_Embers": the base
//   entity's, then m_nDensity, m_nLifetime, m_nSpeed (32 bits unsigned) and
//   m_bEmit (2 bits).
// - env_quadraticbeam (CEnvQuadraticBeam): a beam along a quadratic curve
//   from the entity through a control point to a target, made by code
//   (Create) or placed in a map with its sprite as "model" and the keys
//   "targetpoint", "controlpoint" (world positions), "width", "scrollrate". Table "DT_QuadraticBeam": the base entity's, then
//   m_targetPosition, m_controlPosition (coordinates), m_scrollRate (8 bits,
//   -4..4), m_flWidth (raw).
// - env_physwire (CPhysicsWire): keeps its "Density" key; nothing else.
#pragma once

#include "server/core/entity/pointentity.h"
#include "server/core/net/sendtable.h"

#define SF_EMBERS_START_ON 0x0001
#define SF_EMBERS_TOGGLE 0x0002

class CPrecipitation : public CBaseEntity
{
public:
	typedef CBaseEntity BaseClass;
	DECLARE_DATADESC();

	const char *GetDeclaredClassName() override { return "CPrecipitation"; }
	const char *GetNetworkClassName() override { return "CPrecipitation"; }
	CServerClassRecord *GetNetworkClass() override;
	void SpawnEntity() override;
	void PrecacheAssets() override {}

	int32 m_nPrecipType = 0;
};

class CEmbers : public CBaseEntity
{
public:
	typedef CBaseEntity BaseClass;
	DECLARE_DATADESC();

	const char *GetDeclaredClassName() override { return "CEmbers"; }
	const char *GetNetworkClassName() override { return "CEmbers"; }
	CServerClassRecord *GetNetworkClass() override;
	void SpawnEntity() override;
	void PrecacheAssets() override {}

	void EmberUse(CBaseEntity *activator, CBaseEntity *caller, int useType, float value);
	void SetEmit(bool emit);

	int32 m_nDensity = 0;
	int32 m_nLifetime = 0;
	int32 m_nSpeed = 0;
	bool m_bEmit = false;
};

class CEnvQuadraticBeam : public CPointEntity
{
public:
	typedef CPointEntity BaseClass;
	DECLARE_DATADESC();

	const char *GetDeclaredClassName() override { return "CEnvQuadraticBeam"; }
	const char *GetNetworkClassName() override { return "CEnvQuadraticBeam"; }
	CServerClassRecord *GetNetworkClass() override;
	void SpawnEntity() override;

	// A beam of the sprite from the start through the control point to the
	// target, with the width and owner; none when it cannot be made.
	static CEnvQuadraticBeam *Create(const char *spriteName, const Vector &start, const Vector &control,
		const Vector &target, float width, CBaseEntity *owner);
	void SetTargetPosition(const Vector &position);
	void SetControlPosition(const Vector &position);
	void SetScrollRate(float rate);
	void SetWidth(float width);

	Vector m_targetPosition;
	Vector m_controlPosition;
	float m_scrollRate = 0.0f;
	float m_flWidth = 0.0f;
};

class CPhysicsWire : public CBaseEntity
{
public:
	typedef CBaseEntity BaseClass;
	DECLARE_DATADESC();

	const char *GetDeclaredClassName() override { return "CPhysicsWire"; }
	void SpawnEntity() override;
	void PrecacheAssets() override {}

	int32 m_nDensity = 0;
};

DECLARE_SEND_TABLE(DT_Precipitation)
DECLARE_SEND_TABLE(DT_Embers)
DECLARE_SEND_TABLE(DT_QuadraticBeam)
