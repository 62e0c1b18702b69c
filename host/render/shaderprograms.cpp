#include "host/render/shaderprograms.h"
#include "host/render/rastersampling.h"

#include <immintrin.h>

#include <cstring>

namespace
{
// Gaussian weights of the separable blur: the centre, then distances 1..4.
constexpr float GAUSS_WEIGHTS[5] = {0.2270270270f, 0.1945945946f, 0.1216216216f, 0.0540540541f, 0.0162162162f};

inline float Saturate(float value)
{
	return value > 0.0f ? (value < 1.0f ? value : 1.0f) : 0.0f;
}

inline float Luminance(const float *rgb)
{
	return rgb[0] * 0.299f + rgb[1] * 0.587f + rgb[2] * 0.114f;
}

inline int FloorInt(float value)
{
	if (!(value > -1.0e9f && value < 1.0e9f))
		return 0;
	const int truncated = static_cast<int>(value);
	return static_cast<float>(truncated) > value ? truncated - 1 : truncated;
}

const HostProgramInputs &Inputs(const void *context)
{
	return *static_cast<const HostProgramInputs *>(context);
}

// The noise coordinates: the transform's two rows (vertex registers 38 and
// 39) applied to (u, v, 0, 1).
void NoiseCoords(const HostProgramInputs &in, float u, float v, float &nu, float &nv)
{
	const float *row0 = in.m_VertexConstants[38], *row1 = in.m_VertexConstants[39];
	nu = row0[0] * u + row0[1] * v + row0[3];
	nv = row1[0] * u + row1[1] * v + row1[3];
}

// rgba = tint (sampler, at (level, 0.5); grey level when none is bound) x
// (base + (1 - base) x the noise sampler's red at the transformed
// coordinates), alpha 1.
void TintWithNoise(const HostProgramInputs &in, int tintSampler, float level, int noiseSampler, float base, float u,
	float v, float *rgba)
{
	float tint[4], noise[4], nu, nv;
	level = Saturate(level);
	if (in.m_bBound[tintSampler])
		in.Sample(tintSampler, level, 0.5f, tint);
	else
		tint[0] = tint[1] = tint[2] = level;
	NoiseCoords(in, u, v, nu, nv);
	in.Sample(noiseSampler, nu, nv, noise);
	const float scale = base + (1.0f - base) * noise[0];
	for (int i = 0; i < 3; ++i)
		rgba[i] = tint[i] * scale;
	rgba[3] = 1.0f;
}

// The average of four samples at (u +- dx, v +- dy), summed in that order
// in the four lanes at once.
void FourTapAverage(const HostProgramInputs &in, int sampler, float u, float v, float dx, float dy, float *rgba)
{
	__m128 sum = _mm_setzero_ps();
	if (sampler >= 0 && sampler < HostProgramInputs::SAMPLERS && in.m_bBound[sampler])
	{
		const RasterSampler &source = in.m_Samplers[sampler];
		const __m128 taps[4] = {RasterSampling::SampleLevel(source, 0, u - dx, v - dy),
			RasterSampling::SampleLevel(source, 0, u + dx, v - dy), RasterSampling::SampleLevel(source, 0, u - dx, v + dy),
			RasterSampling::SampleLevel(source, 0, u + dx, v + dy)};
		for (const __m128 &tap : taps)
			sum = _mm_add_ps(sum, tap);
	}
	_mm_storeu_ps(rgba, _mm_mul_ps(sum, _mm_set1_ps(0.25f)));
}

// One direction of the separable Gaussian: nine texels of sampler 0 a whole
// number of texels apart (the pixel size in register 0's x, in texels,
// rounded), centred on the pixel's texel.
void Gauss(const HostProgramInputs &in, float u, float v, bool vertical, float *rgba)
{
	const RasterSampler &source = in.m_Samplers[0];
	if (!in.m_bBound[0])
	{
		rgba[0] = rgba[1] = rgba[2] = rgba[3] = 0.0f;
		return;
	}
	const int width = source.m_nWidth[0], height = source.m_nHeight[0];
	const int x = FloorInt(u * static_cast<float>(width)), y = FloorInt(v * static_cast<float>(height));
	const float size = vertical ? static_cast<float>(height) : static_cast<float>(width);
	const float stepTexels = in.m_PixelConstants[0][0] * size + 0.5f;
	const int step = stepTexels > 0.0f && stepTexels < size ? FloorInt(stepTexels) : 0;
	float sum[4], texel[4];
	source.Fetch(x, y, texel);
	for (int i = 0; i < 4; ++i)
		sum[i] = texel[i] * GAUSS_WEIGHTS[0];
	for (int k = 1; k < 5; ++k)
	{
		const int offset = k * step;
		float before[4], after[4];
		source.Fetch(vertical ? x : x - offset, vertical ? y - offset : y, before);
		source.Fetch(vertical ? x : x + offset, vertical ? y + offset : y, after);
		for (int i = 0; i < 4; ++i)
			sum[i] += (before[i] + after[i]) * GAUSS_WEIGHTS[k];
	}
	memcpy(rgba, sum, sizeof(sum));
}

// Vertex programs.

void PassThrough(const HostProgramInputs &, std::vector<RasterVertex> &, const float *)
{
}

// The model pass: u = N . eye (pixel register 0's x, y, z, normalised),
// within 0..1, v = 0.5; without normals u = 1.
void ThermalModelVertices(const HostProgramInputs &in, std::vector<RasterVertex> &vertices, const float *normals)
{
	const float *eye = in.m_PixelConstants[0];
	const float eyeLength = eye[0] * eye[0] + eye[1] * eye[1] + eye[2] * eye[2];
	for (size_t i = 0; i < vertices.size(); ++i)
	{
		float facing = 1.0f;
		if (normals)
		{
			const float *n = normals + i * 3;
			const float normalLength = n[0] * n[0] + n[1] * n[1] + n[2] * n[2];
			const float dot = n[0] * eye[0] + n[1] * eye[1] + n[2] * eye[2];
			const float lengths = normalLength * eyeLength;
			// |dot| / sqrt(lengths), squared to stay away from sqrt; both
			// signs face the eye the same way.
			facing = lengths > 0.0f ? Saturate(dot * dot / lengths) : 0.0f;
		}
		vertices[i].m_TexCoord[0] = facing;
		vertices[i].m_TexCoord[1] = 0.5f;
	}
}

// Pixel programs.

void CamFxBrightPass(const void *context, int, int, float u, float v, const float *, float *rgba)
{
	const HostProgramInputs &in = Inputs(context);
	float texel[4];
	in.Sample(0, u, v, texel);
	const float keep = Saturate((Luminance(texel) - 0.5f) * in.m_PixelConstants[0][2] * 2.0f);
	for (int i = 0; i < 3; ++i)
		rgba[i] = texel[i] * keep;
	rgba[3] = 1.0f;
}

void CamFxBlur(const void *context, int, int, float u, float v, const float *, float *rgba)
{
	const HostProgramInputs &in = Inputs(context);
	const float *c0 = in.m_PixelConstants[0];
	FourTapAverage(in, 0, u, v, c0[2] * c0[0], c0[2] * c0[1], rgba);
}

void CamFxCamera(const void *context, int, int, float u, float v, const float *, float *rgba)
{
	const HostProgramInputs &in = Inputs(context);
	float frame[4], blur[4];
	in.Sample(0, u, v, frame);
	in.Sample(1, u, v, blur);
	const float bloom = in.m_PixelConstants[0][0], gamma = in.m_PixelConstants[0][1];
	for (int i = 0; i < 3; ++i)
		rgba[i] = HostPow(Saturate(frame[i] + blur[i] * bloom), gamma);
	rgba[3] = 1.0f;
}

void GaussX(const void *context, int, int, float u, float v, const float *, float *rgba)
{
	Gauss(Inputs(context), u, v, false, rgba);
}

void GaussY(const void *context, int, int, float u, float v, const float *, float *rgba)
{
	Gauss(Inputs(context), u, v, true, rgba);
}

void NightVisionBrightPass(const void *context, int, int, float u, float v, const float *, float *rgba)
{
	float texel[4];
	Inputs(context).Sample(0, u, v, texel);
	const float bright = Saturate((Luminance(texel) - 0.25f) * (4.0f / 3.0f));
	rgba[0] = rgba[1] = rgba[2] = bright * bright;
	rgba[3] = 1.0f;
}

void NightVision(const void *context, int, int, float u, float v, const float *, float *rgba)
{
	const HostProgramInputs &in = Inputs(context);
	float frame[4], blur[4];
	in.Sample(0, u, v, frame);
	in.Sample(1, u, v, blur);
	const float bloom = in.m_PixelConstants[0][0], gamma = in.m_PixelConstants[0][1];
	const float level = HostPow(Saturate(Luminance(frame) + Luminance(blur) * bloom * 0.05f), gamma);
	TintWithNoise(in, 2, level, 3, 0.75f, u, v, rgba);
}

void ThermalVision(const void *context, int, int, float u, float v, const float *, float *rgba)
{
	const HostProgramInputs &in = Inputs(context);
	float frame[4], blur[4];
	in.Sample(0, u, v, frame);
	in.Sample(1, u, v, blur);
	TintWithNoise(in, 2, Luminance(blur) * 0.6f + Luminance(frame) * 0.4f, 3, 0.85f, u, v, rgba);
}

void MotionVision(const void *context, int, int, float u, float v, const float *, float *rgba)
{
	const HostProgramInputs &in = Inputs(context);
	float frame[4], blur[4];
	in.Sample(0, u, v, frame);
	in.Sample(1, u, v, blur);
	const float bloom = in.m_PixelConstants[0][0], gamma = in.m_PixelConstants[0][1];
	float difference = Luminance(frame) - Luminance(blur);
	difference = difference < 0.0f ? -difference : difference;
	const float motion = Saturate(difference * bloom * 0.4f);
	TintWithNoise(in, 2, HostPow(Saturate(Luminance(frame) * 0.5f + motion), gamma), 3, 0.8f, u, v, rgba);
}

void ThermalNoiseBlur(const void *context, int, int, float u, float v, const float *, float *rgba)
{
	const HostProgramInputs &in = Inputs(context);
	const float *c0 = in.m_PixelConstants[0];
	FourTapAverage(in, 0, u, v, c0[2] * c0[0], c0[2] * c0[1], rgba);
	float noise[4], nu, nv;
	NoiseCoords(in, u, v, nu, nv);
	in.Sample(1, nu, nv, noise);
	const float scale = 0.9f + 0.1f * noise[0];
	for (int i = 0; i < 3; ++i)
		rgba[i] *= scale;
}

void ThermalTPass(const void *context, int, int, float u, float v, const float *, float *rgba)
{
	const HostProgramInputs &in = Inputs(context);
	float frame[4];
	in.Sample(0, u, v, frame);
	TintWithNoise(in, 1, Luminance(frame), 2, 0.8f, u, v, rgba);
}

void PPTest(const void *context, int, int, float u, float v, const float *, float *rgba)
{
	Inputs(context).Sample(0, u, v, rgba);
}

void ThermalModel(const void *context, int, int, float u, float v, const float *, float *rgba)
{
	const HostProgramInputs &in = Inputs(context);
	float gradient[4];
	in.Sample(0, u, v, gradient);
	const float scale = in.m_PixelConstants[0][3];
	for (int i = 0; i < 3; ++i)
		rgba[i] = gradient[i] * scale;
	rgba[3] = 1.0f;
}

// HostPow over N lanes at once in the compilers' vector types: each lane
// does, operation for operation, what HostPow does for its number, so any
// lane count gives the same bits (4 for the four-pixel forms; 8 where the
// processor has AVX2, for runs of many numbers). The whole computation is
// written in one function (no vector passes through a call, whose
// convention would depend on the instructions a caller is compiled for).
namespace lanes
{
template <int N> struct Vectors
{
	typedef float Floats __attribute__((vector_size(N * sizeof(float))));
	typedef int32 Ints __attribute__((vector_size(N * sizeof(int32))));
};

// values[i] = HostPow(values[i], y) for i < count, N at a time, the rest one
// by one. HostLog2's other cases are taken in the lanes: a denormal is
// scaled into the normal range first (its logarithm less 23), 3.0e38 and
// above take 128, and 0 or less (or not a number) gives 0.
template <int N> __attribute__((always_inline)) inline void PowRun(float *values, int count, float y)
{
	using Floats = typename Vectors<N>::Floats;
	using Ints = typename Vectors<N>::Ints;
	// mask ? yes : no per lane (mask lanes all ones or all zeros).
#define ZYR_SELECT(mask, yes, no) \
	reinterpret_cast<Floats>((reinterpret_cast<Ints>(yes) & (mask)) | (reinterpret_cast<Ints>(no) & ~(mask)))
	const Floats zero = {};
	int i = 0;
	for (; i + N <= count; i += N)
	{
		Floats x;
		memcpy(&x, values + i, sizeof(x));
		const Ints positive = x > 0.0f;
		const Ints denormal = x < 1.17549435e-38f;
		const Ints huge = ~(x < 3.0e38f);
		// HostLog2 of the positive lanes (1 in the others).
		const Floats normal = ZYR_SELECT(positive, ZYR_SELECT(denormal, x * 8388608.0f, x), zero + 1.0f);
		const Ints bits = reinterpret_cast<Ints>(normal);
		Ints exponent = ((bits >> 23) & 0xFF) - 127;
		Floats m = reinterpret_cast<Floats>((bits & 0x007FFFFF) | 0x3F800000);
		const Ints big = m > 1.41421356f;
		m = ZYR_SELECT(big, m * 0.5f, m);
		exponent -= big;
		const Floats t = (m - 1.0f) / (m + 1.0f);
		const Floats t2 = t * t;
		Floats series = 0.2857142857f + t2 * 0.2222222222f;
		series = 0.4f + t2 * series;
		series = 0.6666666667f + t2 * series;
		series = t * (2.0f + t2 * series);
		Floats log = __builtin_convertvector(exponent, Floats) + series * 1.4426950409f;
		log = ZYR_SELECT(denormal, log - 23.0f, log);
		log = ZYR_SELECT(huge, zero + 128.0f, log);
		// HostExp2 of y x the logarithm; the lanes computed lie within
		// -126..128 (the others are replaced).
		const Floats e = y * log;
		const Ints under = ~(e > -126.0f); // also not a number
		const Ints over = e >= 128.0f;
		const Floats safe = ZYR_SELECT(under | over, zero, e);
		const Ints truncated = __builtin_convertvector(safe, Ints);
		const Ints whole = truncated + (__builtin_convertvector(truncated, Floats) > safe);
		const Floats f = (safe - __builtin_convertvector(whole, Floats)) * 0.6931471806f;
		series = 0.0013888889f + f * 0.0001984127f;
		series = 0.0083333333f + f * series;
		series = 0.0416666667f + f * series;
		series = 0.1666666667f + f * series;
		series = 0.5f + f * series;
		series = 1.0f + f * series;
		series = 1.0f + f * series;
		Floats power = series * reinterpret_cast<Floats>((whole + 127) << 23);
		power = ZYR_SELECT(under, zero, ZYR_SELECT(over, zero + 3.4028235e38f, power));
		x = reinterpret_cast<Floats>(positive & reinterpret_cast<Ints>(power));
		memcpy(values + i, &x, sizeof(x));
	}
#undef ZYR_SELECT
	for (; i < count; ++i)
		values[i] = HostPow(values[i], y);
}

__attribute__((target("avx2"))) void PowRun8(float *values, int count, float y)
{
	PowRun<8>(values, count, y);
}
} // namespace lanes

// The pixel programs four pixels at a time: each lane computes, operation
// for operation, what the one-pixel program computes for its pixel.
namespace four
{
using Floats = __m128;
using Ints = __m128i;

inline Floats Splat(float value)
{
	return _mm_set1_ps(value);
}

// Saturate per lane (not a number gives 0, as Saturate does).
inline Floats Saturate4(Floats value)
{
	return _mm_min_ps(_mm_max_ps(value, _mm_setzero_ps()), Splat(1.0f));
}

inline Floats Luminance4(const Floats *rgb)
{
	return _mm_add_ps(_mm_add_ps(_mm_mul_ps(rgb[0], Splat(0.299f)), _mm_mul_ps(rgb[1], Splat(0.587f))),
		_mm_mul_ps(rgb[2], Splat(0.114f)));
}

inline Floats Select(Floats mask, Floats yes, Floats no)
{
	return _mm_or_ps(_mm_and_ps(mask, yes), _mm_andnot_ps(mask, no));
}

// HostProgramInputs::Sample at four coordinates. Inlined, so that the
// channels a program never reads (the alpha of a luminance, the green, blue
// and alpha of the noise) are not computed.
__attribute__((always_inline)) inline void Sample(const HostProgramInputs &in, int sampler, Floats u, Floats v,
	Floats *rgba)
{
	if (sampler < 0 || sampler >= HostProgramInputs::SAMPLERS || !in.m_bBound[sampler])
	{
		rgba[0] = rgba[1] = rgba[2] = rgba[3] = _mm_setzero_ps();
		return;
	}
	const RasterSampler &source = in.m_Samplers[sampler];
	if (RasterSampling::Four::CanSample(source, 0))
	{
		RasterSampling::Four::Sample(source, 0, u, v, rgba);
		return;
	}
	float us[4], vs[4], texel[4][4];
	_mm_storeu_ps(us, u);
	_mm_storeu_ps(vs, v);
	for (int lane = 0; lane < 4; ++lane)
		_mm_storeu_ps(texel[lane], RasterSampling::SampleLevel(source, 0, us[lane], vs[lane]));
	for (int c = 0; c < 4; ++c)
		rgba[c] = _mm_setr_ps(texel[0][c], texel[1][c], texel[2][c], texel[3][c]);
}

// HostPow per lane.
Floats Pow(Floats x, float y)
{
	alignas(16) float lanes[4];
	_mm_store_ps(lanes, x);
	lanes::PowRun<4>(lanes, 4, y);
	return _mm_load_ps(lanes);
}

void NoiseCoords(const HostProgramInputs &in, Floats u, Floats v, Floats &nu, Floats &nv)
{
	const float *row0 = in.m_VertexConstants[38], *row1 = in.m_VertexConstants[39];
	nu = _mm_add_ps(_mm_add_ps(_mm_mul_ps(Splat(row0[0]), u), _mm_mul_ps(Splat(row0[1]), v)), Splat(row0[3]));
	nv = _mm_add_ps(_mm_add_ps(_mm_mul_ps(Splat(row1[0]), u), _mm_mul_ps(Splat(row1[1]), v)), Splat(row1[3]));
}

__attribute__((always_inline)) inline void TintWithNoise(const HostProgramInputs &in, int tintSampler, Floats level,
	int noiseSampler, float base, Floats u, Floats v, Floats *rgba)
{
	Floats tint[4], noise[4], nu, nv;
	level = Saturate4(level);
	if (in.m_bBound[tintSampler])
		Sample(in, tintSampler, level, Splat(0.5f), tint);
	else
		tint[0] = tint[1] = tint[2] = level;
	NoiseCoords(in, u, v, nu, nv);
	Sample(in, noiseSampler, nu, nv, noise);
	const Floats scale = _mm_add_ps(Splat(base), _mm_mul_ps(Splat(1.0f - base), noise[0]));
	for (int i = 0; i < 3; ++i)
		rgba[i] = _mm_mul_ps(tint[i], scale);
	rgba[3] = Splat(1.0f);
}

void FourTapAverage(const HostProgramInputs &in, int sampler, Floats u, Floats v, float dx, float dy, Floats *rgba)
{
	Floats sum[4] = {_mm_setzero_ps(), _mm_setzero_ps(), _mm_setzero_ps(), _mm_setzero_ps()};
	if (sampler >= 0 && sampler < HostProgramInputs::SAMPLERS && in.m_bBound[sampler] &&
		RasterSampling::Four::CanSample(in.m_Samplers[sampler], 0))
	{
		// The taps share their columns and rows: each found once.
		using RasterSampling::Four::Axis;
		using RasterSampling::Four::AxisOf;
		const RasterSampler &source = in.m_Samplers[sampler];
		const int width = source.m_nWidth[0], height = source.m_nHeight[0];
		const Axis left = AxisOf(_mm_sub_ps(u, Splat(dx)), width, source.m_bClamp, source.m_nMaskX[0]);
		const Axis right = AxisOf(_mm_add_ps(u, Splat(dx)), width, source.m_bClamp, source.m_nMaskX[0]);
		const Axis up = AxisOf(_mm_sub_ps(v, Splat(dy)), height, source.m_bClamp, source.m_nMaskY[0]);
		const Axis down = AxisOf(_mm_add_ps(v, Splat(dy)), height, source.m_bClamp, source.m_nMaskY[0]);
		const Axis *const columns[4] = {&left, &right, &left, &right};
		const Axis *const rows[4] = {&up, &up, &down, &down};
		if (source.m_pUnit && IsFlat(left) && IsFlat(right) && IsFlat(up) && IsFlat(down))
		{
			// Every tap on a texel centre: each lane adds its four texels'
			// floats in the taps' order (the very sums of the channel-wise
			// loop below) and the channels are turned into lanes once.
			const Ints widths = _mm_set1_epi32(width);
			int32 index[4][4];
			for (int tap = 0; tap < 4; ++tap)
			{
				_mm_storeu_si128(reinterpret_cast<Ints *>(index[tap]),
					_mm_add_epi32(_mm_madd_epi16(rows[tap]->m_First, widths), columns[tap]->m_First));
			}
			Floats lanes[4];
			for (int lane = 0; lane < 4; ++lane)
			{
				Floats total = _mm_setzero_ps();
				for (int tap = 0; tap < 4; ++tap)
					total = _mm_add_ps(total, _mm_loadu_ps(source.m_pUnit + static_cast<size_t>(index[tap][lane]) * 4));
				lanes[lane] = _mm_mul_ps(total, Splat(0.25f));
			}
			_MM_TRANSPOSE4_PS(lanes[0], lanes[1], lanes[2], lanes[3]);
			for (int c = 0; c < 4; ++c)
				rgba[c] = lanes[c];
			return;
		}
		for (int tap = 0; tap < 4; ++tap)
		{
			Floats texel[4];
			RasterSampling::Four::SampleAxes(source.m_pLevel[0], width, *columns[tap], *rows[tap], texel, source.m_pUnit);
			for (int c = 0; c < 4; ++c)
				sum[c] = _mm_add_ps(sum[c], texel[c]);
		}
	}
	else if (sampler >= 0 && sampler < HostProgramInputs::SAMPLERS && in.m_bBound[sampler])
	{
		const Floats left = _mm_sub_ps(u, Splat(dx)), right = _mm_add_ps(u, Splat(dx));
		const Floats up = _mm_sub_ps(v, Splat(dy)), down = _mm_add_ps(v, Splat(dy));
		const Floats tapU[4] = {left, right, left, right}, tapV[4] = {up, up, down, down};
		for (int tap = 0; tap < 4; ++tap)
		{
			Floats texel[4];
			Sample(in, sampler, tapU[tap], tapV[tap], texel);
			for (int c = 0; c < 4; ++c)
				sum[c] = _mm_add_ps(sum[c], texel[c]);
		}
	}
	for (int c = 0; c < 4; ++c)
		rgba[c] = _mm_mul_ps(sum[c], Splat(0.25f));
}

// The bright passes' colours from their samples.
inline void CamFxBrightPassOf(const Floats *texel, float contrast, Floats *rgba)
{
	const Floats keep =
		Saturate4(_mm_mul_ps(_mm_mul_ps(_mm_sub_ps(Luminance4(texel), Splat(0.5f)), Splat(contrast)), Splat(2.0f)));
	for (int i = 0; i < 3; ++i)
		rgba[i] = _mm_mul_ps(texel[i], keep);
	rgba[3] = Splat(1.0f);
}

inline void NightVisionBrightPassOf(const Floats *texel, Floats *rgba)
{
	const Floats bright = Saturate4(_mm_mul_ps(_mm_sub_ps(Luminance4(texel), Splat(0.25f)), Splat(4.0f / 3.0f)));
	rgba[0] = rgba[1] = rgba[2] = _mm_mul_ps(bright, bright);
	rgba[3] = Splat(1.0f);
}

void CamFxBrightPass(const void *context, int, int, Floats u, Floats v, const Floats *, Floats *rgba)
{
	const HostProgramInputs &in = Inputs(context);
	Floats texel[4];
	Sample(in, 0, u, v, texel);
	CamFxBrightPassOf(texel, in.m_PixelConstants[0][2], rgba);
}

void CamFxBlur(const void *context, int, int, Floats u, Floats v, const Floats *, Floats *rgba)
{
	const HostProgramInputs &in = Inputs(context);
	const float *c0 = in.m_PixelConstants[0];
	FourTapAverage(in, 0, u, v, c0[2] * c0[0], c0[2] * c0[1], rgba);
}

void CamFxCamera(const void *context, int, int, Floats u, Floats v, const Floats *, Floats *rgba)
{
	const HostProgramInputs &in = Inputs(context);
	Floats frame[4], blur[4];
	Sample(in, 0, u, v, frame);
	Sample(in, 1, u, v, blur);
	const float bloom = in.m_PixelConstants[0][0], gamma = in.m_PixelConstants[0][1];
	for (int i = 0; i < 3; ++i)
		rgba[i] = Pow(Saturate4(_mm_add_ps(frame[i], _mm_mul_ps(blur[i], Splat(bloom)))), gamma);
	rgba[3] = Splat(1.0f);
}

void NightVisionBrightPass(const void *context, int, int, Floats u, Floats v, const Floats *, Floats *rgba)
{
	Floats texel[4];
	Sample(Inputs(context), 0, u, v, texel);
	NightVisionBrightPassOf(texel, rgba);
}

void NightVision(const void *context, int, int, Floats u, Floats v, const Floats *, Floats *rgba)
{
	const HostProgramInputs &in = Inputs(context);
	Floats frame[4], blur[4];
	Sample(in, 0, u, v, frame);
	Sample(in, 1, u, v, blur);
	const float bloom = in.m_PixelConstants[0][0], gamma = in.m_PixelConstants[0][1];
	const Floats glow = _mm_mul_ps(_mm_mul_ps(Luminance4(blur), Splat(bloom)), Splat(0.05f));
	const Floats level = Pow(Saturate4(_mm_add_ps(Luminance4(frame), glow)), gamma);
	TintWithNoise(in, 2, level, 3, 0.75f, u, v, rgba);
}

void PPTest(const void *context, int, int, Floats u, Floats v, const Floats *, Floats *rgba)
{
	Sample(Inputs(context), 0, u, v, rgba);
}

// A program over a run of groups in three sweeps, so that the groups' long
// chains of dependent steps overlap: before(frame, blur, level) finds a
// group's VALUES x 4 numbers from its samples of the frame (sampler 0) and
// the blur (sampler 1), then all of them are raised to the gamma (pixel
// register 0's y) as wide as the processor allows, and after(level, u, v,
// rgba) makes the group's colours of its numbers.
template <int VALUES, class Before, class After>
__attribute__((always_inline)) inline void GammaRun(const HostProgramInputs &in, int groups, const float *u,
	const float *v, int32 *words, const Before &before, const After &after)
{
	constexpr int STEP = 16;
	const float gamma = in.m_PixelConstants[0][1];
	alignas(64) float level[STEP * 4 * VALUES];
	for (int start = 0; start < groups; start += STEP)
	{
		const int count = groups - start < STEP ? groups - start : STEP;
		const float *us = u + 4 * start, *vs = v + 4 * start;
		for (int g = 0; g < count; ++g)
		{
			Floats frame[4], blur[4];
			Sample(in, 0, _mm_loadu_ps(us + 4 * g), _mm_loadu_ps(vs + 4 * g), frame);
			Sample(in, 1, _mm_loadu_ps(us + 4 * g), _mm_loadu_ps(vs + 4 * g), blur);
			before(frame, blur, level + 4 * VALUES * g);
		}
		HostPowMany(level, 4 * VALUES * count, gamma);
		for (int g = 0; g < count; ++g)
		{
			Floats rgba[4];
			after(level + 4 * VALUES * g, _mm_loadu_ps(us + 4 * g), _mm_loadu_ps(vs + 4 * g), rgba);
			_mm_storeu_si128(reinterpret_cast<Ints *>(words + 4 * (start + g)), RasterSampling::Four::PackPixels(rgba));
		}
	}
}

// NightVision over a run of groups: each group computes what NightVision
// computes for it.
void NightVisionRun(const void *context, int, int, int groups, const float *u, const float *v, int32 *words)
{
	const HostProgramInputs &in = Inputs(context);
	const float bloom = in.m_PixelConstants[0][0];
	GammaRun<1>(
		in, groups, u, v, words,
		[bloom](const Floats *frame, const Floats *blur, float *level) {
			const Floats glow = _mm_mul_ps(_mm_mul_ps(Luminance4(blur), Splat(bloom)), Splat(0.05f));
			_mm_store_ps(level, Saturate4(_mm_add_ps(Luminance4(frame), glow)));
		},
		[&in](const float *level, Floats us, Floats vs, Floats *rgba) {
			TintWithNoise(in, 2, _mm_load_ps(level), 3, 0.75f, us, vs, rgba);
		});
}

// CamFxCamera over a run of groups, each group's colour as CamFxCamera
// computes it: the camera effect's final pass over the screen takes the
// fill's runs, which interpolate no vertex colour or depth.
void CamFxCameraRun(const void *context, int, int, int groups, const float *u, const float *v, int32 *words)
{
	const HostProgramInputs &in = Inputs(context);
	const float bloom = in.m_PixelConstants[0][0];
	GammaRun<3>(
		in, groups, u, v, words,
		[bloom](const Floats *frame, const Floats *blur, float *level) {
			for (int i = 0; i < 3; ++i)
				_mm_store_ps(level + 4 * i, Saturate4(_mm_add_ps(frame[i], _mm_mul_ps(blur[i], Splat(bloom)))));
		},
		[](const float *level, Floats, Floats, Floats *rgba) {
			for (int i = 0; i < 3; ++i)
				rgba[i] = _mm_load_ps(level + 4 * i);
			rgba[3] = Splat(1.0f);
		});
}
} // namespace four

// Programs over blocks of a full-screen pass, where a column's u and a row's
// v are the same for all its pixels: what depends on one alone is found
// once, and each pixel's channels stay in one vector.
namespace block
{
using Floats = __m128;
using Ints = __m128i;
using RasterSampling::Four::Axis;
using RasterSampling::Four::AxisOf;
using RasterSampling::Four::IsFlat;

// The bytes of a pixel's channels (a channel per lane) as the rasteriser
// writes them: clamped to 0..1, scaled to 255 and rounded; one 32-bit lane
// each.
inline Ints PixelWords(Floats rgba)
{
	const Floats clamped = _mm_min_ps(_mm_max_ps(rgba, _mm_setzero_ps()), _mm_set1_ps(1.0f));
	return _mm_cvttps_epi32(_mm_add_ps(_mm_mul_ps(clamped, _mm_set1_ps(255.0f)), _mm_set1_ps(0.5f)));
}

// Four pixels' words packed into their RGBA8888 bytes.
inline Ints PackWords(Ints p0, Ints p1, Ints p2, Ints p3)
{
	return _mm_packus_epi16(_mm_packs_epi32(p0, p1), _mm_packs_epi32(p2, p3));
}

// A one-sampler program over a block: the sample of each pixel (as
// four::Sample takes it, the axes of the columns found once for the block
// and of a row once per row) handed to finish(texel, rgba) four pixels at a
// time, and the colours packed.
template <class Finish>
bool SampledBlock(const HostProgramInputs &in, int sampler, int x0, int x1, int y0, int y1, const float *u,
	const float *v, uint8 *pixels, size_t stride, const Finish &finish)
{
	constexpr int MAX_GROUPS = 2048 / 4;
	const int columns = x1 - x0;
	if (!in.m_bBound[sampler] || !RasterSampling::Four::CanSample(in.m_Samplers[sampler], 0) ||
		columns > 4 * MAX_GROUPS || columns % 4 != 0)
		return false;
	const RasterSampler &source = in.m_Samplers[sampler];
	const int width = source.m_nWidth[0], height = source.m_nHeight[0];
	Axis axes[MAX_GROUPS];
	for (int g = 0; g < columns / 4; ++g)
		axes[g] = AxisOf(_mm_loadu_ps(u + 4 * g), width, source.m_bClamp, source.m_nMaskX[0]);
	for (int j = 0; j < y1 - y0; ++j)
	{
		const Axis row = AxisOf(_mm_set1_ps(v[j]), height, source.m_bClamp, source.m_nMaskY[0]);
		uint8 *out = pixels + static_cast<size_t>(j) * stride;
		for (int g = 0; g < columns / 4; ++g)
		{
			Floats texel[4], rgba[4];
			RasterSampling::Four::SampleAxes(source.m_pLevel[0], width, axes[g], row, texel, source.m_pUnit);
			finish(texel, rgba);
			_mm_storeu_si128(reinterpret_cast<Ints *>(out + static_cast<size_t>(g) * 16),
				RasterSampling::Four::PackPixels(rgba));
		}
	}
	return true;
}

bool CamFxBrightPass(const void *context, int x0, int x1, int y0, int y1, const float *u, const float *v,
	uint8 *pixels, size_t stride)
{
	const HostProgramInputs &in = Inputs(context);
	const float contrast = in.m_PixelConstants[0][2];
	return SampledBlock(in, 0, x0, x1, y0, y1, u, v, pixels, stride, [contrast](const Floats *texel, Floats *rgba) {
		four::CamFxBrightPassOf(texel, contrast, rgba);
	});
}

bool NightVisionBrightPass(const void *context, int x0, int x1, int y0, int y1, const float *u, const float *v,
	uint8 *pixels, size_t stride)
{
	return SampledBlock(Inputs(context), 0, x0, x1, y0, y1, u, v, pixels, stride, four::NightVisionBrightPassOf);
}

// The packed bytes of four blurred pixels: pixel k adds its taps, texels
// left[k] and right[k] of the rows above and below, in the taps' order, and
// scales the sum. Neighbours: left[k] is left[0] + k and right[k] right[0]
// + k, so the texels are found from the first.
template <bool Neighbours>
__attribute__((always_inline)) inline Ints BlurWords(const float *above, const float *below, const int32 *left,
	const int32 *right, Floats quarter)
{
	Ints words[4];
	for (int k = 0; k < 4; ++k)
	{
		const size_t l = (Neighbours ? static_cast<size_t>(left[0]) + k : static_cast<size_t>(left[k])) * 4;
		const size_t r = (Neighbours ? static_cast<size_t>(right[0]) + k : static_cast<size_t>(right[k])) * 4;
		// The texels' floats are +0 or more: 0 + the first tap is that tap,
		// so the sum starts there.
		Floats total = _mm_add_ps(_mm_loadu_ps(above + l), _mm_loadu_ps(above + r));
		total = _mm_add_ps(total, _mm_loadu_ps(below + l));
		total = _mm_add_ps(total, _mm_loadu_ps(below + r));
		words[k] = PixelWords(_mm_mul_ps(total, quarter));
	}
	return PackWords(words[0], words[1], words[2], words[3]);
}

// A row of the blur: four pixels at a time, from the rows of texels above
// and below (their floats) and each pixel's left and right texel; groups
// whose texels are neighbours read them from one address each.
__attribute__((always_inline)) inline void BlurRow(const float *above, const float *below, const int32 *left,
	const int32 *right, const bool *neighbours, int columns, uint8 *out)
{
	const Floats quarter = _mm_set1_ps(0.25f);
	for (int i = 0; i < columns; i += 4)
	{
		const Ints words = neighbours[i / 4] ? BlurWords<true>(above, below, left + i, right + i, quarter)
											 : BlurWords<false>(above, below, left + i, right + i, quarter);
		_mm_storeu_si128(reinterpret_cast<Ints *>(out + static_cast<size_t>(i) * 4), words);
	}
}

// GCC 12 takes the placeholder operand of its AVX-512 intrinsics
// (_mm512_undefined_ps) for a variable that may be used uninitialised; it
// is not one.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif
// BlurRow with AVX-512: a group of neighbours takes its four pixels' four
// channels in the sixteen lanes at once (four loads of the texels side by
// side), each lane adding, scaling, clamping and rounding as BlurWords's
// lane for its channel does, and its words narrowed to bytes.
__attribute__((target("avx512f"))) void BlurRowWide(const float *above, const float *below, const int32 *left,
	const int32 *right, const bool *neighbours, int columns, uint8 *out)
{
	const Floats quarter = _mm_set1_ps(0.25f);
	const __m512 quarters = _mm512_set1_ps(0.25f), zero = _mm512_setzero_ps(), one = _mm512_set1_ps(1.0f);
	const __m512 scale = _mm512_set1_ps(255.0f), half = _mm512_set1_ps(0.5f);
	for (int i = 0; i < columns; i += 4)
	{
		uint8 *pixels = out + static_cast<size_t>(i) * 4;
		if (!neighbours[i / 4])
		{
			_mm_storeu_si128(reinterpret_cast<Ints *>(pixels),
				BlurWords<false>(above, below, left + i, right + i, quarter));
			continue;
		}
		const size_t l = static_cast<size_t>(left[i]) * 4, r = static_cast<size_t>(right[i]) * 4;
		__m512 total = _mm512_add_ps(_mm512_loadu_ps(above + l), _mm512_loadu_ps(above + r));
		total = _mm512_add_ps(total, _mm512_loadu_ps(below + l));
		total = _mm512_add_ps(total, _mm512_loadu_ps(below + r));
		const __m512 clamped = _mm512_min_ps(_mm512_max_ps(_mm512_mul_ps(total, quarters), zero), one);
		const __m512i words = _mm512_cvttps_epi32(_mm512_add_ps(_mm512_mul_ps(clamped, scale), half));
		_mm_storeu_si128(reinterpret_cast<Ints *>(pixels), _mm512_cvtepi32_epi8(words));
	}
}
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic pop
#endif

// FourTapAverage over a block whose taps all lie on texel centres of a
// source with its texels as floats: each pixel adds its four texels in the
// taps' order and scales the sum, channel per lane.
bool CamFxBlur(const void *context, int x0, int x1, int y0, int y1, const float *u, const float *v, uint8 *pixels,
	size_t stride)
{
	constexpr int MAX_COLUMNS = 2048, MAX_ROWS = CRasterizer::BAND_ROWS;
	const HostProgramInputs &in = Inputs(context);
	const RasterSampler &source = in.m_Samplers[0];
	const int columns = x1 - x0, rows = y1 - y0;
	if (!in.m_bBound[0] || !source.m_pUnit || !RasterSampling::Four::CanSample(source, 0) || columns > MAX_COLUMNS ||
		rows > MAX_ROWS || columns % 4 != 0)
		return false;
	const float *c0 = in.m_PixelConstants[0];
	const Floats dx = _mm_set1_ps(c0[2] * c0[0]), dy = _mm_set1_ps(c0[2] * c0[1]);
	const int width = source.m_nWidth[0], height = source.m_nHeight[0];
	int32 left[MAX_COLUMNS], right[MAX_COLUMNS];
	for (int i = 0; i < columns; i += 4)
	{
		const Floats column = _mm_loadu_ps(u + i);
		const Axis l = AxisOf(_mm_sub_ps(column, dx), width, source.m_bClamp, source.m_nMaskX[0]);
		const Axis r = AxisOf(_mm_add_ps(column, dx), width, source.m_bClamp, source.m_nMaskX[0]);
		if (!IsFlat(l) || !IsFlat(r))
			return false;
		_mm_storeu_si128(reinterpret_cast<Ints *>(left + i), l.m_First);
		_mm_storeu_si128(reinterpret_cast<Ints *>(right + i), r.m_First);
	}
	const float *up[MAX_ROWS], *down[MAX_ROWS];
	for (int j = 0; j < rows; ++j)
	{
		const Floats row = _mm_set1_ps(v[j]);
		const Axis a = AxisOf(_mm_sub_ps(row, dy), height, source.m_bClamp, source.m_nMaskY[0]);
		const Axis b = AxisOf(_mm_add_ps(row, dy), height, source.m_bClamp, source.m_nMaskY[0]);
		if (!IsFlat(a) || !IsFlat(b))
			return false;
		up[j] = source.m_pUnit + static_cast<size_t>(_mm_cvtsi128_si32(a.m_First)) * width * 4;
		down[j] = source.m_pUnit + static_cast<size_t>(_mm_cvtsi128_si32(b.m_First)) * width * 4;
	}
	// Groups whose four left and four right texels are neighbours (all but
	// those the edges clamp or wrap) read them from one address each.
	bool neighbours[MAX_COLUMNS / 4];
	for (int i = 0; i < columns; i += 4)
	{
		bool side = true;
		for (int k = 1; k < 4; ++k)
			side = side && left[i + k] == left[i] + k && right[i + k] == right[i] + k;
		neighbours[i / 4] = side;
	}
	static const bool wide = [] {
		__builtin_cpu_init();
		return __builtin_cpu_supports("avx512f") != 0;
	}();
	for (int j = 0; j < rows; ++j)
	{
		uint8 *out = pixels + static_cast<size_t>(j) * stride;
		if (wide)
			BlurRowWide(up[j], down[j], left, right, neighbours, columns, out);
		else
			BlurRow(up[j], down[j], left, right, neighbours, columns, out);
	}
	return true;
}
} // namespace block

struct VertexEntry
{
	const char *m_pName;
	HostVertexProgram m_Program;
};
struct PixelEntry
{
	const char *m_pName;
	HostPixelProgram m_Program;
	HostPixelProgramFour m_Four = nullptr;
	HostPixelProgramBlock m_Block = nullptr;
	HostPixelProgramRun m_Run = nullptr;
};

const VertexEntry VERTEX_PROGRAMS[] = {
	{"zyrkaven_camfx_blur_vs20", PassThrough},
	{"zyrkaven_camfx_brightpass_vs20", PassThrough},
	{"zyrkaven_camfx_camera_vs20", PassThrough},
	{"zyrkaven_gauss_vs20", PassThrough},
	{"zyrkaven_nightvision_brightpass_vs20", PassThrough},
	{"zyrkaven_nightvision_nv_vs20", PassThrough},
	{"zyrkaven_pptest_vs20", PassThrough},
	{"zyrkaven_thermalvision_modelshader_vs20", ThermalModelVertices},
	{"zyrkaven_thermalvision_noiseblur_vs20", PassThrough},
	{"zyrkaven_thermalvision_tpass_vs20", PassThrough},
};

const PixelEntry PIXEL_PROGRAMS[] = {
	{"zyrkaven_camfx_blur_ps20", CamFxBlur, four::CamFxBlur, block::CamFxBlur},
	{"zyrkaven_camfx_brightpass_ps20", CamFxBrightPass, four::CamFxBrightPass, block::CamFxBrightPass},
	{"zyrkaven_camfx_camera_ps20", CamFxCamera, four::CamFxCamera, nullptr, four::CamFxCameraRun},
	{"zyrkaven_gaussx_ps20", GaussX},
	{"zyrkaven_gaussy_ps20", GaussY},
	{"zyrkaven_motionvision_ps20", MotionVision},
	{"zyrkaven_nightvision_brightpass_ps20", NightVisionBrightPass, four::NightVisionBrightPass,
		block::NightVisionBrightPass},
	{"zyrkaven_nightvision_nv_ps20", NightVision, four::NightVision, nullptr, four::NightVisionRun},
	{"zyrkaven_pptest_ps20", PPTest, four::PPTest},
	{"zyrkaven_thermalvision_modelshader_ps20", ThermalModel},
	{"zyrkaven_thermalvision_noiseblur_ps20", ThermalNoiseBlur},
	{"zyrkaven_thermalvision_tpass_ps20", ThermalTPass},
	{"zyrkaven_thermalvision_tv_ps20", ThermalVision},
};
} // namespace

void HostProgramInputs::Sample(int sampler, float u, float v, float *rgba) const
{
	if (sampler < 0 || sampler >= SAMPLERS || !m_bBound[sampler])
	{
		rgba[0] = rgba[1] = rgba[2] = rgba[3] = 0.0f;
		return;
	}
	_mm_storeu_ps(rgba, RasterSampling::SampleLevel(m_Samplers[sampler], 0, u, v));
}

void HostProgramInputs::Fetch(int sampler, int x, int y, float *rgba) const
{
	if (sampler < 0 || sampler >= SAMPLERS || !m_bBound[sampler])
	{
		rgba[0] = rgba[1] = rgba[2] = rgba[3] = 0.0f;
		return;
	}
	m_Samplers[sampler].Fetch(x, y, rgba);
}

namespace
{
// A form of a pixel program (null when it has none or is not ours).
template <class Form> Form FormOf(HostPixelProgram program, Form PixelEntry::*form)
{
	for (const PixelEntry &entry : PIXEL_PROGRAMS)
	{
		if (program && entry.m_Program == program)
			return entry.*form;
	}
	return nullptr;
}
} // namespace

HostPixelProgramFour FindPixelProgramFour(HostPixelProgram program)
{
	return FormOf(program, &PixelEntry::m_Four);
}

HostPixelProgramBlock FindPixelProgramBlock(HostPixelProgram program)
{
	return FormOf(program, &PixelEntry::m_Block);
}

HostPixelProgramRun FindPixelProgramRun(HostPixelProgram program)
{
	return FormOf(program, &PixelEntry::m_Run);
}



HostVertexProgram FindVertexProgram(const char *name)
{
	for (const VertexEntry &entry : VERTEX_PROGRAMS)
	{
		if (name && !strcmp(entry.m_pName, name))
			return entry.m_Program;
	}
	return nullptr;
}

HostPixelProgram FindPixelProgram(const char *name)
{
	for (const PixelEntry &entry : PIXEL_PROGRAMS)
	{
		if (name && !strcmp(entry.m_pName, name))
			return entry.m_Program;
	}
	return nullptr;
}

float HostLog2(float x)
{
	if (!(x > 0.0f))
		return -1000.0f;
	if (!(x < 3.0e38f))
		return 128.0f;
	uint32 bits;
	memcpy(&bits, &x, sizeof(bits));
	int exponent = static_cast<int>((bits >> 23) & 0xFF) - 127;
	if (exponent == -127)
	{
		// A denormal: scale it into the normal range first.
		return HostLog2(x * 8388608.0f) - 23.0f;
	}
	bits = (bits & 0x007FFFFFu) | 0x3F800000u;
	float m;
	memcpy(&m, &bits, sizeof(m));
	// m in 1..2; keep it within sqrt(1/2)..sqrt(2) for the series.
	if (m > 1.41421356f)
	{
		m *= 0.5f;
		++exponent;
	}
	const float t = (m - 1.0f) / (m + 1.0f);
	const float t2 = t * t;
	// ln(m) = 2 (t + t^3/3 + t^5/5 + t^7/7 + t^9/9)
	const float series = t * (2.0f + t2 * (0.6666666667f + t2 * (0.4f + t2 * (0.2857142857f + t2 * 0.2222222222f))));
	return static_cast<float>(exponent) + series * 1.4426950409f;
}

float HostExp2(float x)
{
	if (!(x > -126.0f))
		return 0.0f;
	if (x >= 128.0f)
		return 3.4028235e38f;
	const int whole = FloorInt(x);
	const float f = (x - static_cast<float>(whole)) * 0.6931471806f;
	// e^f for f in 0..ln 2.
	const float series =
		1.0f + f * (1.0f + f * (0.5f + f * (0.1666666667f + f * (0.0416666667f + f * (0.0083333333f +
			f * (0.0013888889f + f * 0.0001984127f))))));
	const uint32 bits = static_cast<uint32>(whole + 127) << 23;
	float scale;
	memcpy(&scale, &bits, sizeof(scale));
	return series * scale;
}

float HostPow(float x, float y)
{
	if (!(x > 0.0f))
		return 0.0f;
	return HostExp2(y * HostLog2(x));
}

void HostPowMany(float *values, int count, float y)
{
	// Eight lanes where the processor has AVX2. (Sixteen, with AVX-512, ran
	// slower per number than eight on the processors measured.)
	static const bool avx2 = [] {
		__builtin_cpu_init();
		return __builtin_cpu_supports("avx2") != 0;
	}();
	if (avx2)
		lanes::PowRun8(values, count, y);
	else
		lanes::PowRun<4>(values, count, y);
}
