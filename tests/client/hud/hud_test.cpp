// The HUD manager and the element base: creation order by depth, the hide
// rules, lookups by name, resets, the element pass, the layout check and
// the train and Geiger elements fed by the "Train" and "Geiger" messages.
#include "client/hud/hud.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "allocationcounter.h"
#include "client/core/clientmode.h"
#include "client/core/engineinterfaces.h"
#include "client/hud/hudelement.h"
#include "client/hud/hudgeiger.h"
#include "client/hud/hudtrain.h"
#include "client/input/input.h"
#include "client/player/baseplayer.h"
#include "fakeengineclient.h"
#include "game_shared/core/usermessages.h"
#include "hud/animatedmode.h"
#include "client/menus/baseviewport.h"
#include "host/core/gameeventmanager.h"
#include "panels/animationcontroller.h"
#include "panels/editablepanel.h"
#include "panels/paneltesthost.h"
#include "spewcapture.h"
#include "tier1/appsystems.h"
#include "tier1/bitbuf.h"
#include "tier1/convar.h"

extern ConVar hidehud;

namespace
{
// An element with a panel part, as every HUD element of the game.
class CTestHudElement : public CHudElement, public vgui::Panel
{
public:
	CTestHudElement(const char *elementName, const char *panelName, vgui::Panel *viewport)
		: CHudElement(elementName), vgui::Panel(viewport, panelName)
	{
	}
	void ResetElement() override
	{
		++m_Resets;
		if (m_pAnimator)
			m_pAnimator->PlaySequence("OnReset");
	}
	vgui::AnimationController *m_pAnimator = nullptr;
	void ProcessInputHook() override { ++m_InputHooks; }
	int m_Resets = 0;
	int m_InputHooks = 0;
};

// An element without a panel part.
class CPlainElement : public CHudElement
{
public:
	using CHudElement::CHudElement;
};


class HudTest : public PanelTestHost
{
protected:
	void SetUp() override
	{
		PanelTestHost::SetUp();
		m_pEngineBefore = engine;
		engine = &m_Engine;
		m_pViewport = new vgui::EditablePanel(Root(), "viewport");
	}
	void TearDown() override
	{
		for (CHudElement *element : m_Elements)
			delete element;
		if (m_pPlayer)
		{
			C_BaseEntity::SetLocalPlayerEntity(nullptr);
			m_pPlayer->ReleaseObject();
		}
		hidehud.SetStringValue("0");
		gHUD.m_flMouseSensitivity = 0.0f;
		gHUD.m_flMouseSensitivityFactor = 0.0f;
		gHUD.m_flFOVSensitivityAdjust = 1.0f;
		engine = m_pEngineBefore;
		PanelTestHost::TearDown();
	}
	CTestHudElement *Element(const char *elementName, const char *panelName, int hideBits = 0)
	{
		auto *element = new CTestHudElement(elementName, panelName, m_pViewport);
		element->SetHideFlags(hideBits);
		gHUD.AppendElement(element);
		m_Elements.push_back(element);
		return element;
	}
	C_BasePlayer *LocalPlayer()
	{
		m_pPlayer = new C_BasePlayer;
		m_pPlayer->InitNetworkedEntity(1, 1);
		m_pPlayer->m_iHealth = 100;
		m_pPlayer->m_Local.m_bWearingSuit = true;
		C_BaseEntity::SetLocalPlayerEntity(m_pPlayer);
		return m_pPlayer;
	}

	CFakeEngineClient m_Engine;
	IEngineClient *m_pEngineBefore = nullptr;
	vgui::EditablePanel *m_pViewport = nullptr;
	C_BasePlayer *m_pPlayer = nullptr;
	std::vector<CHudElement *> m_Elements;
};

TEST(HudElementRegistrationTest, EqualDepthsAreCreatedInReverseOrderAfterDeeperOnes)
{
	HudElementRegistration first(nullptr, 50, true), deep(nullptr, 62, true), second(nullptr, 50, true);
	HudElementRegistration *head = nullptr;
	HudElementRegistration::Insert(head, &first);
	HudElementRegistration::Insert(head, &deep);
	HudElementRegistration::Insert(head, &second);
	std::vector<HudElementRegistration *> order;
	for (HudElementRegistration *record = head; record; record = record->Next())
		order.push_back(record);
	EXPECT_EQ(order, (std::vector<HudElementRegistration *>{&deep, &second, &first}));

	HudElementRegistration shallow(nullptr, 10, true), deepest(nullptr, 99, true);
	HudElementRegistration::Insert(head, &shallow);
	HudElementRegistration::Insert(head, &deepest);
	EXPECT_EQ(head, &deepest) << "a deeper record registered last still heads the list";
	HudElementRegistration *last = head;
	while (last->Next())
		last = last->Next();
	EXPECT_EQ(last, &shallow);
}

// An element's memory comes from the engine allocator and is zero before its
// constructor runs; when the allocator fails, every registered factory
// answers null (the HUD skips it) instead of constructing into nothing.
TEST(HudElementRegistrationTest, ElementsTakeZeroFilledEngineMemoryAndAFailedAllocationGivesNull)
{
	CAllocationCounter allocator;
	allocator.m_nFillByte = 0xAB;
	for (bool nothrow : {false, true})
	{
		void *block = nothrow ? CHudElement::operator new(96, std::nothrow) : CHudElement::operator new(96);
		ASSERT_NE(block, nullptr);
		const unsigned char *bytes = static_cast<const unsigned char *>(block);
		EXPECT_TRUE(std::all_of(bytes, bytes + 96, [](unsigned char b) { return b == 0; })) << nothrow;
		CHudElement::operator delete(block);
	}

	allocator.m_bFail = true;
	int factories = 0;
	for (HudElementRegistration *record = HudElementRegistration::Head(); record; record = record->Next())
	{
		ASSERT_NE(record->FactoryOf(), nullptr);
		EXPECT_EQ(record->FactoryOf()(), nullptr) << "factory " << factories;
		++factories;
	}
	EXPECT_GT(factories, 0);
}

TEST_F(HudTest, HideRules)
{
	CTestHudElement *plain = Element("CHudPlain", "HudPlain", 0);
	EXPECT_TRUE(plain->WantsToDraw() == false) << "no local player hides everything";
	C_BasePlayer *player = LocalPlayer();
	struct Case
	{
		int hidehud, playerMask, health;
		bool suit;
		int elementBits;
		bool hidden;
	};
	const Case cases[] = {
		{0, 0, 100, true, 0, false},
		{4, 0, 100, true, 0, true},
		{0, 4, 100, true, 0, true},
		{0, 8, 100, true, 0, false},
		{0, 8, 100, true, 8, true},
		{2, 8, 100, true, 8, false}, // "hidehud" replaces the player's mask
		{0, 0, 0, true, 0x10, true},
		{0, 0, 1, true, 0x10, false},
		{0, 0, 100, false, 0x20, true},
		{0, 0, 100, false, 0x40, false},
	};
	for (const Case &c : cases)
	{
		hidehud.SetIntValue(c.hidehud);
		player->m_Local.m_iHideHUD = c.playerMask;
		player->m_iHealth = c.health;
		player->m_Local.m_bWearingSuit = c.suit;
		EXPECT_EQ(gHUD.IsHudHidden(c.elementBits), c.hidden)
			<< c.hidehud << " " << c.playerMask << " " << c.health << " " << c.suit << " " << c.elementBits;
	}
}

TEST_F(HudTest, TheElementPassShowsHidesAndHooks)
{
	LocalPlayer();
	CTestHudElement *shown = Element("CHudShown", "HudShown", 0);
	CTestHudElement *hidden = Element("CHudHidden", "HudHidden", 0x8);
	m_pPlayer->m_Local.m_iHideHUD = 0x8;
	gHUD.UpdateElementVisibility();
	EXPECT_TRUE(shown->IsActiveElement());
	EXPECT_TRUE(shown->IsVisibleState());
	EXPECT_FALSE(hidden->IsActiveElement());
	EXPECT_FALSE(hidden->IsVisibleState());
	EXPECT_EQ(shown->m_InputHooks, 1);
	EXPECT_EQ(hidden->m_InputHooks, 0);
	hidehud.SetIntValue(4);
	gHUD.UpdateElementVisibility();
	EXPECT_FALSE(shown->IsVisibleState()) << "\"hidehud\" 4 hides every element";

	// The client mode's HUD input step runs the pass once a frame; the
	// button bits are taken from the input only while input is active.
	hidehud.SetIntValue(0);
	CAnimatedMode mode(nullptr);
	gHUD.m_iKeyBits = 0x7;
	mode.ProcessHudInput(false);
	EXPECT_TRUE(shown->IsVisibleState());
	EXPECT_EQ(shown->m_InputHooks, 2);
	EXPECT_EQ(gHUD.m_iKeyBits, 0x7);
	m_pPlayer->m_Local.m_iHideHUD = 0;
	mode.ProcessHudInput(true);
	EXPECT_TRUE(hidden->IsVisibleState());
	EXPECT_EQ(gHUD.m_iKeyBits, input->ComputeButtonBits(0));
}

TEST_F(HudTest, FindsByNameAndResets)
{
	CTestHudElement *first = Element("CHudChat", "HudChat");
	Element("CHudChat", "HudChat2");
	EXPECT_EQ(gHUD.FindHudElement("chudchat"), first);
	CSpewCapture spew;
	EXPECT_EQ(gHUD.FindHudElement("CHudNothing"), nullptr);
	EXPECT_EQ(spew.Text(), "Could not find Hud Element: CHudNothing\n");

	gHUD.m_flMouseSensitivity = 2.0f;
	gHUD.m_flMouseSensitivityFactor = 3.0f;
	gHUD.m_flFOVSensitivityAdjust = 0.5f;
	gHUD.HandleRestore();
	EXPECT_EQ(gHUD.m_flMouseSensitivity, 0.0f);
	EXPECT_EQ(gHUD.m_flMouseSensitivityFactor, 0.0f);
	EXPECT_EQ(gHUD.m_flFOVSensitivityAdjust, 0.5f);
	EXPECT_EQ(first->m_Resets, 1);
}

TEST_F(HudTest, ElementsLeaveTheListWhenDestroyed)
{
	const int before = gHUD.ElementCount();
	CPlainElement outside("CHudOutside");
	CTestHudElement *inside = Element("CHudInside", "HudInside");
	EXPECT_EQ(gHUD.ElementCount(), before + 1);
	m_Elements.clear();
	delete inside;
	EXPECT_EQ(gHUD.ElementCount(), before);
	gHUD.DropElement(&outside); // absent: nothing happens
	EXPECT_EQ(gHUD.ElementCount(), before);
}

TEST_F(HudTest, ADestroyedElementEndsItsGameEventSubscriptions)
{
	CGameEventManager events(nullptr);
	ASSERT_EQ(events.LoadEventsFromBuffer("events.res", R"("e" { "round_start" { } })"), 1);
	IGameEventManager *before = gameeventmanager;
	gameeventmanager = &events;
	auto *element = new CPlainElement("CHudListening");
	ASSERT_TRUE(events.AddListener(element, "round_start", false));
	delete element;
	EXPECT_FALSE(events.FindListener(element, "round_start"));
	// Fired, the event calls no freed element (a use after free under the
	// sanitizers).
	events.FireEventClientSide(events.CreateEvent("round_start"));
	gameeventmanager = before;
}

TEST_F(HudTest, TheLayoutCheckNamesMissingBlocksAndOrphans)
{
	IFileSystem *before = g_pFullFileSystem;
	g_pFullFileSystem = &m_FileSystem;
	m_FileSystem.AddFile("scripts/HudLayout.res", R"("scripts/HudLayout.res" { "HudX" { "xpos" "1" } })");
	Element("CHudX", "HudX");
	Element("CHudY", "HudY");
	auto *orphan = new CTestHudElement("CHudZ", "HudZ", nullptr);
	gHUD.AppendElement(orphan);
	m_Elements.push_back(orphan);
	CPlainElement *plain = new CPlainElement("CHudPlain");
	gHUD.AppendElement(plain);
	m_Elements.push_back(plain);
	CSpewCapture spew;
	// The layout check runs on the elements already in the list and on those
	// of the element classes this program registers (the game's status
	// element, the chat and the weapon selection, the close captions, the
	// crosshair and scope, the menu, the vehicle HUD, the read-outs, the
	// damage indicator, the squad and target read-outs, the voice
	// indicators, the death notices, the game message, the HUD messages,
	// the hint, the pickup history, the train indicator, the prediction dump,
	// the commentary panel, the Geiger counter and the animation info
	// panel), which are created behind them.
	const int count = gHUD.ElementCount();
	gHUD.InitHud();
	ASSERT_EQ(gHUD.ElementCount(), count + 27);
	std::vector<std::string> registered;
	for (int i = count; i < count + 27; ++i)
	{
		registered.push_back(gHUD.ElementAt(i)->ElementName());
		m_Elements.push_back(gHUD.ElementAt(i));
	}
	// Created in the order of the fixed registration (deeper first, equal
	// depths in the reverse order of registration), not the linker's.
	EXPECT_EQ(registered,
		(std::vector<std::string>{"CHudStarInfo", "CHudGame", "CHudScope", "CHudWeaponSelection", "CZHudWeapon",
			"CZyrHudTargetID", "CZHudRangeFinder", "CHudGameMessage", "CHudDeathNotice", "CHudCrosshair", "CHudChat",
			"CZHudRoundTimer", "CZHudHealthSection", "CHudDamageIndicator", "CHudTrain", "CHudMessage", "CHudMenu",
			"CHudVoiceStatus", "CHudVoiceSelfStatus", "CHudVehicle", "CPDumpPanel", "CHudHintDisplay",
			"CHudCloseCaption", "CHudAnimationInfo", "CHudHistoryResource", "CHudGeiger", "CHudCommentary"}));
	const std::string text = spew.Text();
	EXPECT_EQ(text.find("Hud element 'CHudX' doesn't have"), std::string::npos);
	EXPECT_NE(text.find("Hud element 'CHudY' doesn't have an entry 'HudY' in scripts/HudLayout.res\n"),
		std::string::npos);
	EXPECT_NE(text.find("Hud element 'CHudZ'/'HudZ' doesn't have a parent\n"), std::string::npos);
	EXPECT_NE(text.find("Non-vgui hud element CHudPlain\n"), std::string::npos);
	g_pFullFileSystem = before;
}

TEST_F(HudTest, AResetDropsTheViewportsAnimationsAndFinishesWhatTheResetsStart)
{
	CAnimatedViewport viewport;
	CAnimatedMode mode(&viewport);
	IClientMode *modeBefore = ActiveClientMode;
	ActiveClientMode = &mode;
	vgui::AnimationController *animator = new vgui::AnimationController(m_pViewport);
	viewport.m_pController = animator;
	const char *script = "event Before { animate HudChat xpos 50 Linear 0 10 runevent Later 5 }"
						 "event OnReset { animate HudChat ypos 30 Linear 1 10 }";
	ASSERT_TRUE(animator->ParseScriptText(script, static_cast<int>(strlen(script))));
	CTestHudElement *element = Element("CHudChat", "HudChat");
	element->m_pAnimator = animator;
	animator->PlaySequence("Before");
	gHUD.ResetElements();
	int x, y;
	element->GetPlace(x, y);
	EXPECT_EQ(x, 0);
	EXPECT_EQ(y, 30);
	EXPECT_EQ(animator->RunningAnimationCount(), 0);
	EXPECT_EQ(animator->PendingCommandCount(), 0);

	// "testhudanim" with one name plays it on the same controller.
	m_Engine.m_Args = {"testhudanim", "Before"};
	for (ConCommandBase *walk = ConCommandBase::GetRegistrationListHead(); walk; walk = walk->GetNext())
	{
		if (strcmp(walk->GetCommandName(), "testhudanim") == 0)
			static_cast<ConCommand *>(walk)->Run();
	}
	EXPECT_EQ(animator->RunningAnimationCount(), 1);
	ActiveClientMode = modeBefore;
}

TEST_F(HudTest, TestHudAnimWithoutOneNamePrintsItsUsage)
{
	ConCommandBase *command = nullptr;
	for (ConCommandBase *walk = ConCommandBase::GetRegistrationListHead(); walk; walk = walk->GetNext())
	{
		if (strcmp(walk->GetCommandName(), "testhudanim") == 0)
			command = walk;
	}
	ASSERT_NE(command, nullptr);
	for (const std::vector<std::string> &args :
		{std::vector<std::string>{"testhudanim"}, std::vector<std::string>{"testhudanim", "a", "b"}})
	{
		m_Engine.m_Args = args;
		CSpewCapture spew;
		static_cast<ConCommand *>(command)->Run();
		EXPECT_EQ(spew.Text(), "Usage:\n   testhudanim <anim name>\n");
	}
}
} // namespace

namespace
{
// Dispatches a one-byte user message to whatever hooked it.
void SendByteMessage(const char *name, int value)
{
	uint8 data[8];
	CBitWriter writer(data, sizeof(data));
	writer.WriteByte(value);
	CBitReader reader(data, 1);
	const int type = g_pUserMessageRegistry->FindUserMessageIndex(name);
	ASSERT_GE(type, 0) << name;
	g_pUserMessageRegistry->DispatchUserMessage(type, reader);
}
} // namespace

TEST_F(HudTest, TheTrainMessageSetsThePositionAndZeroMeansNothingToDraw)
{
	auto sendTrain = [](int position) { SendByteMessage("Train", position); };
	sendTrain(3); // before the element exists: read by nobody
	LocalPlayer();
	auto *train = new CHudTrain("CHudTrain");
	gHUD.AppendElement(train);
	m_Elements.push_back(train);
	train->InitElement();
	EXPECT_EQ(train->TrainPosition(), 0);
	EXPECT_FALSE(train->WantsToDraw());
	sendTrain(2);
	EXPECT_EQ(train->TrainPosition(), 2);
	EXPECT_TRUE(train->WantsToDraw());
	m_pPlayer->m_Local.m_iHideHUD = 0x40;
	EXPECT_FALSE(train->WantsToDraw()) << "hidden with hide bit 0x40";
	m_pPlayer->m_Local.m_iHideHUD = 0;
	sendTrain(0);
	EXPECT_EQ(train->TrainPosition(), 0);
	EXPECT_FALSE(train->WantsToDraw());
}

TEST_F(HudTest, TheGeigerRangeIsFourTimesTheByteAndDrawsOnlyBelow1000)
{
	auto sendGeiger = [](int value) { SendByteMessage("Geiger", value); };
	LocalPlayer();
	auto *geiger = new CHudGeiger("CHudGeiger");
	gHUD.AppendElement(geiger);
	m_Elements.push_back(geiger);
	geiger->InitElement();
	const struct
	{
		int byte, range;
		bool draws;
	} cases[] = {{0, 0, false}, {1, 4, true}, {249, 996, true}, {250, 1000, false}, {255, 1020, false}};
	for (const auto &c : cases)
	{
		sendGeiger(c.byte);
		EXPECT_EQ(geiger->GeigerRange(), c.range) << c.byte;
		EXPECT_EQ(geiger->WantsToDraw(), c.draws) << c.byte;
	}
	sendGeiger(10);
	m_pPlayer->m_Local.m_iHideHUD = 0x8;
	EXPECT_FALSE(geiger->WantsToDraw()) << "hidden with hide bit 0x8";
	geiger->InitForVideoMode();
	EXPECT_EQ(geiger->GeigerRange(), 0);
}
