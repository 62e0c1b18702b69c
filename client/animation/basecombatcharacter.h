// C_BaseCombatCharacter: the client side of every character that carries
// weapons (the base of the player and of non-player characters): its
// next-attack time, blood colour, ammunition counts, carried weapons and
// active weapon. The inventory ("DT_BCCLocalPlayerExclusive") reaches only
// the owning player's client.
//
// The ammunition and weapon operations are the shared combat-character source
// (game_shared/player/basecombatcharacter_shared.cpp and
// basecombatcharacter_weapons_shared.cpp), which the server builds too; the
// client runs them for the local player during prediction and for the HUD.
// Ammunition types index the counts only inside 0 .. 31: outside, a count
// reads 0 and nothing is written (a received type is outside input).
//
// The blood colour is neither set at construction nor received: it is 0
// until SetBloodColor writes it.
#pragma once

#include "client/animation/baseflex.h"
#include "client/core/entity/ehandle.h"
#include "game_shared/player/basecombatcharacter_shared.h"

class C_BaseCombatWeapon;

// The weapon operations run through the client's weapon class: the library
// builds them (game_shared/player/basecombatcharacter_weapons_shared.cpp), and
// the switching operations take their places in the class, once the client's
// header for that shared source ("sharedcombatweapon.h", naming the weapon
// class) is part of the library: client/CMakeLists.txt then defines
// CLIENT_COMBAT_WEAPON_BUILT for every client compilation.

class C_BaseCombatCharacter : public C_BaseFlex
{
public:
	typedef C_BaseFlex BaseClass;
	C_BaseCombatCharacter();

	const char *GetDeclaredClassName() override { return "C_BaseCombatCharacter"; }
	const char *GetNetworkClassName() override { return "C_BaseCombatCharacter"; }
	CClientClassRecord *GetNetworkClass() override;
	DECLARE_PREDICTION_DESC()
	static ReceivePropTable *GetReceiveTable();
	static IClientNetworkable *CreateNetworked(int entityIndex, int serialNumber);

	bool IsCombatCharacterClass() const override { return true; }
	C_BaseCombatCharacter *AsCombatCharacter() override { return this; }
	int GetBloodKind() override { return m_bloodColor; }

#ifdef CLIENT_COMBAT_WEAPON_BUILT
	// Weapons. Holsters the active weapon and takes this one out (the
	// view-model index is not used); whether it was taken out.
	virtual bool SwitchToWeapon(C_BaseCombatWeapon *weapon, int viewModelIndex = 0);
	virtual bool CanSwitchToWeapon(C_BaseCombatWeapon *weapon);
#endif
	// The weapon in hand; none when its handle does not resolve.
	virtual C_BaseCombatWeapon *ActiveWeapon() const;
	int WeaponSlotCount() const { return MAX_WEAPONS; }
	// The weapon in the position (0 to 47), none outside or when empty.
	C_BaseCombatWeapon *WeaponAt(int position) const;
	// The first carried weapon, in position order, whose classname equals the
	// text (case-sensitive) and whose subtype matches; none.
	C_BaseCombatWeapon *FindWeaponByName(const char *classname, int subType = 0) const;
	// Switches to the game rules' best other weapon when it is not the
	// current one; false otherwise.
	bool SwitchToNextBestWeapon(C_BaseCombatWeapon *current);

	// Ammunition. Rounds held: 0 for a type outside 0 .. 31 (-1: none), 999
	// for a type of unlimited carry.
	int AmmoCount(int ammoType) const;
	// AmmoCount of the type of that name; 0 for an unknown name.
	int AmmoCountByName(const char *ammoName) const;
	// Takes rounds (never below 0); nothing for a count below 1, a type
	// outside the table or an unlimited type.
	void RemoveAmmo(int count, int ammoType);
	void RemoveAmmoByName(int count, const char *ammoName);
	// Every count to 0.
	void ClearAmmoCounts();
	// Writes the count of a type; nothing outside 0 .. 31.
	void SetAmmoCount(int count, int ammoType);

	void SetBloodColor(int bloodKind) { m_bloodColor = bloodKind; }
	float NextAttackTime() const { return m_flNextAttack; }
	void SetNextAttackTime(float time) { m_flNextAttack = time; }

	float m_flNextAttack = 0.0f;
	int m_bloodColor = 0;
	int m_iAmmo[MAX_AMMO_SLOTS] = {};
	CHandle<C_BaseCombatWeapon> m_hMyWeapons[MAX_WEAPONS];
	CHandle<C_BaseCombatWeapon> m_hActiveWeapon;
};
