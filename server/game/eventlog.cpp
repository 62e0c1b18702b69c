/*
 * Turns player game events into escaped log lines. InitSystem subscribes the log object to a fixed
 * list of events; each one then arrives at FireGameEvent, goes through PrintEvent, which picks a
 * printer by name prefix, and for players ends in PrintPlayerEvent. That printer finds the player
 * by user id, except for connects and disconnects, which are written from the event's own fields.
 */
#include "server/game/eventlog.h"

#include <cstring>

#include "server/core/engineinterfaces.h"
#include "server/core/util/entityutils.h"
#include "server/core/util/textformat.h"
#include "server/game/team.h"
#include "server/player/baseplayer.h"
#include "tier0/dbg.h"
#include "tier1/strtools.h"

namespace
{
CZYREventLog g_ZYREventLog;

// An event that is not named here never reaches PrintEvent through this subscription, so a new
// branch in PrintPlayerEvent also needs its event added to this list.
const char *const kListenedEvents[] = {"player_changename", "player_activate", "player_death", "player_team",
	"player_disconnect", "player_connect"};

// Room for one escaped field.
constexpr int kFieldSize = 512;

// One text escaped for its place between quotes in a log line.
struct LogField
{
	// The escaped copy lives inside the object. A temporary LogField in a call's arguments lasts
	// until the whole statement ends, so its c_str() stays valid while UTIL_LogPrintf runs.
	explicit LogField(const char *text) { UTIL_LogEscapeText(text, buffer, sizeof(buffer)); }
	char buffer[kFieldSize];
	const char *c_str() const { return buffer; }
};

bool HasPrefix(const char *name, const char *prefix)
{
	// Compares only the prefix's length, so "player_team" also accepts longer names that begin
	// with it.
	return !strncmp(name, prefix, strlen(prefix));
}

// The first connected player holding the user id.
CBasePlayer *PlayerOfUserId(int userId)
{
	// Client slots start at 1, as entity 0 is the world. Without gpGlobals the loop does not run
	// and no player is found.
	for (int slot = 1; gpGlobals && slot <= gpGlobals->m_nMaxClients; ++slot)
	{
		CBasePlayer *player = ToBasePlayer(UTIL_PlayerAtIndex(slot));
		if (player && player->IsConnected() && player->UserId() == userId)
			return player;
	}
	return nullptr;
}

const char *TeamNameOfNumber(int number)
{
	// A number without a team gives an empty name, so the log line is still written with empty
	// quotes.
	CTeam *team = TeamByIndex(number);
	return team ? team->TeamName() : "";
}
} // namespace

void CEventLog::FireGameEvent(IGameEvent *event)
{
	PrintEvent(event);
}

bool CEventLog::PrintEvent(IGameEvent *event)
{
	const char *name = event ? event->GetName() : nullptr;
	// Without an event or a name there is nothing to sort, and the event counts as not taken.
	if (!name)
		return false;
	if (HasPrefix(name, "server_"))
		return true;
	if (HasPrefix(name, "player_"))
		return PrintPlayerEvent(event);
	if (HasPrefix(name, "team_"))
		return PrintTeamEvent(event);
	if (HasPrefix(name, "game_"))
		return PrintGameEvent(event);
	return PrintOtherEvent(event);
}

bool CEventLog::PrintPlayerEvent(IGameEvent *event)
{
	const char *name = event->GetName();
	const int userId = event->GetInt("userid");
	// Connects are handled before the player lookup, so the line does not depend on a player
	// already holding the id.
	if (HasPrefix(name, "player_connect"))
	{
		UTIL_LogPrintf("\"%s<%i><%s><>\" connected, address \"%s\"\n", LogField(event->GetString("name")).c_str(),
			userId, LogField(event->GetString("networkid")).c_str(), LogField(event->GetString("address")).c_str());
		return true;
	}
	if (HasPrefix(name, "player_disconnect"))
	{
		// The player may already be gone. Its name and network id therefore come from the event,
		// and only the team needs the player, staying empty when none is found.
		CBasePlayer *leaving = PlayerOfUserId(userId);
		UTIL_LogPrintf("\"%s<%i><%s><%s>\" disconnected (reason \"%s\")\n", LogField(event->GetString("name")).c_str(),
			userId, LogField(event->GetString("networkid")).c_str(),
			LogField(leaving ? leaving->TeamNameText() : "").c_str(), LogField(event->GetString("reason")).c_str());
		return true;
	}
	CBasePlayer *player = PlayerOfUserId(userId);
	if (!player)
	{
		DevMsg("CEventLog::PrintPlayerEvent: Failed to find player (userid: %i, event: %s)\n", userId, name);
		return false;
	}
	const LogField playerName(player->GetPlayerName());
	const LogField networkId(player->NetworkIdText());
	const LogField teamName(player->TeamNameText());
	if (HasPrefix(name, "player_team"))
	{
		// A leaving player gets its line from "player_disconnect", so the team change that goes
		// with it is taken silently.
		if (event->GetInt("disconnect"))
			return true;
		// Both teams come from the event, so the line is right whether or not the player has
		// already changed sides.
		UTIL_LogPrintf("\"%s<%i><%s><%s>\" joined team \"%s\"\n", playerName.c_str(), player->UserId(),
			networkId.c_str(), LogField(TeamNameOfNumber(event->GetInt("oldteam"))).c_str(),
			LogField(TeamNameOfNumber(event->GetInt("team"))).c_str());
		return true;
	}
	if (HasPrefix(name, "player_death"))
	{
		// The player is known to exist here, so a missing attacker cannot equal it. The three
		// cases stay apart: the same player is a suicide with the weapon, another player is a
		// kill, and none is a suicide with "world".
		CBasePlayer *attacker = PlayerOfUserId(event->GetInt("attacker"));
		const LogField weapon(event->GetString("weapon"));
		if (attacker == player)
		{
			UTIL_LogPrintf("\"%s<%i><%s><%s>\" committed suicide with \"%s\"\n", playerName.c_str(), userId,
				networkId.c_str(), teamName.c_str(), weapon.c_str());
		}
		else if (attacker)
		{
			UTIL_LogPrintf("\"%s<%i><%s><%s>\" killed \"%s<%i><%s><%s>\" with \"%s\"\n",
				LogField(attacker->GetPlayerName()).c_str(), attacker->UserId(),
				LogField(attacker->NetworkIdText()).c_str(), LogField(attacker->TeamNameText()).c_str(),
				playerName.c_str(), userId, networkId.c_str(), teamName.c_str(), weapon.c_str());
		}
		else
		{
			UTIL_LogPrintf("\"%s<%i><%s><%s>\" committed suicide with \"world\"\n", playerName.c_str(), userId,
				networkId.c_str(), teamName.c_str());
		}
		return true;
	}
	if (HasPrefix(name, "player_activate"))
	{
		UTIL_LogPrintf("\"%s<%i><%s><>\" entered the game\n", playerName.c_str(), userId, networkId.c_str());
		return true;
	}
	if (HasPrefix(name, "player_changename"))
	{
		// The old name is read from the event, since the player may already carry the new one.
		UTIL_LogPrintf("\"%s<%i><%s><%s>\" changed name to \"%s\"\n", LogField(event->GetString("oldname")).c_str(),
			userId, networkId.c_str(), teamName.c_str(), LogField(event->GetString("newname")).c_str());
		return true;
	}
	return false;
}

bool CEventLog::InitSystem()
{
	// Without an event manager nothing is subscribed, yet start-up still succeeds.
	if (gameeventmanager)
	{
		for (const char *event : kListenedEvents)
			gameeventmanager->AddListener(this, event, true);
	}
	return true;
}

void CEventLog::ShutdownSystem()
{
	if (gameeventmanager)
		gameeventmanager->RemoveListener(this);
}

CZYREventLog *GameEventLog()
{
	return &g_ZYREventLog;
}
