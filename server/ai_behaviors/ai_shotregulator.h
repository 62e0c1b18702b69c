// The pacing of an NPC's fire: bursts of shots with rests between them.
// So far idle: it never asks to hold fire; the next-shot time can only be
// pushed later (a holster or draw gesture does that). Burst sizes, shot
// intervals and rests come with the NPC's weapons.
#pragma once

#include "game_shared/simtimer.h"

class CAI_ShotRegulator
{
public:
	// Whether the NPC must hold its fire now.
	bool MustHoldFire() const { return false; }
	// Starts a new burst (immediately: the next shot may come now).
	void StartNewBurst(bool immediately = false) {}
	// No shot before the time (never earlier than already set).
	void ExtendNextShotTime(float time) { m_NextShotTime.ExtendTo(time); }
	float NextShotTime() const { return m_NextShotTime.NextTime(); }

private:
	CSimpleSimTimer m_NextShotTime;
};
