/*
 * Checks how vgui::Panel takes place, size, flags, pin offsets, tooltip and animation variables
 * from KeyValues records, and how it writes them back. Most cases build a panel under a 640 x 480
 * root, feed it a record through ApplyControlSettings and read the result from the panel's
 * getters. CVarPanel registers variables of its own in the animation map registry, so that
 * defaults, shadowing and converters show on plain members. Cases that change the screen size set
 * it back at their end, because edge positions and proportional scaling depend on it.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "panels/animvars.h"
#include "panels/paneltesthost.h"
#include "panels/tooltip.h"
#include "spewcapture.h"

namespace
{
// Owns the records its cases build with Record(), so a record can be written inline in a call and
// still be freed.
class PanelSettingsTest : public PanelTestHost
{
protected:
	// A record from key-value text: "name" { ... } pairs.
	KeyValues *Record(const char *text)
	{
		KeyValues *record = new KeyValues("settings");
		EXPECT_TRUE(record->LoadFromText("settings", text));
		m_Records.push_back(record);
		return record;
	}
	void TearDown() override
	{
		// The records are freed before the base class takes down its host. A case must not destroy
		// a record made by Record() itself, or it would be freed twice here.
		for (KeyValues *record : m_Records)
			record->Destroy();
		PanelTestHost::TearDown();
	}
	std::vector<KeyValues *> m_Records;
};

TEST_F(PanelSettingsTest, PositionsReadFromTheEdgesAndCentre)
{
	struct Case
	{
		const char *value;
		int x;
	};
	// The root is 640 wide, so "r20" is 640 - 20 = 620, "c-100" is 320 - 100 = 220 and a bare "r"
	// is 640 - 0. The letter may be of either case, an empty value reads as 0, and blanks before a
	// number and letters after it are skipped, as in "  -7x".
	const Case cases[] = {{"r20", 620}, {"R20", 620}, {"c-100", 220}, {"C5", 325}, {"", 0}, {"  -7x", -7}, {"r", 640}};
	for (const Case &c : cases)
	{
		vgui::Panel *panel = new vgui::Panel(Root(), "p");
		panel->MoveTo(33, 44);
		KeyValues *record = new KeyValues("settings");
		record->WriteString("xpos", c.value);
		panel->ApplyControlSettings(record);
		record->Destroy();
		int x = 0, y = 0;
		panel->GetPlace(x, y);
		EXPECT_EQ(x, c.x) << c.value;
		EXPECT_EQ(y, 44) << "an absent ypos keeps the current y";
		delete panel;
	}
	vgui::Panel *panel = new vgui::Panel(Root(), "p");
	panel->ApplyControlSettings(Record("\"settings\" { \"ypos\" \"r30\" }"));
	int x = 0, y = 0;
	panel->GetPlace(x, y);
	EXPECT_EQ(y, 450);
	EXPECT_TRUE(panel->IsYFromBottom());
}

TEST_F(PanelSettingsTest, KeysMissingFromARecordComeFromItsChainedKey)
{
	// The record's own keys first, then its chained key's, case aside.
	KeyValues *base = Record("\"base\" { \"XPOS\" \"17\" \"ypos\" \"5\" \"wide\" \"30\" }");
	// Its own 9 must win over the chained 5, while x and the width are found only in the chained
	// record, x under the key "XPOS".
	KeyValues *record = Record("\"settings\" { \"ypos\" \"9\" }");
	record->SetChainedKey(base);
	vgui::Panel *panel = new vgui::Panel(Root(), "p");
	panel->ApplyControlSettings(record);
	int x, y, wide, tall;
	panel->GetPlacement(x, y, wide, tall);
	EXPECT_EQ(x, 17);
	EXPECT_EQ(y, 9);
	EXPECT_EQ(wide, 30);
}

TEST_F(PanelSettingsTest, SizeVisibilityAndFlags)
{
	vgui::Panel *panel = new vgui::Panel(Root(), "p");
	panel->Resize(100, 50);
	panel->ApplyControlSettings(Record("\"settings\" { \"wide\" \"80\" }"));
	EXPECT_EQ(panel->Width(), 80);
	EXPECT_EQ(panel->Height(), 50);

	// "visible" 2 neither shows nor hides; 0 hides; 1 shows.
	panel->ApplyControlSettings(Record("\"settings\" { \"visible\" \"0\" }"));
	EXPECT_FALSE(panel->IsVisibleState());
	// From hidden, 2 must leave the panel hidden, and after SetVisibleState(true) it must leave it
	// shown; one direction alone would not prove that 2 is neutral.
	panel->ApplyControlSettings(Record("\"settings\" { \"visible\" \"2\" }"));
	EXPECT_FALSE(panel->IsVisibleState());
	panel->SetVisibleState(true);
	panel->ApplyControlSettings(Record("\"settings\" { \"visible\" \"2\" }"));
	EXPECT_TRUE(panel->IsVisibleState());

	// "paintbackground" 0 switches the backdrop off; -1 and an absent key leave it.
	panel->ApplyControlSettings(Record("\"settings\" { \"paintbackground\" \"0\" \"enabled\" \"0\" }"));
	EXPECT_FALSE(panel->Flags() & vgui::Panel::PAINT_BACKGROUND);
	EXPECT_FALSE(panel->IsEnabledState());
	panel->ApplyControlSettings(Record("\"settings\" { \"paintbackground\" \"-1\" }"));
	// Still off from the record before, whereas "enabled" goes back to its default although this
	// record does not name it.
	EXPECT_FALSE(panel->Flags() & vgui::Panel::PAINT_BACKGROUND);
	EXPECT_TRUE(panel->IsEnabledState()) << "enabled defaults to 1";
	panel->ApplyControlSettings(Record("\"settings\" { \"paintbackground\" \"3\" \"fieldName\" \"renamed\" }"));
	EXPECT_TRUE(panel->Flags() & vgui::Panel::PAINT_BACKGROUND);
	EXPECT_STREQ(panel->PanelName(), "renamed");
}

TEST_F(PanelSettingsTest, PinCornerOffsets)
{
	vgui::Panel *parent = new vgui::Panel(Root(), "parent");
	parent->PlaceAndResize(0, 0, 640, 480);
	struct Case
	{
		const char *record;
		int corner, resize, pinX, pinY, unpinX, unpinY;
	};
	// The child covers x 500 to 600 and y 400 to 420 in a 640 x 480 parent. Corner 3 is measured
	// from the right and bottom: 600 - 640 = -40 and 420 - 480 = -60; corner 0 is the plain 500,
	// 400. The unpinned offset is that of the opposite corner and stays 0 with resize mode 0.
	// Corner 7 is out of range: the number is kept but its offsets are 0. In the last row the
	// record's own -9 is taken for the unpinned y.
	const Case cases[] = {
		{"\"s\" { \"PinCorner\" \"3\" \"AutoResize\" \"0\" }", 3, 0, -40, -60, 0, 0},
		{"\"s\" { \"PinCorner\" \"3\" \"AutoResize\" \"3\" }", 3, 3, -40, -60, 500, 400},
		{"\"s\" { \"PinCorner\" \"0\" \"AutoResize\" \"1\" }", 0, 1, 500, 400, -40, -60},
		{"\"s\" { \"PinCorner\" \"7\" \"AutoResize\" \"2\" }", 7, 2, 0, 0, 0, 0},
		{"\"s\" { \"PinCorner\" \"1\" \"AutoResize\" \"2\" \"UnpinnedCornerOffsetY\" \"-9\" }", 1, 2, -40, 400, 500,
			-9},
	};
	for (const Case &c : cases)
	{
		vgui::Panel *panel = new vgui::Panel(parent, "child");
		// Set before the settings, because the offsets are computed from the place and size the
		// panel has at that moment.
		panel->PlaceAndResize(500, 400, 100, 20);
		panel->ApplyControlSettings(Record(c.record));
		int x = 0, y = 0;
		EXPECT_EQ(panel->PinCorner(), c.corner) << c.record;
		EXPECT_EQ(panel->AutoResizeMode(), c.resize) << c.record;
		panel->PinOffset(x, y);
		EXPECT_EQ(x, c.pinX) << c.record;
		EXPECT_EQ(y, c.pinY) << c.record;
		panel->ResizeOffset(x, y);
		EXPECT_EQ(x, c.unpinX) << c.record;
		EXPECT_EQ(y, c.unpinY) << c.record;
		delete panel;
	}
}

TEST_F(PanelSettingsTest, WrittenSettingsReadBackToTheSamePlace)
{
	// At 640 x 480 these give (520, 430), (290, 256) and (12, 34). The written text must keep its
	// letter and not turn into the plain number, or the copy would no longer be tied to its edge
	// or centre.
	const char *const positions[][2] = {{"r120", "r50"}, {"c-30", "c16"}, {"12", "34"}};
	for (const auto &pos : positions)
	{
		vgui::Panel *panel = new vgui::Panel(Root(), "p");
		KeyValues *record = new KeyValues("settings");
		record->WriteString("xpos", pos[0]);
		record->WriteString("ypos", pos[1]);
		record->WriteInt("zpos", 3);
		panel->ApplyControlSettings(record);
		record->Destroy();
		int x = 0, y = 0;
		panel->GetPlace(x, y);

		KeyValues *written = new KeyValues("settings");
		panel->WriteControlSettings(written);
		EXPECT_STREQ(written->ReadString("ControlName"), "Panel");
		EXPECT_STREQ(written->ReadString("fieldName"), "p");
		EXPECT_STREQ(written->ReadString("xpos"), pos[0]);
		EXPECT_STREQ(written->ReadString("ypos"), pos[1]);
		EXPECT_EQ(written->ReadInt("zpos"), 3);
		EXPECT_FALSE(written->LookupKey("PinnedCornerOffsetX"));

		vgui::Panel *copy = new vgui::Panel(Root(), "copy");
		copy->ApplyControlSettings(written);
		written->Destroy();
		int cx = 0, cy = 0;
		copy->GetPlace(cx, cy);
		EXPECT_EQ(cx, x) << pos[0];
		EXPECT_EQ(cy, y) << pos[1];
		delete copy;
		delete panel;
	}
}

TEST_F(PanelSettingsTest, TooltipTextMakesTheTooltipAndIsWrittenOnlyWhenSet)
{
	vgui::Panel *panel = new vgui::Panel(Root(), "p");
	// An empty text makes no tooltip; nothing is written without one.
	panel->ApplyControlSettings(Record(R"("settings" { "tooltiptext" "" })"));
	EXPECT_FALSE(panel->HasTooltip());
	KeyValues *written = new KeyValues("settings");
	panel->WriteControlSettings(written);
	EXPECT_FALSE(written->LookupKey("tooltiptext"));
	written->Destroy();

	panel->ApplyControlSettings(Record(R"("settings" { "tooltiptext" "Opens the door" })"));
	ASSERT_TRUE(panel->HasTooltip());
	EXPECT_STREQ(panel->GetTooltip()->Text(), "Opens the door");
	// The record names no delay, so 500 is the tooltip's default.
	EXPECT_EQ(panel->GetTooltip()->Delay(), 500);
	written = new KeyValues("settings");
	panel->WriteControlSettings(written);
	EXPECT_STREQ(written->ReadString("tooltiptext"), "Opens the door");
	written->Destroy();
	// A later empty text leaves the tooltip as it is.
	panel->ApplyControlSettings(Record(R"("settings" { "tooltiptext" "" })"));
	EXPECT_STREQ(panel->GetTooltip()->Text(), "Opens the door");
	panel->GetTooltip()->SetText(nullptr);
	EXPECT_STREQ(panel->GetTooltip()->Text(), "");
	delete panel;
}

TEST_F(PanelSettingsTest, AlphaVariableReadsAndAnswers)
{
	vgui::Panel *panel = new vgui::Panel(Root(), "p");
	panel->ApplyControlSettings(Record("\"settings\" { \"alpha\" \"128\" }"));
	EXPECT_EQ(panel->Opacity(), 128);

	// The request's name picks the variable, and the answer is put under a key of that same name,
	// as a float.
	KeyValues *request = new KeyValues("alpha");
	EXPECT_TRUE(panel->AnswerInfoRequest(request));
	EXPECT_EQ(request->GetValueType("alpha"), KeyValues::TYPE_FLOAT);
	EXPECT_FLOAT_EQ(request->ReadFloat("alpha"), 128.0f);
	request->Destroy();

	KeyValues *set = new KeyValues("alpha", "alpha", 40);
	EXPECT_TRUE(panel->ApplyInfoValues(set));
	set->Destroy();
	EXPECT_EQ(panel->Opacity(), 40);

	// An unknown variable goes up the chain: the root answers false.
	KeyValues *unknown = new KeyValues("nosuchvar");
	EXPECT_FALSE(panel->AnswerInfoRequest(unknown));
	EXPECT_FALSE(panel->ApplyInfoValues(unknown));
	unknown->Destroy();
}

TEST_F(PanelSettingsTest, DefaultsApplyOnceAndBindTheCornerTextures)
{
	vgui::Panel *panel = new vgui::Panel(Root(), "p");
	// The first pass overwrites this 10 with the default and clears the flag, so the 10 set again
	// below survives the second pass.
	panel->SetOpacity(10);
	panel->ApplySchemeIfPending();
	EXPECT_EQ(panel->Opacity(), 255) << "the default replaces the constructor value";
	EXPECT_FALSE(panel->Flags() & vgui::Panel::NEEDS_DEFAULT_SETTINGS);
	panel->SetOpacity(10);
	panel->ApplySchemeIfPending();
	EXPECT_EQ(panel->Opacity(), 10);

	KeyValues *request = new KeyValues("Texture3");
	EXPECT_TRUE(panel->AnswerInfoRequest(request));
	EXPECT_STREQ(request->ReadString("Texture3"), "vgui/hud/800corner3");
	request->Destroy();

	// An empty texture name gives no texture.
	panel->ApplyControlSettings(Record("\"settings\" { \"Texture3\" \"\" }"));
	request = new KeyValues("Texture3");
	EXPECT_TRUE(panel->AnswerInfoRequest(request));
	EXPECT_STREQ(request->ReadString("Texture3"), "");
	request->Destroy();
}

// A class with variables of each standard type, one shadowing the base's "alpha".
struct CVarPanel : vgui::Panel
{
	using vgui::Panel::Panel;
	static const char *StaticClassName() { return "VarPanel"; }
	const char *ClassNameOf() override { return "VarPanel"; }
	vgui::PanelAnimVarMap *ClassAnimationMap() override
	{
		// The static's initialiser runs once, at the first call, so the class and its variables
		// are registered a single time however many panels are made. The value itself is not
		// needed.
		static bool s_Declared = Declare();
		(void)s_Declared;
		// The lookup ignores the prefix, so this is the map declared as "VarPanel".
		return vgui::FindOrAddPanelAnimationMap("vgui::VarPanel");
	}
	static bool Declare()
	{
		vgui::DeclarePanelAnimClass("VarPanel", "Panel", &StaticClassName);
		// The getters capture nothing, so they turn into plain function pointers. Each casts down
		// to CVarPanel, which is right only for panels of that class. Only the text passes a
		// capacity; the other variables leave it at 0.
		auto add = [](const char *name, const char *type, const char *def, void *(*get)(vgui::Panel *), int cap = 0) {
			vgui::AddPanelAnimVar("VarPanel", {name, name, type, def, get, cap});
		};
		add("alpha", "int", "7", [](vgui::Panel *p) -> void * { return &static_cast<CVarPanel *>(p)->m_ShadowAlpha; });
		add("b1", "bool", "TRUE", [](vgui::Panel *p) -> void * { return &static_cast<CVarPanel *>(p)->m_Bools[0]; });
		add("b2", "bool", "2", [](vgui::Panel *p) -> void * { return &static_cast<CVarPanel *>(p)->m_Bools[1]; });
		add("b3", "bool", "yes", [](vgui::Panel *p) -> void * { return &static_cast<CVarPanel *>(p)->m_Bools[2]; });
		add("label", "string", "abcdefghij",
			[](vgui::Panel *p) -> void * { return static_cast<CVarPanel *>(p)->m_Text; }, sizeof(m_Text));
		add("bar", "proportional_int", "10",
			[](vgui::Panel *p) -> void * { return &static_cast<CVarPanel *>(p)->m_Bar; });
		add("nofmt", "nosuchtype", "1",
			[](vgui::Panel *p) -> void * { return &static_cast<CVarPanel *>(p)->m_Untouched; });
		return true;
	}
	int m_ShadowAlpha = 0;
	// The first and third start opposite to what their defaults give ("TRUE" is true, "yes" is
	// false), so the defaults must really write them.
	bool m_Bools[3] = {false, true, true};
	// Room for five characters and the end mark, so "abcdefghij" is cut to "abcde".
	char m_Text[6] = "";
	int m_Bar = 0;
	// A write through the unknown type would replace this 99.
	int m_Untouched = 99;
};

TEST_F(PanelSettingsTest, DerivedVariablesDefaultsAndBounds)
{
	CVarPanel *panel = new CVarPanel(Root(), "v");
	// The record names only "nofmt", so the other values checked below come from the defaults.
	panel->ApplyControlSettings(Record("\"settings\" { \"nofmt\" \"5\" }"));
	EXPECT_EQ(panel->m_ShadowAlpha, 7) << "the derived alpha shadows the base's";
	EXPECT_EQ(panel->Opacity(), 255);
	EXPECT_TRUE(panel->m_Bools[0]);
	EXPECT_TRUE(panel->m_Bools[1]);
	EXPECT_FALSE(panel->m_Bools[2]);
	EXPECT_STREQ(panel->m_Text, "abcde") << "the copy is cut to the member's capacity";
	EXPECT_EQ(panel->m_Untouched, 99) << "a type without a converter is skipped";

	// 640 x 480: proportional values scale by 480 / 480.
	System().SetScreenSize(1280, 960);
	panel->ApplyControlSettings(Record("\"settings\" { \"bar\" \"12\" \"alpha\" \"3\" }"));
	// 960 / 480 = 2, so 12 is stored as 24; the request below undoes the scale and answers 12.
	EXPECT_EQ(panel->m_Bar, 24);
	EXPECT_EQ(panel->m_ShadowAlpha, 3);
	KeyValues *request = new KeyValues("bar");
	EXPECT_TRUE(panel->AnswerInfoRequest(request));
	EXPECT_EQ(request->ReadInt("bar"), 12);
	request->Destroy();
	System().SetScreenSize(640, 480);
}

TEST(PanelAnimVarRegistry, ConvertersAndListing)
{
	vgui::FindOrAddPanelAnimationMap("Panel");
	vgui::IPanelAnimationPropertyConverter *floatConverter = vgui::FindPropertyConverter("FLOAT");
	ASSERT_NE(floatConverter, nullptr);
	for (const char *name : {"int", "proportional_int", "proportional_float", "Color", "bool", "char", "string",
			 "HFont", "vgui::HFont", "textureid"})
		EXPECT_NE(vgui::FindPropertyConverter(name), nullptr) << name;

	CSpewCapture spew;
	// A type keeps its first converter: the second registration only warns.
	vgui::RegisterPropertyConverter("float", vgui::FindPropertyConverter("int"));
	EXPECT_EQ(spew.Text(), "Already have converter for type float, ignoring...\n");
	EXPECT_EQ(vgui::FindPropertyConverter("float"), floatConverter);

	spew.Clear();
	vgui::PrintPanelAnimationVars("nosuchclass");
	EXPECT_EQ(spew.Text(), "No such Panel Animation class nosuchclass\n");
	spew.Clear();
	// Prefix and case are ignored in the name asked for, and the listing is headed by the declared
	// name.
	vgui::PrintPanelAnimationVars("vgui::PANEL");
	EXPECT_EQ(spew.Text(), "Panel\n  float alpha\n  int PaintBackgroundType\n  textureid Texture1\n"
						   "  textureid Texture2\n  textureid Texture3\n  textureid Texture4\n");
	EXPECT_EQ(vgui::LookupPanelAnimationMap("vgui::panel"), vgui::LookupPanelAnimationMap("Panel"));
}
} // namespace

namespace
{
TEST_F(PanelSettingsTest, AProportionalPanelWithoutASizeScalesItsSizeAgain)
{
	// Kept as specified: the defaults of "wide" and "tall" are the current
	// size, and a proportional panel scales them, so every record without
	// a size grows the panel once more (at 960 high the scale is 2).
	System().SetScreenSize(1280, 960);
	vgui::Panel *panel = new vgui::Panel(Root(), "p");
	panel->SetProportionalLayout(true);
	// At scale 2 the width goes 50, 100, 200, while x is 10 x 2 = 20 after both records because
	// they give it.
	panel->Resize(50, 20);
	panel->ApplyControlSettings(Record("\"settings\" { \"xpos\" \"10\" }"));
	EXPECT_EQ(panel->Width(), 100);
	panel->ApplyControlSettings(Record("\"settings\" { \"xpos\" \"10\" }"));
	EXPECT_EQ(panel->Width(), 200);
	int x, y;
	panel->GetPlace(x, y);
	EXPECT_EQ(x, 20);
	// A given size is scaled from its own value, 30 to 60 and 5 to 10, whatever size the panel had
	// grown to.
	panel->ApplyControlSettings(Record("\"settings\" { \"wide\" \"30\" \"tall\" \"5\" }"));
	EXPECT_EQ(panel->Width(), 60);
	EXPECT_EQ(panel->Height(), 10);
	System().SetScreenSize(640, 480);
}
} // namespace
