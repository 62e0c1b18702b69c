// The local client of a listen host: its connection as client 1, the
// snapshots sent to it over the loopback each "cl_updaterate" interval, its
// frames, and the console commands that report on them.
#include "host/net/localclient.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "engine/checktransmitinfo.h"
#include "engine/icvar.h"
#include "game/clientclass.h"
#include "game/icliententity.h"
#include "game/ibaseclientdll.h"
#include "game/iprediction.h"
#include "game/icliententitylist.h"
#include "game/playerstate.h"
#include "game/serverclass.h"
#include "host/core/engineserver.h"
#include "host/core/savefile.h"
#include "host/core/stringtables.h"
#include "host/net/hostclients.h"
#include "tier0/dbg.h"
#include "tier1/bitbuf.h"
#include "tier1/convar.h"
#include "vstdlib/cvar.h"

// Entities and variables of the client library: their type information is
// not the host's to check.
#define NO_DYNAMIC_TYPE_CHECK __attribute__((no_sanitize("vptr")))

// The engine client answers its loading-image query from it.
ConVar host_loading("host_loading", "0", FCVAR_UNLINKED,
	"1: the engine reports that it draws its loading image (the client hides its centre print meanwhile)");
// The engine client answers its pause query from it: the host itself never
// pauses, so this is the only way to show the client's pause plaque.
ConVar host_paused("host_paused", "0", FCVAR_UNLINKED,
	"1: the engine reports the game paused (the client shows its pause plaque; the host keeps running)");

namespace
{
// The local client the console entries act on (null: none registered).
CHostLocalClient *s_pCommandClient = nullptr;

void LoopbackChanged(ConVar *, const char *);

ConVar loopback_lag("loopback_lag", "0", FCVAR_UNLINKED, "Milliseconds the loopback holds each packet (0 .. 1000)",
	true, 0.0f, true, static_cast<float>(CLoopbackChannel::MAX_LAG_MS), LoopbackChanged);
ConVar loopback_loss("loopback_loss", "0", FCVAR_UNLINKED, "Percent of loopback packets lost (0 .. 100)", true,
	0.0f, true, 100.0f, LoopbackChanged);
ConVar loopback_seed("loopback_seed", "1", FCVAR_UNLINKED, "Seed of the loopback's own loss generator", false,
	0.0f, false, 0.0f, LoopbackChanged);

void LoopbackChanged(ConVar *, const char *)
{
	if (s_pCommandClient)
		s_pCommandClient->ApplyLoopbackSettings(true);
}

void ReportEntitiesCommand()
{
	if (s_pCommandClient)
		s_pCommandClient->ReportEntities();
}

void LoopbackStatusCommand()
{
	if (s_pCommandClient)
		s_pCommandClient->PrintLoopbackStatus();
}

ConCommand cl_report_entities_command("cl_report_entities", ReportEntitiesCommand,
	"Print the local client's networked entities: index, class, absolute origin", FCVAR_UNLINKED);
ConCommand loopback_status_command("loopback_status", LoopbackStatusCommand,
	"Print the local client's snapshots: sent, lost, applied, delta-from tick, bytes", FCVAR_UNLINKED);

ConVar host_showcmds("host_showcmds", "0", FCVAR_UNLINKED,
	"1: print each user command the local client hands the server, decoded");

ConVar host_predcheck("host_predcheck", "0", FCVAR_UNLINKED,
	"1: compare the local client's predicted origin of each command with the server's, summed up at the level's end");

ConCommandBase *const kLocalClientCommands[] = {&loopback_lag, &loopback_loss, &loopback_seed,
	&cl_report_entities_command, &loopback_status_command, &host_showcmds, &host_predcheck, &host_loading, &host_paused};

// The header of the client's packet: the acknowledged tick, the new and total
// command counts and the bits of the commands.
constexpr int ACK_BYTES = 4;
constexpr int COMMAND_HEADER_BYTES = ACK_BYTES + 4;
constexpr int NEW_COMMANDS = 1;
constexpr int COMMAND_BACKUPS = 2;
// Room for the commands of one packet (an all-fields command is under 300
// bits).
constexpr int COMMAND_BYTES = 256;

void PutLittle(std::vector<uint8_t> &bytes, size_t at, uint32_t value, int count)
{
	for (int i = 0; i < count; ++i)
		bytes[at + static_cast<size_t>(i)] = static_cast<uint8_t>(value >> (8 * i));
}

uint32_t GetLittle(const std::vector<uint8_t> &bytes, size_t at, int count)
{
	uint32_t value = 0;
	for (int i = 0; i < count; ++i)
		value |= static_cast<uint32_t>(bytes[at + static_cast<size_t>(i)]) << (8 * i);
	return value;
}
} // namespace

CHostLocalClient::CHostLocalClient(CHostClients &clients, CEngineServer &engineServer, CEngineGlobals &globals,
	CNetworkStringTableContainer &stringTables, CEngineGlobals &clientGlobals,
	CNetworkStringTableContainer &clientStringTables, CSnapshotStore &snapshots)
	: m_Clients(clients), m_EngineServer(engineServer), m_Globals(globals), m_StringTables(stringTables),
	  m_ClientGlobals(clientGlobals), m_ClientStringTables(clientStringTables), m_Snapshots(snapshots)
{
}

CHostLocalClient::~CHostLocalClient()
{
	if (s_pCommandClient == this)
		s_pCommandClient = nullptr;
	if (m_pState)
		m_EngineServer.SetTempEntityReceiver(0, nullptr);
}

void CHostLocalClient::RegisterCommands(bool registering)
{
	if (registering)
		s_pCommandClient = this;
	else if (s_pCommandClient == this)
		s_pCommandClient = nullptr;
	for (ConCommandBase *command : kLocalClientCommands)
	{
		if (registering)
			GetCVarIF()->RegisterConCommandBase(command);
		else
			GetCVarIF()->UnregisterConCommandBase(command);
	}
}

void CHostLocalClient::SetClientLibrary(IBaseClientDLL *clientDLL, InterfaceFactory factory)
{
	m_pClientDLL = clientDLL;
	m_ClientLibraryFactory = factory;
}

void CHostLocalClient::ApplyLoopbackSettings(bool reseed)
{
	if (!m_pState)
		return;
	for (CLoopbackChannel *channel : {&m_pState->m_Loopback.m_ToClient, &m_pState->m_Loopback.m_ToServer})
	{
		channel->SetLag(loopback_lag.GetInt());
		channel->SetLoss(loopback_loss.GetInt());
	}
	if (reseed)
	{
		const uint32_t seed = static_cast<uint32_t>(strtoul(loopback_seed.GetString(), nullptr, 10));
		m_pState->m_Loopback.m_ToClient.SetSeed(seed);
		m_pState->m_Loopback.m_ToServer.SetSeed(seed ^ 0x9E3779B9u);
	}
}

// The client's own settings: every variable of the registry marked
// FCVAR_USERINFO, as the client has it now.
NO_DYNAMIC_TYPE_CHECK void CHostLocalClient::SendSettings(int clientIndex)
{
	ICvar *cvar = GetCVarIF();
	for (int i = 0; i < cvar->GetCommandBaseCount(); ++i)
	{
		ConCommandBase *base = cvar->GetCommandBase(i);
		if (!base || base->IsExecutable() || !(base->GetOwnFlags() & FCVAR_USERINFO))
			continue;
		const ConVar *var = static_cast<const ConVar *>(base);
		m_Clients.SetSetting(clientIndex, var->GetCommandName(), var->GetString());
	}
}

NO_DYNAMIC_TYPE_CHECK void CHostLocalClient::SettingChanged(const ConVar *var)
{
	if (!var || !(var->GetOwnFlags() & FCVAR_USERINFO) || !m_pState || m_pState->m_nClientIndex < 0 ||
		!m_Clients.IsConnected(m_pState->m_nClientIndex))
		return;
	m_Clients.SetSetting(m_pState->m_nClientIndex, var->GetCommandName(), var->GetString());
}

NO_DYNAMIC_TYPE_CHECK void CHostLocalClient::BeginLevel(const char *mapName)
{
	if (!m_bEnabled || !m_pClientDLL)
		return;
	if (!m_pState)
	{
		m_pState = std::make_unique<State>();
		ApplyLoopbackSettings(true);
	}
	State &local = *m_pState;
	if (local.m_nClientIndex < 0 || !m_Clients.IsConnected(local.m_nClientIndex))
	{
		local.m_nClientIndex = m_Clients.Connect("player");
		m_Clients.SetLocalClientIndex(local.m_nClientIndex);
		if (local.m_nClientIndex < 0)
			return;
		SendSettings(local.m_nClientIndex);
		m_Clients.Activate(local.m_nClientIndex);
	}
	local.m_History.Reset();
	local.m_History.SetClient(local.m_nClientIndex - 1);
	local.m_PredictionCheck.Reset();
	local.m_nLastRunChecked = 0;
	local.m_flNextUpdate = 0.0;
	if (!local.m_pFrame)
	{
		auto *entities = m_ClientLibraryFactory
							 ? static_cast<IClientEntityList *>(m_ClientLibraryFactory(VCLIENTENTITYLIST_INTERFACE_VERSION, nullptr))
							 : nullptr;
		local.m_pFrame = std::make_unique<CClientFrame>(m_pClientDLL, entities, &m_ClientGlobals, &m_ClientStringTables);
		local.m_pFrame->SetGameEvents(m_pGameEvents);
		local.m_pFrame->SetPrediction(m_ClientLibraryFactory ? static_cast<IPrediction *>(m_ClientLibraryFactory(
																  VCLIENT_PREDICTION_INTERFACE_VERSION, nullptr))
															 : nullptr);
	}
	m_ClientGlobals.m_flIntervalPerTick = m_Globals.m_flIntervalPerTick;
	m_ClientGlobals.m_nMaxClients = m_Globals.m_nMaxClients;
	m_ClientGlobals.m_pszMapName = m_Globals.m_pszMapName;
	local.m_Messages.clear();
	local.m_ForcedAngles.clear();
	local.m_TempEntities.clear();
	local.m_nTempEntityBytes = 0;
	m_EngineServer.SetTempEntityReceiver(local.m_nClientIndex,
		[this](const CEngineServer::TempEntityPlayback &played) {
			TakeTempEntity(played.classID, played.delay, played.bits, played.bitCount);
		});
	local.m_nMessagesTaken = m_EngineServer.GetEndedMessageCount();
	local.m_pFrame->BeginLevel(m_Snapshots.GetClasses(), mapName, m_Snapshots.GetClassesSerial());
}

void CHostLocalClient::EndLevel()
{
	// The client unloads its level before the server does.
	if (m_pState && m_pState->m_pFrame)
	{
		if (m_pState->m_pFrame->IsInLevel() && host_predcheck.GetInt() != 0)
			m_pState->m_PredictionCheck.Print();
		m_pState->m_pFrame->EndLevel();
	}
}

void CHostLocalClient::NoteNumberedLine(const char *text)
{
	if (m_pState && text && strncmp(text, "pred error ", 11) == 0)
		++m_pState->m_nErrorsReported;
}

void CHostLocalClient::Drop()
{
	EndLevel();
	m_EngineServer.SetTempEntityReceiver(0, nullptr);
	m_pQueuedBlocks.reset();
	m_pState.reset();
	m_ViewAngles.Init();
	m_Clients.SetLocalClientIndex(-1);
}

namespace
{
// Whether the client predicts ("cl_predict", the client library's variable:
// its type information is the library's own).
NO_DYNAMIC_TYPE_CHECK bool ClientPredicts()
{
	const ConVar *predict = GetCVarIF()->FindVar("cl_predict");
	return !predict || predict->GetInt() != 0;
}
} // namespace

void CHostLocalClient::Update()
{
	if (!m_pState || !m_pState->m_pFrame || m_pState->m_nClientIndex < 0)
		return;
	State &local = *m_pState;
	const double now = m_Globals.m_flRealTime;
	local.m_NetInfo.SetTime(now);

	// The server's player after the tick: the newest command it ran, and
	// where that left it.
	if (host_predcheck.GetInt() != 0)
	{
		int lastRun = 0;
		Vector origin(0.0f, 0.0f, 0.0f);
		if (m_Clients.GetPlayerMoveState(local.m_nClientIndex, lastRun, origin) && lastRun > 0 &&
			lastRun != local.m_nLastRunChecked)
		{
			local.m_nLastRunChecked = lastRun;
			local.m_PredictionCheck.NoteServer(lastRun, origin);
		}
	}

	// The server's side: an update each "cl_updaterate" interval.
	const ServerEdict *edict = m_Clients.GetEdict(local.m_nClientIndex);
	const CEdictBitSet *transmit = edict ? m_EngineServer.GetLastClientTransmit(edict) : nullptr;
	TakeMessages(local, transmit);
	// The rate is an upper limit: updates are due one interval apart, each
	// sent at the first tick at or after its time, so that no second holds
	// more than the rate asks (at 20 a second and 0.015 s a tick: after 4, 3,
	// 3, 4, ... ticks). A hundredth of a tick absorbs the rounding of the
	// tick times; a due time already past (a late tick, a new rate) starts
	// the count again from now, so that no burst follows.
	const double curTime = m_Globals.m_flCurTime;
	if (transmit && curTime >= local.m_flNextUpdate - 0.01 * m_Globals.m_flIntervalPerTick)
	{
		double rate = atof(m_Clients.GetSetting(local.m_nClientIndex, "cl_updaterate"));
		if (!(rate >= 1.0))
			rate = 1.0;
		if (rate > 1000.0)
			rate = 1000.0;
		const double interval = 1.0 / rate;
		local.m_flNextUpdate += interval;
		if (local.m_flNextUpdate <= curTime || local.m_flNextUpdate > curTime + interval)
			local.m_flNextUpdate = curTime + interval;
		SendUpdate(local, *transmit, now);
		// The update carried the angles forced on the client; its client
		// takes them with it.
		QAngle forced(0.0f, 0.0f, 0.0f);
		const int mode = m_Clients.TakeForcedAngles(local.m_nClientIndex, &forced);
		if (mode != FIXANGLE_NONE)
			local.m_ForcedAngles.push_back({m_Snapshots.GetPackedTick(), mode, forced});
	}

	// The client's side: the packets that arrived, the angles they carried
	// forced on the view, the tick's command, the frame (which predicts up to
	// that command), then the command sent (with the acknowledgement).
	// The client's clock: its real time and frame count are the host's
	// virtual ones (a frame a tick).
	m_ClientGlobals.m_flRealTime = m_Globals.m_flRealTime;
	m_ClientGlobals.m_nFrameCount = m_Globals.m_nFrameCount;
	local.m_pFrame->BeginFrame(m_Globals.m_nTickCount);
	std::vector<uint8_t> &packet = local.m_Received;
	while (local.m_Loopback.m_ToClient.Receive(packet, now))
	{
		const int errorsBefore = local.m_nErrorsReported;
		local.m_pFrame->ProcessPacket(packet.data(), static_cast<int>(packet.size()));
		// The client reported an error in the prediction of the command this
		// packet acknowledged.
		if (local.m_nErrorsReported != errorsBefore)
			local.m_PredictionCheck.NoteReportedError(local.m_pFrame->GetLastCommandRun());
	}
	TakeKnownPlayers(local);
	if (m_pQueuedBlocks && IsInGame())
		RestoreQueuedBlocks();
	ApplyForcedAngles(local);
	const bool built = BuildCommand(local);
	local.m_pFrame->Predict(m_Globals.m_nTickCount, local.m_nLastCommand);
	if (built && host_predcheck.GetInt() != 0)
	{
		// A client that does not predict (a single player's) has only its
		// interpolated view: nothing of its prediction to compare.
		if (!ClientPredicts())
		{
			local.m_PredictionCheck.NoteNotPredicted();
		}
		else
		{
			IPrediction *prediction = local.m_pFrame->GetPrediction();
			Vector predicted(0.0f, 0.0f, 0.0f);
			if (prediction)
				prediction->GetViewPosition(predicted);
			local.m_PredictionCheck.NotePredicted(local.m_nLastCommand, predicted);
		}
	}
	local.m_pFrame->SetScreenSize(m_nScreenWidth, m_nScreenHeight);
	if (m_BeforeFrame)
		m_BeforeFrame();
	local.m_pFrame->RunFrame(m_Globals.m_nTickCount);
	if (m_AfterFrame)
		m_AfterFrame();
	if (built)
		SendCommands(local, now);

	// The server takes the packets that arrived.
	while (local.m_Loopback.m_ToServer.Receive(packet, now))
		TakeCommands(local, packet);
	// Reliable messages and game events an acknowledged update carried are
	// delivered.
	const int acknowledged = local.m_History.GetAcknowledgedTick();
	std::erase_if(local.m_Messages, [acknowledged](const State::PendingMessage &pending) {
		return pending.m_nFirstSentTick >= 0 && pending.m_nFirstSentTick <= acknowledged;
	});
	std::erase_if(local.m_Events, [acknowledged](const State::PendingEvent &pending) {
		return pending.m_nFirstSentTick >= 0 && pending.m_nFirstSentTick <= acknowledged;
	});
}

bool CHostLocalClient::IsInGame() const
{
	return m_pState && m_pState->m_pFrame && m_pState->m_pFrame->IsInLevel() &&
		   m_pState->m_pFrame->GetAcknowledgedTick() >= 0;
}

int CHostLocalClient::GetTickCount() const
{
	return m_Globals.m_nTickCount;
}

void CHostLocalClient::ServerCommand(const char *text)
{
	if (!m_pState || m_pState->m_nClientIndex < 0 || !text)
		return;
	std::string line = text;
	while (!line.empty() && (line.back() == '\n' || line.back() == '\r'))
		line.pop_back();
	if (line.empty() || line.find_first_of("\n\r") != std::string::npos)
	{
		Warning("The local client's server command is not one line\n");
		return;
	}
	m_Clients.RunCommand(m_pState->m_nClientIndex, line.c_str());
}

// The angles forced with the updates the client has taken: absolute ones set
// the view, relative ones add to it.
void CHostLocalClient::ApplyForcedAngles(State &local)
{
	const int taken = local.m_pFrame->GetAcknowledgedTick();
	while (!local.m_ForcedAngles.empty() && local.m_ForcedAngles.front().m_nTick <= taken)
	{
		const State::ForcedAngles &forced = local.m_ForcedAngles.front();
		if (forced.m_nMode == FIXANGLE_RELATIVE)
		{
			m_ViewAngles.x += forced.m_Angles.x;
			m_ViewAngles.y += forced.m_Angles.y;
			m_ViewAngles.z += forced.m_Angles.z;
		}
		else
			m_ViewAngles = forced.m_Angles;
		local.m_ForcedAngles.pop_front();
	}
}

// The tick's command, built and passed through its encoding; false while the
// client is not in the game.
NO_DYNAMIC_TYPE_CHECK bool CHostLocalClient::BuildCommand(State &local)
{
	if (!IsInGame())
		return false;
	const int number = ++local.m_nLastCommand;
	m_pClientDLL->BuildUserCommand(number, m_Globals.m_flIntervalPerTick, true);
	uint8 coded[COMMAND_BYTES];
	CBitWriter writer(coded, sizeof(coded));
	m_pClientDLL->EncodeUserCommand(&writer, number);
	CBitReader reader(coded, sizeof(coded), writer.m_iCurBit);
	m_pClientDLL->DecodeUserCommand(&reader, number);
	return true;
}

// The newest command, sent with up to two backups and the acknowledgement.
NO_DYNAMIC_TYPE_CHECK void CHostLocalClient::SendCommands(State &local, double now)
{
	const int number = local.m_nLastCommand;
	const int backups = std::min(COMMAND_BACKUPS, local.m_nCommandsBuilt);
	++local.m_nCommandsBuilt;

	std::vector<uint8_t> &bytes = local.m_CommandBytes;
	bytes.assign(COMMAND_HEADER_BYTES + COMMAND_BYTES, 0);
	CBitWriter writer(bytes.data() + COMMAND_HEADER_BYTES, COMMAND_BYTES);
	int from = -1;
	for (int to = number - backups; to <= number; ++to)
	{
		if (!m_pClientDLL->WriteUserCommandDelta(&writer, from, to, to == number))
			return;
		from = to;
	}
	PutLittle(bytes, 0, static_cast<uint32_t>(local.m_pFrame->GetAcknowledgedTick()), ACK_BYTES);
	bytes[ACK_BYTES] = NEW_COMMANDS;
	bytes[ACK_BYTES + 1] = static_cast<uint8_t>(backups + NEW_COMMANDS);
	PutLittle(bytes, ACK_BYTES + 2, static_cast<uint32_t>(writer.m_iCurBit), 2);
	bytes.resize(static_cast<size_t>(COMMAND_HEADER_BYTES + (writer.m_iCurBit + 7) / 8));
	const int lostBefore = local.m_Loopback.m_ToServer.GetLostCount();
	local.m_Loopback.m_ToServer.Send(bytes, now);
	CHostNetChannelInfo::GroupBytes groups{};
	groups[INetChannelInfo::NETGROUP_GENERIC] = COMMAND_HEADER_BYTES;
	groups[INetChannelInfo::NETGROUP_MOVE] = static_cast<int>(bytes.size()) - COMMAND_HEADER_BYTES;
	local.m_NetInfo.NotePacket(FLOW_OUTGOING, groups, now,
		now + local.m_Loopback.m_ToServer.GetLag() / 1000.0, local.m_Loopback.m_ToServer.GetLostCount() != lostBefore);
}

// A packet from the client: the acknowledgement, then its commands to the
// server with the packets lost since the last one that arrived.
void CHostLocalClient::TakeCommands(State &local, const std::vector<uint8> &packet)
{
	if (packet.size() < static_cast<size_t>(COMMAND_HEADER_BYTES))
		return;
	const int ack = static_cast<int>(GetLittle(packet, 0, ACK_BYTES));
	const int newCount = packet[ACK_BYTES];
	const int totalCount = packet[ACK_BYTES + 1];
	const int bits = static_cast<int>(GetLittle(packet, ACK_BYTES + 2, 2));
	const int bytes = static_cast<int>(packet.size()) - COMMAND_HEADER_BYTES;
	if (newCount < 1 || newCount > totalCount || totalCount > NEW_COMMANDS + COMMAND_BACKUPS || bits > bytes * 8 ||
		(bits + 7) / 8 != bytes)
		return;
	if (ack >= 0)
		local.m_History.Acknowledge(ack);

	// Only the losses sent before this packet: with lag, later ones are
	// still on their way.
	const int lost = local.m_Loopback.m_ToServer.GetLostPassedCount();
	const int dropped = lost - local.m_nLostReported;
	local.m_nLostReported = lost;

	// The commands as the server decodes them: the newest is the one handed
	// over.
	CBitReader reader(packet.data() + COMMAND_HEADER_BYTES, bytes, bits);
	CUserCmd decoded;
	for (int i = 0; i < totalCount; ++i)
		ReadUserCmdDelta(&reader, &decoded, &decoded);
	if (reader.IsOverflowed())
		return;
	local.m_LastHanded = decoded;
	local.m_bHandedCommand = true;
	if (host_showcmds.GetInt() != 0)
		Msg("usercmd %d #%d tick %d ang %.3f %.3f %.3f move %.0f %.0f %.0f btn 0x%x imp %d seed %d\n",
			local.m_nClientIndex, decoded.command_number, decoded.tick_count, decoded.viewangles.x,
			decoded.viewangles.y, decoded.viewangles.z, decoded.forwardmove, decoded.sidemove, decoded.upmove,
			static_cast<unsigned>(decoded.buttons), decoded.impulse, decoded.random_seed);
	m_Clients.SendRawUserCmds(local.m_nClientIndex, packet.data() + COMMAND_HEADER_BYTES, bytes, bits, newCount,
		totalCount, dropped, false, false);
}

const CUserCmd *CHostLocalClient::GetLastHandedCommand() const
{
	return m_pState && m_pState->m_bHandedCommand ? &m_pState->m_LastHanded : nullptr;
}

NO_DYNAMIC_TYPE_CHECK bool CHostLocalClient::GetClientCommand(int commandNumber, CUserCmd &out) const
{
	if (!m_pClientDLL)
		return false;
	uint8 coded[COMMAND_BYTES];
	CBitWriter writer(coded, sizeof(coded));
	m_pClientDLL->EncodeUserCommand(&writer, commandNumber);
	CBitReader reader(coded, sizeof(coded), writer.m_iCurBit);
	const CUserCmd cleared;
	ReadUserCmdDelta(&reader, &out, &cleared);
	return !reader.IsOverflowed() && out.command_number == commandNumber;
}

// The user messages ended since the last look that the client is among the
// recipients of, and the entity messages to entities it is sent.
NO_DYNAMIC_TYPE_CHECK void CHostLocalClient::TakeMessages(State &local, const CEdictBitSet *transmit)
{
	const CEngineServer::SentMessageList &sent = m_EngineServer.SentMessages();
	const int64 ended = m_EngineServer.GetEndedMessageCount();
	const int64 oldest = ended - static_cast<int64>(sent.size());
	if (local.m_nMessagesTaken < oldest)
		local.m_nMessagesTaken = oldest;
	for (int64 number = local.m_nMessagesTaken; number < ended; ++number)
	{
		const CEngineServer::SentMessage &message = sent[static_cast<size_t>(number - oldest)];
		State::PendingMessage pending;
		if (message.entityMessage)
		{
			const int classID = message.serverClass ? message.serverClass->m_ClassID : -1;
			if (!transmit || message.entityIndex < 0 || message.entityIndex >= SNAPSHOT_MAX_ENTITIES ||
				!transmit->IsBitSet(message.entityIndex) || classID < 0 || classID > SNAPSHOT_MAX_MESSAGE_CLASS)
				continue;
			pending.m_Message.m_bEntity = true;
			pending.m_Message.m_nEntityIndex = message.entityIndex;
			pending.m_Message.m_nClassID = classID;
		}
		else if (message.type < 0 || message.type > SNAPSHOT_MAX_MESSAGE_TYPE ||
				 std::find(message.recipients.begin(), message.recipients.end(), local.m_nClientIndex) ==
					 message.recipients.end())
			continue;
		pending.m_Message.m_bReliable = message.reliable;
		pending.m_Message.m_nNumber = message.reliable ? local.m_nNextReliable++ : 0;
		pending.m_Message.m_nType = message.entityMessage ? 0 : message.type;
		pending.m_Message.m_nBits = message.bits;
		pending.m_Message.m_Data = message.data;
		local.m_Messages.push_back(std::move(pending));
	}
	local.m_nMessagesTaken = ended;
}

// The string tables' entries added or changed after the tick the update is a
// delta from (every entry for a full update), and the messages that fit.
void CHostLocalClient::BuildSections(State &local, int fromTick, SnapshotSections &sections)
{
	for (int t = 0; t < m_StringTables.GetNumTables() && t < SNAPSHOT_MAX_TABLES; ++t)
	{
		CNetworkStringTable *table = m_StringTables.GetTable(t);
		SnapshotTableUpdate update;
		update.m_nTable = t;
		update.m_nMaxEntries = table->GetMaxStrings();
		for (int e = 0; e < table->GetNumStrings(); ++e)
		{
			if (fromTick >= 0 && table->GetEntryTick(e) <= fromTick)
				continue;
			SnapshotTableEntry entry;
			entry.m_nIndex = e;
			entry.m_Text = table->GetString(e);
			int length = 0;
			const uint8 *data = static_cast<const uint8 *>(table->GetStringUserData(e, &length));
			if (data)
				entry.m_UserData.assign(data, data + length);
			update.m_Entries.push_back(std::move(entry));
		}
		// A full update names every table, so that the client has them all.
		if (!update.m_Entries.empty() || fromTick < 0)
		{
			update.m_Name = table->GetTableName();
			sections.m_Tables.push_back(std::move(update));
		}
	}
	for (const State::PendingMessage &pending : local.m_Messages)
	{
		if (sections.m_Messages.size() >= static_cast<size_t>(SNAPSHOT_MAX_MESSAGES))
			break;
		sections.m_Messages.push_back(pending.m_Message);
	}
	// Events up to a quarter of a packet: the rest wait for the next update
	// (a full set of the largest events would not fit beside the entities).
	size_t eventBytes = 0;
	for (const State::PendingEvent &pending : local.m_Events)
	{
		eventBytes += pending.m_Event.m_Data.size();
		if (sections.m_Events.size() >= static_cast<size_t>(SNAPSHOT_MAX_EVENTS) ||
			(!sections.m_Events.empty() && eventBytes > static_cast<size_t>(SNAPSHOT_MAX_BYTES / 4)))
			break;
		sections.m_Events.push_back(pending.m_Event);
	}
	sections.m_TempEntities = local.m_TempEntities;
}

// A temp entity the server played for the client: kept for the next update
// while it has room.
void CHostLocalClient::TakeTempEntity(int classID, float delay, const uint8 *bits, int bitCount)
{
	if (!m_pState || bitCount < 0 || bitCount > SNAPSHOT_MAX_TEMP_ENTITY_BITS)
		return;
	State &local = *m_pState;
	const size_t bytes = static_cast<size_t>(bitCount + 7) / 8;
	if (local.m_TempEntities.size() >= static_cast<size_t>(SNAPSHOT_MAX_TEMP_ENTITIES) ||
		local.m_nTempEntityBytes + bytes > static_cast<size_t>(SNAPSHOT_MAX_BYTES / 4) || classID < 0 ||
		classID > SNAPSHOT_MAX_TEMP_ENTITY_CLASS)
	{
		const std::vector<SnapshotClass> &classes = m_Snapshots.GetClasses();
		DevMsg("Temp entity %s for client %d dropped: no room in the next snapshot\n",
			classID >= 0 && classID < static_cast<int>(classes.size()) ? classes[static_cast<size_t>(classID)].m_Name.c_str()
																	   : "?",
			local.m_nClientIndex);
		return;
	}
	// The delay in hundredths of a second, within 8 bits.
	const float hundredths = delay * 100.0f;
	const int delayCode = hundredths > 0.0f ? static_cast<int>(std::lround(std::min(hundredths, 255.0f))) : 0;
	SnapshotTempEntity &event = local.m_TempEntities.emplace_back();
	event.m_nClassID = classID;
	event.m_nDelay = delayCode;
	event.m_nBits = bitCount;
	event.m_Data.assign(bits, bits + bytes);
	local.m_nTempEntityBytes += bytes;
}

void CHostLocalClient::TakeKnownPlayers(State &local)
{
	const int taken = local.m_pFrame->GetAcknowledgedTick();
	while (local.m_nSentCount > 0)
	{
		State::SentPlayers &sent = local.m_SentPlayers[local.m_nSentOldest];
		if (sent.m_nTick > taken)
			break;
		// The list that goes stays in its slot for a later update's players.
		if (sent.m_nTick == taken)
			local.m_KnownPlayers.swap(sent.m_Players);
		local.m_nSentOldest = (local.m_nSentOldest + 1) % local.m_SentPlayers.size();
		--local.m_nSentCount;
	}
}

bool CHostLocalClient::GetKnownPlayer(int clientIndex, int &userId, std::string &name) const
{
	if (!IsInGame())
		return false;
	for (const State::KnownPlayer &player : m_pState->m_KnownPlayers)
	{
		if (player.m_nClientIndex == clientIndex)
		{
			userId = player.m_nUserId;
			name = player.m_Name;
			return true;
		}
	}
	return false;
}

int CHostLocalClient::GetKnownPlayerForUserId(int userId) const
{
	if (!IsInGame())
		return 0;
	for (const State::KnownPlayer &player : m_pState->m_KnownPlayers)
	{
		if (player.m_nUserId == userId)
			return player.m_nClientIndex;
	}
	return 0;
}

void CHostLocalClient::SetGameEvents(CGameEventManager *events)
{
	m_pGameEvents = events;
	if (m_pState && m_pState->m_pFrame)
		m_pState->m_pFrame->SetGameEvents(events);
}

void CHostLocalClient::QueueGameEvent(const CGameEventManager::CGameEvent &event)
{
	if (!m_pState || m_pState->m_nClientIndex < 0 || !m_pGameEvents)
		return;
	uint8 bytes[CGameEventManager::MAX_EVENT_BYTES + 64];
	CBitWriter writer(bytes, static_cast<int>(sizeof(bytes)));
	if (!m_pGameEvents->WriteEvent(event, writer))
		return;
	State::PendingEvent pending;
	pending.m_Event.m_nNumber = m_pState->m_nNextEvent++;
	pending.m_Event.m_nBits = writer.m_iCurBit;
	pending.m_Event.m_Data.assign(bytes, bytes + (writer.m_iCurBit + 7) / 8);
	m_pState->m_Events.push_back(std::move(pending));
}

void CHostLocalClient::SendUpdate(State &local, const CEdictBitSet &transmit, double now)
{
	SnapshotSections sections;
	Vector origin;
	if (!m_Clients.GetPlayerMoveState(local.m_nClientIndex, sections.m_nLastCommandRun, origin) ||
		sections.m_nLastCommandRun < 0)
		sections.m_nLastCommandRun = 0;
	BuildSections(local, local.m_History.GetDeltaBaseTick(m_Snapshots.GetPackedTick()), sections);
	std::vector<uint8> &bytes = local.m_Buffer;
	bytes.resize(SNAPSHOT_MAX_BYTES);
	CBitWriter writer(bytes.data(), static_cast<int>(bytes.size()));
	if (!local.m_History.WriteUpdate(m_Snapshots, transmit, writer, &sections))
	{
		Warning("The snapshot for client %d did not fit in a packet\n", local.m_nClientIndex);
		return;
	}
	local.m_nLastBytes = (writer.m_iCurBit + 7) / 8;
	const int lostBefore = local.m_Loopback.m_ToClient.GetLostCount();
	local.m_Loopback.m_ToClient.Send(bytes.data(), static_cast<size_t>(local.m_nLastBytes), now);
	NoteUpdatePacket(local, sections, now, local.m_Loopback.m_ToClient.GetLostCount() != lostBefore);
	// The temp entities went with it, unreliably.
	const int tempEntities = static_cast<int>(sections.m_TempEntities.size());
	local.m_nTempEntitiesSent += tempEntities;
	if (local.m_Loopback.m_ToClient.GetLostCount() != lostBefore)
		local.m_nTempEntitiesLost += tempEntities;
	local.m_TempEntities.clear();
	local.m_nTempEntityBytes = 0;
	// The players as the update tells them to the client, written over the
	// list of the ring's next slot (the oldest goes when all are in flight).
	const size_t slots = static_cast<size_t>(CSnapshotReader::MAX_FRAMES);
	if (local.m_SentPlayers.size() != slots)
		local.m_SentPlayers.resize(slots);
	if (local.m_nSentCount == slots)
	{
		local.m_nSentOldest = (local.m_nSentOldest + 1) % slots;
		--local.m_nSentCount;
	}
	State::SentPlayers &sent = local.m_SentPlayers[(local.m_nSentOldest + local.m_nSentCount) % slots];
	++local.m_nSentCount;
	sent.m_nTick = m_Snapshots.GetPackedTick();
	size_t players = 0;
	for (int clientIndex = 1; clientIndex <= CHostClients::MAX_CLIENT_SLOTS; ++clientIndex)
	{
		if (!m_Clients.IsConnected(clientIndex))
			continue;
		if (players == sent.m_Players.size())
			sent.m_Players.emplace_back();
		State::KnownPlayer &player = sent.m_Players[players++];
		player.m_nClientIndex = clientIndex;
		player.m_nUserId = m_Clients.GetUserId(clientIndex);
		player.m_Name = m_Clients.GetName(clientIndex);
	}
	sent.m_Players.resize(players);
	// The messages it carried: unreliable ones are gone, reliable ones wait
	// for the acknowledgement.
	size_t carried = sections.m_Messages.size();
	for (auto it = local.m_Messages.begin(); it != local.m_Messages.end() && carried > 0; --carried)
	{
		if (!it->m_Message.m_bReliable)
		{
			it = local.m_Messages.erase(it);
			continue;
		}
		if (it->m_nFirstSentTick < 0)
			it->m_nFirstSentTick = m_Snapshots.GetPackedTick();
		++it;
	}
	for (size_t i = 0; i < sections.m_Events.size(); ++i)
	{
		if (local.m_Events[i].m_nFirstSentTick < 0)
			local.m_Events[i].m_nFirstSentTick = m_Snapshots.GetPackedTick();
	}
}

// The update's bytes by message group for the channel information: the
// payloads of its string tables, user and entity messages, game events and
// temp entities; the entity data is the rest of the packet.
void CHostLocalClient::NoteUpdatePacket(State &local, const SnapshotSections &sections, double now, bool lost)
{
	CHostNetChannelInfo::GroupBytes groups{};
	int tables = 0;
	for (const SnapshotTableUpdate &table : sections.m_Tables)
	{
		for (const SnapshotTableEntry &entry : table.m_Entries)
			tables += static_cast<int>(entry.m_Text.size() + entry.m_UserData.size());
	}
	int userMessages = 0, entityMessages = 0, events = 0;
	for (const SnapshotUserMessage &message : sections.m_Messages)
		(message.m_bEntity ? entityMessages : userMessages) += static_cast<int>(message.m_Data.size());
	for (const SnapshotGameEvent &event : sections.m_Events)
		events += static_cast<int>(event.m_Data.size());
	for (const SnapshotTempEntity &event : sections.m_TempEntities)
		events += static_cast<int>(event.m_Data.size());
	groups[INetChannelInfo::NETGROUP_STRINGTABLE] = tables;
	groups[INetChannelInfo::NETGROUP_USERMESSAGES] = userMessages;
	groups[INetChannelInfo::NETGROUP_ENTMESSAGES] = entityMessages;
	groups[INetChannelInfo::NETGROUP_EVENTS] = events;
	groups[INetChannelInfo::NETGROUP_ENTITIES] =
		std::max(0, local.m_nLastBytes - tables - userMessages - entityMessages - events);
	groups[INetChannelInfo::NETGROUP_TOTAL] = local.m_nLastBytes;
	local.m_NetInfo.NotePacket(FLOW_INCOMING, groups, now,
		now + local.m_Loopback.m_ToClient.GetLag() / 1000.0, lost);
}

NO_DYNAMIC_TYPE_CHECK void CHostLocalClient::ReportEntities()
{
	if (!m_pState || !m_pState->m_pFrame || !m_ClientLibraryFactory)
	{
		Msg("cl_report_entities: no local client\n");
		return;
	}
	auto *entities =
		static_cast<IClientEntityList *>(m_ClientLibraryFactory(VCLIENTENTITYLIST_INTERFACE_VERSION, nullptr));
	if (!entities)
		return;
	const int highest = entities->GetHighestUsedIndex();
	for (int index = 0; index <= highest && index < MAX_EDICTS; ++index)
	{
		IClientEntity *entity = entities->GetClientEntityAt(index);
		if (!entity)
			continue;
		CClientClassRecord *record = entity->GetNetworkClass();
		const Vector &origin = entity->GetAbsoluteOrigin();
		Msg("%4d %-24s (%.2f %.2f %.2f)%s\n", index, record && record->GetName() ? record->GetName() : "?",
			origin.x, origin.y, origin.z, entity->IsDormantNow() ? " dormant" : "");
	}
}

void CHostLocalClient::PrintLoopbackStatus()
{
	if (!m_pState || !m_pState->m_pFrame)
	{
		Msg("loopback_status: no local client\n");
		return;
	}
	const State &local = *m_pState;
	const CLoopbackChannel &channel = local.m_Loopback.m_ToClient;
	Msg("snapshots sent %d lost %d applied %d delta-from tick %d bytes %d\n", channel.GetSentCount(),
		channel.GetLostCount(), local.m_pFrame->GetAppliedCount(), local.m_History.GetLastDeltaFromTick(),
		local.m_nLastBytes);
	Msg("temp entities sent %d lost %d fired %d\n", local.m_nTempEntitiesSent, local.m_nTempEntitiesLost,
		local.m_pFrame->GetFiredTempEntityCount());
}
