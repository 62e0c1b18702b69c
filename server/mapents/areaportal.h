// Area portals: the map's doorways between visibility areas. While a portal
// is closed the engine treats the areas behind it as invisible, so their
// entities are not sent to a client that cannot see through.
//
// "func_areaportal" is an on/off portal, usually switched by the door it
// targets. "func_areaportalwindow" stays open in the engine but closes for a
// client farther away than its fade distance (the clients fade the window's
// brush and draw a background model instead).
//
// Every portal sits in one list in construction order; each frame the
// visibility set-up of every client asks each of them UpdateVisibility.
#pragma once

#include "server/core/entity/baseentity.h"
#include "tier1/utllinkedlist.h"

class CFuncAreaPortalBase;

// Every live portal, in construction order.
typedef CUtlLinkedList<CFuncAreaPortalBase *, unsigned short> AreaPortalList;
extern AreaPortalList g_AreaPortals;

// What both kinds of portal share: the engine's portal number and the
// visibility rule by the portal's plane.
class CFuncAreaPortalBase : public CBaseEntity
{
public:
	typedef CBaseEntity BaseClass;
	DECLARE_DATADESC();

	// No portal number (-1), version 0; appended to the list.
	CFuncAreaPortalBase();
	// Unlinked from the list.
	~CFuncAreaPortalBase() override;

	const char *GetDeclaredClassName() override { return "CFuncAreaPortalBase"; }
	// Never carried across a level transition.
	int GetCapabilityFlags() override;

	// Whether the portal is open for a viewer at the origin (the caller sets
	// openOnClient beforehand; a portal closed for that client clears it).
	// This base rule: no portal number, closed; no plane from the engine,
	// open; else open in front of the plane and up to 80 units behind it.
	virtual bool UpdateVisibility(const Vector &viewOrigin, float distanceFactor, bool &openOnClient);

	int m_portalNumber;
	// "PortalVersion": with 0 the portal always counts as open on the client.
	int m_iPortalVersion;
	// Where the portal sits in g_AreaPortals.
	unsigned short m_listIndex;
};

// "func_areaportal": open (1) or closed (0); opened and closed by inputs and
// by use (type 1 opens, 0 closes) and told to the engine at every change and
// at precache.
class CAreaPortal : public CFuncAreaPortalBase
{
public:
	typedef CFuncAreaPortalBase BaseClass;
	DECLARE_DATADESC();

	// Open.
	CAreaPortal();

	const char *GetDeclaredClassName() override { return "CAreaPortal"; }
	// Never sent to a client.
	int RecomputeTransmitState() override;
	// No shadows cast or received, then the precache.
	void SpawnEntity() override;
	// Tells the engine the portal's state (also after a restore).
	void PrecacheAssets() override;
	// "StartOpen": open unless the number is 0.
	bool ApplyKeyValue(const char *key, const char *value) override;
	void ReceiveUse(CBaseEntity *activator, CBaseEntity *caller, int useType, float value) override;
	// Closed: closed for every viewer. Open: the base rule.
	bool UpdateVisibility(const Vector &viewOrigin, float distanceFactor, bool &openOnClient) override;

	void InputOpen(inputdata_t &data);
	void InputClose(inputdata_t &data);
	void InputToggle(inputdata_t &data);

	// Sets the state and tells the engine.
	void SetPortalState(int state);

	int m_state;
};

// "func_areaportalwindow": open in the engine from spawn on; closed for a
// viewer farther than the fade distance (+10 units) from its box.
class CFuncAreaPortalWindow : public CFuncAreaPortalBase
{
public:
	typedef CFuncAreaPortalBase BaseClass;
	DECLARE_DATADESC();

	// No background model (-1).
	CFuncAreaPortalWindow();

	const char *GetDeclaredClassName() override { return "CFuncAreaPortalWindow"; }
	CServerClassRecord *GetNetworkClass() override;
	const char *GetNetworkClassName() override { return "CFuncAreaPortalWindow"; }
	// Precache, then open in the engine.
	void SpawnEntity() override;
	// Finds the background brush (its model index; it is not drawn) and the
	// target brush (the window takes its model and origin; it is not drawn).
	void ActivateOnLevelStart() override;
	bool UpdateVisibility(const Vector &viewOrigin, float distanceFactor, bool &openOnClient) override;

	float m_flFadeStartDist;
	float m_flFadeDist;
	float m_flTranslucencyLimit;
	string_t m_iBackgroundBModelName;
	int m_iBackgroundModelIndex;
};
