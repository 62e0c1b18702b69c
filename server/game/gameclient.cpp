/*
 * Handles what players type: client commands, chat, "kill" and "use", and precaches the models and
 * sounds players need. ClientCommand tries its own few commands first, then offers the rest to the
 * game rules, and answers what they refuse as unknown. Chat enters through ChatCommand, which
 * limits its rate, and Host_Say, which cleans the text, sends it to each allowed listener, then
 * logs it and fires an event. The console has no player, so a null speaker stands for it.
 */
#include "server/game/gameclient.h"

#include <cstdio>
#include <cstring>

#include "engine/iengineserver.h"
#include "engine/igameevents.h"
#include "game_shared/util/recipientfilter.h"
#include "server/core/engineinterfaces.h"
#include "server/core/gameinterface.h"
#include "server/core/level/entitylist.h"
#include "server/core/net/clientconnections.h"
#include "server/core/util/entityutils.h"
#include "server/core/util/playermessages.h"
#include "server/core/util/textformat.h"
#include "server/effects/tempentity.h"
#include "server/game/clienthooks.h"
#include "server/game/gamerules.h"
#include "server/player/baseplayer.h"
#include "tier1/convar.h"
#include "tier1/strtools.h"

namespace
{
// The longest command text echoed back as unknown.
constexpr size_t kMaxEchoedCommand = 128;
// Chat: the longest text kept, the command buffer, the line (header, text
// and line end) and the characters header and text may take together.
constexpr size_t kMaxChatText = 127;
constexpr size_t kChatBufferSize = 1024;
constexpr size_t kChatLineSize = 256;
// Two less than the line's size, which leaves a place for the line feed and one for the
// terminator.
constexpr size_t kChatLineRoom = 254;
// Room for a name or text with every character escaped.
constexpr int kEscapedTextSize = 1024;
// A player's chat lines are at least this far apart (seconds).
constexpr float kChatFloodInterval = 0.66f;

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
	// The engine pointer is used below without a test, because ClientCommand has already checked
	// it.
	if (!g_pSvCheats || g_pSvCheats->GetInt() == 0 || !UTIL_CommandFromServerOwner() || !player)
		return;
	const char *first = engine->Cmd_Argv(1);
	if (!V_CompareNoCase(first, "stop"))
	{
		// "te stop" removes every tester; the search can go on from a removed one because removal
		// is queued.
		for (CBaseEntity *tester = gEntList.FindEntityOfClass(nullptr, "te_tester"); tester;
			 tester = gEntList.FindEntityOfClass(tester, "te_tester"))
			UTIL_RemoveEntity(tester);
		return;
	}
	CTempEntTester::CreateTester(player->GetWorldCentre(), player->GetEyeOrientation(), first, engine->Cmd_Argv(2));
}

} // namespace

void ClientPrecache()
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
		// The command counts as handled even when these conditions fail, so a player without the
		// rights gets no answer, not even "Unknown command".
		if (g_pDeveloper && g_pDeveloper->GetInt() != 0 && g_pSvCheats && g_pSvCheats->GetInt() != 0 &&
			UTIL_CommandFromServerOwner())
			KillTargetOrAim(player, engine->Cmd_Argv(1));
		return;
	}
	if (!V_CompareNoCase(command, "demorestart"))
	{
		player->ForceClientUpdate();
		return;
	}
	if (!V_CompareNoCase(command, "fade"))
	{
		UTIL_FadeScreenOfPlayer(player, 32, 63, 100, 200, 3.0f, 3.0f, 2);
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
	// The longest echo fits its buffer: 17 characters of lead text, 128 of command, a line feed
	// and the terminator make 147 of 160 bytes.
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

// Edits the caller's buffer and returns a pointer into it, so the result lives only as long as
// that buffer. Null means there is nothing to say.
char *PrepareChatText(char *text)
{
	if (!text || !*text)
		return nullptr;
	char *start = text;
	if (*start == '"')
	{
		// The last character goes together with the opening quote: "hi" in quotes becomes hi, and
		// an empty pair of quotes leaves nothing, so null is returned.
		start[strlen(start) - 1] = '\0';
		++start;
	}
	// The cut is counted from the buffer's first character, so a long text that lost an opening
	// quote keeps 126 characters rather than 127.
	if (strlen(start) > kMaxChatText)
		text[kMaxChatText] = '\0';
	return *start ? start : nullptr;
}

void Host_Say(CBasePlayer *speaker, bool teamOnly)
{
	if (!engine || engine->Cmd_Argc() < 1)
		return;
	const char *command = engine->Cmd_Argv(0);
	char buffer[kChatBufferSize];
	// For the two chat commands only the arguments are the message. With any other command word,
	// that word becomes the first part of the text.
	if (!V_CompareNoCase(command, "say") || !V_CompareNoCase(command, "say_team"))
	{
		if (engine->Cmd_Argc() < 2)
			return;
		V_CopyString(buffer, engine->Cmd_Args(), sizeof(buffer));
	}
	else if (engine->Cmd_Argc() >= 2)
	{
		snprintf(buffer, kChatLineSize, "%s %s", command, engine->Cmd_Args());
	}
	else
	{
		snprintf(buffer, kChatLineSize, "%s", command);
	}
	char *text = PrepareChatText(buffer);
	if (!text)
		return;

	// The rules decide how the line looks. Without rules there is no format and no prefix, and
	// listeners get the plain "name: text" line.
	const char *format = g_pGameRules ? g_pGameRules->ChatFormat(teamOnly, speaker) : nullptr;
	const char *prefix = g_pGameRules ? g_pGameRules->ChatPrefix(teamOnly, speaker) : nullptr;
	const char *location = g_pGameRules ? g_pGameRules->ChatLocation(teamOnly, speaker) : nullptr;
	const char *name = speaker ? speaker->GetPlayerName() : "Console";

	char line[kChatLineSize];
	if (!prefix || !*prefix)
		snprintf(line, sizeof(line), "%s: ", name);
	else if (location && *location)
		snprintf(line, sizeof(line), "%s %s @ %s: ", prefix, name, location);
	else
		snprintf(line, sizeof(line), "%s %s: ", prefix, name);
	// Header and text within 254 characters, then the line end.
	const size_t header = strlen(line);
	// With the header "Bob: " of 5 characters, 249 remain for the text; 5 + 249 + line feed +
	// terminator is exactly 256. A header of 254 or more leaves no room for text.
	const size_t room = header < kChatLineRoom ? kChatLineRoom - header : 0;
	// The text is shortened in place, so the formatted message, the log line and the event below
	// all carry the shortened text too.
	if (strlen(text) > room)
		text[room] = '\0';
	V_AppendString(line, text, sizeof(line));
	V_AppendString(line, "\n", sizeof(line));

	// With a format the name, text and location travel separately and the format arranges them;
	// otherwise the finished line is sent. Both use the reliable stream, so chat is not lost with
	// a dropped packet.
	auto sendTo = [&](CBasePlayer *recipient) {
		CSingleUserRecipientFilter filter(recipient);
		filter.UseReliableStream();
		if (format)
			UTIL_WriteSayText2(filter, speaker, true, format, name, text, location ? location : "", "");
		else
			UTIL_WriteSayText(filter, line, speaker, true);
	};
	for (int slot = 1; gpGlobals && slot <= gpGlobals->m_nMaxClients; ++slot)
	{
		CBasePlayer *client = ToBasePlayer(UTIL_PlayerAtIndex(slot));
		// The speaker is left out here and served after the loop, so it gets its own line exactly
		// once and without passing the team and hearing checks.
		if (!client || !client->GetEdict() || client == speaker || !client->IsConnectedClient())
			continue;
		if (teamOnly && !(g_pGameRules && g_pGameRules->AreTeammates(client, speaker)))
			continue;
		if (!client->CanHearChatFrom(speaker))
			continue;
		sendTo(client);
	}
	if (speaker)
		sendTo(speaker);

	// The line goes through "%s" because it holds player text, in which a percent sign must not
	// act as a format.
	if (engine->IsDedicatedServer())
		Msg("%s", line);

	char escapedName[kEscapedTextSize];
	char escapedText[kEscapedTextSize];
	// Player text must not close the quotes of the log line, so every text field is escaped first.
	// A console line reads "Console<0><Console><Console>" say "hello".
	UTIL_LogEscapeText(name, escapedName, sizeof(escapedName));
	UTIL_LogEscapeText(text, escapedText, sizeof(escapedText));
	const int userId = speaker ? speaker->UserId() : 0;
	const char *networkId = speaker ? speaker->NetworkIdText() : "Console";
	const char *teamName = speaker ? speaker->TeamNameText() : "Console";
	char escapedId[kEscapedTextSize];
	char escapedTeam[kEscapedTextSize];
	UTIL_LogEscapeText(networkId, escapedId, sizeof(escapedId));
	UTIL_LogEscapeText(teamName, escapedTeam, sizeof(escapedTeam));
	UTIL_LogPrintf(teamOnly ? "\"%s<%i><%s><%s>\" say_team \"%s\"\n" : "\"%s<%i><%s><%s>\" say \"%s\"\n",
		escapedName, userId, escapedId, escapedTeam, escapedText);

	if (IGameEvent *event = gameeventmanager ? gameeventmanager->CreateEvent("player_say") : nullptr)
	{
		// The event carries the text unescaped, unlike the log. All fields are set before
		// FireEvent, which hands the event over to the manager.
		event->SetInt("userid", userId);
		event->SetString("text", text);
		event->SetInt("priority", 1);
		gameeventmanager->FireEvent(event);
	}
}

void KillTargetsNamed(const char *name)
{
	DevMsg(2, "KillTarget: %s\n", name ? name : "");
	for (CBaseEntity *target = gEntList.FindEntityNamed(nullptr, name); target;
		 target = gEntList.FindEntityNamed(target, name))
	{
		DevMsg(2, "killing %s\n", target->GetClassname());
		UTIL_RemoveEntity(target);
	}
}

void KillTargetOrAim(CBasePlayer *player, const char *name)
{
	// The aim lookup is reached through a service pointer that may be unset. Without it, without a
	// player, or with nothing aimed at, the search by name runs instead.
	if (name && !*name && player && g_EntityListServices.m_pfnFindEntityUnderAim)
	{
		if (CBaseEntity *aimed = g_EntityListServices.m_pfnFindEntityUnderAim(player))
		{
			Msg("killing %s\n", CBaseEntity::GetDebugLabel(aimed));
			UTIL_RemoveEntity(aimed);
			return;
		}
	}
	KillTargetsNamed(name ? name : "");
}

int PlayerUserIdOf(CBaseEntity *entity)
{
	// Any missing link, be it the entity, the engine or the edict, gives -1.
	return entity && engine && entity->GetEdict() ? engine->GetPlayerUserId(entity->GetEdict()) : -1;
}

namespace
{
// "say"/"say_team": a player's line is taken when more than 0.66 s have
// passed since its last one; the server console always speaks.
void ChatCommand(bool teamOnly)
{
	CBasePlayer *issuer = UTIL_CommandIssuer();
	if (!issuer)
	{
		// The console belongs to no team, so its "say_team" is dropped and Host_Say never has to
		// match teammates against a null speaker.
		if (!teamOnly)
			Host_Say(nullptr, false);
		return;
	}
	const float now = gpGlobals ? gpGlobals->m_flCurTime : 0.0f;
	// After a line at 10.0 s, one at 10.5 s is dropped without notice and one at 10.7 s is taken.
	// Dropped lines do not restart the wait.
	if (now - issuer->m_fLastPlayerTalkTime <= kChatFloodInterval)
		return;
	Host_Say(issuer, teamOnly);
	// The time is stored even when Host_Say found nothing to send, so an empty "say" also starts
	// the interval.
	issuer->m_fLastPlayerTalkTime = now;
}

ConCommand say_command("say", [] { ChatCommand(false); }, "Display player message", 0);
ConCommand say_team_command("say_team", [] { ChatCommand(true); }, "Display player message to team", 0);
} // namespace

namespace
{
// "kill": the issuing player kills itself; in a single-player game an
// argument names the players (by a part of their name) that do.
void KillCommand()
{
	CBasePlayer *issuer = UTIL_CommandIssuer();
	const int argc = engine ? engine->Cmd_Argc() : 0;
	// Without an engine argc is 0, so this branch returns before the engine is used below. In
	// multiplayer any argument is ignored, so a player can only kill itself.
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
		// The match is case-sensitive and does not stop at the first hit: "bo" picks both "Jimbo"
		// and "Rambo", but not "Bob".
		if (player && strstr(player->GetPlayerName(), part))
			player->KillSelf();
	}
}

ConCommand kill_command("kill", KillCommand, "kills the player", 0);

// "use <weapon_name>": the issuing player takes out its weapon of that class.
void UseCommand()
{
	CBasePlayer *issuer = UTIL_CommandIssuer();
	// Without an issuing player or a weapon name the command does nothing.
	if (issuer && engine && engine->Cmd_Argc() > 1)
		issuer->SelectWeaponByName(engine->Cmd_Argv(1), 0);
}

ConCommand use_command("use", UseCommand, "Use a particular weapon\t\nArguments: <weapon_name>", 0);
} // namespace
