// The platform clock.
#include "tier0/platform.h"

#include <atomic>
#include <chrono>

namespace
{
// Gives the time in seconds since this file's start value was set, unless a replacement clock is
// installed; milliseconds derive from the same source.
const auto g_ClockStart = std::chrono::steady_clock::now();
PlatClockFn g_ClockFn = nullptr;
double g_FixedTime = 0.0;

double FixedClock()
{
	return g_FixedTime;
}
} // namespace

double Plat_FloatTime()
{
	if (g_ClockFn)
		return g_ClockFn();
	return std::chrono::duration<double>(std::chrono::steady_clock::now() - g_ClockStart).count();
}

uint32 Plat_MSTime()
{
	return static_cast<uint32>(Plat_FloatTime() * 1000.0);
}

void Plat_SetClock(PlatClockFn fn)
{
	// Null returns to the steady clock.
	g_ClockFn = fn;
}

void Plat_SetFixedTime(double seconds)
{
	// Set before the switch, so the first reading is already right.
	g_FixedTime = seconds;
	g_ClockFn = FixedClock;
}
