// The host's server-side engine interface: visible sets built from the
// loaded world's cells, the area-portal states the server sends, and one
// client's update as the engine prepares it (visible set, then the
// server's transmit selection).
#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "engine/checktransmitinfo.h"
#include "game/iservergamedll.h"
#include "game_shared/util/scratchpad3d.h"
#include "host/core/engineserver.h"
#include "host/net/hostclients.h"
#include "host/world/world.h"
#include "tier1/vector.h"

// The server library carries its own copy of the type information: the
// sanitizers' dynamic-type check cannot run on calls into its objects.
#define NO_DYNAMIC_TYPE_CHECK __attribute__((no_sanitize("vptr")))

// Tracks visibility as one bit per world cell and one closed flag per portal, and uses both to
// prepare client updates. SelectClientTransmit drives an update: SetupClientVisibility hands the
// game a cleared buffer, the game's set-up fills it, and the areas gathered by AddOriginToPVS go
// on to the game's entity selection. m_pActivePortals decides whose portal states are read and
// written: the level's own, or the client's copy while its update runs. The resulting sets are
// kept by client index, and GetClientsInSet answers from them later. A world that is not finished
// counts as no world, so cell lookups then give -1.
bool CEngineServer::HasVisibilityWorld() const
{
	return m_pWorld && m_pWorld->IsFinished();
}

int CEngineServer::GetClusterForOrigin(const Vector &origin)
{
	return HasVisibilityWorld() ? m_pWorld->CellAtPoint(origin) : -1;
}

// Rounds the cell count up to whole bytes: 20 cells give (20 + 7) / 8 = 3 bytes. A finished world
// without cells counts as having one, so its set still takes 1 byte; only a missing world gives 0.
int CEngineServer::VisibleSetBytes() const
{
	if (!HasVisibilityWorld())
		return 0;
	const int cells = m_pWorld->GetCellCount() > 0 ? m_pWorld->GetCellCount() : 1;
	return (cells + 7) / 8;
}

// Returns the full size a set needs, even when the buffer is smaller or absent, so a call with a
// null buffer serves as a size query. Bytes of the buffer past that size are left untouched.
int CEngineServer::GetPVSForCluster(int cluster, int size, uint8 *visibleSet)
{
	const int bytes = VisibleSetBytes();
	if (!visibleSet || size <= 0)
		return bytes;
	memset(visibleSet, 0, static_cast<size_t>(std::min(size, bytes)));
	AddClusterToSet(cluster, visibleSet, size);
	return bytes;
}

// Adds to the bits already there without clearing, which lets several view origins be merged into
// one set. A negative cluster adds nothing.
void CEngineServer::AddClusterToSet(int cluster, uint8 *visibleSet, int size) const
{
	if (cluster < 0 || !HasVisibilityWorld())
		return;
	// The smaller of buffer and set limits the loop: with 20 cells and a 2-byte buffer, min(3, 2)
	// * 8 = 16, so cells 16 to 19 are dropped. With 3 bytes the second limit stops at 20, not at
	// the 24 bits the bytes hold.
	const int cells = std::min(VisibleSetBytes(), size) * 8;
	const int last = std::min(cells, m_pWorld->GetCellCount() > 0 ? m_pWorld->GetCellCount() : 1);
	for (int cell = 0; cell < last; ++cell)
	{
		// Cell 10 lands in byte 1 (10 >> 3) as bit 2 (10 & 7). Every reader of a set uses this
		// same layout.
		if (m_pWorld->CellSeesCell(cluster, cell))
			visibleSet[cell >> 3] |= static_cast<uint8>(1u << (cell & 7));
	}
}

// Keeps the caller's pointer, not a copy, so the buffer must outlive the AddOriginToPVS calls that
// follow. A null buffer or a size of zero or less leaves a size of 0, and the area list starts
// again from empty.
void CEngineServer::ResetPVS(uint8 *visibleSet, int size)
{
	m_pVisibleSet = visibleSet;
	m_nVisibleSetSize = visibleSet && size > 0 ? size : 0;
	m_nVisibleAreas = 0;
	if (m_nVisibleSetSize > 0)
		memset(visibleSet, 0, static_cast<size_t>(m_nVisibleSetSize));
}

void CEngineServer::AddOriginToPVS(const Vector &origin)
{
	if (!m_pVisibleSet)
		return;
	const int cluster = GetClusterForOrigin(origin);
	AddClusterToSet(cluster, m_pVisibleSet, m_nVisibleSetSize);
	// The origin's area joins the client's areas (each once, up to the limit).
	if (cluster < 0)
		return;
	const int area = m_pWorld->GetCellArea(cluster);
	for (int i = 0; i < m_nVisibleAreas; ++i)
	{
		if (m_VisibleAreas[i] == area)
			return;
	}
	// When the list is full a further area is dropped silently; the origin's cells have already
	// been added to the set by then.
	if (m_nVisibleAreas < MAX_TRANSMIT_AREAS)
		m_VisibleAreas[m_nVisibleAreas++] = area;
}

// An origin outside all cells, or one whose cell lies beyond the given size, counts as not
// visible.
bool CEngineServer::CheckOriginInPVS(const Vector &origin, const uint8 *visibleSet, int size)
{
	const int cell = GetClusterForOrigin(origin);
	return cell >= 0 && visibleSet && (cell >> 3) < size && (visibleSet[cell >> 3] & (1 << (cell & 7)));
}

// One visible cell touched by the box is enough.
bool CEngineServer::CheckBoxInPVS(const Vector &mins, const Vector &maxs, const uint8 *visibleSet, int size)
{
	if (!HasVisibilityWorld() || !visibleSet)
		return false;
	const int limit = m_pWorld->GetCellCount() > 0 ? m_pWorld->GetCellCount() : 1;
	std::vector<int> cells(static_cast<size_t>(limit));
	// The result is clamped to the room in the vector, so the loop stays inside it whatever count
	// comes back.
	const int count = std::min(m_pWorld->CellsInBox(mins, maxs, cells.data(), limit), limit);
	for (int i = 0; i < count; ++i)
	{
		const int cell = cells[static_cast<size_t>(i)];
		if ((cell >> 3) < size && (visibleSet[cell >> 3] & (1 << (cell & 7))))
			return true;
	}
	return false;
}

// Writes 256 bits, which is eight 32-bit words, and clears them first, so a caller gets an empty
// result even when the origin is in no cell. The test runs against each client's set from its last
// SelectClientTransmit, not its present position.
void CEngineServer::GetClientsInSet(bool audible, const Vector &origin, uint32 *clientBits)
{
	if (!clientBits)
		return;
	memset(clientBits, 0, 256 / 8);
	const int cell = GetClusterForOrigin(origin);
	// This also covers the case of no world, so the audible branch can use m_pWorld without its
	// own check.
	if (cell < 0)
		return;
	for (const auto &[clientIndex, visibleSet] : m_LastClientVisibleSet)
	{
		if (clientIndex < 1 || clientIndex > 256 || !m_pClients || !m_pClients->IsConnected(clientIndex))
			continue;
		bool inSet = false;
		if (!audible)
		{
			inSet = (cell >> 3) < static_cast<int>(visibleSet.size()) && (visibleSet[cell >> 3] & (1 << (cell & 7)));
		}
		else
		{
			// Heard from every cell that a cell of the client's set sees.
			const int cells = std::min(static_cast<int>(visibleSet.size()) * 8,
				m_pWorld->GetCellCount() > 0 ? m_pWorld->GetCellCount() : 1);
			for (int seen = 0; seen < cells && !inSet; ++seen)
				inSet = (visibleSet[seen >> 3] & (1 << (seen & 7))) && m_pWorld->CellSeesCell(seen, cell);
		}
		// Client indices start at 1 and bits at 0: client 33 becomes bit 0 of word 1.
		if (inSet)
			clientBits[(clientIndex - 1) >> 5] |= 1u << ((clientIndex - 1) & 31);
	}
}

void CEngineServer::PortalStates::Reset(size_t portals)
{
	m_Closed.assign(portals, 0);
	m_nClosed = 0;
	m_bLinksStale = true;
}

// Returns true only for a real change. The early return keeps m_nClosed exact, since closing a
// closed portal twice would otherwise count it twice, and it avoids a needless rebuild of the
// links. The portal number must already be in range.
bool CEngineServer::PortalStates::Set(int portal, bool closed)
{
	const uint8 state = closed ? 1 : 0;
	if (m_Closed[static_cast<size_t>(portal)] == state)
		return false;
	m_Closed[static_cast<size_t>(portal)] = state;
	m_nClosed += closed ? 1 : -1;
	m_bLinksStale = true;
	return true;
}

// Follows parents up to the area that is its own parent, which stands for the whole connected
// group. The walk ends because a link always points from a higher area number to a lower one.
int CEngineServer::PortalStates::FindOpenArea(int area) const
{
	while (m_OpenAreaParent[static_cast<size_t>(area)] != area)
		area = m_OpenAreaParent[static_cast<size_t>(area)];
	return area;
}

void CEngineServer::SetAreaPortalStates(const int *portalNumbers, const int *isOpen, int count)
{
	if (!portalNumbers || !isOpen || !HasVisibilityWorld())
		return;
	const int portals = m_pWorld->GetPortalCount();
	// The flags were sized for another portal count, so they are rebuilt with every portal open
	// before any number is used as an index.
	if (static_cast<int>(m_LevelPortals.m_Closed.size()) != portals)
		ResetVisibilityState();
	for (int i = 0; i < count; ++i)
	{
		const int portal = portalNumbers[i];
		// Numbers the map does not have are ignored.
		if (portal < 0 || portal >= portals)
			continue;
		const bool closed = isOpen[i] == 0;
		// Set runs first, so the state is applied in every case; the journal gets only actual
		// changes to the level's states, not those made to a client's copy.
		if (!m_pActivePortals->Set(portal, closed) || m_pActivePortals != &m_LevelPortals || !m_pJournal)
			continue;
		m_pJournal->Add("portal").Set("portal", portal).Set("open", closed ? 0 : 1);
	}
}

// Points m_pActivePortals at the level for the call, so the change outlasts the client's update,
// then restores it. If a client's copy was active, the same change is applied there directly,
// because that copy was taken earlier and would miss it.
void CEngineServer::SetAreaPortalState(int portalNumber, int isOpen)
{
	// Level-wide, also while a client's update runs; that client sees it too.
	PortalStates *active = m_pActivePortals;
	m_pActivePortals = &m_LevelPortals;
	SetAreaPortalStates(&portalNumber, &isOpen, 1);
	m_pActivePortals = active;
	if (active != &m_LevelPortals && HasVisibilityWorld() && portalNumber >= 0 &&
		portalNumber < static_cast<int>(active->m_Closed.size()))
		active->Set(portalNumber, isOpen == 0);
}

bool CEngineServer::GetAreaPortalPlane(const Vector &viewOrigin, int portalNumber, Plane *plane)
{
	if (!HasVisibilityWorld())
		return false;
	// A client's set-up asks for every portal from the same point: its area
	// is looked up once.
	if (m_pPortalViewWorld != m_pWorld || !(viewOrigin == m_vecPortalViewOrigin))
	{
		m_pPortalViewWorld = m_pWorld;
		m_vecPortalViewOrigin = viewOrigin;
		m_nPortalViewArea = GetArea(viewOrigin);
	}
	return m_pWorld->GetPortalPlane(portalNumber, m_nPortalViewArea, viewOrigin, plane);
}

int CEngineServer::GetArea(const Vector &origin)
{
	const int cell = GetClusterForOrigin(origin);
	return cell >= 0 ? m_pWorld->GetCellArea(cell) : 0;
}

// Reads the level's states, even while a client's copy is active. A portal of the map that has no
// flag recorded yet counts as open; a number the map does not have counts as closed.
bool CEngineServer::IsAreaPortalOpen(int portal) const
{
	if (!HasVisibilityWorld() || portal < 0 || portal >= m_pWorld->GetPortalCount())
		return false;
	const std::vector<uint8> &closed = m_LevelPortals.m_Closed;
	return static_cast<size_t>(portal) >= closed.size() || !closed[static_cast<size_t>(portal)];
}

// Opens all portals and forgets what was stored for every client. Stored sets are laid out by the
// old world's cells, so they would mean nothing in another one.
void CEngineServer::ResetVisibilityState()
{
	const size_t portals = HasVisibilityWorld() ? static_cast<size_t>(m_pWorld->GetPortalCount()) : 0;
	m_LevelPortals.Reset(portals);
	m_ClientPortals.Reset(portals);
	m_pPortalViewWorld = nullptr;
	m_LastClientTransmit.clear();
	m_LastClientVisibleSet.clear();
}

// The pointer leads into the stored entry: the client's next selection overwrites it, and
// ResetVisibilityState removes it.
const CEdictBitSet *CEngineServer::GetLastClientTransmit(const ServerEdict *client) const
{
	auto it = m_LastClientTransmit.find(const_cast<CEngineServer *>(this)->IndexOfEdict(client));
	return it == m_LastClientTransmit.end() ? nullptr : &it->second;
}

// Uses the active states, so the answer can differ between a client's update and the time outside
// it. Equal areas are connected even without a world.
bool CEngineServer::AreasConnectedThroughOpenPortals(int area1, int area2)
{
	if (area1 == area2)
		return true;
	if (!HasVisibilityWorld())
		return false;
	PortalStates &states = *m_pActivePortals;
	// Every portal open (the usual case): the world's own links.
	if (states.m_nClosed == 0 || static_cast<int>(states.m_Closed.size()) != m_pWorld->GetPortalCount())
		return m_pWorld->AreasConnected(area1, area2);
	if (area1 < 1 || area2 < 1 || area1 >= CHostWorld::MAX_AREAS || area2 >= CHostWorld::MAX_AREAS)
		return false;
	// Groups the areas by joining the two sides of each open portal. This is done once after a
	// change; later queries only compare group roots.
	if (states.m_bLinksStale)
	{
		states.m_OpenAreaParent.resize(CHostWorld::MAX_AREAS);
		for (int a = 0; a < CHostWorld::MAX_AREAS; ++a)
			states.m_OpenAreaParent[static_cast<size_t>(a)] = a;
		for (int p = 0; p < m_pWorld->GetPortalCount(); ++p)
		{
			if (states.m_Closed[static_cast<size_t>(p)])
				continue;
			const int a = states.FindOpenArea(m_pWorld->GetPortal(p).first);
			const int b = states.FindOpenArea(m_pWorld->GetPortal(p).second);
			// The lower root becomes the parent. With open portals 2-3 and then 1-3, area 3 first
			// gets parent 2, then root 2 gets parent 1, so areas 1, 2 and 3 all resolve to 1.
			if (a != b)
				states.m_OpenAreaParent[static_cast<size_t>(std::max(a, b))] = std::min(a, b);
		}
		states.m_bLinksStale = false;
	}
	return states.FindOpenArea(area1) == states.FindOpenArea(area2);
}

// Stores only a view that differs from the client itself; a null view entity or the client's own
// edict removes the entry, and ViewEntityOf then returns null.
void CEngineServer::SetView(const ServerEdict *client, const ServerEdict *viewEntity)
{
	const int clientIndex = IndexOfEdict(client);
	if (clientIndex < 0)
		return;
	const int viewIndex = viewEntity ? IndexOfEdict(viewEntity) : -1;
	if (viewIndex < 0 || viewIndex == clientIndex)
		m_ViewEntities.erase(clientIndex);
	else
		m_ViewEntities[clientIndex] = viewIndex;
}

void CEngineServer::CrosshairAngle(const ServerEdict *client, float pitch, float yaw)
{
	const int clientIndex = IndexOfEdict(client);
	// An infinite or NaN angle is ignored and the previous one stays.
	if (clientIndex < 0 || !std::isfinite(pitch) || !std::isfinite(yaw))
		return;
	m_CrosshairAngles[clientIndex] = QAngle(pitch, yaw, 0.0f);
}

QAngle CEngineServer::CrosshairAngleOf(const ServerEdict *client)
{
	const auto found = m_CrosshairAngles.find(IndexOfEdict(client));
	return found == m_CrosshairAngles.end() ? QAngle(0.0f, 0.0f, 0.0f) : found->second;
}

ServerEdict *CEngineServer::ViewEntityOf(const ServerEdict *client)
{
	const auto found = m_ViewEntities.find(IndexOfEdict(client));
	if (found == m_ViewEntities.end())
		return nullptr;
	ServerEdict *view = PEntityOfEntIndex(found->second);
	// The entry may outlast the entity it names, so a freed edict is reported as no view entity.
	return view && !view->IsFree() ? view : nullptr;
}

NO_DYNAMIC_TYPE_CHECK void CEngineServer::SetupClientVisibility(IServerGameClients *clients, ServerEdict *client,
	ServerEdict *viewEntity, uint8 *visibleSet)
{
	memset(visibleSet, 0, MAX_VISIBLE_SET_BYTES);
	m_nVisibleAreas = 0;
	// The client's portal states start from the level-wide ones; its
	// set-up's batch and the transmit selection use them.
	if (HasVisibilityWorld() && static_cast<int>(m_LevelPortals.m_Closed.size()) != m_pWorld->GetPortalCount())
		ResetVisibilityState();
	// Copies only on a difference. Clients that share the level's states thus keep the links
	// already built; after a copy they are marked stale, since the parents are not copied along.
	if (m_ClientPortals.m_Closed != m_LevelPortals.m_Closed)
	{
		m_ClientPortals.m_Closed = m_LevelPortals.m_Closed;
		m_ClientPortals.m_nClosed = m_LevelPortals.m_nClosed;
		m_ClientPortals.m_bLinksStale = true;
	}
	m_pActivePortals = &m_ClientPortals;
	clients->ClientSetupVisibility(viewEntity ? viewEntity : client, client, visibleSet, MAX_VISIBLE_SET_BYTES);
	m_pActivePortals = &m_LevelPortals;
	// The buffer belongs to the caller and is dropped here, so a later AddOriginToPVS does nothing
	// instead of writing to it. The area count stays, because SelectClientTransmit reads it next.
	m_pVisibleSet = nullptr;
	m_nVisibleSetSize = 0;
}

// Every edict that holds an entity, in index order. The list's room is set
// once; the loop only writes into it.
void CEngineServer::CollectTransmitIndices()
{
	if (m_TransmitIndices.size() != MAX_EDICTS)
		m_TransmitIndices.resize(MAX_EDICTS);
	uint16 *indices = m_TransmitIndices.data();
	int count = 0;
	for (int i = 0; i < MAX_EDICTS; ++i)
	{
		if (!m_pEdicts[i].IsFree() && m_pEdicts[i].m_pUnk)
			indices[count++] = static_cast<uint16>(i);
	}
	m_nTransmitIndices = count;
}

// Lets the updates of several clients share one index list. Entities that appear before
// EndClientUpdates are not in that list, so the pair should enclose only a run of client updates.
void CEngineServer::BeginClientUpdates()
{
	CollectTransmitIndices();
	m_bTransmitIndicesKept = true;
}

void CEngineServer::EndClientUpdates()
{
	m_bTransmitIndicesKept = false;
}

// Returns false with an empty transmit set when an interface is missing or the client is not a
// live edict; the sets stored from its last update then stay as they were.
NO_DYNAMIC_TYPE_CHECK bool CEngineServer::SelectClientTransmit(IServerGameClients *clients, IServerGameEnts *ents, ServerEdict *client,
	ServerEdict *viewEntity, CEdictBitSet &transmit)
{
	transmit.ClearAll();
	if (!clients || !ents || IndexOfEdict(client) < 0 || client->IsFree())
		return false;

	uint8 visibleSet[MAX_VISIBLE_SET_BYTES];
	SetupClientVisibility(clients, client, viewEntity, visibleSet);
	// The set-up has switched back to the level's states; the selection needs the client's again,
	// so that area checks made by the game respect the portals closed for this client.
	m_pActivePortals = &m_ClientPortals;

	CCheckTransmitInfo info;
	memset(&info, 0, sizeof(info));
	info.m_pClientEnt = client;
	info.m_PVS = visibleSet;
	info.m_nPVSSize = static_cast<int32>(sizeof(visibleSet));
	info.m_pTransmitEdict = &transmit;
	info.m_pTransmitAlways = nullptr;
	info.m_AreasNetworked = m_nVisibleAreas;
	for (int i = 0; i < m_nVisibleAreas; ++i)
		info.m_Areas[i] = m_VisibleAreas[i];

	if (!m_bTransmitIndicesKept)
		CollectTransmitIndices();
	ents->SelectTransmitEntities(&info, m_TransmitIndices.data(), m_nTransmitIndices);
	m_pActivePortals = &m_LevelPortals;
	m_LastClientTransmit[IndexOfEdict(client)] = transmit;
	m_LastClientVisibleSet[IndexOfEdict(client)].assign(visibleSet, visibleSet + VisibleSetBytes());
	return true;
}

// Draws each side of the brushes of model 0 as a grey polygon. A side with fewer than three points
// has no surface and is skipped.
void CEngineServer::DrawMapToScratchPad(IScratchPad3D *pad, unsigned long flags)
{
	(void)flags;
	if (!pad || !m_pWorld)
		return;
	const std::vector<int32> *brushes = m_pWorld->GetBrushModelBrushes(0);
	if (!brushes)
		return;
	const ScratchPadColor grey(0.7f, 0.7f, 0.7f);
	for (const int32 brushIndex : *brushes)
	{
		const WorldBrush &brush = m_pWorld->GetBrush(brushIndex);
		for (int s = 0; s < brush.m_nSideCount; ++s)
		{
			const std::vector<Vector> points = m_pWorld->GetSidePolygon(brush, brush.m_nFirstSide + s);
			if (points.size() < 3)
				continue;
			ScratchPadVertexList polygon;
			for (const Vector &point : points)
				polygon.m_Verts.AddToTail(ScratchPadVertex(point, grey));
			pad->ScratchPadDrawPolygon(polygon);
		}
	}
}
