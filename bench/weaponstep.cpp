// The weapon step of a command (CBasePlayer::WeaponsPostFrame and what it
// calls: the post-frame step, reload progress, the attack with its bullet
// volley, idle animation) for 32 armed players, in ns per player:
// - idle: no button held (idle animation once the idle time passes);
// - firing: attack held every command, one shot each (fire interval 0),
//   the clip refilled when it runs dry;
// - reloading: reload held, the reload finishing every 2 s of game time;
// and the same for the game's firearm base in the hands of the game's
// players (accuracy, sprint and trigger handling before the step; the
// magazine reload), its shot only spending a round.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <vector>

#include "entitytestcontext.h"
#include "game_shared/player/weaponinfo.h"
#include "game_shared/player/usercmd.h"
#include "levelregistries.h"
#include "server/core/level/entityfactory.h"
#include "server/core/util/entityutils.h"
#include "game_shared/player/ammodef.h"
#include "game_shared/player/zyrfirearmbase.h"
#include "server/game/zyrplayer.h"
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

class CBenchFirearm : public CWeaponZyrBaseFirearm
{
public:
	void FirePrimary() override { SetClip1(m_iClip1 - 1); }
};

const int kPlayers = 32;

template <class PlayerClass, class WeaponClass>
struct Armoury
{
	CSpewCapture quiet;
	CEntityTestContext context;
	testlevel::CWorld world;
	CTestGameRules rules;
	CTestModels models{context.Engine()};
	std::vector<PlayerClass *> players;
	std::vector<WeaponClass *> weapons;
	int ammo = -1;

	explicit Armoury(const char *weaponClass)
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
		FileWeaponInfo_t &info = *WeaponInfoFromHandle(AcquireWeaponInfoSlot(weaponClass));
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
			PlayerClass *player = context.template Make<PlayerClass>("player");
			player->m_fFlags |= 0x8000 | FL_ONGROUND; // no weapon needs to see it
			player->m_lifeState = 0;
			player->SetAbsoluteOrigin(Vector(static_cast<float>(i * 64), 0.0f, 0.0f));
			players.push_back(player);
		}
		for (PlayerClass *player : players)
		{
			player->MakeViewModel(0);
			WeaponClass *weapon = context.template Make<WeaponClass>(weaponClass);
			weapon->SpawnEntity();
			player->EquipWeapon(weapon);
			player->SwitchToWeapon(weapon);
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
		for (PlayerClass *player : players)
		{
			player->LatchButtons(buttons);
			player->WeaponsPostFrame();
		}
	}
};

template <class PlayerClass, class WeaponClass>
void RunWeaponStep(benchmark::State &state, const char *weaponClass, int buttons)
{
	Armoury<PlayerClass, WeaponClass> armoury(weaponClass);
	// The answer first: every player holds its weapon, and the step does
	// what the buttons ask.
	for (size_t i = 0; i < armoury.players.size(); ++i)
	{
		if (armoury.players[i]->ActiveWeapon() != armoury.weapons[i])
			std::abort();
		armoury.players[i]->AddAmmo(1000000, armoury.ammo, true);
	}
	armoury.Command(buttons);
	if (buttons == IN_ATTACK && armoury.weapons[0]->m_iClip1 != 29)
		std::abort();
	if (buttons == IN_RELOAD && !armoury.weapons[0]->m_bInReload && armoury.weapons[0]->m_iClip1 != 30)
		std::abort();

	for (auto _ : state)
	{
		armoury.Command(buttons);
		if (buttons == IN_ATTACK)
		{
			for (WeaponClass *weapon : armoury.weapons)
			{
				if (weapon->m_iClip1 < 1)
					weapon->SetClip1(30);
			}
		}
		else if (buttons == IN_RELOAD)
		{
			for (WeaponClass *weapon : armoury.weapons)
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

void BM_WeaponStep(benchmark::State &state, int buttons)
{
	RunWeaponStep<CBasePlayer, CBenchWeapon>(state, "weapon_bench", buttons);
}
void BM_FirearmStep(benchmark::State &state, int buttons)
{
	RunWeaponStep<CZYRPlayer, CBenchFirearm>(state, "weapon_bench_firearm", buttons);
}
BENCHMARK_CAPTURE(BM_WeaponStep, Idle, 0);
BENCHMARK_CAPTURE(BM_WeaponStep, Firing, IN_ATTACK);
BENCHMARK_CAPTURE(BM_WeaponStep, Reloading, IN_RELOAD);
BENCHMARK_CAPTURE(BM_FirearmStep, Idle, 0);
BENCHMARK_CAPTURE(BM_FirearmStep, Firing, IN_ATTACK);
BENCHMARK_CAPTURE(BM_FirearmStep, Reloading, IN_RELOAD);
} // namespace

REGISTER_ENTITY_FACTORY(weapon_bench, CBenchWeapon);
REGISTER_ENTITY_FACTORY(weapon_bench_firearm, CBenchFirearm);
