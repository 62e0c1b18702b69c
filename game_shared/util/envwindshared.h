// The deterministic wind model of the map's wind entity ("env_wind"), one
// source for both libraries. Given a seed, a start time and the map's limits
// it produces the same calm spells and gusts, directions and speeds wherever
// it runs: the server and every client step it from the same networked
// values (seed, start time, limits) and get the same wind without sending it
// every frame.
//
// Two uniform random streams, both seeded with the seed: the gust stream
// draws, in this order, at the end of a gust the calm speed (an integer in
// m_iMinWind..m_iMaxWind) and the calm length (m_flMinGustDelay plus 0 ..
// m_flMaxGustDelay); at the end of a calm spell the gust speed (an integer in
// m_iMinGust..m_iMaxGust) and the change of direction (an integer in
// -m_iGustDirChange..m_iGustDirChange), the gust lasting m_flGustDuration.
// The variation stream redraws a small direction offset (-10..10 degrees)
// and a speed factor (0.8..1.2) every 0.1 s. The speed rises toward its
// target by 150 units a second and falls by 15.
//
// A new direction is wrapped through the 16-bit angle form and truncated
// twice, so a positive direction that is not a multiple of 45 loses a degree
// at every gust (10 becomes 9), while a negative sum wraps exactly (-10 gives
// 350).
//
// Bad limits never stall the model: a calm spell or gust lasts at least one
// tick (a length of 0, a negative one or NaN counts as one tick), and every
// step moves the time forward even where a float can no longer add the
// length. One call catches up at most kMaxStepsPerCall variation steps and
// as many phases: a call, so a frame, costs a bounded amount of work
// whatever the time (a received start time or a clock far off included). A
// longer catch-up (a client that starts the model at a start time long
// past) goes on call after call, each frame's think taking the next steps,
// and ends exactly where one unbounded call would.
//
// Each library publishes the wind of its last step as one vector
// (GetWindVelocity), zero at load and again at every level start
// (ResetWindVelocity).
#pragma once

#include "sharedwind.h"
#include "tier1/vector.h"
#include "vstdlib/random.h"

class CEnvWindShared
{
public:
	// One call steps at most this many 0.1-s variations (409.6 s of wind)
	// and as many phases: some 0.1 ms of work.
	static constexpr int kMaxStepsPerCall = 4096;

	CEnvWindShared();
	virtual ~CEnvWindShared() = default;
	CEnvWindShared(const CEnvWindShared &) = delete;
	CEnvWindShared &operator=(const CEnvWindShared &) = delete;

	virtual const char *GetDeclaredClassName() { return "CEnvWindShared"; }
	// Told before a networked field changes (the owning entity marks its
	// state changed there); nothing by default.
	virtual void NetworkFieldChanged(const void *field) {}
	virtual void NetworkChanged() {}

	// Starts the model at the time: both streams seeded, the direction and
	// speed at their initial values, in a gust that ends at once (the first
	// switch starts a calm spell).
	void Init(int entityIndex, int seed, float time, int initialDirection, float initialSpeed);
	// Advances the model to the time t and publishes the wind; the delay to
	// the next step (t + 0.01 minus the current time: the next frame).
	float WindThink(float t);

	// The phase length of a calm spell or gust as stepped: at least a tick
	// (the globals' tick, or 15 ms without one).
	static float PhaseLength(float seconds);
	// The direction after a gust's change, wrapped to 0..359 as above.
	static int WrapDirection(int direction, int change);

	float m_flStartTime = 0.0f;
	int m_iWindSeed = 0;
	int m_iMinWind = 0;
	int m_iMaxWind = 0;
	int m_iMinGust = 0;
	int m_iMaxGust = 0;
	float m_flMinGustDelay = 0.0f;
	float m_flMaxGustDelay = 0.0f;
	float m_flGustDuration = 0.0f;
	int m_iGustDirChange = 0;
#ifdef GAME_DLL
	const char *m_iszGustSound = nullptr;   // a pooled name; the server plays no wind sound
#endif
	int m_iWindDir = 0;
	float m_flWindSpeed = 0.0f;
	int m_iInitialWindDir = 0;
	float m_flInitialWindSpeed = 0.0f;
#ifdef GAME_DLL
	CBaseEntityOutput m_OnGustStart;
	CBaseEntityOutput m_OnGustEnd;
#endif
	float m_flNextVariationTime = 0.0f;
	float m_flSimulatedTime = 0.0f;     // the time the model has been advanced to
	float m_flPhaseEndTime = 0.0f;      // when the calm spell or gust under way ends
	float m_flTargetWindSpeed = 0.0f;   // the speed the wind moves toward
	bool m_bInGust = false;
	float m_flDirVariation = 0.0f;      // degrees
	float m_flSpeedVariation = 0.0f;    // a factor
	int m_iOwnerEntIndex = 0;
	CUniformRandomStream m_GustStream;
	CUniformRandomStream m_VariationStream;

private:
	template <class T>
	void StoreNetworked(T &field, T value)
	{
		if (field == value)
			return;
		NetworkFieldChanged(&field);
		field = value;
	}
	static float Tick();
	static float PhaseLength(float seconds, float tick) { return seconds >= tick ? seconds : tick; }
	void StepVariation(float t);
	void StepPhases(float t);
};

// The library's published wind (the time is not used).
void GetWindVelocity(float time, Vector *velocity);
void ResetWindVelocity();
