// C_BaseGrenade ("CBaseGrenade", classname "grenade"): the client base of
// thrown and launched explosives. It receives its damage, radius, thrower,
// velocity and flags ("DT_BaseGrenade" over the combat character's table),
// can be predicted, precaches its explosion sound and carries the shared
// detonation steps (the explosion itself is the server's: empty here).
//
// Received values are stored as they come; the thrower resolves through the
// entity list like any handle.
#pragma once

#include "client/animation/basecombatcharacter.h"

struct CTraceResult;
class CTakeDamageInfo;

// What a grenade's detonation trace stops at: solid, moveable, window,
// grate, monster and debris.
#define GRENADE_DETONATE_MASK 0x0600400Bu
// Damage kind of the detonation.
#define GRENADE_DAMAGE_BLAST 0x40

class C_BaseGrenade : public C_BaseCombatCharacter
{
public:
	typedef C_BaseCombatCharacter BaseClass;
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

	// Operations the class introduces, in slot order.
	// The explosion is the server's.
	virtual void Explode(CTraceResult *trace, int damageType) {}
	// Traces from 8 units above to 24 below the origin and explodes there;
	// the screen shake it asks for does nothing on the client.
	virtual void Detonate();
	virtual void BlastForce(Vector &out) { out.Init(); }
	virtual void PlayBounceSound();
	virtual void OnKilled(const CTakeDamageInfo &info) { Detonate(); }
	virtual float ShakeAmplitude() { return 25.0f; }
	virtual float ShakeRadius() { return 750.0f; }
	virtual float GetDamageAmount() { return m_flDamage; }
	virtual float DamageRadius() { return m_DmgRadius; }
	virtual void SetDamageAmount(float amount) { m_flDamage = amount; }
	virtual void SetDamageRadius(float radius) { m_DmgRadius = radius; }

	// The thrower as a combat character; else the owner entity as one; else
	// none.
	C_BaseCombatCharacter *ThrowerCharacter();
	void SetThrower(C_BaseEntity *thrower);
	C_BaseEntity *Thrower() const { return ResolveClientHandle(m_hThrower); }

	// Fields, in declaration order.
	bool m_bHasWarnedAI = false;
	bool m_bIsLive = false;
	float m_DmgRadius = 100.0f;
	float m_flDetonateTime = 0.0f;
	float m_flWarnAITime = 0.0f;
	float m_flDamage = 0.0f;
	string_t m_iszBounceSound = nullptr;
	CBaseHandle m_hThrower;
};
