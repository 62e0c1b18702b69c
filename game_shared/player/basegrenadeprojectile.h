// The flying grenades of the game: CBaseGrenadeProjectile (flight under
// gravity with the game's bounce, a fuse, a danger sound for the AI
// listeners) and its two hand-grenade projectiles, the fragmentation grenade
// ("grenade_projectile") and the smoke grenade ("smokegrenade_projectile").
// Every projectile, the detpack included, goes to the clients as
// "CBaseGrenadeProjectile" with "DT_BaseGrenadeProjectile" (the grenade
// table and the throw velocity); the clients tell them apart by model.
//
// A frag grenade explodes at its fuse wherever it is (135 damage over 270
// units); a smoke grenade waits past its fuse until it has nearly stopped,
// then leaves two smoke clouds and stays in the world, spent, not solid and
// without a think.
//
// Compiled into both libraries: the client's projectile
// (C_BaseGrenadeProjectile, receiving "DT_BaseGrenadeProjectile") only
// shows the flight. It is drawn moving along its throw velocity from its
// first update, and another player's grenade stays hidden for its first
// half second while that player's throw animation still plays (the
// grenade in the thrower's hand shows it).
#pragma once

#include "sharedweapon.h"

#ifdef CLIENT_DLL
class C_BaseGrenadeProjectile : public C_BaseGrenade
{
public:
	typedef C_BaseGrenade BaseClass;

	const char *GetDeclaredClassName() override { return "CBaseGrenadeProjectile"; }
	const char *GetNetworkClassName() override { return "C_BaseGrenadeProjectile"; }
	CClientClassRecord *GetNetworkClass() override;
	DECLARE_PREDICTION_DESC()
	// "DT_BaseGrenadeProjectile".
	static ReceivePropTable *GetReceiveTable();

	// Notes the spawn time (the base spawn is not run).
	void SpawnEntity() override;
	// Nothing while another player's throw still shows the grenade in hand
	// (see the file's comment); else the animated model.
	int DrawModelNow(int flags) override;
	// On the first update, the origin's history starts one second back along
	// the throw velocity.
	void PostDataUpdate(int updateType) override;

	Vector m_vInitialVelocity{0.0f, 0.0f, 0.0f};
	// Client only: when this client spawned the projectile.
	float m_flSpawnTime = 0.0f;
};
#else
class CBaseGrenadeProjectile : public CBaseGrenade
{
public:
	typedef CBaseGrenade BaseClass;
	DECLARE_DATADESC();

	const char *GetDeclaredClassName() override { return "CBaseGrenadeProjectile"; }
	const char *GetNetworkClassName() override { return "CBaseGrenadeProjectile"; }
	CServerClassRecord *GetNetworkClass() override;
	// The shared spawn, after each projectile set its model: sight not
	// blocked, not standable, flying under gravity with the custom bounce,
	// a 2-unit box.
	void SpawnEntity() override;
	// The bounce: see the .cpp.
	void ResolveFlyCollision(CTraceResult &trace, Vector &velocity) override;
	// "Grenade.Bounce".
	void PlayBounceSound() override;
	// No screen shake follows a projectile's detonation.
	float ShakeAmplitude() override { return 0.0f; }

	// The flight think, every 0.2 s: removed outside the world, detonated
	// after the fuse, else a danger sound ahead of it; halved in water.
	virtual void DangerSoundThink();
	void SetDetonateDelay(float seconds);
	void SetInitialVelocity(const Vector &velocity);

	Vector m_vInitialVelocity{0.0f, 0.0f, 0.0f};

protected:
	// The set-up every projectile shares after its creation: the velocity
	// (also as the initial velocity), thrower, motion constants, damage,
	// team, spin, and the flight think from now.
	void Launch(const Vector &velocity, const QAngle &angularImpulse, CBaseCombatCharacter *thrower, float gravity,
		float damage, float radius);
};

DECLARE_SEND_TABLE(DT_BaseGrenadeProjectile)

class CGrenadeProjectile : public CBaseGrenadeProjectile
{
public:
	typedef CBaseGrenadeProjectile BaseClass;

	const char *GetDeclaredClassName() override { return "CGrenadeProjectile"; }
	void SpawnEntity() override;
	void PrecacheAssets() override;

	// A live frag grenade with a 2 s fuse; none when it cannot be made.
	static CGrenadeProjectile *Create(const Vector &origin, const QAngle &angles, const Vector &velocity,
		const QAngle &angularImpulse, CBaseCombatCharacter *thrower);
};

class CSmokeGrenadeProjectile : public CBaseGrenadeProjectile
{
public:
	typedef CBaseGrenadeProjectile BaseClass;

	const char *GetDeclaredClassName() override { return "CSmokeGrenadeProjectile"; }
	void SpawnEntity() override;
	void PrecacheAssets() override;
	// The smoke burst (see the .cpp); no damage.
	void Explode(CTraceResult *trace, int damageType) override;
	// Removed outside the world; goes off once past the fuse and slower
	// than 0.5; halved in water. No danger sound.
	void DangerSoundThink() override;

	static CSmokeGrenadeProjectile *Create(const Vector &origin, const QAngle &angles, const Vector &velocity,
		const QAngle &angularImpulse, CBaseCombatCharacter *thrower);
};

// Per-class constants of the two hand grenades.
#define FRAG_GRENADE_DAMAGE 135.0f
#define FRAG_GRENADE_RADIUS 270.0f
#define HAND_GRENADE_FUSE 2.0f
#define HAND_GRENADE_GRAVITY 0.4f
#define GRENADE_PROJECTILE_FRICTION 0.2f
#define GRENADE_PROJECTILE_ELASTICITY 0.45f
#endif
