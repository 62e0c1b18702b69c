// The game player's client commands with any arguments, from any of four
// players in any player state and life state, with the players' chat and
// developer console commands (run as the player's client, with "sv_cheats"
// and "developer" on; the collision, effect and weapon-swap tests and
// "groundlist" among them), the dispatcher's own commands and the voice
// commands "vban" and "VModEnable": the input is a series of
// commands, each four bytes (the player, the state it is put in first, its
// life state, the command: one of the game's names or, past them, the first
// word of the text) and then its words up to a 0xFF byte (split at line
// breaks, at most six). "+buttons" is no console command: the player runs
// the abilities' per-command update with the buttons its text picks (each
// bit of its first byte one ability or movement button, the next four bytes
// a raw button word ORed in). After each command, one think of the player's
// state and an observer's settings check, every player's state, team,
// star, class, class record, lives and observer mode stay within their
// ranges, its origin is finite, the state record matches the state, and no
// squad of a team holds more than seven players; and after the level's end
// every entity is gone.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "entitytestcontext.h"
#include "fakeengine.h"
#include "server/core/gameinterface.h"
#include "server/game/gameclient.h"
#include "server/game/team.h"
#include "server/game/voicemanager.h"
#include "server/game/zyrplayer.h"
#include "spewcapture.h"
#include "tier0/dbg.h"
#include "tier1/convar.h"

namespace
{
const char *const kCommands[] = {"jointeam", "playerstate_reverse", "playerready", "setclass", "loadout",
	"velorquin", "morlink", "SetVariant", "joinstar", "kill", "spec_mode", "spec_next", "spec_prev", "spec_player",
	"spec_goto", "use", "+buttons", "say", "say_team", "buddha", "give", "fov", "setmodel", "noclip", "god",
	"notarget", "setpos", "setang", "hurtme", "killtarget", "demorestart", "fade", "te", "vban", "VModEnable",
	"cast_ray", "cast_hull", "drawline", "drawcross", "test_dispatcheffect", "phys_swap", "bug_swap", "groundlist"};
const int kCommandCount = static_cast<int>(sizeof(kCommands) / sizeof(kCommands[0]));
// From "say" on the names are console commands of the issuing client or
// the dispatcher's and voice manager's commands.
const int kFirstConsoleCommand = 17;
const int kPlayers = 4;

// A fresh level for every input: four connected players and the four
// teams, all removed again afterwards.
struct Level
{
	CEntityTestContext context;
	ConVar cheats{"sv_cheats", "1", FCVAR_UNLINKED};
	ConVar developer{"developer", "1", FCVAR_UNLINKED};
	ConVar *savedCheats = g_pSvCheats;
	ConVar *savedDeveloper = g_pDeveloper;
	CZYRPlayer *players[kPlayers] = {};

	Level()
	{
		context.Globals().m_nMaxClients = kPlayers;
		context.Globals().m_flCurTime = 1.0f;
		g_pSvCheats = &cheats;
		g_pDeveloper = &developer;
		for (int slot = 0; slot < kPlayers; ++slot)
		{
			context.ReserveEdict(slot + 1);
			players[slot] = context.Make<CZYRPlayer>("player");
			players[slot]->SpawnEntity();
		}
		const char *const names[] = {"Unassigned", "Spectator", "Vodadi", "DIZ"};
		for (int number = 0; number < 4; ++number)
		{
			CTeam *team = context.Make<CZYRTeam>("zyr_team_manager");
			team->Init(names[number], number);
			g_Teams.AddToTail(team);
		}
	}
	~Level()
	{
		// The level's end removes every entity: also the weapons dropped
		// at a death, which belong to no one.
		context.RemoveListedEntities();
		g_Teams.RemoveAll();
		g_pSvCheats = savedCheats;
		g_pDeveloper = savedDeveloper;
		// Whatever the commands did, nothing outlives the level.
		if (!context.Leftovers().empty())
			abort();
	}
};

void Check(Level &level)
{
	int starCounts[4][ZYR_STAR_COUNT] = {};
	for (CZYRPlayer *player : level.players)
	{
		const int state = player->PlayerState();
		const int team = player->TeamNumber();
		if (state < 0 || state >= STATE_COUNT || player->CurrentStateInfo() != CZYRPlayer::StateInfo(state))
			abort();
		if (team < 0 || team > 3 || player->m_iStar < 0 || player->m_iStar >= ZYR_STAR_COUNT)
			abort();
		if (player->ClassType() < 0 || player->ClassType() >= ZYR_CLASS_COUNT)
			abort();
		if (player->ClassParams() && player->ClassParams()->m_iClassType != player->ClassType())
			abort();
		if (player->m_iNextClass < 1 || player->m_iNextClass > ZYR_CLASS_VIP || player->m_iVariant >= 3)
			abort();
		if (player->m_iLives < -1 || player->m_iLives > 1)
			abort();
		if (player->GetObserverModeValue() < OBS_MODE_NONE || player->GetObserverModeValue() > OBS_MODE_ROAMING)
			abort();
		const Vector &origin = player->CurrentAbsOrigin();
		if (!std::isfinite(origin.x) || !std::isfinite(origin.y) || !std::isfinite(origin.z))
			abort();
		++starCounts[team][player->m_iStar];
	}
	for (int team = 2; team <= 3; ++team)
	{
		for (int star = 1; star < ZYR_STAR_COUNT; ++star)
		{
			if (starCounts[team][star] > ZYR_STAR_CAPACITY)
				abort();
		}
	}
}

// The buttons of "+buttons": walk, sprint, thermoptic, vision, toss, lean
// left, lean right and aim by the bits of the first byte.
const int kAbilityButtons[8] = {0x40000, 0x4000000, 0x8000000, 0x10000000, 0x20000000, IN_LEAN_LEFT, IN_LEAN_RIGHT,
	IN_AIM};

void RunButtons(CZYRPlayer *player, const std::string &word)
{
	int buttons = 0;
	const uint8_t first = word.empty() ? 0 : static_cast<uint8_t>(word[0]);
	for (int bit = 0; bit < 8; ++bit)
	{
		if (first & (1 << bit))
			buttons |= kAbilityButtons[bit];
	}
	for (size_t i = 1; i < word.size() && i < 5; ++i)
		buttons |= static_cast<int>(static_cast<uint8_t>(word[i])) << (8 * (i - 1));
	player->LatchButtons(buttons);
	player->BeforeMovementThink();
	if (!std::isfinite(player->m_fSprintNRG) || !std::isfinite(player->m_fThermopticNRG) ||
		player->m_fSprintNRG < 0.0f || player->m_fThermopticNRG < 0.0f)
		abort();
	if (player->m_iVision < 0 || player->m_iVision > 4 || player->m_iLean < 0 || player->m_iLean > 2 ||
		player->m_iNMFlash < 0 || player->m_iNMFlash > 5)
		abort();
}

void RunCommand(Level &level, const uint8_t *head, const std::vector<std::string> &text)
{
	CZYRPlayer *player = level.players[head[0] % kPlayers];
	player->SwitchPlayerState(head[1] % STATE_COUNT);
	player->SetLifeStateValue(head[2] % 4);
	std::vector<std::string> words;
	const int command = head[3];
	words.push_back(command < kCommandCount ? kCommands[command] : (text.empty() ? "" : text[0]));
	for (size_t i = command < kCommandCount ? 0 : 1; i < text.size(); ++i)
		words.push_back(text[i]);
	std::string args;
	for (size_t i = 1; i < words.size(); ++i)
		args += (i > 1 ? " " : "") + words[i];
	level.context.Engine().SetCommand(words, args);
	ConCommandBase *console = ConVar_FindCommandBase(words[0].c_str());
	if (words[0] == "+buttons")
	{
		RunButtons(player, words.size() > 1 ? words[1] : std::string());
	}
	else if (words[0] == "vban" || words[0] == "VModEnable")
	{
		GetVoiceGameMgr()->ClientCommand(player, words[0].c_str());
	}
	else if (command >= kFirstConsoleCommand && command < kCommandCount && console && console->IsExecutable())
	{
		g_ServerGameClients.SetCommandSourceClient(player->EntityIndex() - 1);
		static_cast<ConCommand *>(console)->Run();
		g_ServerGameClients.SetCommandSourceClient(-1);
	}
	else if (!player->ClientCommand(words[0].c_str()))
	{
		ClientCommand(player);
	}
	level.context.Globals().m_flCurTime += 0.5f;
	if (const CZYRPlayerStateInfo *state = player->CurrentStateInfo(); state && state->pfnPreThink)
		(player->*state->pfnPreThink)();
	if (player->GetObserverModeValue() > OBS_MODE_FIXED)
		player->CheckObserverSettings();
	Check(level);
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
	if (size > 4096)
		return 0;
	SpewOutputFunc(QuietSpew);
	Level *level = new Level;
	size_t at = 0;
	for (int commands = 0; commands < 32 && at + 4 <= size; ++commands)
	{
		const uint8_t *head = data + at;
		at += 4;
		std::vector<std::string> words;
		std::string word;
		while (at < size && data[at] != 0xFF)
		{
			if (data[at] == '\n')
			{
				if (words.size() < 6)
					words.push_back(word);
				word.clear();
			}
			else if (data[at] != 0 && word.size() < 64)
				word += static_cast<char>(data[at]);
			++at;
		}
		++at;
		if (words.size() < 6)
			words.push_back(word);
		RunCommand(*level, head, words);
	}
	delete level;
	SpewOutputFunc(nullptr);
	return 0;
}
