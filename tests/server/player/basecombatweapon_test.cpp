// The weapon base and the inventory around it: pickup, deploy, holster and
// drop timings on the fixture view model; the per-frame step's attack,
// empty click, under-water click and reload; the combat character's
// inventory limits; network tables and saved fields.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "entitytest.h"
#include "game_shared/player/usercmd.h"
#include "host/core/hostservices.h"
#include "host/physics/physics.h"
#include "host/physics/physicscollision.h"
#include "host/physics/physicssurfaceprops.h"
#include "server/core/engineinterfaces.h"
#include "server/physics/physicshook.h"
#include "game_shared/physics/physicsglue.h"
#include "levelregistries.h"
#include "savedlevelbuffer.h"
#include "game_shared/player/weaponinfo.h"
#include "game_shared/player/weaponscriptkey.h"
#include "game_shared/entity/takedamageinfo.h"
#include "server/core/io/eventqueue.h"
#include "server/core/level/entityfactory.h"
#include "game_shared/save/entitysaverestore.h"
#include "game_shared/save/saverestore.h"
#include "game_shared/save/saverestoreblockset.h"
#include "game_shared/physics/physicssaverestore.h"
#include "server/core/util/entityutils.h"
#include "game_shared/player/ammodef.h"
#include "server/mapents/tossvelocity.h"
#include "server/player/basecombatweapon.h"
#include "server/player/baseplayer.h"
#include "server/player/baseviewmodel.h"
#include "spewcapture.h"
#include "testgamerules.h"
#include "testmodels.h"
#include "testworld.h"
#include "weapontest.h"
#include "engine/icvar.h"
#include "tier1/appsystems.h"
#include "tier1/matrix3x4.h"
#include "tier1/strtools.h"

// The server's setting of the enciphered scripts' key.
extern ConVar sv_weapon_script_key;

namespace
{
const char *const kViewModel = "models/weapons/v_zt.mdl";
const char *const kWorldModel = "models/weapons/w_zt.mdl";

// Stands in for a real weapon by counting the calls to its effects and its secondary attack. The
// primary attack is not overridden, so clip changes seen in the tests come from the base class.
class CTestWeapon : public CBaseCombatWeapon
{
public:
	int m_nSecondaryFired = 0;
	void FireSecondary() override { ++m_nSecondaryFired; }
	const char *m_pszTracer = nullptr;
	int m_nImpacts = 0;
	const char *GetTracerEffectName() override { return m_pszTracer; }
	void PlayImpactEffect(CTraceResult &, int) override { ++m_nImpacts; }
	int m_nTracers = 0;
	void EmitTracer(const Vector &, const CTraceResult &, int) override { ++m_nTracers; }
};

// Gives each test one scripted weapon class, weapon_zt, with its models and ammunition type, and
// helpers that make a player and put the weapon in his hands. Time moves only when a test sets it,
// so timings can be compared with exact offsets from Now().
class WeaponTest : public WeaponTestBase
{
protected:
	void SetUp() override
	{
		WeaponTestBase::SetUp();
		// Two client slots, because a dropped weapon is later removed only when there is more than
		// one; the drop test sets this itself for both cases.
		m_Engine.Globals().m_nMaxClients = 2;
		m_Models.Add(kViewModel, testmodels::WeaponViewModel());
		m_Models.Add(kWorldModel, testmodels::WeaponViewModel());
		// At most 100 rounds are carried and each does 8 damage. The index is kept because the
		// counts are asked for by index.
		m_nAmmo = TestAmmoType("zw_rounds", 100, 8);
		// Clip size and default clip are both 30, so a new weapon starts full and has no rounds
		// left over.
		TestWeaponScript("weapon_zt", kViewModel, kWorldModel, 30, 30, "zw_rounds");
	}
	CBasePlayer *MakePlayer()
	{
		// Reserved before the player is made so that he gets the first client's entity index; the
		// recipient tests derive his bit from that index.
		m_Context.ReserveEdict(1);
		CBasePlayer *player = Make<CBasePlayer>("player");
		// A player who is nobody's target needs no line of sight to pick a weapon up, so most
		// tests can do without a world. WeaponReachTest clears the flag where sight matters.
		player->m_fFlags |= FL_NOTARGET;
		// The deploy and holster lengths come from the sequences of this view model, so it has to
		// exist before a weapon is touched.
		player->MakeViewModel(0);
		return player;
	}
	CTestWeapon *MakeWeapon(const char *classname = "weapon_zt")
	{
		CTestWeapon *weapon = Make<CTestWeapon>(classname);
		// Spawning fills the clip from the script. A test that needs key values in place before
		// the spawn makes the entity itself instead.
		weapon->SpawnEntity();
		return weapon;
	}
	// A player holding a freshly taken weapon, the deploy over.
	CTestWeapon *Armed(CBasePlayer *player)
	{
		CTestWeapon *weapon = MakeWeapon();
		weapon->DefaultTouch(player);
		// The draw takes 0.5 s, so one second later neither the player's nor the weapon's next
		// attack time is still ahead.
		SetTime(Now() + 1.0f);
		return weapon;
	}
	int m_nAmmo = -1;
};

TEST_F(WeaponTest, TouchEquipsAndDeploysForTheDrawSequence)
{
	CBasePlayer *player = MakePlayer();
	CTestWeapon *weapon = MakeWeapon();
	EXPECT_EQ(weapon->m_iClip1, 30);
	ASSERT_NE(weapon->GetWeaponScriptKey(), nullptr);
	EXPECT_STREQ(weapon->GetWeaponScriptKey(), WEAPON_SCRIPT_KEY_DEFAULT) << "the server setting's default";
	EXPECT_EQ(strlen(weapon->GetWeaponScriptKey()), static_cast<size_t>(WEAPON_SCRIPT_KEY_LENGTH));

	weapon->DefaultTouch(player);
	EXPECT_EQ(player->ActiveWeapon(), weapon);
	EXPECT_EQ(player->WeaponAt(0), weapon);
	EXPECT_EQ(weapon->OwnerCharacter(), player);
	EXPECT_FLOAT_EQ(player->NextAttackTime(), Now() + 0.5f);
	// The player and the weapon each have their own attack time, and both are held back by the 0.5
	// s of the draw sequence.
	EXPECT_FLOAT_EQ(weapon->NextPrimaryAttack(), Now() + 0.5f);
	EXPECT_EQ(weapon->m_Activity, ACT_VM_DRAW);
	EXPECT_TRUE(weapon->IsWeaponShown());
	CBaseViewModel *viewModel = player->ViewModel(0);
	ASSERT_NE(viewModel, nullptr);
	EXPECT_EQ(viewModel->WeaponEntity(), weapon);
	EXPECT_STREQ(viewModel->GetModelPath(), kViewModel);

	// A second copy of an owned weapon gives its rounds and goes, unless it
	// keeps primary rounds.
	CTestWeapon *copy = MakeWeapon();
	// True means the touch was used, not that the weapon was kept: its 30 rounds go to the empty
	// reserve and the copy is marked for deletion.
	EXPECT_TRUE(player->TouchWeapon(copy));
	EXPECT_EQ(player->AmmoCount(m_nAmmo), 30);
	EXPECT_TRUE(copy->IsMarkedForDeletion());
	EXPECT_EQ(player->GiveNamedItem("weapon_zt"), nullptr) << "an owned class is not given again";
}

TEST_F(WeaponTest, HolsterHidesAfterItsSequenceUnlessDeployedAgain)
{
	CBasePlayer *player = MakePlayer();
	CTestWeapon *weapon = Armed(player);
	const float start = Now();

	ASSERT_TRUE(weapon->Holster(nullptr));
	EXPECT_FLOAT_EQ(player->NextAttackTime(), start + 0.3f);
	// Just short of the 0.3 s of the holster sequence, so delivering the due events must not hide
	// the weapon yet.
	SetTime(start + 0.29f);
	g_EntityEventQueue.DeliverDueEvents();
	EXPECT_TRUE(weapon->IsWeaponShown());
	SetTime(start + 0.3f);
	// Moving the clock delivers nothing by itself; the hide is a queued input and takes effect
	// only when the queue is run.
	g_EntityEventQueue.DeliverDueEvents();
	EXPECT_FALSE(weapon->IsWeaponShown()) << "\"HideWeapon\" arrives 0.3 s later";
	EXPECT_TRUE(weapon->m_fEffects & EF_NODRAW);

	// Taking it out again before the input arrives cancels the hide.
	EXPECT_TRUE(player->SwitchToWeapon(weapon)) << "the active, hidden weapon is redeployed";
	EXPECT_FALSE(player->SwitchToWeapon(weapon)) << "the active, shown weapon is not";
	weapon->Holster(nullptr);
	SetTime(Now() + 0.1f);
	weapon->TakeOut();
	// One second on is well past the 0.3 s at which the hide was due, so a weapon still shown
	// proves that it was cancelled and not merely late.
	SetTime(Now() + 1.0f);
	g_EntityEventQueue.DeliverDueEvents();
	EXPECT_TRUE(weapon->IsWeaponShown());
}

// The weapon list finds loose weapons in a box and forgets them all once a
// level's entities are gone.
TEST_F(WeaponTest, TheWeaponListFindsLooseWeaponsUntilTheLevelUnloads)
{
	CTestWeapon *weapon = MakeWeapon();
	weapon->SetAbsoluteOrigin(Vector(10, 0, 0));
	CBaseCombatWeapon *found[4] = {};
	// The return value is the number found. The weapon at x = 10 lies inside 0 to 20 and outside
	// the 30 to 40 of the next box.
	EXPECT_EQ(CollectLooseWeaponsInBox(found, 4, Vector(0, -5, -5), Vector(20, 5, 5)), 1);
	EXPECT_EQ(found[0], weapon);
	EXPECT_EQ(CollectLooseWeaponsInBox(found, 4, Vector(30, -5, -5), Vector(40, 5, 5)), 0);
	// Called while the weapon still exists, so the zero that follows comes from the emptied list
	// and not from a missing entity.
	g_WeaponList.OnLevelUnloadAfterEntities();
	EXPECT_EQ(CollectLooseWeaponsInBox(found, 4, Vector(0, -5, -5), Vector(20, 5, 5)), 0);
}

// A weapon is used with one press unless it rides its holder's bones: one
// merely parented to a moving entity can still be picked up.
TEST_F(WeaponTest, OnlyAWeaponRidingItsHolderRefusesTheUsePress)
{
	CTestWeapon *weapon = MakeWeapon();
	CBaseEntity *cart = Make<CBaseEntity>("info_target");
	EXPECT_TRUE(weapon->GetCapabilityFlags() & FCAP_IMPULSE_USE);
	weapon->AttachToParent(cart, -1);
	EXPECT_TRUE(weapon->GetCapabilityFlags() & FCAP_IMPULSE_USE) << "parented, not following";
	// Following, unlike plain parenting, ties the weapon to the other entity's bones, and that
	// alone takes the use capability away.
	weapon->AttachAndFollow(cart, true);
	EXPECT_FALSE(weapon->GetCapabilityFlags() & FCAP_IMPULSE_USE);
}

TEST_F(WeaponTest, DroppedWeaponIsPickableAfterOneSecondAndRemovedThirtyLaterWithTwoSlots)
{
	// The same drop is run with two client slots and with one; only what happens after the weapon
	// becomes pickable differs.
	for (int slots : {2, 1})
	{
		m_Engine.Globals().m_nMaxClients = slots;
		CBasePlayer *player = MakePlayer();
		CTestWeapon *weapon = Armed(player);
		const Vector fast(1000.0f, 0.0f, 0.0f);
		player->DropWeapon(weapon, nullptr, &fast);
		EXPECT_EQ(weapon->OwnerCharacter(), nullptr);
		EXPECT_EQ(player->ActiveWeapon(), nullptr);
		EXPECT_EQ(player->WeaponAt(0), nullptr);
		// The throw asks for 1000 units a second and keeps its direction while its length is cut
		// to 400.
		EXPECT_NEAR(VectorLength(weapon->CurrentAbsVelocity()), 400.0f, 0.01f) << "a throw is clamped to 400";
		EXPECT_TRUE(player->ViewModel(0)->m_fEffects & EF_NODRAW) << "no weapon left: the view model hides";
		EXPECT_EQ(weapon->m_pfnTouch, nullptr) << "not pickable at once";
		// One think gives the touch function back, so its tick marks the moment the weapon can be
		// picked up again.
		EXPECT_EQ(weapon->NextThinkTickOf(), TimeToTick(Now() + 1.0f));

		SetTime(Now() + 1.0f);
		// No server frame runs here, so the due think is run by hand.
		PhysicsRunDueThinks(weapon, THINK_RUN_ALL);
		EXPECT_NE(weapon->m_pfnTouch, nullptr);
		if (slots == 2)
			EXPECT_EQ(weapon->NextThinkTickOf(), TimeToTick(Now() + 30.0f)) << "removed 30 s later";
		else
			EXPECT_LE(weapon->NextThinkTickOf(), 0) << "with one client slot it stays";
		// The next pass makes a new player on the same reserved edict, so the entities of this one
		// must go first.
		m_Context.RemoveListedEntities();
	}
}

TEST_F(WeaponTest, WholeClipReloadFillsFromTheReserve)
{
	CBasePlayer *player = MakePlayer();
	CTestWeapon *weapon = Armed(player);
	// 12 in the clip and 10 in reserve make 22, less than the 30 the clip holds, so the reload
	// must take the whole reserve.
	weapon->SetClip1(12);
	player->AddAmmo(10, m_nAmmo, true);

	Command(player, IN_RELOAD);
	EXPECT_TRUE(weapon->m_bInReload);
	EXPECT_FLOAT_EQ(weapon->NextPrimaryAttack(), Now() + 2.0f);
	EXPECT_EQ(weapon->m_iClip1, 12) << "no round moves before the reload ends";

	SetTime(Now() + 2.0f);
	// A command without buttons: the reload is finished by the weapon's step within a player
	// command, not by the clock alone.
	Command(player, 0);
	EXPECT_EQ(weapon->m_iClip1, 22);
	EXPECT_EQ(player->AmmoCount(m_nAmmo), 0);
	EXPECT_FALSE(weapon->m_bInReload);

	// Nothing to reload from: no reload starts.
	Command(player, IN_RELOAD);
	EXPECT_FALSE(weapon->m_bInReload);
}

TEST_F(WeaponTest, EmptyTriggerClicksThenReloads)
{
	CBasePlayer *player = MakePlayer();
	CTestWeapon *weapon = Armed(player);
	weapon->SetClip1(0);
	// The reserve gives the second pull something to reload from; with none no reload would start.
	player->AddAmmo(10, m_nAmmo, true);
	const float start = Now();

	// The first pull on an empty clip only clicks and sets the flag that lets the next one reload.
	Command(player, IN_ATTACK);
	EXPECT_TRUE(weapon->m_bFireOnEmpty);
	EXPECT_FLOAT_EQ(weapon->m_flNextEmptySoundTime, start + 0.5f) << "the next click not before 0.5 s";
	EXPECT_FALSE(weapon->m_bInReload);

	// Only 0.1 s later, before the next click is due at 0.5 s: the reload does not wait for the
	// click's delay.
	SetTime(start + 0.1f);
	Command(player, IN_ATTACK);
	EXPECT_TRUE(weapon->m_bInReload) << "the second pull reloads";
}

TEST_F(WeaponTest, TheLastRoundFiredQueuesTheSuitsOutOfAmmunitionSentence)
{
	// The sentence is registered and the suit put on before any shot, since the announcement needs
	// both.
	m_Engine.AddSentence("HEV_AMO0");
	CBasePlayer *player = MakePlayer();
	player->PutOnSuit();
	CTestWeapon *weapon = Armed(player);
	// Counts the used places of the suit's play list; a place holding 0 is free.
	const auto queued = [&]() {
		int count = 0;
		for (int32 entry : player->m_rgSuitPlayList)
			count += entry != 0 ? 1 : 0;
		return count;
	};
	// Rounds left in the clip or the reserve: nothing said.
	weapon->SetClip1(2);
	// Goes from 2 rounds to 1, so the clip is not empty and nothing is queued. The next shot
	// empties it, but 5 rounds in reserve keep the suit silent as well.
	weapon->FirePrimary();
	player->AddAmmo(5, m_nAmmo, true);
	SetTime(Now() + 1.0f);
	weapon->FirePrimary();
	EXPECT_EQ(weapon->m_iClip1, 0);
	EXPECT_EQ(queued(), 0);
	// The clip's last round with nothing carried.
	player->RemoveAmmo(player->AmmoCount(m_nAmmo), m_nAmmo);
	// One round and no reserve: this shot leaves the player with nothing, the only case that
	// queues the sentence.
	weapon->SetClip1(1);
	SetTime(Now() + 1.0f);
	weapon->FirePrimary();
	EXPECT_EQ(queued(), 1);
}

TEST_F(WeaponTest, UnderWaterAWeaponThatCannotFireThereClicks)
{
	CBasePlayer *player = MakePlayer();
	CTestWeapon *weapon = Armed(player);
	// Level 3 means the eyes are under water.
	player->m_nWaterLevel = 3;
	for (int buttons : {IN_ATTACK, IN_ATTACK2})
	{
		weapon->m_iSecondaryAmmoType = -1;
		// The click of the previous pass pushed the attack time 0.2 s ahead and the clock does not
		// move between passes, so both times are set back to now or the second button would not be
		// acted on.
		weapon->SetNextPrimaryAttack(Now());
		weapon->SetNextSecondaryAttack(Now());
		Command(player, buttons);
		EXPECT_EQ(weapon->m_iClip1, 30) << buttons;
		EXPECT_EQ(weapon->m_nSecondaryFired, 0) << buttons;
		EXPECT_FLOAT_EQ(weapon->NextPrimaryAttack(), Now() + 0.2f) << buttons;
	}

	// Out of the water the trigger fires one shot (fire interval 0).
	player->m_nWaterLevel = 0;
	// The last click's 0.2 s delay is cleared, so the water level is the only thing that has
	// changed for this pull.
	weapon->SetNextPrimaryAttack(Now());
	Command(player, IN_ATTACK);
	EXPECT_EQ(weapon->m_iClip1, 29);
}

TEST_F(WeaponTest, InventoryRefusesTheFortyNinthWeapon)
{
	CBaseCombatCharacter *character = Make<CBaseCombatCharacter>("info_target");
	character->AddEntityFlags(FL_NPC);
	// EquipWeapon takes many copies of one class here, so the limit is reached by count alone.
	for (int i = 0; i < MAX_WEAPONS; ++i)
		ASSERT_TRUE(character->EquipWeapon(MakeWeapon())) << i;
	CTestWeapon *extra = MakeWeapon();
	EXPECT_FALSE(character->EquipWeapon(extra));
	// A refused weapon is left without an owner, so it stays a loose weapon in the world.
	EXPECT_EQ(extra->OwnerCharacter(), nullptr);
	EXPECT_NE(character->ActiveWeapon(), extra);

	character->RemoveAllWeapons();
	EXPECT_EQ(character->ActiveWeapon(), nullptr);
	EXPECT_EQ(character->WeaponAt(0), nullptr);
}

TEST_F(WeaponTest, NonPlayerSmgClipKeepsTheDefaultWhenTheTypeDoesNoDamage)
{
	struct Case
	{
		// At 100 health and 5 damage a round, 20 rounds match the health and the expected clip of
		// 40 is twice that. At 0 damage there is nothing to divide by, and the script's 45 is
		// expected.
		const char *ammo;
		int damage, clip;
	} cases[] = {{"zw_harmless", 0, 45}, {"zw_smg", 5, 40}};
	for (const Case &c : cases)
	{
		TestAmmoType(c.ammo, 200, c.damage);
		TestWeaponScript("weapon_smg1", kViewModel, kWorldModel, 45, 45, c.ammo);
		CBaseCombatCharacter *character = Make<CBaseCombatCharacter>("info_target");
		character->AddEntityFlags(FL_NPC);
		character->m_iMaxHealth = 100;
		CTestWeapon *smg = MakeWeapon("weapon_smg1");
		ASSERT_TRUE(character->EquipWeapon(smg));
		// A value that neither case expects, so the result shows that the drop wrote the clip.
		smg->SetClip1(3);
		character->DropWeapon(smg);
		EXPECT_EQ(smg->m_iClip1, c.clip) << c.ammo;
	}
}

TEST_F(WeaponTest, EquipFillsTheClipAndGivesOnlySecondaryExcess)
{
	const int grenades = TestAmmoType("zw_grenades", 10);
	// The default clip of 40 exceeds the clip size of 30 on purpose. The returned reference is the
	// record itself, so the secondary fields are filled in before a weapon is spawned from it.
	FileWeaponInfo_t &info = TestWeaponScript("weapon_zt", kViewModel, kWorldModel, 30, 40, "zw_rounds");
	info.iMaxClip2 = 1;
	info.iDefaultClip2 = 3;
	V_CopyString(info.szAmmo2, "zw_grenades", sizeof(info.szAmmo2));
	CBasePlayer *player = MakePlayer();
	CTestWeapon *weapon = MakeWeapon();
	EXPECT_EQ(weapon->m_iSecondaryAmmoType, grenades);
	ASSERT_TRUE(player->EquipWeapon(weapon));
	EXPECT_EQ(weapon->m_iClip1, 30);
	// The 10 primary rounds beyond the clip are not handed over, unlike the secondary ones: of 3
	// by default, 1 goes into the clip and 2 into the reserve.
	EXPECT_EQ(player->AmmoCount(m_nAmmo), 0);
	EXPECT_EQ(weapon->m_iClip2, 1);
	EXPECT_EQ(player->AmmoCount(grenades), 2);
}

TEST_F(WeaponTest, MissingScriptIsReportedAndLeavesAnUnparsedRecord)
{
	CSpewCapture spew;
	// No test script was set for this classname, so the spawn has to go on without one: a clip
	// size of 0 and no ammunition type.
	CTestWeapon *weapon = MakeWeapon("weapon_zt_unscripted");
	EXPECT_NE(spew.Text().find("Error reading weapon data file for: weapon_zt_unscripted\n"), std::string::npos);
	EXPECT_EQ(weapon->GetClipSize(), 0);
	EXPECT_EQ(weapon->m_iPrimaryAmmoType, -1);
	EXPECT_NE(weapon->m_hWeaponScript, WEAPON_INFO_INVALID) << "a failed load keeps its record's handle";
	// Looking the name up again finds the same record, so a failed load still leaves one slot for
	// the class.
	EXPECT_EQ(weapon->m_hWeaponScript, LookupWeaponInfoSlot("weapon_zt_unscripted"));
	EXPECT_FALSE(weapon->WeaponScriptData().bParsedScript);
}

TEST_F(WeaponTest, MapKeysOfWeaponsStayWithinTheirFields)
{
	const std::string longText(5000, 'x');
	struct Case
	{
		// Values a damaged map could hold: a number too large for an int, text where a number
		// belongs, outputs with empty fields or an overlong target, and a scale that is not a
		// number.
		const char *key, *value;
	} cases[] = {{"spawnflags", "2"}, {"spawnflags", "99999999999999999999"}, {"spawnflags", "-1"},
		{"spawnflags", "abc"}, {"OnPlayerPickup", ""}, {"OnPlayerPickup", ",,,,"},
		{"OnPlayerUse", "target,Input,param,1e40,-7"}, {"OnNPCPickup", longText.c_str()},
		{"physdamagescale", "nan"}};
	for (const Case &c : cases)
	{
		CTestWeapon *weapon = Make<CTestWeapon>("weapon_zt");
		// Keys are applied before the spawn, the order in which a map load does it.
		weapon->ApplyKeyValue(c.key, c.value);
		weapon->SpawnEntity();
		// The test does not say what each value is read as, only that the weapon still spawns and
		// is in its starting state.
		EXPECT_EQ(weapon->m_iState, WEAPON_NOT_CARRIED) << c.key << "=" << c.value;
	}
}

TEST_F(WeaponTest, TablesAndDescriptionsHaveTheirEntries)
{
	// These totals change with every entry added to or taken from a table, so they must be updated
	// together with it.
	EXPECT_EQ(DT_BaseCombatWeapon.GetNumProps(), 7);
	EXPECT_EQ(DT_LocalWeaponData.GetNumProps(), 5);
	EXPECT_EQ(DT_LocalActiveWeaponData.GetNumProps(), 4);
	EXPECT_EQ(DT_BaseViewModel.GetNumProps(), 15);
	EXPECT_EQ(DT_PredictedViewModel.GetNumProps(), 1);
	EXPECT_EQ(CBaseCombatWeapon::BuildDataDescMap()->fieldCount, 43);
	EXPECT_EQ(CBaseCombatCharacter::BuildDataDescMap()->fieldCount, 16);
	EXPECT_EQ(CBaseViewModel::BuildDataDescMap()->fieldCount, 7);

	// Clips travel as value + 1.
	CTestWeapon *weapon = MakeWeapon();
	// Taken by position, so the clip has to stay the first entry of the local table.
	const SendProp *clip = DT_LocalWeaponData.GetProp(0);
	// -1 travels as 0, 0 as 1 and 254 as 255, so a weapon without a clip needs no negative number.
	for (int value : {-1, 0, 254})
	{
		weapon->m_iClip1 = value;
		SendProxyValue out{};
		clip->GetProxyFn()(clip, weapon, &weapon->m_iClip1, &out, 0, weapon->EntityIndex());
		EXPECT_EQ(out.m_Int, value + 1);
	}

	// The local tables go to the owning player only.
	CBasePlayer *player = MakePlayer();
	SendProxyRecipients recipients;
	// Everyone is set beforehand, so the zero below shows that the proxy removed them.
	recipients.SetAllRecipients();
	const SendProp *local = DT_BaseCombatWeapon.GetProp(1);
	local->GetDataTableProxyFn()(local, weapon, weapon, &recipients, weapon->EntityIndex());
	EXPECT_EQ(recipients.m_Bits[0], 0u) << "a loose weapon's local data go to nobody";
	weapon->DefaultTouch(player);
	// The recipients are not refilled here: the proxy itself has to add the owner's bit to the
	// empty set. Entity index 1 is bit 0.
	local->GetDataTableProxyFn()(local, weapon, weapon, &recipients, weapon->EntityIndex());
	EXPECT_EQ(recipients.m_Bits[0], 1u << (player->EntityIndex() - 1));
}

TEST_F(WeaponTest, ViewModelParityLagAndModelIdentity)
{
	CBasePlayer *player = MakePlayer();
	CBaseViewModel *viewModel = player->ViewModel(0);
	// The counter runs modulo 8: the eighth start gives 0 and the ninth 1. Starting the same
	// sequence again also advances it, so a restart can be told from a sequence that just goes on.
	for (int i = 1; i <= 9; ++i)
	{
		viewModel->StartSequence(0);
		EXPECT_EQ(viewModel->m_nAnimationParity, i % 8);
	}

	// The same text by identity keeps the model; the same path from another
	// record sets it again.
	CTestWeapon *weapon = MakeWeapon();
	const FileWeaponInfo_t &info = weapon->WeaponScriptData();
	viewModel->AssignWeaponModel(info.szViewModel, weapon);
	// Compares addresses, not text: the view model remembers which string it was given.
	EXPECT_EQ(viewModel->LastModelName(), info.szViewModel);
	char other[80];
	V_CopyString(other, kViewModel, sizeof(other));
	viewModel->AssignWeaponModel(other, weapon);
	EXPECT_EQ(viewModel->LastModelName(), other);

	// A 90-degree pitch moves the view model along its axes.
	m_Engine.Globals().m_flFrameTime = 0.0f;
	const QAngle pitched(90.0f, 0.0f, 0.0f);
	Vector forward, right, up;
	AnglesToVectors(pitched, &forward, &right, &up);
	Vector origin(0.0f, 0.0f, 0.0f);
	viewModel->ApplyLag(origin, pitched, pitched);
	// 3.15, 2.7 and 1.8 are 90 times 0.035, 0.03 and 0.02. The offset goes back, left and down
	// along the pitched axes, not the world's.
	const Vector expected = forward * -3.15f + right * -2.7f + up * -1.8f;
	EXPECT_NEAR(origin.x, expected.x, 1e-4f);
	EXPECT_NEAR(origin.y, expected.y, 1e-4f);
	EXPECT_NEAR(origin.z, expected.z, 1e-4f);
	CPredictedViewModel *predicted = Make<CPredictedViewModel>("predicted_viewmodel");
	Vector still(1.0f, 2.0f, 3.0f);
	// The predicted view model leaves the origin it is given untouched, even at the same steep
	// pitch.
	predicted->ApplyLag(still, pitched, pitched);
	EXPECT_EQ(still, Vector(1.0f, 2.0f, 3.0f));

	// Hidden, it goes to nobody.
	viewModel->AddEffectFlags(EF_NODRAW);
	EXPECT_EQ(viewModel->RecomputeTransmitState() & FL_EDICT_DONTSEND, FL_EDICT_DONTSEND);
}
} // namespace

// Lets the classname be created by name, as GiveNamedItem does; the tests above rely on it as
// well, since registration happens before any test runs.
REGISTER_ENTITY_FACTORY(weapon_zt, CTestWeapon);
REGISTER_ENTITY_FACTORY(weapon_smg1, CTestWeapon);

namespace
{
TEST_F(WeaponTest, RulesPreferTheHeavierWeaponAndFindTheBestOther)
{
	CBasePlayer *player = MakePlayer();
	CTestWeapon *light = Armed(player);
	EXPECT_EQ(player->ActiveWeapon(), light);

	// Changes made through this reference also reach weapons already spawned from the record, so
	// the preference can be altered between two checks.
	FileWeaponInfo_t &heavyInfo = TestWeaponScript("weapon_zt_heavy", kViewModel, kWorldModel, 30, 30, "zw_rounds");
	heavyInfo.iWeight = 9;
	CTestWeapon *heavy = MakeWeapon("weapon_zt_heavy");
	EXPECT_TRUE(m_Rules.PrefersNewWeapon(player, heavy));
	heavyInfo.bAutoSwitchTo = false;
	EXPECT_FALSE(m_Rules.PrefersNewWeapon(player, heavy)) << "a weapon that refuses automatic switching";
	// Put back before the weapon is touched, because the switch on pickup depends on it.
	heavyInfo.bAutoSwitchTo = true;

	// Taken, the heavier weapon is switched to at once.
	heavy->DefaultTouch(player);
	EXPECT_EQ(player->ActiveWeapon(), heavy);
	EXPECT_EQ(player->m_hLastWeapon.Get(), light) << "the weapon switched from is remembered";
	EXPECT_EQ(heavy->m_iState, WEAPON_IS_ACTIVE);
	EXPECT_EQ(light->m_iState, WEAPON_IS_CARRIED);

	// From the heavy weapon the best other is the light one; an empty light
	// weapon without reserve is passed over.
	EXPECT_EQ(m_Rules.FindBestOtherWeapon(player, heavy), light);
	// The reserve is empty too, so the light weapon has nothing left to fire and no other
	// candidate remains.
	light->SetClip1(0);
	EXPECT_EQ(m_Rules.FindBestOtherWeapon(player, heavy), nullptr);
	// With no weapon excluded, the heavy one in hand is itself a candidate and wins.
	EXPECT_EQ(m_Rules.FindBestOtherWeapon(player, nullptr), heavy);

	EXPECT_EQ(m_Rules.WeaponRespawnMode(heavy), 1);
	heavy->OrSpawnFlags(SF_WEAPON_NO_RESPAWN);
	// The spawn flag alone changes the answer from 1, a weapon that comes back, to 2, one that
	// does not.
	EXPECT_EQ(m_Rules.WeaponRespawnMode(heavy), 2);
}

TEST_F(WeaponTest, EmptyWeaponSwitchesAwayWhenAnotherHasRounds)
{
	CBasePlayer *player = MakePlayer();
	CTestWeapon *first = Armed(player);
	FileWeaponInfo_t &lightInfo = TestWeaponScript("weapon_zt_light", kViewModel, kWorldModel, 30, 30, "zw_rounds");
	// Lighter than the weapon in hand, so taking it does not switch and the first weapon is still
	// active for the step under test.
	lightInfo.iWeight = 1;
	CTestWeapon *second = MakeWeapon("weapon_zt_light");
	second->DefaultTouch(player);
	ASSERT_EQ(player->ActiveWeapon(), first) << "the lighter weapon is not switched to";
	SetTime(Now() + 1.0f);

	// Clip and reserve are both empty, so a reload is impossible and switching is the only way
	// out. The attack times are set in the past so that no earlier delay holds the step back.
	first->SetClip1(0);
	first->SetNextPrimaryAttack(Now() - 0.1f);
	first->SetNextSecondaryAttack(Now() - 0.1f);
	EXPECT_TRUE(first->ReloadOrSwitchAway());
	EXPECT_EQ(player->ActiveWeapon(), second);
	EXPECT_FLOAT_EQ(first->NextPrimaryAttack(), Now() + 0.3f);

	// Stripping takes every weapon and round.
	player->AddAmmo(5, m_nAmmo, true);
	player->PutOnSuit();
	// The true argument takes the suit along with the weapons and rounds.
	player->StripAllItems(true);
	EXPECT_EQ(player->ActiveWeapon(), nullptr);
	EXPECT_FALSE(player->CarriesAnyWeapon());
	EXPECT_EQ(player->AmmoCount(m_nAmmo), 0);
	EXPECT_FALSE(player->IsSuitEquipped());
}

TEST_F(WeaponTest, CommandSelectsTheWeaponOfItsEntityIndex)
{
	CBasePlayer *player = MakePlayer();
	CTestWeapon *first = Armed(player);
	FileWeaponInfo_t &lightInfo = TestWeaponScript("weapon_zt_light", kViewModel, kWorldModel, 30, 30, "zw_rounds");
	lightInfo.iWeight = 1;
	CTestWeapon *second = MakeWeapon("weapon_zt_light");
	second->DefaultTouch(player);
	ASSERT_EQ(player->ActiveWeapon(), first);

	// Indices of no entity, of something not a weapon, and out of range
	// change nothing.
	for (int index : {0, player->EntityIndex(), 5000, -3})
	{
		player->SelectCommandWeapon(index, 0);
		EXPECT_EQ(player->ActiveWeapon(), first) << index;
	}
	// A command names a weapon by its entity index, and it may be chosen even though it is
	// lighter: weight matters only for automatic switching.
	player->SelectCommandWeapon(second->EntityIndex(), 0);
	EXPECT_EQ(player->ActiveWeapon(), second);
	EXPECT_TRUE(first->m_Activity == ACT_VM_HOLSTER);
}

// A character that dies lets go of the weapon in hand; one that becomes an
// observer puts it away.
TEST_F(WeaponTest, DeathDropsTheWeaponInHandAndObservingHolstersIt)
{
	CBasePlayer *player = MakePlayer();
	CTestWeapon *weapon = Armed(player);
	player->StartObserving(OBS_MODE_ROAMING);
	EXPECT_TRUE(weapon->m_Activity == ACT_VM_HOLSTER);

	player->StopObserving();
	// Health, life state and damage mode are set afresh, so the damage counts whatever observing
	// left behind. 50 damage against 10 health kills.
	player->StoreHealth(10);
	player->m_lifeState = 0;
	player->StoreTakeDamageMode(2);
	CTakeDamageInfo info;
	info.SetDamage(50.0f);
	player->ApplyDamage(info);
	// 0 is alive and 1 is dying; the weapon is already let go at this point, not only once the
	// player is fully dead.
	EXPECT_EQ(player->m_lifeState, 1);
	EXPECT_EQ(player->ActiveWeapon(), nullptr);
	EXPECT_EQ(weapon->OwnerCharacter(), nullptr);
}
} // namespace

namespace
{
TEST_F(WeaponTest, AIConditionsFollowAmmunitionRangeAndFacing)
{
	CTestWeapon *weapon = MakeWeapon();
	struct Case
	{
		// Each of the first four rows breaks one condition only, so the order of the checks does
		// not matter here. The last row sits exactly on the limits 0.5 and 65 and passes, so both
		// are inclusive.
		int clip;
		float dot, distance;
		int condition;
	} cases[] = {
		{0, 1.0f, 500.0f, 4},      // no primary rounds
		{30, 1.0f, 64.0f, 38},     // inside the shortest range (65)
		{30, 1.0f, 1025.0f, 39},   // beyond the longest (1024)
		{30, 0.49f, 500.0f, 40},   // not facing
		{30, 0.5f, 65.0f, 21},     // can attack
	};
	for (const Case &c : cases)
	{
		weapon->SetClip1(c.clip);
		EXPECT_EQ(weapon->GetAIConditions(c.dot, c.distance), c.condition) << c.clip << " " << c.dot << " " << c.distance;
	}
}
} // namespace

namespace
{
TEST_F(WeaponTest, ThrowTowardATargetLobsItThere)
{
	// The flight is recomputed below with the gravity setting in force, or 600 when the variable
	// cannot be found.
	ConVar *gravity = g_pCVar ? g_pCVar->FindVar("sv_gravity") : nullptr;
	const float g = gravity ? gravity->GetFloat() : 600.0f;
	struct Case
	{
		Vector start, target;
		bool reaches;
	} cases[] = {
		{Vector(0, 0, 0), Vector(400, 0, 0), true},
		{Vector(0, 0, 0), Vector(300, 100, 150), true},
		{Vector(0, 0, 0), Vector(0, 0, 501), false},   // more than 500 above
		{Vector(0, 0, 0), Vector(1, 0, 0), false},     // too short a rise
	};
	for (const Case &c : cases)
	{
		const Vector velocity = TossVelocity(nullptr, c.start, c.target, 0.2f, 1.0f, false);
		if (!c.reaches)
		{
			// A zero vector is how the function says that no throw reaches the target, so a caller
			// has to test for it.
			EXPECT_EQ(velocity, Vector(0, 0, 0));
			continue;
		}
		// Where the flight comes down to the target's height.
		const float a = -0.5f * g, b = velocity.z, d = c.start.z - c.target.z;
		// Solves a*t*t + b*t + d = 0 for the height above the target. Since a is negative, the
		// root with the minus sign is the later one, where the weapon is coming down; on level
		// ground it is 2 * velocity.z / g.
		const float t = (-b - std::sqrt(b * b - 4.0f * a * d)) / (2.0f * a);
		const Vector landing = c.start + velocity * t + Vector(0, 0, -0.5f * g * t * t);
		// Only x and y are compared, because the time was chosen to make the height agree.
		EXPECT_NEAR(landing.x, c.target.x, 0.5f);
		EXPECT_NEAR(landing.y, c.target.y, 0.5f);
		// The apex respects the arc limit above the higher end.
		const float apex = c.start.z + velocity.z * velocity.z / (2.0f * g);
		// For the level throw of 400 units the limit is 400 * 0.2 = 80 above the ends, with half a
		// unit allowed for rounding.
		EXPECT_LE(apex, std::max(c.start.z, c.target.z) + VectorLength(c.target - c.start) * 0.2f + 0.5f);
	}
}
} // namespace

namespace
{
TEST_F(WeaponTest, NonPlayerDropPlacesTheWeaponOnASharedBoneOrBeforeTheMuzzle)
{
	m_Models.Add("models/zt_npc.mdl", testmodels::AnimModel());
	for (bool modelled : {false, true})
	{
		CBaseCombatCharacter *character = Make<CBaseCombatCharacter>("info_target");
		character->AddEntityFlags(FL_NPC);
		if (modelled)
			character->AssignModel("models/zt_npc.mdl");
		character->SetAbsoluteOrigin(Vector(50.0f, 0.0f, 0.0f));
		// A yaw of 90 degrees faces +y, so ten units ahead of the muzzle shows in y and cannot be
		// mistaken for the character's own x of 50.
		character->SetAbsoluteAngles(QAngle(0.0f, 90.0f, 0.0f));
		CTestWeapon *weapon = MakeWeapon();
		ASSERT_TRUE(character->EquipWeapon(weapon));
		const Vector still(0.0f, 0.0f, 0.0f);
		character->DropWeapon(weapon, nullptr, &still);
		// With a model both share the bone "root" at the character's origin;
		// without one the weapon lies ten units ahead of the muzzle.
		const Vector expected = modelled ? Vector(50.0f, 0.0f, 0.0f) : Vector(50.0f, 10.0f, 0.0f);
		const Vector &origin = weapon->CurrentAbsOrigin();
		EXPECT_NEAR(origin.x, expected.x, 0.01f) << modelled;
		EXPECT_NEAR(origin.y, expected.y, 0.01f) << modelled;
		EXPECT_NEAR(origin.z, expected.z, 0.01f) << modelled;
	}
}
} // namespace

namespace
{
TEST_F(WeaponTest, SavedWeaponsViewModelsAndCharactersComeBack)
{
	CTestWeapon *weapon = MakeWeapon();
	weapon->SetClip1(17);
	weapon->SetNextPrimaryAttack(Now() + 3.0f);
	weapon->m_bInReload = true;
	weapon->m_iSubType = 2;
	// Left unspawned, so the clip of 17 and the other values below can only have come from the
	// saved data.
	CTestWeapon *copy = Make<CTestWeapon>("weapon_zt");
	ASSERT_TRUE(SaveAndRestoreEntity(weapon, copy));
	EXPECT_EQ(copy->m_iClip1, 17);
	EXPECT_TRUE(copy->m_bInReload);
	EXPECT_EQ(copy->m_iSubType, 2);
	EXPECT_FLOAT_EQ(copy->NextPrimaryAttack(), Now() + 3.0f);
	EXPECT_TRUE(copy->m_pfnTouch == weapon->m_pfnTouch) << "the touch function is found again by name";
	// Also compared with the function itself, since two null pointers would pass the check above.
	EXPECT_TRUE(copy->m_pfnTouch == static_cast<ENTITYFUNCPTR>(&CBaseCombatWeapon::DefaultTouch));

	// The view model's screens: the count, then the handles' block.
	for (int screens : {0, 2})
	{
		// An empty list has to come back as well as one with two handles.
		CBaseViewModel *viewModel = Make<CBaseViewModel>("viewmodel");
		for (int i = 0; i < screens; ++i)
			viewModel->m_hScreens.AddToTail(CHandle<CBaseEntity>(weapon));
		viewModel->m_nAnimationParity = 5;
		CBaseViewModel *restored = Make<CBaseViewModel>("viewmodel");
		ASSERT_TRUE(SaveAndRestoreEntity(viewModel, restored)) << screens;
		EXPECT_EQ(restored->m_hScreens.Count(), screens);
		EXPECT_EQ(restored->m_nAnimationParity, 5);
	}

	CBaseCombatCharacter *character = Make<CBaseCombatCharacter>("info_target");
	// The count is asked for by type index after the load, so the 7 rounds must return to the same
	// position in the table.
	character->AddAmmo(7, m_nAmmo, true);
	character->SetNextAttackTime(Now() + 1.5f);
	CBaseCombatCharacter *characterCopy = Make<CBaseCombatCharacter>("info_target");
	ASSERT_TRUE(SaveAndRestoreEntity(character, characterCopy));
	EXPECT_EQ(characterCopy->AmmoCount(m_nAmmo), 7);
	EXPECT_FLOAT_EQ(characterCopy->NextAttackTime(), Now() + 1.5f);
}

TEST_F(WeaponTest, CharacterInventoryGoesToItsOwnPlayerOnly)
{
	EXPECT_EQ(DT_BaseCombatCharacter.GetNumProps(), 3);
	// The next attack and the inventory, one handle per position as the
	// client's indexed table receives them.
	ASSERT_EQ(DT_BCCLocalPlayerExclusive.GetNumProps(), 2);
	const SendProp *inventory = DT_BCCLocalPlayerExclusive.GetProp(1);
	ASSERT_EQ(inventory->GetType(), SPT_DataTable);
	ASSERT_NE(inventory->GetDataTable(), nullptr);
	EXPECT_STREQ(inventory->GetDataTable()->GetName(), "m_hMyWeapons");
	ASSERT_EQ(inventory->GetDataTable()->GetNumProps(), MAX_WEAPONS);
	// The last of the 48 positions: names are the index in three digits, and each handle takes
	// four bytes, so this one lies at 188.
	EXPECT_STREQ(inventory->GetDataTable()->GetProp(47)->GetName(), "047");
	EXPECT_EQ(inventory->GetDataTable()->GetProp(47)->GetOffset(), 47 * 4);
	CBasePlayer *player = MakePlayer();
	CBaseCombatCharacter *character = Make<CBaseCombatCharacter>("info_target");
	const SendProp *local = DT_BaseCombatCharacter.GetProp(1);
	SendProxyRecipients recipients;
	recipients.SetAllRecipients();
	// This character is not a player, so there is no client to send to and the full set must come
	// back empty.
	local->GetDataTableProxyFn()(local, character, character, &recipients, character->EntityIndex());
	EXPECT_EQ(recipients.m_Bits[0], 0u);
	recipients.SetAllRecipients();
	local->GetDataTableProxyFn()(local, player, player, &recipients, player->EntityIndex());
	EXPECT_EQ(recipients.m_Bits[0], 1u << (player->EntityIndex() - 1));
	// Word 0 holds the first 32 clients; the higher words were filled as well and must have been
	// cleared.
	for (int word = 1; word < 8; ++word)
		EXPECT_EQ(recipients.m_Bits[word], 0u);
}
TEST_F(WeaponTest, EmptyScriptKeySettingIsNoKeyAndSaidOnce)
{
	CTestWeapon *weapon = MakeWeapon();
	// Counts each occurrence in the warnings only, searching on from one character past the last
	// hit.
	auto emptyReports = [](const CSpewCapture &spew) {
		size_t count = 0;
		const std::string text = spew.Text(SPEW_WARNING);
		for (size_t at = text.find("sv_weapon_script_key is empty"); at != std::string::npos;
			 at = text.find("sv_weapon_script_key is empty", at + 1))
			++count;
		return count;
	};
	CSpewCapture spew;
	sv_weapon_script_key.SetStringValue("");
	EXPECT_EQ(weapon->GetWeaponScriptKey(), nullptr);
	// A second read while the setting is unchanged must not add a warning, so the count below is
	// still one.
	EXPECT_EQ(WeaponScriptKeySetting(), nullptr);
	EXPECT_EQ(emptyReports(spew), 1u);

	// A key again, then empty again: said again.
	sv_weapon_script_key.SetStringValue("t3St;kY!");
	EXPECT_STREQ(weapon->GetWeaponScriptKey(), "t3St;kY!");
	sv_weapon_script_key.SetStringValue("");
	EXPECT_EQ(weapon->GetWeaponScriptKey(), nullptr);
	// The setting is global and would otherwise carry over into later tests; going back to the
	// default adds no warning.
	sv_weapon_script_key.Revert();
	EXPECT_EQ(emptyReports(spew), 2u);
	EXPECT_STREQ(weapon->GetWeaponScriptKey(), WEAPON_SCRIPT_KEY_DEFAULT);
}
} // namespace

namespace
{
// A player's shots take the tracer and impact effect of the weapon in hand.
TEST_F(WeaponTest, ThePlayersTracerAndImpactAreItsWeapons)
{
	CBasePlayer *player = MakePlayer();
	// With no weapon in hand there is nothing to ask, and the answer is null.
	EXPECT_EQ(player->GetTracerEffectName(), nullptr);
	CTestWeapon *weapon = Armed(player);
	weapon->m_pszTracer = "ZtTracer";
	EXPECT_STREQ(player->GetTracerEffectName(), "ZtTracer");
	CTraceResult trace;
	// The test weapon ignores the trace and counts the call, so a default trace is enough to show
	// that the player passes the effect on.
	player->PlayImpactEffect(trace, DMG_BULLET);
	EXPECT_EQ(weapon->m_nImpacts, 1);
	player->EmitTracer(Vector(0, 0, 0), trace, 1);
	EXPECT_EQ(weapon->m_nTracers, 1);
}

TEST_F(WeaponTest, ThePlayersMuzzleFlashShowsOnItsViewModelAndItsWeapon)
{
	CBasePlayer *player = MakePlayer();
	CTestWeapon *weapon = Armed(player);
	CBaseViewModel *viewModel = player->ViewModel(0);
	ASSERT_NE(viewModel, nullptr);
	// The starting values are read, not assumed, because only the step matters: the counters run
	// modulo 4, so 3 is followed by 0.
	const int viewModelParity = viewModel->m_nMuzzleFlashParity;
	const int weaponParity = weapon->m_nMuzzleFlashParity;
	player->ShowMuzzleFlash();
	EXPECT_EQ(viewModel->m_nMuzzleFlashParity, (viewModelParity + 1) % 4);
	EXPECT_EQ(weapon->m_nMuzzleFlashParity, (weaponParity + 1) % 4);
}

// A wall at x = 100 .. 110 between the player at the origin and weapons
// beyond it.
class WeaponReachTest : public WeaponTest
{
protected:
	void SetUp() override
	{
		WeaponTest::SetUp();
		// A mistake in the world text would leave no wall, and the cases behind it would then fail
		// for the wrong reason.
		ASSERT_EQ(m_Walls.Problems(), 0);
		// The world must be entity 0, and it needs the solid kind of a map for its brushes to stop
		// traces.
		m_Context.ReserveEdict(0);
		m_Context.Make("worldspawn")->CollisionProp()->SetSolidKind(SOLID_BSP);
	}
	void TearDown() override
	{
		// The setting is global, so the last case's value must not reach other tests.
		zu2_episodic.Revert();
		WeaponTest::TearDown();
	}
	CTestWorld m_Walls{"box 100 -200 -100 110 200 200\n"};
};

// Which test a touched weapon must pass: it must see a player who is
// someone's target; in the episodic game the items' reach test applies,
// whatever the player's flags.
TEST_F(WeaponReachTest, TheEpisodicGameTakesOnlyWeaponsWithinReach)
{
	struct Case
	{
		const char *name;
		const char *episodic;
		bool noTarget;
		// The wall begins at x = 100, so a weapon at 50 is in the open and one at 200 is hidden
		// from the player at the origin.
		float weaponX;
		bool taken;
	} cases[] = {
		{"seen", "0", false, 50.0f, true},
		{"behind the wall", "0", false, 200.0f, false},
		{"behind the wall, no one's target", "0", true, 200.0f, true},
		{"episodic, within reach", "1", false, 50.0f, true},
		{"episodic, behind the wall, no one's target", "1", true, 200.0f, false},
	};
	CBasePlayer *player = MakePlayer();
	for (const Case &c : cases)
	{
		SCOPED_TRACE(c.name);
		zu2_episodic.SetStringValue(c.episodic);
		// The flag is written both ways in each pass, because the same player is used for all
		// cases and starts with it set.
		if (c.noTarget)
			player->m_fFlags |= FL_NOTARGET;
		else
			player->m_fFlags &= ~FL_NOTARGET;
		CTestWeapon *weapon = MakeWeapon();
		weapon->SetAbsoluteOrigin(Vector(c.weaponX, 0.0f, 10.0f));
		EXPECT_EQ(player->TouchWeapon(weapon), c.taken);
		// Checked besides the return value, since a touch that only takes a copy's rounds is also
		// true but leaves the weapon without an owner.
		EXPECT_EQ(weapon->OwnerCharacter() == player, c.taken);
		// Without this the next weapon would be a second copy of an owned class, taken for its
		// rounds and not equipped.
		player->StripAllItems(false);
	}
}
} // namespace

// A weapon placed with spawn flag 1 hangs where it was placed, welded to the
// world by a fixed constraint, until it is picked up; without the flag it
// falls. The host's Bullet physics with a world whose brush model *1 (a box
// 8 across) stands for the weapon's world model.
namespace
{
class CRackedWeapon : public CBaseCombatWeapon
{
public:
	const char *GetWorldModel() const override { return "*1"; }
};
// A saved level makes its entities again by classname.
REGISTER_ENTITY_FACTORY(weapon_racked, CRackedWeapon);

// Runs placed weapons in a real physics environment. The engine's interface pointers are globals,
// so they are aimed at this fixture's members during a test and put back afterwards.
class RackedWeaponTest : public EntityTest<>
{
protected:
	void SetUp() override
	{
		ASSERT_EQ(m_World.Problems(), 0);
		// The model lookup needs the world to resolve *1 and the collision interface to build a
		// shape from it, so both are set before it is installed.
		m_ModelInfo.SetWorld(&m_World.World());
		m_ModelInfo.SetPhysicsCollision(&m_Collision);
		m_pSavedModelInfo = modelinfo;
		modelinfo = &m_ModelInfo;
		m_pSavedCollisionModels = g_pCollisionModels;
		g_pPhysicsEngine = &m_Physics;
		g_pCollisionModels = &m_Collision;
		g_pSurfaceProps = &m_SurfaceProps;
		m_SurfaceProps.ParseSurfaceData("test", "\"default\" { }");
		m_Environment.SetGravity(Vector(0, 0, -600));
		g_pPhysicsEnvironment = &m_Environment;
		m_pSavedWorld = g_pWorldPhysicsObject;
		PhysObjectParams params = {};
		params.mass = 1.0f;
		// The static body that falling weapons land on, with its top at z = 0; a weapon placed at
		// 100 therefore has room to fall.
		g_pWorldPhysicsObject =
			m_Environment.CreatePolyObjectStatic(&m_Ground, 0, Vector(0, 0, 0), QAngle(0, 0, 0), &params);
		m_Engine.Globals().m_flCurTime = 10.0f;
		m_Engine.Globals().m_flIntervalPerTick = 0.015f;
	}
	void TearDown() override
	{
		// Entities go first, while the environment that holds their physics objects and welds is
		// still reachable. Only then is the ground destroyed and are the pointers reset.
		EntityTest::TearDown();
		m_Environment.DestroyObject(g_pWorldPhysicsObject);
		g_pWorldPhysicsObject = m_pSavedWorld;
		g_pPhysicsEnvironment = nullptr;
		g_pPhysicsEngine = nullptr;
		g_pSurfaceProps = nullptr;
		g_pCollisionModels = m_pSavedCollisionModels;
		modelinfo = m_pSavedModelInfo;
	}
	CRackedWeapon *Place(int spawnflags)
	{
		CRackedWeapon *weapon = Make<CRackedWeapon>("weapon_racked");
		// Flags and position are set before the fall is started, because that call reads the flag
		// and welds the weapon where it stands.
		weapon->m_spawnflags = spawnflags;
		weapon->SetAbsoluteOrigin(Vector(0, 0, 100));
		weapon->InitFallToGround();
		return weapon;
	}
	static float Height(CBaseEntity *weapon)
	{
		Vector origin;
		QAngle angles;
		// Read from the physics object, since the tests step the environment directly and run no
		// entity frames that would update the weapon's own origin.
		weapon->PhysicsObject()->GetPosition(&origin, &angles);
		return origin.z;
	}

	CTestWorld m_World{"box -512 -512 -64 512 512 0\nmodel *1\nbox -4 -4 -4 4 4 4\nworld\n"};
	CHostModelInfo m_ModelInfo;
	CPhysics m_Physics;
	CPhysicsCollision m_Collision;
	CPhysicsSurfaceProps m_SurfaceProps;
	CPhysicsEnvironment m_Environment;
	// The static body is made from this shape by address, so it must stay alive until TearDown has
	// destroyed that body.
	const CPhysCollide m_Ground{Vector(-512, -512, -16), Vector(512, 512, 0)};
	IModelInfoServer *m_pSavedModelInfo = nullptr;
	IPhysicsCollision *m_pSavedCollisionModels = nullptr;
	IPhysicsObject *m_pSavedWorld = nullptr;
};
} // namespace

TEST_F(RackedWeaponTest, AWeaponPlacedConstrainedHangsAndALooseOneFalls)
{
	CRackedWeapon *racked = Place(SF_WEAPON_START_CONSTRAINED);
	CRackedWeapon *loose = Place(0);
	ASSERT_NE(racked->PhysicsObject(), nullptr);
	ASSERT_NE(loose->PhysicsObject(), nullptr);
	ASSERT_NE(racked->Constraint(), nullptr);
	EXPECT_EQ(loose->Constraint(), nullptr);
	// The weld carries a pointer to its weapon, so whoever is handed the constraint can find its
	// owner.
	EXPECT_EQ(racked->Constraint()->GetGameData(), racked);
	// 60 steps of 0.015 s are 0.9 s; at 600 units per second squared a free fall covers about 243
	// units, so a loose weapon has reached the ground long before.
	for (int step = 0; step < 60; ++step)
		m_Environment.Simulate(0.015f);
	EXPECT_NEAR(Height(racked), 100.0f, 0.5f);
	EXPECT_LT(Height(loose), 90.0f);
	// Falling to the ground again lets the old weld go first.
	racked->InitFallToGround();
	EXPECT_NE(racked->Constraint(), nullptr);
	racked->DestroyConstraint();
	EXPECT_EQ(racked->Constraint(), nullptr);
	for (int step = 0; step < 60; ++step)
		m_Environment.Simulate(0.015f);
	EXPECT_LT(Height(racked), 90.0f) << "without its weld it falls";
}

// The weld is saved with the weapon and made again by the load: the loaded
// weapon hangs where it was, its weld naming it.
TEST_F(RackedWeaponTest, ALoadedRackedWeaponIsWeldedAgain)
{
	CSaveRestoreBlockSet blocks("RackedWeaponTest");
	// Both blocks are needed: one holds the entity's fields, the other its physics object and
	// constraint.
	blocks.AddBlockHandler(GetEntitySaveRestoreBlockHandler());
	blocks.AddBlockHandler(GetPhysSaveRestoreBlockHandler());
	CSaveRestoreBuffer *buffer = InitSaveRestoreBuffer(65536);
	ASSERT_NE(buffer, nullptr);
	ASSERT_NE(Place(SF_WEAPON_START_CONSTRAINED)->Constraint(), nullptr);

	// The callback removes the placed weapon between saving and loading, so the one found
	// afterwards can only be the loaded one.
	SaveAndRestoreLevel(blocks, buffer, [this] { m_Context.RemoveListedEntities(); });
	FreeSaveRestoreBuffer(buffer);
	g_pPhysSaveRestoreManager->ForgetAllModels();
	// The cast holds because the factory registered for this classname makes a CRackedWeapon.
	auto *loaded = static_cast<CRackedWeapon *>(gEntList.FindEntityOfClass(nullptr, "weapon_racked"));
	ASSERT_NE(loaded, nullptr);
	// The load made this entity, not the fixture's Make, so it is handed over to be removed with
	// the others.
	m_Context.Track(loaded);
	ASSERT_NE(loaded->PhysicsObject(), nullptr);
	ASSERT_NE(loaded->Constraint(), nullptr) << "the weld was not made again";
	EXPECT_EQ(loaded->Constraint()->GetGameData(), loaded);
	// Simulated again, because a constraint that merely exists would not show that it still holds
	// the weapon up.
	for (int step = 0; step < 60; ++step)
		m_Environment.Simulate(0.015f);
	EXPECT_NEAR(Height(loaded), 100.0f, 0.5f);
}
