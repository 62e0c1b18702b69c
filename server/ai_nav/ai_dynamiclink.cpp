#include "server/ai_nav/ai_dynamiclink.h"

#include "server/ai_nav/ai_network.h"
#include "server/ai_nav/ainetworkmanager.h"
#include "server/core/level/entityfactory.h"
#include "server/core/util/entityutils.h"
#include "tier0/dbg.h"

REGISTER_ENTITY_FACTORY(info_node_link, CAI_DynamicLink);

bool CAI_DynamicLink::gm_bInitialized = false;
CAI_DynamicLink *CAI_DynamicLink::m_pAllDynamicLinks = nullptr;

namespace
{
// Spawn flags selecting hulls 0..7 and 9.
const int kHullSpawnFlags = 0x2FF;
} // namespace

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

CAI_DynamicLink::CAI_DynamicLink() : m_pNextDynamicLink(m_pAllDynamicLinks)
{
	m_pAllDynamicLinks = this;
}

CAI_DynamicLink::~CAI_DynamicLink()
{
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
		if (CAI_GraphLink *link = FindLink(); link && link->m_pDynamicLink == this)
			link->m_pDynamicLink = nullptr;
	}
}

CAI_GraphLink *CAI_DynamicLink::FindLink()
{
	CAI_GraphNode *src = g_pLevelNetwork ? g_pLevelNetwork->GetNode(m_nSrcID) : nullptr;
	return src ? src->FindLink(m_nDestID) : nullptr;
}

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
	if (!manager || !network || !manager->GetEditOps())
	{
		Warning("ERROR: Trying initialize links with no WC ID table!\n");
		return;
	}
	if (gm_bInitialized)
		return;
	gm_bInitialized = true;

	bool changed = false;
	for (CAI_DynamicLink *dynamicLink = m_pAllDynamicLinks; dynamicLink; dynamicLink = dynamicLink->m_pNextDynamicLink)
	{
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
		if (!network->GetNode(dynamicLink->m_nSrcID, false) || !network->GetNode(dynamicLink->m_nDestID, false))
		{
			UTIL_RemoveEntity(dynamicLink);
			continue;
		}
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
					if (dynamicLink->m_spawnflags & (1 << hull) & kHullSpawnFlags)
						link->m_iAcceptedMoveTypes[hull] = static_cast<unsigned char>(dynamicLink->m_nLinkType);
				}
				changed = true;
			}
		}
		dynamicLink->SetLinkState();
	}
	if (changed)
		network->ComputeZones();
}

void CAI_DynamicLink::PurgeDynamicLinks()
{
	for (CAI_DynamicLink *dynamicLink = m_pAllDynamicLinks; dynamicLink; dynamicLink = dynamicLink->m_pNextDynamicLink)
	{
		// No editor connection runs here to delete the link in the map too:
		// that counts as done.
		if (!dynamicLink->FindLink())
			UTIL_RemoveEntity(dynamicLink);
	}
}
