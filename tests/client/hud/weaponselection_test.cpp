// The weapon selection: the bucket and order queries over the local
// player's inventory, the number keys and stepping, confirmation by the
// attack buttons, the fast switch and the key filter.
#include "client/hud/hudweaponselection.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "../animation/animationfixture.h"
#include "client/core/engineinterfaces.h"
#include "client/hud/hud.h"
#include "client/hud/hudmenu.h"
#include "client/input/input.h"
#include "client/player/basecombatweapon.h"
#include "client/player/baseplayer.h"
#include "fakeengineclient.h"
#include "panels/animationcontroller.h"
#include "panels/paneltesthost.h"
#include "testpaths.h"
#include "tier1/convar.h"

namespace
{
// A weapon at a fixed (bucket, position) that may refuse selection.
class CSlotWeapon : public C_BaseCombatWeapon
{
public:
	int GetBucket() const override { return m_nBucket; }
	int GetBucketPosition() const override { return m_nPosition; }
	bool IsSelectable() override { return m_bSelectable; }
	bool IsShownInSelection() override { return m_bShown; }
	int m_nBucket = 0;
	int m_nPosition = 0;
	bool m_bSelectable = true;
	bool m_bShown = true;
};

// Input that keeps the weapon written into the next command and the
// buttons marked for clearing.
class CSelectionInput final : public CInput
{
public:
	void SelectWeaponForCommand(C_BaseEntity *weapon) override { m_Selected.push_back(weapon); }
	void MarkButtonsForClearing(int bits) override { m_Cleared.push_back(bits); }
	std::vector<C_BaseEntity *> m_Selected;
	std::vector<int> m_Cleared;
};

void RunCommand(const char *name)
{
	ConCommandBase *command = ConVar_FindCommandBase(name);
	ASSERT_NE(command, nullptr) << name;
	static_cast<ConCommand *>(command)->Run();
}
} // namespace

class WeaponSelectionTest : public ClientAnimationTest
{
protected:
	void SetUp() override
	{
		ClientAnimationTest::SetUp();
		m_pEngineBefore = engine;
		engine = &m_Engine;
		m_pInputBefore = input;
		input = &m_Input;
		m_nFastSwitchBefore = FastSwitch().GetInt();
		gHUD.AppendElement(&m_Selection);
		m_pPlayer = Make<C_BasePlayer>("models/player.mdl");
		C_BaseEntity::SetLocalPlayerEntity(m_pPlayer);
		// Alive and suited: the HUD shows the selection.
		m_pPlayer->m_iHealth = 100;
		m_pPlayer->m_Local.m_bWearingSuit = true;
	}
	void TearDown() override
	{
		FastSwitch().SetIntValue(m_nFastSwitchBefore);
		gHUD.DropElement(&m_Selection);
		C_BaseEntity::SetLocalPlayerEntity(nullptr);
		input = m_pInputBefore;
		engine = m_pEngineBefore;
		ClientAnimationTest::TearDown();
	}
	static ConVar &FastSwitch() { return *static_cast<ConVar *>(ConVar_FindCommandBase("hud_fastswitch")); }

	// A weapon at (bucket, position) in the given inventory slot.
	CSlotWeapon *Carry(int slot, int bucket, int position)
	{
		CSlotWeapon *weapon = Make<CSlotWeapon>("models/weapons/v_mpn.mdl");
		weapon->m_nBucket = bucket;
		weapon->m_nPosition = position;
		m_pPlayer->m_hMyWeapons[slot] = weapon;
		return weapon;
	}

	CFakeEngineClient m_Engine;
	CSelectionInput m_Input;
	CHudWeaponSelection m_Selection{"CHudWeaponSelection"};
	C_BasePlayer *m_pPlayer = nullptr;
	IEngineClient *m_pEngineBefore = nullptr;
	CInput *m_pInputBefore = nullptr;
	int m_nFastSwitchBefore = 0;
};

// Equal keys: the bucket's own walk takes the later inventory slot, the
// walk through every weapon the earlier; the open column (WeaponAtPosition)
// shows the earlier.
TEST_F(WeaponSelectionTest, EqualKeysSplitBetweenTheBucketWalkAndTheOrderWalk)
{
	CSlotWeapon *early = Carry(2, 1, 3);
	CSlotWeapon *late = Carry(7, 1, 3);
	CSlotWeapon *other = Carry(4, 2, 0);
	EXPECT_EQ(m_Selection.NextSelectableFrom(1, 0), late);
	EXPECT_EQ(m_Selection.LowestInBucket(1), late);
	EXPECT_EQ(m_Selection.NextInOrder(0, 19), early);
	EXPECT_EQ(m_Selection.PreviousInOrder(2, 0), early);
	EXPECT_EQ(m_Selection.WeaponAtPosition(1, 3), early);
	EXPECT_EQ(m_Selection.NextInOrder(1, 3), other);
	EXPECT_EQ(m_Selection.NextSelectableFrom(1, 4), nullptr);
	EXPECT_EQ(m_Selection.NextSelectableFrom(1, 20), nullptr);
	EXPECT_EQ(m_Selection.NextSelectableFrom(6, 0), nullptr);
	// Unselectable weapons are skipped by the walks; LowestInBucket asks
	// only whether a weapon is shown.
	late->m_bSelectable = false;
	late->m_bShown = true;
	EXPECT_EQ(m_Selection.NextSelectableFrom(1, 0), early);
	EXPECT_EQ(m_Selection.LowestInBucket(1), late);
	// hud_fastswitch 2 asks IsShownInSelection instead.
	FastSwitch().SetIntValue(2);
	EXPECT_EQ(m_Selection.NextSelectableFrom(1, 0), late);
}

// Stepping wraps both ways; the menu opens on the first step.
TEST_F(WeaponSelectionTest, SteppingWalksEveryWeaponAndWrapsBothWays)
{
	CSlotWeapon *a = Carry(0, 0, 0);
	CSlotWeapon *b = Carry(1, 1, 0);
	CSlotWeapon *c = Carry(2, 4, 2);
	m_pPlayer->m_hActiveWeapon = b;
	m_Selection.StepForward();
	EXPECT_TRUE(m_Selection.IsMenuShown());
	EXPECT_EQ(m_Selection.HighlightedWeapon(), c);
	m_Selection.StepForward();
	EXPECT_EQ(m_Selection.HighlightedWeapon(), a) << "wraps to the first";
	m_Selection.StepBackward();
	EXPECT_EQ(m_Selection.HighlightedWeapon(), c) << "wraps to the last";
	m_Selection.StepBackward();
	EXPECT_EQ(m_Selection.HighlightedWeapon(), b);
}

// Number keys open a bucket, walk down it and wrap to its top; an empty
// bucket highlights nothing; slot 8 and above are ignored.
TEST_F(WeaponSelectionTest, ANumberKeyWalksDownItsBucketAndWraps)
{
	CSlotWeapon *first = Carry(0, 1, 0);
	CSlotWeapon *second = Carry(1, 1, 5);
	m_Selection.HandleSlotKey(2);
	EXPECT_TRUE(m_Selection.IsMenuShown());
	EXPECT_EQ(m_Selection.HighlightedWeapon(), first);
	m_Selection.HandleSlotKey(2);
	EXPECT_EQ(m_Selection.HighlightedWeapon(), second);
	m_Selection.HandleSlotKey(2);
	EXPECT_EQ(m_Selection.HighlightedWeapon(), first);
	for (int slot : {4, 0, 8, 10})
	{
		m_Selection.HandleSlotKey(slot);
		EXPECT_EQ(m_Selection.HighlightedWeapon(), first) << slot;
	}
	// An observer picks nothing.
	m_Selection.CloseSelectionMenu();
	m_pPlayer->m_iObserverMode = 4;
	m_Selection.HandleSlotKey(2);
	EXPECT_FALSE(m_Selection.IsMenuShown());
}

// The attack buttons confirm: the weapon goes into the next command and the
// buttons are taken from the HUD, except with hud_fastswitch 2. An
// unselectable weapon is refused and the menu stays.
TEST_F(WeaponSelectionTest, AttackConfirmsAndFastSwitchTwoLetsTheAttackThrough)
{
	CSlotWeapon *weapon = Carry(0, 2, 0);
	struct Case
	{
		int fastSwitch;
		bool selectable;
		int bitsLeft;
		size_t selected;
		std::vector<std::string> commands;
	} cases[] = {
		{0, true, 0, 1, {"cancelselect\n"}},
		{2, true, 0x801, 1, {"cancelselect\n"}},
		{0, false, 0, 0, {}},
	};
	for (const Case &c : cases)
	{
		m_Input.m_Selected.clear();
		m_Input.m_Cleared.clear();
		m_Engine.m_ClientCommands.clear();
		FastSwitch().SetIntValue(c.fastSwitch);
		weapon->m_bSelectable = c.selectable;
		weapon->m_bShown = true;
		m_Selection.SetHighlightedWeapon(weapon);
		m_Selection.ShowSelectionMenu();
		gHUD.m_iKeyBits = 0x801;
		m_Selection.ProcessInputHook();
		EXPECT_EQ(gHUD.m_iKeyBits, c.bitsLeft) << c.fastSwitch;
		ASSERT_EQ(m_Input.m_Selected.size(), c.selected) << c.fastSwitch;
		if (c.selected)
		{
			EXPECT_EQ(m_Input.m_Selected[0], weapon);
		}
		const std::vector<int> cleared = c.fastSwitch == 2 ? std::vector<int>{} : std::vector<int>{1, 0x800};
		EXPECT_EQ(m_Input.m_Cleared, cleared);
		EXPECT_EQ(m_Engine.m_ClientCommands, c.commands);
		EXPECT_EQ(m_Selection.HighlightedWeapon() == nullptr, c.selectable);
	}
	gHUD.m_iKeyBits = 0;
	// With nothing highlighted a confirmation only cancels.
	m_Selection.SetHighlightedWeapon(nullptr);
	m_Engine.m_ClientCommands.clear();
	m_Selection.ConfirmSelection();
	EXPECT_EQ(m_Engine.m_ClientCommands, std::vector<std::string>{"cancelselect\n"});
}

// The fast switch writes the next weapon of the bucket straight into the
// command; a bucket holding only the active weapon does nothing.
TEST_F(WeaponSelectionTest, FastSwitchSelectsTheNextWeaponInTheBucketAtOnce)
{
	CSlotWeapon *pistol = Carry(0, 1, 0);
	CSlotWeapon *magnum = Carry(1, 1, 1);
	CSlotWeapon *rifle = Carry(2, 2, 0);
	FastSwitch().SetIntValue(1);
	m_pPlayer->m_hActiveWeapon = pistol;
	m_Selection.HandleSlotKey(2);
	EXPECT_EQ(m_Input.m_Selected, std::vector<C_BaseEntity *>{magnum});
	EXPECT_FALSE(m_Selection.IsMenuShown());
	m_pPlayer->m_hActiveWeapon = magnum;
	m_Selection.HandleSlotKey(2);
	EXPECT_EQ(m_Input.m_Selected.back(), pistol) << "wraps to the bucket's top";
	m_pPlayer->m_hActiveWeapon = rifle;
	m_Input.m_Selected.clear();
	m_Selection.HandleSlotKey(3);
	EXPECT_TRUE(m_Input.m_Selected.empty());
	// "invnext" confirms at once with the fast switch.
	m_pPlayer->m_hActiveWeapon = pistol;
	RunCommand("invnext");
	EXPECT_EQ(m_Input.m_Selected, std::vector<C_BaseEntity *>{magnum});
}

// "cancelselect" keys are consumed while the menu is shown and close it;
// other keys pass. A frozen player's selection is blocked and closed.
TEST_F(WeaponSelectionTest, TheCancelKeyClosesTheMenuAndABlockedPlayerShowsNone)
{
	CSlotWeapon *weapon = Carry(0, 0, 0);
	EXPECT_EQ(m_Selection.FilterKey(1, 27, "CancelSelect"), 1) << "closed menu: passed";
	m_Selection.SetHighlightedWeapon(weapon);
	m_Selection.ShowSelectionMenu();
	EXPECT_TRUE(m_Selection.WantsToDraw());
	EXPECT_EQ(m_Selection.FilterKey(1, 27, "+attack"), 1);
	EXPECT_EQ(m_Selection.FilterKey(1, 27, "CancelSelect"), 0);
	EXPECT_FALSE(m_Selection.IsMenuShown());
	m_Selection.ShowSelectionMenu();
	m_pPlayer->m_fFlags |= 0x20;
	EXPECT_FALSE(m_Selection.WantsToDraw());
	EXPECT_FALSE(m_Selection.IsMenuShown());
	m_pPlayer->m_fFlags &= ~0x20;
}

// The menu fades 5 s after the last activity and closes at 6.5 s; an
// activity during the fade brings it back.
TEST_F(WeaponSelectionTest, TheMenuFadesAfterFiveSecondsAndClosesAfterSixAndAHalf)
{
	m_Selection.ShowSelectionMenu();
	m_Selection.MarkActivity();
	const float start = gpGlobals->m_flRealTime;
	const struct
	{
		float at;
		bool fading, shown;
		bool touch;
	} steps[] = {{4.9f, false, true, false}, {5.1f, true, true, false}, {5.2f, false, true, true},
		{10.3f, true, true, false}, {11.8f, false, false, false}};
	for (const auto &step : steps)
	{
		gpGlobals->m_flRealTime = start + step.at;
		if (step.touch)
			m_Selection.MarkActivity();
		m_Selection.ThinkSelection();
		EXPECT_EQ(m_Selection.IsFading(), step.fading) << step.at;
		EXPECT_EQ(m_Selection.IsMenuShown(), step.shown) << step.at;
	}
}

// While a choice menu takes input the number keys choose its items and the
// selection is blocked.
class WeaponSelectionMenuTest : public PanelTestHost
{
protected:
	void SetUp() override
	{
		PanelTestHost::SetUp();
		m_pEngineBefore = engine;
		engine = &m_Engine;
		m_pGlobalsBefore = gpGlobals;
		gpGlobals = &m_Globals;
		m_Player.InitNetworkedEntity(1, 1);
		m_Player.m_iHealth = 100;
		m_Player.m_Local.m_bWearingSuit = true;
		C_BaseEntity::SetLocalPlayerEntity(&m_Player);
		m_Weapon.InitNetworkedEntity(3, 1);
		m_Weapon.m_nBucket = 1;
		m_Player.m_hMyWeapons[0] = &m_Weapon;
		gHUD.AppendElement(&m_Selection);
	}
	void TearDown() override
	{
		gHUD.DropElement(&m_Selection);
		C_BaseEntity::SetLocalPlayerEntity(nullptr);
		gpGlobals = m_pGlobalsBefore;
		engine = m_pEngineBefore;
		PanelTestHost::TearDown();
	}

	CFakeEngineClient m_Engine;
	CEngineGlobals m_Globals;
	C_BasePlayer m_Player;
	CSlotWeapon m_Weapon;
	CHudWeaponSelection m_Selection{"CHudWeaponSelection"};
	IEngineClient *m_pEngineBefore = nullptr;
	CEngineGlobals *m_pGlobalsBefore = nullptr;
};

TEST_F(WeaponSelectionMenuTest, AnOpenChoiceMenuTakesTheNumberKeys)
{
	CHudMenu *menu = new CHudMenu("CHudMenu");
	menu->AttachToParent(Root());
	gHUD.AppendElement(menu);
	menu->OpenWithText("->1. Go\n->2. Stay", 0x0003);
	EXPECT_TRUE(m_Selection.IsSelectionBlocked());
	m_Selection.HandleSlotKey(2);
	EXPECT_EQ(m_Engine.m_ClientCommands, std::vector<std::string>{"menuselect 2\n"});
	EXPECT_FALSE(m_Selection.IsMenuShown());
	gHUD.DropElement(menu);
	// Without the menu the key opens the bucket.
	m_Selection.HandleSlotKey(2);
	EXPECT_TRUE(m_Selection.IsMenuShown());
	EXPECT_EQ(m_Selection.HighlightedWeapon(), &m_Weapon);
}

// The game's HUD animation script reads whole and defines every sequence
// the selection and the HUD menu play.
TEST_F(WeaponSelectionMenuTest, TheGamesAnimationScriptDefinesTheSequencesTheyPlay)
{
	std::ifstream file(ZYR_SOURCE_DIR "/game/scripts/HudAnimations.txt");
	const std::string text((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
	ASSERT_FALSE(text.empty());
	auto *animator = new vgui::AnimationController(Root());
	ASSERT_TRUE(animator->ParseScriptText(text.c_str(), static_cast<int>(text.size())));
	EXPECT_EQ(animator->EventCount(), 7);
	for (const char *name : {"OpenWeaponSelectionMenu", "CloseWeaponSelectionMenu", "FadeOutWeaponSelectionMenu",
			 "MenuOpen", "MenuPulse", "MenuClose", "LevelInit"})
		EXPECT_TRUE(animator->PlaySequence(name)) << name;
	EXPECT_FALSE(animator->PlaySequence("NoSuchSequence"));
}
