#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "mathtest.h"
#include "tier1/gammatables.h"
#include "tier1/vector.h"

namespace
{
class GammaTablesTest : public ::testing::Test
{
protected:
	// The settings every library starts with.
	void SetUp() override { BuildGammaTables(2.2f, 2.2f, 0.0f, 2); }
	void TearDown() override { BuildGammaTables(2.2f, 2.2f, 0.0f, 2); }
};
}  // namespace

TEST_F(GammaTablesTest, InitMathLibraryBuildsTheTables)
{
	BuildGammaTables(1.0f, 1.0f, 0.0f, 1);
	float before = LightmapToScreenTable[4095];
	RestoreMathLibrary();
	EXPECT_NE(LightmapToScreenTable[4095], before);
	EXPECT_NEAR(LightmapToScreenTable[4095], 0.93883f, 1e-5f);
}

TEST_F(GammaTablesTest, WorkedTableValues)
{
	EXPECT_EQ(LinearToScreenTable[0], 0);
	EXPECT_EQ(LinearToScreenTable[1023], 255);
	// Overbright 2 halves the lightmap curve before the cap at 1.
	EXPECT_NEAR(LightmapToScreenTable[4095], std::pow(4095.0 / 1024.0, 1 / 2.2) * 0.5, 1e-6);
	EXPECT_EQ(LightmapToScreenByteTable[4095], 239);
	EXPECT_EQ(LightmapToScreenTable[0], 0.0f);
	EXPECT_EQ(LinearToTextureTable[0], 0);
	EXPECT_EQ(LinearToTextureTable[1023], 255);
	EXPECT_FLOAT_EQ(ExponentTable[128], 1.0f / 255.0f);
	EXPECT_FLOAT_EQ(ExponentTable[130], 4.0f / 255.0f);
	EXPECT_FLOAT_EQ(Gamma22ToLinearTable[255], 1.0f);
	EXPECT_FLOAT_EQ(LinearToGamma22Table[128], std::pow(128 / 255.0f, 1 / 2.2f));

	// Equal gammas make the texture gamma table the identity.
	for (int i = 0; i < 256; ++i)
		ASSERT_EQ(TextureGammaTable[i], i);

	// The screen curve rises steadily from 0 to 255.
	for (int i = 1; i < 1024; ++i)
		ASSERT_GE(LinearToScreenTable[i], LinearToScreenTable[i - 1]) << i;
}

TEST_F(GammaTablesTest, SettingsShapeTheTables)
{
	// Without overbright the lightmap curve reaches 1 at 1.0 and is capped beyond.
	BuildGammaTables(2.2f, 2.2f, 0.0f, 1);
	EXPECT_FLOAT_EQ(LightmapToScreenTable[1024], 1.0f);
	EXPECT_EQ(LightmapToScreenTable[4095], 1.0f);
	EXPECT_EQ(LightmapToScreenByteTable[4095], 255);

	// Overbright 4 quarters it.
	BuildGammaTables(2.2f, 2.2f, 0.0f, 4);
	EXPECT_NEAR(LightmapToScreenTable[4095], std::pow(4095.0 / 1024.0, 1 / 2.2) * 0.25, 1e-6);

	// The screen tables cap the gamma at 3; the lightmap tables do not.
	BuildGammaTables(5.0f, 2.2f, 0.0f, 1);
	EXPECT_EQ(LinearToScreenTable[512], int(255 * std::pow((512 / 1023.0 - 0.125) / 0.875 * 0.875 + 0.125, 1 / 3.0)));
	EXPECT_NEAR(LightmapToScreenTable[512], std::pow(0.5, 1 / 5.0), 1e-6);

	// Below the knee (0.125 at brightness 0) values are stretched linearly.
	BuildGammaTables(1.0f, 1.0f, 0.0f, 1);
	EXPECT_EQ(LinearToScreenTable[64], int(255 * (64 / 1023.0)));
	// Brightness 0.5 moves the knee to 0.125 - 0.25 * 0.075.
	BuildGammaTables(1.0f, 1.0f, 0.5f, 1);
	EXPECT_EQ(LinearToScreenTable[64], int(255 * (64 / 1023.0 / 0.10625 * 0.125)));
	// Brightness above 1 scales the input and puts the knee at 0.05; the
	// result is clamped at 255.
	BuildGammaTables(1.0f, 1.0f, 2.0f, 1);
	EXPECT_EQ(LinearToScreenTable[1023], 255);
	EXPECT_EQ(LinearToScreenTable[600], 255);
	EXPECT_EQ(LinearToScreenTable[10], int(255 * (10 / 1023.0 * 2 / 0.05 * 0.125)));
}

TEST_F(GammaTablesTest, TableLookupsClampTheirInput)
{
	const float nan = std::numeric_limits<float>::quiet_NaN();
	EXPECT_EQ(GammaToLinear(0.96f), 1.0f);
	EXPECT_EQ(GammaToLinear(0.95f), 1.0f);
	EXPECT_EQ(GammaToLinear(-0.1f), 0.0f);
	EXPECT_EQ(GammaToLinear(nan), 0.0f);
	EXPECT_EQ(GammaToLinear(0.5f), Gamma22ToLinearTable[128]);
	EXPECT_EQ(GammaToLinear(0.94f), Gamma22ToLinearTable[240]);

	EXPECT_EQ(LinearToGamma(-1.0f), 0.0f);
	EXPECT_EQ(LinearToGamma(2.0f), 1.0f);
	EXPECT_EQ(LinearToGamma(nan), 0.0f);
	EXPECT_EQ(LinearToGamma(1.0f), LinearToGamma22Table[255]);

	EXPECT_EQ(TextureToLinear(-1), 0.0f);
	EXPECT_EQ(TextureToLinear(300), 1.0f);
	EXPECT_EQ(TextureToLinear(100), TextureToLinearTable[100]);

	EXPECT_EQ(LinearToGammaTable(2.0f), LinearToTextureTable[1023]);
	EXPECT_EQ(LinearToGammaTable(-1.0f), LinearToTextureTable[0]);
	EXPECT_EQ(LinearToGammaTable(nan), LinearToTextureTable[0]);
	EXPECT_EQ(LinearToGammaTable(0.5f), LinearToTextureTable[511]);
	EXPECT_EQ(LinearToScreenGamma(2.0f), LinearToScreenTable[1023]);
	EXPECT_EQ(LinearToScreenGamma(-1.0f), LinearToScreenTable[0]);
	EXPECT_EQ(LinearToScreenGamma(0.25f), LinearToScreenTable[255]);

	EXPECT_NEAR(Gamma22ToLinear(0.5f), std::pow(0.5, 2.2), 1e-6);
	EXPECT_NEAR(LinearToGamma22(0.5f), std::pow(0.5, 1 / 2.2), 1e-6);
}

TEST_F(GammaTablesTest, SharedExponentColours)
{
	struct Case
	{
		Vector linear;
		int r, g, b, exponent;
	} cases[] = {
		{{0, 0, 0}, 0, 0, 0, 0},
		{{1000, 0, 0}, 250, 0, 0, 2},
		{{200, 100, 50}, 200, 100, 50, 0},
		{{1, 0.5f, 0.25f}, 128, 64, 32, -7},
		{{300, 600, 10}, 75, 150, 2, 2},
		// Below the exponent's range the exponent is clamped and the channels vanish.
		{{1e-40f, 0, 0}, 0, 0, 0, -128},
	};
	for (const Case &c : cases)
	{
		ColorRGBExp colour;
		LinearToColorRGBExp(c.linear, colour);
		EXPECT_EQ(colour.r, c.r) << c.linear.x;
		EXPECT_EQ(colour.g, c.g) << c.linear.x;
		EXPECT_EQ(colour.b, c.b) << c.linear.x;
		EXPECT_EQ(colour.exponent, c.exponent) << c.linear.x;
	}

	ColorRGBExp colour = {250, 10, 1, 2};
	Vector linear;
	ColorRGBExpToLinear(colour, linear);
	EXPECT_TRUE(VectorsNear(linear, Vector(1000, 40, 4), 1e-3f));
	colour = {128, 0, 0, -7};
	ColorRGBExpToLinear(colour, linear);
	EXPECT_FLOAT_EQ(linear.x, 1.0f);

	EXPECT_EQ(ColorExponentFor(0.0f), 0);
	EXPECT_EQ(ColorExponentFor(127.0f), 0);
	EXPECT_EQ(ColorExponentFor(255.0f), 0);
	EXPECT_EQ(ColorExponentFor(256.0f), 1);
	EXPECT_EQ(ColorExponentFor(126.0f), -1);
}

TEST_F(GammaTablesTest, ExponentSearchEndsForValuesThatNeverReachTheRange)
{
	const float inf = std::numeric_limits<float>::infinity();
	EXPECT_GT(ColorExponentFor(inf), 127);
	EXPECT_LT(ColorExponentFor(-5.0f), -128);

	// All-negative colours and infinities come out clamped instead of hanging.
	ColorRGBExp colour;
	LinearToColorRGBExp(Vector(-5, -1, -2), colour);
	EXPECT_EQ(colour.exponent, -128);
	LinearToColorRGBExp(Vector(inf, 1, 0), colour);
	EXPECT_EQ(colour.exponent, 127);
	EXPECT_EQ(colour.r, 255);
}
