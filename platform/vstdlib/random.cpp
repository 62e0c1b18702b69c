// The uniform and Gaussian random streams (see vstdlib/random.h for the
// exact generator).
#include "vstdlib/random.h"

#include <cmath>
#include <cstdint>

namespace
{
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
	m_State.idum = seed < 0 ? seed : -seed;
	m_State.iy = 0;
	for (int &v : m_State.iv)
		v = 0;
}

float CUniformRandomStream::RandomFloatExp(float lo, float hi, float exponent)
{
	double fl = m_State.Fraction();
	if (exponent != 1.0f)
		fl = pow(fl, static_cast<double>(exponent));
	return static_cast<float>(fl * (static_cast<double>(hi) - lo) + lo);
}

void CUniformRandomStream::State::FillShuffleTable()
{
	// (Re)seed: -idum is the seed, 0 counts as 1. The seed INT_MIN, whose
	// negation an int cannot hold, stands for 2^31, which is 1 modulo the
	// generator's 2^31 - 1: it counts as 1 too. Warm up 8 steps, then fill
	// the shuffle table from the top.
	if (idum == INT32_MIN || -idum < 1)
		idum = 1;
	else
		idum = -idum;
	for (int j = NTAB + 7; j >= 0; --j)
	{
		idum = ParkMillerStep(idum);
		if (j < NTAB)
			iv[j] = idum;
	}
	iy = iv[0];
}

int CUniformRandomStream::State::IntWide(int lo, int64 range)
{
	// Ranges wider than one draw combine two draws into one value in
	// [0, kDrawValues^2), the first draw the high part (drawn in that order
	// whatever order the compiler evaluates an expression's operands in).
	constexpr int64 kTotal = kDrawValues * kDrawValues;
	const int64 maxAcceptable = kTotal - (kTotal % range);
	int64 n;
	do
	{
		const int64 high = Draw() - 1;
		n = high * kDrawValues + (Draw() - 1);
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
