// env_terrainmorph (also "tectonic"; CTerrainMorph): "BeginMorph" pulls the
// map's displacement terrain under a sphere toward the entity: the terrain
// moves "fraction" of its distance below the entity (along the entity's
// facing), at once with spawn flag 1 (radius "startradius", held to
// 1..1000), else over "duration" seconds in whole units while the radius
// grows from "startradius" to "goalradius" (a duration of 0 applies it at
// once). Each step goes to the engine with the players lifted clear; the
// entity removes itself when done.
#pragma once

#include "server/core/entity/pointentity.h"

#define SF_TERRAINMORPH_INSTANT 0x0001

struct TerrainMorphParams_t
{
	Vector m_vecDirection;
	float m_flEndTime = 0.0f;
	float m_flRadius = 0.0f;
	float m_flDepth = 0.0f;
	float m_flDuration = 0.0f;
	float m_flStartTime = 0.0f;
	float m_flStartRadius = 0.0f;
	float m_flGoalRadius = 0.0f;
	float m_flFraction = 0.0f;
};

class CTerrainMorph : public CPointEntity
{
public:
	typedef CPointEntity BaseClass;
	DECLARE_DATADESC();

	static constexpr float kThinkInterval = 0.05f;
	static constexpr float kProbeLength = 4096.0f;

	const char *GetDeclaredClassName() override { return "CTerrainMorph"; }

	void InputBeginMorph(inputdata_t &data);
	void MorphThink();
	// Share of the morph done by now: 0..1 (1 for no duration).
	float Progress() const;

	TerrainMorphParams_t m_Params;
	int32 m_iIterations = 0;

private:
	void Apply(float radius, float strength);
};
