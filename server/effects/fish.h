// Fish and fish pools: a func_fish_pool (CFishPool) creates "fish_count"
// fish (CFish) at its origin, of its "model", that swim in a flat circle of
// "max_range" units (1..255) around it: each keeps a heading and a speed,
// wanders, turns from walls with two look-ahead traces, flocks loosely with
// the fish it can see (a visibility pass every 0.5 s among the living
// fish), and panics (swims faster for a while) when a player touches it or
// when gunfire, footsteps (within 75 units) or explosions (within 500) come
// near. A killed fish drifts to a stop. "fish_dormant" 1 freezes every fish.
//
// The pool and each fish's visible list hold fish by handle: a fish a map
// removes is skipped from then on. A pool whose count the entity table cannot
// hold stops at the first fish it cannot create, with the warning
// "func_fish_pool %s made %d of its %d fish: no more entities could be
// created\n".
//
// Network table "DT_CFish" (the fish's own, no base): m_poolOrigin
// (coordinates), m_angle (7 bits, 0..360, wrapped into a turn), m_x, m_y
// (7 bits, -255..255), m_z (a coordinate), m_nModelIndex (11 bits),
// m_lifeState (8 bits), m_waterLevel (raw).
#pragma once

#include "engine/igameevents.h"
#include "server/animation/baseanimating.h"
#include "server/core/net/sendtable.h"
#include "tier1/convar.h"
#include "tier1/utlvector.h"

class CFishPool;

extern ConVar fish_dormant;

// A countdown: started with a duration, elapsed once the time has passed its
// end; never started (end -1) counts as elapsed.
struct FishTimer
{
	void Start(float now, float seconds)
	{
		m_flDuration = seconds;
		m_flEndTime = now + seconds;
	}
	bool HasElapsed(float now) const { return now > m_flEndTime; }
	float Remaining(float now) const { return m_flEndTime - now; }

	float m_flDuration = 0.0f;
	float m_flEndTime = -1.0f;
};

// Fish are not saved: the class's description adds nothing to its base's.
class CFish : public CBaseAnimating
{
public:
	typedef CBaseAnimating BaseClass;
	DECLARE_DATADESC();

	// Look-ahead traces and the visibility pass: solid, window, grate,
	// movable, monster clip and creature contents.
	static constexpr unsigned int kFishTraceMask = 0x201400B;

	const char *GetDeclaredClassName() override { return "CFish"; }
	const char *GetNetworkClassName() override { return "CFish"; }
	CServerClassRecord *GetNetworkClass() override;
	void SpawnEntity() override;
	void PrecacheAssets() override;
	void HandleTouch(CBaseEntity *other) override;
	void HandleKilled(const CTakeDamageInfo &info) override;

	void AttachToPool(CFishPool *pool, int index);
	void Panic();
	void SimulateSwim(float seconds);
	void SteerToward(CFish *other, float weight);
	// How near a wall ahead is, 0 (clear) .. 1; turns the fish away.
	float AvoidObstacles();
	bool IsAlive() const { return m_lifeState == 0; }
	CFishPool *Pool() const;

	Vector m_poolOrigin;
	float m_angle = 0.0f;
	float m_x = 0.0f;
	float m_y = 0.0f;
	float m_z = 0.0f;
	float m_waterLevel = 0.0f;

	CHandle<CBaseEntity> m_poolEntity;
	int m_fishIndex = 0;
	float m_turnRate = 0.0f;
	Vector m_heading;
	Vector m_side;
	float m_currentSpeed = 0.0f;
	float m_targetSpeed = 0.0f;
	float m_cruiseSpeed = 0.0f;
	float m_fleeSpeed = 0.0f;
	float m_lookAhead = 0.0f;
	bool m_prefersClockwise = false;
	CUtlVector<CHandle<CFish>> m_visibleFish;
	FishTimer m_turnSwitchTimer;
	FishTimer m_wanderTimer;
	FishTimer m_swimTimer;
	FishTimer m_fleeTimer;
	FishTimer m_flockDelayTimer;
};

class CFishPool : public CBaseEntity, public IGameEventListener2
{
public:
	typedef CBaseEntity BaseClass;
	DECLARE_DATADESC();

	static constexpr float kUpdateInterval = 0.1f;
	static constexpr float kFootstepReach = 75.0f;
	static constexpr float kNoiseReach = 500.0f;

	CFishPool();
	~CFishPool() override;

	const char *GetDeclaredClassName() override { return "CFishPool"; }
	bool ApplyKeyValue(const char *key, const char *value) override;
	void SpawnEntity() override;
	void FireGameEvent(IGameEvent *event) override;

	void Update();
	// Which living fish see each other (a clear line between them).
	void UpdateVisibility();

	int32 m_fishCount = 0;
	float m_maxRange = 255.0f;
	float m_waterSurface = 0.0f;
	bool m_dormantApplied = false;
	CUtlVector<CHandle<CFish>> m_fishList;
	float m_visCheckInterval = 0.5f;
	float m_nextVisCheck = 0.0f;
};

DECLARE_SEND_TABLE(DT_CFish)
