// The panel surface drawn into a 640 x 480 frame (CHostVGuiSurface::
// DrawJournal) beside pixman 0.42 doing the same work in one run:
// - 64 translucent fills covering the frame about four times over, beside
//   pixman_image_fill_rectangles (OVER) with the same rectangles and colours;
// - 2,000 A8 glyph blends (DejaVu Sans, 16 pixels, from the host's glyph
//   cache), beside pixman_image_composite32 (OVER) of a solid colour through
//   each glyph's coverage as mask; aim: ours at least 0.5x pixman's speed;
// - a 1,000-character wrapped label: the whole panel frame (think, layout,
//   paint into the journal) and its rasterising, beside rasterising its
//   journal alone (the bare blends); aim: at most 1.5x.
// Pixels are cleared to opaque black before every run of each case.
#include <benchmark/benchmark.h>
#include <pixman.h>

#include <cstring>
#include <string>
#include <vector>

#include "host/vgui/vguisystem.h"
#include "panels/editablepanel.h"
#include "panels/label.h"
#include "panels/panelprogram.h"

namespace
{
// Frame size shared by the screen, the panels and the pixel buffers, so both sides of a comparison
// cover the same area.
constexpr int kWidth = 640, kHeight = 480;

// x1 and y1 are exclusive: BM_PixmanFills takes x1 - x0 as the width.
struct Fill
{
	int x0, y0, x1, y1;
	uint8 r, g, b, a;
};

// The fixed seed gives the surface and pixman the same rectangles on each call. x0 is 0 to 439 and
// the width 100 to 399, so a rectangle can pass the right edge and the rasteriser has to clip it;
// the same holds at the bottom.
std::vector<Fill> Fills()
{
	std::vector<Fill> fills;
	uint32 seed = 12345;
	// The low bits of such a generator repeat after short periods, so the lowest eight are dropped
	// before the remainder is taken.
	auto next = [&seed](uint32 range) {
		seed = seed * 1664525u + 1013904223u;
		return static_cast<int>((seed >> 8) % range);
	};
	for (int i = 0; i < 64; ++i)
	{
		const int x0 = next(kWidth - 200), y0 = next(kHeight - 150);
		// Braces evaluate their elements from left to right, which fixes the order of the next()
		// calls and so the sequence. Alpha is 64 to 191: no fill is opaque or invisible.
		fills.push_back({x0, y0, x0 + 100 + next(300), y0 + 80 + next(200), static_cast<uint8>(next(256)),
			static_cast<uint8>(next(256)), static_cast<uint8>(next(256)), static_cast<uint8>(64 + next(128))});
	}
	return fills;
}

// The library may call a benchmark function several times while it settles the iteration count, so
// the set-up sits in a static initialiser and runs once.
PanelProgramHost &Connect()
{
	static PanelProgramHost &s_Host = []() -> PanelProgramHost & {
		PanelProgramHost &host = ConnectPanelProgram("surfaceraster");
		host.system.Services().Fonts().SetTestFace(false);
		host.system.Services().LoadScheme(
			"Default", R"("Scheme" { "Fonts" { "Default" { "1" { "name" "DejaVu Sans" "tall" "16" } } } })");
		return host;
	}();
	return s_Host;
}

// A full-screen engine panel to paint on, and the default font.
struct Canvas
{
	// Members are initialised in the order declared: the host must stay first, since surface,
	// panel and font are read from it.
	PanelProgramHost &host = Connect();
	CHostVGuiSurface &surface = host.system.Surface();
	vgui::EnginePanel panel = host.system.AllocPanel();
	vgui::FontId font = host.system.Services().GetIScheme(1)->GetFont("Default", false);
	// Parentheses matter here: in braces the size would be read as a single element value.
	std::vector<uint8> pixels = std::vector<uint8>(kWidth * kHeight * 4);

	// Painting is left open on the panel, so the Draw calls a benchmark makes next are recorded
	// for it.
	Canvas()
	{
		host.system.SetParent(panel, host.system.GetRootPanel(2));
		host.system.SetSize(panel, kWidth, kHeight);
		surface.SetScreenSize(kWidth, kHeight);
		surface.BeginFrame();
		surface.BeginPaint(panel, false);
	}
	// The host outlives the canvas, so the panel allocated for this run has to be given back here.
	~Canvas()
	{
		surface.BeginFrame();
		host.system.FreePanel(panel);
	}
	// Called before the timed loop, so its cost is not measured; later iterations blend over the
	// pixels of earlier ones.
	void Clear()
	{
		for (size_t i = 0; i < pixels.size(); i += 4)
		{
			pixels[i] = pixels[i + 1] = pixels[i + 2] = 0;
			pixels[i + 3] = 255;
		}
	}
};

// The image uses the vector's memory without copying it: the vector must outlive the image and not
// be resized. The caller releases the image with pixman_image_unref.
pixman_image_t *Frame(std::vector<uint8> &pixels)
{
	return pixman_image_create_bits(PIXMAN_a8r8g8b8, kWidth, kHeight, reinterpret_cast<uint32_t *>(pixels.data()),
		kWidth * 4);
}

// For r = 200 and a = 128, 200 * 128 / 255 truncates to 100 and becomes 25700, while alpha becomes
// 32896. Multiplying by 257 maps 255 to 65535 exactly, and no colour channel can exceed alpha.
pixman_color_t PixmanColor(int r, int g, int b, int a)
{
	// Premultiplied, 16 bits a channel.
	return {static_cast<uint16_t>(r * a / 255 * 257), static_cast<uint16_t>(g * a / 255 * 257),
		static_cast<uint16_t>(b * a / 255 * 257), static_cast<uint16_t>(a * 257)};
}

// The fills are recorded once; the timed loop only replays the journal.
void BM_SurfaceFills(benchmark::State &state)
{
	Canvas canvas;
	for (const Fill &fill : Fills())
	{
		canvas.surface.DrawSetColor(fill.r, fill.g, fill.b, fill.a);
		canvas.surface.DrawFilledRect(fill.x0, fill.y0, fill.x1, fill.y1);
	}
	canvas.Clear();
	for (auto _ : state)
		canvas.surface.DrawJournal(canvas.pixels.data(), kWidth, kHeight);
	benchmark::DoNotOptimize(canvas.pixels.data());
}
BENCHMARK(BM_SurfaceFills)->Unit(benchmark::kMicrosecond);

void BM_PixmanFills(benchmark::State &state)
{
	std::vector<uint8> pixels(kWidth * kHeight * 4, 0);
	pixman_image_t *frame = Frame(pixels);
	const std::vector<Fill> fills = Fills();
	for (auto _ : state)
	{
		for (const Fill &fill : fills)
		{
			const pixman_color_t color = PixmanColor(fill.r, fill.g, fill.b, fill.a);
			const pixman_rectangle16_t rect = {static_cast<int16_t>(fill.x0), static_cast<int16_t>(fill.y0),
				static_cast<uint16_t>(fill.x1 - fill.x0), static_cast<uint16_t>(fill.y1 - fill.y0)};
			// One rectangle a call, because each has its own colour.
			pixman_image_fill_rectangles(PIXMAN_OP_OVER, frame, &color, 1, &rect);
		}
	}
	benchmark::DoNotOptimize(pixels.data());
	pixman_image_unref(frame);
}
BENCHMARK(BM_PixmanFills)->Unit(benchmark::kMicrosecond);

// 2,000 characters: 25 rows of 80 printable characters.
constexpr int kGlyphRows = 25, kGlyphColumns = 80;

// Cycles through codes 33 to 126, leaving out the space, which has nothing to blend. Row 1, column
// 20 gives 100 % 94 = 6, so code 39.
wchar GlyphCharacter(int row, int column)
{
	return static_cast<wchar>(33 + (row * kGlyphColumns + column) % 94);
}

// Rows are 18 pixels apart, so the last starts at 432 and the text stays within the height.
void BM_SurfaceGlyphs(benchmark::State &state)
{
	Canvas canvas;
	canvas.surface.DrawSetTextFont(canvas.font);
	canvas.surface.DrawSetTextColor(230, 220, 200, 255);
	for (int row = 0; row < kGlyphRows; ++row)
	{
		canvas.surface.DrawSetTextPos(0, row * 18);
		for (int column = 0; column < kGlyphColumns; ++column)
			canvas.surface.DrawUnicodeChar(GlyphCharacter(row, column));
	}
	canvas.Clear();
	for (auto _ : state)
		canvas.surface.DrawJournal(canvas.pixels.data(), kWidth, kHeight);
	state.counters["glyphs"] = static_cast<double>(canvas.surface.Journal().size());
	benchmark::DoNotOptimize(canvas.pixels.data());
}
BENCHMARK(BM_SurfaceGlyphs)->Unit(benchmark::kMicrosecond);

void BM_PixmanGlyphs(benchmark::State &state)
{
	Canvas canvas;
	CHostFonts &fonts = canvas.host.system.Services().Fonts();
	// Each glyph's coverage as an A8 image (rows padded to 4 bytes), placed
	// where the surface places it.
	struct Placed
	{
		pixman_image_t *mask;
		int x, y, wide, tall;
	};
	std::vector<Placed> placed;
	// Growing the outer vector moves the inner ones but keeps their heap blocks, so the pointers
	// held by the masks stay valid.
	std::vector<std::vector<uint8>> storage;
	for (int row = 0; row < kGlyphRows; ++row)
	{
		int x = 0;
		for (int column = 0; column < kGlyphColumns; ++column)
		{
			const CHostGlyph &glyph = *fonts.Glyph(canvas.font, GlyphCharacter(row, column));
			// pixman needs a stride that is a multiple of 4 bytes: a width of 9 gives 12, a width
			// of 8 stays 8.
			const int stride = (glyph.m_B + 3) & ~3;
			// Empty glyphs and those ending past the right edge get no mask, but x still advances
			// below.
			if (glyph.m_B > 0 && glyph.m_Rows > 0 && x + glyph.m_A + glyph.m_B <= kWidth)
			{
				storage.emplace_back(static_cast<size_t>(stride) * glyph.m_Rows);
				// The cached coverage is packed at m_B bytes a row, so it is copied row by row
				// into the padded layout.
				for (int y = 0; y < glyph.m_Rows; ++y)
					memcpy(storage.back().data() + y * stride, glyph.m_Coverage.data() + y * glyph.m_B, glyph.m_B);
				pixman_image_t *mask = pixman_image_create_bits(PIXMAN_a8, glyph.m_B, glyph.m_Rows,
					reinterpret_cast<uint32_t *>(storage.back().data()), stride);
				placed.push_back({mask, x + glyph.m_A, row * 18 + glyph.m_Top, glyph.m_B, glyph.m_Rows});
			}
			x += glyph.m_A + glyph.m_B + glyph.m_C;
		}
	}
	const pixman_color_t color = PixmanColor(230, 220, 200, 255);
	pixman_image_t *solid = pixman_image_create_solid_fill(&color);
	canvas.Clear();
	pixman_image_t *frame = Frame(canvas.pixels);
	for (auto _ : state)
	{
		for (const Placed &glyph : placed)
			pixman_image_composite32(
				PIXMAN_OP_OVER, solid, glyph.mask, frame, 0, 0, 0, 0, glyph.x, glyph.y, glyph.wide, glyph.tall);
	}
	// Compare with the counter of BM_SurfaceGlyphs: the times are comparable only if both blend
	// about as many glyphs.
	state.counters["glyphs"] = static_cast<double>(placed.size());
	benchmark::DoNotOptimize(canvas.pixels.data());
	for (const Placed &glyph : placed)
		pixman_image_unref(glyph.mask);
	pixman_image_unref(solid);
	pixman_image_unref(frame);
}
BENCHMARK(BM_PixmanGlyphs)->Unit(benchmark::kMicrosecond);

// A full-screen dialog with one wrapped label of 1,000 characters (words of
// 2 to 9 letters).
struct LabelDialog
{
	PanelProgramHost &host = Connect();
	vgui::EditablePanel *dialog = new vgui::EditablePanel(nullptr, "dialog");
	vgui::Label *label;
	std::vector<uint8> pixels = std::vector<uint8>(kWidth * kHeight * 4);

	LabelDialog()
	{
		std::string text;
		// Eight words with their spaces take 52 characters, so 152 words make 988 and three more
		// reach exactly 1,000. The resize below cuts something only if the lengths change.
		for (int word = 0; text.size() < 1000; ++word)
		{
			text.append(static_cast<size_t>(2 + word % 8), static_cast<char>('a' + word % 26));
			text += ' ';
		}
		text.resize(1000);
		dialog->AttachToParentHandle(host.system.GetRootPanel(2));
		dialog->PlaceAndResize(0, 0, kWidth, kHeight);
		label = new vgui::Label(dialog, "text", text.c_str());
		label->PlaceAndResize(0, 0, kWidth, kHeight);
		label->SetWrapEnabled(true);
		host.system.Surface().SetScreenSize(kWidth, kHeight);
		// Fills the journal before any timing; BM_LabelBlendsOnly runs no frame of its own and
		// depends on this one.
		host.system.RunFrame();
	}
	~LabelDialog()
	{
		delete dialog;
		// Runs the shared host through a frame without the dialog before another scene is built.
		host.system.RunFrame();
	}
};

// Each iteration paints the journal anew and then rasterises it; the difference from
// BM_LabelBlendsOnly is the cost of the panel frame.
void BM_LabelFrame(benchmark::State &state)
{
	LabelDialog scene;
	CHostVGuiSurface &surface = scene.host.system.Surface();
	for (auto _ : state)
	{
		scene.host.system.RunFrame();
		surface.DrawJournal(scene.pixels.data(), kWidth, kHeight);
	}
	state.counters["records"] = static_cast<double>(surface.Journal().size());
	benchmark::DoNotOptimize(scene.pixels.data());
}
BENCHMARK(BM_LabelFrame)->Unit(benchmark::kMicrosecond);

void BM_LabelBlendsOnly(benchmark::State &state)
{
	LabelDialog scene;
	CHostVGuiSurface &surface = scene.host.system.Surface();
	for (auto _ : state)
		surface.DrawJournal(scene.pixels.data(), kWidth, kHeight);
	// Should equal the count of BM_LabelFrame, or the two rows rasterise different work.
	state.counters["records"] = static_cast<double>(surface.Journal().size());
	benchmark::DoNotOptimize(scene.pixels.data());
}
BENCHMARK(BM_LabelBlendsOnly)->Unit(benchmark::kMicrosecond);
} // namespace
