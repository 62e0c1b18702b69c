// Random numbers: one documented, seedable generator shared by everything.
//
// The uniform generator is the "minimal standard" multiplicative congruential
// generator of Park and Miller (x' = 16807 x mod 2^31 - 1, computed with
// Schrage's method) behind a Bays-Durham shuffle table of 32 entries:
//   seeding:  idum = -|seed| (a seed of 0 counts as 1); the table is filled on
//             the first draw after seeding, after 8 warm-up steps;
//   draw:     GenerateRandomNumber() returns the shuffled 31-bit value, in
//             [1, 2^31 - 2];
//   floats:   RandomFloat(lo, hi) = lo + (hi - lo) * min(v / (2^31 - 1), 1 - 1.2e-7);
//   integers: with n = hi - lo + 1 and K = 2^31 - 2 (the number of values a
//             draw can take): hi <= lo returns lo; for n <= K, draw until
//             v <= K - K % n, then return lo + v % n; for wider ranges,
//             v = (first draw - 1) * K + (second draw - 1), redrawn while
//             v >= K^2 - K^2 % n, then lo + v % n.
// The global functions draw from one process-wide stream; the engine's
// random interface hands out the same stream, so a seed fixes the draws of
// server and client alike.
#pragma once

#include "vstdlib/vstdlib.h"

class IUniformRandomStream
{
public:
	virtual void SetSeed(int seed) = 0;
	virtual float RandomFloat(float lo = 0.0f, float hi = 1.0f) = 0;
	virtual int RandomInt(int lo, int hi) = 0;
	// lo + (hi - lo) * pow(u, exponent), u uniform in [0, 1).
	virtual float RandomFloatExp(float lo = 0.0f, float hi = 1.0f, float exponent = 1.0f) = 0;

protected:
	~IUniformRandomStream() = default;
};

class VSTDLIB_API CUniformRandomStream : public IUniformRandomStream
{
public:
	CUniformRandomStream();
	virtual ~CUniformRandomStream() = default;

	void SetSeed(int seed) override;
	float RandomFloat(float lo = 0.0f, float hi = 1.0f) override;
	int RandomInt(int lo, int hi) override;
	float RandomFloatExp(float lo = 0.0f, float hi = 1.0f, float exponent = 1.0f) override;

	int GenerateRandomNumber();

private:
	enum
	{
		NTAB = 32
	};
	int m_idum;
	int m_iy;
	int m_iv[NTAB];
};

// Normally distributed numbers drawn from a uniform stream (polar
// Box-Muller; every second draw returns the cached partner value).
class VSTDLIB_API CGaussianRandomStream
{
public:
	explicit CGaussianRandomStream(IUniformRandomStream *uniform = nullptr);
	// Attaches to another uniform stream (null: the process-wide one).
	void AttachToStream(IUniformRandomStream *uniform);
	float RandomFloat(float mean = 0.0f, float stddev = 1.0f);

private:
	IUniformRandomStream *m_pUniformStream;
	bool m_bHaveValue;
	float m_flRandomValue;
};

VSTDLIB_API void RandomSeed(int seed);
VSTDLIB_API float RandomFloat(float lo = 0.0f, float hi = 1.0f);
VSTDLIB_API float RandomFloatExp(float lo = 0.0f, float hi = 1.0f, float exponent = 1.0f);
VSTDLIB_API int RandomInt(int lo, int hi);
VSTDLIB_API float RandomGaussianFloat(float mean = 0.0f, float stddev = 1.0f);
// The process-wide stream behind the functions above.
VSTDLIB_API IUniformRandomStream *GetGlobalRandomStream();
// Replaces the stream behind the global functions (null: the process-wide one).
VSTDLIB_API void InstallUniformRandomStream(IUniformRandomStream *stream);
