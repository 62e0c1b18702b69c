// The pickup history: slots and their deadlines, starting over at the
// panel's height, refused ammunition, weapons once, items by icon, and the
// two messages.
#include "client/hud/hudhistoryresource.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>

#include "client/core/clientmode.h"
#include "client/core/engineinterfaces.h"
#include "client/hud/hud.h"
#include "client/hud/hudtexture.h"
#include "client/menus/baseviewport.h"
#include "client/player/basecombatweapon.h"
#include "client/player/baseplayer.h"
#include "client/hud/weaponiconset.h"
#include "engine/edict.h"
#include "game_shared/core/usermessages.h"
#include "game_shared/player/weaponinfo.h"
#include "panels/animationcontroller.h"
#include "hud/animatedmode.h"
#include "panels/paneltesthost.h"
#include "tier1/bitbuf.h"
#include "tier1/convar.h"
#include "tier1/strtools.h"

// The expected deadlines are computed from this variable, so they hold whatever its value is.
extern ConVar hud_drawhistory_time;

namespace
{
// Each test gets an empty pickup history in a panel 120 high, with the clock at 20 and a client
// mode whose viewport holds an animation controller. Messages travel through the real registry to
// the hooks of the element.
class HistoryTest : public PanelTestHost
{
protected:
	void SetUp() override
	{
		PanelTestHost::SetUp();
		m_pGlobalsBefore = gpGlobals;
		gpGlobals = &m_Globals;
		m_Globals.m_flCurTime = 20.0f;
		m_pModeBefore = ActiveClientMode;
		m_pViewport = new CAnimatedViewport;
		m_pMode = new CAnimatedMode(m_pViewport);
		ActiveClientMode = m_pMode;
		m_pAnimator = new vgui::AnimationController(Root());
		m_pViewport->m_pController = m_pAnimator;
		// The event runs for one second, and nothing here advances the animations, so a started
		// one still counts as running when Lowered looks.
		const char *script = "event HintMessageLower { animate HudHistoryResource text_inset 10 Linear 0 1 }";
		ASSERT_TRUE(m_pAnimator->ParseScriptText(script, static_cast<int>(strlen(script))));
		m_pHistory = new CHudHistoryResource("CHudHistoryResource");
		m_pHistory->AttachToParent(Root());
		m_pHistory->PlaceAndResize(0, 0, 100, 120);
		gHUD.AppendElement(m_pHistory);
		m_pHistory->InitElement();
	}
	void TearDown() override
	{
		// The former mode and globals are put back before the test's own mode and viewport are
		// deleted, so ActiveClientMode never points at a deleted object.
		ActiveClientMode = m_pModeBefore;
		gpGlobals = m_pGlobalsBefore;
		delete m_pMode;
		delete m_pViewport;
		PanelTestHost::TearDown();
	}
	// Whether an entry since the last call started "HintMessageLower".
	bool Lowered()
	{
		// Asking also clears: the running animations are dropped, so a second call without a new
		// entry in between returns false.
		const bool played = m_pAnimator->RunningAnimationCount() > 0;
		m_pAnimator->DropAllAnimations();
		return played;
	}
	void Send(const char *name, const std::function<void(CBitWriter &)> &body)
	{
		uint8 data[2048];
		CBitWriter writer(data, sizeof(data));
		body(writer);
		// The bit count is rounded up to whole bytes, so a message that ends inside a byte keeps
		// its last bits.
		CBitReader reader(data, (writer.m_iCurBit + 7) / 8);
		const int type = g_pUserMessageRegistry->FindUserMessageIndex(name);
		ASSERT_GE(type, 0) << name;
		g_pUserMessageRegistry->DispatchUserMessage(type, reader);
	}

	CEngineGlobals m_Globals{};
	CEngineGlobals *m_pGlobalsBefore = nullptr;
	CAnimatedViewport *m_pViewport = nullptr;
	CAnimatedMode *m_pMode = nullptr;
	IClientMode *m_pModeBefore = nullptr;
	vgui::AnimationController *m_pAnimator = nullptr;
	CHudHistoryResource *m_pHistory = nullptr;
};

TEST_F(HistoryTest, EntriesFillTheSlotsAndStartOverWhereTheNextWouldNotFit)
{
	// 42 apart in a panel 120 high: slots 0, 1 and 2; the fourth entry
	// (3 x 42 = 126 > 120) takes slot 0 again.
	const int expectedSlots[] = {0, 1, 2, 0, 1};
	// The hint is lowered just when an entry goes into slot 0, which is the first and the fourth.
	const bool lowered[] = {true, false, false, true, false};
	for (int i = 0; i < 5; ++i)
	{
		m_pHistory->AddAmmoToHistory(CHudHistoryResource::HISTSLOT_AMMO, i, 10 + i);
		// CurrentSlot is the index the next entry would take, one past the slot just filled. After
		// the fourth entry it is 1 again.
		EXPECT_EQ(m_pHistory->CurrentSlot(), expectedSlots[i] + 1) << i;
		EXPECT_EQ(m_pHistory->History()[expectedSlots[i]].id, i) << i;
		EXPECT_EQ(Lowered(), lowered[i]) << i;
	}
	// Starting over overwrites entries instead of adding them, so the count stays at 3. Slot 1 now
	// holds the fifth pickup, with count 10 + 4 = 14.
	EXPECT_EQ(m_pHistory->History().Count(), 3);
	const CHudHistoryResource::HistoryItem &entry = m_pHistory->History()[1];
	EXPECT_EQ(entry.type, CHudHistoryResource::HISTSLOT_AMMO);
	EXPECT_EQ(entry.count, 14);
	EXPECT_FLOAT_EQ(entry.displayTime, 20.0f + hud_drawhistory_time.GetFloat());
	// Gaining nothing adds nothing.
	m_pHistory->AddAmmoToHistory(CHudHistoryResource::HISTSLOT_AMMO, 7, 0);
	EXPECT_EQ(m_pHistory->CurrentSlot(), 2);
}

TEST_F(HistoryTest, AGapOfNothingStillStartsOverAfterTheLastSlot)
{
	// With "history_gap" 0 every slot fits: the history would grow with
	// every pickup; it starts over after MAX_SLOTS instead.
	m_pHistory->m_flHistoryGap = 0.0f;
	// The loop adds MAX_SLOTS + 1 entries. The last one, whose id is MAX_SLOTS, lands in slot 0
	// and leaves the current slot at 1.
	for (int i = 0; i <= CHudHistoryResource::MAX_SLOTS; ++i)
		m_pHistory->AddAmmoToHistory(CHudHistoryResource::HISTSLOT_AMMO, i, 1);
	EXPECT_EQ(m_pHistory->History().Count(), CHudHistoryResource::MAX_SLOTS);
	EXPECT_EQ(m_pHistory->CurrentSlot(), 1);
	EXPECT_EQ(m_pHistory->History()[0].id, CHudHistoryResource::MAX_SLOTS);
}

TEST_F(HistoryTest, ASecondRefusalOnlyRenewsAndAPickupTakesTheRefusalsSlot)
{
	Send("AmmoDenied", [](CBitWriter &w) { w.WriteShort(3); });
	ASSERT_EQ(m_pHistory->CurrentSlot(), 1);
	EXPECT_EQ(m_pHistory->History()[0].type, CHudHistoryResource::HISTSLOT_AMMODENIED);
	// A refusal shows for half as long as a pickup.
	EXPECT_FLOAT_EQ(m_pHistory->History()[0].displayTime, 20.0f + hud_drawhistory_time.GetFloat() / 2.0f);
	m_Globals.m_flCurTime = 21.0f;
	Send("AmmoDenied", [](CBitWriter &w) { w.WriteShort(3); });
	EXPECT_EQ(m_pHistory->CurrentSlot(), 1) << "no new entry";
	EXPECT_FLOAT_EQ(m_pHistory->History()[0].displayTime, 21.0f + hud_drawhistory_time.GetFloat() / 2.0f);

	// Ammunition 5 goes into slot 1. Ammunition 3 then replaces its own refusal in slot 0, and the
	// current slot follows it back from 2 to 1.
	m_pHistory->AddAmmoToHistory(CHudHistoryResource::HISTSLOT_AMMO, 5, 1);
	m_pHistory->AddAmmoToHistory(CHudHistoryResource::HISTSLOT_AMMO, 3, 30);
	EXPECT_EQ(m_pHistory->History()[0].type, CHudHistoryResource::HISTSLOT_AMMO);
	EXPECT_EQ(m_pHistory->History()[0].count, 30);
	// A refusal of ammunition just picked up is not shown.
	Send("AmmoDenied", [](CBitWriter &w) { w.WriteShort(5); });
	EXPECT_EQ(m_pHistory->CurrentSlot(), 1);
	// A refusal never takes a slot that still shows (type 65535 reads as -1).
	Send("AmmoDenied", [](CBitWriter &w) { w.WriteShort(65535); });
	// The current slot still moves on from 1 to 2, while slot 1 keeps its pickup of ammunition 5.
	// The id -1 matches no entry, so this refusal neither renews one nor is dropped as just picked
	// up.
	EXPECT_EQ(m_pHistory->CurrentSlot(), 2);
	EXPECT_EQ(m_pHistory->History()[1].id, 5);
}

TEST_F(HistoryTest, AWeaponIsRecordedOnceAndAnExhaustibleOneNever)
{
	// The weapon table is shared by the process, so it is emptied before and after the test; the
	// handles below are valid only in between.
	ResetWeaponInfoTable();
	C_BaseCombatWeapon gun, grenade;
	gun.InitNetworkedEntity(20, 1);
	grenade.InitNetworkedEntity(21, 1);
	gun.m_hWeaponScript = AcquireWeaponInfoSlot("weapon_gun");
	grenade.m_hWeaponScript = AcquireWeaponInfoSlot("weapon_nade");
	// The flag belongs to the weapon's script record, not to the entity, so it has to be set
	// through the handle.
	WeaponInfoFromHandle(grenade.m_hWeaponScript)->iFlags = ITEM_FLAG_EXHAUSTIBLE;
	m_pHistory->AddWeaponToHistory(&gun);
	m_pHistory->AddWeaponToHistory(&gun);
	m_pHistory->AddWeaponToHistory(&grenade);
	ASSERT_EQ(m_pHistory->CurrentSlot(), 1);
	EXPECT_EQ(m_pHistory->History()[0].type, CHudHistoryResource::HISTSLOT_WEAP);
	// The entry's id is the weapon's entity index, and its handle is kept beside it.
	EXPECT_EQ(m_pHistory->History()[0].id, 20);
	EXPECT_EQ(m_pHistory->History()[0].weapon, gun.GetRefEHandle());
	ResetWeaponInfoTable();
}

TEST_F(HistoryTest, AnItemPickupNeedsAnIconOfItsName)
{
	CHudTexture record;
	V_CopyString(record.m_szShortName, "item_battery", sizeof(record.m_szShortName));
	V_CopyString(record.m_szTextureFile, "item_battery", sizeof(record.m_szTextureFile));
	record.m_bRenderUsingFont = false;
	record.m_Rect = {0, 32, 0, 32};
	// The icon has to be registered before the pickup arrives, because the entry is found by its
	// name.
	CHudTexture *icon = gHUD.AddNamedIcon(record);
	Send("ItemPickup", [](CBitWriter &w) { w.WriteText("no_such_item"); });
	EXPECT_EQ(m_pHistory->CurrentSlot(), 0);
	// An unknown name leaves the history as it was, so it does not ask to be drawn either.
	EXPECT_FALSE(m_pHistory->NeedsDraw());
	Send("ItemPickup", [](CBitWriter &w) { w.WriteText("item_battery"); });
	ASSERT_EQ(m_pHistory->CurrentSlot(), 1);
	EXPECT_EQ(m_pHistory->History()[0].type, CHudHistoryResource::HISTSLOT_ITEM);
	// The entry points at the very icon the HUD holds, not at a copy.
	EXPECT_EQ(m_pHistory->History()[0].icon, icon);
	m_pHistory->AddItemToHistory(CHudHistoryResource::HISTSLOT_ITEM, "item_battery", 2);
	EXPECT_EQ(m_pHistory->History()[1].count, 2);
	m_pHistory->ResetElement();
	EXPECT_EQ(m_pHistory->CurrentSlot(), 0);
	EXPECT_EQ(m_pHistory->History().Count(), 0);
}
TEST_F(HistoryTest, TheLocalPlayersAmmunitionGainsAreEntriesUnlessItsWeaponTakesNoPickups)
{
	ResetWeaponInfoTable();
	C_BasePlayer player;
	player.InitNetworkedEntity(1, 1);
	C_BaseEntity::SetLocalPlayerEntity(&player);
	C_BaseCombatWeapon rifle;
	rifle.InitNetworkedEntity(30, 1);
	rifle.m_hWeaponScript = AcquireWeaponInfoSlot("weapon_rifle");
	rifle.m_iPrimaryAmmoType = 2;
	// The rifle uses ammunition 2 and takes no pickups, so a gain of that type must stay out of
	// the history.
	WeaponInfoFromHandle(rifle.m_hWeaponScript)->iFlags = ITEM_FLAG_NOAMMOPICKUPS;
	player.m_hMyWeapons[0] = &rifle;
	player.m_iAmmo[1] = 10;
	// BeforeDataChange has to come before the counts change: the gain is the difference between
	// the counts at that moment and those at OnDataChanged, here 25 - 10 = 15.
	player.BeforeDataChange(DATA_UPDATE_DATATABLE_CHANGED);
	player.m_iAmmo[1] = 25; // gained 15
	player.m_iAmmo[2] = 30; // the rifle's: no entry
	player.OnDataChanged(DATA_UPDATE_DATATABLE_CHANGED);
	ASSERT_EQ(m_pHistory->CurrentSlot(), 1);
	EXPECT_EQ(m_pHistory->History()[0].id, 1);
	EXPECT_EQ(m_pHistory->History()[0].count, 15);
	// A loss is no entry.
	player.BeforeDataChange(DATA_UPDATE_DATATABLE_CHANGED);
	// Falling from 25 to 5 is a loss, so the current slot stays where it was.
	player.m_iAmmo[1] = 5;
	player.OnDataChanged(DATA_UPDATE_DATATABLE_CHANGED);
	EXPECT_EQ(m_pHistory->CurrentSlot(), 1);
	// Both entities live on the stack and the rifle is destroyed first, so the player's slot and
	// the local player are cleared before the scope ends.
	player.m_hMyWeapons[0] = nullptr;
	C_BaseEntity::SetLocalPlayerEntity(nullptr);
	ResetWeaponInfoTable();
}
} // namespace
