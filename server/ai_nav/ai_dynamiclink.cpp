/*
 * Lets map entities switch links of the AI node graph at run time. Each link entity joins a global
 * list on construction; the init pass first has the volume controllers generate their link
 * entities, then resolves editor node ids to graph node ids, and finally writes each link's state
 * into the graph. Later inputs change the stored state and push it to the graph link again, singly
 * or through a controller's handle list. The radial controller bypasses link entities: it polls
 * its parent's physics object and marks nearby graph links stale while that object rests.
 */
#include "server/ai_nav/ai_dynamiclink.h"

#include <cfloat>

#include "engine/ivphysics.h"
#include "game_shared/physics/collisionutils.h"
#include "game_shared/save/saverestore.h"
#include "game_shared/util/gametime.h"
#include "server/ai/ai_default.h"
#include "server/ai_nav/ai_network.h"
#include "server/ai_nav/ainetworkmanager.h"
#include "server/core/engineinterfaces.h"
#include "server/core/level/entityfactory.h"
#include "server/core/level/entitylist.h"
#include "server/core/level/mapentities.h"
#include "server/core/util/editorbridge.h"
#include "server/core/util/entityutils.h"
#include "tier0/dbg.h"
#include "tier1/convar.h"
#include "tier1/geometry.h"
#include "vstdlib/random.h"

REGISTER_ENTITY_FACTORY(info_node_link, CAI_DynamicLink);
REGISTER_ENTITY_FACTORY(info_node_link_controller, CAI_DynamicLinkController);
REGISTER_ENTITY_FACTORY(info_radial_link_controller, CAI_RadialLinkController);

// Both end nodes of a link must lie within this distance of the rest point for a radial controller
// to touch it. ModifyLinks reads it on each call.
ConVar ai_radial_max_link_dist("ai_radial_max_link_dist", "512");

// Set once InitDynamicLinks gets past its checks; later calls then return without generating or
// resolving anything.
bool CAI_DynamicLink::gm_bInitialized = false;
// Head of an intrusive list through m_pNextDynamicLink. The constructor pushes at the front and
// the destructor unlinks, so the links generated by controllers are on it too.
CAI_DynamicLink *CAI_DynamicLink::m_pAllDynamicLinks = nullptr;

namespace
{
// Spawn flags selecting hulls 0..7 and 9.
const int kHullSpawnFlags = 0x2FF;
// How far from a controller's centre the nodes of its links may lie.
const float kControllerNodeReach = 720.0f;
// A rested object that settles again this close still blocks its links.
const float kRestTolerance = 18.0f;
// Stands for "no rest point recorded". It is assigned and compared as a whole, so the exact float
// comparison holds.
const Vector kInvalidPosition(3.4028235e38f, 3.4028235e38f, 3.4028235e38f);

// The controller's links: the count, then each handle. Handles are read one
// at a time, so a count the data do not back ends with the handles there.
class CControlledLinksSaveRestoreOps : public CDefSaveRestoreOps
{
public:
	// The order written here, count first and then the handles, is the order Restore reads; change
	// both together.
	void Save(const SaveRestoreFieldInfo &fieldInfo, ISave *save) override
	{
		auto *links = static_cast<CUtlVector<CHandle<CAI_DynamicLink>> *>(fieldInfo.pField);
		const int32 count = links->Count();
		save->WriteInt(&count);
		for (int i = 0; i < count; ++i)
			save->WriteEHandle(&(*links)[i]);
	}
	void Restore(const SaveRestoreFieldInfo &fieldInfo, IRestore *restore) override
	{
		auto *links = static_cast<CUtlVector<CHandle<CAI_DynamicLink>> *>(fieldInfo.pField);
		// Restoring replaces the contents; without this the saved handles would be appended to
		// whatever the vector already held.
		links->RemoveAll();
		const int32 count = restore->ReadInt();
		for (int32 i = 0; i < count; ++i)
		{
			CHandle<CAI_DynamicLink> handle;
			if (restore->ReadEHandle(&handle, 1, 0) != 1)
				break;
			// The handle is added without checking that it resolves. SetLinkStates drops those
			// that yield no entity.
			links->AddToTail(handle);
		}
	}
	bool IsEmpty(const SaveRestoreFieldInfo &fieldInfo) override
	{
		return static_cast<CUtlVector<CHandle<CAI_DynamicLink>> *>(fieldInfo.pField)->Count() == 0;
	}
	void MakeEmpty(const SaveRestoreFieldInfo &fieldInfo) override
	{
		static_cast<CUtlVector<CHandle<CAI_DynamicLink>> *>(fieldInfo.pField)->RemoveAll();
	}
};
CControlledLinksSaveRestoreOps s_ControlledLinksOps;
} // namespace

// The resolved node ids are saved along with m_bFixedUpIds, so a restored link that was fixed up
// keeps its ids instead of looking them up again. The list pointer is left out, since the
// constructor rebuilds the list.
BEGIN_DATADESC(CAI_DynamicLink)
	DEFINE_KEYFIELD(m_nSrcEditID, FIELD_INTEGER, "startnode"),
	DEFINE_KEYFIELD(m_nDestEditID, FIELD_INTEGER, "endnode"),
	DEFINE_FIELD(m_nSrcID, FIELD_INTEGER),
	DEFINE_FIELD(m_nDestID, FIELD_INTEGER),
	DEFINE_KEYFIELD(m_nLinkState, FIELD_INTEGER, "initialstate"),
	DEFINE_KEYFIELD(m_strAllowUse, FIELD_STRING, "AllowUse"),
	DEFINE_FIELD(m_bFixedUpIds, FIELD_BOOLEAN),
	DEFINE_FIELD(m_bNotSaved, FIELD_BOOLEAN),
	DEFINE_KEYFIELD(m_nLinkType, FIELD_INTEGER, "linktype"),
	DEFINE_INPUTFUNC(FIELD_VOID, "TurnOn", InputTurnOn),
	DEFINE_INPUTFUNC(FIELD_VOID, "TurnOff", InputTurnOff),
END_DATADESC()

BEGIN_DATADESC(CAI_DynamicLinkController)
	DEFINE_CUSTOM_FIELD(m_ControlledLinks, &s_ControlledLinksOps),
	DEFINE_KEYFIELD(m_nLinkState, FIELD_INTEGER, "initialstate"),
	DEFINE_KEYFIELD(m_strAllowUse, FIELD_STRING, "AllowUse"),
	DEFINE_INPUTFUNC(FIELD_VOID, "TurnOn", InputTurnOn),
	DEFINE_INPUTFUNC(FIELD_VOID, "TurnOff", InputTurnOff),
END_DATADESC()

BEGIN_DATADESC(CAI_RadialLinkController)
	DEFINE_KEYFIELD(m_flRadius, FIELD_FLOAT, "radius"),
	DEFINE_FIELD(m_vecAtRestOrigin, FIELD_POSITION_VECTOR),
	DEFINE_FIELD(m_bAtRest, FIELD_BOOLEAN),
	DEFINE_FUNCTION(PollMotionThink),
END_DATADESC()

CAI_DynamicLink::CAI_DynamicLink() : m_pNextDynamicLink(m_pAllDynamicLinks)
{
	m_pAllDynamicLinks = this;
}

CAI_DynamicLink::~CAI_DynamicLink()
{
	// Walks the addresses of the next pointers rather than the entities, so unlinking the head
	// needs no special case.
	for (CAI_DynamicLink **at = &m_pAllDynamicLinks; *at; at = &(*at)->m_pNextDynamicLink)
	{
		if (*at == this)
		{
			*at = m_pNextDynamicLink;
			break;
		}
	}
	// The graph keeps no pointer to a link entity that is gone.
	if (g_pLevelNetwork && m_nSrcID >= 0 && m_nDestID >= 0)
	{
		// The back pointer is cleared only if it still names this entity: SetLinkState overwrites
		// it, so another link entity for the same two nodes may have taken it over.
		if (CAI_GraphLink *link = FindLink(); link && link->m_pDynamicLink == this)
			link->m_pDynamicLink = nullptr;
	}
}

// Searches from the source node towards the destination. The result is null without a level
// network, without the source node, or when the two nodes have no link.
CAI_GraphLink *CAI_DynamicLink::FindLink()
{
	CAI_GraphNode *src = g_pLevelNetwork ? g_pLevelNetwork->GetNode(m_nSrcID) : nullptr;
	return src ? src->FindLink(m_nDestID) : nullptr;
}

// Pushes the stored state into the graph and returns the graph link, or null if there is none to
// change. Any nonzero state clears bits_LINK_OFF; 0 sets it. Call it after each change to
// m_nLinkState, because the graph keeps its own copy as that bit.
CAI_GraphLink *CAI_DynamicLink::SetLinkState()
{
	if (m_nSrcID == -1 || m_nDestID == -1)
	{
		const Vector &origin = CurrentAbsOrigin();
		DevWarning("ERROR: Dynamic link at %f %f %f pointing to invalid node ID!!\n", origin.x, origin.y, origin.z);
		return nullptr;
	}
	CAI_GraphLink *link = FindLink();
	if (!link)
	{
		DevMsg("Dynamic Link Error: (%s) unable to form between nodes %d and %d\n", GetDebugLabel(this), m_nSrcID,
			m_nDestID);
		return nullptr;
	}
	link->m_pDynamicLink = this;
	if (m_nLinkState)
		link->m_LinkInfo &= ~bits_LINK_OFF;
	else
		link->m_LinkInfo |= bits_LINK_OFF;
	return link;
}

// Acts only on the change from 0 to 1, so a repeated input leaves the graph alone.
void CAI_DynamicLink::InputTurnOn(inputdata_t &)
{
	if (m_nLinkState == 0)
	{
		m_nLinkState = 1;
		SetLinkState();
	}
}

void CAI_DynamicLink::InputTurnOff(inputdata_t &)
{
	if (m_nLinkState == 1)
	{
		m_nLinkState = 0;
		SetLinkState();
	}
}

void CAI_DynamicLink::InitDynamicLinks()
{
	CAI_NetworkManager *manager = g_pNetworkManager;
	CAI_Network *network = g_pLevelNetwork;
	// Tested before gm_bInitialized is set, so a call that comes too early does not use up the
	// single initialization.
	if (!manager || !network || !manager->GetEditOps())
	{
		Warning("ERROR: Trying initialize links with no WC ID table!\n");
		return;
	}
	if (gm_bInitialized)
		return;
	gm_bInitialized = true;

	// The controllers go first because their new link entities join the global list, and the loop
	// below must reach them to write their state.
	for (CBaseEntity *entity = gEntList.FindEntityOfClass(nullptr, "info_node_link_controller"); entity;
		 entity = gEntList.FindEntityOfClass(entity, "info_node_link_controller"))
	{
		if (CAI_DynamicLinkController *controller = dynamic_cast<CAI_DynamicLinkController *>(entity))
			controller->GenerateLinksFromVolume();
	}

	bool changed = false;
	for (CAI_DynamicLink *dynamicLink = m_pAllDynamicLinks; dynamicLink; dynamicLink = dynamicLink->m_pNextDynamicLink)
	{
		// Links from GenerateLinksFromVolume arrive with node ids already set and skip this
		// lookup, which would replace them with whatever their editor ids give.
		if (!dynamicLink->m_bFixedUpIds)
		{
			dynamicLink->m_nSrcID = manager->GetEditOps()->GetNodeIdFromWCId(dynamicLink->m_nSrcEditID);
			if (dynamicLink->m_nSrcID == -1)
				DevMsg("ERROR: Dynamic link source WC node %d not found\n", dynamicLink->m_nSrcEditID);
			dynamicLink->m_nDestID = manager->GetEditOps()->GetNodeIdFromWCId(dynamicLink->m_nDestEditID);
			if (dynamicLink->m_nDestID == -1)
				DevMsg("ERROR: Dynamic link dest WC node %d not found\n", dynamicLink->m_nDestEditID);
			dynamicLink->m_bFixedUpIds = true;
		}
		// An entity lacking either end node is removed here, before anything tries to create or
		// switch its link.
		if (!network->GetNode(dynamicLink->m_nSrcID, false) || !network->GetNode(dynamicLink->m_nDestID, false))
		{
			UTIL_RemoveEntity(dynamicLink);
			continue;
		}
		// Only entities with a hull flag may create a graph link or change its move types; the
		// others just switch a link that already exists.
		if (dynamicLink->m_spawnflags & kHullSpawnFlags)
		{
			CAI_GraphLink *link = dynamicLink->FindLink();
			if (!link)
				link = network->CreateLink(dynamicLink->m_nSrcID, dynamicLink->m_nDestID);
			if (!link)
			{
				DevMsg("Failed to create dynamic link (%d <--> %d)\n", dynamicLink->m_nSrcEditID,
					dynamicLink->m_nDestEditID);
			}
			else
			{
				for (int hull = 0; hull < NUM_HULLS; ++hull)
				{
					// The mask drops bit 8: with 0x300 set, hull 9 gets the link type, while hull
					// 8 keeps what it had. Hulls without a flag are not reset.
					if (dynamicLink->m_spawnflags & (1 << hull) & kHullSpawnFlags)
						link->m_iAcceptedMoveTypes[hull] = static_cast<unsigned char>(dynamicLink->m_nLinkType);
				}
				changed = true;
			}
		}
		dynamicLink->SetLinkState();
	}
	// New links and move types can change which nodes connect, so the zones are computed again,
	// once for the whole batch.
	if (changed)
		network->ComputeZones();
}

void CAI_DynamicLink::PurgeDynamicLinks()
{
	for (CAI_DynamicLink *dynamicLink = m_pAllDynamicLinks; dynamicLink; dynamicLink = dynamicLink->m_pNextDynamicLink)
	{
		// An entity stays if the graph has a link between its nodes. With no level network
		// FindLink returns null, so each entity on the list counts as having none.
		if (dynamicLink->FindLink())
			continue;
		// The map editor drops its copy of the link too; without an editor
		// there is nothing to drop.
		if (Editor_DeleteNodeLink(dynamicLink->m_nSrcEditID, dynamicLink->m_nDestEditID, false) == EDITOR_BAD_COMMAND)
			DevMsg("Vavedodori failed in PurgeDynamicLinks...\n");
		UTIL_RemoveEntity(dynamicLink);
	}
}

// ---------------------------------------------------------------------------
// The volume controller.

void CAI_DynamicLinkController::GenerateLinksFromVolume()
{
	CAI_Network *network = g_pLevelNetwork;
	CAI_NetworkManager *manager = g_pNetworkManager;
	if (!network)
		return;
	const Vector origin = CurrentAbsOrigin();
	// The box is grown by one unit on each side, so a link that runs just along a face still
	// counts as crossing it.
	const Vector mins = origin + CollisionProp()->BoxMins() - Vector(1.0f, 1.0f, 1.0f);
	const Vector maxs = origin + CollisionProp()->BoxMaxs() + Vector(1.0f, 1.0f, 1.0f);
	const Vector centre = (mins + maxs) * 0.5f;
	for (int i = 0; i < network->NumNodes(); ++i)
	{
		CAI_GraphNode *node = network->GetNode(i, false);
		if (!node)
			continue;
		const Vector &start = node->GetOrigin();
		// Both ends must pass this test, so a long link through the box is left out if either node
		// is over 720 units from its centre.
		if ((start - centre).Length() > kControllerNodeReach)
			continue;
		for (int j = 0; j < node->NumLinks(); ++j)
		{
			CAI_GraphLink *link = node->GetLinkByIndex(j);
			const int other = link->DestNodeID(i);
			// Takes each pair from its lower-numbered node: a link between nodes 3 and 7 is
			// handled at i = 3 and skipped at i = 7, which avoids two entities for one link.
			if (other <= i)
				continue;
			CAI_GraphNode *otherNode = network->GetNode(other, false);
			if (!otherNode)
				continue;
			const Vector &end = otherNode->GetOrigin();
			if ((end - centre).Length() > kControllerNodeReach)
				continue;
			CTraceResult trace;
			if (!IntersectRayWithBox(start, end - start, mins, maxs, 0.0f, trace))
				continue;
			CAI_DynamicLink *dynamicLink = dynamic_cast<CAI_DynamicLink *>(CreateEntityByName("info_node_link"));
			if (!dynamicLink)
				continue;
			dynamicLink->m_nSrcID = i;
			dynamicLink->m_nDestID = other;
			dynamicLink->m_nSrcEditID = manager && manager->GetEditOps() ? manager->GetEditOps()->GetWorldCraftID(i) : -1;
			dynamicLink->m_nDestEditID =
				manager && manager->GetEditOps() ? manager->GetEditOps()->GetWorldCraftID(other) : -1;
			// The link starts in the controller's current state; InitDynamicLinks writes it to the
			// graph afterwards.
			dynamicLink->m_nLinkState = m_nLinkState;
			dynamicLink->m_strAllowUse = m_strAllowUse;
			dynamicLink->m_bFixedUpIds = true;
			dynamicLink->m_bNotSaved = true;
			RunEntitySpawn(dynamicLink);
			m_ControlledLinks.AddToTail(dynamicLink);
		}
	}
}

void CAI_DynamicLinkController::SetLinkStates(int state)
{
	// Runs backwards because Remove shifts the later elements down; going forwards, the element
	// after a removed one would be skipped.
	for (int i = m_ControlledLinks.Count() - 1; i >= 0; --i)
	{
		CAI_DynamicLink *link = m_ControlledLinks[i].Get();
		if (!link)
		{
			m_ControlledLinks.Remove(i);
			continue;
		}
		// Compares with each link's own state, so a link switched separately by its own input is
		// brought back in step with the controller.
		if (link->m_nLinkState != state)
		{
			link->m_nLinkState = state;
			link->SetLinkState();
		}
	}
	m_nLinkState = state;
}

void CAI_DynamicLinkController::InputTurnOn(inputdata_t &)
{
	SetLinkStates(1);
}

void CAI_DynamicLinkController::InputTurnOff(inputdata_t &)
{
	SetLinkStates(0);
}

// ---------------------------------------------------------------------------
// The radial controller.

void CAI_RadialLinkController::ActivateOnLevelStart()
{
	BaseClass::ActivateOnLevelStart();
	m_bAtRest = false;
	m_vecAtRestOrigin = kInvalidPosition;
	SetThinkContext(static_cast<BASEPTR>(&CAI_RadialLinkController::PollMotionThink), 0.0f, nullptr);
	// The first poll falls 0.5 to 1.5 seconds after activation, which spreads out controllers
	// activated together; after that they poll every half second.
	ScheduleThink(Now() + 0.5f + RandomFloat(0.0f, 1.0f));
	if (CBaseEntity *parent = MoveParentEntity())
	{
		if ((parent->CurrentAbsOrigin() - CurrentAbsOrigin()).Length() > 200.0f)
			DevMsg("RadialLinkController (%s) is far from its parent!\n", GetDebugLabel(this));
	}
}

void CAI_RadialLinkController::PollMotionThink()
{
	// Rescheduled before the early returns, so polling goes on even while there is no parent or
	// physics object.
	ScheduleThink(Now() + 0.5f);
	CBaseEntity *parent = MoveParentEntity();
	if (!parent)
		return;
	IPhysicsObject *object = parent->PhysicsObject();
	if (!object)
		return;
	if (object->IsAsleep())
	{
		if (!m_bAtRest)
		{
			// Must be recorded before ModifyLinks, which measures from this point rather than from
			// the current origin.
			m_vecAtRestOrigin = CurrentAbsOrigin();
			ModifyLinks(true);
			m_bAtRest = true;
		}
		return;
	}
	// An awake object that has moved 10 units keeps its links blocked; at 18 or more they are
	// released. The rest point stays put meanwhile, so several small shifts add up against the
	// tolerance.
	if (m_bAtRest && (CurrentAbsOrigin() - m_vecAtRestOrigin).Length() < kRestTolerance)
		return;
	if (m_vecAtRestOrigin != kInvalidPosition)
	{
		// Releases the links around the old rest point, so it has to run before that point is
		// invalidated.
		ModifyLinks(false);
		m_bAtRest = false;
		m_vecAtRestOrigin = kInvalidPosition;
	}
}

// Sets or clears the stale mark on ground links passing within m_flRadius of the rest point.
// Blocking and releasing pick links by the same tests, so the rest point must be the same for both
// calls. bits_LINK_OFF is not touched, which keeps this apart from the on/off state of link
// entities.
void CAI_RadialLinkController::ModifyLinks(bool blocked)
{
	CAI_Network *network = g_pLevelNetwork;
	if (!network)
		return;
	const float reach = ai_radial_max_link_dist.GetFloat() + 0.1f;
	const float radiusSqr = m_flRadius * m_flRadius;
	for (int i = 0; i < network->NumNodes(); ++i)
	{
		CAI_GraphNode *node = network->GetNode(i, false);
		if (!node || (node->GetOrigin() - m_vecAtRestOrigin).Length() > reach)
			continue;
		for (int j = 0; j < node->NumLinks(); ++j)
		{
			CAI_GraphLink *link = node->GetLinkByIndex(j);
			const int other = link->DestNodeID(i);
			CAI_GraphNode *otherNode = other > i ? network->GetNode(other, false) : nullptr;
			if (!otherNode || (otherNode->GetOrigin() - m_vecAtRestOrigin).Length() > reach)
				continue;
			// Hull 0 decides for the whole link: if it cannot walk the link, the link is left
			// alone for the other hulls too.
			if (!(link->m_iAcceptedMoveTypes[0] & bits_CAP_MOVE_GROUND))
				continue;
			// Both sides are squared: with a radius of 64 the limit is 4096, so a segment 50 units
			// away (2500) is taken and one 70 away (4900) is not.
			if (DistanceToSegmentSquared(m_vecAtRestOrigin, node->GetOrigin(), otherNode->GetOrigin(), nullptr) >
				radiusSqr)
				continue;
			if (blocked)
			{
				link->m_LinkInfo |= bits_LINK_STALE_SUGGESTED;
				// No game time reaches this value, so the mark does not lapse by time; it lasts
				// until a release clears the flag.
				link->m_timeStaleExpires = FLT_MAX;
			}
			else
			{
				link->m_LinkInfo &= ~bits_LINK_STALE_SUGGESTED;
			}
		}
	}
}
