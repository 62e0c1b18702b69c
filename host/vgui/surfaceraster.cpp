// The surface's journal drawn into a frame's pixels (vguisurface.h says what
// each record draws). Integer arithmetic throughout: the same journal gives
// the same pixels.
#include <emmintrin.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "host/vgui/vguisurface.h"
#include "host/vgui/vguisystem.h"

namespace
{
struct Target
{
	uint8 *m_Pixels;
	int m_Width, m_Height;

	uint8 *At(int x, int y) const
	{
		return m_Pixels + (static_cast<size_t>(y) * static_cast<size_t>(m_Width) + static_cast<size_t>(x)) * 4;
	}
};

// x / 255 rounded, for x in 0..255 * 255.
inline int Div255(int x)
{
	x += 128;
	return (x + (x >> 8)) >> 8;
}

// Source over: the colour at coverage alpha (0..255) over the pixel.
inline void Blend(uint8 *pixel, int r, int g, int b, int alpha)
{
	if (alpha <= 0)
		return;
	if (alpha >= 255)
	{
		pixel[0] = static_cast<uint8>(r);
		pixel[1] = static_cast<uint8>(g);
		pixel[2] = static_cast<uint8>(b);
		pixel[3] = 255;
		return;
	}
	const int keep = 255 - alpha;
	pixel[0] = static_cast<uint8>(Div255(r * alpha + pixel[0] * keep));
	pixel[1] = static_cast<uint8>(Div255(g * alpha + pixel[1] * keep));
	pixel[2] = static_cast<uint8>(Div255(b * alpha + pixel[2] * keep));
	pixel[3] = static_cast<uint8>(alpha + Div255(pixel[3] * keep));
}

// A rectangle held to the target; false when nothing of it is left.
bool ClipToTarget(const Target &target, int &x0, int &y0, int &x1, int &y1)
{
	x0 = std::max(x0, 0);
	y0 = std::max(y0, 0);
	x1 = std::min(x1, target.m_Width);
	y1 = std::min(y1, target.m_Height);
	return x1 > x0 && y1 > y0;
}

// One row of a translucent fill: every byte b of a pixel becomes
// Div255(source + b * (255 - alpha)), the source being the colour times
// alpha (255 times alpha for the alpha byte), which is Blend's result
// exactly; four pixels at a time with SSE2.
void FillRow(uint8 *pixel, int count, const uint16 source[4], int keep)
{
	const __m128i zero = _mm_setzero_si128();
	const __m128i add = _mm_set_epi16(static_cast<short>(source[3]), static_cast<short>(source[2]),
		static_cast<short>(source[1]), static_cast<short>(source[0]), static_cast<short>(source[3]),
		static_cast<short>(source[2]), static_cast<short>(source[1]), static_cast<short>(source[0]));
	const __m128i factor = _mm_set1_epi16(static_cast<short>(keep));
	const __m128i half = _mm_set1_epi16(128);
	auto blend = [&](__m128i lanes) {
		__m128i x = _mm_add_epi16(_mm_add_epi16(_mm_mullo_epi16(lanes, factor), add), half);
		return _mm_srli_epi16(_mm_add_epi16(x, _mm_srli_epi16(x, 8)), 8);
	};
	int i = 0;
	for (; i + 4 <= count; i += 4, pixel += 16)
	{
		const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i *>(pixel));
		const __m128i low = blend(_mm_unpacklo_epi8(bytes, zero));
		const __m128i high = blend(_mm_unpackhi_epi8(bytes, zero));
		_mm_storeu_si128(reinterpret_cast<__m128i *>(pixel), _mm_packus_epi16(low, high));
	}
	for (; i < count; ++i, pixel += 4)
	{
		for (int c = 0; c < 4; ++c)
			pixel[c] = static_cast<uint8>(Div255(source[c] + pixel[c] * keep));
	}
}

// One row of a glyph: each pixel blended (Blend) with the colour at its
// coverage times the colour's alpha. Every byte b of a pixel becomes
// Div255(source + b * (255 - a)), the source being the colour times the
// pixel's alpha a (255 times a for the alpha byte): Blend's result for every
// a, 0 and 255 too (Div255 rounds exactly, so Div255(255 a + y) is a +
// Div255(y) and Div255(255 b) is b). Four pixels at a time with SSE2, 16
// bits a channel. room: the pixels of the target's row from the first on
// (at least count); the last group takes the pixels after the row's count
// with no coverage where they lie in the target's row (they stay as they
// are).
void GlyphRow(uint8 *pixel, const uint8 *coverage, int count, int room, const Color &color)
{
	const __m128i zero = _mm_setzero_si128();
	const __m128i half = _mm_set1_epi16(128), full = _mm_set1_epi16(255);
	const __m128i colorAlpha = _mm_set1_epi16(static_cast<short>(color.a()));
	// The colour of two pixels, 255 as its alpha.
	const __m128i colors = _mm_setr_epi16(static_cast<short>(color.r()), static_cast<short>(color.g()),
		static_cast<short>(color.b()), 255, static_cast<short>(color.r()), static_cast<short>(color.g()),
		static_cast<short>(color.b()), 255);
	const auto div255 = [&half](__m128i x) {
		x = _mm_add_epi16(x, half);
		return _mm_srli_epi16(_mm_add_epi16(x, _mm_srli_epi16(x, 8)), 8);
	};
	// Two pixels' channels, each pixel's alpha in its four lanes.
	const auto blend = [&](__m128i lanes, __m128i alphas) {
		const __m128i source = _mm_mullo_epi16(colors, alphas);
		return div255(_mm_add_epi16(_mm_mullo_epi16(lanes, _mm_sub_epi16(full, alphas)), source));
	};
	const auto four = [&](uint8 *at, int32 bits) {
		// The pixels' alphas, Div255(coverage x the colour's alpha), in the
		// low four 16-bit lanes.
		const __m128i alphas = div255(_mm_mullo_epi16(_mm_unpacklo_epi8(_mm_cvtsi32_si128(bits), zero), colorAlpha));
		const __m128i pairs = _mm_unpacklo_epi16(alphas, alphas);
		const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i *>(at));
		const __m128i low = blend(_mm_unpacklo_epi8(bytes, zero), _mm_unpacklo_epi32(pairs, pairs));
		const __m128i high = blend(_mm_unpackhi_epi8(bytes, zero), _mm_unpackhi_epi32(pairs, pairs));
		_mm_storeu_si128(reinterpret_cast<__m128i *>(at), _mm_packus_epi16(low, high));
	};
	int i = 0;
	for (; i + 4 <= count; i += 4)
	{
		int32 bits;
		memcpy(&bits, coverage + i, sizeof(bits));
		four(pixel + static_cast<size_t>(i) * 4, bits);
	}
	if (i == count)
		return;
	// The last one to three pixels' coverage, none after them.
	const int left = count - i;
	uint32 bits = coverage[i];
	if (left > 1)
		bits |= static_cast<uint32>(coverage[i + 1]) << 8;
	if (left > 2)
		bits |= static_cast<uint32>(coverage[i + 2]) << 16;
	if (i + 4 <= room)
	{
		four(pixel + static_cast<size_t>(i) * 4, static_cast<int32>(bits));
		return;
	}
	// At the row's end: through a copy.
	uint8 pixels[16] = {};
	memcpy(pixels, pixel + static_cast<size_t>(i) * 4, static_cast<size_t>(left) * 4);
	four(pixels, static_cast<int32>(bits));
	memcpy(pixel + static_cast<size_t>(i) * 4, pixels, static_cast<size_t>(left) * 4);
}

void FillRect(const Target &target, int x0, int y0, int x1, int y1, const Color &color)
{
	if (!ClipToTarget(target, x0, y0, x1, y1) || color.a() == 0)
		return;
	const int alpha = color.a();
	if (alpha >= 255)
	{
		const uint8 opaque[4] = {static_cast<uint8>(color.r()), static_cast<uint8>(color.g()), static_cast<uint8>(color.b()), 255};
		for (int y = y0; y < y1; ++y)
		{
			uint8 *pixel = target.At(x0, y);
			for (int x = x0; x < x1; ++x, pixel += 4)
				memcpy(pixel, opaque, 4);
		}
		return;
	}
	const uint16 source[4] = {static_cast<uint16>(color.r() * alpha), static_cast<uint16>(color.g() * alpha),
		static_cast<uint16>(color.b() * alpha), static_cast<uint16>(255 * alpha)};
	for (int y = y0; y < y1; ++y)
		FillRow(target.At(x0, y), x1 - x0, source, 255 - alpha);
}

void OutlineRect(const Target &target, int x0, int y0, int x1, int y1, const Color &color)
{
	// Top and bottom rows, then the sides between them: no pixel twice.
	FillRect(target, x0, y0, x1, y0 + 1, color);
	if (y1 - 1 > y0)
		FillRect(target, x0, y1 - 1, x1, y1, color);
	FillRect(target, x0, y0 + 1, x0 + 1, y1 - 1, color);
	if (x1 - 1 > x0)
		FillRect(target, x1 - 1, y0 + 1, x1, y1 - 1, color);
}

void Line(const Target &target, int x0, int y0, int x1, int y1, const Color &color)
{
	const int dx = std::abs(x1 - x0), dy = -std::abs(y1 - y0);
	const int sx = x0 < x1 ? 1 : -1, sy = y0 < y1 ? 1 : -1;
	int error = dx + dy;
	for (;;)
	{
		if (x0 >= 0 && y0 >= 0 && x0 < target.m_Width && y0 < target.m_Height)
			Blend(target.At(x0, y0), color.r(), color.g(), color.b(), color.a());
		if (x0 == x1 && y0 == y1)
			break;
		const int twice = 2 * error;
		if (twice >= dy)
		{
			error += dy;
			x0 += sx;
		}
		if (twice <= dx)
		{
			error += dx;
			y0 += sy;
		}
	}
}

// A sub-rectangle of the texture: the texel under each pixel's centre,
// mapped through s0..s1 and t0..t1 in floats, held to the texture.
void TexturedPart(const Target &target, const CHostVGuiSurface::DrawRecord &rec, const uint8 *texels, int wide,
	int tall, int x0, int y0, int x1, int y1)
{
	const float fullWide = static_cast<float>(static_cast<int64>(rec.m_FullX1) - rec.m_FullX0);
	const float fullTall = static_cast<float>(static_cast<int64>(rec.m_FullY1) - rec.m_FullY0);
	auto texelIndex = [](float from, float to, float fraction, int size) {
		const float at = (from + (to - from) * fraction) * static_cast<float>(size);
		if (!(at > 0.0f))
			return 0;
		return at >= static_cast<float>(size - 1) ? size - 1 : static_cast<int>(at);
	};
	const Color &color = rec.m_Color;
	for (int y = y0; y < y1; ++y)
	{
		const float fy = (static_cast<float>(static_cast<int64>(y) - rec.m_FullY0) + 0.5f) / fullTall;
		const uint8 *row = texels + static_cast<size_t>(texelIndex(rec.m_T0, rec.m_T1, fy, tall)) * wide * 4;
		uint8 *pixel = target.At(x0, y);
		for (int x = x0; x < x1; ++x, pixel += 4)
		{
			const float fx = (static_cast<float>(static_cast<int64>(x) - rec.m_FullX0) + 0.5f) / fullWide;
			const uint8 *texel = row + static_cast<size_t>(texelIndex(rec.m_S0, rec.m_S1, fx, wide)) * 4;
			Blend(pixel, Div255(texel[0] * color.r()), Div255(texel[1] * color.g()), Div255(texel[2] * color.b()),
				Div255(texel[3] * color.a()));
		}
	}
}

void Textured(const Target &target, const CHostVGuiSurface::DrawRecord &rec, const uint8 *texels, int wide, int tall)
{
	int x0 = rec.m_X0, y0 = rec.m_Y0, x1 = rec.m_X1, y1 = rec.m_Y1;
	const int64 fullWide = static_cast<int64>(rec.m_FullX1) - rec.m_FullX0;
	const int64 fullTall = static_cast<int64>(rec.m_FullY1) - rec.m_FullY0;
	if (!texels || wide <= 0 || tall <= 0 || fullWide <= 0 || fullTall <= 0 || !ClipToTarget(target, x0, y0, x1, y1))
		return;
	const Color &color = rec.m_Color;
	if (!IsWholeTexture(rec))
	{
		TexturedPart(target, rec, texels, wide, tall, x0, y0, x1, y1);
		return;
	}
	for (int y = y0; y < y1; ++y)
	{
		// The texel under the pixel's centre.
		const int64 ty = ((2 * (static_cast<int64>(y) - rec.m_FullY0) + 1) * tall) / (2 * fullTall);
		const uint8 *row = texels + static_cast<size_t>(std::clamp<int64>(ty, 0, tall - 1)) * wide * 4;
		uint8 *pixel = target.At(x0, y);
		for (int x = x0; x < x1; ++x, pixel += 4)
		{
			const int64 tx = ((2 * (static_cast<int64>(x) - rec.m_FullX0) + 1) * wide) / (2 * fullWide);
			const uint8 *texel = row + std::clamp<int64>(tx, 0, wide - 1) * 4;
			Blend(pixel, Div255(texel[0] * color.r()), Div255(texel[1] * color.g()), Div255(texel[2] * color.b()),
				Div255(texel[3] * color.a()));
		}
	}
}

// Twice the signed area of (a, b, p).
inline float Edge(const vgui::SurfaceVertex &a, const vgui::SurfaceVertex &b, float px, float py)
{
	return (b.m_X - a.m_X) * (py - a.m_Y) - (b.m_Y - a.m_Y) * (px - a.m_X);
}

// A convex polygon as a fan of triangles from its first corner: each pixel
// whose centre lies in a triangle takes the texel of its interpolated
// texture coordinates (nearest, held to the texture), tinted by the colour.
// A pixel on an edge two triangles share is drawn once.
void Polygon(const Target &target, const CHostVGuiSurface::DrawRecord &rec, const uint8 *texels, int wide, int tall)
{
	int x0 = rec.m_X0, y0 = rec.m_Y0, x1 = rec.m_X1, y1 = rec.m_Y1;
	const std::vector<vgui::SurfaceVertex> &v = rec.m_Polygon;
	if (!texels || wide <= 0 || tall <= 0 || v.size() < 3 || !ClipToTarget(target, x0, y0, x1, y1))
		return;
	auto texelIndex = [](float at, int size) {
		at *= static_cast<float>(size);
		if (!(at > 0.0f))
			return 0;
		return at >= static_cast<float>(size - 1) ? size - 1 : static_cast<int>(at);
	};
	const Color &color = rec.m_Color;
	for (int y = y0; y < y1; ++y)
	{
		const float py = static_cast<float>(y) + 0.5f;
		uint8 *pixel = target.At(x0, y);
		for (int x = x0; x < x1; ++x, pixel += 4)
		{
			const float px = static_cast<float>(x) + 0.5f;
			for (size_t i = 1; i + 1 < v.size(); ++i)
			{
				const vgui::SurfaceVertex &a = v[0], &b = v[i], &c = v[i + 1];
				const float area = Edge(a, b, c.m_X, c.m_Y);
				if (area == 0.0f)
					continue;
				// Weights of a, b and c; the sign of the area orders either winding.
				const float wa = Edge(b, c, px, py) / area;
				const float wb = Edge(c, a, px, py) / area;
				const float wc = Edge(a, b, px, py) / area;
				if (wa < 0.0f || wb < 0.0f || wc < 0.0f)
					continue;
				const float s = wa * a.m_S + wb * b.m_S + wc * c.m_S;
				const float t = wa * a.m_T + wb * b.m_T + wc * c.m_T;
				const uint8 *texel =
					texels + (static_cast<size_t>(texelIndex(t, tall)) * wide + texelIndex(s, wide)) * 4;
				Blend(pixel, Div255(texel[0] * color.r()), Div255(texel[1] * color.g()),
					Div255(texel[2] * color.b()), Div255(texel[3] * color.a()));
				break;
			}
		}
	}
}

void Glyph(const Target &target, const CHostVGuiSurface::DrawRecord &rec, const CHostGlyph &glyph)
{
	int x0 = rec.m_X0, y0 = rec.m_Y0, x1 = rec.m_X1, y1 = rec.m_Y1;
	// The glyph's ink rows, in screen space.
	const int inkTop = rec.m_FullY0 + glyph.m_Top;
	y0 = std::max(y0, inkTop);
	y1 = std::min(y1, inkTop + glyph.m_Rows);
	x1 = std::min(x1, rec.m_FullX0 + glyph.m_B);
	if (!ClipToTarget(target, x0, y0, x1, y1))
		return;
	if (rec.m_Color.a() == 0)
		return;
	for (int y = y0; y < y1; ++y)
	{
		const uint8 *coverage =
			glyph.m_Coverage.data() + static_cast<size_t>(y - inkTop) * glyph.m_B + (x0 - rec.m_FullX0);
		GlyphRow(target.At(x0, y), coverage, x1 - x0, target.m_Width - x0, rec.m_Color);
	}
}
} // namespace

void CHostVGuiSurface::DrawJournal(uint8 *rgba, int width, int height)
{
	if (!rgba || width <= 0 || height <= 0)
		return;
	const Target target{rgba, width, height};
	for (const DrawRecord &rec : m_Journal)
	{
		switch (rec.m_Kind)
		{
		case RECORD_FILL:
			FillRect(target, rec.m_X0, rec.m_Y0, rec.m_X1, rec.m_Y1, rec.m_Color);
			break;
		case RECORD_OUTLINE:
			OutlineRect(target, rec.m_X0, rec.m_Y0, rec.m_X1, rec.m_Y1, rec.m_Color);
			break;
		case RECORD_LINE:
			Line(target, rec.m_X0, rec.m_Y0, rec.m_X1, rec.m_Y1, rec.m_Color);
			break;
		case RECORD_TEXTURE:
		{
			int wide = 0, tall = 0;
			const uint8 *texels = KeptPixels(rec.m_Texture, wide, tall);
			if (!texels && m_TextureSource)
				texels = m_TextureSource(rec.m_Texture, wide, tall);
			Textured(target, rec, texels, wide, tall);
			break;
		}
		case RECORD_POLYGON:
		{
			int wide = 0, tall = 0;
			const uint8 *texels = KeptPixels(rec.m_Texture, wide, tall);
			if (!texels && m_TextureSource)
				texels = m_TextureSource(rec.m_Texture, wide, tall);
			Polygon(target, rec, texels, wide, tall);
			break;
		}
		case RECORD_CHAR:
			if (const CHostGlyph *glyph = GlyphOf(rec.m_Font, rec.m_Character))
				Glyph(target, rec, *glyph);
			break;
		case RECORD_CURSOR:
			break;
		}
	}
}
