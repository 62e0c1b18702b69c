// Gamma and colour tables.
#include "tier1/gammatables.h"

#include <algorithm>
#include <cmath>

#include "tier1/mathlib.h"
#include "tier1/mathlib_impl.h"
#include "tier1/vector.h"

// Fills the lookup tables from four settings, after which most conversions scale their input to an
// index, limit it to the table and read one entry. BuildGammaTables has to run before those table
// lookups, because the arrays hold zeros until then. Gamma22ToLinear and LinearToGamma22 call pow
// directly and need no table. For the shared-exponent colour, unpacking reads ExponentTable while
// packing works out its own power of two.
uint8 TextureGammaTable[256];
int LinearToScreenTable[1024];
float TextureToLinearTable[256];
float LinearToGamma22Table[256];
float Gamma22ToLinearTable[256];
int LinearToTextureTable[1024];
float LightmapToScreenTable[4096];
uint8 LightmapToScreenByteTable[4096];
float ExponentTable[256];

// i/255 and i/1023 are taken as products with these factors.
static const float ONE_OVER_255 = 0.003921569f;
static const double ONE_OVER_1023 = 0.0009775171065493646;

static inline int ClampToByte(double value)
{
	int i = TruncateToInt32(value);
	return std::clamp(i, 0, 255);
}

void BuildGammaTables(float gamma, float textureGamma, float brightness, int overbrightFactor)
{
	// The screen tables cap the gamma at 3; the lightmap tables do not.
	float screenGamma = std::min(gamma, 3.0f);

	// The knee below which dark values are stretched.
	float knee;
	// The middle formula meets the last case without a jump: brightness 0.5 gives 0.125 - 0.25 *
	// 0.075 = 0.10625, and brightness 1 gives 0.05.
	if (brightness <= 0.0f)
		knee = 0.125f;
	else if (brightness > 1.0f)
		knee = 0.05f;
	else
		knee = 0.125f - brightness * brightness * 0.075f;

	double overbrightScale = 1.0;
	if (overbrightFactor == 2)
		overbrightScale = 0.5;
	else if (overbrightFactor == 4)
		overbrightScale = 0.25;

	// With equal gammas up to 3 the exponent is 1 and TextureGammaTable maps every byte to itself.
	float textureExponent = textureGamma / screenGamma;
	for (int i = 0; i < 256; ++i)
	{
		double x = i * static_cast<double>(ONE_OVER_255);
		TextureGammaTable[i] = static_cast<uint8>(ClampToByte(255.0 * std::pow(x, static_cast<double>(textureExponent))));
		TextureToLinearTable[i] = static_cast<float>(std::pow(x, static_cast<double>(textureGamma)));
		LinearToGamma22Table[i] = static_cast<float>(std::pow(x, 0.45454543828964233));
		Gamma22ToLinearTable[i] = static_cast<float>(std::pow(x, 2.200000047683716));
	}

	for (int i = 0; i < 1024; ++i)
	{
		double f = i * ONE_OVER_1023;
		if (brightness > 1.0f)
			f *= brightness;
		// Both pieces give 0.125 at the knee, so the curve is continuous. With the knee at 0.125
		// they leave f unchanged; a smaller knee lifts the dark values.
		if (f <= knee)
			f = f / knee * 0.125;
		else
			f = (f - knee) / (1.0 - knee) * 0.875 + 0.125;
		LinearToScreenTable[i] = ClampToByte(255.0 * std::pow(f, 1.0 / screenGamma));

		LinearToTextureTable[i] = TruncateToInt32(255.0 * std::pow(i * ONE_OVER_1023, 1.0 / textureGamma));
	}

	for (int i = 0; i < 4096; ++i)
	{
		// Index 1024 stands for 1.0, so the table reaches almost 4.0. With gamma 2.2 and factor 2,
		// entry 1024 is 0.5 and its byte is 127.5 rounded to 128.
		double f = std::pow(i / 1024.0, 1.0 / gamma) * overbrightScale;
		LightmapToScreenTable[i] = static_cast<float>(std::min(f, 1.0));
		LightmapToScreenByteTable[i] = static_cast<uint8>(std::clamp(std::nearbyint(f * 255.0), 0.0, 255.0));
	}

	BuildExponentTable();
}

void BuildExponentTable()
{
	for (int i = 0; i < 256; ++i)
		ExponentTable[i] = static_cast<float>(std::ldexp(1.0, i - 128) / 255.0);
}

float Gamma22ToLinear(float x)
{
	return static_cast<float>(std::pow(static_cast<double>(x), 2.200000047683716));
}

float LinearToGamma22(float x)
{
	return static_cast<float>(std::pow(static_cast<double>(x), 0.45454543828964233));
}

// Inputs from 0.95 up skip the table, so the largest index used is 242.
float GammaToLinear(float x)
{
	// Written so that NaN takes the first branch instead of indexing with it.
	if (!(x >= 0.0f))
		return 0.0f;
	if (x >= 0.95f)
		return 1.0f;
	return Gamma22ToLinearTable[RoundToInt(x * 255.0f)];
}

float LinearToGamma(float x)
{
	if (!(x >= 0.0f))
		return 0.0f;
	if (x > 1.0f)
		return 1.0f;
	return LinearToGamma22Table[RoundToInt(x * 255.0f)];
}

float TextureToLinear(int i)
{
	if (i < 0)
		return 0.0f;
	if (i < 256)
		return TextureToLinearTable[i];
	return 1.0f;
}

int LinearToGammaTable(float x)
{
	int k = TruncateToInt32(x * 1023.0f);
	if (k < 0)
		return LinearToTextureTable[0];
	return LinearToTextureTable[std::min(k, 1023)];
}

int LinearToScreenGamma(float x)
{
	int k = TruncateToInt32(x * 1023.0f);
	if (k < 0)
		return LinearToScreenTable[0];
	return LinearToScreenTable[std::min(k, 1023)];
}

void ColorRGBExpToLinear(const ColorRGBExp &colour, Vector &out)
{
	// The offset of 128 maps the signed exponent onto 0..255. The later factor 255 cancels the
	// division stored in the table: r = 200 with exponent -7 gives 200 / 128 = 1.5625.
	float scale = ExponentTable[colour.exponent + 128];
	out.x = colour.r * scale * 255.0f;
	out.y = colour.g * scale * 255.0f;
	out.z = colour.b * scale * 255.0f;
}

int ColorExponentFor(float x)
{
	if (x == 0.0f)
		return 0;
	// No finite positive float needs more than about 160 steps either way; the
	// bound stops the walk for infinities and negative values, which never
	// reach the range (the caller clamps the count to -128..127 anyway).
	const int maxSteps = 300;
	int exponent = 0;
	// At most one of the two loops runs: halving a value above 255 leaves more than 127. So 1000
	// takes two halvings to 250 and returns 2, while 1.0 takes seven doublings to 128 and returns
	// -7.
	while (x > 255.0f && exponent < maxSteps)
	{
		x *= 0.5f;
		++exponent;
	}
	while (x < 127.0f && exponent > -maxSteps)
	{
		x *= 2.0f;
		--exponent;
	}
	return exponent;
}

void LinearToColorRGBExp(const Vector &linear, ColorRGBExp &colour)
{
	// The largest channel sets the exponent for all three, so (1, 0.5, 0.25) gets -7, a scale of
	// 128 and the bytes 128, 64, 32.
	float largest = std::max(linear.x, std::max(linear.y, linear.z));
	int exponent = std::clamp(ColorExponentFor(largest), -128, 127);

	// 2^-exponent by repeated squaring of 2 over |exponent|.
	double power = 1.0;
	double base = 2.0;
	for (int n = exponent < 0 ? -exponent : exponent; n != 0; n >>= 1)
	{
		if (n & 1)
			power *= base;
		base *= base;
	}
	double scale = exponent > 0 ? 1.0 / power : power;

	// The cap matters for an infinite channel, which no scale brings down to 255.
	colour.r = static_cast<uint8>(TruncateToInt32(std::min(linear.x * scale, 255.0)));
	colour.g = static_cast<uint8>(TruncateToInt32(std::min(linear.y * scale, 255.0)));
	colour.b = static_cast<uint8>(TruncateToInt32(std::min(linear.z * scale, 255.0)));
	colour.exponent = static_cast<int8>(exponent);
}
