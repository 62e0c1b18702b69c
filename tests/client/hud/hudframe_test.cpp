// The HUD's frame helpers: the progress bars' parts and colours, "_fov"
// sent to the server in a game only, and the active weapon's HUD hook after
// the element pass.
#include "client/hud/hud.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "client/core/engineinterfaces.h"
#include "client/player/basecombatweapon.h"
#include "client/player/baseplayer.h"
#include "fakeengineclient.h"
#include "host/vgui/vguisurface.h"
#include "panels/panel.h"
#include "panels/paneltesthost.h"
#include "tier1/convar.h"
#include "tier1/strtools.h"

extern ConVar _fov;

namespace
{
using Record = CHostVGuiSurface::DrawRecord;

// A full-screen panel that paints what the test gives it.
class CPaintPanel final : public vgui::Panel
{
public:
	explicit CPaintPanel(vgui::Panel *parent) : vgui::Panel(parent, "paint")
	{
		SetPaintBackgroundFlag(false);
	}
	void PaintContents() override
	{
		if (m_Paint)
			m_Paint();
	}
	std::function<void()> m_Paint;
};

class HudFrameTest : public PanelTestHost
{
protected:
	void SetUp() override
	{
		PanelTestHost::SetUp();
		m_pPanel = new CPaintPanel(Root());
		m_pPanel->PlaceAndResize(0, 0, 640, 480);
	}
	// What the paint call itself draws.
	std::vector<Record> Painted(std::function<void()> paint)
	{
		size_t first = 0, end = 0;
		// The journal's size is noted just before and just after the paint call, so records from
		// the rest of the frame are left out. Positions are kept instead of iterators because the
		// journal grows in between. Should the panel not be painted, both stay 0 and the result is
		// empty. The lambda refers to this call's locals, so it serves only the frame run below.
		m_pPanel->m_Paint = [&] {
			first = Journal().size();
			paint();
			end = Journal().size();
		};
		RunFrame();
		return std::vector<Record>(Journal().begin() + static_cast<std::ptrdiff_t>(first),
			Journal().begin() + static_cast<std::ptrdiff_t>(end));
	}
	std::vector<Record> Bar(int x, int y, int width, int height, float fraction, Color color, int kind)
	{
		return Painted([=] { gHUD.DrawProgressBar(x, y, width, height, fraction, color, kind); });
	}
	CPaintPanel *m_pPanel = nullptr;
	static std::vector<int> Rect(const Record &record)
	{
		return {record.m_X0, record.m_Y0, record.m_X1, record.m_Y1};
	}
};

TEST_F(HudFrameTest, ProgressBarsSplitAtTheClampedFractionInTheDarkAndPlainColours)
{
	const Color colour(255, 128, 7, 200);
	// Each colour channel is halved and rounded down, and the alpha is kept: 255, 128 and 7 become
	// 127, 64 and 3.
	const Color dark(127, 64, 3, 200);
	struct Case
	{
		float fraction;
		int kind;
		std::vector<int> first, second;
		bool darkFirst;
	};
	// Half of 101 is cut to 50, so kind 0 splits at x 10 + 50 = 60. Kind 1 splits the height
	// instead: 20 + 5 = 25. Kind 2 has the rectangles of kind 0 with the colours exchanged. A
	// fraction above 1 counts as 1, while a negative one or NaN counts as 0.
	const Case cases[] = {
		{0.5f, 0, {10, 20, 60, 30}, {60, 20, 111, 30}, true}, // 101 wide: dark part 50
		{1.5f, 0, {10, 20, 111, 30}, {111, 20, 111, 30}, true},
		{-0.2f, 0, {10, 20, 10, 30}, {10, 20, 111, 30}, true},
		{NAN, 0, {10, 20, 10, 30}, {10, 20, 111, 30}, true},
		{0.5f, 1, {10, 20, 111, 25}, {10, 25, 111, 30}, true},
		{0.5f, 2, {10, 20, 60, 30}, {60, 20, 111, 30}, false},
	};
	for (const Case &c : cases)
	{
		const std::vector<Record> fills = Bar(10, 20, 101, 10, c.fraction, colour, c.kind);
		std::vector<std::vector<int>> rects;
		std::vector<Color> colours;
		for (const Record &r : fills)
		{
			rects.push_back(Rect(r));
			colours.push_back(r.m_Color);
		}
		// Empty rectangles are clipped away by the surface; compare what
		// was drawn against the non-empty expected parts.
		std::vector<std::vector<int>> expectedRects;
		std::vector<Color> expectedColours;
		const std::vector<int> *parts[] = {&c.first, &c.second};
		for (int i = 0; i < 2; ++i)
		{
			const std::vector<int> &p = *parts[i];
			if (p[2] > p[0] && p[3] > p[1])
			{
				expectedRects.push_back(p);
				// The first part is dark when darkFirst is set, and the second part is dark when
				// it isn't.
				expectedColours.push_back((i == 0) == c.darkFirst ? dark : colour);
			}
		}
		EXPECT_EQ(rects, expectedRects) << c.fraction << " kind " << c.kind;
		EXPECT_EQ(colours, expectedColours) << c.fraction << " kind " << c.kind;
	}
	EXPECT_TRUE(Bar(10, 20, 101, 10, 0.5f, colour, 3).empty()) << "kind 3 draws nothing";
}

TEST_F(HudFrameTest, IconBarsCropTheEmptyIconUpToTheFractionAndTheFullIconAfter)
{
	CHudTexture full, empty;
	V_CopyString(full.m_szTextureFile, "hud/full", sizeof(full.m_szTextureFile));
	V_CopyString(empty.m_szTextureFile, "hud/empty", sizeof(empty.m_szTextureFile));
	System().Surface().DefineTexture("hud/full", 64, 64);
	System().Surface().DefineTexture("hud/empty", 64, 64);
	// Both icons get the same crop, so the rectangles can't tell them apart; the texture names
	// checked below do. The textures are defined before the icons are prepared.
	for (CHudTexture *icon : {&full, &empty})
	{
		icon->m_Rect = {0, 40, 0, 20}; // left, right, top, bottom: 40 × 20
		icon->m_bRenderUsingFont = false;
		icon->PrepareForDrawing();
	}
	struct Case
	{
		int kind;
		std::vector<std::vector<int>> rects;
	};
	const Case cases[] = {
		{0, {{5, 5, 15, 25}, {15, 5, 45, 25}}}, // bar = 10 of 40
		{1, {{5, 5, 45, 10}, {5, 10, 45, 25}}}, // bar = 5 of 20
		{2, {}},
	};
	for (const Case &c : cases)
	{
		std::vector<std::vector<int>> rects;
		std::vector<std::string> textures;
		for (const Record &r : Painted(
				 [&] { gHUD.DrawIconProgressBar(5, 5, &full, &empty, 0.25f, Color(255, 255, 255, 255), c.kind); }))
		{
			rects.push_back(Rect(r));
			textures.push_back(r.m_Texture);
		}
		EXPECT_EQ(rects, c.rects) << "kind " << c.kind;
		if (!c.rects.empty())
		{
			// The journal keeps the drawing order, so this also checks that the empty icon is
			// drawn first and takes the part up to the fraction.
			EXPECT_EQ(textures, (std::vector<std::string>{"hud/empty", "hud/full"})) << "kind " << c.kind;
		}
	}
	EXPECT_TRUE(Painted([&] { gHUD.DrawIconProgressBar(5, 5, nullptr, &empty, 0.25f, Color(255, 255, 255, 255), 0); })
			.empty())
		<< "no full icon, no bar";
}

TEST(HudFovTest, AChangeIsSentToTheServerInAGameOnly)
{
	CFakeEngineClient fake;
	IEngineClient *before = engine;
	engine = &fake;
	fake.m_bInGame = false;
	_fov.SetStringValue("75");
	EXPECT_TRUE(fake.m_ServerCommands.empty()) << "in the main menu nothing is sent";
	fake.m_bInGame = true;
	_fov.SetStringValue("90");
	// The value goes out under the name "fov", without the underscore, and as a float with six
	// decimals.
	EXPECT_EQ(fake.m_ServerCommands, std::vector<std::string>{"fov 90.000000\n"});
	// The game is left before the variable is reset, so the reset sends nothing, and the fake
	// engine stays in place until the change has been handled.
	fake.m_bInGame = false;
	_fov.SetStringValue("0");
	engine = before;
}

class CHudInputWeapon final : public C_BaseCombatWeapon
{
public:
	void OnHudInput() override { ++m_HudInputs; }
	int m_HudInputs = 0;
};

TEST_F(HudFrameTest, TheLocalPlayersActiveWeaponGetsItsHudHookAfterTheElementPass)
{
	CFakeEngineClient fake;
	IEngineClient *before = engine;
	engine = &fake;
	C_BasePlayer *player = new C_BasePlayer;
	player->InitNetworkedEntity(1, 1);
	C_BaseEntity::SetLocalPlayerEntity(player);
	// The player is set but holds no weapon, so the pass has to get by without one.
	gHUD.UpdateElementVisibility(); // no active weapon: nothing to call
	auto *weapon = new CHudInputWeapon;
	weapon->InitNetworkedEntity(3, 1);
	player->m_hActiveWeapon = weapon;
	gHUD.UpdateElementVisibility();
	// One pass calls the hook exactly once; the pass before the weapon was set left no trace in
	// the count.
	EXPECT_EQ(weapon->m_HudInputs, 1);
	weapon->ReleaseObject();
	// The local player is cleared before the player is released, so the global never refers to a
	// released entity. The engine pointer is restored last, before the fake leaves scope.
	C_BaseEntity::SetLocalPlayerEntity(nullptr);
	player->ReleaseObject();
	engine = before;
}
} // namespace
