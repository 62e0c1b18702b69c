// The dissolver ("env_entity_dissolver", CEntityDissolve, "DT_EntityDissolve"):
// the glow that dissolves an animated entity, parented to it. The clients
// draw the effect from the fade times it carries (seconds after the start
// time); the server pushes the victim into the dissolving collision group and,
// when the effect has run its course (2 s, or 0.2 s for the quick type 3), kills
// the victim (the dissolver is inflictor and attacker) and removes it with the
// dissolver. Types: 0 normal, 1 and 2 electrical (an AI character is first
// replaced by a server ragdoll that twitches while it dissolves), 3 quick.
// A player is never dissolved: its armour goes and it takes its health as
// damage instead.
//
// Placed in a map, it dissolves its targets (the "Dissolve" input's name, or
// its own "target") with its "dissolvetype" and "magnitude".
#pragma once

#include "game_shared/entity/dissolvetypes.h"
#include "server/core/entity/baseentity.h"
#include "server/core/net/sendtable.h"


class CEntityDissolve : public CBaseEntity
{
public:
	typedef CBaseEntity BaseClass;
	DECLARE_DATADESC();

	const char *GetDeclaredClassName() override { return "CEntityDissolve"; }
	const char *GetNetworkClassName() override { return "CEntityDissolve"; }
	CServerClassRecord *GetNetworkClass() override;
	// The glow material (the model name), or "sprites/blueglow1.vmt".
	void PrecacheAssets() override;
	// Fade times by type, render settings, and the first think.
	void SpawnEntity() override;

	// A new dissolver on the target; none when it cannot be made or the
	// target is a player. The flag (when given) says whether a ragdoll
	// replaced the target.
	static CEntityDissolve *DissolveEntity(CBaseEntity *target, const char *material, float startTime,
		int dissolveType, bool *ragdollCreated = nullptr);
	// The dissolver the source carries (its first move child of this class)
	// repeated on the target: its material, start time and type; none when
	// the source carries none.
	static CEntityDissolve *DissolveLikeSource(CBaseEntity *target, CBaseEntity *source);

	void StoreDissolverOrigin(const Vector &origin);
	void StoreMagnitude(int magnitude);
	void StoreDissolveType(int type);
	// The fade times (seconds after the start) the clients draw the effect with.
	void StoreFadeInStart(float seconds);
	void StoreFadeInLength(float seconds);
	void StoreFadeOutModelStart(float seconds);
	void StoreFadeOutModelLength(float seconds);
	void StoreFadeOutStart(float seconds);
	void StoreFadeOutLength(float seconds);

	void DissolveThink();
	void ElectrocuteThink();
	void InputDissolve(inputdata_t &data);

	float m_flStartTime = 0.0f;
	float m_flFadeInStart = 0.0f;
	float m_flFadeInLength = 0.0f;
	float m_flFadeOutModelStart = 0.0f;
	float m_flFadeOutModelLength = 0.0f;
	float m_flFadeOutStart = 0.0f;
	float m_flFadeOutLength = 0.0f;
	int32 m_nDissolveType = 0;
	Vector m_vDissolverOrigin = Vector(0.0f, 0.0f, 0.0f);
	int32 m_nMagnitude = 250;
};

DECLARE_SEND_TABLE(DT_EntityDissolve)
