#include "host/vgui/vguisurface.h"

#include <gtest/gtest.h>

#include "host/vgui/vguisystem.h"

#include <limits>
#include <string>
#include <vector>

namespace
{
class HostSurfaceTest : public testing::Test
{
protected:
	void SetUp() override
	{
		m_Panel = m_System.AllocPanel();
		m_System.SetParent(m_Panel, m_System.GetRootPanel(2));
		m_System.SetPos(m_Panel, 100, 50);
		m_System.SetSize(m_Panel, 40, 30);
		m_System.SetInset(m_Panel, 5, 5, 5, 5);
		m_Surface.BeginFrame();
	}
	CHostVGui m_System;
	CHostVGuiSurface &m_Surface = m_System.Surface();
	vgui::EnginePanel m_Panel = 0;
};

TEST_F(HostSurfaceTest, DrawsAreJournaledInScreenSpaceClippedAndWithTheAlphaMultiplier)
{
	m_Surface.DefineTexture("vgui/white", 16, 8);
	vgui::TextureId white = m_Surface.TextureByName("vgui/white");
	int wide, tall;
	m_Surface.DrawGetTextureSize(white, wide, tall);
	EXPECT_EQ(wide, 16);
	EXPECT_EQ(tall, 8);
	m_Surface.DrawGetTextureSize(m_Surface.TextureByName("unknown"), wide, tall);
	EXPECT_EQ(wide, 0);

	m_Surface.BeginPaint(m_Panel, false);
	m_Surface.SetAlphaMultiplier(0.5f);
	m_Surface.DrawSetColor(1, 2, 3, 255);
	m_Surface.DrawFilledRect(-10, -10, 20, 20);   // clipped to the panel
	m_Surface.DrawFilledRect(30, 10, 20, 20);     // inverted: nothing
	m_Surface.DrawFilledRect(50, 0, 60, 10);      // outside: nothing
	m_Surface.DrawOutlinedRect(0, 0, 40, 30);
	m_Surface.DrawLine(-20, 5, 100, 5);
	m_Surface.DrawSetTexture(white);
	m_Surface.DrawTexturedRect(0, 0, 10, 10);
	m_Surface.EndPaint(m_Panel);
	m_Surface.BeginPaint(m_Panel, true);
	m_Surface.SetAlphaMultiplier(1.0f);
	m_Surface.DrawFilledRect(0, 0, 100, 100); // inside the insets
	m_Surface.EndPaint(m_Panel);
	m_Surface.DrawFilledRect(0, 0, 10, 10); // outside any painting: nothing
	m_Surface.EndFrame();
	EXPECT_EQ(m_Surface.FormatJournal(), "6 draw records\n"
										 "fill 100 50 120 70 1 2 3 127\n"
										 "outline 100 50 140 80 1 2 3 127\n"
										 "line 100 55 139 55 1 2 3 127\n"
										 "texture vgui/white 100 50 110 60 1 2 3 127\n"
										 "fill 105 55 135 75 1 2 3 255\n"
										 "cursor 0 0 2\n");
}

// Each frame's journal starts empty and names each record by its own
// texture, whatever stood at its place the frame before (a long name over a
// short one, a char over a texture, no texture over a name).
TEST_F(HostSurfaceTest, EachFrameJournalsItsOwnNamesWhateverTheLastFrameDrew)
{
	const vgui::TextureId longName = m_Surface.TextureByName("vgui/hud/a_texture_name_past_the_short_string");
	const vgui::TextureId shortName = m_Surface.TextureByName("vgui/s");
	ASSERT_EQ(m_System.Services().LoadScheme("S", R"("Scheme" { "Fonts" { "Small" { "tall" "8" } } })"), 2u);
	const vgui::FontId font = m_System.Services().GetIScheme(2)->GetFont("Small", false);
	// -2 draws a character, -3 a fill, any other id that texture.
	auto frame = [&](std::initializer_list<vgui::TextureId> draws) {
		m_Surface.BeginFrame();
		m_Surface.BeginPaint(m_Panel, false);
		m_Surface.DrawSetColor(255, 255, 255, 255);
		for (vgui::TextureId texture : draws)
		{
			if (texture == -2)
			{
				m_Surface.DrawSetTextFont(font);
				m_Surface.DrawSetTextPos(0, 0);
				m_Surface.DrawPrintText(u"q", 1);
			}
			else if (texture == -3)
				m_Surface.DrawFilledRect(0, 0, 4, 4);
			else
			{
				m_Surface.DrawSetTexture(texture);
				m_Surface.DrawTexturedRect(0, 0, 4, 4);
			}
		}
		m_Surface.EndPaint(m_Panel);
		std::vector<std::string> names;
		for (const CHostVGuiSurface::DrawRecord &record : m_Surface.Journal())
			names.push_back(record.m_Texture);
		return names;
	};
	using Names = std::vector<std::string>;
	EXPECT_EQ(frame({shortName, longName, -2}),
		(Names{"vgui/s", "vgui/hud/a_texture_name_past_the_short_string", "q"}));
	EXPECT_EQ(frame({longName, -3, shortName, longName}),
		(Names{"vgui/hud/a_texture_name_past_the_short_string", "", "vgui/s",
			"vgui/hud/a_texture_name_past_the_short_string"}));
	EXPECT_EQ(frame({-2}), (Names{"q"}));
	EXPECT_EQ(frame({}), (Names{}));
	EXPECT_EQ(frame({-3, shortName}), (Names{"", "vgui/s"}));
}

// The panels show the cursor exactly while a shown popup takes the mouse:
// its own flags and every panel above it count; a plain panel never does.
TEST_F(HostSurfaceTest, TheCursorIsThePanelsWhileAShownPopupTakesTheMouse)
{
	struct Case
	{
		const char *what;
		bool popup, visible, mouse, parentVisible, shows;
	};
	const Case cases[] = {
		{"a shown popup that takes the mouse", true, true, true, true, true},
		{"a hidden popup", true, false, true, true, false},
		{"a popup that takes no mouse", true, true, false, true, false},
		{"a popup under a hidden panel", true, true, true, false, false},
		{"a shown plain panel", false, true, true, true, false},
	};
	EXPECT_FALSE(m_Surface.IsCursorVisible()) << "no popup";
	for (const Case &c : cases)
	{
		CHostVGui system;
		const vgui::EnginePanel parent = system.AllocPanel();
		system.SetParent(parent, system.GetRootPanel(2));
		system.SetVisible(parent, c.parentVisible);
		const vgui::EnginePanel panel = system.AllocPanel();
		system.SetParent(panel, parent);
		if (c.popup)
			system.MakePopup(panel);
		system.SetVisible(panel, c.visible);
		system.SetMouseInputEnabled(panel, c.mouse);
		EXPECT_EQ(system.Surface().IsCursorVisible(), c.shows) << c.what;
		// Hiding the panel later gives the cursor back at once.
		system.SetVisible(panel, false);
		EXPECT_FALSE(system.Surface().IsCursorVisible()) << c.what << ", hidden";
		// A test may still say that the panels show it.
		system.Surface().SetCursorVisible(true);
		EXPECT_TRUE(system.Surface().IsCursorVisible()) << c.what;
	}
}

TEST_F(HostSurfaceTest, TheMatSystemSurfaceIsTheSameObject)
{
	EXPECT_EQ(m_Surface.QueryInterface("MatSystemSurface005"), static_cast<IMatSystemSurface *>(&m_Surface));
	EXPECT_EQ(m_Surface.QueryInterface("MatSystemSurface004"), nullptr);
	EXPECT_EQ(m_Surface.QueryInterface(nullptr), nullptr);
}
} // namespace

namespace
{
// An id bound again to its own file reloads: it takes the size of the lowest
// other id bound to the file (none: undefined), and the file keeps its
// lowest id.
TEST_F(HostSurfaceTest, AnIdBoundAgainToItsFileReloads)
{
	m_Surface.DefineTexture("vgui/a", 4, 2);
	const vgui::TextureId first = m_Surface.DrawGetTextureId("vgui/a");
	const vgui::TextureId second = m_Surface.CreateNewTextureID(false);
	m_Surface.DrawSetTextureFile(second, "vgui/a", false, true);
	for (const vgui::TextureId id : {second, first, second})
	{
		m_Surface.DrawSetTextureFile(id, "vgui/a", false, true);
		int wide, tall;
		m_Surface.DrawGetTextureSize(id, wide, tall);
		EXPECT_EQ(wide, 4) << id;
		EXPECT_EQ(m_Surface.DrawGetTextureId("vgui/a"), first) << id;
	}
	const vgui::TextureId alone = m_Surface.TextureByName("vgui/b");
	m_Surface.DefineTexture("vgui/b", 8, 8);
	m_Surface.DrawSetTextureFile(alone, "vgui/b", false, true);
	int wide, tall;
	m_Surface.DrawGetTextureSize(alone, wide, tall);
	EXPECT_EQ(wide, 0) << "the file's only id reloads undefined";
	EXPECT_EQ(m_Surface.DrawGetTextureId("vgui/b"), alone);
	m_Surface.DrawSetTextureFile(second, "vgui/b", false, true);
	EXPECT_EQ(m_Surface.DrawGetTextureId("vgui/a"), first) << "moved to another file, the id leaves the first";
	m_Surface.DrawSetTextureFile(first, "vgui/a", false, true);
	m_Surface.DrawGetTextureSize(first, wide, tall);
	EXPECT_EQ(wide, 0);
}

// A freed id lets go of its file (the file's other ids answer for it), is
// handed out again by the next new id, and ignores what is asked of it
// meanwhile; ids not in use are ignored.
TEST_F(HostSurfaceTest, AFreedTextureIdLetsGoOfItsFileAndIsHandedOutAgain)
{
	m_Surface.DefineTexture("vgui/white", 16, 8);
	const int inUse = m_Surface.TextureIdCount();
	const vgui::TextureId first = m_Surface.CreateNewTextureID(false);
	m_Surface.DrawSetTextureFile(first, "vgui/white", true, false);
	const vgui::TextureId second = m_Surface.CreateNewTextureID(false);
	m_Surface.DrawSetTextureFile(second, "vgui/white", true, false);
	EXPECT_EQ(m_Surface.TextureIdCount(), inUse + 2);

	m_Surface.DestroyTextureID(second);
	m_Surface.DestroyTextureID(second);
	m_Surface.DestroyTextureID(-1);
	m_Surface.DestroyTextureID(1 << 20);
	EXPECT_EQ(m_Surface.TextureIdCount(), inUse + 1);
	char file[64];
	EXPECT_FALSE(m_Surface.DrawGetTextureFile(second, file, sizeof(file)));
	m_Surface.DrawSetTextureFile(second, "vgui/other", true, false);
	EXPECT_FALSE(m_Surface.DrawGetTextureFile(second, file, sizeof(file))) << "a freed id binds nothing";
	m_Surface.DestroyTextureID(first);
	EXPECT_EQ(m_Surface.DrawGetTextureId("vgui/white"), m_Surface.TextureByName("vgui/white"));
	EXPECT_NE(m_Surface.DrawGetTextureId("vgui/white"), first);

	const vgui::TextureId again = m_Surface.CreateNewTextureID(false);
	EXPECT_TRUE(again == first || again == second) << again;
	int wide = -1, tall = -1;
	m_Surface.DrawGetTextureSize(again, wide, tall);
	EXPECT_EQ(wide, 0) << "bound to nothing yet";
}

TEST_F(HostSurfaceTest, TextureFilesBindToIdsAndTextIsJournaledPerCharacter)
{
	m_Surface.DefineTexture("vgui/a", 4, 2);
	vgui::TextureId fresh = m_Surface.CreateNewTextureID(false);
	EXPECT_EQ(m_Surface.DrawGetTextureId("vgui/b"), -1);
	char file[8];
	EXPECT_FALSE(m_Surface.DrawGetTextureFile(fresh, file, sizeof(file)));
	m_Surface.DrawSetTextureFile(fresh, "vgui/a", false, true);
	int wide, tall;
	m_Surface.DrawGetTextureSize(fresh, wide, tall);
	EXPECT_EQ(wide, 4) << "a rebound id shares the file's size";
	EXPECT_TRUE(m_Surface.DrawGetTextureFile(fresh, file, 4));
	EXPECT_STREQ(file, "vgu") << "cut to the buffer";
	// A file's id is the lowest bound to it; an id bound to another file
	// leaves the first.
	EXPECT_EQ(m_Surface.DrawGetTextureId("vgui/a"), m_Surface.TextureByName("vgui/a"));
	EXPECT_LT(m_Surface.DrawGetTextureId("vgui/a"), fresh);
	const vgui::TextureId other = m_Surface.CreateNewTextureID(false);
	m_Surface.DrawSetTextureFile(other, "vgui/c", false, true);
	EXPECT_EQ(m_Surface.DrawGetTextureId("vgui/c"), other);
	m_Surface.DrawSetTextureFile(other, "vgui/d", false, true);
	EXPECT_EQ(m_Surface.DrawGetTextureId("vgui/c"), -1);
	EXPECT_EQ(m_Surface.TextureByName("vgui/d"), other);
	m_Surface.DefineTexture("vgui/d", 8, 8);
	m_Surface.DrawSetTextureFile(fresh, "vgui/d", false, true);
	m_Surface.DrawGetTextureSize(fresh, wide, tall);
	EXPECT_EQ(wide, 8) << "rebound to a defined file";
	EXPECT_EQ(m_Surface.DrawGetTextureId("vgui/a"), m_Surface.TextureByName("vgui/a")) << "vgui/a keeps its first id";

	ASSERT_EQ(m_System.Services().LoadScheme("S", R"("Scheme" { "Fonts" { "Small" { "tall" "8" } } })"), 2u);
	vgui::FontId font = m_System.Services().GetIScheme(2)->GetFont("small", false);
	EXPECT_STREQ(m_System.Services().GetIScheme(2)->GetFontName(font), "Small");
	EXPECT_EQ(m_Surface.GetFontTall(font), 8);
	EXPECT_EQ(m_Surface.GetCharacterWidth(font, 'W'), 4);
	m_Surface.BeginPaint(m_Panel, false);
	m_Surface.SetAlphaMultiplier(0.5f);
	m_Surface.DrawSetTextFont(font);
	m_Surface.DrawSetTextColor(10, 20, 30, 200);
	m_Surface.DrawSetTextPos(37, 0);
	m_Surface.DrawPrintText(u"ab\u00e9", 3);
	m_Surface.EndPaint(m_Panel);
	// The panel is 40 wide: "a" is cut at its edge, the others start past it.
	EXPECT_EQ(m_Surface.FormatJournal(), "1 draw records\nchar 137 50 140 58 10 20 30 100 a\n");
	int x, y;
	m_Surface.DrawGetTextPos(x, y);
	EXPECT_EQ(x, 49) << "every character advances the text position";
}
} // namespace

namespace
{
// A 16 x 8 frame of opaque black, drawn into by the surface's journal.
struct Frame
{
	static constexpr int kWide = 16, kTall = 8;
	std::vector<uint8> m_Pixels = std::vector<uint8>(kWide * kTall * 4, 0);
	Frame()
	{
		for (int i = 3; i < kWide * kTall * 4; i += 4)
			m_Pixels[i] = 255;
	}
	std::vector<int> At(int x, int y) const
	{
		const uint8 *p = &m_Pixels[(y * kWide + x) * 4];
		return {p[0], p[1], p[2], p[3]};
	}
	// The rows as text: '#' where the pixel's red is above 128, else '.'.
	std::string Red() const
	{
		std::string rows;
		for (int y = 0; y < kTall; ++y)
		{
			for (int x = 0; x < kWide; ++x)
				rows += m_Pixels[(y * kWide + x) * 4] > 128 ? '#' : '.';
			rows += '\n';
		}
		return rows;
	}
};

// The surface's panel moved to the frame's corner, 12 x 8, without insets.
class SurfaceRasterTest : public HostSurfaceTest
{
protected:
	void SetUp() override
	{
		HostSurfaceTest::SetUp();
		m_System.SetPos(m_Panel, 0, 0);
		m_System.SetSize(m_Panel, 12, 8);
		m_System.SetInset(m_Panel, 0, 0, 0, 0);
		m_Surface.BeginPaint(m_Panel, false);
	}
	void Draw()
	{
		m_Surface.EndPaint(m_Panel);
		m_Surface.EndFrame();
		m_Surface.DrawJournal(m_Frame.m_Pixels.data(), Frame::kWide, Frame::kTall);
	}
	Frame m_Frame;
};

TEST_F(SurfaceRasterTest, FillsOutlinesAndLinesBlendInCallOrderWithinTheClip)
{
	m_Surface.DrawSetColor(255, 0, 0, 255);
	m_Surface.DrawOutlinedRect(0, 0, 4, 3);
	m_Surface.DrawLine(5, 0, 8, 3);
	m_Surface.DrawFilledRect(10, 5, 30, 30); // cut at the panel's right edge (12)
	m_Surface.DrawSetColor(0, 0, 255, 128);
	m_Surface.DrawFilledRect(0, 5, 2, 6);
	m_Surface.DrawSetColor(255, 0, 0, 0);
	m_Surface.DrawFilledRect(0, 7, 16, 8); // clear: nothing
	Draw();
	EXPECT_EQ(m_Frame.Red(), "####.#..........\n"
							 "#..#..#.........\n"
							 "####...#........\n"
							 "........#.......\n"
							 "................\n"
							 "..........##....\n"
							 "..........##....\n"
							 "..........##....\n");
	EXPECT_EQ(m_Frame.At(0, 5), (std::vector<int>{0, 0, 128, 255})) << "half blue over black";
	EXPECT_EQ(m_Frame.At(15, 7), (std::vector<int>{0, 0, 0, 255}));
}

TEST_F(SurfaceRasterTest, TexturesStretchOverTheirUnclippedRectangleTimesTheColour)
{
	// A 2 x 1 texture: red, then half-transparent white.
	const uint8 texels[8] = {255, 0, 0, 255, 255, 255, 255, 128};
	int asked = 0;
	m_Surface.SetTextureSource([&](const std::string &name, int &wide, int &tall) -> const uint8 * {
		++asked;
		if (name != "vgui/two")
			return nullptr;
		wide = 2;
		tall = 1;
		return texels;
	});
	int wide = 0, tall = 0;
	m_Surface.DrawGetTextureSize(m_Surface.TextureByName("vgui/two"), wide, tall);
	EXPECT_EQ(wide, 2) << "sizes come from the texture source";
	m_Surface.DrawSetColor(255, 255, 255, 255);
	m_Surface.DrawSetTexture(m_Surface.TextureByName("vgui/two"));
	m_Surface.DrawTexturedRect(-4, 0, 8, 2); // 12 wide, the left 4 clipped away
	m_Surface.DrawSetTexture(m_Surface.TextureByName("vgui/none"));
	m_Surface.DrawTexturedRect(0, 4, 8, 8); // no pixels: nothing
	m_Surface.DrawSetColor(0, 255, 0, 255);
	m_Surface.DrawSetTexture(m_Surface.TextureByName("vgui/two"));
	m_Surface.DrawTexturedRect(0, 2, 2, 3); // red times green: black
	Draw();
	EXPECT_EQ(m_Frame.At(0, 0), (std::vector<int>{255, 0, 0, 255})) << "the left texel covers x -4..1";
	EXPECT_EQ(m_Frame.At(1, 1), (std::vector<int>{255, 0, 0, 255}));
	EXPECT_EQ(m_Frame.At(2, 0), (std::vector<int>{128, 128, 128, 255})) << "the right texel from x 2";
	EXPECT_EQ(m_Frame.At(8, 0), (std::vector<int>{0, 0, 0, 255}));
	EXPECT_EQ(m_Frame.At(0, 2), (std::vector<int>{0, 0, 0, 255}));
	EXPECT_EQ(m_Frame.At(4, 5), (std::vector<int>{0, 0, 0, 255}));
	EXPECT_GE(asked, 3);
}

TEST_F(SurfaceRasterTest, ATexturedSubRectangleStretchesOnlyItsPartAndPrintsItsCoordinates)
{
	// A 4 x 1 texture: red, green, blue, white; its middle two texels drawn
	// 4 wide, then its last texel 2 wide.
	const uint8 texels[16] = {255, 0, 0, 255, 0, 255, 0, 255, 0, 0, 255, 255, 255, 255, 255, 255};
	m_Surface.SetTextureSource([&](const std::string &name, int &wide, int &tall) -> const uint8 * {
		wide = 4;
		tall = 1;
		return texels;
	});
	m_Surface.DrawSetColor(255, 255, 255, 255);
	m_Surface.DrawSetTexture(m_Surface.TextureByName("vgui/four"));
	m_Surface.DrawTexturedSubRect(0, 0, 4, 1, 0.25f, 0.0f, 0.75f, 1.0f);
	m_Surface.DrawTexturedSubRect(4, 0, 6, 1, 0.75f, 0.0f, 1.0f, 1.0f);
	m_Surface.DrawTexturedSubRect(6, 0, 8, 1, 0.0f, 0.0f, 1.0f, 1.0f);
	const std::string journal = m_Surface.FormatJournal();
	EXPECT_NE(journal.find("texture vgui/four 0 0 4 1 255 255 255 255 0.25 0 0.75 1\n"), std::string::npos) << journal;
	EXPECT_NE(journal.find("texture vgui/four 6 0 8 1 255 255 255 255\n"), std::string::npos) << journal;
	Draw();
	const std::vector<int> green{0, 255, 0, 255}, blue{0, 0, 255, 255}, white{255, 255, 255, 255};
	const std::vector<std::vector<int>> expected{green, green, blue, blue, white, white};
	for (int x = 0; x < 6; ++x)
		EXPECT_EQ(m_Frame.At(x, 0), expected[x]) << x;
	EXPECT_EQ(m_Frame.At(6, 0), green) << "the whole texture 2 wide: the texels under the pixels' centres";
	EXPECT_EQ(m_Frame.At(7, 0), white);
}

TEST_F(SurfaceRasterTest, ATexturedPolygonMapsItsCornersTexelsAndRefusesBadCorners)
{
	// A 2 x 2 texture: red, green / blue, white; drawn turned a quarter to the
	// right over (0, 0)..(4, 4): the top-left texel lands at the top right.
	const uint8 texels[16] = {255, 0, 0, 255, 0, 255, 0, 255, 0, 0, 255, 255, 255, 255, 255, 255};
	m_Surface.SetTextureSource([&](const std::string &, int &wide, int &tall) -> const uint8 * {
		wide = tall = 2;
		return texels;
	});
	m_Surface.DrawSetColor(255, 255, 255, 255);
	m_Surface.DrawSetTexture(m_Surface.TextureByName("vgui/quad"));
	const vgui::SurfaceVertex turned[4] = {{4, 0, 0, 0}, {4, 4, 1, 0}, {0, 4, 1, 1}, {0, 0, 0, 1}};
	m_Surface.DrawTexturedPolygon(4, turned);
	const float nan = std::numeric_limits<float>::quiet_NaN();
	const vgui::SurfaceVertex bad[4] = {{6, 0, 0, 0}, {nan, 0, 1, 0}, {10, 4, 1, 1}, {6, 4, 0, 1}};
	m_Surface.DrawTexturedPolygon(4, bad);
	m_Surface.DrawTexturedPolygon(2, turned); // too few corners
	const vgui::SurfaceVertex far[3] = {{6, 0, 0, 0}, {3e9f, 0, 1, 0}, {6, 4, 0, 1}};
	m_Surface.DrawTexturedPolygon(3, far);
	const std::string journal = m_Surface.FormatJournal();
	EXPECT_NE(journal.find("polygon vgui/quad 0 0 4 4 255 255 255 255 (4 0 0 0) (4 4 1 0) (0 4 1 1) (0 0 0 1)\n"),
		std::string::npos) << journal;
	Draw();
	const std::vector<int> red{255, 0, 0, 255}, green{0, 255, 0, 255}, blue{0, 0, 255, 255}, white{255, 255, 255, 255};
	EXPECT_EQ(m_Frame.At(3, 0), red);
	EXPECT_EQ(m_Frame.At(3, 3), green);
	EXPECT_EQ(m_Frame.At(0, 3), white);
	EXPECT_EQ(m_Frame.At(0, 0), blue);
	EXPECT_EQ(m_Frame.At(7, 1), (std::vector<int>{0, 0, 0, 255})) << "refused polygons draw nothing";

	// The next frame's polygons take over the last frame's corner storage:
	// a triangle after the square has its own three corners and no fourth.
	m_Surface.BeginFrame();
	m_Surface.BeginPaint(m_Panel, false);
	const vgui::SurfaceVertex triangle[3] = {{1, 1, 0, 0}, {5, 1, 1, 0}, {1, 5, 0, 1}};
	m_Surface.DrawTexturedPolygon(3, triangle);
	m_Surface.EndPaint(m_Panel);
	const std::string next = m_Surface.FormatJournal();
	EXPECT_NE(next.find("polygon vgui/quad 1 1 5 5 255 255 255 255 (1 1 0 0) (5 1 1 0) (1 5 0 1)\n"),
		std::string::npos) << next;
}

// Anti-aliased glyphs over a patterned frame: each pixel is its coverage
// times the colour's alpha (rounded over 255) of the colour over the pixel,
// every channel rounded over 255, for glyph rows of every length (the blends
// go four pixels at a time) and glyphs cut at the frame's right edge.
TEST_F(HostSurfaceTest, AntiAliasedGlyphsBlendEachPixelAtItsCoverageOverTheFrame)
{
	constexpr int kWide = 96, kTall = 24;
	m_System.Services().Fonts().SetTestFace(false);
	ASSERT_EQ(m_System.Services().LoadScheme("S", R"("Scheme" { "Fonts" { "Body" { "1" { "name" "DejaVu Sans" "tall" "16" } } } })"), 2u);
	const vgui::FontId font = m_System.Services().GetIScheme(2)->GetFont("Body", false);
	m_System.SetPos(m_Panel, 0, 0);
	m_System.SetSize(m_Panel, kWide, kTall);
	m_System.SetInset(m_Panel, 0, 0, 0, 0);
	m_Surface.BeginPaint(m_Panel, false);
	m_Surface.DrawSetTextFont(font);
	m_Surface.DrawSetTextColor(200, 90, 30, 170);
	m_Surface.DrawSetTextPos(1, 2);
	m_Surface.DrawPrintText(u"Wg@%&il.Mq", 10);
	// Cut at the frame's right edge.
	m_Surface.DrawSetTextPos(kWide - 9, 4);
	m_Surface.DrawPrintText(u"mW", 2);
	m_Surface.EndPaint(m_Panel);
	std::vector<uint8> pixels(kWide * kTall * 4);
	for (size_t i = 0; i < pixels.size(); ++i)
		pixels[i] = static_cast<uint8>(i * 37 + (i >> 5));
	std::vector<uint8> expected = pixels;
	m_Surface.DrawJournal(pixels.data(), kWide, kTall);
	const auto div255 = [](int x) { return (x + 127) / 255; };
	int partial = 0;
	for (const CHostVGuiSurface::DrawRecord &rec : m_Surface.Journal())
	{
		if (rec.m_Kind != CHostVGuiSurface::RECORD_CHAR)
			continue;
		const CHostGlyph *glyph = m_System.Services().Fonts().Glyph(font, rec.m_Character);
		ASSERT_NE(glyph, nullptr);
		for (int row = 0; row < glyph->m_Rows; ++row)
		{
			for (int column = 0; column < glyph->m_B; ++column)
			{
				// Within the character's cell.
				const int x = rec.m_FullX0 + column, y = rec.m_FullY0 + glyph->m_Top + row;
				if (x < rec.m_X0 || x >= rec.m_X1 || y < rec.m_Y0 || y >= rec.m_Y1)
					continue;
				const int coverage = glyph->m_Coverage[static_cast<size_t>(row * glyph->m_B + column)];
				partial += coverage > 0 && coverage < 255;
				const int alpha = div255(coverage * 170);
				uint8 *p = &expected[static_cast<size_t>(y * kWide + x) * 4];
				const int color[3] = {200, 90, 30};
				for (int c = 0; c < 3; ++c)
					p[c] = static_cast<uint8>(div255(color[c] * alpha + p[c] * (255 - alpha)));
				p[3] = static_cast<uint8>(alpha + div255(p[3] * (255 - alpha)));
			}
		}
	}
	EXPECT_GT(partial, 100) << "anti-aliased edges";
	EXPECT_TRUE(pixels == expected);
}

TEST_F(SurfaceRasterTest, TextIsTheGlyphsCoverageInTheTextColourCutAtTheClip)
{
	ASSERT_EQ(m_System.Services().LoadScheme("S", R"("Scheme" { "Fonts" { "Small" { "tall" "6" } } })"), 2u);
	const vgui::FontId font = m_System.Services().GetIScheme(2)->GetFont("Small", false);
	m_Surface.DrawSetTextFont(font);
	m_Surface.DrawSetTextColor(255, 0, 0, 255);
	m_Surface.DrawSetTextPos(1, 1);
	// Test-face glyphs 3 wide in framed cells, 'A' (0x41) with row 1 (bit 0)
	// filled; the space has no ink, the fourth character is cut at x 12.
	m_Surface.DrawPrintText(u"A AA", 4);
	Draw();
	EXPECT_EQ(m_Frame.Red(), "................\n"
							 ".###...#####....\n"
							 ".###...#####....\n"
							 ".#.#...#.##.....\n"
							 ".#.#...#.##.....\n"
							 ".#.#...#.##.....\n"
							 ".###...#####....\n"
							 "................\n");
}
} // namespace
