// The dissolver ("env_entity_dissolver"): the glow that dissolves an entity,
// parented to it. So far the least the animated entity needs: creation on a
// target with its material, start time and dissolve type, and the
// dissolver's origin and magnitude for the client effect. Replacing a
// character by a server ragdoll and the fading thinks are not built yet.
#pragma once

#include "server/core/entity/baseentity.h"

class CEntityDissolve : public CBaseEntity
{
public:
	typedef CBaseEntity BaseClass;
	DECLARE_DATADESC();

	const char *GetDeclaredClassName() override { return "CEntityDissolve"; }

	// A new dissolver on the target; none when it cannot be made. The flag
	// (when given) says whether a ragdoll replaced the target.
	static CEntityDissolve *DissolveEntity(CBaseEntity *target, const char *material, float startTime,
		int dissolveType, bool *ragdollCreated = nullptr);
	void StoreDissolverOrigin(const Vector &origin);
	void StoreMagnitude(int magnitude);

	float m_flStartTime = 0.0f;
	int32 m_nDissolveType = 0;
	Vector m_vDissolverOrigin = Vector(0.0f, 0.0f, 0.0f);
	int32 m_nMagnitude = 250;
};
