// The local client of a listen host (zyrhost -client): the host's own
// client, connected as a client at each level start (its settings: the
// registry's FCVAR_USERINFO variables, as the client has them) and
// activated, fed snapshots over the loopback ("loopback_lag",
// "loopback_loss", "loopback_seed") and run through its frames.
//
// Each tick (Update), after the snapshot store has packed the tick: the
// server's side sends the client its update each "cl_updaterate" interval
// (the string tables' changes since the update the delta is from, and the
// user and entity messages for it: an unreliable one goes in the next
// update, a reliable one in every update until one that carried it is
// acknowledged); the client's side takes the packets that arrived
// (CClientFrame), acknowledges each and runs its render stages; then the
// server's side takes the acknowledgements.
//
// It works on what the host hands it: the fake clients, the engine server
// (the messages sent, the entities each client was sent), the server's
// globals and string tables, the client's own globals and string-table
// copies, the snapshot store, and the client library once it has started.
// It calls nothing of the host object.
//
// Console entries (while registered): "loopback_lag", "loopback_loss",
// "loopback_seed", "cl_report_entities" (each networked entity of the
// client: index, class, absolute origin, " dormant") and "loopback_status"
// (snapshots sent, lost and applied, the last delta-from tick and bytes).
#pragma once

#include <deque>
#include <memory>
#include <vector>

#include "host/core/hostapi.h"
#include "host/net/clientframe.h"
#include "host/net/loopback.h"
#include "host/net/snapshotstore.h"
#include "host/net/snapshotwriter.h"
#include "tier1/interface.h"

class IBaseClientDLL;
class CEngineServer;
class CHostClients;
class CNetworkStringTableContainer;
class CEdictBitSet;
struct CEngineGlobals;

class HOST_API CHostLocalClient
{
public:
	CHostLocalClient(CHostClients &clients, CEngineServer &engineServer, CEngineGlobals &globals,
		CNetworkStringTableContainer &stringTables, CEngineGlobals &clientGlobals,
		CNetworkStringTableContainer &clientStringTables, CSnapshotStore &snapshots);
	~CHostLocalClient();
	CHostLocalClient(const CHostLocalClient &) = delete;
	CHostLocalClient &operator=(const CHostLocalClient &) = delete;

	// Registers (or removes) the console entries above, which act on this
	// local client.
	void RegisterCommands(bool registering);

	// Whether the host has a local client at all (listen hosts started with
	// -client).
	void SetEnabled(bool enabled) { m_bEnabled = enabled; }
	bool IsEnabled() const { return m_bEnabled; }
	// The client library, once it has started (null, null: none; set before
	// it shuts down, after Drop).
	void SetClientLibrary(IBaseClientDLL *clientDLL, InterfaceFactory factory);

	// A level started (the snapshot store has begun it): the client is
	// connected and activated unless it still is, and its frame begins the
	// level. Nothing without the client library or when not enabled.
	void BeginLevel(const char *mapName);
	// The level ends: the client unloads its level before the server does.
	void EndLevel();
	// The client goes (its level first), before the client library stops.
	void Drop();
	// One tick (see above).
	void Update();

	// The client index (-1: none), the frame (null: none), the loopback and
	// the snapshot history of what it was sent (null: none).
	int GetClientIndex() const { return m_pState ? m_pState->m_nClientIndex : -1; }
	CClientFrame *GetFrame() const { return m_pState ? m_pState->m_pFrame.get() : nullptr; }
	CLoopbackConnection *GetLoopback() const { return m_pState ? &m_pState->m_Loopback : nullptr; }
	const CSnapshotClientHistory *GetHistory() const { return m_pState ? &m_pState->m_History : nullptr; }

	// The loopback variables onto the client's channels (with reseed, their
	// loss generators start again from "loopback_seed").
	void ApplyLoopbackSettings(bool reseed);
	// "cl_report_entities" and "loopback_status".
	void ReportEntities();
	void PrintLoopbackStatus();

private:
	// The client while it exists: made at the first level start that has it.
	struct State
	{
		int m_nClientIndex = -1;
		CSnapshotClientHistory m_History;
		CLoopbackConnection m_Loopback;
		std::unique_ptr<CClientFrame> m_pFrame;
		double m_flNextUpdate = 0.0;
		int m_nLastBytes = 0;
		std::vector<uint8> m_Buffer;
		// User messages for the client: an unreliable one goes in the next
		// update, a reliable one in every update until one that carried it
		// is acknowledged.
		struct PendingMessage
		{
			SnapshotUserMessage m_Message;
			int m_nFirstSentTick = -1;
		};
		std::deque<PendingMessage> m_Messages;
		int m_nNextReliable = 1;
		int64 m_nMessagesTaken = 0;
	};

	void SendSettings(int clientIndex);
	void TakeMessages(State &state, const CEdictBitSet *transmit);
	void BuildSections(State &state, int fromTick, SnapshotSections &sections);
	void SendUpdate(State &state, const CEdictBitSet &transmit, double now);

	CHostClients &m_Clients;
	CEngineServer &m_EngineServer;
	CEngineGlobals &m_Globals;
	CNetworkStringTableContainer &m_StringTables;
	CEngineGlobals &m_ClientGlobals;
	CNetworkStringTableContainer &m_ClientStringTables;
	CSnapshotStore &m_Snapshots;
	IBaseClientDLL *m_pClientDLL = nullptr;
	InterfaceFactory m_ClientLibraryFactory = nullptr;
	bool m_bEnabled = false;
	std::unique_ptr<State> m_pState;
};
