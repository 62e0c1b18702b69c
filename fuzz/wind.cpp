// The shared wind model with any limits and times: the input's first 40
// bytes are its limits (minimum and maximum wind and gust as 32-bit
// integers, the two gust delays and the gust length as floats, the change of
// direction, the initial direction and the seed as integers), then pairs of
// bytes are steps of 1 to 65536 ms. The model is stepped through those steps
// (at most 60 s in all), and a second copy is caught up to the same end with
// calls at the end time alone (one, or a few where the catch-up is longer
// than a call steps): both must agree on the direction, the target speed,
// the phase and its end, and the small variation, and every direction lies
// in 0..359. Then up to two floats left in the input are handed to WindThink
// as times, which must return (a time of any size costs a bounded number of
// steps).
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "game_shared/util/envwindshared.h"
#include "server/core/engineinterfaces.h"
#include "spewcapture.h"
#include "testglobals.h"
#include "tier0/dbg.h"

namespace
{
const size_t kLimitBytes = 40;
const float kMaxSpan = 60.0f;
// Calls that catch 60 s of phases a tick long up, with room.
const int kCatchUpCalls = 8;

template <class T>
T ReadWindValue(const uint8_t *data, size_t offset)
{
	T value;
	memcpy(&value, data + offset, sizeof(value));
	return value;
}

void Configure(CEnvWindShared &wind, const uint8_t *data)
{
	wind.m_iMinWind = ReadWindValue<int32_t>(data, 0);
	wind.m_iMaxWind = ReadWindValue<int32_t>(data, 4);
	wind.m_iMinGust = ReadWindValue<int32_t>(data, 8);
	wind.m_iMaxGust = ReadWindValue<int32_t>(data, 12);
	wind.m_flMinGustDelay = ReadWindValue<float>(data, 16);
	wind.m_flMaxGustDelay = ReadWindValue<float>(data, 20);
	wind.m_flGustDuration = ReadWindValue<float>(data, 24);
	wind.m_iGustDirChange = ReadWindValue<int32_t>(data, 28);
	wind.Init(1, ReadWindValue<int32_t>(data, 36), 10.0f, ReadWindValue<int32_t>(data, 32), 0.0f);
}

bool InTurn(int direction)
{
	return direction >= 0 && direction < 360;
}

// Calls at the time until the model has stepped everything up to it.
void CatchUp(CEnvWindShared &wind, float t)
{
	for (int call = 0; call < kCatchUpCalls; ++call)
	{
		wind.WindThink(t);
		if (wind.m_flSimulatedTime == t && wind.m_flNextVariationTime > t)
			return;
	}
	abort();
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
	if (size < kLimitBytes || size > 4096)
		return 0;
	SpewOutputFunc(QuietSpew);
	{
		CScopedTestGlobals globals(gpGlobals, 10.0f);
		CEnvWindShared stepped;
		CEnvWindShared once;
		Configure(stepped, data);
		Configure(once, data);
		float t = 10.0f;
		size_t offset = kLimitBytes;
		for (; offset + 2 <= size && t < 10.0f + kMaxSpan; offset += 2)
		{
			t += (ReadWindValue<uint16_t>(data, offset) + 1) * 0.001f;
			globals->m_flCurTime = t;
			stepped.WindThink(t);
		}
		// Both end with calls at the end time (without steps, the only ones).
		globals->m_flCurTime = t;
		CatchUp(stepped, t);
		CatchUp(once, t);

		// Only a direction changed by a gust is wrapped; the initial one is
		// the map's.
		const bool turned = stepped.m_iWindDir != ReadWindValue<int32_t>(data, 32);
		if (turned && !InTurn(stepped.m_iWindDir))
			abort();
		if (once.m_iWindDir != stepped.m_iWindDir || once.m_bInGust != stepped.m_bInGust)
			abort();
		if (memcmp(&once.m_flTargetWindSpeed, &stepped.m_flTargetWindSpeed, sizeof(float)) != 0 ||
			memcmp(&once.m_flPhaseEndTime, &stepped.m_flPhaseEndTime, sizeof(float)) != 0)
			abort();
		if (memcmp(&once.m_flDirVariation, &stepped.m_flDirVariation, sizeof(float)) != 0 ||
			memcmp(&once.m_flSpeedVariation, &stepped.m_flSpeedVariation, sizeof(float)) != 0)
			abort();
		if (std::isfinite(once.m_flWindSpeed) && std::isfinite(stepped.m_flWindSpeed) &&
			std::fabs(once.m_flWindSpeed - stepped.m_flWindSpeed) >
				1e-3f * (1.0f + std::fabs(stepped.m_flWindSpeed)) + 1e-2f)
			abort();

		// Any times at all, two of them.
		for (int calls = 0; offset + 4 <= size && calls < 2; offset += 4, ++calls)
			stepped.WindThink(ReadWindValue<float>(data, offset));
	}
	SpewOutputFunc(nullptr);
	return 0;
}
