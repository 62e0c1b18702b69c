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

// WrapDirection's float steps, exactly as written there.
constexpr int WrapByFloats(int64_t sum)
{
	const float units = static_cast<float>(sum) * 182.04444885253906f;
	const int64_t whole = (units < 9.0e18f && units > -9.0e18f) ? static_cast<int64_t>(units) : 0;
	return static_cast<int>(static_cast<float>(whole & 0xFFFF) * 0.0054931640625f);
}

// The wrapped direction of every sum a direction (0..359 once a gust has
// turned it) and a change of up to some 700 degrees give, worked out once
// when the library is compiled: a gust looks its direction up rather than
// waiting on the float steps.
constexpr int kWrapTableHalf = 1024;
struct WrapTable
{
	short directions[2 * kWrapTableHalf] = {};
	constexpr WrapTable()
	{
		for (int i = 0; i < 2 * kWrapTableHalf; ++i)
			directions[i] = static_cast<short>(WrapByFloats(i - kWrapTableHalf));
	}
};
constexpr WrapTable kWrapTable;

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
	return PhaseLength(seconds, Tick());
}

float CEnvWindShared::Tick()
{
	const float tick = gpGlobals ? gpGlobals->m_flIntervalPerTick : kDefaultTick;
	return tick > 0.0f ? tick : kDefaultTick;
}

int CEnvWindShared::WrapDirection(int direction, int change)
{
	// The 16-bit angle form: degrees x 65536/360 (single precision),
	// truncated, masked to 16 bits, back to degrees and truncated again.
	const int64_t sum = static_cast<int64_t>(direction) + change;
	if (sum >= -kWrapTableHalf && sum < kWrapTableHalf)
		return kWrapTable.directions[sum + kWrapTableHalf];
	return WrapByFloats(sum);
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
	float next = m_flNextVariationTime;
	for (int steps = 0; t >= next && steps < kMaxStepsPerCall; ++steps)
	{
		m_flDirVariation = m_VariationStream.RandomFloat(-10.0f, 10.0f);
		m_flSpeedVariation = 1.0f + m_VariationStream.RandomFloat(-0.2f, 0.2f);
		next = Advance(next, kVariationInterval);
	}
	m_flNextVariationTime = next;
}

void CEnvWindShared::StepPhases(float t)
{
	// A long catch-up steps many phases in one call: the model's state is
	// stepped in locals and stored once at the end.
	const float tick = Tick();
	float simulated = m_flSimulatedTime;
	float phaseEnd = m_flPhaseEndTime;
	float speed = m_flWindSpeed;
	float target = m_flTargetWindSpeed;
	bool inGust = m_bInGust;
	int direction = m_iWindDir;
	const int minWind = m_iMinWind, maxWind = m_iMaxWind;
	const int minGust = m_iMinGust, maxGust = m_iMaxGust;
	const int reach = ClampedInt(m_iGustDirChange < 0 ? -static_cast<int64_t>(m_iGustDirChange) : m_iGustDirChange);
	const float calmDelay = m_flMinGustDelay, calmSpread = m_flMaxGustDelay;
	const float gustLength = PhaseLength(m_flGustDuration, tick);
	for (int steps = 0; steps < kMaxStepsPerCall; ++steps)
	{
		const float elapsed = t - simulated;
		const float remaining = phaseEnd - simulated;
		const bool switchDue = elapsed > remaining;
		const float dt = switchDue ? remaining : elapsed;

		if (target > speed)
		{
			speed += dt * kRiseRate;
			if (speed > target)
				speed = target;
		}
		else if (target < speed)
		{
			speed -= dt * kFallRate;
			if (speed < target)
				speed = target;
		}

		if (!switchDue)
		{
			simulated = t;
			break;
		}
		simulated = phaseEnd;
		if (inGust)
		{
			// A calm spell.
			target = static_cast<float>(m_GustStream.RandomInt(minWind, maxWind));
			inGust = false;
			const float calm = calmDelay + m_GustStream.RandomFloat(0.0f, calmSpread);
			phaseEnd = Advance(phaseEnd, PhaseLength(calm, tick));
#ifdef GAME_DLL
			if (m_OnGustEnd.HasActions())
				m_OnGustEnd.FireWithoutValue(nullptr, nullptr);
#endif
		}
		else
		{
			// A gust, turning the wind.
			target = static_cast<float>(m_GustStream.RandomInt(minGust, maxGust));
			direction = WrapDirection(direction, m_GustStream.RandomInt(-reach, reach));
			inGust = true;
#ifdef GAME_DLL
			if (m_OnGustStart.HasActions())
				m_OnGustStart.FireWithoutValue(nullptr, nullptr);
#endif
			phaseEnd = Advance(phaseEnd, gustLength);
		}
	}
	m_flSimulatedTime = simulated;
	m_flPhaseEndTime = phaseEnd;
	m_flWindSpeed = speed;
	m_flTargetWindSpeed = target;
	m_bInGust = inGust;
	m_iWindDir = direction;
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
