// The uniform and Gaussian random streams (see vstdlib/random.h for the
// exact generator).
#include "vstdlib/random.h"

#include <cmath>
#include <cstdint>

namespace
{
constexpr int IA = 16807;
constexpr int IM = 2147483647;
constexpr int IQ = 127773;
constexpr int IR = 2836;
constexpr int NDIV = 1 + (IM - 1) / 32;
constexpr double AM = 1.0 / IM;
constexpr double EPS = 1.2e-7;
constexpr double RNMX = 1.0 - EPS;

// One Park-Miller step by Schrage's method: 16807 * idum mod (2^31 - 1)
// without overflow.
inline int ParkMillerStep(int idum)
{
	int k = idum / IQ;
	idum = IA * (idum - k * IQ) - IR * k;
	if (idum < 0)
		idum += IM;
	return idum;
}

CUniformRandomStream g_UniformStream;
IUniformRandomStream *g_pUniformStream = &g_UniformStream;
CGaussianRandomStream g_GaussianStream(&g_UniformStream);
} // namespace

CUniformRandomStream::CUniformRandomStream()
{
	SetSeed(0);
}

void CUniformRandomStream::SetSeed(int seed)
{
	m_idum = seed < 0 ? seed : -seed;
	m_iy = 0;
	for (int &v : m_iv)
		v = 0;
}

int CUniformRandomStream::GenerateRandomNumber()
{
	if (m_idum <= 0 || !m_iy)
	{
		// (Re)seed: -idum is the seed, 0 counts as 1. Warm up 8 steps, then
		// fill the shuffle table from the top.
		if (-m_idum < 1)
			m_idum = 1;
		else
			m_idum = -m_idum;
		for (int j = NTAB + 7; j >= 0; --j)
		{
			m_idum = ParkMillerStep(m_idum);
			if (j < NTAB)
				m_iv[j] = m_idum;
		}
		m_iy = m_iv[0];
	}
	m_idum = ParkMillerStep(m_idum);
	int j = m_iy / NDIV;
	m_iy = m_iv[j];
	m_iv[j] = m_idum;
	return m_iy;
}

float CUniformRandomStream::RandomFloat(float lo, float hi)
{
	double fl = AM * GenerateRandomNumber();
	if (fl > RNMX)
		fl = RNMX;
	return static_cast<float>(fl * (static_cast<double>(hi) - lo) + lo);
}

float CUniformRandomStream::RandomFloatExp(float lo, float hi, float exponent)
{
	double fl = AM * GenerateRandomNumber();
	if (fl > RNMX)
		fl = RNMX;
	if (exponent != 1.0f)
		fl = pow(fl, static_cast<double>(exponent));
	return static_cast<float>(fl * (static_cast<double>(hi) - lo) + lo);
}

int CUniformRandomStream::RandomInt(int lo, int hi)
{
	// Work in 64 bits so that any lo..hi range is representable.
	int64 range = static_cast<int64>(hi) - lo + 1;
	if (range <= 1)
		return lo;
	constexpr int64 kValues = static_cast<int64>(IM) - 1; // draws lie in [1, IM - 1]
	if (range <= kValues)
	{
		// Draws above the largest multiple of the range that one holds would
		// bias n % range: they are drawn again. Everything fits 32 bits here,
		// where division is cheaper, and a range of a power of two (the
		// vector draws' 0..32767) takes the draw's low bits: the same values.
		const uint32_t span = static_cast<uint32_t>(range);
		constexpr uint32_t kValues32 = static_cast<uint32_t>(kValues);
		// (Shifted down past its trailing zeros it is 1: written so, the test
		// takes a bit scan rather than a population count built of shifts.)
		const bool powerOfTwo = (span >> __builtin_ctz(span)) == 1;
		auto remainder = [span, powerOfTwo](uint32_t value) {
			return powerOfTwo ? value & (span - 1) : value % span;
		};
		const uint32_t maxAcceptable = kValues32 - remainder(kValues32);
		uint32_t n;
		do
		{
			n = static_cast<uint32_t>(GenerateRandomNumber());
		} while (n > maxAcceptable);
		return static_cast<int>(lo + static_cast<int64>(remainder(n)));
	}
	// Ranges wider than one draw combine two draws into one value in
	// [0, kValues^2), the first draw the high part (drawn in that order
	// whatever order the compiler evaluates an expression's operands in).
	constexpr int64 kTotal = kValues * kValues;
	int64 maxAcceptable = kTotal - (kTotal % range);
	int64 n;
	do
	{
		const int64 high = GenerateRandomNumber() - 1;
		n = high * kValues + (GenerateRandomNumber() - 1);
	} while (n >= maxAcceptable);
	return static_cast<int>(lo + n % range);
}

CGaussianRandomStream::CGaussianRandomStream(IUniformRandomStream *uniform)
	: m_pUniformStream(uniform), m_bHaveValue(false), m_flRandomValue(0.0f)
{
}

void CGaussianRandomStream::AttachToStream(IUniformRandomStream *uniform)
{
	m_pUniformStream = uniform;
	m_bHaveValue = false;
}

float CGaussianRandomStream::RandomFloat(float mean, float stddev)
{
	IUniformRandomStream *uniform = m_pUniformStream ? m_pUniformStream : g_pUniformStream;
	if (m_bHaveValue)
	{
		m_bHaveValue = false;
		return stddev * m_flRandomValue + mean;
	}
	// Polar Box-Muller: a point in the unit disc gives two normal values.
	float v1, v2, rsq;
	do
	{
		v1 = 2.0f * uniform->RandomFloat() - 1.0f;
		v2 = 2.0f * uniform->RandomFloat() - 1.0f;
		rsq = v1 * v1 + v2 * v2;
	} while (rsq > 1.0f || rsq == 0.0f);
	float fac = sqrtf(-2.0f * logf(rsq) / rsq);
	m_flRandomValue = v2 * fac;
	m_bHaveValue = true;
	return stddev * (v1 * fac) + mean;
}

void RandomSeed(int seed)
{
	g_pUniformStream->SetSeed(seed);
}

float RandomFloat(float lo, float hi)
{
	return g_pUniformStream->RandomFloat(lo, hi);
}

float RandomFloatExp(float lo, float hi, float exponent)
{
	return g_pUniformStream->RandomFloatExp(lo, hi, exponent);
}

int RandomInt(int lo, int hi)
{
	return g_pUniformStream->RandomInt(lo, hi);
}

float RandomGaussianFloat(float mean, float stddev)
{
	return g_GaussianStream.RandomFloat(mean, stddev);
}

IUniformRandomStream *GetGlobalRandomStream()
{
	return g_pUniformStream;
}

void InstallUniformRandomStream(IUniformRandomStream *stream)
{
	g_pUniformStream = stream ? stream : &g_UniformStream;
}
