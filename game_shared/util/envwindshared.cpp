#include "game_shared/util/envwindshared.h"

#include <cmath>
#include <cstdint>

#include "tier1/matrix3x4.h"

namespace
{
constexpr float kVariationInterval = 0.1f;
constexpr float kRiseRate = 150.0f;
constexpr float kFallRate = 15.0f;
constexpr float kThinkAhead = 0.01f;
// The tick a phase lasts at least, when the globals give none.
constexpr float kDefaultTick = 0.015f;

Vector s_vecWindVelocity(0.0f, 0.0f, 0.0f);

// A time moved on by the seconds, at least to the next float above it: a
// late time to which a float can no longer add the seconds still moves.
float Advance(float time, float seconds)
{
	const float next = time + seconds;
	return next > time ? next : std::nextafter(time, INFINITY);
}

int ClampedInt(int64_t value)
{
	if (value > INT32_MAX)
		return INT32_MAX;
	if (value < INT32_MIN)
		return INT32_MIN;
	return static_cast<int>(value);
}
} // namespace

CEnvWindShared::CEnvWindShared() = default;

float CEnvWindShared::PhaseLength(float seconds)
{
	float tick = gpGlobals ? gpGlobals->m_flIntervalPerTick : kDefaultTick;
	if (!(tick > 0.0f))
		tick = kDefaultTick;
	return seconds >= tick ? seconds : tick;
}

int CEnvWindShared::WrapDirection(int direction, int change)
{
	// The 16-bit angle form: degrees x 65536/360 (single precision),
	// truncated, masked to 16 bits, back to degrees and truncated again.
	const int64_t sum = static_cast<int64_t>(direction) + change;
	const float units = static_cast<float>(sum) * 182.04444885253906f;
	const int64_t whole = std::fabs(units) < 9.0e18f ? static_cast<int64_t>(units) : 0;
	return static_cast<int>(static_cast<float>(whole & 0xFFFF) * 0.0054931640625f);
}

void CEnvWindShared::Init(int entityIndex, int seed, float time, int initialDirection, float initialSpeed)
{
	m_iOwnerEntIndex = entityIndex;
	m_flDirVariation = 1.0f;
	m_flSpeedVariation = 1.0f;
	m_flNextVariationTime = time;
	m_flSimulatedTime = time;
	m_flPhaseEndTime = time;
	StoreNetworked(m_flStartTime, time);
	StoreNetworked(m_iWindSeed, seed);
	m_GustStream.SetSeed(seed);
	m_VariationStream.SetSeed(seed);
	StoreNetworked(m_iInitialWindDir, initialDirection);
	m_iWindDir = initialDirection;
	StoreNetworked(m_flInitialWindSpeed, initialSpeed);
	m_flWindSpeed = initialSpeed;
	m_flTargetWindSpeed = initialSpeed;
	m_bInGust = true;
}

void CEnvWindShared::StepVariation(float t)
{
	for (int steps = 0; t >= m_flNextVariationTime && steps < kMaxStepsPerCall; ++steps)
	{
		m_flDirVariation = m_VariationStream.RandomFloat(-10.0f, 10.0f);
		m_flSpeedVariation = 1.0f + m_VariationStream.RandomFloat(-0.2f, 0.2f);
		m_flNextVariationTime = Advance(m_flNextVariationTime, kVariationInterval);
	}
}

void CEnvWindShared::SwitchPhase()
{
	if (m_bInGust)
	{
		m_flTargetWindSpeed = static_cast<float>(m_GustStream.RandomInt(m_iMinWind, m_iMaxWind));
		m_bInGust = false;
		const float calm = m_flMinGustDelay + m_GustStream.RandomFloat(0.0f, m_flMaxGustDelay);
		m_flPhaseEndTime = Advance(m_flPhaseEndTime, PhaseLength(calm));
#ifdef GAME_DLL
		m_OnGustEnd.FireWithoutValue(nullptr, nullptr);
#endif
		return;
	}
	m_flTargetWindSpeed = static_cast<float>(m_GustStream.RandomInt(m_iMinGust, m_iMaxGust));
	const int reach = ClampedInt(m_iGustDirChange < 0 ? -static_cast<int64_t>(m_iGustDirChange) : m_iGustDirChange);
	const int change = m_GustStream.RandomInt(-reach, reach);
	m_iWindDir = WrapDirection(m_iWindDir, change);
	m_bInGust = true;
#ifdef GAME_DLL
	m_OnGustStart.FireWithoutValue(nullptr, nullptr);
#endif
	m_flPhaseEndTime = Advance(m_flPhaseEndTime, PhaseLength(m_flGustDuration));
}

void CEnvWindShared::StepPhases(float t)
{
	for (int steps = 0; steps < kMaxStepsPerCall; ++steps)
	{
		const float elapsed = t - m_flSimulatedTime;
		const float remaining = m_flPhaseEndTime - m_flSimulatedTime;
		const bool switchDue = elapsed > remaining;
		const float dt = switchDue ? remaining : elapsed;

		if (m_flTargetWindSpeed > m_flWindSpeed)
		{
			m_flWindSpeed += dt * kRiseRate;
			if (m_flWindSpeed > m_flTargetWindSpeed)
				m_flWindSpeed = m_flTargetWindSpeed;
		}
		else if (m_flTargetWindSpeed < m_flWindSpeed)
		{
			m_flWindSpeed -= dt * kFallRate;
			if (m_flWindSpeed < m_flTargetWindSpeed)
				m_flWindSpeed = m_flTargetWindSpeed;
		}

		if (!switchDue)
		{
			m_flSimulatedTime = t;
			return;
		}
		m_flSimulatedTime = m_flPhaseEndTime;
		SwitchPhase();
	}
}

float CEnvWindShared::WindThink(float t)
{
	StepVariation(t);
	StepPhases(t);

	Vector forward;
	AnglesToForward(QAngle(0.0f, static_cast<float>(m_iWindDir) + m_flDirVariation, 0.0f), forward);
	s_vecWindVelocity = forward * (m_flSpeedVariation * m_flWindSpeed);

	const float now = gpGlobals ? gpGlobals->m_flCurTime : t;
	return t + kThinkAhead - now;
}

void GetWindVelocity(float, Vector *velocity)
{
	if (velocity)
		*velocity = s_vecWindVelocity;
}

void ResetWindVelocity()
{
	s_vecWindVelocity.Init(0.0f, 0.0f, 0.0f);
}
