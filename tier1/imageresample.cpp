/*
 * Shrinks images by filtering source texels and builds mip chains from the results.
 * ResampleRGBA8888 answers equal sizes with a copy or a byte gamma table; otherwise it checks the
 * sizes, refreshes the source gamma table, finds or builds a kernel and bundles everything into a
 * Pass. RunMode then picks the RunPass instantiation for the filter and mode. RunPass reads
 * g_GammaTable directly, so that table has to match the request's source gamma before it starts.
 * The two wide-format functions use neither tables nor kernels. ImageBuildMipChain calls
 * ResampleRGBA8888 for each level and converts the result.
 */
#include "tier1/imageresample.h"

#include <cmath>
#include <cstring>

#include "tier1/utlmemory.h"

namespace
{
// The float gamma table of the last source gamma, and the byte table of the
// last pair used by the same-size path.
float g_GammaTable[256];
// Source gamma the float table was built for; -1 marks a table not built yet. It must change
// together with the table, or later requests would use stale entries.
float g_GammaTableGamma = -1.0f;
uint8 g_ByteGammaTable[256];
// The byte table depends on both gammas, so both are compared before it is reused.
float g_ByteGammaSrc = -1.0f;
float g_ByteGammaDest = -1.0f;

constexpr int kNiceDiameter = 6;
constexpr int kKernelCacheSlots = 10;

// Filter weights for one set of reduction ratios. It does not own its arrays: they belong to
// g_KernelCacheMemory or to local buffers in ResampleRGBA8888. The box filter fills in only the
// sizes and leaves both pointers null.
struct ResampleKernel
{
	int width = 0, height = 0, depth = 0;
	float *weights = nullptr;  // width x height x depth, x fastest
	// Each weight times the number of source texels per destination texel. RunPass uses it to hand
	// a destination alpha back to the source texels on the same 0..255 scale as their own alpha.
	float *spread = nullptr;
};

// Nice-filter kernels of square 2-D reductions, one per ratio 1 .. 512.
ResampleKernel g_KernelCache[kKernelCacheSlots];
// Owns the arrays the cached kernels point into: [slot][0] holds weights, [slot][1] holds spread.
CUtlMemory<float> g_KernelCacheMemory[kKernelCacheSlots][2];

// A power of two has a single bit set, so clearing the lowest set bit leaves 0: 8 & 7 is 0, but 6
// & 5 is 4. Zero and negative values are refused first.
bool IsPowerOfTwo(int value)
{
	return value > 0 && (value & (value - 1)) == 0;
}

// Rounds down, and gives 0 for values of 1 or less. A ratio of 8 gives 3, its slot in the kernel
// cache.
int Log2(int value)
{
	int log = 0;
	while (value > 1)
	{
		value >>= 1;
		++log;
	}
	return log;
}

// Fills a nice-filter kernel whose arrays are already sized.
void ComputeNiceKernel(ResampleKernel &kernel, int rx, int ry, int rz)
{
	const float fx = static_cast<float>(rx), fy = static_cast<float>(ry), fz = static_cast<float>(rz);
	const float d = static_cast<float>(kNiceDiameter);
	const float dx = 1.0f / fx, dy = 1.0f / fy, dz = rz ? 1.0f / fz : 0.0f;
	// Positions are in destination texels, measured from the kernel's centre to source texel
	// centres. For a ratio of 2 there are 12 samples, 0.5 apart, from -2.75 to 2.75. A depth ratio
	// of 0 keeps z at 0 for the single slice.
	const float startX = -(d - dx) * 0.5f, startY = -(d - dy) * 0.5f, startZ = rz ? -(d - dz) * 0.5f : 0.0f;
	const float pi = 3.14159265358979f;
	float total = 0.0f;
	int n = 0;
	float z = startZ;
	for (int k = 0; k < kernel.depth; ++k, z += dz)
	{
		float y = startY;
		for (int j = 0; j < kernel.height; ++j, y += dy)
		{
			float x = startX;
			for (int i = 0; i < kernel.width; ++i, x += dx, ++n)
			{
				const float dist = std::sqrt(x * x + z * z + y * y);
				float weight = 0.0f;
				// Corners of the square or cube beyond radius 3 keep weight 0, which makes the
				// filter round and lets RunPass skip them.
				if (dist <= d * 0.5f)
				{
					const float t = pi * dist;
					// At the centre the formula would be 0 / 0, so its limit, 1, is used.
					weight = t == 0.0f ? 1.0f : (3.0f * std::sin(t / 3.0f) / t) * (std::sin(t) / t);
				}
				kernel.weights[n] = weight;
				total += weight;
			}
		}
	}
	// Dividing by the total makes the weights sum to 1, so a flat area keeps its value.
	const float divisor = total != 0.0f ? total : 1.0f;
	const float spreadScale = fx * fy * (rz ? fz : 1.0f);
	for (int i = 0; i < n; ++i)
	{
		kernel.weights[i] /= divisor;
		kernel.spread[i] = kernel.weights[i] * spreadScale;
	}
}

enum Mode
{
	kPlain,
	kNormalMap,
	kAlphaTest,
};

// Everything RunPass needs for one request. It holds references to the request and the kernel, so
// it must not outlive the call that made it.
struct Pass
{
	const ImageResampleInfo &info;
	int rx, ry, rz;
	int startX, startY, startZ;
	const ResampleKernel &kernel;
	float boxWeight;
	float *alphaError;  // alpha-test mode: one float per source texel

	int SourceX(int x) const
	{
		if (info.m_nFlags & ResampleFlag_ClampX)
			return x < 0 ? 0 : (x >= info.m_nSrcWidth ? info.m_nSrcWidth - 1 : x);
		// Masking wraps negative coordinates too: with a width of 8, -1 becomes 7 and 8 becomes 0.
		// This holds only for power-of-two sizes, which ResampleRGBA8888 checks beforehand.
		return x & (info.m_nSrcWidth - 1);
	}
	int SourceY(int y) const
	{
		if (info.m_nFlags & ResampleFlag_ClampY)
			return y < 0 ? 0 : (y >= info.m_nSrcHeight ? info.m_nSrcHeight - 1 : y);
		return y & (info.m_nSrcHeight - 1);
	}
	int SourceZ(int z) const
	{
		if (info.m_nFlags & ResampleFlag_ClampZ)
			return z < 0 ? 0 : (z >= info.m_nSrcDepth ? info.m_nSrcDepth - 1 : z);
		return z & (info.m_nSrcDepth - 1);
	}
	size_t Texel(int x, int y, int z) const
	{
		// Widens to size_t before multiplying, so the index is not limited to the int range.
		// Coordinates must already be clamped or wrapped.
		return (static_cast<size_t>(z) * info.m_nSrcHeight + y) * info.m_nSrcWidth + x;
	}
	// First source slice of destination slice k. Equal depths give a depth
	// ratio of 0: each destination slice then reads its own source slice.
	int WindowZ(int k) const { return rz ? startZ + k * rz : k; }
};

// The negated test also sends NaN to 0, as converting NaN to an integer is undefined. The fraction
// is dropped, so callers that want rounding add 0.5 first.
uint8 ClampByte(float value)
{
	if (!(value > 0.0f))
		return 0;
	if (value >= 255.0f)
		return 255;
	return static_cast<uint8>(value);
}

// Takes a linear value on the 0..255 scale, applies the colour scale and encodes it with the
// destination gamma. The nice filter has negative weights, so a sum can fall below 0; returning
// early keeps pow from producing NaN.
uint8 GammaOut(float c, const ImageResampleInfo &info)
{
	if (c <= 0.0f)
		return 0;
	return ClampByte(255.0f * std::pow(c * info.m_flColorScale / 255.0f, 1.0f / info.m_flDestGamma) + 0.5f);
}

float Threshold(float fraction)
{
	return fraction < 0.0f ? 102.0f : fraction * 255.0f;
}

// Filters each destination texel from its window of source texels. Filter and mode are template
// arguments, so their tests are settled at compile time and not repeated for each texel.
template <bool kNice, Mode kMode>
void RunPass(const Pass &pass)
{
	const ImageResampleInfo &info = pass.info;
	const ResampleKernel &kernel = pass.kernel;
	const uint8 *src = info.m_pSrc;
	const float alphaThreshold = Threshold(info.m_flAlphaThreshhold);
	for (int k = 0; k < info.m_nDestDepth; ++k)
	{
		for (int j = 0; j < info.m_nDestHeight; ++j)
		{
			for (int i = 0; i < info.m_nDestWidth; ++i)
			{
				const int x0 = pass.startX + i * pass.rx;
				const int y0 = pass.startY + j * pass.ry;
				const int z0 = pass.WindowZ(k);
				float r = 0.0f, g = 0.0f, b = 0.0f, a = 0.0f;
				int n = 0;
				for (int kz = 0; kz < kernel.depth; ++kz)
				{
					const int sz = pass.SourceZ(z0 + kz);
					for (int ky = 0; ky < kernel.height; ++ky)
					{
						const int sy = pass.SourceY(y0 + ky);
						for (int kx = 0; kx < kernel.width; ++kx, ++n)
						{
							const float weight = kNice ? kernel.weights[n] : pass.boxWeight;
							if (kNice && weight == 0.0f)
								continue;
							const uint8 *p = src + pass.Texel(pass.SourceX(x0 + kx), sy, sz) * 4;
							// Normal components are directions, not light, so their bytes are
							// averaged without the gamma table.
							if (kMode == kNormalMap)
							{
								r += weight * p[0];
								g += weight * p[1];
								b += weight * p[2];
								a += weight * p[3];
								continue;
							}
							r += weight * g_GammaTable[p[0]];
							g += weight * g_GammaTable[p[1]];
							b += weight * g_GammaTable[p[2]];
							// Alpha becomes coverage: a texel counts fully above 192 and not at
							// all otherwise. With a 2 x 2 box, two such texels give 127.5, which
							// passes a threshold of 102; one gives 63.75 and fails.
							if (kMode == kAlphaTest)
								a += p[3] > 192 ? weight * 255.0f : 0.0f;
							else
								a += weight * p[3];
						}
					}
				}
				uint8 *out = info.m_pDest +
					((static_cast<size_t>(k) * info.m_nDestHeight + j) * info.m_nDestWidth + i) * 4;
				if (kMode == kNormalMap)
				{
					// Stored clamped, so a colour scale above 1 cannot wrap.
					const auto scaled = [&info](float c) {
						// Scales the distance from 127 and drops the fraction: with a scale of 2,
						// an average of 100 becomes -54 + 127 = 73.
						const float v = static_cast<float>(static_cast<int>((c - 127.0f) * info.m_flColorScale + 127.0f));
						return ClampByte(v);
					};
					out[0] = scaled(r);
					out[1] = scaled(g);
					out[2] = scaled(b);
					out[3] = ClampByte(a + 0.5f);
					continue;
				}
				out[0] = GammaOut(r, info);
				out[1] = GammaOut(g, info);
				out[2] = GammaOut(b, info);
				if (kMode != kAlphaTest)
				{
					out[3] = ClampByte(a + 0.5f);
					continue;
				}
				const uint8 alpha = a >= alphaThreshold ? 255 : 0;
				out[3] = alpha;
				// Spread the result back over the window.
				n = 0;
				for (int kz = 0; kz < kernel.depth; ++kz)
				{
					const int sz = pass.SourceZ(z0 + kz);
					for (int ky = 0; ky < kernel.height; ++ky)
					{
						const int sy = pass.SourceY(y0 + ky);
						for (int kx = 0; kx < kernel.width; ++kx, ++n)
						{
							// Box windows do not overlap, so each source texel gets its
							// destination's alpha once, at full strength. Nice windows overlap, so
							// each gives a weighted share.
							const float spread = kNice ? kernel.spread[n] : 1.0f;
							if (kNice && kernel.weights[n] == 0.0f)
								continue;
							pass.alphaError[pass.Texel(pass.SourceX(x0 + kx), sy, sz)] += alpha * spread;
						}
					}
				}
			}
		}
		if (kMode != kAlphaTest)
			continue;

		// Coverage pass: texels whose spread-back alpha differs most from
		// their own keep thin details opaque.
		const size_t texels = static_cast<size_t>(info.m_nSrcWidth) * info.m_nSrcHeight * info.m_nSrcDepth;
		// Turns the spread-back alpha into its distance from each texel's own alpha.
		for (size_t t = 0; t < texels; ++t)
			pass.alphaError[t] = std::fabs(pass.alphaError[t] - static_cast<float>(src[t * 4 + 3]));
		const float hiFreqThreshold = Threshold(info.m_flAlphaHiFreqThreshhold);
		const int blockDepth = pass.rz > 0 ? pass.rz : 1;
		const float count = static_cast<float>(pass.rx * pass.ry * blockDepth);
		for (int j = 0; j < info.m_nDestHeight; ++j)
		{
			for (int i = 0; i < info.m_nDestWidth; ++i)
			{
				uint8 *out = info.m_pDest +
					((static_cast<size_t>(k) * info.m_nDestHeight + j) * info.m_nDestWidth + i) * 4;
				// This pass only raises alpha from 0 to 255; opaque texels stay as they are.
				if (out[3] == 255)
					continue;
				const int x0 = pass.startX + i * pass.rx;
				const int y0 = pass.startY + j * pass.ry;
				const int z0 = pass.WindowZ(k);
				float sum = 0.0f;
				for (int bz = 0; bz < blockDepth; ++bz)
					for (int by = 0; by < pass.ry; ++by)
						for (int bx = 0; bx < pass.rx; ++bx)
							sum += pass.alphaError[pass.Texel(pass.SourceX(x0 + bx), pass.SourceY(y0 + by),
								pass.SourceZ(z0 + bz))];
				// Box example: four texels of alpha 128 miss the 192 cut, so the destination
				// starts at 0. Their mean error is 128, above a threshold of 102, and the
				// destination turns opaque.
				if (sum / count > hiFreqThreshold)
					out[3] = 255;
			}
		}
	}
}

// The normal-map flag wins when both mode flags are set. ResampleRGBA8888 allocates the alpha
// error field by the same rule, so the two tests must stay in step.
template <bool kNice>
void RunMode(const Pass &pass)
{
	if (pass.info.m_nFlags & ResampleFlag_NormalMap)
		RunPass<kNice, kNormalMap>(pass);
	else if (pass.info.m_nFlags & ResampleFlag_AlphaTest)
		RunPass<kNice, kAlphaTest>(pass);
	else
		RunPass<kNice, kPlain>(pass);
}

// Positive destination sizes no larger than the source keep both ratios at 1 or more, so the
// callers never divide by 0. Powers of two are not required: going from 5 to 2 texels gives a
// ratio of 2, and the fifth column is not read.
bool ValidWideRequest(const ImageResampleInfo &info)
{
	return info.m_pSrc && info.m_pDest && info.m_nDestWidth > 0 && info.m_nDestHeight > 0 &&
		info.m_nSrcWidth >= info.m_nDestWidth && info.m_nSrcHeight >= info.m_nDestHeight;
}
} // namespace

// With a divisor of 1 this decodes bytes to linear light. At gamma 2.2, entry 128 is about 56;
// keeping the fraction preserves precision in dark tones while averaging.
void BuildGammaTableFloat(float table[256], float gamma, float divisor)
{
	const float exponent = gamma / divisor;
	for (int i = 0; i < 256; ++i)
		table[i] = 255.0f * std::pow(static_cast<float>(i) / 255.0f, exponent);
}

// An exponent of source gamma over destination gamma decodes and re-encodes in one lookup.
void BuildGammaTableByte(uint8 table[256], float gamma, float divisor)
{
	const float exponent = gamma / divisor;
	for (int i = 0; i < 256; ++i)
		table[i] = ClampByte(255.0f * std::pow(static_cast<float>(i) / 255.0f, exponent) + 0.5f);
}

// Source and destination may be the same buffer, as each byte is read before it is overwritten. A
// depth of 0 or less counts as one slice.
void ApplyGammaTable(const uint8 *src, uint8 *dst, int width, int height, int depth, const uint8 table[256])
{
	const int64 count = static_cast<int64>(width) * height * (depth > 0 ? depth : 1);
	for (int64 i = 0; i < count; ++i, src += 4, dst += 4)
	{
		dst[0] = table[src[0]];
		dst[1] = table[src[1]];
		dst[2] = table[src[2]];
		dst[3] = src[3];
	}
}

bool ResampleRGBA8888(const ImageResampleInfo &info)
{
	if (!info.m_pSrc || !info.m_pDest)
		return false;
	// Equal sizes need not be powers of two. Flags, thresholds and colour scale have no effect on
	// this path.
	if (info.m_nSrcWidth == info.m_nDestWidth && info.m_nSrcHeight == info.m_nDestHeight &&
		info.m_nSrcDepth == info.m_nDestDepth)
	{
		if (info.m_nSrcWidth < 0 || info.m_nSrcHeight < 0)
			return false;
		if (info.m_flSrcGamma == info.m_flDestGamma)
		{
			if (info.m_pSrc != info.m_pDest)
				memcpy(info.m_pDest, info.m_pSrc,
					static_cast<size_t>(ImageMemoryRequired(info.m_nSrcWidth, info.m_nSrcHeight, info.m_nSrcDepth,
						IMAGE_FORMAT_RGBA8888, false)));
			return true;
		}
		if (info.m_flSrcGamma != g_ByteGammaSrc || info.m_flDestGamma != g_ByteGammaDest)
		{
			BuildGammaTableByte(g_ByteGammaTable, info.m_flSrcGamma, info.m_flDestGamma);
			g_ByteGammaSrc = info.m_flSrcGamma;
			g_ByteGammaDest = info.m_flDestGamma;
		}
		ApplyGammaTable(info.m_pSrc, info.m_pDest, info.m_nSrcWidth, info.m_nSrcHeight, info.m_nSrcDepth,
			g_ByteGammaTable);
		return true;
	}

	// Zero sizes are refused: the ratios below divide by them.
	if (!IsPowerOfTwo(info.m_nSrcWidth) || !IsPowerOfTwo(info.m_nSrcHeight) || !IsPowerOfTwo(info.m_nSrcDepth) ||
		!IsPowerOfTwo(info.m_nDestWidth) || !IsPowerOfTwo(info.m_nDestHeight) || !IsPowerOfTwo(info.m_nDestDepth))
		return false;
	if (info.m_nSrcWidth < info.m_nDestWidth || info.m_nSrcHeight < info.m_nDestHeight ||
		info.m_nSrcDepth < info.m_nDestDepth)
		return false;

	// Built only after the size checks, so a refused request leaves the cached table alone.
	if (info.m_flSrcGamma != g_GammaTableGamma)
	{
		BuildGammaTableFloat(g_GammaTable, info.m_flSrcGamma, 1.0f);
		g_GammaTableGamma = info.m_flSrcGamma;
	}

	const int rx = info.m_nSrcWidth / info.m_nDestWidth;
	const int ry = info.m_nSrcHeight / info.m_nDestHeight;
	// Equal depths use 0, not 1: a ratio of 1 would give the nice filter a kernel six slices deep
	// and blend neighbouring slices.
	const int rz = info.m_nSrcDepth == info.m_nDestDepth ? 0 : info.m_nSrcDepth / info.m_nDestDepth;
	const bool nice = (info.m_nFlags & ResampleFlag_NiceFilter) != 0;
	const int diameter = nice ? kNiceDiameter : 1;

	ResampleKernel kernel;
	ResampleKernel *useKernel = &kernel;
	// Own the arrays of a kernel that is not cached, so they have to live until the pass has run.
	CUtlMemory<float> weights, spread;
	float boxWeight = 0.0f;
	if (nice)
	{
		const int log = Log2(rx);
		// A slot is keyed by the horizontal ratio alone, so only kernels with equal x and y ratios
		// and no depth reduction may share it.
		const bool cached = rx == ry && rz == 0 && log < kKernelCacheSlots;
		if (cached)
			useKernel = &g_KernelCache[log];
		// A non-null weights pointer marks a slot as filled. For a ratio of 4, the first request
		// computes 24 x 24 weights and later ones reuse them.
		if (!cached || !useKernel->weights)
		{
			useKernel->width = kNiceDiameter * rx;
			useKernel->height = kNiceDiameter * ry;
			useKernel->depth = rz ? kNiceDiameter * rz : 1;
			const int count = useKernel->width * useKernel->height * useKernel->depth;
			CUtlMemory<float> &w = cached ? g_KernelCacheMemory[log][0] : weights;
			CUtlMemory<float> &s = cached ? g_KernelCacheMemory[log][1] : spread;
			w.EnsureCapacity(count);
			s.EnsureCapacity(count);
			useKernel->weights = w.Base();
			useKernel->spread = s.Base();
			ComputeNiceKernel(*useKernel, rx, ry, rz);
		}
	}
	else
	{
		kernel.width = rx;
		kernel.height = ry;
		kernel.depth = rz ? rz : 1;
		// Equal weights that sum to 1: a 2 x 2 block gives 0.25 each.
		boxWeight = 1.0f / static_cast<float>(rx * ry * kernel.depth);
	}

	CUtlMemory<float> alphaError;
	float *errorField = nullptr;
	if (!(info.m_nFlags & ResampleFlag_NormalMap) && (info.m_nFlags & ResampleFlag_AlphaTest))
	{
		const int texels = info.m_nSrcWidth * info.m_nSrcHeight * info.m_nSrcDepth;
		alphaError.EnsureCapacity(texels);
		errorField = alphaError.Base();
		// RunPass adds into this field, so it has to start at zero.
		memset(errorField, 0, static_cast<size_t>(texels) * sizeof(float));
	}

	// The start offsets centre the window on the destination texel's block. For a ratio of 4, the
	// nice filter starts at 2 - 12 = -10 and covers -10 to 13 around block 0 to 3; the box filter
	// starts at 0.
	const Pass pass{info, rx, ry, rz, (rx >> 1) - ((rx * diameter) >> 1), (ry >> 1) - ((ry * diameter) >> 1),
		(rz >> 1) - ((rz * diameter) >> 1), *useKernel, boxWeight, errorField};
	if (nice)
		RunMode<true>(pass);
	else
		RunMode<false>(pass);
	return true;
}

bool ResampleRGBA16161616(const ImageResampleInfo &info)
{
	if (!ValidWideRequest(info))
		return false;
	const int rx = info.m_nSrcWidth / info.m_nDestWidth;
	const int ry = info.m_nSrcHeight / info.m_nDestHeight;
	// Assembles each 16-bit channel from two bytes, low byte first, so neither alignment nor the
	// host's byte order matters.
	const auto word = [&info](int x, int y, int c) {
		const uint8 *p = info.m_pSrc + ((static_cast<size_t>(y) * info.m_nSrcWidth + x) * 4 + c) * 2;
		return static_cast<uint32>(p[0] | (p[1] << 8));
	};
	for (int j = 0; j < info.m_nDestHeight; ++j)
	{
		for (int i = 0; i < info.m_nDestWidth; ++i)
		{
			uint8 *out = info.m_pDest + (static_cast<size_t>(j) * info.m_nDestWidth + i) * 8;
			for (int c = 0; c < 4; ++c)
			{
				uint64 sum = 0;
				for (int y = 0; y < ry; ++y)
					for (int x = 0; x < rx; ++x)
						sum += word(i * rx + x, j * ry + y, c);
				// Integer division drops the fraction: 1, 2, 2, 2 averages to 1.
				uint64 mean = sum / static_cast<uint64>(rx * ry);
				if (mean > 65535)
					mean = 65535;
				out[c * 2] = static_cast<uint8>(mean);
				out[c * 2 + 1] = static_cast<uint8>(mean >> 8);
			}
		}
	}
	return true;
}

bool ResampleRGB323232F(const ImageResampleInfo &info)
{
	if (!ValidWideRequest(info))
		return false;
	const int rx = info.m_nSrcWidth / info.m_nDestWidth;
	const int ry = info.m_nSrcHeight / info.m_nDestHeight;
	const float scale = 1.0f / static_cast<float>(rx * ry);
	for (int j = 0; j < info.m_nDestHeight; ++j)
	{
		for (int i = 0; i < info.m_nDestWidth; ++i)
		{
			for (int c = 0; c < 3; ++c)
			{
				float sum = 0.0f;
				for (int y = 0; y < ry; ++y)
				{
					for (int x = 0; x < rx; ++x)
					{
						float v;
						// Copying the bytes avoids reading a float through a pointer that may not
						// be aligned. Values are not clamped, so results can lie outside 0..1.
						memcpy(&v,
							info.m_pSrc + ((static_cast<size_t>(j * ry + y) * info.m_nSrcWidth + i * rx + x) * 3 + c) * 4,
							4);
						sum += v;
					}
				}
				const float mean = sum * scale;
				memcpy(info.m_pDest + ((static_cast<size_t>(j) * info.m_nDestWidth + i) * 3 + c) * 4, &mean, 4);
			}
		}
	}
	return true;
}

bool ImageBuildMipChain(const uint8 *src, uint8 *dst, int width, int height, int depth, ImageFormat dstFormat,
	float srcGamma, float dstGamma, int numLevels)
{
	if (width <= 0 || height <= 0)
		return false;
	if (depth <= 0)
		depth = 1;
	CUtlMemory<uint8> temp;
	// Sized for the full image, the largest level, so one buffer serves the whole chain.
	const int tempBytes = ImageMemoryRequired(width, height, depth, IMAGE_FORMAT_RGBA8888, false);
	if (tempBytes > 0)
		temp.EnsureCapacity(tempBytes);

	int levelWidth = width, levelHeight = height, levelDepth = depth;
	bool result = false;
	for (int level = 0;; ++level)
	{
		ImageResampleInfo info;
		info.m_pSrc = src;
		info.m_pDest = temp.Base();
		info.m_nSrcWidth = width;
		info.m_nSrcHeight = height;
		info.m_nSrcDepth = depth;
		info.m_nDestWidth = levelWidth;
		info.m_nDestHeight = levelHeight;
		info.m_nDestDepth = levelDepth;
		info.m_flSrcGamma = srcGamma;
		info.m_flDestGamma = dstGamma;
		const bool resampled = ResampleRGBA8888(info);
		result = ConvertImageFormat(temp.Base(), IMAGE_FORMAT_RGBA8888, dst, dstFormat, levelWidth, levelHeight) &&
			resampled;

		// With a level count of 0 or less the chain ends at 1 x 1 x 1. An 8 x 2 image gives 8 x 2,
		// 4 x 1, 2 x 1 and 1 x 1.
		if (numLevels > 0 ? level + 1 >= numLevels : (levelWidth == 1 && levelHeight == 1 && levelDepth == 1))
			break;
		// A requested count larger than the chain also ends here, so 1 x 1 x 1 is written once.
		if (numLevels > 0 && levelWidth == 1 && levelHeight == 1 && levelDepth == 1)
			break;
		// Has to run before the sizes are halved, since it skips the level just written.
		dst += ImageMemoryRequired(levelWidth, levelHeight, levelDepth, dstFormat, false);
		levelWidth = levelWidth > 1 ? levelWidth >> 1 : 1;
		levelHeight = levelHeight > 1 ? levelHeight >> 1 : 1;
		levelDepth = levelDepth > 1 ? levelDepth >> 1 : 1;
	}
	return result;
}
