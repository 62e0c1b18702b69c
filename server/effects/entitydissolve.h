// The dissolver ("env_entity_dissolver"): the glow that dissolves an entity,
// parented to it. So far the least the animated entity needs: creation on a
// target with its material, start time and dissolve type, the dissolver's
// origin, magnitude and fade times for the client effect, and repeating a
// source's dissolver on another entity (a ragdoll replacing it). Replacing a
// character by a server ragdoll and the fading thinks are not built yet.
#pragma once

#include "server/core/entity/baseentity.h"

// Dissolve kinds: 0 normal, 1 and 2 electrical, 3 the core (quick) dissolve.
constexpr int ENTITY_DISSOLVE_CORE = 3;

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
	// The dissolver the source carries (its first move child of this class)
	// repeated on the target: its material, start time and type; none when
	// the source carries none.
	static CEntityDissolve *DissolveLikeSource(CBaseEntity *target, CBaseEntity *source);
	void StoreDissolverOrigin(const Vector &origin);
	void StoreMagnitude(int magnitude);
	void StoreDissolveType(int type);
	// The fade times (seconds) the clients draw the effect with.
	void StoreFadeInLength(float seconds);
	void StoreFadeOutModelStart(float seconds);
	void StoreFadeOutModelLength(float seconds);
	void StoreFadeOutStart(float seconds);

	float m_flStartTime = 0.0f;
	float m_flFadeInLength = 0.0f;
	float m_flFadeOutModelStart = 0.0f;
	float m_flFadeOutModelLength = 0.0f;
	float m_flFadeOutStart = 0.0f;
	int32 m_nDissolveType = 0;
	Vector m_vDissolverOrigin = Vector(0.0f, 0.0f, 0.0f);
	int32 m_nMagnitude = 250;
};
