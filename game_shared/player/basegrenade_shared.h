// CBaseGrenade (classname "grenade", network class "CBaseGrenade" with
// "DT_BaseGrenade"): the base of thrown, launched and placed explosives,
// declared once for both libraries; each library's header
// (server/player/basegrenade.h, client/player/basegrenade.h) includes it and
// adds what only it has. Both carry the blast damage and radius, the thrower
// and a fuse time, and the shared detonation steps
// (game_shared/player/basegrenade_shared.cpp).
//
// On the server the grenade offers the touch, think and use behaviours
// subclasses pick (bounce, slide, explode on touch, tumble with a fuse, warn
// the AI listeners, detonate on use), and explodes with an explosion temp
// entity, radius damage, a scorch decal, a sound, an AI sound and an optional
// screen shake. After Explode the grenade is invisible, not solid, motionless
// and removed at its next think. Killing a grenade detonates it.
// m_flWarnAITime and m_iszBounceSound are saved but neither read nor written
// there: the bounce sound is fixed ("ItemSoda.Bounce" unless a subclass
// plays its own).
//
// On the client (C_BaseGrenade) the grenade receives its damage, radius,
// thrower, velocity and flags ("DT_BaseGrenade" over the combat character's
// table), can be predicted and precaches its explosion sound; the explosion
// itself is the server's. Received values are stored as they come; the
// thrower resolves through the entity list like any handle.
#pragma once

#include "sharedgrenadebase.h"

#ifdef CLIENT_DLL
// The client's compilation names its classes as the server's does.
#define CBaseEntity C_BaseEntity
#define CBaseCombatCharacter C_BaseCombatCharacter
#define CBaseGrenade C_BaseGrenade
#endif

struct CTraceResult;
class CTakeDamageInfo;

// What a grenade's detonation and touch traces stop at: solid, moveable,
// window, grate, monster and debris.
#define GRENADE_DETONATE_MASK 0x0600400Bu
// Damage kind of the detonation.
#define GRENADE_DAMAGE_BLAST 0x40

#ifdef CLIENT_DLL
class CBaseGrenade : public CBaseCombatCharacter
#else
class CBaseGrenade : public CBaseCombatCharacter, public CDefaultPlayerPickupVPhysics
#endif
{
public:
	typedef CBaseCombatCharacter BaseClass;
#ifdef CLIENT_DLL
	// Radius 100, not live, no thrower, simulated every tick.
	C_BaseGrenade();

	const char *GetDeclaredClassName() override { return "CBaseGrenade"; }
	const char *GetNetworkClassName() override { return "C_BaseGrenade"; }
	CClientClassRecord *GetNetworkClass() override;
	DECLARE_PREDICTION_DESC()
	// "DT_BaseGrenade".
	static ReceivePropTable *GetReceiveTable();
	// The entity's assets and "BaseGrenade.Explode".
	void PrecacheAssets() override;
#else
	DECLARE_DATADESC();

	// Radius 100, not live, no thrower, simulated every tick.
	CBaseGrenade();

	const char *GetDeclaredClassName() override { return "CBaseGrenade"; }
	const char *GetNetworkClassName() override { return "CBaseGrenade"; }
	CServerClassRecord *GetNetworkClass() override;
	// The character's assets and "BaseGrenade.Explode".
	void PrecacheAssets() override;
	// The inherited flags with 0x210 added.
	int GetCapabilityFlags() override;
	// Detonates.
	void HandleKilled(const CTakeDamageInfo &info) override;
	int GetBloodKind() override { return -1; }
	// A toggle use by a player is a pick-up, which this game does not do;
	// anything else goes to the base.
	void ReceiveUse(CBaseEntity *activator, CBaseEntity *caller, int useType, float value) override;
	float GetDamageAmount() override { return m_flDamage; }
	void SetDamageAmount(float amount) override;
	// The flags and velocity are in the grenade's own table.
	void EntityFlagsChangedAt(const void *field) override { NoteNetworkVarChanged(field); }
#endif

	// Operations the class introduces, in slot order.
#ifdef CLIENT_DLL
	// The explosion is the server's.
	virtual void Explode(CTraceResult *trace, int damageType) {}
	// Traces from 8 units above to 24 below the origin and explodes there;
	// the screen shake it asks for does nothing on the client.
	virtual void Detonate();
#else
	// Hides the grenade and blows it up where the trace ends (see the .cpp).
	virtual void Explode(CTraceResult *trace, int damageType);
	// Traces from 8 units above to 24 below the origin and explodes there,
	// then shakes the screens unless ShakeAmplitude is 0.
	virtual void Detonate();
#endif
	virtual void BlastForce(Vector &out) { out.Init(); }
	virtual void PlayBounceSound();
#ifdef CLIENT_DLL
	virtual void OnKilled(const CTakeDamageInfo &info) { Detonate(); }
#endif
	virtual float ShakeAmplitude() { return 25.0f; }
	virtual float ShakeRadius() { return 750.0f; }
#ifdef CLIENT_DLL
	virtual float GetDamageAmount() { return m_flDamage; }
	virtual float DamageRadius() { return m_DmgRadius; }
	virtual void SetDamageAmount(float amount) { m_flDamage = amount; }
	virtual void SetDamageRadius(float radius) { m_DmgRadius = radius; }
	// Hooks the client's grenades may fill; empty here.
	virtual void ClientHookA(int argument) {}
	virtual void ClientHookB() {}
	virtual void ClientHookC(int argument) {}
	virtual void ClientHookD() {}
#else
	virtual float DamageRadius() { return m_DmgRadius; }
	virtual void SetDamageRadius(float radius);
#endif

	// The thrower as a combat character; else the owner entity as one; else
	// none.
	CBaseCombatCharacter *ThrowerCharacter();
	void SetThrower(CBaseEntity *thrower);
#ifdef CLIENT_DLL
	C_BaseEntity *Thrower() const { return ResolveClientHandle(m_hThrower); }
#else
	CBaseEntity *Thrower() const { return m_hThrower.Get(); }

	// Removes the grenade when it left the world (see InsideWorldBounds);
	// whether it did.
	bool RemovedOutsideWorld();

	// Think, touch and use functions.
	void Smoke();
	void BounceTouch(CBaseEntity *other);
	void SlideTouch(CBaseEntity *other);
	void ExplodeTouch(CBaseEntity *other);
	void DetonateUse(CBaseEntity *activator, CBaseEntity *caller, int useType, float value);
	void DangerSoundThink();
	void PreDetonate();
	void TumbleThink();
#endif

	// Fields, in declaration order.
	bool m_bHasWarnedAI = false;
	bool m_bIsLive = false;
	float m_DmgRadius = 100.0f;
	float m_flDetonateTime = 0.0f;
	float m_flWarnAITime = 0.0f;
	float m_flDamage = 0.0f;
	string_t m_iszBounceSound = nullptr;
#ifdef CLIENT_DLL
	CBaseHandle m_hThrower;
#else
	CHandle<CBaseEntity> m_hThrower;
#endif
};
