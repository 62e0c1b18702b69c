// Dynamic links: the map entity "info_node_link" switches the graph link
// between two nodes (named by their editor ids, "startnode" and "endnode")
// on and off ("initialstate", inputs "TurnOn" and "TurnOff"), and makes that
// link, with the move bits "linktype" for the hulls its spawn flags select
// (bits 0..7 and 9), when the builder did not. A link switched off may still
// be crossed by NPCs whose name or class is its "AllowUse".
#pragma once

#include "server/core/entity/pointentity.h"

class CAI_GraphLink;

class CAI_DynamicLink : public CServerOnlyEntity
{
public:
	typedef CServerOnlyEntity BaseClass;
	DECLARE_DATADESC();

	CAI_DynamicLink();
	~CAI_DynamicLink() override;
	const char *GetDeclaredClassName() override { return "CAI_DynamicLink"; }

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
