// CBaseGrenade: the server entity of a thrown or placed explosive (classname
// "grenade", network class "CBaseGrenade" with "DT_BaseGrenade"). It carries
// its blast damage and radius, its thrower and a fuse time, offers the touch,
// think and use behaviours subclasses pick (bounce, slide, explode on touch,
// tumble with a fuse, warn the AI listeners, detonate on use), and explodes
// with an explosion temp entity, radius damage, a scorch decal, a sound, an
// AI sound and an optional screen shake.
//
// After Explode the grenade is invisible, not solid, motionless and removed
// at its next think. Killing a grenade detonates it.
//
// m_flWarnAITime and m_iszBounceSound are saved but neither read nor
// written here: the bounce sound is fixed ("ItemSoda.Bounce" unless a
// subclass plays its own).
#pragma once

#include "server/player/basecombatcharacter.h"
#include "server/player/playerpickup.h"

struct CTraceResult;

// What a grenade's detonation and touch traces stop at: solid, moveable,
// window, grate, monster and debris.
#define GRENADE_DETONATE_MASK 0x0600400Bu
// The contents the explosion counts as water (it then draws the underwater
// sprite, and smoke becomes bubbles).
#define GRENADE_WATER_CONTENTS 0x4030
// Damage kinds of the grenade.
#define GRENADE_DAMAGE_BLAST 0x40
#define GRENADE_DAMAGE_CLUB 0x80
// The material kind an explosion in mid-air reports ('C', concrete).
#define GRENADE_AIR_MATERIAL 67

class CBaseGrenade : public CBaseCombatCharacter, public CDefaultPlayerPickupVPhysics
{
public:
	typedef CBaseCombatCharacter BaseClass;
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

	// Operations the class introduces, in slot order.
	// Hides the grenade and blows it up where the trace ends (see the .cpp).
	virtual void Explode(CTraceResult *trace, int damageType);
	// Traces from 8 units above to 24 below the origin and explodes there,
	// then shakes the screens unless ShakeAmplitude is 0.
	virtual void Detonate();
	virtual void BlastForce(Vector &out) { out.Init(); }
	virtual void PlayBounceSound();
	virtual float ShakeAmplitude() { return 25.0f; }
	virtual float ShakeRadius() { return 750.0f; }
	virtual float DamageRadius() { return m_DmgRadius; }
	virtual void SetDamageRadius(float radius);

	// The thrower as a combat character; else the owner entity as one; else
	// none.
	CBaseCombatCharacter *ThrowerCharacter();
	void SetThrower(CBaseEntity *thrower);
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

	// Fields, in the order of the description.
	bool m_bHasWarnedAI = false;
	bool m_bIsLive = false;
	float m_DmgRadius = 100.0f;
	float m_flDetonateTime = 0.0f;
	float m_flWarnAITime = 0.0f;
	float m_flDamage = 0.0f;
	string_t m_iszBounceSound = nullptr;
	CHandle<CBaseEntity> m_hThrower;
};

DECLARE_SEND_TABLE(DT_BaseGrenade)

// The playback rate a bounce at that speed sets: speed x 0.005, above 1
// taken as 1 and below 0.5 as 0.
float GrenadeBouncePlaybackRate(float speed);
