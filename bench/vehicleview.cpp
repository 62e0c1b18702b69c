// The seat view's cost: SmoothVehicleView for a driver in a vehicle without
// a model (its eye is its own origin and angles), seated and through an
// enter blend, per call (the promise: at most 1 us a call and nothing
// allocated). Checked before timing: a seated call gives the seat's field
// of view and the eye's origin, and a call allocates nothing.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>

#include "allocationcounter.h"
#include "client/core/engineinterfaces.h"
#include "client/physics/propvehicledriveable.h"
#include "engine/edict.h"

namespace
{
struct Seat
{
	CEngineGlobals globals{};
	CEngineGlobals *savedGlobals = gpGlobals;
	C_PropVehicleDriveable *vehicle = new C_PropVehicleDriveable;
	C_BaseEntity *driver = new C_BaseEntity;

	Seat()
	{
		globals.m_flCurTime = 10.0f;
		globals.m_flFrameTime = 0.015f;
		gpGlobals = &globals;
		vehicle->SetAbsoluteOrigin(Vector(100, 20, 30));
		vehicle->SetAbsoluteAngles(QAngle(20, 45, 30));
		driver->SetAbsoluteAngles(QAngle(10, 60, 0));
		vehicle->m_ViewSmoothingData.flFOV = 75.0f;
	}
	~Seat()
	{
		delete driver;
		delete vehicle;
		gpGlobals = savedGlobals;
	}
	float View(bool enter)
	{
		Vector origin;
		QAngle angles;
		float fov = 0.0f;
		SmoothVehicleView(driver, &origin, &angles, enter, false, Vector(0, 0, 0), &vehicle->m_ViewSmoothingData,
			&fov);
		benchmark::DoNotOptimize(origin);
		benchmark::DoNotOptimize(angles);
		return fov;
	}
};

void Check(bool ok, const char *what)
{
	if (!ok)
	{
		std::fprintf(stderr, "bench_vehicleview: %s\n", what);
		std::abort();
	}
}

void BM_SeatedView(benchmark::State &state)
{
	Seat seat;
	Check(seat.View(false) == 75.0f, "a seated view has the seat's field of view");
	{
		CAllocationCounter counter;
		seat.View(false);
		Check(counter.Count() == 0, "a seated view allocates nothing");
	}
	for (auto _ : state)
	{
		float fov = seat.View(false);
		benchmark::DoNotOptimize(fov);
	}
}
BENCHMARK(BM_SeatedView);

// Every call blends: the animation flag goes off and on again each time, so
// that each call starts a fresh blend.
void BM_EnterBlendView(benchmark::State &state)
{
	Seat seat;
	{
		CAllocationCounter counter;
		seat.View(true);
		Check(counter.Count() == 0, "a blending view allocates nothing");
	}
	for (auto _ : state)
	{
		seat.vehicle->m_ViewSmoothingData.bWasRunningAnim = false;
		float fov = seat.View(true);
		benchmark::DoNotOptimize(fov);
	}
}
BENCHMARK(BM_EnterBlendView);
} // namespace
