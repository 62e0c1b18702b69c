// The engine's side of the local client: the snapshots that reach it over
// the loopback, handed to the client library's entities with the frame
// stages around them, and the level hooks around the level.
//
// Per level (BeginLevel): the server's classes are matched to the client's
// network class records by name; a class the client lacks arrives as the
// nearest class up its "baseclass" tables that the client has, and one the
// client has no base for is decoded and dropped (each reported when its
// first entity arrives, once a level). Each
// class's send properties are matched to the receive properties of the
// client's table (by table and property name); unmatched ones are dropped.
// Then the client's LoadLevelBeforeEntities; its LoadLevelAfterEntities
// follows the first full update.
//
// Per packet (ProcessPacket), when the reader takes it: stage 1 (the client's
// tick is the snapshot's), the string tables' changes into the client's
// copies (a table new to the client is created and the client told of it
// through HookStringTable; its change callback hears of each new text); the
// game events the packet carries that the client has not taken yet, decoded
// by the game-event manager and fired to the client-side listeners in order
// (before the entity records: the client still holds the entities they
// speak of; an event that does not decode is reported and skipped); the
// client's prediction ("VClientPrediction001", when it has one) hears of a
// full update (OnUncompressedPacket) and of the packet
// (BeforeEntityPacket with the commands it newly acknowledges: the growth of
// the newest command the server ran, never past the newest command the
// client built, 0 for a full update; and the packet's sequence); then per entity record a release (deleted, or a
// new serial or class) and a create (the class record's create function),
// BeforeDataUpdate, the changed properties through the receive proxies;
// stage 2; each updated entity's PostDataUpdate; NotifyTransmitState for the
// entities that entered or left; stage 3 (the client's prediction takes the
// networked state there); stage 4; then the prediction's AfterNetworkData
// with the same count. A dropped packet changes nothing. Then the acknowledgement to send is the reader's newest tick.
//
// Temp entities: each one a packet carries waits for its arrival (the host
// tick's time) plus its delay. FireTempEntities (the engine client's
// FireEvents, at render start) runs the due ones in the order they arrived:
// the client class record of the same network class name, its event-create
// function, the fields decoded through the server class's send table into
// the receiver's table by the entity updates' name matching
// (SendTables::MatchProps), then PostDataUpdate (DATA_UPDATE_CREATED). A
// class the client has no record with an event-create function for is
// reported once a level ("Temp entity %s has no client class\n"); fields
// that do not decode are reported and the event dropped. At most
// MAX_PENDING_TEMP_ENTITIES wait; more are dropped with a developer message.
//
// Per host tick: stage 0 (BeginFrame) before the packets; the prediction's
// Update (Predict: at the host's tick, with the newest snapshot's tick,
// whether one arrived this level, the newest command the server ran and the
// newest command built); then (RunFrame) the HUD update, stage 5, the frame
// drawn (an empty rectangle: the host has no screen) and stage 6. EndLevel: the client's UnloadLevel (before the server's), then the
// entities the client still holds are released.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "host/core/hostapi.h"
#include "host/core/stringtables.h"
#include "host/net/sendtables.h"
#include "host/net/snapshotreader.h"

class IBaseClientDLL;
class IClientEntityList;
class IPrediction;
class IClientNetworkable;
class CClientClassRecord;
class CGameEventManager;
struct CEngineGlobals;

class HOST_API CClientFrame
{
public:
	// tables: the client's copies of the string tables (what the client's
	// "VEngineClientStringTable001" answers), filled from the snapshots.
	CClientFrame(IBaseClientDLL *client, IClientEntityList *entities, CEngineGlobals *globals,
		CNetworkStringTableContainer *tables);
	~CClientFrame();
	CClientFrame(const CClientFrame &) = delete;
	CClientFrame &operator=(const CClientFrame &) = delete;

	// classes: the server's, as the snapshots number them (their properties;
	// the baselines come with the snapshots). classesSerial: the store's
	// number for them (CSnapshotStore::GetClassesSerial; 0: unknown). The
	// classes and their matches of the last level are kept: a level whose
	// classes carry the same nonzero number takes them again instead of
	// copying and matching every class anew (the client's classes are the
	// same ones while this frame lives: it goes with the client library).
	void BeginLevel(const std::vector<SnapshotClass> &classes, const char *mapName, uint64_t classesSerial = 0);
	void EndLevel();
	bool IsInLevel() const { return m_bInLevel; }

	// The manager that decodes and fires the game events (null: they are
	// dropped).
	void SetGameEvents(CGameEventManager *events) { m_pGameEvents = events; }
	// The number of the last game event taken (0: none).
	int GetLastGameEvent() const { return m_nLastEvent; }

	// The client's prediction (null: none).
	void SetPrediction(IPrediction *prediction) { m_pPrediction = prediction; }
	IPrediction *GetPrediction() const { return m_pPrediction; }

	// One packet from the server; false when the reader dropped it.
	bool ProcessPacket(const void *data, int bytes);
	// A host tick's frame: BeginFrame (stage 0) before its packets, Predict
	// after them (the prediction's Update up to the newest command built),
	// RunFrame (the HUD update, stage 5, the frame drawn over the whole
	// screen, stage 6), all at the host's tick.
	void BeginFrame(int tick);
	void Predict(int tick, int outgoingCommand);
	void RunFrame(int tick);
	// The newest user command the server ran, as the newest packet told
	// (0: none this level).
	int GetLastCommandRun() const { return m_nLastCommandRun; }
	// The screen the frame is drawn on (the host's back buffer).
	void SetScreenSize(int width, int height)
	{
		m_nScreenWidth = width;
		m_nScreenHeight = height;
	}

	// The client's copies of the string tables ("VEngineClientStringTable001").
	CNetworkStringTableContainer &GetStringTables() { return *m_pTables; }
	// The number of the last reliable user message taken (0: none).
	int GetLastReliableMessage() const { return m_nLastReliable; }

	// The tick to acknowledge (-1 before the first snapshot).
	int GetAcknowledgedTick() const { return m_Reader ? m_Reader->GetAcknowledgedTick() : -1; }
	const CSnapshotReader *GetReader() const { return m_Reader.get(); }
	int GetAppliedCount() const { return m_nApplied; }
	int GetLastDeltaFromTick() const { return m_nLastDeltaFrom; }
	// The client class record a server class arrives as (null: dropped).
	CClientClassRecord *GetClientClass(int serverClass) const;

	// A temp entity of a server class, due its delay (hundredths of a
	// second) after the current frame's time; ProcessPacket queues those a
	// packet carries. bits: at most SNAPSHOT_MAX_TEMP_ENTITY_BITS.
	static constexpr int MAX_PENDING_TEMP_ENTITIES = 1024;
	void QueueTempEntity(int serverClass, int delay, const uint8 *bits, int bitCount);
	// Runs the due temp entities (above).
	void FireTempEntities();
	// What firing one does before its receiver's PostDataUpdate: the bits
	// (bitCount of them in a buffer of bytes) of a server class decoded into
	// the receiver the class's record makes; the receiver, or null when the
	// class has none or the bits do not decode (reported as above).
	IClientNetworkable *DecodeTempEntity(int serverClass, const uint8 *data, int bytes, int bitCount);
	int GetPendingTempEntityCount() const { return static_cast<int>(m_TempEntities.size()); }
	// How many temp entities reached their receiver's PostDataUpdate.
	int GetFiredTempEntityCount() const { return m_nFiredTempEntities; }

private:
	struct ClassMatch
	{
		CClientClassRecord *m_pRecord = nullptr;
		std::vector<FlatReceiveProp> m_ReceiveProps;
		std::vector<int> m_Match; // per send property, the receive property or -1
		bool m_bFallback = false; // the record is a base class's
		bool m_bReported = false;
		// Temp entities: per value of the send table in encoding order, its
		// flattened property (mapped at the class's first event).
		std::vector<int> m_TempValues;
		bool m_bTempValuesMapped = false;
		bool m_bTempReported = false;
	};
	struct PendingTempEntity
	{
		// The data is written as far as the bits reach when the event is
		// queued and read no further: a new event leaves its 2 KB as they are.
		PendingTempEntity() {}
		double m_flDue = 0.0;
		int m_nClass = 0;
		int m_nBits = 0;
		uint8 m_Data[SNAPSHOT_MAX_TEMP_ENTITY_BITS / 8];
	};
	void FireTempEntity(const PendingTempEntity &event);

	void ReportClass(int serverClass, ClassMatch &match);
	void MatchClasses();
	void ApplyProps(IClientNetworkable *networkable, int index, const ClassMatch &match,
		const std::vector<NetPropValue> &values, const std::vector<int> *changed);
	void ReleaseEntity(int index);
	void SetTick(int tick);
	void ApplyTables(const std::vector<SnapshotTableUpdate> &tables);
	void RouteMessages(const std::vector<SnapshotUserMessage> &messages);
	void FireEvents(const std::vector<SnapshotGameEvent> &events);

	IBaseClientDLL *m_pClient;
	IClientEntityList *m_pEntities;
	IPrediction *m_pPrediction = nullptr;
	int m_nLastCommandRun = 0;
	// The newest command the client built (Predict), over every level.
	int m_nNewestCommandBuilt = 0;
	CEngineGlobals *m_pGlobals;
	std::vector<SnapshotClass> m_Classes;
	const std::vector<SnapshotClass> *m_pClasses = &m_Classes;
	CNetworkStringTableContainer *m_pTables;
	int m_nLastReliable = 0;
	CGameEventManager *m_pGameEvents = nullptr;
	int m_nLastEvent = 0;
	int m_nScreenWidth = 0;
	int m_nScreenHeight = 0;
	std::unique_ptr<CSnapshotReader> m_Reader;
	// A packet's changes and the entities it updated, kept from packet to
	// packet for their memory.
	struct Updated
	{
		IClientNetworkable *m_pNetworkable;
		int m_nUpdateType;
		int m_nTransmit; // SHOULDTRANSMIT_START / _END, or -1
	};
	SnapshotChanges m_Changes;
	std::vector<Updated> m_Updated;
	std::vector<ClassMatch> m_Matches;
	// The classes' number this level, and the last level's classes and
	// matches with theirs (see BeginLevel).
	uint64_t m_nClassesSerial = 0;
	std::vector<SnapshotClass> m_KeptClasses;
	std::vector<ClassMatch> m_KeptMatches;
	uint64_t m_nKeptSerial = 0;
	// Per entity index: the serial and server class the client's entity was
	// created for (-1: none created here).
	std::vector<int> m_Serials;
	std::vector<int> m_ClassOf;
	bool m_bInLevel = false;
	bool m_bAfterEntities = false;
	int m_nApplied = 0;
	int m_nLastDeltaFrom = -1;
	// The current host tick (BeginFrame; -1: none yet this level).
	int m_nFrameTick = -1;
	std::vector<PendingTempEntity> m_TempEntities;
	int m_nFiredTempEntities = 0;
	NetPropValue m_TempScratch;
};
