// The animation info panel: the list of a watched panel's animatable
// variables (class first, then each base class, headers at one x and
// variables indented), colour values with their marker, the position and
// size lines, the column break, and the "cl_animationinfo" command with its
// completion.
#include "client/hud/hudanimationinfo.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "client/core/engineinterfaces.h"
#include "client/hud/hud.h"
#include "client/hud/zyrrootpanel.h"
#include "fakeengineclient.h"
#include "hud/drawntexts.h"
#include "panels/paneltesthost.h"
#include "spewcapture.h"
#include "tier1/convar.h"

namespace
{
// The panel's small font sets the pitch of its variable lines, so each test picks its layout
// through this one number: 10 puts the variables at y 63, 73, 83 and so on, while 100 puts them at
// 63, 163, 263 and 363. The label font stays at 12.
std::string SchemeWithItemHeight(int itemTall)
{
	return std::string(R"("Scheme" {
		"Colors" { "DebugLabel" "255 255 0 255" "DebugText" "200 200 200 255" }
		"Fonts" { "DebugFixed" { "1" { "tall" "12" } } "DebugFixedSmall" { "1" { "tall" ")") +
		   std::to_string(itemTall) + R"(" } } } })";
}

class AnimationInfoTest : public PanelTestHost
{
protected:
	void Start(int itemTall)
	{
		ASSERT_NE(System().Services().LoadScheme("Default", SchemeWithItemHeight(itemTall).c_str()), 0u);
		m_pInfo = new CHudAnimationInfo("CHudAnimationInfo");
		m_pInfo->AttachToParent(Root());
		m_pInfo->PlaceAndResize(0, 0, 640, 480);
		// Attaching to the root gets the panel painted, while adding it to the HUD lets the
		// command and its completion find it by element name.
		gHUD.AppendElement(m_pInfo);
	}
	void SetUp() override
	{
		PanelTestHost::SetUp();
		m_pEngineBefore = engine;
		engine = &m_Engine;
	}
	void TearDown() override
	{
		// The fake engine is a member of the fixture and dies with it, so the global pointer goes
		// back to its earlier value first.
		engine = m_pEngineBefore;
		PanelTestHost::TearDown();
	}
	std::vector<DrawnText> Frame()
	{
		RunFrame();
		return DrawnTexts(Journal());
	}
	// Run() takes no arguments, so they are placed in the fake engine beforehand, with the
	// command's own name as the first. The command is then looked up in the registration list and
	// run as registered.
	void RunCommand(std::vector<std::string> args)
	{
		m_Engine.m_Args = std::move(args);
		for (ConCommandBase *walk = ConCommandBase::GetRegistrationListHead(); walk; walk = walk->GetNext())
		{
			if (strcmp(walk->GetCommandName(), "cl_animationinfo") == 0)
				static_cast<ConCommand *>(walk)->Run();
		}
	}
	// Builds the exact line the panel draws for a variable: the name padded to 30 characters, the
	// type to 20, and the value in brackets, as in "(255, 255, 0, 255)" for a colour.
	static std::string Line(const char *name, const char *type, const char *value)
	{
		char line[256];
		snprintf(line, sizeof(line), "O->%-30s %-20s (%s)", name, type, value);
		return line;
	}

	CFakeEngineClient m_Engine;
	IEngineClient *m_pEngineBefore = nullptr;
	CHudAnimationInfo *m_pInfo = nullptr;
};
} // namespace

TEST_F(AnimationInfoTest, ListsTheClassThenItsBaseThenPlacementWithColourMarkers)
{
	Start(10);
	RunFrame();
	EXPECT_TRUE(Frame().empty()) << "nothing watched, nothing drawn";
	m_pInfo->SetWatchedPanel(m_pInfo);
	const std::vector<DrawnText> texts = Frame();
	const Color yellow(255, 255, 0, 255), grey(200, 200, 200, 255);
	// The first header is at 50 and its variables begin 13 pixels lower, at 63. Four lines of 10
	// end at 103, where the next header goes, and 13 more pixels give 116.
	struct Expected
	{
		std::string text;
		int x, y;
	} expected[] = {
		{"CHudAnimationInfo", 15, 50},
		{Line("LabelFont", "vgui::HFont", "DebugFixed"), 25, 63},
		{Line("ItemFont", "vgui::HFont", "DebugFixedSmall"), 25, 73},
		{Line("LabelColor", "Color", "255, 255, 0, 255"), 25, 83},
		{Line("ItemColor", "Color", "200, 200, 200, 255"), 25, 93},
		{"Panel", 15, 103},
		{Line("alpha", "float", "255.000000"), 25, 116},
	};
	ASSERT_GE(texts.size(), std::size(expected));
	for (size_t i = 0; i < std::size(expected); ++i)
	{
		EXPECT_EQ(texts[i].text, expected[i].text) << i;
		EXPECT_EQ(texts[i].x, expected[i].x) << expected[i].text;
		EXPECT_EQ(texts[i].y, expected[i].y) << expected[i].text;
	}
	// The header in the label colour; a colour's marker in that colour, any
	// other value's marker invisible.
	EXPECT_EQ(texts[0].colour, yellow);
	EXPECT_EQ(texts[3].colour, yellow);
	EXPECT_EQ(texts[4].colour, grey);
	EXPECT_EQ(texts[1].colour.a(), 0);
	// Six variables of the base class, then 10 pixels and the placement.
	ASSERT_EQ(texts.size(), 14u);
	// The 14 texts are two headers, four and six variables, and two placement lines. The base
	// class's variables run from 116 to 166 and end at 176; the gap of 10 puts the position at 186
	// and the size at 196, both at the headers' x.
	char position[128], size[128];
	snprintf(position, sizeof(position), "O->%-30s %-20s (%i %i)", "Position", "pos", 0, 0);
	snprintf(size, sizeof(size), "O->%-30s %-20s (%i %i)", "Size", "size", 640, 480);
	EXPECT_EQ(texts[12].text, position);
	EXPECT_EQ(texts[12].x, 15);
	EXPECT_EQ(texts[12].y, 186);
	EXPECT_EQ(texts[13].text, size);
	EXPECT_EQ(texts[13].y, 196);
}

TEST_F(AnimationInfoTest, ALineThatWouldReachTheScreensBottomStartsANewColumn)
{
	Start(100);
	m_pInfo->SetWatchedPanel(m_pInfo);
	const std::vector<DrawnText> texts = Frame();
	ASSERT_GE(texts.size(), 6u);
	// Items at 63, 163, 263, 363; after the fourth the next would end at
	// 563: a new column 300 pixels right (at 640 wide), from y 50.
	EXPECT_EQ(texts[4].y, 363);
	// Index 5 follows one header and four variables. The break applies to a header too: it lands
	// at 15 + 300 = 315, back at the first line's height.
	EXPECT_EQ(texts[5].text, "Panel");
	EXPECT_EQ(texts[5].x, 315);
	EXPECT_EQ(texts[5].y, 50);
}

TEST_F(AnimationInfoTest, TheCommandWatchesElementsAndPanelsByNameAndStopsWithoutOne)
{
	Start(10);
	CClientPanelVGui engineVGui(System());
	IEngineVGui *vguiBefore = enginevgui;
	enginevgui = &engineVGui;
	// The command searches for panels below this root, so the root has to exist before a panel
	// name can match.
	CreateZyrRootPanel();
	auto *outer = new vgui::Panel(ZyrRootPanel(), "Outer");
	auto *deep = new vgui::Panel(outer, "DeepPanel");

	RunCommand({"cl_animationinfo", "chudanimationinfo"});
	EXPECT_EQ(m_pInfo->WatchedPanel(), m_pInfo) << "element names match without regard to case";
	RunCommand({"cl_animationinfo", "DeepPanel"});
	EXPECT_EQ(m_pInfo->WatchedPanel(), deep) << "a panel below the root, at any depth";
	{
		CSpewCapture spew;
		RunCommand({"cl_animationinfo", "NoSuchThing"});
		EXPECT_EQ(spew.Text(), "No such element NoSuchThing\n");
		EXPECT_EQ(m_pInfo->WatchedPanel(), deep) << "keeps watching";
	}
	// Anything but exactly one name stops the watching, even when the first name is a panel that
	// exists.
	RunCommand({"cl_animationinfo", "DeepPanel", "extra"});
	EXPECT_EQ(m_pInfo->WatchedPanel(), nullptr);
	RunCommand({"cl_animationinfo", "DeepPanel"});
	RunCommand({"cl_animationinfo"});
	EXPECT_EQ(m_pInfo->WatchedPanel(), nullptr);
	EXPECT_FALSE(m_pInfo->WantsToDraw());

	// A watched panel that goes away is no longer watched.
	RunCommand({"cl_animationinfo", "DeepPanel"});
	delete deep;
	EXPECT_EQ(m_pInfo->WatchedPanel(), nullptr);
	// The root is destroyed while the local engineVGui is still installed; the global is put back
	// before that object leaves scope.
	DestroyZyrRootPanel();
	enginevgui = vguiBefore;
}

TEST_F(AnimationInfoTest, CompletionOffersTheElementsThatBeginWithTheRest)
{
	Start(10);
	char commands[COMMAND_COMPLETION_MAXITEMS][COMMAND_COMPLETION_ITEM_LENGTH];
	struct Case
	{
		const char *partial;
		bool offersInfo;
	} cases[] = {
		{"cl_animationinfo chudanim", true},
		{"cl_animationinfo CHudX", false},
		{"cl_animationinfo ", true},
		{"cl_anim", true}, // shorter than the command: every element
	};
	for (const Case &c : cases)
	{
		const int count = CHudAnimationInfo::CompleteElementNames(c.partial, commands);
		bool found = false;
		// What is offered is the whole command line with the element's registered spelling,
		// although the first case typed the name in lower case.
		for (int i = 0; i < count; ++i)
			found |= strcmp(commands[i], "cl_animationinfo CHudAnimationInfo") == 0;
		EXPECT_EQ(found, c.offersInfo) << c.partial;
		// Other elements may also match where offers are expected, so the exact count is checked
		// only where nothing should match.
		if (!c.offersInfo)
		{
			EXPECT_EQ(count, 0) << c.partial;
		}
	}
}
