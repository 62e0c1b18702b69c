// HUD icons: texture scripts, the HUD's icon dictionary, the refresh and
// the drawing calls, on the host's panel system with an in-memory GAME path.
#include "client/hud/hudtexture.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include <functional>
#include <string>

#include "client/hud/hud.h"
#include "panels/paneltesthost.h"
#include "testpaths.h"
#include "tier1/appsystems.h"
#include "tier1/keyvalues.h"
#include "tier1/strtools.h"

namespace
{
// A panel that paints what the test gives it.
class CPaintingPanel : public vgui::Panel
{
public:
	CPaintingPanel(vgui::Panel *parent, std::function<void()> paint) : vgui::Panel(parent, "painter"), m_Paint(paint)
	{
		// The panel covers the screen and paints no background, so coordinates in paint are screen
		// coordinates and the records come from paint alone.
		PlaceAndResize(0, 0, 640, 480);
		SetPaintBackgroundFlag(false);
	}
	void PaintContents() override { m_Paint(); }
	std::function<void()> m_Paint;
};

// Swaps the global file system for the in-memory one, so that icon scripts are the text a test
// supplies, and defines one texture and one font for the icons to use.
class HudTextureTest : public PanelTestHost
{
protected:
	void SetUp() override
	{
		PanelTestHost::SetUp();
		m_pFileSystemBefore = g_pFullFileSystem;
		g_pFullFileSystem = &m_FileSystem;
		// The 64 x 64 size matters: the expected texture coordinates below are pixel positions
		// divided by 64.
		System().Surface().DefineTexture("hud/icons", 64, 64);
		System().Services().LoadScheme("ClientScheme", R"("Scheme" { "Fonts" { "Default" { "1" { "name" "DejaVu Sans" "tall" "16" } } } })");
	}
	void TearDown() override
	{
		// The global pointer is put back before the base is torn down, so it never refers to a
		// file system that has gone.
		g_pFullFileSystem = m_pFileSystemBefore;
		PanelTestHost::TearDown();
	}
	// Takes the icon entries alone and wraps them in the blocks the reader expects. Both files are
	// written each time, so an empty argument gives a script without icons.
	void Scripts(const std::string &hud, const std::string &mod)
	{
		m_FileSystem.AddFile("scripts/hud_textures.txt", "\"HudTextures\" { \"TextureData\" { " + hud + " } }", "GAME");
		m_FileSystem.AddFile("scripts/mod_textures.txt", "\"ModTextures\" { \"TextureData\" { " + mod + " } }", "GAME");
	}
	// The surface records painted by one frame of a full-screen panel.
	std::vector<CHostVGuiSurface::DrawRecord> Painted(std::function<void()> paint)
	{
		// The painter stays on the root after this returns, so a further frame would run paint
		// again; whatever paint captures by reference must still be alive then.
		new CPaintingPanel(Root(), paint);
		RunFrame();
		std::vector<CHostVGuiSurface::DrawRecord> records;
		for (const CHostVGuiSurface::DrawRecord &record : Journal())
		{
			// Fills and other kinds are left out, so each icon drawn can be matched to a record by
			// its index.
			if (record.m_Kind == CHostVGuiSurface::RECORD_TEXTURE || record.m_Kind == CHostVGuiSurface::RECORD_CHAR)
				records.push_back(record);
		}
		return records;
	}

	IFileSystem *m_pFileSystemBefore = nullptr;
};

TEST_F(HudTextureTest, ScriptsDefineTextureAndFontIconsInFileOrderWithDuplicatesAndCutNames)
{
	const std::string longName(70, 'n');
	Scripts("\"bar\" { \"file\" \"hud/icons\" \"x\" \"4\" \"y\" \"8\" \"width\" \"32\" \"height\" \"16\" \"extra\" \"1\" }"
			"\"glyph\" { \"font\" \"\" }"
			"\"bar\" { \"font\" \"Default\" \"character\" \"Qx\" }"
			"\"" + longName + "\" { \"file\" \"" + std::string(80, 'f') + "\" }",
		"");
	CHudTextureDict dict;
	// The name is given without its extension; the reader finds the file stored as
	// hud_textures.txt.
	ReadTextureScript(dict, "scripts/hud_textures", nullptr);
	// A script that does not exist adds nothing and is no error: the count stays at the four
	// entries of the first.
	ReadTextureScript(dict, "scripts/none", nullptr);
	ASSERT_EQ(dict.Count(), 4);
	int i = dict.First();
	const CHudTexture *bar = dict[i];
	EXPECT_FALSE(bar->m_bRenderUsingFont);
	EXPECT_STREQ(bar->m_szTextureFile, "hud/icons");
	EXPECT_EQ(bar->m_Rect.left, 4);
	EXPECT_EQ(bar->m_Rect.top, 8);
	// The rectangle stores edges and not sizes: 4 + 32 = 36 and 8 + 16 = 24.
	EXPECT_EQ(bar->m_Rect.right, 36);
	EXPECT_EQ(bar->m_Rect.bottom, 24);
	// Reading a script does not bind the texture; the id stays -1 until the icon is refreshed.
	EXPECT_EQ(bar->m_TextureId, -1);
	const CHudTexture *glyph = dict[i = dict.Next(i)];
	EXPECT_TRUE(glyph->m_bRenderUsingFont);
	EXPECT_EQ(glyph->m_cCharacterInFont, 0);
	EXPECT_STREQ(glyph->m_szTextureFile, "");
	const CHudTexture *second = dict[i = dict.Next(i)];
	// The reader keeps both "bar" entries; it is the HUD that later settles on one record for a
	// name.
	EXPECT_STREQ(second->m_szShortName, "bar");
	// Just the first character of "Qx" is used.
	EXPECT_EQ(second->m_cCharacterInFont, 'Q');
	const CHudTexture *cut = dict[dict.Next(i)];
	// Names and file names are cut to 63 characters, so two longer names that differ after that
	// point would become equal.
	EXPECT_EQ(std::string(cut->m_szShortName), longName.substr(0, 63));
	EXPECT_EQ(std::string(cut->m_szTextureFile), std::string(63, 'f'));
	// Frees the records as well as emptying the dictionary, so bar, glyph, second and cut must not
	// be used after this.
	FreeTextureDictionary(dict);
	EXPECT_EQ(dict.Count(), 0);
}

TEST_F(HudTextureTest, TheFirstScriptsDefinitionWinsAtStartAndTheLastAfterARefresh)
{
	Scripts("\"both\" { \"file\" \"hud/icons\" \"width\" \"32\" \"height\" \"16\" }"
			"\"Cross\" { \"font\" \"Default\" \"character\" \"+\" }",
		"\"BOTH\" { \"file\" \"hud/icons\" \"x\" \"32\" \"width\" \"32\" \"height\" \"16\" }"
		"\"modonly\" { \"file\" \"hud/icons\" }");
	CHud hud;
	hud.ReloadIconScripts();
	EXPECT_EQ(hud.IconCount(), 0) << "no refresh before the scripts were read";
	hud.LoadIconScripts();
	// Four entries make three icons, because "both" and "BOTH" are the same name: look-ups ignore
	// case.
	ASSERT_EQ(hud.IconCount(), 3);
	CHudTexture *both = hud.LookupIcon("Both");
	ASSERT_NE(both, nullptr);
	EXPECT_NE(both->m_TextureId, -1);
	// 32 x 16 at (0, 0) in the 64 x 64 texture: half a texel in.
	EXPECT_FLOAT_EQ(both->m_TexCoords[0], 0.5f / 64);
	EXPECT_FLOAT_EQ(both->m_TexCoords[1], 0.5f / 64);
	// The far edges are pulled in by half a texel too, 32 - 0.5 = 31.5, so that filtering does not
	// pick up the neighbouring icon.
	EXPECT_FLOAT_EQ(both->m_TexCoords[2], 31.5f / 64);
	EXPECT_FLOAT_EQ(both->m_TexCoords[3], 15.5f / 64);
	CHudTexture *cross = hud.LookupIcon("cross");
	ASSERT_NE(cross, nullptr);
	EXPECT_NE(cross->m_hFont, 0u);
	EXPECT_GT(cross->Width(), 0);
	// The height of a glyph icon is that of its font, 16 in the fixture's scheme.
	EXPECT_EQ(cross->Height(), 16);
	EXPECT_EQ(hud.LookupIcon("missing"), nullptr);
	EXPECT_EQ(hud.LookupIcon(nullptr), nullptr);

	// A refresh writes into the existing records, in script order, so the mod's entry comes last
	// and wins. Callers may keep their icon pointers across it.
	hud.ReloadIconScripts();
	EXPECT_EQ(hud.LookupIcon("both"), both) << "the same record, refreshed";
	EXPECT_EQ(both->m_Rect.left, 32);
	// The mod's entry starts at x = 32: 32 + 0.5 on the left and 64 - 0.5 on the right.
	EXPECT_FLOAT_EQ(both->m_TexCoords[0], 32.5f / 64);
	EXPECT_FLOAT_EQ(both->m_TexCoords[2], 63.5f / 64);
	EXPECT_EQ(hud.IconCount(), 3);
}

TEST_F(HudTextureTest, SharedIconsAreKeyedByWhatTheyCutOut)
{
	CHud hud;
	CHudTexture first;
	V_CopyString(first.m_szShortName, "first", sizeof(first.m_szShortName));
	V_CopyString(first.m_szTextureFile, "hud/icons", sizeof(first.m_szTextureFile));
	first.m_bRenderUsingFont = false;
	// The initialiser order is left, right, top, bottom, whereas the key below lists left, top,
	// right, bottom.
	first.m_Rect = {0, 32, 0, 16};
	CHudTexture second = first;
	V_CopyString(second.m_szShortName, "second", sizeof(second.m_szShortName));
	CHudTexture *shared = hud.AddSharedIcon(first);
	// The short name is no part of the key, so two differently named icons with the same file and
	// rectangle share one record.
	EXPECT_EQ(hud.AddSharedIcon(second), shared);
	EXPECT_EQ(hud.LookupIcon("hud/icons_0_0_32_16"), shared);
	// One pixel less in width makes a different key and so a record of its own.
	second.m_Rect.right = 31;
	EXPECT_NE(hud.AddSharedIcon(second), shared);

	CHudTexture glyph;
	V_CopyString(glyph.m_szTextureFile, "Default", sizeof(glyph.m_szTextureFile));
	// A glyph is keyed by its font and character code; 'A' is 65, hence "_c65".
	glyph.m_cCharacterInFont = 'A';
	CHudTexture *sharedGlyph = hud.AddSharedIcon(glyph);
	EXPECT_EQ(hud.LookupIcon("Default_c65"), sharedGlyph);
	// A named icon keeps its first record whatever a later one holds.
	CHudTexture *named = hud.AddNamedIcon(first);
	CHudTexture other = glyph;
	V_CopyString(other.m_szShortName, "FIRST", sizeof(other.m_szShortName));
	// "FIRST" matches "first" without regard to case. The old record comes back unchanged, still a
	// texture icon although the new one is a glyph.
	EXPECT_EQ(hud.AddNamedIcon(other), named);
	EXPECT_FALSE(named->m_bRenderUsingFont);
}

TEST_F(HudTextureTest, IconsDrawTheirCutOutsWholeOrInPart)
{
	Scripts("\"bar\" { \"file\" \"hud/icons\" \"x\" \"0\" \"y\" \"0\" \"width\" \"32\" \"height\" \"16\" }"
			"\"cross\" { \"font\" \"Default\" \"character\" \"+\" }"
			"\"unbound\" { \"file\" \"\" }",
		"");
	CHud hud;
	hud.LoadIconScripts();
	CHudTexture *bar = hud.LookupIcon("bar");
	CHudTexture *cross = hud.LookupIcon("cross");
	ASSERT_TRUE(bar && cross);
	const Color white(255, 255, 255, 255);
	const auto records = Painted([&] {
		bar->DrawAt(10, 20, white);
		// Stretching changes the rectangle on screen and leaves the texture coordinates as they
		// are; compare the first two expected rows.
		bar->DrawStretched(10, 20, 64, 32, white);
		// The right half of the icon at its own size.
		bar->DrawPart(100, 20, 16, 0, 16, 16, white);
		cross->DrawAt(200, 20, white);
		// The lower half of the glyph: the top comes down by half.
		cross->DrawPart(300, 20, 0, 8, 8, 8, white);
		// The upper quarter: the bottom comes up.
		cross->DrawPart(400, 20, 0, 0, 8, 4, white);
	});
	// One record for each of the six calls, in call order; the indices below depend on it.
	ASSERT_EQ(records.size(), 6u);
	struct Expected
	{
		int x0, y0, x1, y1;
		float s0, t0, s1, t1;
	};
	// Half the width of the icon in texture space: (31.5 - 0.5) / 64 / 2 = 15.5/64. The right half
	// therefore starts at 0.5/64 + 15.5/64 = 16/64.
	const float ds = (31.5f / 64 - 0.5f / 64) / 2;
	const Expected textures[] = {
		{10, 20, 42, 36, 0.5f / 64, 0.5f / 64, 31.5f / 64, 15.5f / 64},
		{10, 20, 74, 52, 0.5f / 64, 0.5f / 64, 31.5f / 64, 15.5f / 64},
		{100, 20, 116, 36, 0.5f / 64 + ds, 0.5f / 64, 31.5f / 64, 15.5f / 64},
	};
	for (int i = 0; i < 3; ++i)
	{
		SCOPED_TRACE(i);
		EXPECT_EQ(records[i].m_Texture, "hud/icons");
		EXPECT_EQ(records[i].m_X0, textures[i].x0);
		EXPECT_EQ(records[i].m_Y0, textures[i].y0);
		EXPECT_EQ(records[i].m_X1, textures[i].x1);
		EXPECT_EQ(records[i].m_Y1, textures[i].y1);
		EXPECT_FLOAT_EQ(records[i].m_S0, textures[i].s0);
		EXPECT_FLOAT_EQ(records[i].m_T0, textures[i].t0);
		EXPECT_FLOAT_EQ(records[i].m_S1, textures[i].s1);
		EXPECT_FLOAT_EQ(records[i].m_T1, textures[i].t1);
	}
	// The glyph's cell is 16 tall; cut bands keep the cell's mapping.
	EXPECT_EQ(records[3].m_Kind, CHostVGuiSurface::RECORD_CHAR);
	EXPECT_EQ(records[3].m_Y0, 20);
	EXPECT_EQ(records[3].m_Y1, 36);
	EXPECT_EQ(records[4].m_Y0, 20);
	EXPECT_EQ(records[4].m_Y1, 28);
	// The cell begins 8 above the drawing position, at 20 - 8 = 12, and is clipped to 20..28, so
	// the lower half appears at the requested y.
	EXPECT_EQ(records[4].m_FullY0, 12);
	EXPECT_EQ(records[5].m_Y0, 20);
	EXPECT_EQ(records[5].m_Y1, 24);
	// For the upper quarter the cell starts at the requested y and is clipped after 4 of its 16
	// rows.
	EXPECT_EQ(records[5].m_FullY0, 20);
}

TEST_F(HudTextureTest, TheTextureHandleVariableIsWrittenAndReadByIconName)
{
	RegisterHudTextureHandleProperty();
	vgui::IPanelAnimationPropertyConverter *converter = vgui::FindPropertyConverter("CHudTextureHandle");
	ASSERT_NE(converter, nullptr);
	// The icon lives in the HUD's dictionary for the program's life; adding
	// it again finds the same record.
	CHudTexture record;
	V_CopyString(record.m_szShortName, "handle_test_icon", sizeof(record.m_szShortName));
	V_CopyString(record.m_szTextureFile, "Default", sizeof(record.m_szTextureFile));
	CHudTexture *icon = gHUD.AddNamedIcon(record);
	// Static, so that the lambda below can return its address without capturing anything.
	static CHudTexture *s_pMember = nullptr;
	vgui::PanelAnimVarEntry entry{"icon", "m_pIcon", "CHudTextureHandle", "handle_test_icon",
		[](vgui::Panel *) -> void * { return &s_pMember; }};
	vgui::Panel *panel = new vgui::Panel(Root(), "p");
	// The default is the icon's name in the entry; the converter looks it up and writes the
	// pointer through the address the entry gives.
	converter->LoadDefault(panel, &entry);
	EXPECT_EQ(s_pMember, icon);
	KeyValues *out = new KeyValues("icon");
	// Writing goes the other way, from the pointer back to the icon's name.
	converter->StoreValue(panel, out, &entry);
	EXPECT_STREQ(out->ReadString("icon"), "handle_test_icon");
	out->WriteString("icon", "");
	converter->LoadValue(panel, out, &entry);
	EXPECT_EQ(s_pMember, nullptr);
	converter->StoreValue(panel, out, &entry);
	EXPECT_STREQ(out->ReadString("icon"), "");
	out->Destroy();
}

TEST_F(HudTextureTest, TheGamesScriptsDefineTheHudsIcons)
{
	// The game's own scripts are placed under the names that LoadIconScripts reads, so the
	// in-memory path serves the real text.
	ASSERT_TRUE(m_FileSystem.AddFileFromDisk("scripts/hud_textures.txt", ZYR_SOURCE_DIR "/game/scripts/hud_textures.txt", "GAME"));
	ASSERT_TRUE(m_FileSystem.AddFileFromDisk("scripts/mod_textures.txt", ZYR_SOURCE_DIR "/game/scripts/mod_textures.txt", "GAME"));
	CHud hud;
	hud.LoadIconScripts();
	for (const char *name : {"health_icon", "ammo_icon", "armor_icon"})
	{
		CHudTexture *icon = hud.LookupIcon(name);
		ASSERT_NE(icon, nullptr) << name;
		EXPECT_STREQ(icon->m_szTextureFile, "hud/icons");
		EXPECT_EQ(icon->Width(), 32);
		EXPECT_EQ(icon->Height(), 16);
	}
	ASSERT_NE(hud.LookupIcon("crosshair"), nullptr);
	EXPECT_TRUE(hud.LookupIcon("crosshair")->m_bRenderUsingFont);
	// The game title's two halves: one picture, cut where the second begins.
	CHudTexture *half = hud.LookupIcon("title_half");
	CHudTexture *life = hud.LookupIcon("title_life");
	ASSERT_NE(half, nullptr);
	ASSERT_NE(life, nullptr);
	EXPECT_STREQ(half->m_szTextureFile, "vgui/hud/title");
	EXPECT_STREQ(life->m_szTextureFile, "vgui/hud/title");
	// The right edge of one half is the left edge of the other, so the two drawn side by side show
	// neither a gap nor a repeated column.
	EXPECT_EQ(life->m_Rect.left, half->m_Rect.right);
	EXPECT_EQ(life->Height(), half->Height());
}

// Every game weapon script gives the HUD its selection, ammunition and
// crosshair icons as characters of fonts the client scheme defines.
TEST_F(HudTextureTest, EveryGameWeaponScriptNamesItsHudIconsInSchemeFonts)
{
	std::ifstream schemeFile(ZYR_SOURCE_DIR "/game/resource/ClientScheme.res");
	const std::string scheme((std::istreambuf_iterator<char>(schemeFile)), std::istreambuf_iterator<char>());
	ASSERT_FALSE(scheme.empty());
	// The game's real scheme is loaded in place of the fixture's small one, which knows just
	// "Default", so that the fonts named by the weapon scripts can be found.
	System().Services().LoadScheme("ClientScheme", scheme.c_str());
	int scripts = 0;
	for (const auto &entry : std::filesystem::directory_iterator(ZYR_SOURCE_DIR "/game/scripts"))
	{
		const std::string file = entry.path().filename().string();
		// rfind with position 0 can match at the start alone, so this is a test for the prefix.
		if (file.rfind("weapon_", 0) != 0)
			continue;
		++scripts;
		ASSERT_TRUE(m_FileSystem.AddFileFromDisk(("scripts/" + file).c_str(), entry.path().string().c_str(), "GAME"));
		CHudTextureDict textures;
		// Takes off the four characters of the extension, because the reader expects a bare name:
		// "weapon_x.txt" is passed as "weapon_x".
		ReadTextureScript(textures, ("scripts/" + file.substr(0, file.size() - 4)).c_str(), nullptr);
		for (const char *name : {"weapon", "weapon_s", "ammo", "crosshair"})
		{
			const int found = textures.Find(name);
			// ASSERT, because the next line uses the index.
			ASSERT_NE(found, CHudTextureDict::InvalidIndex()) << file << " " << name;
			CHudTexture *icon = textures[found];
			EXPECT_TRUE(icon->m_bRenderUsingFont) << file << " " << name;
			// The font handle and the width are settled here, so both checks have to come after
			// it.
			icon->PrepareForDrawing();
			EXPECT_NE(icon->m_hFont, 0u) << file << " " << name << ": font " << icon->m_szTextureFile;
			EXPECT_GT(icon->Width(), 0) << file << " " << name;
		}
		FreeTextureDictionary(textures);
	}
	// Without a lower bound, a directory with no weapon scripts would pass with nothing checked.
	EXPECT_GT(scripts, 20);
}
} // namespace
