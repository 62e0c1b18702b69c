// The weapon step of a command (CBasePlayer::WeaponsPostFrame and what it
// calls: the post-frame step, reload progress, the attack with its bullet
// volley, idle animation) for 32 armed players, in ns per player:
// - idle: no button held (idle animation once the idle time passes);
// - firing: attack held every command, one shot each (fire interval 0),
//   the clip refilled when it runs dry;
// - reloading: reload held, the reload finishing every 2 s of game time.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <vector>

#include "entitytestcontext.h"
#include "game_shared/weaponinfo.h"
#include "levelregistries.h"
#include "server/core/level/entityfactory.h"
#include "server/core/util/entityutils.h"
#include "server/game/ammodef.h"
#include "server/player/basecombatweapon.h"
#include "server/player/baseplayer.h"
#include "spewcapture.h"
#include "testgamerules.h"
#include "testmodels.h"
#include "tier1/strtools.h"

namespace
{
class CBenchWeapon : public CBaseCombatWeapon
{
};

const int kPlayers = 32;

struct Armoury
{
	CSpewCapture quiet;
	CEntityTestContext context;
	testlevel::CWorld world;
	CTestGameRules rules;
	CTestModels models{context.Engine()};
	std::vector<CBasePlayer *> players;
	std::vector<CBenchWeapon *> weapons;
	int ammo = -1;

	Armoury()
	{
		world.Precache();
		SetPrecacheAllowed(true);
		rules.m_bMultiplayer = true;
		CEngineGlobals &globals = context.Globals();
		globals.m_nMaxClients = kPlayers;
		globals.m_flCurTime = 10.0f;
		globals.m_flFrameTime = 0.015f;
		globals.m_flIntervalPerTick = 0.015f;
		models.Add("models/weapons/v_bench.mdl", testmodels::WeaponViewModel());

		CAmmoDef *table = AmmoDefinitions();
		if (table->FindAmmoIndex("bench_rounds") == -1)
			table->AddAmmoTypeByValues("bench_rounds", 0, 0, 8, 8, 1000000, 1.0f, 0);
		ammo = table->FindAmmoIndex("bench_rounds");
		FileWeaponInfo_t &info = *WeaponInfoFromHandle(AcquireWeaponInfoSlot("weapon_bench"));
		info.bParsedScript = true;
		V_CopyString(info.szViewModel, "models/weapons/v_bench.mdl", sizeof(info.szViewModel));
		V_CopyString(info.szWorldModel, "models/weapons/v_bench.mdl", sizeof(info.szWorldModel));
		V_CopyString(info.szAmmo1, "bench_rounds", sizeof(info.szAmmo1));
		info.iMaxClip1 = 30;
		info.iDefaultClip1 = 30;
		info.iMaxClip2 = -1;
		info.bAutoSwitchTo = info.bAutoSwitchFrom = true;

		// Players take the client slots first; view models and weapons follow.
		for (int i = 1; i <= kPlayers; ++i)
		{
			context.ReserveEdict(i);
			CBasePlayer *player = context.Make<CBasePlayer>("player");
			player->m_fFlags |= 0x8000; // no weapon needs to see it
			player->SetAbsoluteOrigin(Vector(static_cast<float>(i * 64), 0.0f, 0.0f));
			players.push_back(player);
		}
		for (CBasePlayer *player : players)
		{
			player->MakeViewModel(0);
			CBenchWeapon *weapon = context.Make<CBenchWeapon>("weapon_bench");
			weapon->SpawnEntity();
			weapon->DefaultTouch(player);
			weapons.push_back(weapon);
		}
		Tick(1.0f);
	}
	~Armoury()
	{
		SetPrecacheAllowed(false);
		context.RemoveListedEntities();
	}
	void Tick(float seconds = 0.015f)
	{
		CEngineGlobals &globals = context.Globals();
		globals.m_flCurTime += seconds;
		globals.m_nTickCount = TimeToTick(globals.m_flCurTime);
	}
	void Command(int buttons)
	{
		Tick();
		for (CBasePlayer *player : players)
		{
			player->UpdateButtonState(buttons);
			player->WeaponsPostFrame();
		}
	}
};

void RunWeaponStep(benchmark::State &state, int buttons)
{
	Armoury armoury;
	// The answer first: every player holds its weapon, and the step does
	// what the buttons ask.
	for (size_t i = 0; i < armoury.players.size(); ++i)
	{
		if (armoury.players[i]->ActiveWeapon() != armoury.weapons[i])
			std::abort();
		armoury.players[i]->AddAmmo(1000000, armoury.ammo, true);
	}
	armoury.Command(buttons);
	if (buttons == WEAPON_BUTTON_ATTACK && armoury.weapons[0]->m_iClip1 != 29)
		std::abort();
	if (buttons == WEAPON_BUTTON_RELOAD && !armoury.weapons[0]->m_bInReload && armoury.weapons[0]->m_iClip1 != 30)
		std::abort();

	for (auto _ : state)
	{
		armoury.Command(buttons);
		if (buttons == WEAPON_BUTTON_ATTACK)
		{
			for (CBenchWeapon *weapon : armoury.weapons)
			{
				if (weapon->m_iClip1 < 1)
					weapon->SetClip1(30);
			}
		}
		else if (buttons == WEAPON_BUTTON_RELOAD)
		{
			for (CBenchWeapon *weapon : armoury.weapons)
			{
				if (!weapon->m_bInReload && weapon->m_iClip1 == 30)
					weapon->SetClip1(10);
			}
		}
	}
	state.SetItemsProcessed(state.iterations() * kPlayers);
	state.counters["ns_per_player"] = benchmark::Counter(static_cast<double>(state.iterations() * kPlayers),
		benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void BM_WeaponStepIdle(benchmark::State &state)
{
	RunWeaponStep(state, 0);
}
void BM_WeaponStepFiring(benchmark::State &state)
{
	RunWeaponStep(state, WEAPON_BUTTON_ATTACK);
}
void BM_WeaponStepReloading(benchmark::State &state)
{
	RunWeaponStep(state, WEAPON_BUTTON_RELOAD);
}
BENCHMARK(BM_WeaponStepIdle);
BENCHMARK(BM_WeaponStepFiring);
BENCHMARK(BM_WeaponStepReloading);
} // namespace

REGISTER_ENTITY_FACTORY(weapon_bench, CBenchWeapon);
