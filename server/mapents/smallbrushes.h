// Small brush and point entities whose work happens on the clients: the
// server reads their keys, keeps their switches and networks their settings.
//   "func_dustmotes", "func_dustcloud"  floating dust inside the brush
//   "func_smokevolume"                  a slowly turning volume of smoke
//                                       particles inside the brush
//   "env_dustpuff"                      one puff of dust on "SpawnDust"
//   "func_lod"                          a brush the clients stop drawing far away
//   "func_occluder"                     switches one of the map's occluders
//   "entity_blocker"                    an invisible box that stops movement
//                                       (and physics) but no ray
// "test_entity_blocker" (cheat) drops a blocker in front of the player.
#pragma once

#include "server/core/entity/baseentity.h"
#include "server/core/entity/pointentity.h"
#include "server/core/net/sendtable.h"
#include "server/effects/baseparticleentity.h"

// Bits of m_DustFlags.
#define DUSTFLAGS_ON 1
#define DUSTFLAGS_SCALEMOTES 2
#define DUSTFLAGS_FROZEN 4

class CFunc_Dust : public CBaseEntity
{
public:
	typedef CBaseEntity BaseClass;
	DECLARE_DATADESC();

	const char *GetDeclaredClassName() override { return "CFunc_Dust"; }
	CServerClassRecord *GetNetworkClass() override;
	const char *GetNetworkClassName() override { return "CFunc_Dust"; }
	void SpawnEntity() override;
	bool ApplyKeyValue(const char *key, const char *value) override;

	void InputTurnOn(inputdata_t &data);
	void InputTurnOff(inputdata_t &data);

	// Field widths of the network table: wider values wrap on the clients.
	static constexpr int kLifetimeBits = 4;

	color32 m_Color = {0, 0, 0, 0};
	int m_SpawnRate = 0;
	float m_flSizeMin = 0.0f;
	float m_flSizeMax = 0.0f;
	int m_SpeedMax = 0;
	int m_LifetimeMin = 0;
	int m_LifetimeMax = 0;
	int m_DistMax = 0;
	float m_FallSpeed = 0.0f;
	int m_DustFlags = DUSTFLAGS_ON;
	int m_iAlpha = 0;

protected:
	void StoreDustFlags(int flags);
};

class CFunc_DustMotes : public CFunc_Dust
{
public:
	CFunc_DustMotes() { m_DustFlags |= DUSTFLAGS_SCALEMOTES; }
	const char *GetDeclaredClassName() override { return "CFunc_DustMotes"; }
};

class CFunc_DustCloud : public CFunc_Dust
{
public:
	const char *GetDeclaredClassName() override { return "CFunc_DustCloud"; }
};

DECLARE_SEND_TABLE(DT_Func_Dust)

class CEnvDustPuff : public CPointEntity
{
public:
	typedef CPointEntity BaseClass;
	DECLARE_DATADESC();

	const char *GetDeclaredClassName() override { return "CEnvDustPuff"; }
	void InputSpawnDust(inputdata_t &data);

	float m_flScale = 0.0f;
	color32 m_rgbaColor = {0, 0, 0, 0};
};

class CFuncSmokeVolume : public CBaseParticleEntity
{
public:
	typedef CBaseParticleEntity BaseClass;
	DECLARE_DATADESC();

	const char *GetDeclaredClassName() override { return "CFuncSmokeVolume"; }
	CServerClassRecord *GetNetworkClass() override;
	const char *GetNetworkClassName() override { return "CFuncSmokeVolume"; }
	void SpawnEntity() override;
	void ActivateOnLevelStart() override;

	void InputSetRotationSpeed(inputdata_t &data);
	void InputSetMovementSpeed(inputdata_t &data);
	void InputSetDensity(inputdata_t &data);

	// The material name the clients receive, at most 254 characters.
	static constexpr int kMaterialNameSize = 255;

	color32 m_Color1 = {0, 0, 0, 0};
	color32 m_Color2 = {0, 0, 0, 0};
	string_t m_String_tMaterialName = nullptr;
	float m_ParticleDrawWidth = 0.0f;
	float m_ParticleSpacingDistance = 0.0f;
	float m_DensityRampSpeed = 0.0f;
	float m_RotationSpeed = 0.0f;
	float m_MovementSpeed = 0.0f;
	float m_Density = 1.0f;
	char m_MaterialName[kMaterialNameSize] = {};
};

DECLARE_SEND_TABLE(DT_FuncSmokeVolume)

class CFunc_LOD : public CBaseEntity
{
public:
	typedef CBaseEntity BaseClass;
	DECLARE_DATADESC();

	const char *GetDeclaredClassName() override { return "CFunc_LOD"; }
	CServerClassRecord *GetNetworkClass() override;
	const char *GetNetworkClassName() override { return "CFunc_LOD"; }
	void SpawnEntity() override;
	bool ApplyKeyValue(const char *key, const char *value) override;
	bool BuildPhysicsObject() override;

	float m_fDisappearDist = 0.0f;
};

DECLARE_SEND_TABLE(DT_Func_LOD)

class CFuncOccluder : public CBaseEntity
{
public:
	typedef CBaseEntity BaseClass;
	DECLARE_DATADESC();

	const char *GetDeclaredClassName() override { return "CFuncOccluder"; }
	CServerClassRecord *GetNetworkClass() override;
	const char *GetNetworkClassName() override { return "CFuncOccluder"; }
	int RecomputeTransmitState() override;
	void SpawnEntity() override;

	void InputActivate(inputdata_t &data);
	void InputDeactivate(inputdata_t &data);
	void InputToggle(inputdata_t &data);

	// The network table sends the occluder number in 10 bits.
	static constexpr int kMaxOccluderIndex = (1 << 10) - 1;

	bool m_bActive = true;
	int m_nOccluderIndex = 0;

private:
	void StoreActive(bool active);
};

DECLARE_SEND_TABLE(DT_FuncOccluder)

class CEntityBlocker : public CBaseEntity
{
public:
	typedef CBaseEntity BaseClass;

	const char *GetDeclaredClassName() override { return "CEntityBlocker"; }
	bool RayTestCollision(const CTraceRay &ray, unsigned int contentsMask, CTraceResult &trace) override
	{
		return false;
	}
	void SpawnEntity() override;

	// A spawned blocker of the box at the origin; with blockPhysics it stops
	// physics objects too. None when it cannot be made.
	static CEntityBlocker *Create(const Vector &origin, const Vector &mins, const Vector &maxs, CBaseEntity *owner,
		bool blockPhysics);
};
