// Received state of the game's own classes on the client, then one predicted
// frame of the local player. The input is a list of 7-byte records: an
// entity (the local player, "DT_ZYRPlayer" with its owner-only table; its
// VAV45, "DT_WeaponMPN"; the ghost, "DT_WeaponGhost"; the rules object,
// "DT_ZYRGameRules"; a retrieval point, "DT_ZyrGhostRetrievalPoint"; a
// control point, "DT_ZyrControlPoint"), a property of its flattened
// receive table (two bytes) and a 32-bit value (an integer, a float's bits,
// a vector's x, or a text's length) handed to that property's proxy as the
// engine would. The last byte, when the records leave one, holds the
// player's buttons for the frame. Whatever arrives, the player's movement
// step (the abilities: lean, thermoptic, vision, muzzle flash) and three
// ticks of its weapons (attack, reload, aim, the volley) must run without
// reading or writing out of bounds, and the clip never goes below empty.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "client/core/classmap.h"
#include "client/core/engineinterfaces.h"
#include "client/game/zyrgamerules.h"
#include "client/game/zyrobjectives.h"
#include "client/game/zyrplayer.h"
#include "client/input/prediction.h"
#include "engine/imodelinfo.h"
#include "fuzz/clientreceive.h"
#include "game_shared/animation/activityregistry.h"
#include "game_shared/player/zyrfirearms.h"
#include "game_shared/player/zyrghost.h"
#include "host/core/enginehost.h"
#include "tier0/dbg.h"

namespace
{
using FuzzReceive::FlatProp;

constexpr int kEntities = 6;

struct Scene
{
	CEngineHost host;
	CPrediction predicting;
	C_ZYRGameRules *rules = nullptr;
	C_ZYRPlayer *player = nullptr;
	C_WeaponMPN *gun = nullptr;
	C_WeaponGhost *ghost = nullptr;
	C_ZyrGhostRetrievalPoint *retrieval = nullptr;
	C_ZyrControlPoint *control = nullptr;
	std::vector<FlatProp> props[kEntities];
	int m_nPlayerModel = 0;
	int m_nGunModel = 0;

	Scene()
	{
		FuzzReceive::StartClient(host, predicting);
		m_nPlayerModel = host.GetEngineServer().PrecacheModel("models/player.mdl", true);
		m_nGunModel = host.GetEngineServer().PrecacheModel("models/weapons/v_mpn.mdl", true);
		FuzzReceive::Flatten(C_ZYRPlayer::GetReceiveTable(), 0, props[0], true);
		FuzzReceive::Flatten(C_WeaponMPN::GetReceiveTable(), 0, props[1], true);
		FuzzReceive::Flatten(C_WeaponGhost::GetReceiveTable(), 0, props[2], true);
		FuzzReceive::Flatten(C_ZYRGameRules::GetReceiveTable(), 0, props[3], true);
		FuzzReceive::Flatten(C_ZyrGhostRetrievalPoint::GetReceiveTable(), 0, props[4], true);
		FuzzReceive::Flatten(C_ZyrControlPoint::GetReceiveTable(), 0, props[5], true);
	}

	// The entities of one input, made before it and released after it: the
	// rules, the local player holding a VAV45 with a clip of 30, the ghost
	// on the ground, a retrieval and a control point.
	void Make()
	{
		rules = new C_ZYRGameRules;
		player = new C_ZYRPlayer;
		player->InitNetworkedEntity(1, 1);
		player->SetModelByNumber(m_nPlayerModel);
		C_BaseEntity::SetLocalPlayerEntity(player);
		gun = static_cast<C_WeaponMPN *>(GetClientClassMap()->CreateByMapName("weapon_mpn"));
		gun->InitNetworkedEntity(2, 1);
		gun->SetModelByNumber(m_nGunModel);
		gun->m_hWeaponScript = AcquireWeaponInfoSlot("weapon_mpn");
		FileWeaponInfo_t *script = WeaponInfoFromHandle(gun->m_hWeaponScript);
		script->iMaxClip1 = 30;
		script->iMaxClip2 = -1;
		static_cast<CZYRWeaponInfo *>(script)->m_flCycleTime = 0.075f;
		ghost = static_cast<C_WeaponGhost *>(GetClientClassMap()->CreateByMapName("weapon_ghost"));
		if (!gun || !ghost)
			abort();
		ghost->InitNetworkedEntity(3, 1);
		retrieval = new C_ZyrGhostRetrievalPoint;
		retrieval->InitNetworkedEntity(4, 1);
		control = new C_ZyrControlPoint;
		control->InitNetworkedEntity(5, 1);
		gpGlobals->m_flCurTime = 10.0f;
		gpGlobals->m_flFrameTime = 0.015f;
		player->m_fFlags |= FL_ONGROUND;
		player->m_hActiveWeapon = gun;
		player->m_iAmmo[1] = 90;
		gun->m_hOwner = player->GetRefEHandle();
		gun->m_iClip1 = 30;
		gun->m_iPrimaryAmmoType = 1;
		gun->m_iState = WEAPON_IS_ACTIVE;
	}
	void Release()
	{
		C_BaseEntity::SetLocalPlayerEntity(nullptr);
		for (C_BaseEntity *entity : {static_cast<C_BaseEntity *>(control), static_cast<C_BaseEntity *>(retrieval),
				 static_cast<C_BaseEntity *>(ghost), static_cast<C_BaseEntity *>(gun),
				 static_cast<C_BaseEntity *>(player)})
			entity->ReleaseObject();
		ResetWeaponInfoTable();
		delete rules;
		rules = nullptr;
	}

	void *Object(int entity)
	{
		switch (entity)
		{
		case 0: return player;
		case 1: return gun;
		case 2: return ghost;
		case 3: return rules;
		case 4: return retrieval;
		default: return control;
		}
	}
};
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
	static Scene *scene = new Scene;
	scene->Make();
	size_t at = 0;
	for (; at + 7 <= size; at += 7)
	{
		const int entity = data[at] % kEntities;
		const std::vector<FlatProp> &props = scene->props[entity];
		if (props.empty())
			continue;
		const FlatProp &prop = props[(data[at + 1] | data[at + 2] << 8) % props.size()];
		int32_t value;
		memcpy(&value, data + at + 3, sizeof(value));
		FuzzReceive::Receive(scene->Object(entity), prop, value);
	}
	const int buttons = at < size ? data[at] : IN_ATTACK;
	C_ZYRPlayer *player = scene->player;
	player->m_afButtonPressed = buttons & ~player->m_nButtons;
	player->m_nButtons = buttons;

	// One predicted frame: the player's per-command update, then its weapons
	// over three ticks.
	const int clip = scene->gun->m_iClip1;
	player->BeforeMovementThink();
	for (int tick = 0; tick < 3; ++tick)
	{
		gpGlobals->m_flCurTime += gpGlobals->m_flIntervalPerTick;
		player->WeaponsPostFrame();
	}
	// A shot takes a round only from a clip that holds one.
	if (scene->gun->m_iClip1 < 0 && scene->gun->m_iClip1 < clip)
		abort();
	scene->Release();
	return 0;
}
