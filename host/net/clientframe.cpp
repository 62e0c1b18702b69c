#include "host/net/clientframe.h"

#include <algorithm>
#include <cstring>

#include "engine/edict.h"
#include "game/clientclass.h"
#include "game/ibaseclientdll.h"
#include "game/icliententity.h"
#include "game/icliententitylist.h"
#include "game/iprediction.h"
#include "host/core/gameeventmanager.h"
#include "host/net/tempentcodec.h"
#include "tier0/dbg.h"
#include "tier1/bitbuf.h"

// The client's entities are the client library's polymorphic objects: their
// type information is not the host's to check.
#define NO_DYNAMIC_TYPE_CHECK __attribute__((no_sanitize("vptr")))

CClientFrame::CClientFrame(IBaseClientDLL *client, IClientEntityList *entities, CEngineGlobals *globals,
	CNetworkStringTableContainer *tables)
	: m_pClient(client), m_pEntities(entities), m_pGlobals(globals), m_pTables(tables), m_Serials(SNAPSHOT_MAX_ENTITIES, -1),
	  m_ClassOf(SNAPSHOT_MAX_ENTITIES, -1)
{
}

CClientFrame::~CClientFrame()
{
	EndLevel();
}

CClientClassRecord *CClientFrame::GetClientClass(int serverClass) const
{
	if (serverClass < 0 || serverClass >= static_cast<int>(m_Matches.size()))
		return nullptr;
	return m_Matches[static_cast<size_t>(serverClass)].m_pRecord;
}

void CClientFrame::MatchClasses()
{
	m_Matches.clear();
	m_Matches.resize(m_pClasses->size());
	CClientClassRecord *head = m_pClient ? m_pClient->GetClientClassList() : nullptr;
	auto findRecord = [head](const std::string &name) -> CClientClassRecord * {
		for (CClientClassRecord *record = head; record; record = record->m_pNext)
		{
			if (record->GetName() && name == record->GetName())
				return record;
		}
		return nullptr;
	};
	auto findClass = [this](const std::string &name) -> const SnapshotClass * {
		for (const SnapshotClass &cls : *m_pClasses)
		{
			if (cls.m_Name == name)
				return &cls;
		}
		return nullptr;
	};
	for (size_t i = 0; i < m_pClasses->size(); i++)
	{
		const SnapshotClass &cls = (*m_pClasses)[i];
		ClassMatch &match = m_Matches[i];
		// The class itself, else the nearest base the client has (a chain of
		// at most as many steps as there are classes: no loop).
		const SnapshotClass *candidate = &cls;
		for (size_t step = 0; candidate && step <= m_pClasses->size() && !match.m_pRecord; step++)
		{
			match.m_pRecord = findRecord(candidate->m_Name);
			if (!match.m_pRecord)
				candidate = candidate->m_BaseClass.empty() ? nullptr : findClass(candidate->m_BaseClass);
		}
		if (!match.m_pRecord)
			continue;
		match.m_bFallback = candidate != &cls;
		match.m_pRecord->m_ClassID = static_cast<int32>(i);
		SendTables::FlattenReceiveTable(match.m_pRecord->GetTable(), match.m_ReceiveProps);
		match.m_Match = SendTables::MatchProps(cls.m_Props, match.m_ReceiveProps);
	}
}

// The first entity of a class the client lacks tells which class it arrives
// as, or that it is dropped; once per class and level.
void CClientFrame::ReportClass(int serverClass, ClassMatch &match)
{
	if (match.m_bReported || (match.m_pRecord && !match.m_bFallback))
		return;
	match.m_bReported = true;
	const char *name = (*m_pClasses)[static_cast<size_t>(serverClass)].m_Name.c_str();
	if (match.m_pRecord)
		Msg("The client has no class %s: its entities arrive as %s\n", name, match.m_pRecord->GetName());
	else
		Msg("The client has no class %s nor a base of it: its entities are dropped\n", name);
}

void CClientFrame::BeginLevel(const std::vector<SnapshotClass> &classes, const char *mapName, uint64_t classesSerial)
{
	EndLevel();
	// The client knows the classes' properties; their baselines arrive in
	// the string table "ClassBaselines".
	const bool kept = classesSerial != 0 && classesSerial == m_nKeptSerial && m_KeptClasses.size() == classes.size();
	if (kept)
	{
		m_Classes = std::move(m_KeptClasses);
		m_Matches = std::move(m_KeptMatches);
	}
	else
		m_Classes = classes;
	m_KeptClasses.clear();
	m_KeptMatches.clear();
	m_nKeptSerial = 0;
	m_nClassesSerial = classesSerial;
	for (SnapshotClass &cls : m_Classes)
		cls.m_Baseline.assign(cls.m_Props.size(), NetPropValue());
	if (m_pTables)
		m_pTables->RemoveAllTables();
	m_nLastReliable = 0;
	m_Reader = std::make_unique<CSnapshotReader>(&m_Classes);
	if (kept)
	{
		// The same matches; what is reported is reported once a level.
		for (size_t i = 0; i < m_Matches.size(); i++)
		{
			ClassMatch &match = m_Matches[i];
			match.m_bReported = false;
			match.m_bTempReported = false;
			if (match.m_pRecord)
				match.m_pRecord->m_ClassID = static_cast<int32>(i);
		}
	}
	else
		MatchClasses();
	m_bInLevel = true;
	m_bAfterEntities = false;
	m_nApplied = 0;
	m_nLastDeltaFrom = -1;
	m_nLastCommandRun = 0;
	if (m_pClient)
		m_pClient->LoadLevelBeforeEntities(mapName ? mapName : "");
}

void CClientFrame::EndLevel()
{
	if (!m_bInLevel)
		return;
	m_bInLevel = false;
	if (m_pClient)
	{
		// The game gives the mouse back before the level goes.
		if (m_bAfterEntities)
			m_pClient->DeactivateMouse();
		m_pClient->UnloadLevel();
	}
	for (int index = 0; index < SNAPSHOT_MAX_ENTITIES; index++)
		ReleaseEntity(index);
	m_Reader.reset();
	// Kept for the next level (see BeginLevel).
	if (m_nClassesSerial != 0)
	{
		m_KeptClasses = std::move(m_Classes);
		m_KeptMatches = std::move(m_Matches);
		m_nKeptSerial = m_nClassesSerial;
	}
	m_Matches.clear();
	m_Classes.clear();
	m_nClassesSerial = 0;
	m_TempEntities.clear();
	m_nFrameTick = -1;
	if (m_pTables)
		m_pTables->RemoveAllTables();
}

void CClientFrame::ApplyTables(const std::vector<SnapshotTableUpdate> &updates)
{
	if (!m_pTables)
		return;
	for (const SnapshotTableUpdate &update : updates)
	{
		CNetworkStringTable *table = m_pTables->GetTable(update.m_Name.c_str());
		if (!table)
		{
			m_pTables->SetAllowCreation(true);
			m_pTables->CreateStringTable(update.m_Name.c_str(), update.m_nMaxEntries);
			m_pTables->SetAllowCreation(false);
			table = m_pTables->GetTable(update.m_Name.c_str());
			if (!table)
				continue;
			if (m_pClient)
				m_pClient->HookStringTable(update.m_Name.c_str());
		}
		for (const SnapshotTableEntry &entry : update.m_Entries)
		{
			const int count = table->GetNumStrings();
			if (entry.m_nIndex > count)
			{
				Warning("String table %s: entry %d arrived before entry %d; dropped\n", update.m_Name.c_str(),
					entry.m_nIndex, count);
				continue;
			}
			if (entry.m_nIndex < count)
			{
				// Sent again (a delta from an older frame): the text must agree.
				const char *text = table->GetString(entry.m_nIndex);
				if (!text || entry.m_Text != text)
				{
					Warning("String table %s: entry %d changed its text; kept the first\n", update.m_Name.c_str(),
						entry.m_nIndex);
					continue;
				}
				int length = 0;
				const void *data = table->GetStringUserData(entry.m_nIndex, &length);
				if (length == static_cast<int>(entry.m_UserData.size()) &&
					(length == 0 || memcmp(data, entry.m_UserData.data(), static_cast<size_t>(length)) == 0))
					continue;
			}
			if (entry.m_UserData.empty() && entry.m_nIndex == count)
				table->AddString(entry.m_Text.c_str());
			else
				table->AddStringWithUserData(entry.m_Text.c_str(), static_cast<int>(entry.m_UserData.size()),
					entry.m_UserData.data());
		}
	}
}

NO_DYNAMIC_TYPE_CHECK void CClientFrame::RouteMessages(const std::vector<SnapshotUserMessage> &messages)
{
	for (const SnapshotUserMessage &message : messages)
	{
		if (message.m_bReliable)
		{
			if (message.m_nNumber <= m_nLastReliable)
				continue;
			m_nLastReliable = message.m_nNumber;
		}
		CBitReader reader(message.m_Data.data(), static_cast<int>(message.m_Data.size()), message.m_nBits);
		if (message.m_bEntity)
		{
			// For the entity the client holds at that index; none takes
			// nothing.
			IClientNetworkable *networkable =
				m_pEntities ? m_pEntities->GetNetworkableAt(message.m_nEntityIndex) : nullptr;
			if (networkable)
				networkable->ReceiveEntityMessage(message.m_nClassID, reader);
			continue;
		}
		if (!m_pClient)
			continue;
		// The client's dispatcher reports a message no hook took.
		m_pClient->RouteUserMessage(message.m_nType, reader);
	}
}

void CClientFrame::FireEvents(const std::vector<SnapshotGameEvent> &events)
{
	for (const SnapshotGameEvent &event : events)
	{
		// A resent event the client took already.
		if (event.m_nNumber <= m_nLastEvent)
			continue;
		m_nLastEvent = event.m_nNumber;
		if (!m_pGameEvents)
			continue;
		CBitReader reader(event.m_Data.data(), static_cast<int>(event.m_Data.size()), event.m_nBits);
		IGameEvent *decoded = m_pGameEvents->ReadEvent(reader);
		if (!decoded)
		{
			Warning("Game event %d could not be read and is skipped\n", event.m_nNumber);
			continue;
		}
		m_pGameEvents->FireEventClientSide(decoded);
	}
}

void CClientFrame::QueueTempEntity(int serverClass, int delay, const uint8 *bits, int bitCount)
{
	if (!m_bInLevel || serverClass < 0 || serverClass >= static_cast<int>(m_Matches.size()) || bitCount < 0 ||
		bitCount > SNAPSHOT_MAX_TEMP_ENTITY_BITS || (bitCount > 0 && !bits))
		return;
	const char *name = (*m_pClasses)[static_cast<size_t>(serverClass)].m_Name.c_str();
	if (m_TempEntities.size() >= static_cast<size_t>(MAX_PENDING_TEMP_ENTITIES))
	{
		DevMsg("Temp entity %s dropped: %d wait already\n", name, MAX_PENDING_TEMP_ENTITIES);
		return;
	}
	// It arrived at the current frame's time.
	const float interval = m_pGlobals ? m_pGlobals->m_flIntervalPerTick : 0.0f;
	const double arrival = m_nFrameTick >= 0 ? static_cast<double>(m_nFrameTick) * interval
											 : (m_pGlobals ? m_pGlobals->m_flCurTime : 0.0);
	PendingTempEntity &event = m_TempEntities.emplace_back();
	event.m_flDue = arrival + std::clamp(delay, 0, 255) * 0.01;
	event.m_nClass = serverClass;
	event.m_nBits = bitCount;
	if (bitCount > 0)
		memcpy(event.m_Data, bits, static_cast<size_t>(bitCount + 7) / 8);
}

void CClientFrame::FireTempEntities()
{
	if (!m_bInLevel || m_TempEntities.empty())
		return;
	const float interval = m_pGlobals ? m_pGlobals->m_flIntervalPerTick : 0.0f;
	const double now = m_nFrameTick >= 0 ? static_cast<double>(m_nFrameTick) * interval
										 : (m_pGlobals ? m_pGlobals->m_flCurTime : 0.0);
	// A hundredth of a tick absorbs the rounding of the tick times.
	const double due = now + 0.01 * interval;
	size_t kept = 0;
	for (size_t i = 0; i < m_TempEntities.size(); i++)
	{
		if (m_TempEntities[i].m_flDue <= due)
		{
			FireTempEntity(m_TempEntities[i]);
			continue;
		}
		if (kept != i)
			m_TempEntities[kept] = m_TempEntities[i];
		++kept;
	}
	m_TempEntities.resize(kept);
}

namespace
{
struct TempEntityTarget
{
	const std::vector<int> *m_pMatch;
	const std::vector<FlatReceiveProp> *m_pReceive;
	void *m_pBase;
};

NO_DYNAMIC_TYPE_CHECK void ApplyTempEntityValue(void *context, int flatIndex, const NetPropValue &value)
{
	const TempEntityTarget &target = *static_cast<const TempEntityTarget *>(context);
	if (flatIndex < 0 || flatIndex >= static_cast<int>(target.m_pMatch->size()))
		return;
	const int receive = (*target.m_pMatch)[static_cast<size_t>(flatIndex)];
	if (receive >= 0)
		SendTables::ApplyValue((*target.m_pReceive)[static_cast<size_t>(receive)], value, target.m_pBase, -1);
}
} // namespace

NO_DYNAMIC_TYPE_CHECK void CClientFrame::FireTempEntity(const PendingTempEntity &event)
{
	IClientNetworkable *networkable =
		DecodeTempEntity(event.m_nClass, event.m_Data, static_cast<int>(sizeof(event.m_Data)), event.m_nBits);
	if (!networkable)
		return;
	networkable->PostDataUpdate(DATA_UPDATE_CREATED);
	++m_nFiredTempEntities;
}

NO_DYNAMIC_TYPE_CHECK IClientNetworkable *CClientFrame::DecodeTempEntity(int serverClass, const uint8 *data,
	int bytes, int bitCount)
{
	if (serverClass < 0 || serverClass >= static_cast<int>(m_Matches.size()) || !m_pClasses ||
		serverClass >= static_cast<int>(m_pClasses->size()) || bitCount < 0 || bytes < 0 ||
		bitCount > static_cast<int64>(bytes) * 8 || (bitCount > 0 && !data))
		return nullptr;
	ClassMatch &match = m_Matches[static_cast<size_t>(serverClass)];
	const SnapshotClass &cls = (*m_pClasses)[static_cast<size_t>(serverClass)];
	// Only a record of the class's own name plays it: a base class's would
	// play another effect.
	if (!match.m_pRecord || match.m_bFallback || !match.m_pRecord->m_pCreateEventFn)
	{
		if (!match.m_bTempReported)
		{
			match.m_bTempReported = true;
			Msg("Temp entity %s has no client class\n", cls.m_Name.c_str());
		}
		return nullptr;
	}
	if (!match.m_bTempValuesMapped)
	{
		match.m_bTempValuesMapped = true;
		TempEntityCodec::MapValues(cls.m_pTable, cls.m_Props, match.m_TempValues);
	}
	IClientNetworkable *networkable = match.m_pRecord->m_pCreateEventFn();
	void *base = networkable ? networkable->GetNetworkDataBase() : nullptr;
	if (!base)
		return nullptr;
	TempEntityTarget target{&match.m_Match, &match.m_ReceiveProps, base};
	CBitReader reader(data, bytes, bitCount);
	const char *error = nullptr;
	if (!TempEntityCodec::DecodeValues(cls.m_pTable, reader, match.m_TempValues, m_TempScratch, ApplyTempEntityValue,
			&target, &error))
	{
		Warning("Temp entity %s could not be read (%s); dropped\n", cls.m_Name.c_str(), error ? error : "?");
		return nullptr;
	}
	return networkable;
}

NO_DYNAMIC_TYPE_CHECK void CClientFrame::ReleaseEntity(int index)
{
	if (m_Serials[static_cast<size_t>(index)] < 0)
		return;
	m_Serials[static_cast<size_t>(index)] = -1;
	m_ClassOf[static_cast<size_t>(index)] = -1;
	IClientNetworkable *networkable = m_pEntities ? m_pEntities->GetNetworkableAt(index) : nullptr;
	if (networkable)
		networkable->ReleaseObject();
}

void CClientFrame::SetTick(int tick)
{
	if (!m_pGlobals)
		return;
	m_pGlobals->m_nTickCount = tick;
	m_pGlobals->m_flCurTime = static_cast<float>(tick) * m_pGlobals->m_flIntervalPerTick;
}

NO_DYNAMIC_TYPE_CHECK void CClientFrame::ApplyProps(IClientNetworkable *networkable, int index,
	const ClassMatch &match, const std::vector<NetPropValue> &values, const std::vector<int> *changed)
{
	void *base = networkable->GetNetworkDataBase();
	if (!base)
		return;
	auto apply = [&](size_t prop) {
		if (prop >= match.m_Match.size() || prop >= values.size())
			return;
		const int receive = match.m_Match[prop];
		if (receive >= 0)
			SendTables::ApplyValue(match.m_ReceiveProps[static_cast<size_t>(receive)], values[prop], base, index);
	};
	if (changed)
	{
		for (int prop : *changed)
			apply(static_cast<size_t>(prop));
	}
	else
	{
		for (size_t prop = 0; prop < values.size(); prop++)
			apply(prop);
	}
}

NO_DYNAMIC_TYPE_CHECK bool CClientFrame::ProcessPacket(const void *data, int bytes)
{
	if (!m_bInLevel || !m_Reader)
		return false;
	// The lists are taken out of their members while the packet is applied
	// (a packet applied from within would start lists of its own).
	SnapshotChanges changes = std::move(m_Changes);
	std::vector<Updated> updated = std::move(m_Updated);
	updated.clear();
	std::string error;
	if (!m_Reader->Read(data, bytes, changes, error))
	{
		m_Changes = std::move(changes);
		m_Updated = std::move(updated);
		return false;
	}
	const SnapshotFrame *frame = m_Reader->GetNewestFrame();
	++m_nApplied;
	m_nLastDeltaFrom = changes.m_nDeltaFromTick;

	// The commands this packet acknowledges: what the server ran since the
	// newest packet before it (a claim past the newest command the client
	// built counts up to that one only). A full update starts afresh.
	const bool fullUpdate = changes.m_nDeltaFromTick < 0;
	const int lastRun = std::min(changes.m_nLastCommandRun, m_nNewestCommandBuilt);
	const int acknowledged = fullUpdate ? 0 : std::max(0, lastRun - m_nLastCommandRun);
	m_nLastCommandRun = std::max(fullUpdate ? 0 : m_nLastCommandRun, lastRun);

	SetTick(changes.m_nTick);
	if (m_pClient)
		m_pClient->OnFrameStage(FRAME_NET_UPDATE_START);
	ApplyTables(changes.m_Tables);
	FireEvents(changes.m_Events);
	if (m_pPrediction)
	{
		if (fullUpdate)
			m_pPrediction->OnUncompressedPacket();
		m_pPrediction->BeforeEntityPacket(acknowledged, changes.m_nSequence);
	}

	updated.reserve(changes.m_Entities.size());
	for (const SnapshotChanges::Entity &change : changes.m_Entities)
	{
		const size_t index = static_cast<size_t>(change.m_nIndex);
		if (change.m_nKind == SNAPSHOT_DELETE)
		{
			ReleaseEntity(change.m_nIndex);
			continue;
		}
		if (change.m_nKind == SNAPSHOT_LEAVE)
		{
			IClientNetworkable *networkable =
				m_Serials[index] >= 0 && m_pEntities ? m_pEntities->GetNetworkableAt(change.m_nIndex) : nullptr;
			if (networkable)
				updated.push_back(Updated{networkable, -1, SHOULDTRANSMIT_END});
			continue;
		}
		auto found = frame->m_Entities.find(change.m_nIndex);
		if (found == frame->m_Entities.end())
			continue;
		const SnapshotEntity &entity = found->second;
		ClassMatch &match = m_Matches[static_cast<size_t>(entity.m_nClass)];
		ReportClass(entity.m_nClass, match);
		if (!match.m_pRecord)
		{
			// A class the client has no base for: decoded and dropped.
			ReleaseEntity(change.m_nIndex);
			continue;
		}
		IClientNetworkable *networkable = nullptr;
		int updateType = DATA_UPDATE_DATATABLE_CHANGED;
		// An entering entity replaces another of its index; a change to an
		// index whose client entity was made for another serial or class
		// (a damaged or hostile packet) does too, rather than writing one
		// class's values into another's object.
		const bool otherEntity = m_Serials[index] != entity.m_nSerial || m_ClassOf[index] != entity.m_nClass;
		if (otherEntity && (change.m_nKind == SNAPSHOT_ENTER || m_Serials[index] >= 0))
			ReleaseEntity(change.m_nIndex);
		if (m_Serials[index] >= 0 && m_pEntities)
			networkable = m_pEntities->GetNetworkableAt(change.m_nIndex);
		if (!networkable)
		{
			if (!match.m_pRecord->m_pCreateFn)
				continue;
			networkable = match.m_pRecord->m_pCreateFn(change.m_nIndex, entity.m_nSerial);
			if (!networkable)
			{
				Warning("Client could not create entity %d of class %s\n", change.m_nIndex,
					match.m_pRecord->GetName());
				continue;
			}
			m_Serials[index] = entity.m_nSerial;
			m_ClassOf[index] = entity.m_nClass;
			updateType = DATA_UPDATE_CREATED;
		}
		networkable->BeforeDataUpdate(updateType);
		// An entering entity takes every value (it may come back from
		// dormancy); a delta only the changed ones.
		ApplyProps(networkable, change.m_nIndex, match, entity.m_Values.Get(),
			change.m_nKind == SNAPSHOT_ENTER || updateType == DATA_UPDATE_CREATED ? nullptr : &change.m_ChangedProps);
		updated.push_back(Updated{networkable, updateType,
			change.m_nKind == SNAPSHOT_ENTER ? SHOULDTRANSMIT_START : -1});
	}

	if (m_pClient)
		m_pClient->OnFrameStage(FRAME_NET_UPDATE_POSTDATAUPDATE_START);
	for (const Updated &entry : updated)
	{
		if (entry.m_nUpdateType >= 0)
			entry.m_pNetworkable->PostDataUpdate(entry.m_nUpdateType);
	}
	for (const Updated &entry : updated)
	{
		if (entry.m_nTransmit >= 0)
			entry.m_pNetworkable->NotifyTransmitState(entry.m_nTransmit);
	}
	if (m_pClient)
		m_pClient->OnFrameStage(FRAME_NET_UPDATE_POSTDATAUPDATE_END);
	RouteMessages(changes.m_Messages);
	for (const SnapshotTempEntity &event : changes.m_TempEntities)
		QueueTempEntity(event.m_nClassID, event.m_nDelay, event.m_Data.data(), event.m_nBits);
	if (m_pClient)
		m_pClient->OnFrameStage(FRAME_NET_UPDATE_END);
	if (m_pPrediction)
		m_pPrediction->AfterNetworkData(acknowledged);
	if (changes.m_nDeltaFromTick < 0 && !m_bAfterEntities)
	{
		m_bAfterEntities = true;
		if (m_pClient)
		{
			m_pClient->LoadLevelAfterEntities();
			// The level is in play: the game takes the mouse (the host has
			// one window, always in front).
			m_pClient->ActivateMouse();
		}
	}
	m_Changes = std::move(changes);
	m_Updated = std::move(updated);
	return true;
}

void CClientFrame::BeginFrame(int tick)
{
	if (!m_bInLevel)
		return;
	m_nFrameTick = tick;
	SetTick(tick);
	// The host runs a frame a tick on its virtual clock: the frame simulates
	// a tick, and a tick is the time it took (the absolute frame time, which
	// the frame-rate meters read).
	if (m_pGlobals)
	{
		m_pGlobals->m_flFrameTime = m_pGlobals->m_flIntervalPerTick;
		m_pGlobals->m_flAbsoluteFrameTime = m_pGlobals->m_flIntervalPerTick;
	}
	if (m_pClient)
		m_pClient->OnFrameStage(FRAME_START);
}

NO_DYNAMIC_TYPE_CHECK void CClientFrame::Predict(int tick, int outgoingCommand)
{
	if (!m_bInLevel || !m_pPrediction)
		return;
	SetTick(tick);
	const SnapshotFrame *newest = m_Reader ? m_Reader->GetNewestFrame() : nullptr;
	m_nNewestCommandBuilt = std::max(m_nNewestCommandBuilt, outgoingCommand);
	m_pPrediction->Update(newest ? newest->m_nTick : -1, newest != nullptr, m_nLastCommandRun, outgoingCommand);
}

void CClientFrame::RunFrame(int tick)
{
	if (!m_bInLevel)
		return;
	SetTick(tick);
	if (!m_pClient)
		return;
	// The HUD's input and visibility pass, then its update.
	m_pClient->ProcessHudInput(true);
	m_pClient->UpdateHud(true);
	m_pClient->OnFrameStage(FRAME_RENDER_START);
	m_pClient->RenderFrame(ClientRect{0, 0, m_nScreenWidth, m_nScreenHeight});
	m_pClient->OnFrameStage(FRAME_RENDER_END);
}
