/*
 * Decides when the next shot may come from one game time and a count of shots left in the burst.
 * The setters only store ranges; new values take effect at the next draw, in StartNewBurst or
 * NoteShotFired. A caller asks MayShoot, fires, then reports the shot through NoteShotFired, which
 * moves the time on; without that report MayShoot keeps answering true.
 */
#include "server/ai_behaviors/ai_shotregulator.h"

#include "game_shared/util/gametime.h"
#include "server/core/engineinterfaces.h"
#include "vstdlib/random.h"

namespace
{
} // namespace

BEGIN_SIMPLE_DATADESC(CAI_ShotRegulator)
	DEFINE_FIELD(m_flNextShotTime, FIELD_TIME),
	DEFINE_FIELD(m_bInRestInterval, FIELD_BOOLEAN),
	DEFINE_FIELD(m_nBurstShotsRemaining, FIELD_SHORT),
	DEFINE_FIELD(m_nMinBurstShots, FIELD_SHORT),
	DEFINE_FIELD(m_nMaxBurstShots, FIELD_SHORT),
	DEFINE_FIELD(m_flMinRestInterval, FIELD_FLOAT),
	DEFINE_FIELD(m_flMaxRestInterval, FIELD_FLOAT),
	DEFINE_FIELD(m_flMinBurstInterval, FIELD_FLOAT),
	DEFINE_FIELD(m_flMaxBurstInterval, FIELD_FLOAT),
	DEFINE_FIELD(m_bDisabled, FIELD_BOOLEAN),
END_DATADESC()

CAI_ShotRegulator::CAI_ShotRegulator()
	: m_flNextShotTime(-1.0f), m_bInRestInterval(false), m_nBurstShotsRemaining(1), m_nMinBurstShots(1),
	  m_nMaxBurstShots(1), m_flMinRestInterval(0.0f), m_flMaxRestInterval(0.0f), m_flMinBurstInterval(0.0f),
	  m_flMaxBurstInterval(0.0f), m_bDisabled(false)
{
}

void CAI_ShotRegulator::SetBurstShotRange(int16 minShots, int16 maxShots)
{
	m_nMinBurstShots = minShots;
	m_nMaxBurstShots = maxShots;
}

void CAI_ShotRegulator::BurstShotRange(int16 *minShots, int16 *maxShots) const
{
	*minShots = m_nMinBurstShots;
	*maxShots = m_nMaxBurstShots;
}

void CAI_ShotRegulator::SetRestInterval(float minRest, float maxRest)
{
	m_flMinRestInterval = minRest;
	m_flMaxRestInterval = maxRest;
}

void CAI_ShotRegulator::RestInterval(float *minRest, float *maxRest) const
{
	*minRest = m_flMinRestInterval;
	*maxRest = m_flMaxRestInterval;
}

void CAI_ShotRegulator::SetBurstInterval(float minGap, float maxGap)
{
	m_flMinBurstInterval = minGap;
	m_flMaxBurstInterval = maxGap;
}

void CAI_ShotRegulator::BurstInterval(float *minGap, float *maxGap) const
{
	*minGap = m_flMinBurstInterval;
	*maxGap = m_flMaxBurstInterval;
}

void CAI_ShotRegulator::Configure(int16 minShots, int16 maxShots, float minRest, float maxRest)
{
	// Both ranges must be stored before StartNewBurst draws the burst size and the rest from them.
	SetBurstShotRange(minShots, maxShots);
	SetRestInterval(minRest, maxRest);
	StartNewBurst(false);
}

void CAI_ShotRegulator::StartNewBurst(bool shootNow)
{
	m_bDisabled = false;
	m_nBurstShotsRemaining = static_cast<int16>(RandomInt(m_nMinBurstShots, m_nMaxBurstShots));
	if (shootNow)
	{
		m_flNextShotTime = Now();
		m_bInRestInterval = false;
	}
	else
	{
		m_flNextShotTime = Now() + RandomFloat(m_flMinRestInterval, m_flMaxRestInterval);
		m_bInRestInterval = true;
	}
}

bool CAI_ShotRegulator::MayShoot() const
{
	return !m_bDisabled && Now() >= m_flNextShotTime;
}

bool CAI_ShotRegulator::MustHoldFire() const
{
	// The flag stays set after the rest has run out, until a shot is noted or a burst starts at
	// once, so the time is compared as well.
	if (!m_bInRestInterval)
		return false;
	return m_bDisabled || Now() < m_flNextShotTime;
}

void CAI_ShotRegulator::NoteShotFired()
{
	m_nBurstShotsRemaining = static_cast<int16>(m_nBurstShotsRemaining - 1);
	if (m_nBurstShotsRemaining == 0)
	{
		StartNewBurst(false);
		return;
	}
	m_bInRestInterval = false;
	// The gap is added to the planned time, not to now, so small delays do not add up: planned
	// 10.0, fired at 10.02, gap 0.1 gives 10.1. Fired at 10.5 instead, 10.1 is already past and is
	// raised to 10.5, so missed shots are not made up in a rush.
	m_flNextShotTime += RandomFloat(m_flMinBurstInterval, m_flMaxBurstInterval);
	if (m_flNextShotTime < Now())
		m_flNextShotTime = Now();
}

void CAI_ShotRegulator::DelayNextShot(float time)
{
	if (time > m_flNextShotTime)
		m_flNextShotTime = time;
}
