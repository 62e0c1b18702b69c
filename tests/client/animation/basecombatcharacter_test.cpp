// The client's combat character: a new one carries nothing, its ammunition
// counts as the shared source says (bounded types, unlimited types, never
// below zero), its blood colour is what was last written, and the damage
// rules answer the ammunition table's damage.
#include <gtest/gtest.h>

#include "client/animation/basecombatcharacter.h"
#include "client/game/gamerules.h"
#include "client/player/baseplayer.h"
#include "game_shared/player/ammodef.h"

namespace
{
// The game's "AMMO_PRI" (carry 400) and an unlimited type added once.
int PrimaryAmmo()
{
	return AmmoDefinitions()->FindAmmoIndex("AMMO_PRI");
}

int UnlimitedAmmo()
{
	CAmmoDef *ammo = AmmoDefinitions();
	if (ammo->FindAmmoIndex("zc_unlimited") == -1)
		ammo->AddAmmoTypeByValues("zc_unlimited", 2, 0, 7, 3, AMMO_MAX_CARRY_INFINITE, 1.0f, 0);
	return ammo->FindAmmoIndex("zc_unlimited");
}
} // namespace

TEST(ClientCombatCharacter, ANewCharacterCarriesNothingAndBleedsColourZero)
{
	C_BaseCombatCharacter character;
	for (int i = 0; i < MAX_AMMO_SLOTS; i++)
		EXPECT_EQ(character.m_iAmmo[i], 0);
	for (int i = 0; i < character.WeaponSlotCount(); i++)
		EXPECT_FALSE(character.m_hMyWeapons[i].IsValid());
	EXPECT_FALSE(character.m_hActiveWeapon.IsValid());
	EXPECT_TRUE(character.IsCombatCharacterClass());
	EXPECT_EQ(character.AsCombatCharacter(), &character);
	// Neither set at construction nor received: 0 (alien blood) until written.
	EXPECT_EQ(character.GetBloodKind(), 0);
	character.SetBloodColor(247);
	EXPECT_EQ(character.GetBloodKind(), 247);
	EXPECT_EQ(C_BaseEntity().GetBloodKind(), -1);
}

TEST(ClientCombatCharacter, AmmunitionCountsStayInsideTheirTypes)
{
	C_BaseCombatCharacter character;
	const int primary = PrimaryAmmo();
	ASSERT_GT(primary, 0);
	for (int i = 0; i < MAX_AMMO_SLOTS; i++)
		character.m_iAmmo[i] = 5;

	struct Case
	{
		int type;
		int count;
	};
	// -1 (none) and any type outside 0 .. 31 read 0; an unlimited type 999.
	const Case reads[] = {{-1, 0}, {32, 0}, {1000, 0}, {INT32_MIN, 0}, {primary, 5}, {UnlimitedAmmo(), 999}};
	for (const Case &c : reads)
		EXPECT_EQ(character.AmmoCount(c.type), c.count) << c.type;
	EXPECT_EQ(character.AmmoCountByName("AMMO_PRI"), 5);
	EXPECT_EQ(character.AmmoCountByName("no such ammo"), 0);

	// A received type outside the counts writes nothing.
	character.SetAmmoCount(9, 32);
	character.SetAmmoCount(9, -1);
	for (int i = 0; i < MAX_AMMO_SLOTS; i++)
		EXPECT_EQ(character.m_iAmmo[i], 5) << i;
	character.SetAmmoCount(3, primary);
	EXPECT_EQ(character.AmmoCount(primary), 3);
}

TEST(ClientCombatCharacter, RemovingAmmunitionNeverGoesBelowZero)
{
	C_BaseCombatCharacter character;
	const int primary = PrimaryAmmo();
	struct Case
	{
		int had;
		int removed;
		int left;
	};
	const Case cases[] = {{3, 5, 0}, {10, 4, 6}, {10, 0, 10}, {10, -3, 10}};
	for (const Case &c : cases)
	{
		character.SetAmmoCount(c.had, primary);
		character.RemoveAmmo(c.removed, primary);
		EXPECT_EQ(character.AmmoCount(primary), c.left) << c.had << " - " << c.removed;
	}
	// Unlimited types and types outside the table lose nothing.
	character.SetAmmoCount(4, UnlimitedAmmo());
	character.RemoveAmmo(2, UnlimitedAmmo());
	EXPECT_EQ(character.m_iAmmo[UnlimitedAmmo()], 4);
	character.RemoveAmmo(2, 40);
	character.RemoveAmmo(2, -1);
	character.RemoveAmmoByName(2, "AMMO_PRI");
	EXPECT_EQ(character.AmmoCount(primary), 8);

	character.ClearAmmoCounts();
	for (int i = 0; i < MAX_AMMO_SLOTS; i++)
		EXPECT_EQ(character.m_iAmmo[i], 0);
}

TEST(ClientGameRules, AmmunitionDamageAndTheWeaponChoice)
{
	const int type = UnlimitedAmmo();
	C_MultiplayRules rules;
	C_BasePlayer player;
	C_BaseCombatCharacter character;
	// A player's shot does the player damage, anyone else's the non-player damage.
	EXPECT_EQ(g_pGameRules->AmmoTypeDamage(&player, &character, type), 7.0f);
	EXPECT_EQ(g_pGameRules->AmmoTypeDamage(&character, &player, type), 3.0f);
	EXPECT_EQ(g_pGameRules->AmmoTypeDamage(nullptr, &player, type), 3.0f);
	EXPECT_TRUE(player.IsPlayerClass());
	EXPECT_FALSE(character.IsPlayerClass());
	EXPECT_FALSE(g_pGameRules->EquipBestOtherWeapon(&player, nullptr));
	EXPECT_EQ(g_pGameRules->FindBestOtherWeapon(&character, nullptr), nullptr);
}
