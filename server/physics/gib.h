// Gibs ("gib", CGib): the pieces thrown from a body torn apart. A gib flies
// out of its victim at a speed scaled by how far below zero the victim's
// health went (at most 1500 units per second), bounces leaving up to five
// blood decals and its material's sounds, lies still, then fades and goes.
// Gibs are never saved and never cross a level change.
#pragma once

#include "server/animation/baseanimating.h"
#include "server/player/playerpickup.h"

class CGib : public CBaseAnimating, public CDefaultPlayerPickupVPhysics
{
public:
	typedef CBaseAnimating BaseClass;
	DECLARE_DATADESC();

	// No material: the gib plays no material sound.
	static constexpr int MATERIAL_NONE = 10;
	static constexpr float MAX_SPEED = 1500.0f;

	CGib();
	const char *GetDeclaredClassName() override { return "CGib"; }
	int GetCapabilityFlags() override;
	void ReceiveUse(CBaseEntity *activator, CBaseEntity *caller, int useType, float value) override;
	bool MayFadeOut() override;
	CBaseEntity *GetRecentPhysicsAttacker(float window) override;

	// IPlayerPickupVPhysics
	void NotifyPickedUp(CBasePlayer *player, int reason) override;
	void NotifyDropped(CBasePlayer *player, int reason) override;

	// Spawn set-up with the model: flying with gravity, bouncing, debris.
	void Spawn(const char *model);
	// Places the gib in the victim's box and throws it away from the last
	// attack at a speed between the bounds (scaled by the victim's health);
	// then limits its speed.
	void InitGib(CBaseEntity *victim, float minSpeed, float maxSpeed);
	void SetBloodColor(int colour) { m_bloodColor = colour; }
	// 0.7 above -50 health, 2 down to -199, 4 at -200 or below.
	void ScaleVelocityByHealth(int health);
	static float HealthScale(int health);
	void LimitSpeed();

	static void SpawnHeadGib(CBaseEntity *victim);
	// count pieces: human (type 0) body groups 1..5 of "models/gibs/hgibs.mdl",
	// alien (type 1) 0..3 of "models/gibs/agibs.mdl".
	static void SpawnRandomGibs(CBaseEntity *victim, int count, int type);
	// count pieces of the model in body groups 0, 1, 2 ...; none without a
	// model.
	static void SpawnSpecificGibs(CBaseEntity *victim, int count, float minSpeed, float maxSpeed, const char *model,
		float lifeTime);
	static void SpawnVipGibs(CBaseEntity *victim);
	// count pieces of "models/stickygib.mdl" shot from around the origin
	// away from the last attack; each sticks where it meets the world.
	static void SpawnStickyGibs(CBaseEntity *victim, const Vector &origin, int count);

	void BounceGibTouch(CBaseEntity *other);
	// Anything but the world removes the gib at once; the world stops it
	// there, facing into the surface, with a blood decal, for 10 seconds.
	void StickyGibTouch(CBaseEntity *other);
	void WaitTillLand();
	// The gib shooters' end: attached sprite and flame go, then the gib
	// (faded out in a game that is not multiplayer).
	void DieThink();

	int m_nBloodDecals;
	int m_nMaterial;
	float m_flLifeTime;
	bool m_bForceRemove;
	CHandle<CBasePlayer> m_hPhysicsAttacker;
	float m_flLastPhysicsInfluenceTime;
	int m_bloodColor;
	CHandle<CBaseEntity> m_hSprite;
	CHandle<CBaseEntity> m_hFlame;
};

// "raggib": a gib that turns into a client-side ragdoll at once.
class CRagGib : public CBaseAnimating
{
public:
	typedef CBaseAnimating BaseClass;
	const char *GetDeclaredClassName() override { return "CRagGib"; }
	// Not solid, the model, no size, at the origin (triggers untouched).
	void Spawn(const char *model, const Vector &origin);
};

// A ragdoll gib of the model, pushed by the force; when the client ragdoll
// is refused it stays a server entity that fades after fadeTime (when above
// 0). None, with "**Can't create ragdoll gib!\n", when it cannot be made.
CBaseEntity *CreateRagGib(const char *model, const Vector &origin, const QAngle &angles, const Vector &force,
	float fadeTime);
