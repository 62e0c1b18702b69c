// Weapons in tests: an ammunition type added once to the library's table, a
// weapon's script record filled as the scripts' reader would, and a fixture
// base with a level's name registries, test rules, test models, precaching
// allowed and a clock the test sets.
#pragma once

#include "entitytest.h"
#include "game_shared/player/weaponinfo.h"
#include "levelregistries.h"
#include "server/core/engineinterfaces.h"
#include "server/core/util/entityutils.h"
#include "game_shared/player/ammodef.h"
#include "server/player/basecombatweapon.h"
#include "server/player/baseplayer.h"
#include "testgamerules.h"
#include "testmodels.h"
#include "tier1/strtools.h"

// The index of the type of that name, added with the damage and the carry
// limit the first time.
inline int TestAmmoType(const char *name, int maxCarry, int playerDamage = 0)
{
	CAmmoDef *ammo = AmmoDefinitions();
	if (ammo->FindAmmoIndex(name) == -1)
		ammo->AddAmmoTypeByValues(name, 0, 0, playerDamage, playerDamage, maxCarry, 1.0f, 0);
	return ammo->FindAmmoIndex(name);
}

// The record of the weapon class: parsed, the two models, a primary clip of
// one ammunition type, no secondary clip, automatic switches on, weight 5.
inline FileWeaponInfo_t &TestWeaponScript(const char *classname, const char *viewModel, const char *worldModel,
	int clip, int defaultClip, const char *ammo)
{
	FileWeaponInfo_t &info = *WeaponInfoFromHandle(AcquireWeaponInfoSlot(classname));
	info.bParsedScript = true;
	V_CopyString(info.szViewModel, viewModel, sizeof(info.szViewModel));
	V_CopyString(info.szWorldModel, worldModel, sizeof(info.szWorldModel));
	info.iMaxClip1 = clip;
	info.iDefaultClip1 = defaultClip;
	info.iMaxClip2 = -1;
	info.iDefaultClip2 = 0;
	info.bAutoSwitchTo = true;
	info.bAutoSwitchFrom = true;
	info.iFlags = 0;
	info.iWeight = 5;
	V_CopyString(info.szAmmo1, ammo, sizeof(info.szAmmo1));
	info.szAmmo2[0] = '\0';
	return info;
}

// A weapon any NPC can wield: one activity it does not require.
class CWieldableWeapon : public CBaseCombatWeapon
{
public:
	const acttable_t *GetActivityTable() override
	{
		static const acttable_t s_Table[] = {{1, 1, false}};
		return s_Table;
	}
	int GetActivityTableCount() override { return 1; }
};

class WeaponTestBase : public EntityTest<>
{
protected:
	void SetUp() override
	{
		SetTime(10.0f);
		SetPrecacheAllowed(true);
		m_World.Precache();
	}
	void TearDown() override
	{
		SetPrecacheAllowed(false);
		m_Context.RemoveListedEntities();
		EntityTest::TearDown();
	}

	void SetTime(float time)
	{
		m_Engine.Globals().m_flCurTime = time;
		m_Engine.Globals().m_nTickCount = TimeToTick(time);
	}
	float Now() { return m_Engine.Globals().m_flCurTime; }
	// One command's buttons and the weapon steps after its movement.
	void Command(CBasePlayer *player, int buttons)
	{
		player->LatchButtons(buttons);
		player->WeaponsPostFrame();
	}

	testlevel::CWorld m_World;
	CTestGameRules m_Rules;
	CTestModels m_Models{m_Engine};
};
