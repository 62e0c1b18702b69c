// Received weapon, view-model and grenade state on the client, then one
// predicted frame. The input is a list of 5-byte records: a property picked
// from the flattened receive tables of the local player's gun
// ("DT_BaseCombatWeapon" with its owner-only tables), its view model
// ("DT_PredictedViewModel") or a grenade ("DT_BaseGrenade"), and a 32-bit
// value (an integer, a float's bits, or the x of a vector) handed to that
// property's proxy as the engine would. The last byte, when the records
// leave one, holds the player's buttons for the frame. Whatever arrives,
// the weapon's post-frame step (attack, reload, idle, volley), the view
// models' placement and the view model's interpolation must run without
// reading or writing out of bounds, and fire no more rounds than the clip
// and the owner held.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "client/core/engineinterfaces.h"
#include "client/core/receivetable.h"
#include "client/input/prediction.h"
#include "client/player/basecombatweapon.h"
#include "client/player/basegrenade.h"
#include "client/player/baseplayer.h"
#include "client/player/baseviewmodel.h"
#include "engine/imodelinfo.h"
#include "fuzz/clientreceive.h"
#include "game/receivetable.h"
#include "game_shared/animation/activityregistry.h"
#include "game_shared/entity/bullets.h"
#include "game_shared/player/usercmd.h"
#include "host/core/enginehost.h"
#include "tier0/dbg.h"

namespace
{
// A player that keeps count of the rounds it fires instead of tracing them.
class CFuzzPlayer : public C_BasePlayer
{
public:
	void FireBulletVolley(const BulletVolleyInfo &info) override { m_nShots += info.m_iShots; }
	long m_nShots = 0;
};

// A predicted gun: the steps drive its view model.
class CFuzzWeapon : public C_BaseCombatWeapon
{
public:
	bool IsPredictedWeapon() const override { return true; }
	float GetFireInterval() override { return 0.1f; }
};

using FuzzReceive::FlatProp;

struct WeaponScene
{
	CEngineHost host;
	CPrediction predicting;
	CFuzzPlayer *player = nullptr;
	CFuzzWeapon *weapon = nullptr;
	C_PredictedViewModel *viewModel = nullptr;
	C_BaseGrenade *grenade = nullptr;
	std::vector<FlatProp> props[3];
	int m_nModel = 0;

	WeaponScene()
	{
		FuzzReceive::StartClient(host, predicting);
		m_nModel = host.GetEngineServer().PrecacheModel("models/weapons/v_mpn.mdl", true);
		FuzzReceive::Flatten(C_BaseCombatWeapon::GetReceiveTable(), 0, props[0]);
		FuzzReceive::Flatten(C_PredictedViewModel::GetReceiveTable(), 0, props[1]);
		FuzzReceive::Flatten(C_BaseGrenade::GetReceiveTable(), 0, props[2]);
	}

	// The entities of one input, made before it and released after it (so
	// that their bone caches go while the library's caches still stand):
	// the gun in the local player's hand, its view model at index 0.
	void Make()
	{
		const int model = m_nModel;
		player = new CFuzzPlayer;
		player->InitNetworkedEntity(1, 1);
		C_BaseEntity::SetLocalPlayerEntity(player);
		viewModel = new C_PredictedViewModel;
		viewModel->InitNetworkedEntity(2, 1);
		viewModel->SetModelByNumber(model);
		weapon = new CFuzzWeapon;
		weapon->InitNetworkedEntity(3, 1);
		weapon->SetModelByNumber(model);
		weapon->m_hWeaponScript = AcquireWeaponInfoSlot("weapon_fuzz");
		WeaponInfoFromHandle(weapon->m_hWeaponScript)->iMaxClip1 = 30;
		WeaponInfoFromHandle(weapon->m_hWeaponScript)->iMaxClip2 = -1;
		grenade = new C_BaseGrenade;
		grenade->InitNetworkedEntity(4, 1);
	}
	void Release()
	{
		C_BaseEntity::SetLocalPlayerEntity(nullptr);
		for (C_BaseEntity *entity : {static_cast<C_BaseEntity *>(grenade), static_cast<C_BaseEntity *>(weapon),
				 static_cast<C_BaseEntity *>(viewModel), static_cast<C_BaseEntity *>(player)})
			entity->ReleaseObject();
		ResetWeaponInfoTable();
	}
	void Reset()
	{
		gpGlobals->m_flCurTime = 10.0f;
		gpGlobals->m_flFrameTime = 0.015f;
		player->m_hActiveWeapon = weapon;
		player->m_hViewModel[0] = viewModel->GetRefEHandle();
		player->m_iAmmo[1] = 90;
		weapon->m_hOwner = player->GetRefEHandle();
		weapon->m_iClip1 = 30;
		weapon->m_iPrimaryAmmoType = 1;
		weapon->m_nViewModelIndex = 0;
		weapon->m_flNextPrimaryAttack = 10.0f;
		weapon->m_bInReload = false;
		viewModel->m_hOwner = player->GetRefEHandle();
		viewModel->m_hWeapon = weapon->GetRefEHandle();
	}

	void Receive(int entity, const FlatProp &flat, int32_t value)
	{
		C_BaseEntity *object = entity == 0 ? static_cast<C_BaseEntity *>(weapon)
							   : entity == 1 ? static_cast<C_BaseEntity *>(viewModel)
											 : static_cast<C_BaseEntity *>(grenade);
		FuzzReceive::Receive(object, flat, value);
	}
};
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
	static WeaponScene *scene = new WeaponScene;
	scene->Make();
	scene->Reset();
	size_t at = 0;
	for (; at + 5 <= size; at += 5)
	{
		const int entity = data[at] % 3;
		const std::vector<FlatProp> &props = scene->props[entity];
		const FlatProp &prop = props[(data[at] / 3) % props.size()];
		int32_t value;
		memcpy(&value, data + at + 1, sizeof(value));
		scene->Receive(entity, prop, value);
	}
	const int buttons = at < size ? data[at] : IN_ATTACK;
	scene->player->m_afButtonPressed = buttons & ~scene->player->m_nButtons;
	scene->player->m_nButtons = buttons & (IN_ATTACK | IN_ATTACK2 | IN_RELOAD);

	// One predicted frame: the player's weapon step (which places its view
	// models), then the frame's interpolation of the view model.
	const long clip = scene->weapon->m_iClip1 > 0 ? scene->weapon->m_iClip1 : 0;
	scene->player->m_nShots = 0;
	for (int tick = 0; tick < 3; ++tick)
	{
		gpGlobals->m_flCurTime += gpGlobals->m_flIntervalPerTick;
		scene->player->WeaponsPostFrame();
	}
	scene->viewModel->InterpolateForTime(gpGlobals->m_flCurTime);
	// No more rounds fly than the clip and the owner's 90 held.
	if (scene->player->m_nShots > clip + 90)
		abort();
	scene->Release();
	return 0;
}
