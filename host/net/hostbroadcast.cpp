/*
 * Relays the server's broadcast events to the developer console and, when there is one, the
 * journal. The console command connects a fake client, marks its player state as the relay and
 * attaches this object to the game library's director, which then hands it events. The director
 * pointer and the slot are set together on a successful start and cleared together on stop.
 */
#include "host/net/hostbroadcast.h"

#include <string>

#include "engine/icvar.h"
#include "game/ihltvdirector.h"
#include "game/iservergamedll.h"
#include "game/playerstate.h"
#include "host/core/enginehost.h"
#include "host/core/engineserver.h"
#include "host/core/gameeventmanager.h"
#include "host/core/hostconsole.h"
#include "host/core/journal.h"
#include "host/net/hostclients.h"
#include "tier0/dbg.h"
#include "tier1/convar.h"
#include "vstdlib/cvar.h"

void CHostBroadcastServer::BroadcastEvent(IGameEvent *event)
{
	if (!event)
		return;
	// Every event the director makes comes from the host's own manager.
	const auto *own = static_cast<const CGameEventManager::CGameEvent *>(event);
	// Names and values are joined by spaces: an event "round_start" with "timelimit" of "120"
	// gives "tv: round_start timelimit 120".
	std::string line = "tv: " + own->m_Name;
	for (const auto &value : own->m_Values)
		line += " " + value.first + " " + value.second;
	// The text goes in as an argument, so a percent sign in a value is not read as a format.
	DevMsg("%s\n", line.c_str());
	if (m_pJournal)
	{
		CHostJournal::Entry &entry = m_pJournal->Add("tv");
		entry.Set("name", own->m_Name);
		for (const auto &value : own->m_Values)
			entry.Set(value.first.c_str(), value.second);
	}
}

bool CHostBroadcastServer::Start(const char *name)
{
	CEngineHost *host = CEngineHost::GetActive();
	if (!host || !host->GetServerFactory())
	{
		Msg("host_tv: no server library\n");
		return false;
	}
	auto *director = static_cast<IHLTVDirector *>(host->GetServerFactory()(INTERFACEVERSION_HLTVDIRECTOR, nullptr));
	if (!director)
	{
		Msg("host_tv: the server has no broadcast director\n");
		return false;
	}
	CHostClients &clients = host->GetClients();
	const int clientIndex = clients.ConnectFake(name);
	if (clientIndex < 1)
		return false;
	IServerGameClients *serverClients = clients.GetServerClients();
	CPlayerState *state = serverClients ? serverClients->GetPlayerStateBlock(
		host->GetEngineServer().PEntityOfEntIndex(clientIndex)) : nullptr;
	if (!state)
	{
		// The fake client is already connected here, so this failure has to disconnect it again.
		clients.Disconnect(clientIndex, "No player for the relay");
		Msg("host_tv: the relay client has no player\n");
		return false;
	}
	state->hltv = true;
	// Detaches an earlier director only once nothing more can fail, so a failed start leaves a
	// running relay attached. It also resets both members, so it must precede the assignments.
	Stop();
	// Client indices start at 1 and slots at 0: client 3 is slot 2.
	m_iSlot = clientIndex - 1;
	m_pDirector = director;
	m_pDirector->AttachBroadcastServer(this);
	Msg("host_tv: %s relays from client %d\n", name, clientIndex);
	return true;
}

void CHostBroadcastServer::Stop()
{
	if (m_pDirector)
		m_pDirector->AttachBroadcastServer(nullptr);
	m_pDirector = nullptr;
	m_iSlot = -1;
}

namespace
{
void HostTvCommand()
{
	CEngineHost *host = CEngineHost::GetActive();
	if (!host)
		return;
	const CCommandArgs &args = host->GetConsole().CurrentArgs();
	// The count includes the command itself, so a name with spaces needs quotes.
	if (args.ArgC() != 2)
	{
		Msg("Usage: host_tv <name>\n");
		return;
	}
	host->GetBroadcastServer().Start(args.Arg(1));
}

void HostTvStopCommand()
{
	if (CEngineHost *host = CEngineHost::GetActive())
		host->GetBroadcastServer().Stop();
}

ConCommand host_tv_command("host_tv", HostTvCommand,
	"Connect a broadcast relay client and attach the server's broadcast director: host_tv <name>", FCVAR_UNLINKED);
ConCommand host_tv_stop_command("host_tv_stop", HostTvStopCommand, "Detach the server's broadcast director",
	FCVAR_UNLINKED);
} // namespace

void CHostBroadcastServer::RegisterCommands(bool registering)
{
	// The casts give both commands one element type, which the braced list needs.
	for (ConCommandBase *command : {static_cast<ConCommandBase *>(&host_tv_command),
			 static_cast<ConCommandBase *>(&host_tv_stop_command)})
	{
		if (registering)
			GetCVarIF()->RegisterConCommandBase(command);
		else
			GetCVarIF()->UnregisterConCommandBase(command);
	}
}
