// Random numbers: one documented, seedable generator shared by everything.
//
// The uniform generator is the "minimal standard" multiplicative congruential
// generator of Park and Miller (x' = 16807 x mod 2^31 - 1, computed with
// Schrage's method) behind a Bays-Durham shuffle table of 32 entries:
//   seeding:  idum = -|seed| (a seed of 0 counts as 1, and so does INT_MIN,
//             whose |seed| 2^31 is 1 modulo 2^31 - 1); the table is filled on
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

// The draws are defined here, inline: every library that draws compiles
// the same steps, and a stream that is a member of its user (a model that
// owns its streams) draws without a call into this library. The seeding,
// the first draw's warm-up and the wide integer ranges stay in it. The
// generator's state is a plain record beside the interface: a draw reads
// and writes no field of a polymorphic object (a sanitizer build checks
// the dynamic type at each such access, once a call here).
class VSTDLIB_API CUniformRandomStream : public IUniformRandomStream
{
public:
	CUniformRandomStream();
	virtual ~CUniformRandomStream() = default;

	void SetSeed(int seed) override;
	float RandomFloat(float lo = 0.0f, float hi = 1.0f) override { return m_State.Float(lo, hi); }
	int RandomInt(int lo, int hi) override { return m_State.Int(lo, hi); }
	float RandomFloatExp(float lo = 0.0f, float hi = 1.0f, float exponent = 1.0f) override;

	int GenerateRandomNumber() { return m_State.Draw(); }

private:
	struct VSTDLIB_API State
	{
		enum
		{
			NTAB = 32
		};
		static constexpr int kModulus = 2147483647;                          // 2^31 - 1
		static constexpr int64 kDrawValues = kModulus - 1;                   // a draw lies in [1, 2^31 - 2]
		static constexpr uint32 kShuffleDivisor = 1 + (kModulus - 1) / NTAB; // 2^26
		static constexpr double kInverseModulus = 1.0 / kModulus;
		static constexpr double kLargestFraction = 1.0 - 1.2e-7;

		int idum;
		int iy;
		int iv[NTAB];

		int Draw()
		{
			if (idum <= 0 || !iy)
				FillShuffleTable();
			idum = ParkMillerStep(idum);
			const uint32 j = static_cast<uint32>(iy) / kShuffleDivisor; // iy lies in [1, 2^31 - 2]
			iy = iv[j];
			iv[j] = idum;
			return iy;
		}
		double Fraction()
		{
			const double fl = kInverseModulus * Draw();
			return fl > kLargestFraction ? kLargestFraction : fl;
		}
		float Float(float lo, float hi)
		{
			return static_cast<float>(Fraction() * (static_cast<double>(hi) - lo) + lo);
		}
		int Int(int lo, int hi)
		{
			// Work in 64 bits so that any lo..hi range is representable.
			const int64 range = static_cast<int64>(hi) - lo + 1;
			if (range <= 1)
				return lo;
			if (range > kDrawValues)
				return IntWide(lo, range);
			// Draws above the largest multiple of the range that one holds
			// would bias n % range: they are drawn again. Everything fits 32
			// bits here, where division is cheaper, and a range of a power of
			// two (the vector draws' 0..32767) takes the draw's low bits: the
			// same values.
			const uint32 span = static_cast<uint32>(range);
			const bool powerOfTwo = (span & (span - 1)) == 0;
			const uint32 values = static_cast<uint32>(kDrawValues);
			const uint32 maxAcceptable = values - (powerOfTwo ? values & (span - 1) : values % span);
			uint32 n;
			do
			{
				n = static_cast<uint32>(Draw());
			} while (n > maxAcceptable);
			return static_cast<int>(lo + static_cast<int64>(powerOfTwo ? n & (span - 1) : n % span));
		}

		// One Park-Miller step, 16807 x mod 2^31 - 1, for x in
		// [1, 2^31 - 2]: the product's high bits folded onto its low 31
		// (2^31 is 1 modulo 2^31 - 1), the same value Schrage's method gives.
		static int ParkMillerStep(int x)
		{
			const uint64 product = static_cast<uint64>(x) * 16807u;
			uint64 folded = (product & static_cast<uint64>(kModulus)) + (product >> 31);
			if (folded >= static_cast<uint64>(kModulus))
				folded -= static_cast<uint64>(kModulus);
			return static_cast<int>(folded);
		}
		// The first draw after seeding: warms up and fills the table.
		void FillShuffleTable();
		int IntWide(int lo, int64 range);
	};
	State m_State;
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
