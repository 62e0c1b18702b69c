/*
 * Builds the receive tables through which a combat character's next-attack time and weapon handles
 * arrive, and ties them to a class record that can create the entity. A static object's
 * constructor fills them, the local-player table first because the character table nests it. The
 * ammunition calls that take a name turn it into a type number and hand over to the calls that
 * take a number.
 */
#include "client/animation/basecombatcharacter.h"

#include <cstddef>

#include "client/core/entity/receiveproxies.h"
#include "client/core/receivetable.h"
#include "game/clientclass.h"
#include "game_shared/player/ammodef.h"

#pragma GCC diagnostic ignored "-Winvalid-offsetof"

namespace
{
#define BCC_OFFSET(field) static_cast<int>(offsetof(C_BaseCombatCharacter, field))

ReceiveProp s_LocalProps[3];
ReceivePropTable s_LocalTable;
ReceiveProp s_CharacterProps[4];
ReceivePropTable s_CharacterTable;

struct CombatCharacterTables
{
	CombatCharacterTables()
	{
		MakeReceivePropInteger(s_LocalProps[0], "should_never_see_this", 0, 4);
		MakeReceivePropFloat(s_LocalProps[1], "m_flNextAttack", BCC_OFFSET(m_flNextAttack), 4, 0,
			ReceiveProxy_FloatToFloat);
		ReceiveProp weapon;
		MakeReceivePropIntegerWithProxy(weapon, "m_hMyWeapons[0]", 0, 4, ReceiveProxyEntityHandle);
		// Element n lands at the array's start plus n times sizeof(CBaseHandle), so the handles in
		// m_hMyWeapons must stay exactly as large as CBaseHandle. The element property itself has
		// offset 0 because the table supplies the position.
		MakeReceivePropIndexedTable(s_LocalProps[2], "m_hMyWeapons", BCC_OFFSET(m_hMyWeapons),
			static_cast<int>(sizeof(CBaseHandle)), MAX_WEAPONS, weapon);
		// Starts at element 1: the placeholder in element 0 stays out of the table. The count of 2
		// has to grow with the array when a property is added.
		s_LocalTable.Setup(s_LocalProps + 1, 2, "DT_BCCLocalPlayerExclusive");

		ReceiveProp *p = s_CharacterProps;
		MakeReceivePropInteger(p[0], "should_never_see_this", 0, 4);
		MakeReceivePropTable(p[1], "baseclass", 0, 0, C_BaseFlex::GetReceiveTable());
		MakeReceivePropTable(p[2], "bcc_localdata", 0, 0, &s_LocalTable);
		MakeReceivePropIntegerWithProxy(p[3], "m_hActiveWeapon", BCC_OFFSET(m_hActiveWeapon), 4,
			ReceiveProxyEntityHandle);
		s_CharacterTable.Setup(p + 1, 3, "DT_BaseCombatCharacter");
	}
} s_CombatCharacterTables;

CClientClassRecord s_CombatCharacterClass("CBaseCombatCharacter", C_BaseCombatCharacter::CreateNetworked, nullptr,
	&s_CharacterTable);
} // namespace

BEGIN_PREDICTION_DESC(C_BaseCombatCharacter)
	DEFINE_PRED_ARRAY(m_iAmmo, FIELD_INTEGER, MAX_AMMO_SLOTS, FTYPEDESC_INSENDTABLE),
	DEFINE_PRED_FIELD(m_flNextAttack, FIELD_FLOAT, FTYPEDESC_INSENDTABLE),
	DEFINE_PRED_FIELD(m_hActiveWeapon, FIELD_EHANDLE, FTYPEDESC_INSENDTABLE),
	DEFINE_PRED_ARRAY(m_hMyWeapons, FIELD_EHANDLE, MAX_WEAPONS, FTYPEDESC_INSENDTABLE),
END_PREDICTION_DESC()

C_BaseCombatCharacter::C_BaseCombatCharacter() = default;

ReceivePropTable *C_BaseCombatCharacter::GetReceiveTable()
{
	return &s_CharacterTable;
}

CClientClassRecord *C_BaseCombatCharacter::GetNetworkClass()
{
	return &s_CombatCharacterClass;
}

IClientNetworkable *C_BaseCombatCharacter::CreateNetworked(int entityIndex, int serialNumber)
{
	C_BaseCombatCharacter *entity = new C_BaseCombatCharacter;
	entity->InitNetworkedEntity(entityIndex, serialNumber);
	return entity;
}

int C_BaseCombatCharacter::AmmoCountByName(const char *ammoName) const
{
	const int ammoType = AmmoDefinitions()->FindAmmoIndex(ammoName);
	return ammoType == -1 ? 0 : AmmoCount(ammoType);
}

void C_BaseCombatCharacter::RemoveAmmoByName(int count, const char *ammoName)
{
	// An unknown name gives type -1, which RemoveAmmo ignores as a type outside the table.
	RemoveAmmo(count, AmmoDefinitions()->FindAmmoIndex(ammoName));
}

void C_BaseCombatCharacter::SetAmmoCount(int count, int ammoType)
{
	// A type from outside (a weapon's received type) writes only inside the
	// counts.
	if (ammoType < 0 || ammoType >= MAX_AMMO_SLOTS)
		return;
	m_iAmmo[ammoType] = count;
}
