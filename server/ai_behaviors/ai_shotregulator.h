// The pacing of an NPC's fire: bursts of shots with short gaps between them
// and rests between the bursts.
//
// The regulator is either in a burst (the next shot after a gap drawn from
// the burst-interval range) or resting (the next shot after a rest drawn from
// the rest range, m_bInRestInterval set). NoteShotFired counts a burst down
// and moves from its last shot into a rest with a fresh burst size;
// DisableShooting holds fire until EnableShooting or any new burst. Random
// draws come from the library's uniform stream (integers inclusive at both
// ends). Times are game times; -1 for the next shot means "now".
//
// The NPC copies its weapon's settings in (the weapon's fire interval as
// both ends of the burst gap, its burst sizes and rest range) and starts a
// burst at once when its weapon changes.
#pragma once

#include "game_shared/save/datadesc.h"
#include "tier0/platform.h"

class CAI_ShotRegulator
{
public:
	DECLARE_DATADESC_MAP()

	CAI_ShotRegulator();

	void SetBurstShotRange(int16 minShots, int16 maxShots);
	void BurstShotRange(int16 *minShots, int16 *maxShots) const;
	void SetRestInterval(float minRest, float maxRest);
	void RestInterval(float *minRest, float *maxRest) const;
	void SetBurstInterval(float minGap, float maxGap);
	void BurstInterval(float *minGap, float *maxGap) const;
	// Both ranges, then a new burst after a rest.
	void Configure(int16 minShots, int16 maxShots, float minRest, float maxRest);

	// Enables shooting and draws a burst size; with shootNow the next shot
	// may come now, else after a rest.
	void StartNewBurst(bool shootNow = false);
	// Not disabled and the next shot time has come.
	bool MayShoot() const;
	// While resting: disabled, or before the next shot time. Never while in
	// a burst.
	bool MustHoldFire() const;
	// One shot: the burst counts down; its last shot starts a rest.
	void NoteShotFired();

	float NextShotTime() const { return m_flNextShotTime; }
	// Raises the next shot time to the time (never lowers it).
	void DelayNextShot(float time);
	// Sets the next shot time (the move-and-shoot overlay's delays).
	void SetNextShotTime(float time) { m_flNextShotTime = time; }
	int16 ShotsLeftInBurst() const { return m_nBurstShotsRemaining; }
	void SetShotsLeftInBurst(int16 count) { m_nBurstShotsRemaining = count; }
	bool IsInRestInterval() const { return m_bInRestInterval; }
	void EnableShooting() { m_bDisabled = false; }
	void DisableShooting() { m_bDisabled = true; }
	bool IsShootingDisabled() const { return m_bDisabled; }

	float m_flNextShotTime;
	bool m_bInRestInterval;
	int16 m_nBurstShotsRemaining;
	int16 m_nMinBurstShots;
	int16 m_nMaxBurstShots;
	float m_flMinRestInterval;
	float m_flMaxRestInterval;
	float m_flMinBurstInterval;
	float m_flMaxBurstInterval;
	bool m_bDisabled;
};
