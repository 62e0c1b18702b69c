// The Gauss explosion: a burst of bouncing electric spark trails, received
// as the temp entity "CTEGaussExplosion" (over the particle-system temp
// entity, table "DT_TEGaussExplosion": the origin, "m_nType" and
// "m_vecDirection") or played by the temp-entity system. The kind is carried
// but the burst looks the same whatever it is. Engine main client thread
// only.
#pragma once

#include "client/effects/teparticles.h"

class IRecipientFilter;

class C_TEGaussExplosion : public C_TEParticleSystem
{
public:
	const char *GetDeclaredClassName() override { return "C_TEGaussExplosion"; }
	const char *GetNetworkClassName() override { return "C_TEGaussExplosion"; }
	CClientClassRecord *GetNetworkClass() override;
	static ReceivePropTable *GetReceiveTable();
	void PostDataUpdate(int updateType) override;
	// Its own query: always true.
	virtual bool IsGaussExplosion() const { return true; }

	int32 m_nType = 0;
	Vector m_vecDirection{0.0f, 0.0f, 0.0f};
};

extern C_TEGaussExplosion g_TEGaussExplosion;

// The burst at the position: 16 to 32 trails thrown around the direction,
// then an electric spark. The kind is not used.
void GaussExplosionEffect(const Vector &position, const Vector &direction, int kind);
// The client-side explosion: plays the burst at once; the filter and the
// delay are not used.
void GaussExplosionTempEnt(IRecipientFilter &filter, float delay, const Vector &position, const Vector &direction,
	int kind);
