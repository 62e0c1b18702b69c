// waterbullet (CWaterBullet): a visible bullet for shots that travel through
// water. Launch sends it straight on at 1500 units a second (its velocity is
// re-derived from its angles every 0.05 s, so it keeps that speed); when it
// touches anything it traces its last stretch, plays the bullet impact where
// the trace hits and removes itself. Made by classname alone it neither moves
// nor touches.
#pragma once

#include "server/animation/baseanimating.h"

class CWaterBullet : public CBaseAnimating
{
public:
	typedef CBaseAnimating BaseClass;
	DECLARE_DATADESC();

	const char *GetDeclaredClassName() override { return "CWaterBullet"; }
	CServerClassRecord *GetNetworkClass() override;
	const char *GetNetworkClassName() override { return "CWaterBullet"; }
	void PrecacheAssets() override;

	// From start along direction (a unit vector).
	void Launch(const Vector &start, const Vector &direction);
	void BulletThink();
	void Touch(CBaseEntity *other);
};
