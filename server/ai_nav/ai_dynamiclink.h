// Dynamic links: the map entity "info_node_link" switches the graph link
// between two nodes (named by their editor ids, "startnode" and "endnode")
// on and off ("initialstate", inputs "TurnOn" and "TurnOff"), and makes that
// link, with the move bits "linktype" for the hulls its spawn flags select
// (bits 0..7 and 9), when the builder did not. A link switched off may still
// be crossed by NPCs whose name or class is its "AllowUse".
//
// "info_node_link_controller" makes such a link (not saved) for every graph
// link that crosses its box and switches them together;
// "info_radial_link_controller", attached to a physics object, blocks every
// ground link passing within its "radius" while that object lies at rest
// (polled every 0.5 s; a settle within 18 units of the last rest keeps the
// links blocked), for nodes within "ai_radial_max_link_dist" of it.
#pragma once

#include "server/core/entity/pointentity.h"
#include "tier1/utlvector.h"

class CAI_GraphLink;

class CAI_DynamicLink : public CServerOnlyEntity
{
public:
	typedef CServerOnlyEntity BaseClass;
	DECLARE_DATADESC();

	CAI_DynamicLink();
	~CAI_DynamicLink() override;
	const char *GetDeclaredClassName() override { return "CAI_DynamicLink"; }
	// The links a controller made are not saved (it makes them again).
	int GetCapabilityFlags() override { return BaseClass::GetCapabilityFlags() | (m_bNotSaved ? FCAP_DONT_SAVE : 0); }

	// Applies the state to the graph link (and makes this entity its
	// dynamic link); the link, or none with a message.
	CAI_GraphLink *SetLinkState();
	// The graph link between the two nodes, either way round, or none.
	CAI_GraphLink *FindLink();

	void InputTurnOn(inputdata_t &data);
	void InputTurnOff(inputdata_t &data);

	// Every dynamic link's node ids resolved, missing links made and states
	// applied; once per graph (the mark is cleared when a graph is loaded
	// or built).
	static void InitDynamicLinks();
	// Removes the dynamic links whose graph link is gone (after a partial
	// rebuild); the others apply their states again.
	static void PurgeDynamicLinks();
	static bool gm_bInitialized;
	static CAI_DynamicLink *m_pAllDynamicLinks;

	CAI_DynamicLink *m_pNextDynamicLink;
	int m_nSrcEditID = -1;
	int m_nDestEditID = -1;
	int m_nSrcID = -1;
	int m_nDestID = -1;
	int m_nLinkState = 0;
	string_t m_strAllowUse = nullptr;
	bool m_bFixedUpIds = false;
	bool m_bNotSaved = false;
	int m_nLinkType = 1;
};

class CAI_DynamicLinkController : public CServerOnlyEntity
{
public:
	typedef CServerOnlyEntity BaseClass;
	DECLARE_DATADESC();

	const char *GetDeclaredClassName() override { return "CAI_DynamicLinkController"; }

	// A link entity for every graph link whose segment meets the box (the
	// collision bounds grown by 1 unit), between nodes within 720 units of
	// its centre.
	void GenerateLinksFromVolume();

	void InputTurnOn(inputdata_t &data);
	void InputTurnOff(inputdata_t &data);
	void SetLinkStates(int state);

	CUtlVector<CHandle<CAI_DynamicLink>> m_ControlledLinks;
	int m_nLinkState = 0;
	string_t m_strAllowUse = nullptr;
};

class CAI_RadialLinkController : public CBaseEntity
{
public:
	typedef CBaseEntity BaseClass;
	DECLARE_DATADESC();

	const char *GetDeclaredClassName() override { return "CAI_RadialLinkController"; }
	void ActivateOnLevelStart() override;

	void PollMotionThink();
	// Blocks (or unblocks) the ground links that pass within the radius of
	// the rest position.
	void ModifyLinks(bool blocked);

	float m_flRadius = 0.0f;
	Vector m_vecAtRestOrigin{3.4028235e38f, 3.4028235e38f, 3.4028235e38f};
	bool m_bAtRest = false;
};
