// The local player's predicted weapon step on the client, as prediction
// runs it for each re-run command: the player's weapon post-frame step
// (the view models at the eye, the active weapon's attack with its shot
// count and volley hand-off) and the weapon's snapshot save into its
// prediction slot. Yardstick: 89 re-run commands a frame within 0.1 ms.
// The volley itself (traces, impacts) is the bullets' benchmark: here the
// player takes it without tracing.
#include <benchmark/benchmark.h>

#include <cstdlib>

#include "client/core/engineinterfaces.h"
#include "client/input/prediction.h"
#include "client/input/predictioncopy.h"
#include "client/player/basecombatweapon.h"
#include "client/player/baseplayer.h"
#include "client/player/baseviewmodel.h"
#include "engine/imodelinfo.h"
#include "game_shared/entity/bullets.h"
#include "game_shared/player/usercmd.h"
#include "host/core/enginehost.h"
#include "spewcapture.h"

namespace
{
// The commands prediction re-runs in one frame at most.
const int kCommands = 89;

class CBenchWeapon : public C_BaseCombatWeapon
{
public:
	bool IsPredictedWeapon() const override { return true; }
	float GetFireInterval() override { return 0.1f; }
	void PlayWeaponSound(int, float) override {}
};

class CBenchPlayer : public C_BasePlayer
{
public:
	void FireBulletVolley(const BulletVolleyInfo &info) override { m_nShots += info.m_iShots; }
	int m_nShots = 0;
};

struct Scene
{
	CSpewCapture quiet;
	CEngineHost host;
	CBenchPlayer *player = nullptr;
	CBenchWeapon *weapon = nullptr;
	C_BaseViewModel *viewModel = nullptr;
	// Re-run commands run inside a prediction pass.
	CPrediction predicting;
	CPrediction *predictionBefore = prediction;

	Scene()
	{
		predicting.SetPredicting(true);
		prediction = &predicting;
		modelinfoclient = static_cast<IModelInfoClient *>(
			CEngineHost::ClientFactory(MODELINFO_CLIENT_INTERFACE_VERSION, nullptr));
		mdlcache = &host.GetModelCache();
		gpGlobals = &host.GetClientGlobals();
		gpGlobals->m_flCurTime = 10.0f;
		gpGlobals->m_flFrameTime = 0.015f;
		gpGlobals->m_flIntervalPerTick = 0.015f;
		const int model = host.GetEngineServer().PrecacheModel("models/weapons/v_mpn.mdl", true);

		player = new CBenchPlayer;
		player->InitNetworkedEntity(1, 1);
		C_BaseEntity::SetLocalPlayerEntity(player);
		viewModel = new C_PredictedViewModel;
		viewModel->InitNetworkedEntity(2, 1);
		viewModel->SetModelByNumber(model);
		viewModel->m_hOwner = player->GetRefEHandle();
		player->m_hViewModel[0] = viewModel->GetRefEHandle();
		weapon = new CBenchWeapon;
		weapon->InitNetworkedEntity(3, 1);
		weapon->SetModelByNumber(model);
		weapon->m_hWeaponScript = AcquireWeaponInfoSlot("weapon_bench");
		WeaponInfoFromHandle(weapon->m_hWeaponScript)->iMaxClip1 = 30;
		WeaponInfoFromHandle(weapon->m_hWeaponScript)->iMaxClip2 = -1;
		weapon->m_hOwner = player->GetRefEHandle();
		weapon->m_iPrimaryAmmoType = 1;
		player->m_hActiveWeapon = weapon;
		player->m_iAmmo[1] = 90;
		weapon->AllocatePredictionSlots();
		viewModel->m_hWeapon = weapon->GetRefEHandle();
		player->m_nButtons = IN_ATTACK;
		weapon->m_flNextPrimaryAttack = gpGlobals->m_flCurTime;
	}
	~Scene()
	{
		C_BaseEntity::SetLocalPlayerEntity(nullptr);
		weapon->ReleaseObject();
		viewModel->ReleaseObject();
		player->ReleaseObject();
		ResetWeaponInfoTable();
		prediction = predictionBefore;
		modelinfoclient = nullptr;
		mdlcache = nullptr;
		gpGlobals = nullptr;
	}
	// One re-run command: a tick later, the weapon step, the snapshot.
	void Command(int command, bool save)
	{
		gpGlobals->m_flCurTime += gpGlobals->m_flIntervalPerTick;
		if (weapon->m_iClip1 <= 0)
			weapon->m_iClip1 = 30;
		player->WeaponsPostFrame();
		if (save)
			weapon->SaveData("bench", command % 90, PC_EVERYTHING);
	}
};

// Argument 1: with the snapshot save (the yardstick's case); 0: the step
// alone, to show what the save costs.
void BM_PredictedWeaponStepTimes89(benchmark::State &state)
{
	const bool save = state.range(0) != 0;
	Scene scene;
	// The answer first: over 89 commands of 15 ms with a 0.1 s interval the
	// held trigger fires 14 shots (one each 0.1 s started).
	for (int i = 0; i < kCommands; ++i)
		scene.Command(i, save);
	if (scene.player->m_nShots < 13 || scene.player->m_nShots > 14)
		abort();
	for (auto _ : state)
	{
		for (int i = 0; i < kCommands; ++i)
			scene.Command(i, save);
		benchmark::DoNotOptimize(scene.player->m_nShots);
	}
}
BENCHMARK(BM_PredictedWeaponStepTimes89)->Arg(1)->Arg(0)->Unit(benchmark::kMicrosecond);
} // namespace
