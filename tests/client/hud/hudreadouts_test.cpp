// The game's HUD read-outs drawn into the host's recording surface: the
// health section, round timer, weapon and range finder over the numeric
// display; the damage indicator's sequences; the scope and crosshair; the
// squad markers and target line; the voice list.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <iterator>
#include <cstring>
#include <string>
#include <vector>

#include "client/core/clientmode.h"
#include "client/core/clientutil.h"
#include "client/game/zyrmodemanager.h"
#include "client/core/engineinterfaces.h"
#include "client/game/zyrgamerules.h"
#include "client/game/zyrplayer.h"
#include "client/hud/huddamageindicator.h"
#include "client/hud/hudcrosshair.h"
#include "client/hud/hudsquad.h"
#include "client/hud/hudvoicestatus.h"
#include "client/hud/zhudnumericdisplay.h"
#include "client/hud/zhudreadouts.h"
#include "client/scenes/voicestatus.h"
#include "client/view/viewrender.h"
#include "client/world/playerresource.h"
#include "fakeengineclient.h"
#include "game_shared/player/zyrweaponbase.h"
#include "game_shared/player/weaponinfo.h"
#include "host/vgui/vguisurface.h"
#include "panels/animationcontroller.h"
#include "panels/controls.h"
#include "panels/paneltesthost.h"
#include "testglobals.h"
#include "testpaths.h"
#include "tier1/bitbuf.h"
#include "tier1/convar.h"
#include "tier1/keyvalues.h"
#include "tier1/strtools.h"
#include "tracedworld.h"

namespace
{
using Record = CHostVGuiSurface::DrawRecord;

// A game weapon whose figures the test sets.
class CTestHudWeapon : public C_WeaponZYRBase
{
public:
	// The overrides answer from fields and constants, so a test can change the clip size or the
	// ammunition counter between two frames without touching a weapon script.
	int GetClipSize() const override { return m_iClipSize; }
	const char *GetPrintName() const override { return "MPN"; }
	// This glyph is drawn between the reserve and the name, so the weapon test looks for "0kMPN".
	// It differs from the 'a' that Armed gives the row of rounds, which keeps the two apart in the
	// drawn text.
	int GetBulletCharacter() override { return 'k'; }
	bool ShowsAmmoCounter() override { return m_bShowsAmmo; }
	int m_iClipSize = 30;
	bool m_bShowsAmmo = true;
};

// Puts a local player, a fake engine and a small scheme in place of the process-wide ones. Tests
// make an element with Make, change the player, weapon or resource, and then compare the records
// that Frame returns.
class HudReadoutsTest : public PanelTestHost
{
protected:
	void SetUp() override
	{
		// The base is set up first and torn down last, because the scheme, the root panel and the
		// journal used here come from it.
		PanelTestHost::SetUp();
		// The engine pointer is global and m_Engine dies with the fixture, so the old value is
		// kept for TearDown to put back.
		m_pEngineBefore = engine;
		engine = &m_Engine;
		// The font names all map to one typeface at different heights. Tests therefore measure
		// text through the element's own font handle and do not write pixel widths down.
		System().Services().LoadScheme("ClientScheme",
			R"("Scheme" { "Fonts" { "ZHudOCRSmall" { "1" { "name" "DejaVu Sans" "tall" "12" } }
			"ZHudOCR" { "1" { "name" "DejaVu Sans" "tall" "14" } }
			"ZHudBullets" { "1" { "name" "DejaVu Sans" "tall" "10" } }
			"Default" { "1" { "name" "DejaVu Sans" "tall" "16" } } } })");
		m_pPlayer = new C_ZYRPlayer;
		m_pPlayer->InitNetworkedEntity(1, 1);
		m_pPlayer->m_iHealth = 100;
		m_pPlayer->m_iTeamNum = 2;
		// Class 2 is Assault here; the tests also use 1 for Recon, 3 for Support and 0 for no
		// class.
		m_pPlayer->m_iClassType = 2;
		C_BaseEntity::SetLocalPlayerEntity(m_pPlayer);
		// The squad marker test installs its own matrix, so the current one is saved for the tests
		// that follow.
		m_WorldToScreenBefore = WorldToScreenMatrix();
	}
	void TearDown() override
	{
		SetWorldToScreenMatrix(m_WorldToScreenBefore);
		// Elements go before the entities, so no element is left holding on to a player or weapon
		// that has been released.
		for (vgui::Panel *panel : m_Panels)
			delete panel;
		// The handle is cleared before the loop below releases the weapon it refers to.
		m_pPlayer->m_hActiveWeapon = nullptr;
		for (C_BaseEntity *entity : m_Others)
			entity->ReleaseObject();
		// Cleared before the release, so the global local player never refers to a released
		// entity.
		C_BaseEntity::SetLocalPlayerEntity(nullptr);
		m_pPlayer->ReleaseObject();
		engine = m_pEngineBefore;
		PanelTestHost::TearDown();
	}
	// An element placed on the test's root with the scheme applied.
	template <typename T>
	T *Make(int wide = 300, int tall = 200)
	{
		// Builds the element under its class name, then gives it a parent, scheme and size before
		// InitElement. The fixture owns the result and deletes it in TearDown, so a test must not
		// delete it.
		T *element = new T(T::StaticClassName());
		element->AttachToParent(Root());
		element->SetSchemeByName("ClientScheme");
		element->PlaceAndResize(0, 0, wide, tall);
		element->InitElement();
		m_Panels.push_back(element);
		// One frame is run before returning so that the scheme's fonts are there for tests that
		// read a handle such as m_hTFont straight away.
		RunFrame();
		return element;
	}
	// Paints once and returns a copy of that frame's records. Journal() can be read again
	// afterwards to look at the same frame without painting another.
	std::vector<Record> Frame()
	{
		RunFrame();
		return Journal();
	}
	// The characters drawn, as text.
	static std::string Text(const std::vector<Record> &drawn)
	{
		// Characters are joined in drawing order with nothing between separate prints, so a label
		// "INTEGRITY" followed by the number 57 reads "INTEGRITY57". The cast to char suits plain
		// ASCII text.
		std::string text;
		for (const Record &r : drawn)
		{
			if (r.m_Kind == CHostVGuiSurface::RECORD_CHAR)
				text += static_cast<char>(r.m_Character);
		}
		return text;
	}
	// The filtered copy keeps drawing order, so an index into it says which matching call came
	// first.
	static std::vector<Record> OfKind(const std::vector<Record> &drawn, CHostVGuiSurface::RecordKind kind)
	{
		std::vector<Record> out;
		for (const Record &r : drawn)
		{
			if (r.m_Kind == kind)
				out.push_back(r);
		}
		return out;
	}
	// The pen x a character was drawn from.
	static int PenX(const Record &r)
	{
		// A glyph's box starts at the pen plus its A space, so the A space is taken off again: a
		// box at 102 with a = 2 was drawn from pen 100. The full box is used because the visible
		// one may be clipped.
		int a = 0, b = 0, c = 0;
		vgui::SurfaceService()->GetCharABCwide(r.m_Font, r.m_Character, a, b, c);
		return r.m_FullX0 - a;
	}
	// Hands the local player a weapon with the given clip, clip size and reserve. The entity index
	// is fixed at 20, so this is meant to be called once in a test; TearDown releases the weapon.
	CTestHudWeapon *Armed(int clip, int clipSize, int reserve)
	{
		auto *weapon = new CTestHudWeapon;
		weapon->InitNetworkedEntity(20, 1);
		weapon->m_iClipSize = clipSize;
		weapon->m_iClip1 = clip;
		weapon->m_iPrimaryAmmoType = 1;
		weapon->m_hWeaponScript = AcquireWeaponInfoSlot("weapon_hudreadouts");
		// The round glyph comes from the shared script record and not from the weapon object, so
		// it is set there.
		WeaponInfoFromHandle(weapon->m_hWeaponScript)->m_wcBulletCharacter = 'a';
		// The reserve is kept by the player per ammunition type; the 1 here must match
		// m_iPrimaryAmmoType above or the read-out would count another type.
		m_pPlayer->SetAmmoCount(reserve, 1);
		m_pPlayer->m_hActiveWeapon = weapon;
		m_Others.push_back(weapon);
		return weapon;
	}
	C_PlayerResource *Resource()
	{
		auto *resource = new C_PlayerResource;
		resource->InitNetworkedEntity(50, 1);
		m_Others.push_back(resource);
		return resource;
	}
	// Makes a player known in both places the read-outs draw on: the engine's player info for the
	// name, the resource for connection and team.
	void Named(C_PlayerResource *resource, int index, const char *name, int team)
	{
		// The zeroed struct supplies the terminator that the memcpy below leaves out, so the name
		// must be shorter than m_szName.
		EnginePlayerInfo info{};
		memcpy(info.m_szName, name, strlen(name));
		m_Engine.m_Players.emplace_back(index, info);
		resource->m_bConnected[index] = true;
		resource->m_iTeam[index] = team;
	}

	// Members are built before SetUp and destroyed after TearDown, so the clock, engine and rules
	// outlive the panels and entities that use them. Tests move time on through
	// m_Globals->m_flCurTime.
	CScopedTestGlobals m_Globals{gpGlobals, 100.0f, 0, 32};
	CFakeEngineClient m_Engine;
	IEngineClient *m_pEngineBefore = nullptr;
	C_ZYRGameRules m_Rules;
	C_ZYRPlayer *m_pPlayer = nullptr;
	std::vector<vgui::Panel *> m_Panels;
	// Entities other than the local player, released in TearDown while the local player still
	// exists.
	std::vector<C_BaseEntity *> m_Others;
	Matrix4x4 m_WorldToScreenBefore;
};

TEST_F(HudReadoutsTest, TheHealthSectionFillsItsBarsAndPrintsTheValuesByClass)
{
	// The layout fields are set after Make so that the expected edges below follow from the
	// numbers in the test and not from a layout script.
	auto *health = Make<CZHudHealthSection>();
	health->healthbar_xpos = 8;
	health->healthbar_ypos = 20;
	health->healthbar_w = 100;
	health->healthbar_h = 10;
	health->healthnum_xpos = 150;
	health->camobar_xpos = 8;
	health->camobar_ypos = 40;
	health->camobar_w = 130;
	health->camobar_h = 10;
	health->sprintbar_xpos = 8;
	health->sprintbar_ypos = 60;
	health->sprintbar_w = 100;
	health->sprintbar_h = 10;
	// The filled parts of the bars, top to bottom, and the text drawn.
	auto fills = [&] {
		std::vector<int> right;
		for (const Record &r : OfKind(Frame(), CHostVGuiSurface::RECORD_FILL))
		{
			// This white with alpha 150 marks the filled part of a bar. A bar with nothing in it
			// adds no entry, so the vector can be shorter than the number of bars.
			if (r.m_Color == Color(255, 255, 255, 150))
				right.push_back(r.m_FullX1);
		}
		return right;
	};

	m_pPlayer->m_iHealth = 57;
	m_pPlayer->m_fThermopticNRG = 4.0f;
	m_pPlayer->m_fSprintNRG = -3.0f;
	// The integrity fill is 57 of 100 pixels and ends at 65; the optic fill is 130 * 4/8 = 65
	// pixels and ends at 73. The aux charge of -3 is held at zero and gives no fill.
	EXPECT_EQ(fills(), (std::vector<int>{8 + 57, 8 + 65})) << "57 %, 4/8 of an Assault's scale, an empty aux bar";
	const std::vector<Record> drawn = Frame();
	// Label and number alternate from top to bottom; the negative aux charge prints as 0.
	EXPECT_EQ(Text(drawn), "INTEGRITY57THERM-OPTIC4AUX POWER0");
	// "57" ends at healthnum_xpos.
	std::vector<Record> chars = OfKind(drawn, CHostVGuiSurface::RECORD_CHAR);
	const vgui::FontId font = health->m_hTFont;
	ASSERT_NE(font, 0u);
	const auto five = std::find_if(chars.begin(), chars.end(), [](const Record &r) { return r.m_Character == '5'; });
	ASSERT_NE(five, chars.end());
	// The number is right-aligned, so its first pen position is healthnum_xpos less the width of
	// the whole text.
	EXPECT_EQ(PenX(*five), 150 - MeasureWideTextWidth(font, u"57"));

	m_pPlayer->m_iClassType = 1; // Recon: a scale of 13
	m_pPlayer->m_fThermopticNRG = 6.5f;
	// The charge is cut to whole units before it is scaled: 6.5 counts as 6, which gives 130 *
	// 6/13, about 60 pixels, and not the 65 that 6.5 would give.
	EXPECT_EQ(fills()[1], 8 + static_cast<int>(130.0f * (6.0f / 13.0f)));
	EXPECT_NE(Text(Journal()).find("THERM-OPTIC6"), std::string::npos);

	m_pPlayer->m_fThermopticNRG = 26.0f; // above the scale: past the outline
	// 26/13 is twice the scale, so the fill is 260 pixels wide in a 130-pixel bar. Unlike the
	// lower end, the upper end is not clamped.
	EXPECT_EQ(fills()[1], 8 + 260);

	m_pPlayer->m_iClassType = 3; // Support
	// For Support the optic and aux lines both disappear, labels included, although both charges
	// are still set on the player.
	EXPECT_EQ(Text(Frame()), "INTEGRITY57");

	m_pPlayer->m_bIsVIP = true;
	EXPECT_EQ(Text(Frame()), "") << "the VIP sees no health section";
}

TEST_F(HudReadoutsTest, TheRoundTimerPrintsMinutesAndSecondsOfTheTimeLeft)
{
	struct Case
	{
		float left;
		const char *text;
	};
	// Seconds are cut and not rounded, so 59.99 stays 0:59. Negative and NaN times give zero, and
	// minutes run on past an hour: 6000 / 60 = 100.
	for (const Case &c : {Case{125.9f, "2:05"}, Case{59.99f, "0:59"}, Case{0.0f, "0:00"}, Case{-4.0f, "0:00"},
			 Case{6000.0f, "100:00"}, Case{NAN, "0:00"}})
	{
		wchar text[32];
		CZHudRoundTimer::FormatTimeLeft(c.left, text, 32);
		char narrow[32];
		// Converted to narrow text because EXPECT_STREQ compares the result with a char literal.
		V_WideToUtf8Bounded(text, narrow, sizeof(narrow));
		EXPECT_STREQ(narrow, c.text) << c.left;
	}
	auto *timer = Make<CZHudRoundTimer>();
	// The element is not handed the rules object; the time it prints shows that it finds the
	// fixture's m_Rules by itself.
	m_Rules.m_fRoundTimeLeft = 125.9f;
	EXPECT_EQ(Text(Frame()), "2:05");
	m_pPlayer->m_iClassType = 0;
	EXPECT_EQ(Text(Frame()), "") << "nothing without a class";
	(void)timer;
}

TEST_F(HudReadoutsTest, TheWeaponReadoutDrawsAtMostThirtyRoundsAndTheReserveInMagazines)
{
	auto *readout = Make<CZHudWeapon>();
	readout->digit_xpos = 280; // the row ends here
	readout->digit2_xpos = 100; // the reserve ends here
	readout->icon_xpos = 110;
	readout->text_xpos = 290; // the name ends here
	CTestHudWeapon *weapon = Armed(10, 100, 95);
	// The round glyphs are the bullet font's 'a's; their colours tell spent
	// from loaded.
	auto rounds = [&](const std::vector<Record> &drawn) {
		std::vector<int> alphas;
		for (const Record &r : OfKind(drawn, CHostVGuiSurface::RECORD_CHAR))
		{
			// The font is checked as well as the letter, so an 'a' printed as ordinary text would
			// not be counted as a round.
			if (r.m_Character == 'a' && r.m_Font == readout->m_hBulletFont)
				alphas.push_back(r.m_Color.a());
		}
		return alphas;
	};
	Frame(); // the weapon is taken
	std::vector<int> alphas = rounds(Frame());
	// The clip holds 100 but the row stops at 30 glyphs.
	ASSERT_EQ(alphas.size(), 30u);
	// Spent rounds come first in the row: with 10 loaded, 30 - 10 = 20 glyphs have alpha 50 and
	// the last 10 have alpha 150.
	EXPECT_EQ(std::count(alphas.begin(), alphas.begin() + 20, 50), 20) << "the first 20 dim";
	EXPECT_EQ(std::count(alphas.begin() + 20, alphas.end(), 150), 10);
	weapon->m_iClip1 = 40;
	alphas = rounds(Frame());
	EXPECT_EQ(std::count(alphas.begin(), alphas.end(), 150), 30) << "40 loaded: all bright";

	// The reserve: whole magazines for a weapon that aims, rounds otherwise;
	// a clip of 0 or -1 gives no magazine count.
	EXPECT_EQ(CZHudWeapon::ReserveReadout(95, 30, true), 3);
	// Without aiming the reserve passes through as rounds; with aiming it is a whole division, 95
	// / 30 = 3.
	EXPECT_EQ(CZHudWeapon::ReserveReadout(95, 30, false), 95);
	// A clip of 0 must be caught before the division, and -1 would otherwise turn 95 into -95.
	EXPECT_EQ(CZHudWeapon::ReserveReadout(95, 0, true), 0);
	EXPECT_EQ(CZHudWeapon::ReserveReadout(95, -1, true), 0);
	// 95 / 100 is 0 in whole magazines, so a reserve smaller than one clip reads as empty.
	EXPECT_EQ(readout->m_nReserve, 0) << "95 rounds with a 100-round clip";
	EXPECT_NE(Text(Journal()).find("0kMPN"), std::string::npos) << Text(Journal());

	// A knife-like weapon: only the name.
	weapon->m_bShowsAmmo = false;
	// The rounds, the reserve and the bullet glyph go together; the name does not depend on the
	// ammunition counter.
	const std::string text = Text(Frame());
	EXPECT_EQ(text, "MPN");
	// No primary ammunition: the read-out is hidden.
	weapon->m_iPrimaryAmmoType = -1;
	// The ammunition type is tested for the whole read-out, so even the name goes, which the
	// weapon without a counter still showed.
	EXPECT_EQ(Text(Frame()), "");
}

TEST_F(HudReadoutsTest, TheRangeFinderReadsTheSightLineWhileFullyAimed)
{
	auto *range = Make<CZHudRangeFinder>();
	CTestHudWeapon *weapon = Armed(30, 30, 0);
	// The player stands at the origin, so the near x of a box is its distance along the sight
	// line.
	m_pPlayer->SetAbsoluteOrigin(Vector(0.0f, 0.0f, 0.0f));
	struct Case
	{
		const char *world;
		const char *text;
	};
	// A unit is 0.0254 m and the result is cut to whole metres: 36000 units are 914.4 m and read
	// 914. A sky hit reads as three zeros, while other distances are not padded.
	const Case cases[] = {
		{"box 1000 -64 -64 1100 64 64 flags sky\n", "RANGE000m"},
		{"box -10 -10 -9000 10 10 -8990\n", "RANGE914m"},     // nothing within 36000 units
		{"box 1200 -64 -64 1300 64 64\n", "RANGE30m"},        // 1200 units: 30.48 m
	};
	for (const Case &c : cases)
	{
		// The traced world lives for one pass of the loop, so each case is measured against its
		// own box alone.
		CTracedWorld world(c.world);
		ASSERT_TRUE(world.m_bLoaded);
		weapon->m_iAimState = ZYR_AIM_AIMED;
		EXPECT_EQ(Text(Frame()), c.text) << c.world;
	}
	weapon->m_iAimState = ZYR_AIM_RAISING;
	EXPECT_EQ(Text(Frame()), "") << "nothing drawn while raising";
	// The flag drops together with the text, so the element does not count as active while the
	// weapon is being raised.
	EXPECT_FALSE(range->m_bRangeActive);
}

TEST(HudDamageIndicator, TheSequenceFollowsKindDirectionAndSize)
{
	struct Case
	{
		int bits;
		float angle;
		int damageClass;
		const char *sequence;
	};
	// The rows fix the order of the checks. A damage kind in the bits beats direction and size
	// (burn at 180 degrees is still "Burn"), the sides are tested before the back (135 is "Left"),
	// and class 2 selects the "High" names.
	const Case cases[] = {
		{0, 90.0f, 2, "HudTakeDamageHighLeft"},
		{0, 90.0f, 1, "HudTakeDamageLeft"},
		{0, 135.0f, 1, "HudTakeDamageLeft"}, // before "Behind"
		{0, 180.0f, 1, "HudTakeDamageBehind"},
		{0, 270.0f, 2, "HudTakeDamageHighRight"},
		{0, 10.0f, 2, "HudTakeDamageHigh"},
		{0, 10.0f, 1, "HudTakeDamageFront"},
		{0x8, 180.0f, 2, "HudTakeDamageBurn"},
		{0x4000, 0.0f, 1, "HudTakeDamageDrown"},
		{0x100000, 0.0f, 1, "HudTakeDamageRadiation"},
	};
	for (const Case &c : cases)
		EXPECT_STREQ(CHudDamageIndicator::SequenceFor(c.bits, c.angle, c.damageClass), c.sequence) << c.angle;
	// The angle runs anticlockwise from the view direction: with the view along +x, +y is the left
	// at 90 and -y is the right at 270. The tolerance allows for rounding in the trigonometry.
	const QAngle ahead(0.0f, 0.0f, 0.0f);
	EXPECT_NEAR(CHudDamageIndicator::DamageAngle(Vector(0, 1, 0), ahead), 90.0f, 1e-3f) << "from the left";
	EXPECT_NEAR(CHudDamageIndicator::DamageAngle(Vector(-1, 0, 0), ahead), 180.0f, 1e-3f);
	EXPECT_NEAR(CHudDamageIndicator::DamageAngle(Vector(0, -1, 0), ahead), 270.0f, 1e-3f);
}

TEST_F(HudReadoutsTest, ADamageMessagePicksItsSequenceFromTheLocalPlayer)
{
	auto *indicator = Make<CHudDamageIndicator>();
	// The direction is taken from this view: at the origin looking along +x, a source at (0, 100,
	// 0) is at 90 degrees, the left.
	SetPrimaryView(Vector(0, 0, 0), QAngle(0, 0, 0));
	m_pPlayer->m_Local.m_bWearingSuit = true;
	// Packs a damage message in the order HandleDamage reads it: two bytes, a long and three
	// floats, 18 bytes in all, well within the buffer. A null result becomes an empty string so
	// that "no sequence" can be compared too.
	auto send = [&](int armour, int damage, int bits, const Vector &from) {
		uint8 body[64];
		CBitWriter writer(body, sizeof(body));
		writer.WriteByte(armour);
		writer.WriteByte(damage);
		writer.WriteLong(bits);
		writer.WriteFloat(from.x);
		writer.WriteFloat(from.y);
		writer.WriteFloat(from.z);
		CBitReader reader(body, sizeof(body));
		const char *sequence = indicator->HandleDamage(reader);
		return std::string(sequence ? sequence : "");
	};
	// With the suit on, 30 points count as high damage and 10 do not; the source is the same in
	// both calls.
	EXPECT_EQ(send(0, 30, 0, Vector(0, 100, 0)), "HudTakeDamageHighLeft");
	EXPECT_EQ(send(0, 10, 0, Vector(0, 100, 0)), "HudTakeDamageLeft");
	// A source at the origin means no direction, yet a kind such as drowning needs none and still
	// gets its sequence.
	EXPECT_EQ(send(0, 10, 0x4000, Vector(0, 0, 0)), "HudTakeDamageDrown");
	EXPECT_EQ(send(0, 10, 0, Vector(0, 0, 0)), "") << "no direction";
	EXPECT_EQ(send(0, 0, 0, Vector(0, 100, 0)), "") << "nothing lost";
	m_pPlayer->m_Local.m_bWearingSuit = false;
	EXPECT_EQ(send(0, 5, 0, Vector(100, 0, 0)), "HudTakeDamageHigh") << "without the suit any damage is high";
	m_pPlayer->m_iHealth = 0;
	// Death is reported with no damage and no direction, so it has to be decided before the checks
	// that returned nothing above.
	EXPECT_EQ(send(0, 0, 0, Vector(0, 0, 0)), "HudPlayerDeath");
	// With every colour clear the element does not draw.
	EXPECT_FALSE(indicator->WantsToDraw());
	// One damage colour with some alpha is enough to make the element draw; ResetElement clears it
	// again.
	indicator->m_DmgColorLeft = Color(255, 0, 0, 40);
	EXPECT_TRUE(indicator->WantsToDraw());
	indicator->ResetElement();
	EXPECT_FALSE(indicator->WantsToDraw());
}

TEST_F(HudReadoutsTest, AScopedRaisedWeaponShowsTheScopeAndTheCrosshairVariableHidesOnlyTheCrosshair)
{
	IClientMode *modeBefore = ActiveClientMode;
	ActiveClientMode = GetClientModeZYRNormal();
	struct ModeRestored
	{
		// The destructor puts the mode back on every way out, including the early return of a
		// failed ASSERT.
		IClientMode *mode;
		~ModeRestored() { ActiveClientMode = mode; }
	} modeRestored{modeBefore};
	auto *scope = Make<CHudScope>(640, 480);
	auto *cross = Make<CHudCrosshair>(640, 480);
	CTestHudWeapon *weapon = Armed(30, 30, 0);
	weapon->bAimed = true;
	// Both elements are on the root, so the list holds the textures of scope and crosshair
	// together; an exact match also shows that the other one stayed silent.
	auto textures = [&] {
		std::vector<std::string> names;
		for (const Record &r : OfKind(Frame(), CHostVGuiSurface::RECORD_TEXTURE))
			names.push_back(r.m_Texture);
		return names;
	};
	// "AimType" 1 raised: the crosshair, no scope.
	weapon->m_iAimType = ZYR_AIM_TYPE_ZOOM;
	weapon->m_iAimState = ZYR_AIM_AIMED;
	EXPECT_EQ(textures(), (std::vector<std::string>{"vgui/hud/crosshair"}));
	// Aiming at a team-mate: the red mark, half the size.
	m_pPlayer->m_bHasFriendlyTarget = true;
	std::vector<Record> marks = OfKind(Frame(), CHostVGuiSurface::RECORD_TEXTURE);
	// ASSERT and not EXPECT, because the next lines index the first mark.
	ASSERT_EQ(marks.size(), 1u);
	EXPECT_EQ(marks[0].m_Texture, "vgui/hud/x1");
	EXPECT_EQ(marks[0].m_FullX1 - marks[0].m_FullX0, 64);
	m_pPlayer->m_bHasFriendlyTarget = false;
	// Scoped and fully raised: the scope, no crosshair.
	weapon->m_iAimType = ZYR_AIM_TYPE_SCOPE;
	EXPECT_EQ(textures(), (std::vector<std::string>{"vgui/hud/scopes/scope01"}));
	EXPECT_EQ(scope->m_bScopeShown, 1);
	// "crosshair" 0 hides the crosshair; the scope stays.
	struct Restored
	{
		// The variable is shared by the whole process, so it is put back even when the test stops
		// early; otherwise later tests would run without a crosshair.
		~Restored() { crosshair.SetIntValue(1); }
	} restored;
	crosshair.SetIntValue(0);
	EXPECT_EQ(textures(), (std::vector<std::string>{"vgui/hud/scopes/scope01"}));
	weapon->m_iAimType = ZYR_AIM_TYPE_ZOOM;
	// The same variable value with the zoom type leaves the screen empty, since this aim type has
	// no scope to show.
	EXPECT_TRUE(textures().empty());
	crosshair.SetIntValue(1);
	EXPECT_EQ(textures(), (std::vector<std::string>{"vgui/hud/crosshair"}));
	// Not raised, or sprinting: nothing.
	weapon->bAimed = false;
	EXPECT_TRUE(textures().empty());
	weapon->bAimed = true;
	// Sprinting hides the crosshair although the weapon still counts as aimed.
	m_pPlayer->m_iSprint = 1;
	EXPECT_TRUE(textures().empty());
	(void)cross;
}

TEST_F(HudReadoutsTest, SquadMarkersNameTheirMemberFadingInNearTheCentre)
{
	struct Case
	{
		int centredness, alpha;
	};
	// The alpha rises from 150 by 8.5 a step and is cut to a whole number: 151 gives 8, 170 gives
	// 20 * 8.5 = 170, and 180 gives 30 * 8.5 = 255.
	for (const Case &c : {Case{150, 0}, Case{151, 8}, Case{170, 170}, Case{180, 255}})
		EXPECT_EQ(CHudStarInfo::NameAlpha(c.centredness), c.alpha) << c.centredness;

	C_PlayerResource *resource = Resource();
	resource->m_TeamColours[2] = Color(10, 20, 200, 255);
	Named(resource, 1, "me", 2);
	Named(resource, 2, "Bo", 2);
	Named(resource, 3, "Cy", 2);
	// Both team-mates stand on the same spot with the same figures, so the squad number set below
	// is the one thing that can tell their markers apart.
	for (int i : {2, 3})
	{
		auto *mate = new C_ZYRPlayer;
		mate->InitNetworkedEntity(i, 1);
		mate->m_iTeamNum = 2;
		mate->SetAbsoluteOrigin(Vector(500.0f, 0.0f, -50.0f));
		m_Others.push_back(mate);
		// The squad list takes life, health, rank and class from the resource, so they are set
		// there and not on the entity.
		resource->m_bAlive[i] = true;
		resource->m_iHealth[i] = 80;
		resource->m_iRank[i] = 2;
		resource->m_iClassType[i] = 1;
	}
	resource->m_iStar[2] = 1;
	resource->m_iStar[3] = 2; // another squad
	m_pPlayer->m_iStar = 1;
	// The local player's squad is set on the entity and in the resource, so both agree at the
	// start.
	resource->m_iStar[1] = 1;
	// A view along +x: a point straight ahead lands at the screen centre.
	Matrix4x4 m{};
	// Clip x becomes -y, clip y becomes z and w becomes x. After the division by w a point 500
	// ahead and 50 to the left lands at -50/500 = -0.1 of the half screen.
	m[0][1] = -1.0f;
	m[1][2] = 1.0f;
	m[3][0] = 1.0f;
	SetWorldToScreenMatrix(m);
	Make<CHudStarInfo>(640, 480);
	const std::vector<Record> drawn = Frame();
	std::vector<std::string> textures;
	for (const Record &r : OfKind(drawn, CHostVGuiSurface::RECORD_TEXTURE))
		textures.push_back(r.m_Texture);
	// The first texture is the own squad's banner and the second is the marker of Bo; Cy stands in
	// the same place and adds nothing.
	EXPECT_EQ(textures, (std::vector<std::string>{"vgui/hud/star_alpha", "vgui/hud/star"}))
		<< "one marker: the other squad's team-mate gets none";
	const std::string text = Text(drawn);
	EXPECT_NE(text.find("Bo\tCpl  [Recon]  Integrity 80"), std::string::npos) << text;
	EXPECT_EQ(text.find("Cy"), std::string::npos);
	// The name over the centred marker is opaque in the team colour.
	for (const Record &r : OfKind(drawn, CHostVGuiSurface::RECORD_CHAR))
	{
		// The squad list is printed in the upper half, so characters that start below the middle
		// line belong to the marker's name.
		if (r.m_FullY0 > 240)
		{
			EXPECT_EQ(r.m_Color, Color(10, 20, 200, 255));
		}
	}
	// A dead member is listed "DEAD" and has no marker; leaving the squad
	// shows the grey banner and the hint.
	resource->m_bAlive[2] = false;
	// The resource's life flag decides this; rank and integrity leave the line together with the
	// marker.
	EXPECT_NE(Text(Frame()).find("Bo  [Recon]  DEAD"), std::string::npos);
	EXPECT_EQ(OfKind(Journal(), CHostVGuiSurface::RECORD_TEXTURE).size(), 1u);
	// The resource still gives squad 1 for this player, so the grey banner shows that the element
	// goes by the entity's own field.
	m_pPlayer->m_iStar = 0;
	const std::vector<Record> alone = Frame();
	EXPECT_EQ(Text(alone), "PRESS 5-9 TO JOIN A SQUAD, OR 0 FOR NO SQUAD");
	ASSERT_EQ(OfKind(alone, CHostVGuiSurface::RECORD_TEXTURE).size(), 1u);
	EXPECT_EQ(OfKind(alone, CHostVGuiSurface::RECORD_TEXTURE)[0].m_Texture, "vgui/hud/star_none");
	EXPECT_EQ(OfKind(alone, CHostVGuiSurface::RECORD_TEXTURE)[0].m_Color, Color(128, 128, 128, 96));
}

TEST_F(HudReadoutsTest, TalkersStackUpFromTheBottomInTheOrderTheyBeganToTalk)
{
	// Any voice status left from before is removed first, so the test starts with no talkers.
	DestroyVoiceStatus();
	CreateVoiceStatus();
	struct Deleted
	{
		// Runs when the test body ends, also after a failed ASSERT, so the global voice status
		// does not outlive the test.
		~Deleted() { DestroyVoiceStatus(); }
	} deleted;
	CVoiceStatus *voice = GetVoiceStatus();
	voice->Init(nullptr, 1);
	C_PlayerResource *resource = Resource();
	Named(resource, 5, "Eve", 2);
	Named(resource, 2, "Bob", 3);
	Named(resource, 9, "Ian", 2);
	auto *list = Make<CHudVoiceStatus>(200, 300);
	// The names drawn from the bottom row up.
	auto rows = [&] {
		// Characters that follow each other at the same height form one row, and a change of
		// height starts the next. Rows keep their drawing order.
		std::vector<std::pair<int, std::string>> out;
		for (const Record &r : OfKind(Frame(), CHostVGuiSurface::RECORD_CHAR))
		{
			if (out.empty() || out.back().first != r.m_FullY0)
				out.emplace_back(r.m_FullY0, "");
			out.back().second += static_cast<char>(r.m_Character);
		}
		std::vector<std::string> names;
		for (const auto &row : out)
			names.push_back(row.second);
		return names;
	};
	// The frame after each start lets the list take in one talker at a time, which makes the order
	// 5, 2, 9 and not that of the player numbers.
	for (int player : {5, 2, 9})
	{
		voice->UpdateSpeakerStatus(player, true);
		Frame();
	}
	EXPECT_EQ(rows(), (std::vector<std::string>{"Eve", "Bob", "Ian"}));
	voice->UpdateSpeakerStatus(2, false);
	EXPECT_EQ(rows(), (std::vector<std::string>{"Eve", "Ian"})) << "9 moves down into 2's row";
	// A player who is not connected keeps his place but takes no row.
	resource->m_bConnected[5] = false;
	EXPECT_EQ(rows(), (std::vector<std::string>{"Ian"}));
	// Eve is still in the list beside Ian, so she would get her row back on connecting again; the
	// drawing step is what skips her.
	EXPECT_EQ(list->m_SpeakingList.Count(), 2);
	// The list shows whatever the HUD hides.
	EXPECT_TRUE(list->WantsToDraw());
	// The local transmit flag.
	EXPECT_FALSE(voice->IsLocalPlayerSpeaking());
	// Index -1 stands for the local player's own transmitting state and is kept apart from the
	// numbered players.
	voice->UpdateSpeakerStatus(-1, true);
	EXPECT_TRUE(voice->IsLocalPlayerSpeaking());
	// Player numbers start at 1, so 0 and 33 lie outside the range and must answer false.
	EXPECT_FALSE(voice->IsPlayerSpeaking(0));
	EXPECT_FALSE(voice->IsPlayerSpeaking(33));
}

TEST_F(HudReadoutsTest, ANameTooWideForItsBarEndsInTwoDots)
{
	auto *list = Make<CHudVoiceStatus>();
	const vgui::FontId font = list->m_NameFont;
	ASSERT_NE(font, 0u);
	// One repeated letter makes the width of the text a plain multiple of w; the extra half letter
	// keeps the limit clear of an exact fit.
	const int w = vgui::SurfaceService()->GetCharacterWidth(font, u'M');
	wchar long_name[] = u"MMMMMMMMMMMM";
	// Nine letters fit into 9.5 widths. The last two of those become dots, which leaves seven
	// letters and "..", and the new length 9 is returned. The buffer is changed in place, so it
	// has to be a writable array.
	EXPECT_EQ(CHudVoiceStatus::FitName(font, long_name, w * 9 + w / 2), 9) << "overflows at its 10th";
	EXPECT_EQ(V_WideCompare(long_name, u"MMMMMMM.."), 0);
	wchar short_name[] = u"MMMMMM";
	// With room for just two letters there would be nothing left but dots, so the name is left
	// alone and its full length 6 comes back.
	EXPECT_EQ(CHudVoiceStatus::FitName(font, short_name, w * 2 + w / 2), 6) << "overflows at its 3rd: whole";
	EXPECT_EQ(V_WideCompare(short_name, u"MMMMMM"), 0);
}
} // namespace

namespace
{
TEST_F(HudReadoutsTest, TheDisplaysPadNarrowNumbersCutLongLabelsAndFillTheirBar)
{
	// Built by hand because the constructor takes a parent and a name, which Make does not pass;
	// it is added to m_Panels so that TearDown still deletes it.
	auto *display = new CZHudNumericDisplay(nullptr, "ZHudTest");
	display->AttachToParent(Root());
	display->SetSchemeByName("ClientScheme");
	display->PlaceAndResize(0, 0, 200, 40);
	m_Panels.push_back(display);
	RunFrame();
	// A font with digits of some width.
	const vgui::FontId font = Make<CZHudHealthSection>()->m_hTFont;
	ASSERT_NE(font, 0u);
	const int d = vgui::SurfaceService()->GetCharacterWidth(font, u'0');
	ASSERT_GT(d, 0);
	display->SetPadNarrow(true);
	// Padding fills up to three digits: 5 lacks two and moves right by 2 * d, 42 lacks one, and
	// 100 starts at the given x.
	EXPECT_EQ(display->PaddedX(font, 50, 5), 50 + 2 * d);
	EXPECT_EQ(display->PaddedX(font, 50, 42), 50 + d);
	EXPECT_EQ(display->PaddedX(font, 50, 100), 50);
	display->SetPadNarrow(false);
	EXPECT_EQ(display->PaddedX(font, 50, 5), 50);
	display->SetLabel(u"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghij");
	// 36 letters go in and 31 stay.
	EXPECT_EQ(V_WideLen(display->Label()), 31);

	auto *bar = new CZHudBarDisplay(nullptr, "ZHudBar");
	bar->AttachToParent(Root());
	bar->PlaceAndResize(0, 0, 200, 40);
	m_Panels.push_back(bar);
	RunFrame();
	bar->digit_xpos = 50;
	auto fills = [&] {
		std::vector<std::pair<int, int>> spans;
		for (const Record &r : OfKind(Frame(), CHostVGuiSurface::RECORD_FILL))
		{
			// Alpha 55 is the track and alpha 255 is the filled part; the test on the top edge
			// keeps out other fills in the same colours.
			if ((r.m_Color == Color(255, 255, 255, 55) || r.m_Color == Color(255, 255, 255, 255)) && r.m_FullY0 == 20)
				spans.emplace_back(r.m_FullX0, r.m_FullX1);
		}
		return spans;
	};
	bar->SetValue(0);
	// The track runs from digit_xpos at 50 to 200 - 8 = 192 and is drawn even for the value 0.
	EXPECT_EQ(fills(), (std::vector<std::pair<int, int>>{{50, 192}})) << "the track alone";
	bar->SetValue(100);
	// The track comes first and the fill over it, and at 100 both cover the same span.
	EXPECT_EQ(fills(), (std::vector<std::pair<int, int>>{{50, 192}, {50, 192}})) << "full to 8 short of the edge";
}
} // namespace

namespace
{
// The game's HUD animation script defines every sequence the damage
// indicator plays, and its layout has a block for every read-out panel.
TEST_F(HudReadoutsTest, TheGamesScriptsDefineTheDamageSequencesAndTheReadoutBlocks)
{
	std::ifstream layoutFile(ZYR_SOURCE_DIR "/game/scripts/HudLayout.res");
	const std::string layoutText((std::istreambuf_iterator<char>(layoutFile)), std::istreambuf_iterator<char>());
	// KeyValues are released through Destroy at the end and not with delete.
	KeyValues *layout = new KeyValues("layout");
	ASSERT_TRUE(layout->LoadFromText("HudLayout.res", layoutText.c_str()));
	for (const char *name : {"ZHudHealth", "ZHudRoundTimer", "ZHudWeapon", "ZHudRangeFinder", "HudDamageIndicator",
			 "HudScope", "HudCrosshair", "TargetID", "HudGame", "HudVoiceStatus", "HudVoiceSelfStatus"})
		EXPECT_NE(layout->LookupKey(name), nullptr) << name;
	layout->Destroy();

	std::ifstream file(ZYR_SOURCE_DIR "/game/scripts/HudAnimations.txt");
	const std::string text((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
	// A file that cannot be opened reads as empty text, so this stops the test before the parser
	// is given nothing.
	ASSERT_FALSE(text.empty());
	auto *animator = new vgui::AnimationController(Root());
	ASSERT_TRUE(animator->ParseScriptText(text.c_str(), static_cast<int>(text.size())));
	for (const char *name : {"HudTakeDamageDrown", "HudTakeDamagePoison", "HudTakeDamageBurn",
			 "HudTakeDamageRadiation", "HudTakeDamageHighLeft", "HudTakeDamageHighRight", "HudTakeDamageHigh",
			 "HudTakeDamageLeft", "HudTakeDamageRight", "HudTakeDamageBehind", "HudTakeDamageFront",
			 "HudPlayerDeath"})
		EXPECT_TRUE(animator->PlaySequence(name)) << name;
}
} // namespace

namespace
{
// The identified team-mate's line: name, health and squad outside the own
// squad, kept 0.5 s after the crosshair leaves him; "hud_centerid" 0 moves
// the name line to the lower left, the squad line stays centred.
TEST_F(HudReadoutsTest, TheTargetLineNamesATeamMateAndLingersHalfASecond)
{
	C_PlayerResource *resource = Resource();
	resource->m_TeamColours[2] = Color(10, 20, 200, 255);
	Named(resource, 2, "Bo", 2);
	auto *mate = new C_ZYRPlayer;
	mate->InitNetworkedEntity(2, 1);
	mate->m_iTeamNum = 2;
	// Health and squad are set on the entity while the resource's figures are left alone, so the
	// "80%" below shows that the target line reads the entity, unlike the squad list.
	mate->m_iHealth = 80;
	mate->m_iStar = 2;
	m_Others.push_back(mate);
	m_pPlayer->m_iStar = 1;
	auto *target = Make<CZyrHudTargetID>(640, 480);
	// The lines drawn: text and the pen of their first character.
	auto lines = [&] {
		std::vector<std::pair<std::string, std::pair<int, int>>> out;
		for (const Record &r : OfKind(Frame(), CHostVGuiSurface::RECORD_CHAR))
		{
			// A new height starts a new line, and the pen of its first character is kept so that
			// the alignment can be checked.
			if (out.empty() || out.back().second.second != r.m_FullY0)
				out.push_back({"", {PenX(r), r.m_FullY0}});
			out.back().first += static_cast<char>(r.m_Character);
		}
		return out;
	};
	m_pPlayer->m_iFriendlyTarget = 2;
	// The flag says whether the crosshair is on him now. The index stays at 2 when the flag is
	// cleared below, so the lingering line still has a player to name.
	m_pPlayer->m_bHasFriendlyTarget = true;
	auto drawn = lines();
	ASSERT_EQ(drawn.size(), 2u);
	EXPECT_EQ(drawn[0].first, "Bo : 80%");
	EXPECT_EQ(drawn[1].first, "Bravo Star");
	const vgui::FontId font = target->m_hNumberFont;
	EXPECT_EQ(drawn[0].second.first, (640 - MeasureWideTextWidth(font, u"Bo : 80%")) / 2) << "centred";
	EXPECT_EQ(drawn[1].second.first, (640 - MeasureWideTextWidth(font, u"Bravo Star")) / 2);

	// The crosshair leaves him: the line stays for 0.5 s.
	m_pPlayer->m_bHasFriendlyTarget = false;
	// The two steps end at 0.4 s and 0.6 s, on either side of the half second, so float rounding
	// at the limit does not matter.
	m_Globals->m_flCurTime += 0.4f;
	EXPECT_EQ(lines().size(), 2u);
	m_Globals->m_flCurTime += 0.2f;
	EXPECT_TRUE(lines().empty());

	// The lower left with "hud_centerid" 0; the squad line stays centred.
	hud_centerid.SetIntValue(0);
	m_pPlayer->m_bHasFriendlyTarget = true;
	drawn = lines();
	// Put back before the checks, so that a failed ASSERT cannot leave the variable at 0 for later
	// tests.
	hud_centerid.SetIntValue(1);
	ASSERT_EQ(drawn.size(), 2u);
	EXPECT_EQ(drawn[0].second.first, 10);
	EXPECT_EQ(drawn[1].second.first, (640 - MeasureWideTextWidth(font, u"Bravo Star")) / 2);

	// A member of the own squad gets no line; one without a squad no squad
	// line.
	mate->m_iStar = 1;
	// Both players are now in squad 1, so the name line goes as well as the squad line.
	EXPECT_TRUE(lines().empty());
	mate->m_iStar = 0;
	drawn = lines();
	ASSERT_EQ(drawn.size(), 1u);
	EXPECT_EQ(drawn[0].first, "Bo : 80%");
}
} // namespace
