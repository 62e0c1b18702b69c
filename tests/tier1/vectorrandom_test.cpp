// Random vectors draw one platform integer per component, x first.
#include <gtest/gtest.h>

#include "tier1/vector.h"
#include "vstdlib/random.h"

namespace
{
// Hands out 0, 32767, 16383 in turn and records the ranges asked for.
class ScriptedStream final : public IUniformRandomStream
{
public:
	void SetSeed(int) override {}
	float RandomFloat(float lo, float) override { return lo; }
	int RandomInt(int lo, int hi) override
	{
		m_nLastLow = lo;
		m_nLastHigh = hi;
		static const int kValues[] = {0, 32767, 16383};
		// The post-increment makes m_nNext both the position in the script and the total number of
		// draws, which the test reads at its end.
		return kValues[m_nNext++ % 3];
	}
	float RandomFloatExp(float lo, float, float) override { return lo; }
	int m_nNext = 0;
	int m_nLastLow = -1, m_nLastHigh = -1;
};
} // namespace

TEST(VectorRandom, EachComponentScalesOnePlatformIntegerIntoTheRange)
{
	ScriptedStream stream;
	IUniformRandomStream *previous = GetGlobalRandomStream();
	InstallUniformRandomStream(&stream);
	Vector v;
	v.RandomInRange(-10.0f, 30.0f);
	const Vector w = RandomVectorInRange(2.0f, 4.0f);
	// Put back before the checks, because stream is a local and the global pointer must not
	// outlive it.
	InstallUniformRandomStream(previous);

	EXPECT_FLOAT_EQ(-10.0f, v.x);
	EXPECT_FLOAT_EQ(30.0f, v.y);
	// 16383 / 32767 is just under one half, so -10 + 40 * 0.49998 gives about 9.9994, hence the
	// tolerance.
	EXPECT_NEAR(10.0f, v.z, 0.01f);
	EXPECT_FLOAT_EQ(2.0f, w.x);
	EXPECT_FLOAT_EQ(4.0f, w.y);
	EXPECT_EQ(0, stream.m_nLastLow);
	EXPECT_EQ(32767, stream.m_nLastHigh);
	EXPECT_EQ(6, stream.m_nNext);
}
