// Shared helpers of the math library tests.
#pragma once

#include <gtest/gtest.h>

#include <cmath>

#include "tier0/cpuinfo.h"
#include "tier1/mathlib.h"
#include "tier1/quaternion.h"
#include "tier1/vector.h"

// The routine families a test can force with a fake processor record.
enum class MathPath
{
	X87,
	SSE,
	SSE2,
};

inline const char *MathPathName(MathPath path)
{
	switch (path)
	{
	case MathPath::X87:
		return "x87";
	case MathPath::SSE:
		return "SSE";
	case MathPath::SSE2:
		return "SSE2";
	}
	return "?";
}

inline const MathPath kAllMathPaths[] = {MathPath::X87, MathPath::SSE, MathPath::SSE2};

// Installs a processor record with the given feature bits and runs
// InitMathLibrary with the standard settings.
inline void InitMathWithFeatures(uint8 features, bool allow3DNow = true, bool allowSSE = true, bool allowSSE2 = true,
								 bool allowMMX = true)
{
	// Static, so the address given to SetCPUInformationOverride stays valid after this function
	// returns.
	static CPUInformation s_Fake;
	// A fresh record on each call keeps feature bits of an earlier call from carrying over.
	s_Fake = CPUInformation{};
	s_Fake.m_Size = sizeof(CPUInformation);
	s_Fake.m_nFeatures = features;
	// The override must be in place before InitMathLibrary runs, because the routines are chosen
	// during that call.
	SetCPUInformationOverride(&s_Fake);
	InitMathLibrary(2.2f, 2.2f, 0.0f, 2, allow3DNow, allowSSE, allowSSE2, allowMMX);
}

inline void UseMathPath(MathPath path)
{
	switch (path)
	{
	case MathPath::X87:
		InitMathWithFeatures(0);
		break;
	case MathPath::SSE:
		InitMathWithFeatures(CPU_FEATURE_SSE);
		break;
	case MathPath::SSE2:
		// Both bits are needed: with the SSE2 bit alone only the sine and cosine entries change,
		// and the square roots and normalisations stay on the default routines.
		InitMathWithFeatures(CPU_FEATURE_SSE | CPU_FEATURE_SSE2);
		break;
	}
}

// Restores the real processor record and the standard start-up choice.
inline void RestoreMathLibrary()
{
	// The fake record goes first; otherwise the call below would choose routines for it again.
	SetCPUInformationOverride(nullptr);
	InitMathLibrary(2.2f, 2.2f, 0.0f, 2, true, true, true, true);
}

// The chosen routines are global state, so they are reset on both sides of a test. A test may then
// switch paths freely, even if an assertion ends it early.
class MathLibraryTest : public ::testing::Test
{
protected:
	void SetUp() override { RestoreMathLibrary(); }
	void TearDown() override { RestoreMathLibrary(); }
};

inline ::testing::AssertionResult VectorsNear(const Vector &a, const Vector &b, float tolerance)
{
	// Compares each component by itself, not the distance: differences of (0.9, 0.9, 0.9) pass a
	// tolerance of 1. A NaN component fails, since its comparison is false.
	if (std::fabs(a.x - b.x) <= tolerance && std::fabs(a.y - b.y) <= tolerance && std::fabs(a.z - b.z) <= tolerance)
		return ::testing::AssertionSuccess();
	return ::testing::AssertionFailure() << "(" << a.x << ", " << a.y << ", " << a.z << ") vs (" << b.x << ", " << b.y
										 << ", " << b.z << ") beyond " << tolerance;
}

inline ::testing::AssertionResult AnglesNear(const QAngle &a, const QAngle &b, float tolerance)
{
	// Angles are not wrapped, so 359 and -1 count as 360 apart.
	return VectorsNear(Vector(a.x, a.y, a.z), Vector(b.x, b.y, b.z), tolerance);
}

inline ::testing::AssertionResult MatricesNear(const Matrix3x4 &a, const Matrix3x4 &b, float tolerance)
{
	for (int r = 0; r < 3; ++r)
	{
		for (int c = 0; c < 4; ++c)
		{
			// The negated <= makes a NaN element fail; a plain > would let it through.
			if (!(std::fabs(a[r][c] - b[r][c]) <= tolerance))
				return ::testing::AssertionFailure()
					   << "element (" << r << ", " << c << "): " << a[r][c] << " vs " << b[r][c];
		}
	}
	return ::testing::AssertionSuccess();
}

// Equal as rotations: q or -q.
inline ::testing::AssertionResult RotationsNear(const Quaternion &a, const Quaternion &b, float tolerance)
{
	// Largest component differences from b and from -b. For (0, 0, 0, 1) and (0, 0, 0, -1) they
	// are 2 and 0, so the pair passes.
	float same = 0.0f, opposite = 0.0f;
	for (int i = 0; i < 4; ++i)
	{
		same = std::fmax(same, std::fabs(a[i] - b[i]));
		opposite = std::fmax(opposite, std::fabs(a[i] + b[i]));
	}
	if (same <= tolerance || opposite <= tolerance)
		return ::testing::AssertionSuccess();
	return ::testing::AssertionFailure() << "(" << a.x << ", " << a.y << ", " << a.z << ", " << a.w << ") vs (" << b.x
										 << ", " << b.y << ", " << b.z << ", " << b.w << ")";
}
