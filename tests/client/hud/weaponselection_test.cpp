// The weapon selection: the bucket and order queries over the local
// player's inventory, the number keys and stepping, confirmation by the
// attack buttons, the fast switch and the key filter.
#include "client/hud/hudweaponselection.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <list>
#include <sstream>
#include <string>
#include <vector>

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
#include "tier1/strtools.h"
#include "client/hud/hudtexture.h"
#include "game_shared/player/weaponinfo.h"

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

class WeaponSelectionTest : public PanelTestHost
{
protected:
	void SetUp() override
	{
		PanelTestHost::SetUp();
		m_pEngineBefore = engine;
		engine = &m_Engine;
		m_pInputBefore = input;
		input = &m_Input;
		m_pGlobalsBefore = gpGlobals;
		m_Globals.m_flRealTime = 10.0f;
		gpGlobals = &m_Globals;
		m_nFastSwitchBefore = FastSwitch().GetInt();
		m_pPlayer = &m_Player;
		m_Player.InitNetworkedEntity(1, 1);
		// Alive and suited: the HUD shows the selection.
		m_Player.m_iHealth = 100;
		m_Player.m_Local.m_bWearingSuit = true;
		C_BaseEntity::SetLocalPlayerEntity(&m_Player);
		m_pSelection = new CHudWeaponSelection("CHudWeaponSelection");
		m_pSelection->AttachToParent(Root());
		gHUD.AppendElement(m_pSelection);
	}
	void TearDown() override
	{
		FastSwitch().SetIntValue(m_nFastSwitchBefore);
		gHUD.DropElement(m_pSelection);
		C_BaseEntity::SetLocalPlayerEntity(nullptr);
		gpGlobals = m_pGlobalsBefore;
		input = m_pInputBefore;
		engine = m_pEngineBefore;
		PanelTestHost::TearDown();
	}
	static ConVar &FastSwitch() { return *static_cast<ConVar *>(ConVar_FindCommandBase("hud_fastswitch")); }

	// A weapon at (bucket, position) in the given inventory slot.
	CSlotWeapon *Carry(int slot, int bucket, int position)
	{
		CSlotWeapon &weapon = m_Weapons.emplace_back();
		weapon.InitNetworkedEntity(10 + static_cast<int>(m_Weapons.size()), 1);
		weapon.m_nBucket = bucket;
		weapon.m_nPosition = position;
		m_Player.m_hMyWeapons[slot] = &weapon;
		return &weapon;
	}

	CFakeEngineClient m_Engine;
	CSelectionInput m_Input;
	CEngineGlobals m_Globals;
	C_BasePlayer m_Player;
	std::list<CSlotWeapon> m_Weapons;
	C_BasePlayer *m_pPlayer = nullptr;
	CHudWeaponSelection *m_pSelection = nullptr;
	IEngineClient *m_pEngineBefore = nullptr;
	CInput *m_pInputBefore = nullptr;
	CEngineGlobals *m_pGlobalsBefore = nullptr;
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
	EXPECT_EQ(m_pSelection->NextSelectableFrom(1, 0), late);
	EXPECT_EQ(m_pSelection->LowestInBucket(1), late);
	EXPECT_EQ(m_pSelection->NextInOrder(0, 19), early);
	EXPECT_EQ(m_pSelection->PreviousInOrder(2, 0), early);
	EXPECT_EQ(m_pSelection->WeaponAtPosition(1, 3), early);
	EXPECT_EQ(m_pSelection->NextInOrder(1, 3), other);
	EXPECT_EQ(m_pSelection->NextSelectableFrom(1, 4), nullptr);
	EXPECT_EQ(m_pSelection->NextSelectableFrom(1, 20), nullptr);
	EXPECT_EQ(m_pSelection->NextSelectableFrom(6, 0), nullptr);
	// Unselectable weapons are skipped by the walks; LowestInBucket asks
	// only whether a weapon is shown.
	late->m_bSelectable = false;
	late->m_bShown = true;
	EXPECT_EQ(m_pSelection->NextSelectableFrom(1, 0), early);
	EXPECT_EQ(m_pSelection->LowestInBucket(1), late);
	// hud_fastswitch 2 asks IsShownInSelection instead.
	FastSwitch().SetIntValue(2);
	EXPECT_EQ(m_pSelection->NextSelectableFrom(1, 0), late);
}

// Stepping wraps both ways; the menu opens on the first step.
TEST_F(WeaponSelectionTest, SteppingWalksEveryWeaponAndWrapsBothWays)
{
	CSlotWeapon *a = Carry(0, 0, 0);
	CSlotWeapon *b = Carry(1, 1, 0);
	CSlotWeapon *c = Carry(2, 4, 2);
	m_pPlayer->m_hActiveWeapon = b;
	m_pSelection->StepForward();
	EXPECT_TRUE(m_pSelection->IsMenuShown());
	EXPECT_EQ(m_pSelection->HighlightedWeapon(), c);
	m_pSelection->StepForward();
	EXPECT_EQ(m_pSelection->HighlightedWeapon(), a) << "wraps to the first";
	m_pSelection->StepBackward();
	EXPECT_EQ(m_pSelection->HighlightedWeapon(), c) << "wraps to the last";
	m_pSelection->StepBackward();
	EXPECT_EQ(m_pSelection->HighlightedWeapon(), b);
}

// Number keys open a bucket, walk down it and wrap to its top; an empty
// bucket highlights nothing; slot 8 and above are ignored.
TEST_F(WeaponSelectionTest, ANumberKeyWalksDownItsBucketAndWraps)
{
	CSlotWeapon *first = Carry(0, 1, 0);
	CSlotWeapon *second = Carry(1, 1, 5);
	m_pSelection->HandleSlotKey(2);
	EXPECT_TRUE(m_pSelection->IsMenuShown());
	EXPECT_EQ(m_pSelection->HighlightedWeapon(), first);
	m_pSelection->HandleSlotKey(2);
	EXPECT_EQ(m_pSelection->HighlightedWeapon(), second);
	m_pSelection->HandleSlotKey(2);
	EXPECT_EQ(m_pSelection->HighlightedWeapon(), first);
	for (int slot : {4, 0, 8, 10})
	{
		m_pSelection->HandleSlotKey(slot);
		EXPECT_EQ(m_pSelection->HighlightedWeapon(), first) << slot;
	}
	// An observer picks nothing.
	m_pSelection->CloseSelectionMenu();
	m_pPlayer->m_iObserverMode = 4;
	m_pSelection->HandleSlotKey(2);
	EXPECT_FALSE(m_pSelection->IsMenuShown());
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
		m_pSelection->SetHighlightedWeapon(weapon);
		m_pSelection->ShowSelectionMenu();
		gHUD.m_iKeyBits = 0x801;
		m_pSelection->ProcessInputHook();
		EXPECT_EQ(gHUD.m_iKeyBits, c.bitsLeft) << c.fastSwitch;
		ASSERT_EQ(m_Input.m_Selected.size(), c.selected) << c.fastSwitch;
		if (c.selected)
		{
			EXPECT_EQ(m_Input.m_Selected[0], weapon);
		}
		const std::vector<int> cleared = c.fastSwitch == 2 ? std::vector<int>{} : std::vector<int>{1, 0x800};
		EXPECT_EQ(m_Input.m_Cleared, cleared);
		EXPECT_EQ(m_Engine.m_ClientCommands, c.commands);
		EXPECT_EQ(m_pSelection->HighlightedWeapon() == nullptr, c.selectable);
	}
	gHUD.m_iKeyBits = 0;
	// With nothing highlighted a confirmation only cancels.
	m_pSelection->SetHighlightedWeapon(nullptr);
	m_Engine.m_ClientCommands.clear();
	m_pSelection->ConfirmSelection();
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
	m_pSelection->HandleSlotKey(2);
	EXPECT_EQ(m_Input.m_Selected, std::vector<C_BaseEntity *>{magnum});
	EXPECT_FALSE(m_pSelection->IsMenuShown());
	m_pPlayer->m_hActiveWeapon = magnum;
	m_pSelection->HandleSlotKey(2);
	EXPECT_EQ(m_Input.m_Selected.back(), pistol) << "wraps to the bucket's top";
	m_pPlayer->m_hActiveWeapon = rifle;
	m_Input.m_Selected.clear();
	m_pSelection->HandleSlotKey(3);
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
	EXPECT_EQ(m_pSelection->FilterKey(1, 27, "CancelSelect"), 1) << "closed menu: passed";
	m_pSelection->SetHighlightedWeapon(weapon);
	m_pSelection->ShowSelectionMenu();
	EXPECT_TRUE(m_pSelection->WantsToDraw());
	EXPECT_EQ(m_pSelection->FilterKey(1, 27, "+attack"), 1);
	EXPECT_EQ(m_pSelection->FilterKey(1, 27, "CancelSelect"), 0);
	EXPECT_FALSE(m_pSelection->IsMenuShown());
	m_pSelection->ShowSelectionMenu();
	m_pPlayer->m_fFlags |= 0x20;
	EXPECT_FALSE(m_pSelection->WantsToDraw());
	EXPECT_FALSE(m_pSelection->IsMenuShown());
	m_pPlayer->m_fFlags &= ~0x20;
}

// The menu fades 5 s after the last activity and closes at 6.5 s; an
// activity during the fade brings it back.
TEST_F(WeaponSelectionTest, TheMenuFadesAfterFiveSecondsAndClosesAfterSixAndAHalf)
{
	m_pSelection->ShowSelectionMenu();
	m_pSelection->MarkActivity();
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
			m_pSelection->MarkActivity();
		m_pSelection->ThinkSelection();
		EXPECT_EQ(m_pSelection->IsFading(), step.fading) << step.at;
		EXPECT_EQ(m_pSelection->IsMenuShown(), step.shown) << step.at;
	}
}

// While a choice menu takes input the number keys choose its items and the
// selection is blocked.
TEST_F(WeaponSelectionTest, AnOpenChoiceMenuTakesTheNumberKeys)
{
	CSlotWeapon *m_pWeapon = Carry(0, 1, 0);
	CHudMenu *menu = new CHudMenu("CHudMenu");
	menu->AttachToParent(Root());
	gHUD.AppendElement(menu);
	menu->OpenWithText("->1. Go\n->2. Stay", 0x0003);
	EXPECT_TRUE(m_pSelection->IsSelectionBlocked());
	m_pSelection->HandleSlotKey(2);
	EXPECT_EQ(m_Engine.m_ClientCommands, std::vector<std::string>{"menuselect 2\n"});
	EXPECT_FALSE(m_pSelection->IsMenuShown());
	gHUD.DropElement(menu);
	// Without the menu the key opens the bucket.
	m_pSelection->HandleSlotKey(2);
	EXPECT_TRUE(m_pSelection->IsMenuShown());
	EXPECT_EQ(m_pSelection->HighlightedWeapon(), m_pWeapon);
}

// The game's HUD animation script reads whole (one event for each line
// that opens one, however many the game defines) and defines every sequence
// the selection and the HUD menu play.
TEST_F(WeaponSelectionTest, TheGamesAnimationScriptDefinesTheSequencesTheyPlay)
{
	std::ifstream file(ZYR_SOURCE_DIR "/game/scripts/HudAnimations.txt");
	const std::string text((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
	ASSERT_FALSE(text.empty());
	int eventLines = 0;
	std::istringstream lines(text);
	for (std::string line; std::getline(lines, line);)
		eventLines += line.rfind("event", 0) == 0 && line.size() > 5 && (line[5] == ' ' || line[5] == '\t') ? 1 : 0;
	ASSERT_GT(eventLines, 0);
	auto *animator = new vgui::AnimationController(Root());
	ASSERT_TRUE(animator->ParseScriptText(text.c_str(), static_cast<int>(text.size())));
	EXPECT_EQ(animator->EventCount(), eventLines);
	for (const char *name : {"OpenWeaponSelectionMenu", "CloseWeaponSelectionMenu", "FadeOutWeaponSelectionMenu",
			 "MenuOpen", "MenuPulse", "MenuClose", "LevelInit"})
		EXPECT_TRUE(animator->PlaySequence(name)) << name;
	EXPECT_FALSE(animator->PlaySequence("NoSuchSequence"));
}

// The open bucket draws a column of weapon boxes with the bucket's digit on
// the first and the highlighted weapon's name; the other buckets 0-3 draw a
// small box, with the digit only when they hold a weapon; bucket 4 is not
// drawn. Boxes sit (640 - 240) / 2 = 200 pixels in with the default layout.
TEST_F(WeaponSelectionTest, TheOpenBucketDrawsItsColumnAndTheOthersTheirDigits)
{
	std::ifstream file(ZYR_SOURCE_DIR "/game/resource/ClientScheme.res");
	const std::string scheme((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
	ASSERT_NE(System().Services().LoadScheme("Default", scheme.c_str()), 0u);
	Carry(0, 0, 0);
	CSlotWeapon *second = Carry(1, 0, 1);
	Carry(2, 2, 0);
	Carry(3, 4, 0);
	m_pSelection->SetHighlightedWeapon(second);
	m_pSelection->ShowSelectionMenu();
	m_pSelection->MarkActivity();
	RunFrame();
	// The scheme places the panel across the screen from its y down.
	int x, y, wide, tall;
	m_pSelection->GetPlacement(x, y, wide, tall);
	EXPECT_EQ(x, 0);
	EXPECT_EQ(wide, 640);
	EXPECT_EQ(y + tall, 480);
	std::string chars;
	std::vector<std::pair<int, int>> digits;
	for (const CHostVGuiSurface::DrawRecord &record : Journal())
	{
		if (record.m_Kind != CHostVGuiSurface::RECORD_CHAR)
			continue;
		chars += static_cast<char>(record.m_Character);
		if (record.m_Character >= '0' && record.m_Character <= '9')
			digits.emplace_back(record.m_FullX0, record.m_FullY0);
	}
	EXPECT_EQ(chars, "13") << "no name: the weapons have no print name";
	const std::vector<std::pair<int, int>> expected = {{204, 4}, {368, 4}};
	EXPECT_EQ(digits, expected);
}

// In the open column the highlighted weapon shows its selected and normal
// icons and its two-line name; a weapon that cannot be selected shows its
// normal icon in red.
TEST_F(WeaponSelectionTest, TheHighlightedWeaponShowsItsIconsAndNameAndAnUnselectableOneIsRed)
{
	std::ifstream file(ZYR_SOURCE_DIR "/game/resource/ClientScheme.res");
	const std::string scheme((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
	ASSERT_NE(System().Services().LoadScheme("Default", scheme.c_str()), 0u);
	ASSERT_NE(System().Services().LoadScheme("ClientScheme", scheme.c_str()), 0u);
	ResetWeaponInfoTable();
	const WEAPON_FILE_INFO_HANDLE handle = AcquireWeaponInfoSlot("weapon_sel");
	FileWeaponInfo_t *info = WeaponInfoFromHandle(handle);
	V_CopyString(info->szPrintName, "Go\nOn", sizeof(info->szPrintName));
	CHudTexture selected, normal;
	V_CopyString(selected.m_szTextureFile, "WeaponIcons", sizeof(selected.m_szTextureFile));
	V_CopyString(normal.m_szTextureFile, "WeaponIcons", sizeof(normal.m_szTextureFile));
	selected.m_cCharacterInFont = 'S';
	normal.m_cCharacterInFont = 'N';
	selected.PrepareFont();
	normal.PrepareFont();
	info->iconActive = &selected;
	info->iconInactive = &normal;
	CSlotWeapon *go = Carry(0, 1, 0);
	CSlotWeapon *stuck = Carry(1, 1, 1);
	go->m_hWeaponScript = stuck->m_hWeaponScript = handle;
	stuck->m_bSelectable = false;
	m_pSelection->SetHighlightedWeapon(go);
	m_pSelection->ShowSelectionMenu();
	m_pSelection->MarkActivity();
	RunFrame();
	std::string chars;
	std::vector<CHostVGuiSurface::DrawRecord> records;
	for (const CHostVGuiSurface::DrawRecord &record : Journal())
	{
		if (record.m_Kind == CHostVGuiSurface::RECORD_CHAR)
		{
			chars += static_cast<char>(record.m_Character);
			records.push_back(record);
		}
	}
	ASSERT_EQ(chars, "2SNGoOnN");
	EXPECT_EQ(records[1].m_Color, Color(155, 155, 155, 255));
	EXPECT_EQ(records[5].m_FullY0 > records[3].m_FullY0, true) << "the second line is lower";
	EXPECT_EQ(records[7].m_Color, Color(255, 0, 0, 255));
	EXPECT_EQ(records[7].m_FullY0 - records[2].m_FullY0, 72 + 12) << "one box and a gap further down";
	ResetWeaponInfoTable();
}

// The game's HUD layout has a block for each HUD panel the HUD makes; the
// selection's block uses the layout vocabulary's spelling and the scheme's
// selection fonts.
TEST_F(WeaponSelectionTest, TheGamesLayoutHasABlockForEachHudPanel)
{
	std::ifstream file(ZYR_SOURCE_DIR "/game/scripts/HudLayout.res");
	const std::string text((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
	KeyValues *layout = new KeyValues("layout");
	ASSERT_TRUE(layout->LoadFromText("HudLayout.res", text.c_str()));
	for (const char *name : {"HudGame", "HudMenu", "HudWeaponSelection", "HudVehicle"})
		EXPECT_NE(layout->LookupKey(name), nullptr) << name;
	KeyValues *block = layout->LookupKey("HudWeaponSelection");
	ASSERT_NE(block, nullptr);
	EXPECT_STREQ(block->ReadString("SelectedBoxClor", ""), "SelectionSelectedBoxBg");
	EXPECT_STREQ(block->ReadString("NumberFont", ""), "HudSelectionNumbers");
	layout->Destroy();
}

// hud_fastswitch 3 remaps the first slots: slot1 returns to the last weapon
// and slot3 asks for "phys_swap". "cancelselect" with no menu shown passes
// "escape" on.
TEST_F(WeaponSelectionTest, FastSwitchThreeRemapsTheFirstSlotsAndCancelWithoutAMenuEscapes)
{
	CSlotWeapon *last = Carry(0, 1, 0);
	m_Player.m_hLastWeapon = last->GetRefEHandle();
	FastSwitch().SetIntValue(3);
	RunCommand("slot1");
	EXPECT_EQ(m_Input.m_Selected, std::vector<C_BaseEntity *>{last});
	RunCommand("slot3");
	RunCommand("cancelselect");
	EXPECT_EQ(m_Engine.m_ClientCommands, (std::vector<std::string>{"phys_swap", "escape"}));
	EXPECT_FALSE(m_pSelection->IsMenuShown());
}
