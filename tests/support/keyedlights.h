// The engine's dynamic lights for client tests: one light per key in a
// stable map (allocating a key again clears and reuses its light), with
// every allocation and every light told to the renderer counted. Installs
// itself as the client's effects interface while it lives.
//
//   CKeyedLights lights;
//   entity.RunClientThink();  EXPECT_EQ(lights.m_nAllocations, 1);
#pragma once

#include <map>

#include "client/core/engineinterfaces.h"
#include "engine/iefx.h"

class CKeyedLights final : public IVEfx
{
public:
	CKeyedLights() : m_pSaved(effects) { effects = this; }
	~CKeyedLights() { effects = m_pSaved; }
	CKeyedLights(const CKeyedLights &) = delete;
	CKeyedLights &operator=(const CKeyedLights &) = delete;

	DynamicLight *AllocateDynamicLight(int key) override
	{
		++m_nAllocations;
		DynamicLight &light = m_Lights[key];
		light = DynamicLight{};
		light.m_nKey = key;
		return &light;
	}
	void ShootBrushDecal(int, int, const EngineModel *, const Vector &, const QAngle &, const Vector &,
		const Vector &, int) override
	{
	}
	// The light of the key, null when never allocated.
	const DynamicLight *Light(int key) const
	{
		auto found = m_Lights.find(key);
		return found == m_Lights.end() ? nullptr : &found->second;
	}

	std::map<int, DynamicLight> m_Lights;
	int m_nAllocations = 0;

private:
	IVEfx *m_pSaved;
};
