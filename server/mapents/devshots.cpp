/*
 * Runs a level's screenshot session as a chain of timed thinks, with cameras from a text file
 * joining those placed in the map. One file-wide count ties the parts together: a camera takes its
 * place in the queue from it when it spawns and lowers it after its shot, and the one that finds
 * itself last asks for the next map. The system clears the count before a level's entities spawn,
 * then reads the camera file once, on the first frame past the start delay. The shots and the map
 * change are commands sent to a single player's client.
 */
#include "server/mapents/devshots.h"

#include <cstdio>

#include "engine/iengineserver.h"
#include "server/core/engineinterfaces.h"
#include "server/core/level/entityfactory.h"
#include "server/core/level/mapentities.h"
#include "server/core/util/debugdraw.h"
#include "server/core/util/entityutils.h"
#include "server/player/basecombatweapon.h"
#include "server/player/baseplayer.h"
#include "tier0/dbg.h"
#include "tier0/icommandline.h"
#include "tier1/appsystems.h"
#include "tier1/keyvalues.h"

REGISTER_ENTITY_FACTORY(point_devshot_camera, CPointDevShotCamera);

namespace
{
// The hold must stay shorter than the spacing: with 4 s against 5 s a camera finishes one second
// before the next one in the queue takes the view.
constexpr float kDevShotStartDelay = 5.0f;
constexpr float kDevShotSpacing = 5.0f;
constexpr float kDevShotHoldTime = 4.0f;

int g_iDevShotCameraCount = 0;
CDevShotSystem g_DevShotSystem;

bool DevShotsRequested()
{
	// FindParm gives the option's position on the command line, and 0 when it is absent.
	return CommandLine_Tier0()->FindParm("-makedevshots") != 0;
}

void SendDevShotCommand(CBasePlayer *player, const char *command)
{
	if (player && engine && player->GetEdict())
		engine->ClientCommand(player->GetEdict(), command);
}
} // namespace

BEGIN_DATADESC(CPointDevShotCamera)
	DEFINE_KEYFIELD(m_iszCameraName, FIELD_STRING, "cameraname"),
	DEFINE_KEYFIELD(m_iFOV, FIELD_INTEGER, "FOV"),
	DEFINE_FUNCTION(DevShotThink_Setup),
	DEFINE_FUNCTION(DevShotThink_TakeShot),
	DEFINE_FUNCTION(DevShotThink_PostShot),
END_DATADESC()

int DevShots_CameraCount()
{
	return g_iDevShotCameraCount;
}

bool DevShots_IsSafeCameraName(const char *name)
{
	if (!name || !name[0])
		return false;
	// One character outside the set rejects the whole name: "cam_01" passes, while "cam 1" fails
	// at the space and "a/b" at the slash.
	for (const char *c = name; *c; ++c)
	{
		const bool letter = (*c >= 'a' && *c <= 'z') || (*c >= 'A' && *c <= 'Z');
		const bool digit = *c >= '0' && *c <= '9';
		if (!letter && !digit && *c != '_' && *c != '-')
			return false;
	}
	return true;
}

CBasePlayer *DevShots_Player()
{
	if (!gpGlobals)
		return nullptr;
	if (gpGlobals->m_nMaxClients < 2)
		return UTIL_SinglePlayerHost();
	if (engine && engine->IsDedicatedServer())
		return nullptr;
	return UTIL_GetListenServerHost();
}

// ---------------------------------------------------------------------------
// The system

void CDevShotSystem::OnLevelLoadBeforeEntities()
{
	m_bIssuedNextMapCommand = false;
	m_bParsedMapFile = false;
	// Cleared before the map's entities spawn, because each camera reads the count in SpawnEntity
	// to find its turn.
	g_iDevShotCameraCount = 0;
}

void CDevShotSystem::RemoveSelfIfRequested()
{
	if (!DevShotsRequested())
		GameSystems_Remove(this);
}

void CDevShotSystem::FrameUpdatePostEntityThink()
{
	if (!gpGlobals || gpGlobals->m_flCurTime < kDevShotStartDelay || m_bParsedMapFile || m_bIssuedNextMapCommand)
		return;
	// Set before the file is read, so a missing file is tried once and not on every later frame.
	m_bParsedMapFile = true;
	const char *mapName = gpGlobals->m_pszMapName;
	char path[260];
	snprintf(path, sizeof(path), "maps/%s.txt", mapName ? mapName : "");
	KeyValues *cameras = new KeyValues("MapCameras");
	if (cameras->ReadFromFile(g_pFullFileSystem, path, "MOD"))
	{
		Warning("Devshots: Loading point_devshot_camera positions from %s. \n", path);
		for (KeyValues *block = cameras->FirstChild(); block; block = block->NextSibling())
		{
			const char *name = block->GetKeyNameText();
			if (!DevShots_IsSafeCameraName(name))
			{
				Warning("Devshots: skipping camera \"%s\": a camera name may hold only letters, digits, '_' and "
						"'-'.\n",
					name ? name : "");
				continue;
			}
			CBaseEntity *camera = CreateEntityByName("point_devshot_camera");
			if (!camera)
				continue;
			camera->ApplyKeyValue("cameraname", name);
			camera->ApplyKeyValue("origin", block->ReadString("origin", "0 0 0"));
			camera->ApplyKeyValue("angles", block->ReadString("angles", "0 0 0"));
			camera->ApplyKeyValue("FOV", block->ReadString("FOV", "75"));
			RunEntitySpawn(camera);
			// The level is already running when these cameras are made, so each is spawned and
			// activated by hand here.
			camera->ActivateOnLevelStart();
		}
	}
	cameras->Destroy();

	// The count covers map-placed and file cameras alike, so zero means that neither source gave
	// one.
	if (g_iDevShotCameraCount == 0)
	{
		Warning("Devshots: No point_devshot_camera in %s. Moving to next map.\n", mapName ? mapName : "");
		if (CBasePlayer *player = DevShots_Player())
		{
			SendDevShotCommand(player, "devshots_nextmap");
			m_bIssuedNextMapCommand = true;
		}
	}
}

// ---------------------------------------------------------------------------
// The camera

int CPointDevShotCamera::RecomputeTransmitState()
{
	return SetEdictTransmitFlags(FL_EDICT_ALWAYS);
}

void CPointDevShotCamera::SpawnEntity()
{
	BaseClass::SpawnEntity();
	if (!DevShotsRequested())
	{
		UTIL_RemoveEntity(this);
		return;
	}
	SetThinkContext(static_cast<BASEPTR>(&CPointDevShotCamera::DevShotThink_Setup), 0.0f, nullptr);
	// The count before the increment is the place in the queue. The third camera, spawned at time
	// 1 with a count of 2, starts at 1 + 5 + 10 = 16 s. File cameras spawn at about 5 s, so they
	// queue behind the map's own.
	ScheduleThink(gpGlobals->m_flCurTime + kDevShotStartDelay + kDevShotSpacing * g_iDevShotCameraCount);
	++g_iDevShotCameraCount;
}

void CPointDevShotCamera::DevShotThink_Setup()
{
	CBasePlayer *player = DevShots_Player();
	if (!player)
		return;
	for (const char *command : {"developer 0", "cl_drawhud 0", "sv_cheats 1", "god", "notarget"})
		SendDevShotCommand(player, command);
	// The player's body and weapon are hidden, so neither can show up in the picture.
	player->CollisionProp()->AddSolidFlags(FSOLID_NOT_SOLID);
	player->AddEffectFlags(EF_NODRAW);
	player->AssignViewEntity(this);
	player->SetFieldOfView(this, m_iFOV, 0.0f);
	if (CBaseCombatWeapon *weapon = player->ActiveWeapon())
		weapon->AddEffectFlags(EF_NODRAW);
	RefreshTransmitState();
	SetThinkContext(static_cast<BASEPTR>(&CPointDevShotCamera::DevShotThink_TakeShot), 0.0f, nullptr);
	// The shot is a think of its own, run after the view and the console settings have been
	// changed here.
	ScheduleThink(gpGlobals->m_flCurTime);
}

void CPointDevShotCamera::DevShotThink_TakeShot()
{
	CBasePlayer *player = DevShots_Player();
	if (!player)
		return;
	const char *name = m_iszCameraName ? m_iszCameraName : "";
	// Names of map-placed cameras have not passed the system's check, so the test is made again
	// before the name goes between quotes in a command. A rejected camera still keeps its turn and
	// is counted down afterwards.
	if (DevShots_IsSafeCameraName(name))
	{
		char command[300];
		snprintf(command, sizeof(command), "devshots_screenshot \"%s\"", name);
		SendDevShotCommand(player, command);
	}
	else
	{
		Warning("Devshots: skipping camera \"%s\": a camera name may hold only letters, digits, '_' and '-'.\n", name);
	}
	SetThinkContext(static_cast<BASEPTR>(&CPointDevShotCamera::DevShotThink_PostShot), 0.0f, nullptr);
	ScheduleThink(gpGlobals->m_flCurTime + kDevShotHoldTime);
}

void CPointDevShotCamera::DevShotThink_PostShot()
{
	CBasePlayer *player = DevShots_Player();
	if (!player)
		return;
	player->SetFieldOfView(this, 0, 0.0f);
	// The decrement yields the old value: with three cameras the successive calls see 3, 2 and 1,
	// and the one that sees 1 is the last.
	const int remaining = g_iDevShotCameraCount--;
	if (remaining == 1)
		SendDevShotCommand(player, "devshots_nextmap");
}
