// One predicted step of the local game player with its weapon's frame, as
// prediction re-runs it for every pending command when a snapshot arrives:
// the game player's update of its abilities (lean with its room test,
// thermoptic, rank, vision, the friendly-target trace), the game's movement
// over a small course in the host's world and tracer, the weapon's
// post-frame step with a held trigger (its volley counted, not traced: the
// bullets have their own benchmark) and the snapshot saves. Yardstick: up
// to 89 re-run commands a frame at 60 fps; one step within 2 us. Reported:
// time per frame of 89 commands and per command, and beside it the game
// player's update of its abilities alone.
#include <benchmark/benchmark.h>

#include <cstdlib>

#include "client/core/cliententitylist.h"
#include "client/core/engineinterfaces.h"
#include "client/game/zyrplayer.h"
#include "client/input/input.h"
#include "client/input/prediction.h"
#include "client/input/predictioncopy.h"
#include "client/player/basecombatweapon.h"
#include "client/player/baseviewmodel.h"
#include "engine/imodelinfo.h"
#include "fakeengineclient.h"
#include "game_shared/entity/bullets.h"
#include "host/core/enginehost.h"
#include "spewcapture.h"
#include "testglobals.h"
#include "tracedworld.h"
#include "tier1/convar.h"

namespace
{
constexpr float kTick = 0.015f;

// A floor with a low wall along the lane's left, near enough that the
// room test of a lean that way meets it, and a crate ahead.
const char *const COURSE = "box -2048 -2048 -64 2048 2048 0\n"
						   "box -2048 20 0 2048 64 96\n"
						   "box 600 -200 0 664 -136 64\n";

class CBenchWeapon : public C_BaseCombatWeapon
{
public:
	bool IsPredictedWeapon() const override { return true; }
	float GetFireInterval() override { return 0.1f; }
	void PlayWeaponSound(int, float) override {}
};

// The game's player, counting the shots its weapon hands it.
class CBenchZYRPlayer : public C_ZYRPlayer
{
public:
	void FireBulletVolley(const BulletVolleyInfo &info) override { m_nShots += info.m_iShots; }
	int m_nShots = 0;
};

class PlayerStepScene
{
public:
	PlayerStepScene()
	{
		engine = &m_Engine;
		modelinfoclient = static_cast<IModelInfoClient *>(
			CEngineHost::ClientFactory(MODELINFO_CLIENT_INTERFACE_VERSION, nullptr));
		mdlcache = &m_Host.GetModelCache();
		m_Globals->m_flFrameTime = kTick;
		m_Globals->m_flIntervalPerTick = kTick;
		const int model = m_Host.GetEngineServer().PrecacheModel("models/weapons/v_mpn.mdl", true);

		m_pWorldEntity = new C_BaseEntity;
		m_pWorldEntity->InitNetworkedEntity(0, 1);
		// A Recon leaning left towards the wall (refused) on the way, cloaked,
		// in night vision.
		m_pPlayer = new CBenchZYRPlayer;
		m_pPlayer->InitNetworkedEntity(1, 1);
		m_pPlayer->m_iClassType = 1;
		C_BaseEntity::SetLocalPlayerEntity(m_pPlayer);
		m_pPlayer->m_flLaggedMovementValue = 1.0f;
		m_pPlayer->StoreMoveType(MOVETYPE_WALK);
		m_pPlayer->m_iHealth = 100;
		m_pPlayer->m_iTeamNum = 2;
		m_pPlayer->m_flMaxspeed = 250.0f;
		m_pPlayer->m_Local.m_flStepSize = 18.0f;
		m_pPlayer->m_vecViewOffset = Vector(0.0f, 0.0f, 57.0f);
		m_pPlayer->m_nTickBase = 100;
		m_pPlayer->m_iLean = ZYR_LEAN_REQUEST_LEFT;
		m_pPlayer->m_iThermoptic = 1;
		m_pPlayer->m_iVision = 2;
		m_pPlayer->AddEntityFlags(FL_ONGROUND);
		m_pPlayer->AssignGroundEntity(m_pWorldEntity);

		m_pViewModel = new C_PredictedViewModel;
		m_pViewModel->InitNetworkedEntity(2, 1);
		m_pViewModel->SetModelByNumber(model);
		m_pViewModel->m_hOwner = m_pPlayer->GetRefEHandle();
		m_pPlayer->m_hViewModel[0] = m_pViewModel->GetRefEHandle();
		m_pWeapon = new CBenchWeapon;
		m_pWeapon->InitNetworkedEntity(3, 1);
		m_pWeapon->SetModelByNumber(model);
		m_pWeapon->m_hWeaponScript = AcquireWeaponInfoSlot("weapon_bench");
		WeaponInfoFromHandle(m_pWeapon->m_hWeaponScript)->iMaxClip1 = 1000;
		WeaponInfoFromHandle(m_pWeapon->m_hWeaponScript)->iMaxClip2 = -1;
		m_pWeapon->m_iClip1 = 1000;
		m_pWeapon->m_hOwner = m_pPlayer->GetRefEHandle();
		m_pWeapon->m_iPrimaryAmmoType = 1;
		m_pPlayer->m_hActiveWeapon = m_pWeapon;
		m_pPlayer->m_iAmmo[1] = 90;
		m_pViewModel->m_hWeapon = m_pWeapon->GetRefEHandle();
		m_pWeapon->m_flNextPrimaryAttack = 0.0f;

		m_pPlayer->InitPredictable();
		m_pWeapon->InitPredictable();
		// The networked state every new snapshot restores.
		m_pPlayer->SaveData("bench", -1, PC_EVERYTHING);
		m_pWeapon->SaveData("bench", -1, PC_EVERYTHING);

		input->InitInput();
		for (int n = 1; n <= MAX_PREDICTED_COMMANDS; ++n)
		{
			input->BuildCommand(n, kTick, true);
			CUserCmd *command = input->GetCommandBySequence(n);
			command->forwardmove = 250.0f;
			command->viewangles = QAngle(0.0f, static_cast<float>((n % 30) - 15), 0.0f);
			command->buttons = IN_ATTACK;
		}
		prediction->OnUncompressedPacket();
		prediction->InitPrediction();
	}

	CSpewCapture m_Quiet;
	CEngineHost m_Host;
	CTracedWorld m_World{COURSE};
	CFakeEngineClient m_Engine;
	CScopedTestGlobals m_Globals{gpGlobals, 10.0f, 666};
	C_BaseEntity *m_pWorldEntity = nullptr;
	CBenchZYRPlayer *m_pPlayer = nullptr;
	C_BaseViewModel *m_pViewModel = nullptr;
	CBenchWeapon *m_pWeapon = nullptr;
};

PlayerStepScene &Scene()
{
	static PlayerStepScene s_Scene;
	return s_Scene;
}

// Every frame brings a new snapshot: all 89 commands run again from it.
void BM_PredictedPlayerStepTimes89(benchmark::State &state)
{
	PlayerStepScene &scene = Scene();
	static_cast<ConVar *>(ConVar_FindCommandBase("cl_pred_optimize"))->SetIntValue(0);
	int frame = 1000;
	// The answer first: the player walked, its lean was refused by the wall
	// beside it, and its weapon fired on the held trigger (one shot each
	// 0.1 s of the 1.3 s the commands span).
	// Each frame runs the commands again from the networked state (the
	// origin), so each ends at the same place with the same shots.
	const int shotsBefore = scene.m_pPlayer->m_nShots;
	prediction->Update(++frame, true, 0, MAX_PREDICTED_COMMANDS);
	const int shots = scene.m_pPlayer->m_nShots - shotsBefore;
	if (!scene.m_World.m_bLoaded || scene.m_pPlayer->GetLocalPosition().Length() < 100.0f || shots < 13 ||
		shots > 14 || scene.m_pPlayer->m_Lean.m_iState != ZYR_LEAN_UPRIGHT)
		abort();
	for (auto _ : state)
		prediction->Update(++frame, true, 0, MAX_PREDICTED_COMMANDS);
	benchmark::DoNotOptimize(scene.m_pPlayer->GetLocalPosition());
	state.counters["per_command"] =
		benchmark::Counter(static_cast<double>(state.iterations()) * MAX_PREDICTED_COMMANDS,
			benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_PredictedPlayerStepTimes89)->Unit(benchmark::kMicrosecond);

// The game player's share of a step alone: the update of its abilities
// (the lean's room trace, thermoptic, rank, vision, the friendly-target
// trace), 89 times a tick apart.
void BM_AbilitiesUpdateTimes89(benchmark::State &state)
{
	PlayerStepScene &scene = Scene();
	C_ZYRPlayer *player = scene.m_pPlayer;
	const float start = gpGlobals->m_flCurTime;
	for (auto _ : state)
	{
		for (int i = 0; i < MAX_PREDICTED_COMMANDS; ++i)
		{
			gpGlobals->m_flCurTime = start + i * kTick;
			player->UpdateLean();
			player->UpdateThermoptic();
			player->UpdateRankSound();
			player->UpdateVision();
			player->UpdateFriendlyTarget();
			player->m_flLastPreThink = gpGlobals->m_flCurTime;
		}
	}
	gpGlobals->m_flCurTime = start;
	benchmark::DoNotOptimize(player->m_flThermopticDistortion);
	state.counters["per_command"] =
		benchmark::Counter(static_cast<double>(state.iterations()) * MAX_PREDICTED_COMMANDS,
			benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_AbilitiesUpdateTimes89)->Unit(benchmark::kMicrosecond);
} // namespace
