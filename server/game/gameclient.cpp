#include "server/game/gameclient.h"

#include <cstdio>
#include <cstring>

#include "engine/iengineserver.h"
#include "server/core/engineinterfaces.h"
#include "server/core/gameinterface.h"
#include "server/core/level/entitylist.h"
#include "server/core/net/clientconnections.h"
#include "server/core/util/entityutils.h"
#include "server/core/util/playermessages.h"
#include "server/effects/tempentity.h"
#include "server/game/clienthooks.h"
#include "server/game/debugcommands.h"
#include "server/game/gamerules.h"
#include "server/player/baseplayer.h"
#include "tier1/convar.h"
#include "tier1/strtools.h"

namespace
{
// The longest command text echoed back as unknown.
constexpr size_t kMaxEchoedCommand = 128;

const char *const kPlayerMaterials[] = {
	"cable/cable.vmt",
	"cable/cable_lit.vmt",
	"cable/chain.vmt",
	"cable/rope.vmt",
	"sprites/blueglow1.vmt",
	"sprites/purpleglow1.vmt",
	"sprites/purplelaser1.vmt",
};

const char *const kPlayerSounds[] = {
	"Player.FallDamage",
	"Player.Swim",
	"Player.PickupWeapon",
	"Player.DenyWeaponSelection",
	"Player.WeaponSelected",
	"Player.WeaponSelectionClose",
	"Player.WeaponSelectionMoveSlot",
	"HUD.VodadiWin",
	"HUD.DIZWin",
	"HUD.Draw",
	"HUD.GhostPickUp",
	"HUD.GhostEquip",
	"ZyrPlayer.GhostPing",
	"Bounce.Glass",
	"Bounce.Metal",
	"Bounce.Flesh",
	"Bounce.Wood",
	"Bounce.Shrapnel",
	"Bounce.ShotgunShell",
	"Bounce.Shell",
	"Bounce.Concrete",
};

// "te": the temp-entity tester.
void TempEntityTestCommand(CBasePlayer *player)
{
	if (!g_pSvCheats || g_pSvCheats->GetInt() == 0 || !UTIL_CommandFromServerOwner() || !player)
		return;
	const char *first = engine->Cmd_Argv(1);
	if (!V_CompareNoCase(first, "stop"))
	{
		for (CBaseEntity *tester = gEntList.FindEntityOfClass(nullptr, "te_tester"); tester;
			 tester = gEntList.FindEntityOfClass(tester, "te_tester"))
			UTIL_RemoveEntity(tester);
		return;
	}
	CTempEntTester::CreateTester(player->GetWorldCentre(), player->GetEyeOrientation(), first, engine->Cmd_Argv(2));
}

} // namespace

void PrecachePlayerAssets()
{
	for (const char *material : kPlayerMaterials)
		CBaseEntity::PrecacheModelFile(material);
	for (const char *sound : kPlayerSounds)
		CBaseEntity::PrecacheScriptSound(sound);
	ClientGamePrecache();
}

void InitCorpseQueue()
{
}

void ClientCommand(CBasePlayer *player)
{
	if (!engine || engine->Cmd_Argc() < 1 || !player)
		return;
	const char *command = engine->Cmd_Argv(0);
	if (!V_CompareNoCase(command, "killtarget"))
	{
		KillTargetClientCommand(player, engine->Cmd_Argv(1));
		return;
	}
	if (!V_CompareNoCase(command, "te"))
	{
		TempEntityTestCommand(player);
		return;
	}
	// Anything else is the rules' to take; what they refuse is unknown.
	if (g_pGameRules && g_pGameRules->HandleClientCommand(command, player))
		return;
	if (strlen(command) <= kMaxEchoedCommand)
	{
		char message[kMaxEchoedCommand + 32];
		snprintf(message, sizeof(message), "Unknown command: %s\n", command);
		UTIL_PrintToClient(player, HUD_PRINTCONSOLE, message);
	}
	else
	{
		UTIL_PrintToClient(player, HUD_PRINTCONSOLE, "Console command too long.\n");
	}
}

namespace
{
// "kill": the issuing player kills itself; in a single-player game an
// argument names the players (by a part of their name) that do.
void KillCommand()
{
	CBasePlayer *issuer = UTIL_CommandIssuer();
	const int argc = engine ? engine->Cmd_Argc() : 0;
	if (argc < 2 || (g_pGameRules && g_pGameRules->IsMultiplayerGame()))
	{
		if (issuer)
			issuer->KillSelf();
		return;
	}
	const char *part = engine->Cmd_Argv(1);
	for (int slot = 1; gpGlobals && slot <= gpGlobals->m_nMaxClients; ++slot)
	{
		CBasePlayer *player = ToBasePlayer(UTIL_PlayerAtIndex(slot));
		if (player && strstr(player->GetPlayerName(), part))
			player->KillSelf();
	}
}

ConCommand kill_command("kill", KillCommand, "kills the player", 0);

// "use <weapon_name>": the issuing player takes out its weapon of that class.
void UseCommand()
{
	CBasePlayer *issuer = UTIL_CommandIssuer();
	if (issuer && engine && engine->Cmd_Argc() > 1)
		issuer->SelectWeaponByName(engine->Cmd_Argv(1), 0);
}

ConCommand use_command("use", UseCommand, "Use a particular weapon\t\nArguments: <weapon_name>", 0);
} // namespace
