// The panel meta-class manager: definition files, their errors and reloads,
// creating panels through the types' factories with chained sections, the
// holder, and the three readers of screen settings.
#include "client/hud/panelmetaclassmgr.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "client/core/clientutil.h"
#include "panels/paneltesthost.h"
#include "spewcapture.h"
#include "tier1/appsystems.h"
#include "tier1/keyvalues.h"

namespace
{
// Makes a plain panel and notes what it was given.
class CRecordingFactory final : public IPanelFactory
{
public:
	vgui::Panel *CreatePanel(const char *metaClassName, KeyValues *keyValues, void *initData,
		vgui::Panel *parent) override
	{
		// The name is noted before the refusal is decided, so refused calls are recorded too. The
		// keys and the init data are kept as bare pointers: the factory neither copies nor frees
		// them.
		m_Names.push_back(metaClassName);
		m_pKeys = keyValues;
		m_pInitData = initData;
		return m_bRefuse ? nullptr : new vgui::Panel(parent, metaClassName);
	}
	std::vector<std::string> m_Names;
	KeyValues *m_pKeys = nullptr;
	void *m_pInitData = nullptr;
	bool m_bRefuse = false;
};

// Gives each test its own manager with one panel type, and a file system whose definition files
// are texts added by the test. Panels made through the manager reach m_Factory, where the tests
// read what was passed on.
class PanelMetaClassTest : public PanelTestHost
{
protected:
	void SetUp() override
	{
		PanelTestHost::SetUp();
		m_pFilesBefore = g_pFullFileSystem;
		g_pFullFileSystem = &m_FileSystem;
		// The type is installed as "Screen_Panel" while the definitions write "screen_panel" or
		// "SCREEN_PANEL", so the tests using it depend on a type lookup that ignores case.
		m_Manager.InstallPanelType("Screen_Panel", &m_Factory);
	}
	void TearDown() override
	{
		// The global pointer must not keep naming the host's file system once the host is torn
		// down.
		g_pFullFileSystem = m_pFilesBefore;
		PanelTestHost::TearDown();
	}

	CPanelMetaClassMgrImp m_Manager;
	CRecordingFactory m_Factory;
	IFileSystem *m_pFilesBefore = nullptr;
};
} // namespace

TEST_F(PanelMetaClassTest, DefinitionsResolveTheirTypesWithoutRegardToCaseAndBuildPanels)
{
	m_FileSystem.AddFile("scripts/screens.txt", R"("metaclass_screens" {
		"control_screen" { "type" "SCREEN_PANEL" "pixelswide" "480" }
	})");
	CSpewCapture spew;
	m_Manager.LoadDefinitionFile("scripts/screens.txt");
	EXPECT_EQ(spew.Text(), "");
	EXPECT_TRUE(m_Manager.HasPanelType("screen_panel"));
	ASSERT_TRUE(m_Manager.HasMetaClass("control_screen"));

	int initData = 7;
	// The lookup ignores case, but the factory is given the spelling passed to CreatePanel:
	// "CONTROL_SCREEN", although the file has "control_screen". The 100 comes back below as the
	// panel's z position.
	vgui::Panel *panel = m_Manager.CreatePanel("CONTROL_SCREEN", 100, &initData, Root(), nullptr);
	ASSERT_NE(panel, nullptr);
	EXPECT_EQ(m_Factory.m_Names, std::vector<std::string>{"CONTROL_SCREEN"});
	EXPECT_EQ(m_Factory.m_pKeys->ReadInt("pixelswide"), 480);
	EXPECT_EQ(m_Factory.m_pInitData, &initData);
	EXPECT_EQ(vgui::PanelService()->GetZPos(panel->GetEnginePanel()), 100);
	EXPECT_EQ(panel->ParentPanel(), Root());
	m_Manager.DestroyPanel(panel);
	// Destroying a null panel is accepted, so callers may pass on the result of a failed
	// CreatePanel unchecked.
	m_Manager.DestroyPanel(nullptr);

	// Unknown names and a factory that makes nothing give none, silently.
	EXPECT_EQ(m_Manager.CreatePanel("other", 0, nullptr, Root(), nullptr), nullptr);
	EXPECT_EQ(m_Manager.CreatePanel(nullptr, 0, nullptr, Root(), nullptr), nullptr);
	m_Factory.m_bRefuse = true;
	EXPECT_EQ(m_Manager.CreatePanel("control_screen", 0, nullptr, Root(), nullptr), nullptr);
	EXPECT_EQ(spew.Text(), "");
}

// The messages print each name with the spelling the key-value symbols met
// first in the whole program: the names are used by no other test.
TEST_F(PanelMetaClassTest, EachBadDefinitionIsReportedAndSkippedAndAMissingFileLeavesNothing)
{
	m_FileSystem.AddFile("a.txt", R"("metaclass_a" {
		"good_class" { "type" "screen_panel" }
		"untyped_class" { "wide" "4" }
		"plain_class" "value"
		"strange_class" { "type" "no_such_type" }
		"good_class" { "type" "screen_panel" }
		"later" { "type" "screen_panel" }
	})");
	CSpewCapture spew;
	m_Manager.LoadDefinitionFile("a.txt");
	// Each rejected entry prints two lines, first its own cause and then the general "MetaClass
	// missing". The whole text is compared, so the messages must also follow the order of the
	// file.
	EXPECT_EQ(spew.Text(), "Unable to find type of meta class untyped_class in file a.txt\n"
						   "MetaClass missing for untyped_class\n"
						   "Unable to find type of meta class plain_class in file a.txt\n"
						   "MetaClass missing for plain_class\n"
						   "Type no_such_type of meta class strange_class undefined!\n"
						   "MetaClass missing for strange_class\n"
						   "Meta class good_class duplicately defined (file a.txt)\n"
						   "MetaClass missing for good_class\n");
	// Six entries less four rejected ones leave two: the first "good_class", which its duplicate
	// does not replace, and "later", which shows that reading goes on after an error.
	EXPECT_EQ(m_Manager.MetaClassCount(), 2);
	EXPECT_TRUE(m_Manager.HasMetaClass("later"));

	spew.Clear();
	m_Manager.LoadDefinitionFile("missing.txt");
	EXPECT_EQ(spew.Text(), "Couldn't find metaclass definition file missing.txt\n");
	// A file that cannot be found adds nothing and also removes nothing loaded before it.
	EXPECT_EQ(m_Manager.MetaClassCount(), 2);
}

TEST_F(PanelMetaClassTest, ReloadingAFileReplacesOnlyItsOwnMetaClasses)
{
	m_FileSystem.AddFile("a.txt", R"("metaclass_a" { "one" { "type" "screen_panel" } "two" { "type" "screen_panel" } })");
	m_FileSystem.AddFile("b.txt", R"("metaclass_b" { "three" { "type" "screen_panel" } "one" { "type" "screen_panel" } })");
	CSpewCapture spew;
	m_Manager.LoadDefinitionFile("a.txt");
	m_Manager.LoadDefinitionFile("b.txt");
	// Both files define "one". The file loaded first keeps it, so a.txt owns "one" and "two" and
	// b.txt owns only "three".
	EXPECT_EQ(spew.Text(), "Meta class one duplicately defined (file b.txt)\nMetaClass missing for one\n");

	m_FileSystem.AddFile("a.txt", R"("metaclass_a" { "one" { "type" "screen_panel" } })");
	// Loading the same file name again first drops what that file defined: "two" is no longer in
	// the text and goes, "one" is defined anew, and "three" stays because it came from b.txt.
	m_Manager.LoadDefinitionFile("a.txt");
	EXPECT_TRUE(m_Manager.HasMetaClass("one"));
	EXPECT_FALSE(m_Manager.HasMetaClass("two"));
	EXPECT_TRUE(m_Manager.HasMetaClass("three"));
	EXPECT_EQ(m_Manager.CreatePanel("two", 0, nullptr, Root(), nullptr), nullptr);
}

TEST_F(PanelMetaClassTest, AChainSectionGivesItsKeysAsFallbacksAtEveryDepth)
{
	m_FileSystem.AddFile("a.txt", R"("metaclass_a" { "screen" {
		"type" "screen_panel"
		"wide" "10"
		"hires" { "wide" "20" "tall" "30" }
		"inner" { "x" "1" "hires" { "y" "2" } }
	} })");
	m_Manager.LoadDefinitionFile("a.txt");
	m_Manager.DestroyPanel(m_Manager.CreatePanel("screen", 0, nullptr, Root(), nullptr));
	// Without a chain name the "hires" section is not searched. "tall" stands only inside it, so
	// the read gives the default -1.
	EXPECT_EQ(m_Factory.m_pKeys->ReadInt("tall", -1), -1);

	// With "hires" named, a key missing from the screen is looked for in that section: "wide"
	// stays 10 rather than 20, and "tall" becomes 30.
	m_Manager.DestroyPanel(m_Manager.CreatePanel("screen", 0, nullptr, Root(), "hires"));
	KeyValues *keys = m_Factory.m_pKeys;
	EXPECT_EQ(keys->ReadInt("wide"), 10); // its own key first
	EXPECT_EQ(keys->ReadInt("tall"), 30);
	// "inner" has no "y" of its own; the value 2 comes from the "hires" section nested inside
	// "inner", not from the outer one.
	EXPECT_EQ(keys->LookupKey("inner")->ReadInt("y"), 2);
}

TEST_F(PanelMetaClassTest, TheHolderKeepsOnePanelAndReleasesItWhenItGoes)
{
	// The holder reaches the library's one manager.
	m_FileSystem.AddFile("held.txt", R"("metaclass_a" { "held_screen" { "type" "held_panel" } })");
	// The library's manager keeps its first factory of a type for its life:
	// one that outlives this test (a repeated run used a freed one).
	static CRecordingFactory s_HeldFactory;
	GetPanelMetaClassManager()->InstallPanelType("held_panel", &s_HeldFactory);
	GetPanelMetaClassManager()->LoadDefinitionFile("held.txt");
	// Counted beforehand, so that other children of the root do not disturb the comparisons.
	const int before = vgui::PanelService()->GetChildCount(Root()->GetEnginePanel());
	{
		// The inner scope makes the holder's destructor run before the last count.
		CMetaClassPanelHolder holder;
		EXPECT_EQ(holder.HeldPanel(), nullptr);
		holder.Activate("held_screen", Root(), 0, nullptr);
		vgui::Panel *first = holder.HeldPanel();
		ASSERT_NE(first, nullptr);
		// Activating the same name again must not add a second panel, so the root has just one
		// child more than before.
		holder.Activate("held_screen", Root(), 0, nullptr);
		EXPECT_EQ(vgui::PanelService()->GetChildCount(Root()->GetEnginePanel()), before + 1);
		holder.Deactivate();
		EXPECT_EQ(holder.HeldPanel(), nullptr);
		// The holder is filled again so that its destructor has a panel to release. Without this
		// the last count would hold even if the destructor did nothing.
		holder.Activate("held_screen", Root(), 0, nullptr);
	}
	EXPECT_EQ(vgui::PanelService()->GetChildCount(Root()->GetEnginePanel()), before);
	// The library's manager outlives the test, so "held_screen" is removed from it by reloading
	// the file with no entries.
	m_FileSystem.AddFile("held.txt", R"("metaclass_a" { })");
	GetPanelMetaClassManager()->LoadDefinitionFile("held.txt");
}

TEST_F(PanelMetaClassTest, TheSettingReadersScaleFromTheReferenceScreenAndReportBadText)
{
	KeyValues *keys = new KeyValues("settings");
	keys->WriteString("centre", "320 240");
	keys->WriteString("three", "10 20 30");
	keys->WriteString("colour", "1 2 3 4");
	keys->WriteString("rect", "64 48 320 240");
	keys->WriteString("empty", "");
	keys->WriteString("word", "left");

	// The settings are written for a 640 by 480 screen, where "320 240" is the centre. At 1024 by
	// 768 it becomes 320 * 1024 / 640 = 512 and 240 * 768 / 480 = 384, which is again the centre.
	for (const auto &size : {std::pair{640, 480}, std::pair{1024, 768}, std::pair{800, 600}})
	{
		System().SetScreenSize(size.first, size.second);
		int x = -1, y = -1;
		ReadScreenCoord(keys, "centre", x, y);
		EXPECT_EQ(x, size.first / 2);
		EXPECT_EQ(y, size.second / 2);
	}
	// Back to the reference size, so that the rectangle below is read without scaling.
	System().SetScreenSize(640, 480);

	CSpewCapture spew;
	int r, g, b, a;
	EXPECT_FALSE(ReadColorQuad(keys, "three", r, g, b, a));
	EXPECT_EQ(spew.Text(), "Couldn't scan four color values from 10 20 30\n");
	// A failed read still stores the numbers it found: 10, 20 and 30 are kept and the missing
	// alpha becomes 255.
	EXPECT_EQ((std::vector<int>{r, g, b, a}), (std::vector<int>{10, 20, 30, 255}));
	Color colour;
	EXPECT_TRUE(ReadColorQuad(keys, "colour", colour));
	EXPECT_EQ(colour, Color(1, 2, 3, 4));
	// A key that does not exist is no error: the read succeeds, and the colour left from the
	// previous call is overwritten.
	EXPECT_TRUE(ReadColorQuad(keys, "missing", colour)); // the default white
	EXPECT_EQ(colour, Color(255, 255, 255, 255));
	EXPECT_FALSE(ReadColorQuad(keys, "empty", r, g, b, a));

	spew.Clear();
	int x, y, wide, tall;
	EXPECT_TRUE(ReadScreenRect(keys, "rect", x, y, wide, tall));
	EXPECT_EQ((std::vector<int>{x, y, wide, tall}), (std::vector<int>{64, 48, 320, 240}));
	EXPECT_FALSE(ReadScreenRect(keys, "word", x, y, wide, tall));
	// A rectangle that cannot be read is zeroed, so the 64, 48, 320, 240 of the previous call does
	// not linger.
	EXPECT_EQ((std::vector<int>{x, y, wide, tall}), (std::vector<int>{0, 0, 0, 0}));
	ReadScreenCoord(keys, "word", x, y);
	EXPECT_EQ(spew.Text(), "Couldn't scan rectangle values from left\nCouldn't scan 2d coordinate values from left\n");
	keys->Destroy();
}
