#include "tier1/dxtencode.h"

#include <emmintrin.h>
#include <immintrin.h>

#include <cmath>
#include <cstring>

namespace
{
constexpr int kBlockPixels = 16;
constexpr int kHistorySlots = 16;
// 1 - 2^-50.
constexpr double kBelowBest = 1.0 - 1.0 / 1125899906842624.0;

// Loops that sum doubles have forms for processors with AVX2 (checked at
// run time) that work through several sums side by side with the same
// operations in the same order, so that the results are the same bits.
#define ZYR_TARGET_AVX2 __attribute__((target("avx2")))

// The widest forms the coder may use (DxtSetProcessorForms).
int g_ProcessorForms = 2;

bool HaveAvx2()
{
	static const bool avx2 = [] {
		__builtin_cpu_init();
		return __builtin_cpu_supports("avx2") != 0;
	}();
	return avx2 && g_ProcessorForms >= 1;
}

// The search of the colour splits has a form for processors with
// AVX-512 too (eight sums side by side, with masks).
#define ZYR_TARGET_AVX512 __attribute__((target("avx512f")))

bool HaveAvx512()
{
	static const bool avx512 = [] {
		__builtin_cpu_init();
		return __builtin_cpu_supports("avx512f") != 0;
	}();
	return avx512 && g_ProcessorForms >= 2;
}

int g_AlphaReference = 0;
// Set by every encode call: DXT3 and DXT5 code alpha apart from colour.
bool g_AlphaSeparate = false;
// Set by every encode call: each channel's palette values 0..255 weighted as
// the colours are (value x weight / 255), for the channel weights kept in
// g_EntryWeights.
double g_EntryValue[3][256];
double g_EntryWeights[3] = {-1.0, -1.0, -1.0};
// Whether the weights are finite, which keeps every sum of the colour
// search finite (no infinity or not-a-number in a score, the colours being
// within 0..1): set by every encode call. The
// search's processor-specific forms take only such weights.
bool g_WeightsModest = true;

// Left unset when declared without an initialiser (Vec3{} is zero): the
// per-block arrays of them are written before they are read.
struct Vec3
{
	double v[3];

	double &operator[](int i) { return v[i]; }
	double operator[](int i) const { return v[i]; }
	Vec3 operator+(const Vec3 &o) const { return {{v[0] + o.v[0], v[1] + o.v[1], v[2] + o.v[2]}}; }
	Vec3 operator-(const Vec3 &o) const { return {{v[0] - o.v[0], v[1] - o.v[1], v[2] - o.v[2]}}; }
	Vec3 operator*(double s) const { return {{v[0] * s, v[1] * s, v[2] * s}}; }
	double Dot(const Vec3 &o) const { return v[0] * o.v[0] + v[1] * o.v[1] + v[2] * o.v[2]; }
};

double Median(double a, double b, double c)
{
	if (a > b)
	{
		const double t = a;
		a = b;
		b = t;
	}
	// a <= b
	if (c <= a)
		return a;
	if (c >= b)
		return b;
	return c;
}

// ---------------------------------------------------------------------------
// Bounded least squares: end points at index 0 and T that fit values x_i at
// indices alpha_i, kept within lo..hi. One channel for alpha, three sharing
// the indices for colour.

struct BoundedFitSums
{
	double N = 0.0;  // total weight
	double S = 0.0;  // sum w alpha
	double Q = 0.0;  // sum w alpha^2
};

// Answers false when the indices do not spread (no line through them).
bool BoundedFit(const BoundedFitSums &sums, double T, int channels, const double *A, const double *lo,
	const double *hi, double *e0, double *e1, double &error)
{
	const double N = sums.N;
	const double mu = sums.S / N;
	const double V = sums.Q - N * mu * mu;
	const double p = -mu, q = T - mu;
	const double X00 = N * p * p + V, X01 = N * p * q + V, X11 = N * q * q + V;
	const double delta = X00 * X11;
	if (!(V > 0.0) || delta == 0.0 || T == 0.0)
		return false;
	double numerator = 0.0;
	for (int c = 0; c < channels; ++c)
	{
		const double L0 = V * lo[c] - p * A[c], H0 = V * hi[c] - p * A[c];
		const double L1 = (V * lo[c] - q * A[c]) * X00, H1 = (V * hi[c] - q * A[c]) * X00;
		const double t0 = Median(L0, 0.0, H0) * X01;
		const double E1 = Median(L1, t0, H1);
		const double F1 = E1 * X11;
		const double E0 = Median(L0 * delta, E1 * X01, H0 * delta);
		e0[c] = (E0 / delta + p * A[c]) / V;
		e1[c] = (F1 / delta + q * A[c]) / V;
		const double d = F1 * p - E0 * q;
		numerator += N * d * d + V * (E0 - F1) * (E0 - F1) - A[c] * A[c] * T * T * V * delta * delta;
	}
	error = numerator / (T * T * V * V * delta * delta);
	return true;
}

// ---------------------------------------------------------------------------
// Alpha blocks (DXT5).

struct AlphaFit
{
	double error = 0.0;
	int end0 = 0, end1 = 255;  // bytes; a fit of no samples keeps 0 and 255
	int indices[kBlockPixels] = {};
};

// FitAlphaSetup's search for each value's palette index (the first bound
// between entries it lies below, or the last entry) on processors with
// AVX2: the bounds, e0 + (k + 0.5) (e1 - e0) / T as FitAlphaSetup forms
// them, found and compared side by side; the indices used, a bit each.
ZYR_TARGET_AVX2 int AlphaIndicesAvx2(const double *d, int n, double e0, double e1, int P, int *index, bool &changed)
{
	// Bounds past the last stop no search.
	const __m256d span = _mm256_set1_pd(e1 - e0), T = _mm256_set1_pd(P - 1), first = _mm256_set1_pd(e0);
	const __m256d halves[2] = {_mm256_setr_pd(0.5, 1.5, 2.5, 3.5), _mm256_setr_pd(4.5, 5.5, 6.5, 7.5)};
	__m256d bounds[2];
	for (int h = 0; h < 2; ++h)
	{
		bounds[h] = _mm256_add_pd(first, _mm256_div_pd(_mm256_mul_pd(halves[h], span), T));
		const __m256d past = _mm256_cmp_pd(halves[h], _mm256_set1_pd(P - 1), _CMP_GT_OQ);
		bounds[h] = _mm256_blendv_pd(bounds[h], _mm256_set1_pd(-HUGE_VAL), past);
	}
	const __m256d low = bounds[0], high = bounds[1];
	int used = 0;
	for (int i = 0; i < n; ++i)
	{
		const __m256d value = _mm256_set1_pd(d[i]);
		const int below = _mm256_movemask_pd(_mm256_cmp_pd(value, low, _CMP_LT_OQ)) |
			(_mm256_movemask_pd(_mm256_cmp_pd(value, high, _CMP_LT_OQ)) << 4);
		const int k = __builtin_ctz(static_cast<unsigned>(below | (1 << (P - 1))));
		changed = changed || k != index[i];
		index[i] = k;
		used |= 1 << k;
	}
	return used;
}

// FitAlphaSetup's nearest palette entries (the first of the nearest) of
// samples on processors with AVX2, the entries side by side; the sum of
// the samples' distances, added in order.
ZYR_TARGET_AVX2 double NearestAlphaAvx2(const float *samples, int n, const int *palette, int P, int *indices)
{
	// Missing entries lie infinitely far.
	alignas(32) double entries[8];
	for (int k = 0; k < 8; ++k)
		entries[k] = k < P ? palette[k] : HUGE_VAL;
	const __m256d low = _mm256_load_pd(entries), high = _mm256_load_pd(entries + 4);
	double error = 0.0;
	for (int i = 0; i < n; ++i)
	{
		const __m256d target = _mm256_set1_pd(samples[i] * 255.0);
		const __m256d lowDist = _mm256_mul_pd(_mm256_sub_pd(low, target), _mm256_sub_pd(low, target));
		const __m256d highDist = _mm256_mul_pd(_mm256_sub_pd(high, target), _mm256_sub_pd(high, target));
		__m256d least = _mm256_min_pd(lowDist, highDist);
		least = _mm256_min_pd(least, _mm256_permute4x64_pd(least, _MM_SHUFFLE(1, 0, 3, 2)));
		least = _mm256_min_pd(least, _mm256_permute_pd(least, 5));
		const int nearest = _mm256_movemask_pd(_mm256_cmp_pd(lowDist, least, _CMP_EQ_OQ)) |
			(_mm256_movemask_pd(_mm256_cmp_pd(highDist, least, _CMP_EQ_OQ)) << 4);
		indices[i] = __builtin_ctz(static_cast<unsigned>(nearest));
		error += _mm256_cvtsd_f64(least);
	}
	return error;
}

// The samples a setup fits (0..1) and what every setup that fits them
// finds first: their mean, lowest and highest, and each less the mean.
struct AlphaSamples
{
	int n = 0;
	float samples[kBlockPixels];
	int which[kBlockPixels];  // each sample's place in the block
	double mean = 0.0, lowest = 0.0, highest = 0.0;
	double d[kBlockPixels];

	void Measure()
	{
		if (n == 0)
			return;
		lowest = highest = samples[0];
		for (int i = 0; i < n; ++i)
		{
			mean += samples[i];
			lowest = samples[i] < lowest ? samples[i] : lowest;
			highest = samples[i] > highest ? samples[i] : highest;
		}
		mean /= n;
		for (int i = 0; i < n; ++i)
			d[i] = samples[i] - mean;
	}
};

// Fits one setup: palette size P over the samples.
void FitAlphaSetup(const AlphaSamples &in, int P, AlphaFit &fit)
{
	fit = AlphaFit();
	const int n = in.n;
	if (n == 0)
		return;
	const float *samples = in.samples;
	const double *d = in.d;
	const double mean = in.mean;
	double e0 = in.lowest - mean, e1 = in.highest - mean;
	int index[kBlockPixels] = {};
	const double T = P - 1;
	const double lo = -mean, hi = 1.0 - mean;

	const auto sumsOf = [n](const int *idx, BoundedFitSums &sums, double &A, const double *values) {
		sums = BoundedFitSums();
		A = 0.0;
		for (int i = 0; i < n; ++i)
		{
			sums.N += 1.0;
			sums.S += idx[i];
			sums.Q += static_cast<double>(idx[i]) * idx[i];
			A += idx[i] * values[i];
		}
	};

	const bool vector = HaveAvx2();
	int budget = 64;
	for (int step = 0; step < 65; ++step)
	{
		bool changed = false;
		bool used[8] = {};
		int usedCount = 0;
		// The bounds between neighbouring palette entries.
		double between[8];
		for (int k = 0; k < P - 1 && !vector; ++k)
			between[k] = e0 + (k + 0.5) * (e1 - e0) / T;
		if (vector)
		{
			const int usedBits = AlphaIndicesAvx2(d, n, e0, e1, P, index, changed);
			for (int k = 0; k < P; ++k)
				usedCount += (usedBits >> k) & 1;
		}
		for (int i = 0; i < n && !vector; ++i)
		{
			int k = 0;
			while (k < P - 1 && !(d[i] < between[k]))
				++k;
			changed = changed || k != index[i];
			index[i] = k;
			if (!used[k])
			{
				used[k] = true;
				++usedCount;
			}
		}
		if (usedCount <= 1)
			break;
		BoundedFitSums sums;
		double A;
		sumsOf(index, sums, A, d);
		double f0, f1, error;
		if (!BoundedFit(sums, T, 1, &A, &lo, &hi, &f0, &f1, error))
			break;
		e0 = f0;
		e1 = f1;
		if (budget == 0)
			break;
		--budget;
		if (changed)
			continue;

		// Single moves of one sample to the neighbouring index: of each
		// index's samples the first of the highest moves up, the first of
		// the lowest down.
		int count[8] = {}, highestOf[8], lowestOf[8];
		for (int i = 0; i < n; ++i)
		{
			const int v = index[i];
			if (count[v]++ == 0)
			{
				highestOf[v] = lowestOf[v] = i;
				continue;
			}
			highestOf[v] = d[i] > d[highestOf[v]] ? i : highestOf[v];
			lowestOf[v] = d[i] < d[lowestOf[v]] ? i : lowestOf[v];
		}
		bool moved = false;
		for (int direction = 0; direction < 2 && !moved; ++direction)
		{
			const bool up = direction == 0;
			for (int v = up ? 0 : 1; v <= (up ? P - 2 : P - 1) && !moved; ++v)
			{
				if (count[v] == 0 || !(count[v] > 1 || usedCount > 2))
					continue;
				const int pick = up ? highestOf[v] : lowestOf[v];
				int trial[kBlockPixels];
				memcpy(trial, index, sizeof(trial));
				trial[pick] = up ? v + 1 : v - 1;
				BoundedFitSums trialSums;
				double trialA;
				sumsOf(trial, trialSums, trialA, d);
				double t0, t1, trialError;
				if (BoundedFit(trialSums, T, 1, &trialA, &lo, &hi, &t0, &t1, trialError) && trialError < error)
				{
					e0 = t0;
					e1 = t1;
					moved = true;
				}
			}
		}
		if (!moved)
			break;
	}

	// Finish in bytes: the palette of the two end points, each sample the
	// nearest entry.
	const auto toByte = [mean](double e) {
		const double v = std::floor((mean + e) * 255.0 + 0.5);
		return v < 0.0 ? 0 : (v > 255.0 ? 255 : static_cast<int>(v));
	};
	fit.end0 = toByte(e0);
	fit.end1 = toByte(e1);
	int palette[8];
	palette[0] = fit.end0;
	palette[1] = fit.end1;
	for (int k = 2; k < P; ++k)
		palette[k] = ((P - k) * fit.end0 + (k - 1) * fit.end1 + (P - 2) / 2) / (P - 1);
	fit.error = 0.0;
	if (vector)
	{
		fit.error = NearestAlphaAvx2(samples, n, palette, P, fit.indices);
		return;
	}
	for (int i = 0; i < n; ++i)
	{
		const double target = samples[i] * 255.0;
		int best = 0;
		double bestDist = 0.0;
		for (int k = 0; k < P; ++k)
		{
			const double dist = (palette[k] - target) * (palette[k] - target);
			if (k == 0 || dist < bestDist)
			{
				best = k;
				bestDist = dist;
			}
		}
		fit.indices[i] = best;
		fit.error += bestDist;
	}
}

// The alpha-block coder: palette size, end points and an index per sample.
void CodeAlphaBlock(const float *samples, int n, int &paletteSize, int &end0, int &end1, int *indices)
{
	bool anyZero = false, anyOne = false;
	for (int i = 0; i < n; ++i)
	{
		anyZero = anyZero || samples[i] == 0.0f;
		anyOne = anyOne || samples[i] == 1.0f;
	}
	struct Setup
	{
		int P;
		bool fitZero, fitOne, enabled;
	};
	const Setup setups[5] = {
		{8, true, true, true},
		{6, true, true, true},
		{6, false, true, anyZero},
		{6, true, false, anyOne},
		{6, false, false, anyZero || anyOne},
	};
	bool chosen = false;
	double bestError = 0.0;
	// The samples a setup fits, by those it leaves out (zeros 1, ones 2),
	// measured once; and the fits done, by palette size and samples: a setup
	// that fits the same samples with the same palette size as an earlier
	// one finds the same fit, whose error does not beat the best.
	AlphaSamples subsets[4];
	bool measured[4] = {};
	int fitsDone[5];
	int fitCount = 0;
	for (const Setup &setup : setups)
	{
		if (!setup.enabled)
			continue;
		const int left = (!setup.fitZero && anyZero ? 1 : 0) + (!setup.fitOne && anyOne ? 2 : 0);
		const int fitKey = setup.P * 4 + left;
		bool repeated = false;
		for (int f = 0; f < fitCount; ++f)
			repeated = repeated || fitsDone[f] == fitKey;
		if (repeated)
			continue;
		fitsDone[fitCount++] = fitKey;
		AlphaSamples &fitted = subsets[left];
		if (!measured[left])
		{
			measured[left] = true;
			for (int i = 0; i < n; ++i)
			{
				if ((!setup.fitZero && samples[i] == 0.0f) || (!setup.fitOne && samples[i] == 1.0f))
					continue;
				fitted.which[fitted.n] = i;
				fitted.samples[fitted.n++] = samples[i];
			}
			fitted.Measure();
		}
		const int m = fitted.n;
		const int *which = fitted.which;
		AlphaFit fit;
		FitAlphaSetup(fitted, setup.P, fit);
		if (chosen && !(fit.error < bestError))
			continue;
		chosen = true;
		bestError = fit.error;
		paletteSize = setup.P;
		end0 = fit.end0;
		end1 = fit.end1;
		for (int i = 0; i < n; ++i)
			indices[i] = samples[i] == 0.0f ? 6 : 7;  // fixed entries where not fitted
		for (int j = 0; j < m; ++j)
			indices[which[j]] = fit.indices[j];
	}
}

// Writes an 8-byte DXT5 alpha block. present marks the 16 positions inside
// the surface; samples are theirs, in order.
void WriteAlphaBlock(const float *samples, int n, const bool *present, uint8 *out)
{
	int paletteSize = 6, end0 = 0, end1 = 0;
	int indices[kBlockPixels] = {};
	if (n > 0)
		CodeAlphaBlock(samples, n, paletteSize, end0, end1, indices);
	if (end0 == end1 || n == 0)
	{
		end1 += 1;
		for (int i = 0; i < n; ++i)
			indices[i] = 0;
		paletteSize = 6;
	}
	const bool ordered = paletteSize == 8 ? end0 > end1 : end0 <= end1;
	if (!ordered)
	{
		const int t = end0;
		end0 = end1;
		end1 = t;
		for (int i = 0; i < n; ++i)
		{
			int &k = indices[i];
			if (k <= 1)
				k ^= 1;
			else if (paletteSize == 8)
				k = 9 - k;
			else if (k <= 5)
				k = 7 - k;
		}
	}
	out[0] = static_cast<uint8>(end0);
	out[1] = static_cast<uint8>(end1);
	uint32 groups[2] = {0, 0};
	for (int pos = 0, s = 0; pos < kBlockPixels; ++pos)
	{
		const uint32 index = present[pos] ? static_cast<uint32>(indices[s++]) : 0u;
		groups[pos >> 3] |= index << (3 * (pos & 7));
	}
	for (int g = 0; g < 2; ++g)
	{
		out[2 + 3 * g] = static_cast<uint8>(groups[g]);
		out[3 + 3 * g] = static_cast<uint8>(groups[g] >> 8);
		out[4 + 3 * g] = static_cast<uint8>(groups[g] >> 16);
	}
}

// ---------------------------------------------------------------------------
// Single-colour table.

struct SingleColorEntry
{
	bool valid = false;
	uint8 e0 = 0, e1 = 0;
};

// [0] 5-bit, [1] 6-bit; per rule and 8-bit value.
SingleColorEntry g_SingleColor[2][3][256];
bool g_SingleColorBuilt = false;

int Widen(int q, int bits)
{
	return (q << (8 - bits)) | (q >> (2 * bits - 8));
}

int RuleValue(int rule, int w0, int w1)
{
	switch (rule)
	{
	case 0: return w0;
	case 1: return (w0 + w1) / 2;
	default: return (w0 + 2 * w1 + 1) / 3;
	}
}

void BuildSingleColorTable()
{
	for (int table = 0; table < 2; ++table)
	{
		const int bits = table == 0 ? 5 : 6;
		const int top = (1 << bits) - 1;
		for (int rule = 0; rule < 3; ++rule)
		{
			SingleColorEntry *entries = g_SingleColor[table][rule];
			for (int e0 = top; e0 >= 0; --e0)
			{
				for (int e1 = top; e1 >= 0; --e1)
				{
					const int w0 = Widen(e0, bits), w1 = Widen(e1, bits);
					const int v = RuleValue(rule, w0, w1);
					if (v < 0 || v > 255)
						continue;
					SingleColorEntry &entry = entries[v];
					const int laterDiff = w0 > w1 ? w0 - w1 : w1 - w0;
					const int storedDiff = ((entry.e0 > entry.e1 ? entry.e0 - entry.e1 : entry.e1 - entry.e0)) << (8 - bits);
					if (!entry.valid || storedDiff > laterDiff)
					{
						entry.valid = true;
						entry.e0 = static_cast<uint8>(e0);
						entry.e1 = static_cast<uint8>(e1);
					}
				}
			}
		}
	}
	g_SingleColorBuilt = true;
}

const SingleColorEntry &SingleColor(int channel, int rule, int value)
{
	if (!g_SingleColorBuilt)
		BuildSingleColorTable();
	return g_SingleColor[channel == 1 ? 1 : 0][rule][value];
}

// ---------------------------------------------------------------------------
// Colour blocks.

struct ColorResult
{
	int mode = 4;
	int end0[3] = {}, end1[3] = {};  // 5:6:5 values
	int indices[kBlockPixels] = {};
};

const int kChannelBits[3] = {5, 6, 5};

void CodeSingleColor(const Vec3 *samples, int n, const double *weights, int mode, ColorResult &result)
{
	const int rules = mode == 4 ? 3 : 2;
	double ruleError[3] = {};
	int pairs[3][3][2] = {};
	for (int rule = 0; rule < rules; ++rule)
	{
		for (int c = 0; c < 3; ++c)
		{
			const double first = samples[0][c] * weights[c];
			const double t = weights[c] > 0.0 ? 255.0 / weights[c] * first : 255.0 * samples[0][c];
			double uf = std::floor(t + 0.5);
			const int u = uf < 0.0 ? 0 : (uf > 255.0 ? 255 : static_cast<int>(uf));
			int above = -1, below = -1;
			for (int v = u; v <= 255; ++v)
			{
				if (SingleColor(c, rule, v).valid && (v > u || t <= u))
				{
					above = v;
					break;
				}
			}
			for (int v = u; v >= 0; --v)
			{
				if (SingleColor(c, rule, v).valid && (v < u || t >= u))
				{
					below = v;
					break;
				}
			}
			const auto candidateError = [&](int value) {
				double e = 0.0;
				for (int i = 0; i < n; ++i)
				{
					const double diff = value * weights[c] - samples[i][c] * weights[c] * 255.0;
					e += diff * diff;
				}
				return e;
			};
			int pick;
			double pickError;
			if (above < 0 || below < 0)
			{
				pick = above < 0 ? below : above;
				pickError = pick < 0 ? 0.0 : candidateError(pick);
			}
			else
			{
				const double ea = candidateError(above), eb = candidateError(below);
				if (ea < eb || (ea == eb && (u & 1)))
				{
					pick = above;
					pickError = ea;
				}
				else
				{
					pick = below;
					pickError = eb;
				}
			}
			if (pick >= 0)
			{
				const SingleColorEntry &entry = SingleColor(c, rule, pick);
				pairs[rule][c][0] = entry.e0;
				pairs[rule][c][1] = entry.e1;
			}
			ruleError[rule] += pickError;
		}
	}
	int rule;
	if (mode == 4)
	{
		if (!g_AlphaSeparate && ruleError[0] > ruleError[1])
			rule = ruleError[1] <= ruleError[2] ? 1 : 2;
		else
			rule = ruleError[0] <= ruleError[2] ? 0 : 2;
	}
	else
	{
		rule = ruleError[0] <= ruleError[1] ? 0 : 1;
	}
	for (int c = 0; c < 3; ++c)
	{
		result.end0[c] = pairs[rule][c][0];
		result.end1[c] = pairs[rule][c][1];
	}
	for (int i = 0; i < n; ++i)
		result.indices[i] = rule + 1;
	result.mode = rule == 1 ? 3 : (rule == 2 ? 4 : mode);
}

// Entries past count are unset.
struct Unique
{
	int count = 0;
	Vec3 colour[kBlockPixels];  // weighted
	Vec3 sum[kBlockPixels];     // centred sum / n
	double weight[kBlockPixels];
	// The colours channel by channel, 0 past count (for the forms that take
	// several colours at once).
	alignas(32) double channel[3][kBlockPixels];
};

struct Order
{
	int index[kBlockPixels];
};

// OrderAlong on processors with AVX2 for finite projections (false when
// one is not), both ways at once: the order of equal projections first
// colour first, and (unless null) last colour first; ties tells whether
// any projections are equal (if none, the two orders are the same). Four
// colours' projections are formed at once, each the sum OrderAlong forms,
// and each colour's place is counted for four colours at once: the colours
// that project lower, and those of equal projection on the side that comes
// first.
ZYR_TARGET_AVX2 bool OrdersAlongAvx2(const Unique &unique, const Vec3 &axis, Order &firstFirst, Order *lastFirst,
	bool &ties)
{
	const int u = unique.count, vectors = (u + 3) / 4;
	static const double kPositions[kBlockPixels] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15};
	alignas(32) double projections[kBlockPixels];
	__m256d finite = _mm256_castsi256_pd(_mm256_set1_epi64x(-1));
	const __m256d infinity = _mm256_set1_pd(HUGE_VAL);
	const __m256d magnitude = _mm256_castsi256_pd(_mm256_set1_epi64x(~(1ll << 63)));
	for (int v = 0; v < vectors; ++v)
	{
		__m256d terms[3];
		for (int c = 0; c < 3; ++c)
			terms[c] = _mm256_mul_pd(_mm256_broadcast_sd(&axis.v[c]), _mm256_load_pd(&unique.channel[c][4 * v]));
		const __m256d projection = _mm256_add_pd(_mm256_add_pd(terms[0], terms[1]), terms[2]);
		finite = _mm256_and_pd(finite, _mm256_cmp_pd(_mm256_and_pd(projection, magnitude), infinity, _CMP_LT_OQ));
		_mm256_store_pd(projections + 4 * v, projection);
	}
	if (_mm256_movemask_pd(finite) != 0xF)
		return false;
	alignas(32) int64 lower[kBlockPixels], before[kBlockPixels], after[kBlockPixels];
	__m256i equal = _mm256_setzero_si256();
	for (int v = 0; v < vectors; ++v)
	{
		const __m256d projection = _mm256_load_pd(projections + 4 * v);
		const __m256d position = _mm256_loadu_pd(kPositions + 4 * v);
		__m256i below = _mm256_setzero_si256(), sameBefore = below, sameAfter = below;
		for (int i = 0; i < u; ++i)
		{
			const __m256d pi = _mm256_broadcast_sd(projections + i), at = _mm256_broadcast_sd(kPositions + i);
			const __m256d same = _mm256_cmp_pd(pi, projection, _CMP_EQ_OQ);
			// (The masks are -1 where set: subtracting counts them.)
			below = _mm256_sub_epi64(below, _mm256_castpd_si256(_mm256_cmp_pd(pi, projection, _CMP_LT_OQ)));
			sameBefore = _mm256_sub_epi64(sameBefore,
				_mm256_castpd_si256(_mm256_and_pd(same, _mm256_cmp_pd(at, position, _CMP_LT_OQ))));
			sameAfter = _mm256_sub_epi64(sameAfter,
				_mm256_castpd_si256(_mm256_and_pd(same, _mm256_cmp_pd(at, position, _CMP_GT_OQ))));
		}
		_mm256_store_si256(reinterpret_cast<__m256i *>(lower + 4 * v), below);
		_mm256_store_si256(reinterpret_cast<__m256i *>(before + 4 * v), sameBefore);
		_mm256_store_si256(reinterpret_cast<__m256i *>(after + 4 * v), sameAfter);
		equal = _mm256_or_si256(equal, sameBefore);
	}
	ties = !_mm256_testz_si256(equal, equal);
	for (int j = 0; j < u; ++j)
	{
		firstFirst.index[lower[j] + before[j]] = j;
		if (lastFirst)
			lastFirst->index[lower[j] + after[j]] = j;
	}
	return true;
}

// The colours by their projection on the axis, lowest first; of equal
// projections the first colour comes first, or with lastLowest the last.
void OrderAlong(const Unique &unique, const Vec3 &axis, bool lastLowest, Order &order)
{
	Order other;
	bool ties;
	if (g_WeightsModest && HaveAvx2() &&
		OrdersAlongAvx2(unique, axis, lastLowest ? other : order, lastLowest ? &order : nullptr, ties))
		return;
	const int u = unique.count;
	double projection[kBlockPixels];
	bool finite = true;
	for (int j = 0; j < u; ++j)
	{
		projection[j] = axis.Dot(unique.colour[j]);
		finite = finite && std::isfinite(projection[j]);
	}
	if (finite)
	{
		// Finite projections order strictly (ties by position): each
		// colour's place is the number of colours before it, those that
		// project lower and those of equal projection on the side that
		// comes first.
		for (int j = 0; j < u; ++j)
		{
			const double pj = projection[j];
			int place = 0;
			if (lastLowest)
			{
				for (int i = 0; i < j; ++i)
					place += projection[i] < pj;
				for (int i = j + 1; i < u; ++i)
					place += projection[i] <= pj;
			}
			else
			{
				for (int i = 0; i < j; ++i)
					place += projection[i] <= pj;
				for (int i = j + 1; i < u; ++i)
					place += projection[i] < pj;
			}
			order.index[place] = j;
		}
		return;
	}
	// Otherwise repeatedly the lowest colour not yet taken, as compared.
	bool taken[kBlockPixels] = {};
	for (int pos = 0; pos < u; ++pos)
	{
		int best = -1;
		for (int j = 0; j < u; ++j)
		{
			if (taken[j])
				continue;
			if (best < 0 || projection[j] < projection[best] || (lastLowest && projection[j] == projection[best]))
				best = j;
		}
		taken[best] = true;
		order.index[pos] = best;
	}
}

bool SameOrder(const Order &a, const Order &b, int u)
{
	bool equal = true, reversed = true;
	for (int i = 0; i < u && (equal || reversed); ++i)
	{
		equal = equal && a.index[i] == b.index[i];
		reversed = reversed && a.index[i] == b.index[u - 1 - i];
	}
	return equal || reversed;
}

// PrincipalAxis's powers of the colours' scatter on processors with AVX2:
// a row of the matrix to a vector, each entry formed by the operations
// PrincipalAxis forms it with, in the same order.
ZYR_TARGET_AVX2 void ScatterPowerAvx2(const Vec3 *z, int n, double (*C)[3])
{
	__m256d row[3] = {_mm256_setzero_pd(), _mm256_setzero_pd(), _mm256_setzero_pd()};
	for (int i = 0; i < n; ++i)
	{
		const __m256d colour = _mm256_setr_pd(z[i][0], z[i][1], z[i][2], 0.0);
		for (int r = 0; r < 3; ++r)
			row[r] = _mm256_add_pd(row[r], _mm256_mul_pd(_mm256_set1_pd(z[i][r]), colour));
	}
	for (int round = 0; round < 3; ++round)
	{
		alignas(32) double diagonal[3][4];
		for (int r = 0; r < 3; ++r)
			_mm256_store_pd(diagonal[r], row[r]);
		const double trace = diagonal[0][0] + diagonal[1][1] + diagonal[2][2];
		if (trace > 0.0)
		{
			const __m256d scale = _mm256_set1_pd(3.5 / trace);
			for (__m256d &values : row)
				values = _mm256_mul_pd(values, scale);
		}
		for (int square = 0; square < 4; ++square)
		{
			__m256d squared[3];
			for (int r = 0; r < 3; ++r)
			{
				squared[r] = _mm256_add_pd(_mm256_setzero_pd(),
					_mm256_mul_pd(_mm256_permute4x64_pd(row[r], 0x00), row[0]));
				squared[r] =
					_mm256_add_pd(squared[r], _mm256_mul_pd(_mm256_permute4x64_pd(row[r], 0x55), row[1]));
				squared[r] =
					_mm256_add_pd(squared[r], _mm256_mul_pd(_mm256_permute4x64_pd(row[r], 0xAA), row[2]));
			}
			for (int r = 0; r < 3; ++r)
				row[r] = squared[r];
		}
	}
	for (int r = 0; r < 3; ++r)
	{
		alignas(32) double values[4];
		_mm256_store_pd(values, row[r]);
		for (int c = 0; c < 3; ++c)
			C[r][c] = values[c];
	}
}

Vec3 PrincipalAxis(const Vec3 *z, int n)
{
	double C[3][3] = {};
	const bool vector = g_WeightsModest && HaveAvx2();
	if (vector)
		ScatterPowerAvx2(z, n, C);
	for (int i = 0; i < n && !vector; ++i)
		for (int r = 0; r < 3; ++r)
			for (int c = 0; c < 3; ++c)
				C[r][c] += z[i][r] * z[i][c];
	for (int round = 0; round < 3 && !vector; ++round)
	{
		const double trace = C[0][0] + C[1][1] + C[2][2];
		if (trace > 0.0)
		{
			const double scale = 3.5 / trace;
			for (auto &row : C)
				for (double &value : row)
					value *= scale;
		}
		for (int square = 0; square < 4; ++square)
		{
			double S[3][3] = {};
			for (int r = 0; r < 3; ++r)
				for (int c = 0; c < 3; ++c)
					for (int k = 0; k < 3; ++k)
						S[r][c] += C[r][k] * C[k][c];
			memcpy(C, S, sizeof(C));
		}
	}
	int column = 0;
	if (!(C[1][1] < C[0][0]))
		column = 1;
	const double larger = C[0][0] > C[1][1] ? C[0][0] : C[1][1];
	if (!(C[2][2] < larger))
		column = 2;
	Vec3 axis{};
	const double diagonal = C[column][column];
	if (diagonal > 0.0 && std::isfinite(diagonal))
	{
		const double root = std::sqrt(diagonal);
		for (int r = 0; r < 3; ++r)
			axis[r] = C[r][column] / root;
	}
	return axis;
}

// FarthestPairAxis's pair on processors with AVX2: the distances from
// colour i to four colours j at once (each the sum FarthestPairAxis
// forms), each lane keeping its first farthest i; then the first pair (by
// i, then j) of the farthest.
ZYR_TARGET_AVX2 void FarthestPairAvx2(const Unique &unique, int &bi, int &bj, double &best)
{
	const int u = unique.count, vectors = (u + 3) / 4;
	static const double kPositions[kBlockPixels] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15};
	__m256d farthest[4], from[4];
	for (int v = 0; v < vectors; ++v)
	{
		farthest[v] = _mm256_set1_pd(-1.0);
		from[v] = _mm256_setzero_pd();
	}
	const __m256d count = _mm256_set1_pd(u);
	for (int i = 0; i + 1 < u; ++i)
	{
		const __m256d at = _mm256_broadcast_sd(kPositions + i);
		for (int v = i / 4; v < vectors; ++v)
		{
			const __m256d position = _mm256_loadu_pd(kPositions + 4 * v);
			__m256d dist = _mm256_setzero_pd();
			for (int c = 0; c < 3; ++c)
			{
				const __m256d d =
					_mm256_sub_pd(_mm256_broadcast_sd(&unique.channel[c][i]), _mm256_load_pd(&unique.channel[c][4 * v]));
				dist = c == 0 ? _mm256_mul_pd(d, d) : _mm256_add_pd(dist, _mm256_mul_pd(d, d));
			}
			// Colours j after i (and within the count) whose distance is
			// the farthest yet.
			const __m256d later = _mm256_and_pd(_mm256_cmp_pd(position, at, _CMP_GT_OQ),
				_mm256_cmp_pd(position, count, _CMP_LT_OQ));
			const __m256d take = _mm256_and_pd(later, _mm256_cmp_pd(dist, farthest[v], _CMP_GT_OQ));
			farthest[v] = _mm256_blendv_pd(farthest[v], dist, take);
			from[v] = _mm256_blendv_pd(from[v], at, take);
		}
	}
	alignas(32) double dists[kBlockPixels], starts[kBlockPixels];
	for (int v = 0; v < vectors; ++v)
	{
		_mm256_store_pd(dists + 4 * v, farthest[v]);
		_mm256_store_pd(starts + 4 * v, from[v]);
	}
	best = -1.0;
	bi = bj = 0;
	for (int j = 1; j < u; ++j)
	{
		const int i = static_cast<int>(starts[j]);
		if (dists[j] > best || (dists[j] == best && i < bi))
		{
			best = dists[j];
			bi = i;
			bj = j;
		}
	}
}

Vec3 FarthestPairAxis(const Unique &unique)
{
	int bi = 0, bj = 0;
	double best = -1.0;
	const bool vector = g_WeightsModest && HaveAvx2();
	if (vector)
		FarthestPairAvx2(unique, bi, bj, best);
	for (int i = 0; i < unique.count && !vector; ++i)
	{
		for (int j = i + 1; j < unique.count; ++j)
		{
			const Vec3 d = unique.colour[i] - unique.colour[j];
			const double dist = d.Dot(d);
			if (dist > best)
			{
				best = dist;
				bi = i;
				bj = j;
			}
		}
	}
	Vec3 axis{};
	if (best > 0.0)
		axis = (unique.colour[bi] - unique.colour[bj]) * (1.0 / std::sqrt(best));
	return axis;
}


// Each position's weight and sum in an order, and their multiples as
// ClusterFit forms them for the third group (g = 2) and for the move to
// the fourth.
struct SplitTerms
{
	double w[kBlockPixels], w2[kBlockPixels], w4[kBlockPixels], w5[kBlockPixels];
	double sum[3][kBlockPixels], sum2[3][kBlockPixels];

	SplitTerms(const Unique &unique, const Order &order)
	{
		for (int pos = 0; pos < unique.count; ++pos)
		{
			const int j = order.index[pos];
			w[pos] = unique.weight[j];
			w2[pos] = unique.weight[j] * 2;
			w4[pos] = unique.weight[j] * 2 * 2;
			w5[pos] = unique.weight[j] * 5.0;
			for (int c = 0; c < 3; ++c)
			{
				sum[c][pos] = unique.sum[j][c];
				sum2[c][pos] = unique.sum[j][c] * 2;
			}
		}
	}
};

// The best split of each first split point a (lane a - 1): its score, b
// and c, and whether it has one (a bit per lane).
struct SplitLanes
{
	double score[16], b[16], c[16];
	int found = 0;

	// The best of the lanes' bests for a = first .. 1, taken in that order
	// (ClusterFit's): a score at least the best one's replaces it. False
	// when none has one.
	bool Best(int first, int &bestA, int &bestB, int &bestC) const
	{
		bool any = false;
		double bestScore = 0.0;
		for (int a = first; a >= 1; --a)
		{
			const int lane = a - 1;
			if (!((found >> lane) & 1) || (any && score[lane] < bestScore))
				continue;
			any = true;
			bestScore = score[lane];
			bestA = a;
			bestB = static_cast<int>(b[lane]);
			bestC = static_cast<int>(c[lane]);
		}
		return any;
	}
};

// The unbounded search of ClusterFit on processors with AVX2: the split of
// an order into groups that ClusterFit finds, with the same scores. The
// first split point a is the lane (four to a vector); for each second split
// point b every lane forms, operation for operation, the sums ClusterFit
// forms for its a and that b, and keeps its best split by ClusterFit's rule
// (a score at least the best one's replaces it). The lanes' bests are then
// taken in ClusterFit's order of a. False when no split spreads.
ZYR_TARGET_AVX2 bool BestSplitAvx2(const Unique &unique, const Order &order, int K, int &bestA, int &bestB,
	int &bestC)
{
	const int u = unique.count, groups = (u - 1 + 3) / 4;
	const SplitTerms terms(unique, order);
	const double *w = terms.w, *w2 = terms.w2, *w4 = terms.w4, *w5 = terms.w5;
	const double(*sum)[kBlockPixels] = terms.sum, (*sum2)[kBlockPixels] = terms.sum2;
	// The second group's sums from a to each position (0 up to a: lane a
	// adds nothing before its own position).
	__m256d prefixS[kBlockPixels + 1][4], prefixQ[kBlockPixels + 1][4], prefixX[kBlockPixels + 1][4][3];
	__m256d firstA[4];
	for (int g = 0; g < groups; ++g)
	{
		firstA[g] = _mm256_setr_pd(4 * g + 1, 4 * g + 2, 4 * g + 3, 4 * g + 4);
		__m256d S = _mm256_setzero_pd(), Q = _mm256_setzero_pd(), X[3] = {S, S, S};
		// (No lane adds before its first a; the sums there are not read.)
		for (int pos = 4 * g + 1; pos < u; ++pos)
		{
			prefixS[pos][g] = S;
			prefixQ[pos][g] = Q;
			for (int c = 0; c < 3; ++c)
				prefixX[pos][g][c] = X[c];
			const __m256d from = _mm256_cmp_pd(_mm256_set1_pd(pos), firstA[g], _CMP_GE_OQ);
			const __m256d weight = _mm256_set1_pd(w[pos]);
			S = _mm256_blendv_pd(S, _mm256_add_pd(S, weight), from);
			Q = _mm256_blendv_pd(Q, _mm256_add_pd(Q, weight), from);
			for (int c = 0; c < 3; ++c)
				X[c] = _mm256_blendv_pd(X[c], _mm256_add_pd(X[c], _mm256_set1_pd(sum[c][pos])), from);
		}
		prefixS[u][g] = S;
		prefixQ[u][g] = Q;
		for (int c = 0; c < 3; ++c)
			prefixX[u][g][c] = X[c];
	}
	const __m256d lastA = _mm256_set1_pd(u - 1);
	__m256d best[4], splitB[4], splitC[4], found[4];
	for (int g = 0; g < groups; ++g)
	{
		best[g] = _mm256_set1_pd(-HUGE_VAL);
		splitB[g] = splitC[g] = found[g] = _mm256_setzero_pd();
	}
	for (int b = u; b >= 1; --b)
	{
		const __m256d upToB = _mm256_set1_pd(b);
		for (int g = 0; g < groups && 4 * g + 1 <= b; ++g)
		{
			// Lanes whose a is at most b (and u - 1).
			const __m256d lanes =
				_mm256_and_pd(_mm256_cmp_pd(firstA[g], upToB, _CMP_LE_OQ), _mm256_cmp_pd(firstA[g], lastA, _CMP_LE_OQ));
			__m256d S = prefixS[b][g], Q0 = prefixQ[b][g];
			__m256d X[3] = {prefixX[b][g][0], prefixX[b][g][1], prefixX[b][g][2]};
			for (int pos = b; pos < u; ++pos)
			{
				S = _mm256_add_pd(S, _mm256_broadcast_sd(&w2[pos]));
				Q0 = _mm256_add_pd(Q0, _mm256_broadcast_sd(&w4[pos]));
				for (int c = 0; c < 3; ++c)
					X[c] = _mm256_add_pd(X[c], _mm256_broadcast_sd(&sum2[c][pos]));
			}
			const __m256d D0 = _mm256_sub_pd(Q0, _mm256_mul_pd(S, S));
			__m256d Q = _mm256_add_pd(D0, _mm256_mul_pd(S, S));
			for (int c = u; c >= b; --c)
			{
				if (c < u)
				{
					S = _mm256_add_pd(S, _mm256_broadcast_sd(&w[c]));
					Q = _mm256_add_pd(Q, _mm256_broadcast_sd(&w5[c]));
					for (int ch = 0; ch < 3; ++ch)
						X[ch] = _mm256_add_pd(X[ch], _mm256_broadcast_sd(&sum[ch][c]));
				}
				if (K == 2 && c != u)
					break;
				const __m256d D = _mm256_sub_pd(Q, _mm256_mul_pd(S, S));
				const __m256d dot = _mm256_add_pd(_mm256_add_pd(_mm256_mul_pd(X[0], X[0]), _mm256_mul_pd(X[1], X[1])),
					_mm256_mul_pd(X[2], X[2]));
				// ClusterFit's test for a quotient that must round below the
				// best one's: such lanes are not divided.
				const __m256d bound = _mm256_mul_pd(best[g], D);
				const __m256d below = _mm256_and_pd(
					_mm256_and_pd(_mm256_cmp_pd(bound, _mm256_set1_pd(1e-300), _CMP_GT_OQ),
						_mm256_cmp_pd(bound, _mm256_set1_pd(1e300), _CMP_LT_OQ)),
					_mm256_cmp_pd(dot, _mm256_mul_pd(bound, _mm256_set1_pd(kBelowBest)), _CMP_LT_OQ));
				const __m256d open =
					_mm256_andnot_pd(below, _mm256_and_pd(lanes, _mm256_cmp_pd(D, _mm256_setzero_pd(), _CMP_GT_OQ)));
				if (!_mm256_movemask_pd(open))
					continue;
				const __m256d score = _mm256_div_pd(dot, D);
				const __m256d take = _mm256_and_pd(open, _mm256_cmp_pd(score, best[g], _CMP_GE_OQ));
				best[g] = _mm256_blendv_pd(best[g], score, take);
				splitB[g] = _mm256_blendv_pd(splitB[g], upToB, take);
				splitC[g] = _mm256_blendv_pd(splitC[g], _mm256_set1_pd(c), take);
				found[g] = _mm256_or_pd(found[g], take);
			}
		}
	}
	SplitLanes lanes;
	for (int g = 0; g < groups; ++g)
	{
		_mm256_storeu_pd(lanes.score + 4 * g, best[g]);
		_mm256_storeu_pd(lanes.b + 4 * g, splitB[g]);
		_mm256_storeu_pd(lanes.c + 4 * g, splitC[g]);
		lanes.found |= _mm256_movemask_pd(found[g]) << (4 * g);
	}
	return lanes.Best(u - 1, bestA, bestB, bestC);
}

// BestSplitAvx2 on processors with AVX-512: eight first split points a to
// a vector, the lanes of each step chosen by masks.
ZYR_TARGET_AVX512 bool BestSplitAvx512(const Unique &unique, const Order &order, int K, int &bestA, int &bestB,
	int &bestC)
{
	const int u = unique.count, groups = (u - 1 + 7) / 8;
	const SplitTerms terms(unique, order);
	const double *w = terms.w, *w2 = terms.w2, *w4 = terms.w4, *w5 = terms.w5;
	const double(*sum)[kBlockPixels] = terms.sum, (*sum2)[kBlockPixels] = terms.sum2;
	// The lanes of group g whose a is at most limit (lane l's a is 8 g + l + 1).
	const auto upTo = [](int g, int limit) {
		const int count = limit - 8 * g;
		return static_cast<__mmask8>(count >= 8 ? 0xFF : count <= 0 ? 0 : (1 << count) - 1);
	};
	__m512d prefixS[kBlockPixels + 1][2], prefixQ[kBlockPixels + 1][2], prefixX[kBlockPixels + 1][2][3];
	for (int g = 0; g < groups; ++g)
	{
		__m512d S = _mm512_setzero_pd(), Q = S, X[3] = {S, S, S};
		for (int pos = 8 * g + 1; pos < u; ++pos)
		{
			prefixS[pos][g] = S;
			prefixQ[pos][g] = Q;
			for (int c = 0; c < 3; ++c)
				prefixX[pos][g][c] = X[c];
			const __mmask8 from = upTo(g, pos);
			const __m512d weight = _mm512_set1_pd(w[pos]);
			S = _mm512_mask_add_pd(S, from, S, weight);
			Q = _mm512_mask_add_pd(Q, from, Q, weight);
			for (int c = 0; c < 3; ++c)
				X[c] = _mm512_mask_add_pd(X[c], from, X[c], _mm512_set1_pd(sum[c][pos]));
		}
		prefixS[u][g] = S;
		prefixQ[u][g] = Q;
		for (int c = 0; c < 3; ++c)
			prefixX[u][g][c] = X[c];
	}
	__m512d best[2], splitB[2], splitC[2];
	__mmask8 found[2] = {0, 0};
	for (int g = 0; g < groups; ++g)
	{
		best[g] = _mm512_set1_pd(-HUGE_VAL);
		splitB[g] = splitC[g] = _mm512_setzero_pd();
	}
	const __m512d zero = _mm512_setzero_pd(), tiny = _mm512_set1_pd(1e-300), huge = _mm512_set1_pd(1e300);
	const __m512d belowBest = _mm512_set1_pd(kBelowBest);
	for (int b = u; b >= 1; --b)
	{
		for (int g = 0; g < groups && 8 * g + 1 <= b; ++g)
		{
			const __mmask8 lanes = upTo(g, b < u - 1 ? b : u - 1);
			__m512d S = prefixS[b][g], Q0 = prefixQ[b][g];
			__m512d X[3] = {prefixX[b][g][0], prefixX[b][g][1], prefixX[b][g][2]};
			for (int pos = b; pos < u; ++pos)
			{
				S = _mm512_add_pd(S, _mm512_set1_pd(w2[pos]));
				Q0 = _mm512_add_pd(Q0, _mm512_set1_pd(w4[pos]));
				for (int c = 0; c < 3; ++c)
					X[c] = _mm512_add_pd(X[c], _mm512_set1_pd(sum2[c][pos]));
			}
			const __m512d D0 = _mm512_sub_pd(Q0, _mm512_mul_pd(S, S));
			__m512d Q = _mm512_add_pd(D0, _mm512_mul_pd(S, S));
			for (int c = u; c >= b; --c)
			{
				if (c < u)
				{
					S = _mm512_add_pd(S, _mm512_set1_pd(w[c]));
					Q = _mm512_add_pd(Q, _mm512_set1_pd(w5[c]));
					for (int ch = 0; ch < 3; ++ch)
						X[ch] = _mm512_add_pd(X[ch], _mm512_set1_pd(sum[ch][c]));
				}
				if (K == 2 && c != u)
					break;
				const __m512d D = _mm512_sub_pd(Q, _mm512_mul_pd(S, S));
				const __m512d dot = _mm512_add_pd(_mm512_add_pd(_mm512_mul_pd(X[0], X[0]), _mm512_mul_pd(X[1], X[1])),
					_mm512_mul_pd(X[2], X[2]));
				// ClusterFit's test for a quotient that must round below the
				// best one's: such lanes are not divided.
				const __m512d bound = _mm512_mul_pd(best[g], D);
				__mmask8 below = _mm512_cmp_pd_mask(bound, tiny, _CMP_GT_OQ);
				below = _mm512_mask_cmp_pd_mask(below, bound, huge, _CMP_LT_OQ);
				below = _mm512_mask_cmp_pd_mask(below, dot, _mm512_mul_pd(bound, belowBest), _CMP_LT_OQ);
				const __mmask8 open = _mm512_mask_cmp_pd_mask(lanes & static_cast<__mmask8>(~below), D, zero, _CMP_GT_OQ);
				if (!open)
					continue;
				const __m512d score = _mm512_div_pd(dot, D);
				const __mmask8 take = _mm512_mask_cmp_pd_mask(open, score, best[g], _CMP_GE_OQ);
				best[g] = _mm512_mask_mov_pd(best[g], take, score);
				splitB[g] = _mm512_mask_mov_pd(splitB[g], take, _mm512_set1_pd(b));
				splitC[g] = _mm512_mask_mov_pd(splitC[g], take, _mm512_set1_pd(c));
				found[g] |= take;
			}
		}
	}
	SplitLanes lanes;
	for (int g = 0; g < groups; ++g)
	{
		_mm512_storeu_pd(lanes.score + 8 * g, best[g]);
		_mm512_storeu_pd(lanes.b + 8 * g, splitB[g]);
		_mm512_storeu_pd(lanes.c + 8 * g, splitC[g]);
		lanes.found |= found[g] << (8 * g);
	}
	return lanes.Best(u - 1, bestA, bestB, bestC);
}

struct ClusterFitResult
{
	Vec3 end0{}, end1{};  // centred
	double error = 0.0;
	Vec3 axis{};
	int steps = 1;
};

// Searches every split of an order into up to K + 1 consecutive groups.
// Bounded: end points within lo..hi per channel.
bool ClusterFit(const Unique &unique, const Order &order, int K, bool bounded, const double *lo, const double *hi,
	ClusterFitResult &result)
{
	const int u = unique.count;
	bool found = false;
	int bestA = 0, bestB = 0, bestC = 0;
	double bestScore = 0.0;

	// Group of each position for a split. The positions before a are in
	// group 0 and add exact zeros: the sums start at a.
	const auto evaluate = [&](int a, int b, int c, double &S, double &D, Vec3 &X, int &highest) {
		S = 0.0;
		double Q = 0.0;
		X = Vec3();
		highest = 0;
		for (int pos = a; pos < u; ++pos)
		{
			const int g = pos < a ? 0 : (pos < b ? 1 : (pos < c ? 2 : 3));
			const int j = order.index[pos];
			S += unique.weight[j] * g;
			Q += unique.weight[j] * g * g;
			X = X + unique.sum[j] * g;
			highest = g > highest ? g : highest;
		}
		D = Q - S * S;
	};

	// The unbounded search in lanes where the processor allows.
	const bool wide = !bounded && g_WeightsModest && HaveAvx512();
	const bool vector = !bounded && g_WeightsModest && HaveAvx2();
	if (wide)
		found = BestSplitAvx512(unique, order, K, bestA, bestB, bestC);
	else if (vector)
		found = BestSplitAvx2(unique, order, K, bestA, bestB, bestC);
	// For each first and second split point the sums start with the third at
	// u and follow it down one colour at a time (each step moves a colour
	// from the third group to the fourth).
	for (int a = u - 1; a >= 1 && !wide && !vector; --a)
	{
		// The sums over positions a..b-1 (the second group), grown one
		// position at a time: the first steps of evaluate(a, b, u) for every
		// b, in its order.
		// (Plain arrays: only the entries from a on are written and read.)
		double prefixS[kBlockPixels + 1], prefixQ[kBlockPixels + 1], prefixX[kBlockPixels + 1][3];
		prefixS[a] = prefixQ[a] = 0.0;
		prefixX[a][0] = prefixX[a][1] = prefixX[a][2] = 0.0;
		for (int pos = a; pos < u; ++pos)
		{
			const int j = order.index[pos], g = 1;
			prefixS[pos + 1] = prefixS[pos] + unique.weight[j] * g;
			prefixQ[pos + 1] = prefixQ[pos] + unique.weight[j] * g * g;
			const Vec3 added = unique.sum[j] * g;
			for (int c = 0; c < 3; ++c)
				prefixX[pos + 1][c] = prefixX[pos][c] + added[c];
		}
		for (int b = u; b >= a; --b)
		{
			// evaluate(a, b, u) from the prefix on: the third group.
			double S = prefixS[b], Q0 = prefixQ[b];
			Vec3 X = {{prefixX[b][0], prefixX[b][1], prefixX[b][2]}};
			int highest = b > a ? 1 : 0;
			for (int pos = b; pos < u; ++pos)
			{
				const int j = order.index[pos], g = 2;
				S += unique.weight[j] * g;
				Q0 += unique.weight[j] * g * g;
				X = X + unique.sum[j] * g;
				highest = g;
			}
			double D = Q0 - S * S;
			double Q = D + S * S;
			for (int c = u; c >= b; --c)
			{
				if (c < u)
				{
					const int j = order.index[c];
					S += unique.weight[j];
					Q += unique.weight[j] * 5.0;  // 3^2 - 2^2
					X = X + unique.sum[j];
					highest = 3;
				}
				if (K == 2 && c != u)
					break;
				D = Q - S * S;
				if (!(D > 0.0))
					continue;
				double score;
				if (!bounded)
				{
					// Larger is better. A step whose quotient must round
					// below the best one's is passed over without dividing:
					// X.X below best x D x (1 - 2^-50) puts the exact
					// quotient below best x (1 - 2^-51), under the double
					// before best, whatever the roundings of the products
					// (in the range where they are within 2^-53 of theirs).
					const double dot = X.Dot(X);
					const double bound = bestScore * D;
					if (found && bound > 1e-300 && bound < 1e300 && dot < bound * kBelowBest)
						continue;
					score = dot / D;
					if (found && score < bestScore)
						continue;
				}
				else
				{
					BoundedFitSums sums;
					sums.N = 1.0;
					sums.S = S;
					sums.Q = Q;
					double e0[3], e1[3], error;
					if (!BoundedFit(sums, highest, 3, X.v, lo, hi, e0, e1, error))
						continue;
					score = error;  // smaller is better
					if (found && score > bestScore)
						continue;
				}
				found = true;
				bestScore = score;
				bestA = a;
				bestB = b;
				bestC = c;
			}
		}
	}
	if (!found)
		return false;

	// Only the last group beside the first: its colours move to the third.
	const bool g1 = bestB > bestA, g2 = bestC > bestB, g3 = u > bestC;
	const int nonEmpty = int(g1) + int(g2) + int(g3);
	if (nonEmpty == 1 && g3)
		bestC = u;
	double S, D;
	Vec3 X{};
	int highest;
	evaluate(bestA, bestB, bestC, S, D, X, highest);
	result.axis = X;
	if (!bounded)
	{
		const int T = int(bestA < u) + int(bestB < u) + int(bestC < u);
		result.end0 = X * (-S / D);
		result.end1 = X * ((T - S) / D);
		result.error = -X.Dot(X) / D;
		result.steps = nonEmpty == 1 ? 1 : T;
		return true;
	}
	BoundedFitSums sums;
	sums.N = 1.0;
	sums.S = S;
	sums.Q = D + S * S;
	double e0[3], e1[3];
	if (!BoundedFit(sums, highest, 3, X.v, lo, hi, e0, e1, result.error))
		return false;
	for (int ch = 0; ch < 3; ++ch)
	{
		result.end0[ch] = e0[ch];
		result.end1[ch] = e1[ch];
	}
	result.steps = nonEmpty == 1 ? 1 : highest;
	return true;
}

// The ring of orders met while refining.
struct OrderHistory
{
	Order slots[kHistorySlots];
	int current = 0;
	bool wrapped = false;

	void Reset(const Order &first)
	{
		slots[0] = first;
		current = 0;
		wrapped = false;
	}
	void Push(const Order &order)
	{
		current = (current + 1) % kHistorySlots;
		if (current == 0)
			wrapped = true;
		slots[current] = order;
	}
	bool Repeats(int u) const
	{
		for (int back = 1; back < kHistorySlots; ++back)
		{
			const int slot = current - back;
			if (slot < 0 && !wrapped)
				break;
			if (SameOrder(slots[current], slots[(slot + kHistorySlots) % kHistorySlots], u))
				return true;
		}
		return false;
	}
};

// One refinement pass: fit, reorder along the fit's axis, until the order
// repeats or the budget runs out. A pass that starts from the farthest
// pair's axis (farthestPair, or null) fits nothing in its first step.
void RefinePass(const Unique &unique, OrderHistory &history, int K, bool bounded, const Vec3 *farthestPair,
	int budget, bool secondVariantFree, const double *lo, const double *hi, bool &fitted, ClusterFitResult &fit,
	Order &saved)
{
	fitted = false;
	for (bool first = true;; first = false)
	{
		Vec3 axis{};
		if (first && farthestPair)
		{
			axis = *farthestPair;
		}
		else
		{
			ClusterFitResult step;
			if (ClusterFit(unique, history.slots[history.current], K, bounded, lo, hi, step))
			{
				fit = step;
				fitted = true;
			}
			axis = step.axis;
		}
		// Both orders along the axis at once where the processor allows:
		// without equal projections the second is the first.
		Order next, variant;
		bool both = false, ties = true;
		if (g_WeightsModest && HaveAvx2())
			both = OrdersAlongAvx2(unique, axis, next, &variant, ties);
		if (!both)
			OrderAlong(unique, axis, false, next);
		history.Push(next);
		bool repeat = history.Repeats(unique.count);
		if (repeat && (budget != 0 || secondVariantFree) && ties)
		{
			if (both)
				history.slots[history.current] = variant;
			else
				OrderAlong(unique, axis, true, history.slots[history.current]);
			repeat = history.Repeats(unique.count);
		}
		if (budget == 0)
			break;
		--budget;
		if (repeat)
			break;
	}
	saved = history.slots[history.current];
}

// Each of the 64 choices of grid values (red choice + 4 x green choice + 16
// x blue choice) with its error: the colours' distances to their nearest
// palette entries (target: channel, choice, entry), weighted and summed in
// colour order.
void ComboErrors(const Unique &unique, const double (*target)[4][4], int entries, double *comboError)
{
	// Colours are taken in pairs (two to a vector); an odd count's last
	// pair is made up with a colour of distance 0 and weight 0, which adds
	// +0 to an error and leaves it as it is.
	const int u = unique.count, pairs = (u + 1) / 2;
	alignas(16) double diff2[3][4][4][kBlockPixels];  // channel, choice, entry, unique colour
	alignas(16) double weight[kBlockPixels] = {};
	for (int j = 0; j < u; ++j)
		weight[j] = unique.weight[j];
	for (int c = 0; c < 3; ++c)
	{
		for (int choice = 0; choice < 4; ++choice)
		{
			for (int k = 0; k < entries; ++k)
			{
				for (int j = 0; j < u; ++j)
				{
					const double diff = unique.colour[j][c] - target[c][choice][k];
					diff2[c][choice][k][j] = diff * diff;
				}
				if (u & 1)
					diff2[c][choice][k][u] = 0.0;
			}
		}
	}
	// A choice's distance to an entry is (red + green) + blue: red and green
	// are summed once per pair of their choices.
	alignas(16) double redGreen[16][4][kBlockPixels];
	for (int rg = 0; rg < 16; ++rg)
	{
		for (int k = 0; k < entries; ++k)
		{
			for (int p = 0; p < pairs; ++p)
			{
				_mm_store_pd(&redGreen[rg][k][2 * p], _mm_add_pd(_mm_load_pd(&diff2[0][rg & 3][k][2 * p]),
					_mm_load_pd(&diff2[1][rg >> 2][k][2 * p])));
			}
		}
	}
	// The four blue choices of a red and green choice are summed side by
	// side.
	for (int rg = 0; rg < 16; ++rg)
	{
		double error[4] = {0.0, 0.0, 0.0, 0.0};
		for (int p = 0; p < pairs; ++p)
		{
			const __m128d w = _mm_load_pd(&weight[2 * p]);
			for (int b = 0; b < 4; ++b)
			{
				__m128d nearest = _mm_add_pd(_mm_load_pd(&redGreen[rg][0][2 * p]), _mm_load_pd(&diff2[2][b][0][2 * p]));
				for (int k = 1; k < entries; ++k)
				{
					const __m128d dist =
						_mm_add_pd(_mm_load_pd(&redGreen[rg][k][2 * p]), _mm_load_pd(&diff2[2][b][k][2 * p]));
					nearest = _mm_min_pd(dist, nearest);  // dist where it is the smaller
				}
				const __m128d weighted = _mm_mul_pd(nearest, w);
				error[b] += _mm_cvtsd_f64(weighted);
				error[b] += _mm_cvtsd_f64(_mm_unpackhi_pd(weighted, weighted));
			}
		}
		for (int b = 0; b < 4; ++b)
			comboError[rg + 16 * b] = error[b];
	}
}

// The squared differences of BestComboAvx2 from each entry, the four
// choices of a channel side by side.
struct ComboDistances
{
	int count, entries;
	const double *weight;
	// Entry, colour, choice.
	alignas(32) double red[4][kBlockPixels][4], green[4][kBlockPixels][4], blue[4][kBlockPixels][4];
};

// The four blue choices' errors of a red and green choice (to errors),
// given up once all exceed limit: false then.
ZYR_TARGET_AVX2 bool RedGreenErrors(const ComboDistances &d, int rg, double limit, double *errors)
{
	const int r = rg & 3, g = rg >> 2;
	__m256d error = _mm256_setzero_pd();
	const __m256d over = _mm256_set1_pd(limit);
	for (int j = 0; j < d.count; ++j)
	{
		__m256d nearest = _mm256_add_pd(_mm256_set1_pd(d.red[0][j][r] + d.green[0][j][g]), _mm256_load_pd(d.blue[0][j]));
		for (int k = 1; k < d.entries; ++k)
		{
			const __m256d dist =
				_mm256_add_pd(_mm256_set1_pd(d.red[k][j][r] + d.green[k][j][g]), _mm256_load_pd(d.blue[k][j]));
			nearest = _mm256_min_pd(dist, nearest);  // dist where it is the smaller
		}
		error = _mm256_add_pd(error, _mm256_mul_pd(nearest, _mm256_set1_pd(d.weight[j])));
		if (_mm256_movemask_pd(_mm256_cmp_pd(error, over, _CMP_GT_OQ)) == 0xF)
			return false;
	}
	_mm256_storeu_pd(errors, error);
	return true;
}

// The choice of least error that ComboErrors's errors give Quantise (the
// first of the least) on processors with AVX2, and its error, for finite
// colours and targets. The errors that may be the least are found with the
// same sums: each still its colours' weighted distances added one at a
// time in colour order (every difference, square, sum and minimum the one
// ComboErrors forms, so the errors are the same bits), the four blue
// choices of a red and green choice four lanes of one sum. The others are
// not: the guessed red and green choice's errors are found first, and
// another's only when its floor (its colours' distances without blue, added
// as the errors are: no more than any of its errors, each term and sum
// being no larger) does not exceed the least error found so far; a sum
// that exceeds it is given up.
ZYR_TARGET_AVX2 int BestComboAvx2(const Unique &unique, const double (*target)[4][4], int entries, int guess,
	double &bestError)
{
	ComboDistances d;
	d.count = unique.count;
	d.entries = entries;
	d.weight = unique.weight;
	for (int k = 0; k < entries; ++k)
	{
		__m256d t[3];
		for (int c = 0; c < 3; ++c)
			t[c] = _mm256_setr_pd(target[c][0][k], target[c][1][k], target[c][2][k], target[c][3][k]);
		for (int j = 0; j < d.count; ++j)
		{
			double(*const out[3])[kBlockPixels][4] = {d.red, d.green, d.blue};
			for (int c = 0; c < 3; ++c)
			{
				const __m256d diff = _mm256_sub_pd(_mm256_broadcast_sd(&unique.channel[c][j]), t[c]);
				_mm256_store_pd(out[c][k][j], _mm256_mul_pd(diff, diff));
			}
		}
	}
	// The errors of the red and green choices found in full (a bit each),
	// blue choice by blue choice.
	double errors[16][4];
	int found = 1 << guess;
	RedGreenErrors(d, guess, HUGE_VAL, errors[guess]);
	double best = errors[guess][0];
	for (int b = 1; b < 4; ++b)
		best = errors[guess][b] < best ? errors[guess][b] : best;
	// The floors of each green choice's four red choices, side by side.
	for (int g = 0; g < 4; ++g)
	{
		__m256d floor = _mm256_setzero_pd();
		const __m256d over = _mm256_set1_pd(best);
		int j = 0;
		for (; j < d.count; ++j)
		{
			__m256d nearest = _mm256_add_pd(_mm256_load_pd(d.red[0][j]), _mm256_broadcast_sd(&d.green[0][j][g]));
			for (int k = 1; k < entries; ++k)
			{
				nearest = _mm256_min_pd(
					_mm256_add_pd(_mm256_load_pd(d.red[k][j]), _mm256_broadcast_sd(&d.green[k][j][g])), nearest);
			}
			floor = _mm256_add_pd(floor, _mm256_mul_pd(nearest, _mm256_broadcast_sd(&d.weight[j])));
			if (_mm256_movemask_pd(_mm256_cmp_pd(floor, over, _CMP_GT_OQ)) == 0xF)
				break;
		}
		if (j < d.count)
			continue;
		alignas(32) double floors[4];
		_mm256_store_pd(floors, floor);
		for (int r = 0; r < 4; ++r)
		{
			const int rg = r + 4 * g;
			if (rg == guess || floors[r] > best || !RedGreenErrors(d, rg, best, errors[rg]))
				continue;
			found |= 1 << rg;
			for (int b = 0; b < 4; ++b)
				best = errors[rg][b] < best ? errors[rg][b] : best;
		}
	}
	// The first choice (red + 4 green + 16 blue) of the least error: those
	// not found in full err more.
	bestError = best;
	for (int b = 0; b < 4; ++b)
	{
		for (int rg = 0; rg < 16; ++rg)
		{
			if (((found >> rg) & 1) && errors[rg][b] == best)
				return rg + 16 * b;
		}
	}
	return guess;
}

// Each colour's nearest palette entry (the first of the nearest) on
// processors with AVX2, for palettes without not-a-number: the entries are
// the lanes, each distance the sum of squares Quantise forms for it (its
// first term added to 0 is itself, no square being -0).
ZYR_TARGET_AVX2 void NearestEntriesAvx2(const Unique &unique, const double (*palette)[3], int entries,
	int *uniqueIndex)
{
	// A missing fourth entry lies infinitely far.
	__m256d entry[3];
	for (int c = 0; c < 3; ++c)
	{
		entry[c] = _mm256_setr_pd(palette[0][c], palette[1][c], palette[2][c], entries == 4 ? palette[3][c] : HUGE_VAL);
	}
	for (int j = 0; j < unique.count; ++j)
	{
		__m256d dist = _mm256_setzero_pd();
		for (int c = 0; c < 3; ++c)
		{
			const __m256d diff = _mm256_sub_pd(_mm256_set1_pd(unique.colour[j][c]), entry[c]);
			dist = c == 0 ? _mm256_mul_pd(diff, diff) : _mm256_add_pd(dist, _mm256_mul_pd(diff, diff));
		}
		__m256d least = _mm256_min_pd(dist, _mm256_permute4x64_pd(dist, _MM_SHUFFLE(1, 0, 3, 2)));
		least = _mm256_min_pd(least, _mm256_permute_pd(least, 5));
		uniqueIndex[j] = __builtin_ctz(static_cast<unsigned>(_mm256_movemask_pd(_mm256_cmp_pd(dist, least, _CMP_EQ_OQ))));
	}
}

// Quantises weighted end points to 5:6:5 in a mode; answers the error and
// fills indices per unique colour.
double Quantise(const Unique &unique, const Vec3 &end0, const Vec3 &end1, const double *weights, int mode,
	int *ends0, int *ends1, int *uniqueIndex)
{
	int grid[3][2][2];  // channel, end point, lower/upper (8-bit grid values)
	// The choice of the grid values nearer the end points, red and green's
	// (likely the best: its error is found first).
	int nearer[3] = {};
	for (int c = 0; c < 3; ++c)
	{
		const int bits = kChannelBits[c];
		const int step = 1 << (8 - bits);
		for (int e = 0; e < 2; ++e)
		{
			const double value = (e == 0 ? end0 : end1)[c];
			const double v = weights[c] > 0.0 ? value / weights[c] * 255.0 : 0.0;
			const double f = std::floor(v);
			int lower = f < 0.0 ? 0 : (f > 255.0 ? 256 - step : static_cast<int>(f));
			lower -= lower % step;
			if (lower + (lower >> bits) > v && lower - step >= 0)
				lower -= step;
			const int upper = lower + step < 256 ? lower + step : lower;
			grid[c][e][0] = lower;
			grid[c][e][1] = upper;
			const double below = v - (lower + (lower >> bits)), above = (upper + (upper >> bits)) - v;
			nearer[c] |= (above < below ? 1 : 0) << (1 - e);
		}
	}
	// Each channel's palette entries for each choice of its grid values,
	// weighted as the colours are.
	const int entries = mode == 4 ? 4 : 3;
	double target[3][4][4] = {};  // channel, choice, entry
	for (int c = 0; c < 3; ++c)
	{
		for (int choice = 0; choice < 4; ++choice)
		{
			const int x0 = grid[c][0][(choice >> 1) & 1], x1 = grid[c][1][choice & 1];
			const int w0 = x0 + (x0 >> kChannelBits[c]), w1 = x1 + (x1 >> kChannelBits[c]);
			int palette[4];
			palette[0] = w0;
			palette[1] = w1;
			if (mode == 4)
			{
				palette[2] = (2 * w0 + w1 + 1) / 3;
				palette[3] = (w0 + 2 * w1 + 1) / 3;
			}
			else
			{
				palette[2] = (w0 + w1) / 2;
				palette[3] = 0;
			}
			for (int k = 0; k < entries; ++k)
				target[c][choice][k] = g_EntryValue[c][palette[k]];
		}
	}
	const bool vector = g_WeightsModest && HaveAvx2();
	double bestError = 0.0;
	int bestCombo = -1;
	double comboError[64];
	if (vector)
		bestCombo = BestComboAvx2(unique, target, entries, nearer[0] + 4 * nearer[1], bestError);
	else
		ComboErrors(unique, target, entries, comboError);
	for (int combo = 0; combo < 64 && !vector; ++combo)
	{
		// Chosen without a branch (the errors are near one another: a
		// branch would be mispredicted often).
		const bool better = bestCombo < 0 || comboError[combo] < bestError;
		bestError = better ? comboError[combo] : bestError;
		bestCombo = better ? combo : bestCombo;
	}

	// The winner's indices and 5:6:5 end points.
	int w0[3], w1[3];
	for (int c = 0; c < 3; ++c)
	{
		const int choice = (bestCombo >> (2 * c)) & 3;
		const int x0 = grid[c][0][(choice >> 1) & 1], x1 = grid[c][1][choice & 1];
		w0[c] = x0 + (x0 >> kChannelBits[c]);
		w1[c] = x1 + (x1 >> kChannelBits[c]);
		ends0[c] = x0 >> (8 - kChannelBits[c]);
		ends1[c] = x1 >> (8 - kChannelBits[c]);
	}
	// The winner's palette, weighted as the colours are.
	double palette[4][3];
	for (int k = 0; k < entries; ++k)
	{
		for (int c = 0; c < 3; ++c)
		{
			int entry;
			if (k == 0)
				entry = w0[c];
			else if (k == 1)
				entry = w1[c];
			else if (mode == 4)
				entry = k == 2 ? (2 * w0[c] + w1[c] + 1) / 3 : (w0[c] + 2 * w1[c] + 1) / 3;
			else
				entry = (w0[c] + w1[c]) / 2;
			palette[k][c] = g_EntryValue[c][entry];
		}
	}
	if (vector)
	{
		NearestEntriesAvx2(unique, palette, entries, uniqueIndex);
		return bestError;
	}
	for (int j = 0; j < unique.count; ++j)
	{
		double nearest = 0.0;
		for (int k = 0; k < entries; ++k)
		{
			double dist = 0.0;
			for (int c = 0; c < 3; ++c)
			{
				const double diff = unique.colour[j][c] - palette[k][c];
				dist += diff * diff;
			}
			if (k == 0 || dist < nearest)
			{
				nearest = dist;
				uniqueIndex[j] = k;
			}
		}
	}
	return bestError;
}

// The colour-block coder.
// The first of the first n of sixteen keys that is key (one of them is):
// the sixteen compared at once.
int FirstKey(const uint32 *keys, int n, uint32 key)
{
	const __m128i wanted = _mm_set1_epi32(static_cast<int>(key));
	int equal = 0;
	for (int q = 0; q < 4; ++q)
	{
		const __m128i four = _mm_load_si128(reinterpret_cast<const __m128i *>(keys + 4 * q));
		equal |= _mm_movemask_ps(_mm_castsi128_ps(_mm_cmpeq_epi32(four, wanted))) << (4 * q);
	}
	return __builtin_ctz(static_cast<unsigned>(equal & ((1 << n) - 1)));
}

// The colour-block coder. keys (or null): each sample's channel values
// (8 bits each, red lowest) for processors of finite weights, the channels
// of weight 0 left out: samples of equal keys are those of equal weighted
// colours (distinct channel values of 0..1 stay distinct when weighted).
void CodeColorBlock(const Vec3 *samples, const uint32 *keys, int n, const float *channelWeights, int blockMode,
	ColorResult &result)
{
	double weights[3];
	for (int c = 0; c < 3; ++c)
		weights[c] = channelWeights[c] < 0.0f ? 0.0 : channelWeights[c];
	if (g_AlphaSeparate)
		blockMode = 4;

	Vec3 y[kBlockPixels];
	Vec3 mean{};
	for (int i = 0; i < n; ++i)
	{
		for (int c = 0; c < 3; ++c)
			y[i][c] = samples[i][c] * weights[c];
		mean = mean + y[i];
	}
	mean = mean * (1.0 / n);

	bool single = true;
	for (int i = 1; i < n && single; ++i)
		for (int c = 0; c < 3; ++c)
			single = single && std::fabs(samples[i][c] - samples[0][c]) < 1.0 / 2048.0;

	Unique unique;
	int sampleUnique[kBlockPixels];
	Vec3 z[kBlockPixels];
	alignas(16) uint32 keyed[kBlockPixels] = {};
	if (keys)
	{
		uint32 mask = 0;
		for (int c = 0; c < 3; ++c)
			mask |= weights[c] != 0.0 ? 0xFFu << (8 * c) : 0u;
		for (int i = 0; i < n; ++i)
			keyed[i] = keys[i] & mask;
	}
	for (int i = 0; i < n; ++i)
	{
		z[i] = y[i] - mean;
		int j = 0;
		if (keys)
		{
			// The unique colour of the first sample of the key, or a new one
			// (the next entry, set up whether or not it is taken: no branch
			// to mispredict).
			const int first = FirstKey(keyed, i + 1, keyed[i]);
			j = first < i ? sampleUnique[first] : unique.count;
			unique.colour[unique.count] = y[i];
			unique.sum[unique.count] = Vec3{};
			unique.weight[unique.count] = 0.0;
			unique.count += first == i;
		}
		while (!keys && j < unique.count &&
			!(unique.colour[j][0] == y[i][0] && unique.colour[j][1] == y[i][1] && unique.colour[j][2] == y[i][2]))
			++j;
		if (!keys && j == unique.count)
		{
			unique.colour[j] = y[i];
			unique.sum[j] = Vec3{};
			unique.weight[j] = 0.0;
			++unique.count;
		}
		unique.weight[j] += 1.0 / n;
		unique.sum[j] = unique.sum[j] + z[i] * (1.0 / n);
		sampleUnique[i] = j;
	}
	for (int c = 0; c < 3; ++c)
	{
		for (int j = 0; j < kBlockPixels; ++j)
			unique.channel[c][j] = j < unique.count ? unique.colour[j][c] : 0.0;
	}
	// One weighted colour (channels of weight 0 hide the rest) codes as one.
	if (single || unique.count == 1)
	{
		CodeSingleColor(samples, n, weights, blockMode, result);
		return;
	}

	double lo[3], hi[3];
	for (int c = 0; c < 3; ++c)
	{
		lo[c] = -mean[c];
		hi[c] = weights[c] - mean[c];
	}

	Vec3 end0{}, end1{};
	int hint;
	if (unique.count == 2 && !g_AlphaSeparate)
	{
		end0 = unique.colour[0];
		end1 = unique.colour[1];
		hint = 2;
	}
	else
	{
		OrderHistory history;
		Order initial;
		const Vec3 principal = PrincipalAxis(z, n);
		// (Found here, beside the principal axis's long chain of dependent
		// steps, which it does not wait for.)
		const Vec3 farthest = FarthestPairAxis(unique);
		OrderAlong(unique, principal, false, initial);
		history.Reset(initial);

		bool fitted[2];
		ClusterFitResult fits[2];
		Order saved[2];
		for (int pass = 0; pass < 2; ++pass)
			RefinePass(unique, history, blockMode - 1, false, pass == 1 ? &farthest : nullptr, 16, false, lo, hi,
				fitted[pass], fits[pass], saved[pass]);
		const int chosen = fitted[1] && (!fitted[0] || fits[1].error <= fits[0].error) ? 1 : 0;
		ClusterFitResult fit = fits[chosen];

		bool outside = false;
		for (int c = 0; c < 3; ++c)
		{
			outside = outside || fit.end0[c] < lo[c] || fit.end0[c] > hi[c];
			outside = outside || fit.end1[c] < lo[c] || fit.end1[c] > hi[c];
		}
		if (outside)
		{
			history.Reset(saved[chosen]);
			bool boundedFitted = false;
			ClusterFitResult bounded;
			Order unused;
			RefinePass(unique, history, blockMode - 1, true, nullptr, 8, true, lo, hi, boundedFitted, bounded, unused);
			if (boundedFitted)
				fit = bounded;
		}
		end0 = fit.end0 + mean;
		end1 = fit.end1 + mean;
		hint = g_AlphaSeparate ? 4 : fit.steps + 1;
	}

	// Quantisation, then the alternative end points.
	int uniqueIndex[kBlockPixels];
	int mode = hint == 4 ? 4 : 3;
	double best = Quantise(unique, end0, end1, weights, mode, result.end0, result.end1, uniqueIndex);
	const auto tryPair = [&](double a0, double b0, double a1, double b1, int tryMode) {
		const Vec3 n0 = end0 * a0 + end1 * b0, n1 = end0 * a1 + end1 * b1;
		int e0[3], e1[3], idx[kBlockPixels];
		const double error = Quantise(unique, n0, n1, weights, tryMode, e0, e1, idx);
		if (!(error < best))
			return;
		best = error;
		mode = tryMode;
		memcpy(result.end0, e0, sizeof(e0));
		memcpy(result.end1, e1, sizeof(e1));
		memcpy(uniqueIndex, idx, sizeof(idx));
	};
	if (hint == 2)
	{
		tryPair(2, -1, 0, 1, 3);
		tryPair(1, 0, -1, 2, 3);
	}
	if (blockMode == 4 && (hint == 2 || hint == 3))
		tryPair(0, 0, 0, 0, 4);
	if (g_AlphaSeparate)
		mode = 4;
	result.mode = mode;
	for (int i = 0; i < n; ++i)
		result.indices[i] = uniqueIndex[sampleUnique[i]];
}

// Writes an 8-byte colour block; excluded positions take index 3.
void WriteColorBlock(ColorResult &result, int n, const bool *sample, uint8 *out)
{
	uint32 w0 = static_cast<uint32>((result.end0[0] << 11) | (result.end0[1] << 5) | result.end0[2]);
	uint32 w1 = static_cast<uint32>((result.end1[0] << 11) | (result.end1[1] << 5) | result.end1[2]);
	int mode = result.mode;
	if (w0 == w1)
	{
		w1 = (w1 + 1) & 0xFFFF;
		for (int i = 0; i < n; ++i)
			result.indices[i] = 0;
		mode = 3;
	}
	const bool ordered = mode == 4 ? w0 > w1 : w0 <= w1;
	if (!ordered)
	{
		const uint32 t = w0;
		w0 = w1;
		w1 = t;
		for (int i = 0; i < n; ++i)
		{
			if (mode == 4)
				result.indices[i] ^= 1;
			else if (result.indices[i] <= 1)
				result.indices[i] ^= 1;
		}
	}
	uint32 bits = 0;
	for (int pos = 0, s = 0; pos < kBlockPixels; ++pos)
	{
		const uint32 index = sample[pos] ? static_cast<uint32>(result.indices[s++]) : 3u;
		bits |= index << (2 * pos);
	}
	out[0] = static_cast<uint8>(w0);
	out[1] = static_cast<uint8>(w0 >> 8);
	out[2] = static_cast<uint8>(w1);
	out[3] = static_cast<uint8>(w1 >> 8);
	for (int i = 0; i < 4; ++i)
		out[4 + i] = static_cast<uint8>(bits >> (8 * i));
}

struct Channel
{
	uint32 mask = 0;
	int shift = 0;
	uint32 max = 0;

	explicit Channel(uint32 m) : mask(m)
	{
		if (!mask)
			return;
		while (!((mask >> shift) & 1))
			++shift;
		max = mask >> shift;
	}
	uint32 Read(uint32 pixel) const { return (pixel & mask) >> shift; }
	double Unit(uint32 pixel) const { return max ? static_cast<double>(Read(pixel)) / max : 0.0; }
};
} // namespace

void DxtSetAlphaReference(int value)
{
	g_AlphaReference = value;
}

void DxtSetProcessorForms(int widest)
{
	g_ProcessorForms = widest;
}

int DxtEncodedSize(const DxtSurfaceDesc &desc, uint32 encodeType)
{
	const int64 blockBytes = (encodeType & 0xFF00) == 0 ? 8 : 16;
	const int64 size = blockBytes * ((static_cast<int64>(desc.dwHeight) + 3) / 4) * ((static_cast<int64>(desc.dwWidth) + 3) / 4);
	return size > INT32_MAX ? INT32_MAX : static_cast<int>(size);
}

int DxtDecodedSize(const DxtSurfaceDesc &desc)
{
	const int64 size = static_cast<int64>(desc.dwWidth) * desc.dwHeight * 4;
	return size > INT32_MAX ? INT32_MAX : static_cast<int>(size);
}

bool DxtSingleColorEndPoints(int bits, int rule, int value, int &e0, int &e1)
{
	if ((bits != 5 && bits != 6) || rule < 0 || rule > 2 || value < 0 || value > 255)
		return false;
	const SingleColorEntry &entry = SingleColor(bits == 6 ? 1 : 0, rule, value);
	if (!entry.valid)
		return false;
	e0 = entry.e0;
	e1 = entry.e1;
	return true;
}

void DxtEncodeSurface(const DxtSurfaceDesc &src, const uint8 *palette, DxtSurfaceDesc &out, uint8 *outBlocks,
	uint32 encodeType, const float weights[3])
{
	const uint32 blockFormat = encodeType & 0xFF00;
	const uint32 transparency = encodeType & 0xFF;
	g_AlphaSeparate = blockFormat != 0;
	g_WeightsModest = true;
	for (int c = 0; c < 3; ++c)
	{
		g_WeightsModest = g_WeightsModest && std::isfinite(weights[c]);
		// The colour coder's weights (negative ones count as 0).
		const double weight = weights[c] < 0.0f ? 0.0 : weights[c];
		if (!memcmp(&g_EntryWeights[c], &weight, sizeof(weight)))
			continue;
		g_EntryWeights[c] = weight;
		for (int value = 0; value < 256; ++value)
			g_EntryValue[c][value] = value * weight / 255.0;
	}

	const DxtPixelFormat &pf = src.ddpfPixelFormat;
	const int bytesPerPixel = static_cast<int>((pf.dwRGBBitCount + 7) / 8);
	const Channel channels[3] = {Channel(pf.dwRBitMask), Channel(pf.dwGBitMask), Channel(pf.dwBBitMask)};
	// A format without alpha pixels reads as opaque.
	const bool hasAlpha = (pf.dwFlags & DXT_PF_ALPHAPIXELS) != 0 || palette;
	const Channel alpha(hasAlpha && !palette ? pf.dwRGBAlphaBitMask : 0u);
	const uint32 alphaThreshold = ((alpha.max * static_cast<uint32>(g_AlphaReference)) / 255u) << alpha.shift;

	const int width = static_cast<int>(src.dwWidth), height = static_cast<int>(src.dwHeight);
	const uint8 *pixels = static_cast<const uint8 *>(src.lpSurface);
	const auto readPixel = [&](int x, int yy) {
		const uint8 *p = pixels + static_cast<int64>(yy) * src.lPitch + static_cast<int64>(x) * bytesPerPixel;
		uint32 value = 0;
		if (bytesPerPixel >= 4)
		{
			// The first four bytes, the lowest first (as below).
			memcpy(&value, p, sizeof(value));
			return value;
		}
		for (int b = 0; b < bytesPerPixel; ++b)
			value |= static_cast<uint32>(p[b]) << (8 * b);
		return value;
	};

	// What a pixel's channel values stand for, looked up (for channels of up
	// to eight bits) rather than divided out pixel by pixel: each colour
	// channel's share of its top, and alpha's as a float and as a nibble.
	const uint32 alphaTop = palette ? 255 : (alpha.mask ? alpha.max : 1);
	const uint32 colourTop[3] = {palette ? 255 : channels[0].max, palette ? 255 : channels[1].max,
		palette ? 255 : channels[2].max};
	double colourShare[3][256];
	float alphaShare[256];
	int alphaNibble[256];
	for (int c = 0; c < 3; ++c)
	{
		for (uint32 v = 0; v <= colourTop[c] && colourTop[c] < 256; ++v)
			colourShare[c][v] = colourTop[c] ? static_cast<double>(v) / colourTop[c] : 0.0;
	}
	for (uint32 v = 0; v <= alphaTop && alphaTop < 256; ++v)
	{
		alphaShare[v] = v == alphaTop ? 1.0f : static_cast<float>(v) / alphaTop;
		alphaNibble[v] = static_cast<int>(std::floor(static_cast<double>(v) / alphaTop * 15.0 + 0.5));
	}

	// Samples are told apart by their channel values where those are of 8
	// bits or fewer (CodeColorBlock's keys).
	const bool keyed = g_WeightsModest && colourTop[0] < 256 && colourTop[1] < 256 && colourTop[2] < 256;
	uint8 *block = outBlocks;
	for (int by = 0; by < height; by += 4)
	{
		for (int bx = 0; bx < width; bx += 4)
		{
			bool present[kBlockPixels], sample[kBlockPixels];
			Vec3 colours[kBlockPixels];
			uint32 keys[kBlockPixels];
			float alphas[kBlockPixels];
			int alphaBits[kBlockPixels];
			int covered = 0, samples = 0, alphaCount = 0;
			for (int pos = 0; pos < kBlockPixels; ++pos)
			{
				const int x = bx + (pos & 3), yy = by + (pos >> 2);
				present[pos] = x < width && yy < height;
				sample[pos] = false;
				if (!present[pos])
					continue;
				++covered;
				const uint32 value = readPixel(x, yy);
				Vec3 colour;
				uint32 colourKey, key = 0;
				uint32 alphaValue, alphaMax;
				if (palette)
				{
					const uint8 *entry = palette + 4 * (value & 0xFF);
					for (int c = 0; c < 3; ++c)
						colour[c] = colourShare[c][entry[c]];
					colourKey = entry[0] | (entry[1] << 8) | (entry[2] << 16);
					key = colourKey;
					alphaValue = entry[3];
					alphaMax = 255;
				}
				else
				{
					for (int c = 0; c < 3; ++c)
					{
						if (keyed)
						{
							const uint32 read = channels[c].Read(value);
							colour[c] = colourShare[c][read];
							key |= read << (8 * c);
						}
						else
							colour[c] = colourTop[c] < 256 ? colourShare[c][channels[c].Read(value)] : channels[c].Unit(value);
					}
					colourKey = value & 0xFFFFFF;
					alphaValue = alpha.mask ? alpha.Read(value) : 1;
					alphaMax = alpha.mask ? alpha.max : 1;
				}
				if (alphaMax < 256)
				{
					alphas[alphaCount] = alphaShare[alphaValue];
					alphaBits[alphaCount++] = alphaNibble[alphaValue];
				}
				else
				{
					alphas[alphaCount] = alphaValue == alphaMax ? 1.0f : static_cast<float>(alphaValue) / alphaMax;
					alphaBits[alphaCount++] =
						static_cast<int>(std::floor(static_cast<double>(alphaValue) / alphaMax * 15.0 + 0.5));
				}
				bool excluded = false;
				if (transparency == 1)
					excluded = colourKey >= src.ddckCKSrcBlt[0] && colourKey <= src.ddckCKSrcBlt[1];
				else if (transparency == 2)
					excluded = palette ? alphaValue <= static_cast<uint32>(g_AlphaReference)
									   : (alpha.mask ? (value & alpha.mask) <= alphaThreshold : false);
				if (excluded)
					continue;
				sample[pos] = true;
				keys[samples] = key;
				colours[samples++] = colour;
			}

			if (blockFormat == DXT_ENCODE_DXT3)
			{
				for (int row = 0, s = 0; row < 4; ++row)
				{
					uint32 word = 0;
					for (int col = 0; col < 4; ++col)
					{
						word >>= 4;
						if (present[row * 4 + col])
							word |= static_cast<uint32>(alphaBits[s++]) << 12;
					}
					block[row * 2] = static_cast<uint8>(word);
					block[row * 2 + 1] = static_cast<uint8>(word >> 8);
				}
				block += 8;
			}
			else if (blockFormat == DXT_ENCODE_DXT5)
			{
				WriteAlphaBlock(alphas, alphaCount, present, block);
				block += 8;
			}

			ColorResult result;
			if (samples > 0)
				CodeColorBlock(colours, keyed ? keys : nullptr, samples, weights, samples == covered ? 4 : 3, result);
			else
				result.mode = 3;
			WriteColorBlock(result, samples, sample, block);
			block += 8;
		}
	}

	out.dwFlags = 0x1806;
	out.dwWidth = src.dwWidth;
	out.dwHeight = src.dwHeight;
	out.lpSurface = outBlocks;
	out.ddpfPixelFormat.dwSize = 32;
	out.ddpfPixelFormat.dwFlags = DXT_PF_FOURCC;
	out.ddpfPixelFormat.dwFourCC = 0x12345678;
	out.ddpfPixelFormat.dwRGBBitCount = encodeType;
}

void DxtDecodeSurface(const DxtSurfaceDesc &compressed, DxtSurfaceDesc &out, uint8 *outPixels)
{
	const uint32 blockFormat = compressed.ddpfPixelFormat.dwRGBBitCount & 0xFF00;
	const int width = static_cast<int>(compressed.dwWidth), height = static_cast<int>(compressed.dwHeight);
	const uint8 *block = static_cast<const uint8 *>(compressed.lpSurface);
	for (int by = 0; by < height; by += 4)
	{
		for (int bx = 0; bx < width; bx += 4)
		{
			const uint8 *alphaPart = block;
			const uint8 *colourPart = blockFormat ? block + 8 : block;
			block += blockFormat ? 16 : 8;

			const uint32 c0 = colourPart[0] | (colourPart[1] << 8), c1 = colourPart[2] | (colourPart[3] << 8);
			int colour[4][4];  // B, G, R, A
			const auto widen = [](uint32 c, int *px) {
				px[0] = Widen(c & 31, 5);
				px[1] = Widen((c >> 5) & 63, 6);
				px[2] = Widen((c >> 11) & 31, 5);
				px[3] = 255;
			};
			widen(c0, colour[0]);
			widen(c1, colour[1]);
			for (int c = 0; c < 3; ++c)
			{
				if (c0 > c1)
				{
					colour[2][c] = (2 * colour[0][c] + colour[1][c] + 1) / 3;
					colour[3][c] = (colour[0][c] + 2 * colour[1][c] + 1) / 3;
				}
				else
				{
					colour[2][c] = (colour[0][c] + colour[1][c]) / 2;
					colour[3][c] = 0;
				}
			}
			colour[2][3] = 255;
			colour[3][3] = c0 > c1 ? 255 : 0;

			int alphaPalette[8] = {};
			if (blockFormat == DXT_ENCODE_DXT5)
			{
				const int a0 = alphaPart[0], a1 = alphaPart[1];
				alphaPalette[0] = a0;
				alphaPalette[1] = a1;
				if (a0 > a1)
				{
					for (int k = 1; k <= 6; ++k)
						alphaPalette[k + 1] = (k * a1 + (7 - k) * a0 + 3) / 7;
				}
				else
				{
					for (int k = 1; k <= 4; ++k)
						alphaPalette[k + 1] = (k * a1 + (5 - k) * a0 + 2) / 5;
					alphaPalette[6] = 0;
					alphaPalette[7] = 255;
				}
			}
			const uint32 indexBits = colourPart[4] | (colourPart[5] << 8) | (colourPart[6] << 16) |
				(static_cast<uint32>(colourPart[7]) << 24);
			for (int pos = 0; pos < kBlockPixels; ++pos)
			{
				const int x = bx + (pos & 3), yy = by + (pos >> 2);
				if (x >= width || yy >= height)
					continue;
				const int *px = colour[(indexBits >> (2 * pos)) & 3];
				uint8 *o = outPixels + (static_cast<int64>(yy) * width + x) * 4;
				o[0] = static_cast<uint8>(px[0]);
				o[1] = static_cast<uint8>(px[1]);
				o[2] = static_cast<uint8>(px[2]);
				o[3] = static_cast<uint8>(px[3]);
				if (blockFormat == DXT_ENCODE_DXT3)
				{
					const int nibble = (alphaPart[(pos >> 2) * 2 + ((pos & 3) >> 1)] >> (4 * (pos & 1))) & 15;
					o[3] = static_cast<uint8>(std::floor(nibble / 15.0 * 255.0));
				}
				else if (blockFormat == DXT_ENCODE_DXT5)
				{
					const uint8 *bits = alphaPart + 2 + 3 * (pos >> 3);
					const uint32 group = bits[0] | (bits[1] << 8) | (bits[2] << 16);
					o[3] = static_cast<uint8>(alphaPalette[(group >> (3 * (pos & 7))) & 7]);
				}
			}
		}
	}
	out.dwFlags = 0x81806;
	out.dwWidth = compressed.dwWidth;
	out.dwHeight = compressed.dwHeight;
	out.lPitch = width * 4;
	out.lpSurface = outPixels;
	out.ddpfPixelFormat.dwSize = 32;
	out.ddpfPixelFormat.dwFlags = DXT_PF_RGB | DXT_PF_ALPHAPIXELS;
	out.ddpfPixelFormat.dwRGBBitCount = 32;
	out.ddpfPixelFormat.dwRBitMask = 0xFF0000;
	out.ddpfPixelFormat.dwGBitMask = 0xFF00;
	out.ddpfPixelFormat.dwBBitMask = 0xFF;
	out.ddpfPixelFormat.dwRGBAlphaBitMask = 0xFF000000;
}

bool ConvertToDxt(const uint8 *src, ImageFormat srcFormat, uint8 *dst, ImageFormat dstFormat, int width, int height,
	int srcStride, int dstStride)
{
	if (srcStride != 0 || dstStride != 0 || width < 0 || height < 0)
		return false;
	DxtSurfaceDesc in = {};
	in.dwSize = 108;
	in.dwFlags = 0x1806;
	in.dwHeight = static_cast<uint32>(height);
	in.dwWidth = static_cast<uint32>(width);
	in.lPitch = width * ImageFormat_BytesPerPixel(srcFormat);
	in.lpSurface = const_cast<uint8 *>(src);
	DxtPixelFormat &pf = in.ddpfPixelFormat;
	pf.dwSize = 32;
	switch (srcFormat)
	{
	case IMAGE_FORMAT_RGBA8888:
		pf.dwFlags = DXT_PF_RGB | DXT_PF_ALPHAPIXELS;
		pf.dwRGBBitCount = 32;
		pf.dwRBitMask = 0xFF;
		pf.dwBBitMask = 0xFF0000;
		break;
	case IMAGE_FORMAT_RGB888:
		pf.dwFlags = DXT_PF_RGB;
		pf.dwRGBBitCount = 24;
		pf.dwRBitMask = 0xFF;
		pf.dwBBitMask = 0xFF0000;
		break;
	case IMAGE_FORMAT_BGRA8888:
		pf.dwFlags = DXT_PF_RGB | DXT_PF_ALPHAPIXELS;
		pf.dwRGBBitCount = 32;
		pf.dwRBitMask = 0xFF0000;
		pf.dwBBitMask = 0xFF;
		break;
	case IMAGE_FORMAT_BGRX8888:
		pf.dwFlags = DXT_PF_RGB;
		pf.dwRGBBitCount = 32;
		pf.dwRBitMask = 0xFF0000;
		pf.dwBBitMask = 0xFF;
		break;
	default:
		return false;
	}
	pf.dwGBitMask = 0xFF00;
	pf.dwRGBAlphaBitMask = 0xFF000000;

	DxtSurfaceDesc out = {};
	out.dwSize = 108;
	uint32 encodeType = DXT_ENCODE_DXT1;
	if (dstFormat == IMAGE_FORMAT_DXT3)
		encodeType = DXT_ENCODE_DXT3;
	else if (dstFormat == IMAGE_FORMAT_DXT5)
		encodeType = DXT_ENCODE_DXT5;
	else if (dstFormat == IMAGE_FORMAT_DXT1_ONEBITALPHA)
		encodeType = DXT_ENCODE_TRANSPARENT_ALPHA;
	static const float kWeights[3] = {0.3086f, 0.6094f, 0.082f};
	DxtEncodeSurface(in, nullptr, out, dst, encodeType, kWeights);
	return true;
}
