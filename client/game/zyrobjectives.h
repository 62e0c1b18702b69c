// The map's objectives on the client: the game configuration
// ("zyr_game_config"), data access points ("zyr_datapoint"), control points
// ("zyr_controlpoint"), ghost retrieval points ("zyr_ghost_retrieval_point")
// and escape points ("zyr_escape_point"). Each only receives what the server
// sends (tables "DT_ZyrGameConfig", "DT_ZyrDataAccessPoint",
// "DT_ZyrControlPoint", "DT_ZyrGhostRetrievalPoint", "DT_ZyrEscapePoint",
// none with a base table) for the HUD and the rules to read.
//
// Library-wide: the latest constructed game configuration is the current one
// until it is destroyed; every retrieval point and every escape point is in
// its list, in construction order, from construction to destruction; a
// control point joins the game rules' control-point list when it arrives and
// leaves it when destroyed (the rules also empty the list at level end).
//
// Names are 256 bytes and always read terminated: the received string is cut
// to its buffer, and a name restored from a saved game is terminated at its
// last byte before it is used. Engine main client thread only.
#pragma once

#include "client/core/entity/baseentity.h"
#include "tier1/utlvector.h"

#define ZYR_OBJECTIVE_NAME_LENGTH 256

class C_ZyrGameConfig : public C_BaseEntity
{
public:
	C_ZyrGameConfig();
	~C_ZyrGameConfig() override;

	const char *GetDeclaredClassName() override { return "CZyrGameConfig"; }
	const char *GetNetworkClassName() override { return "CZyrGameConfig"; }
	CClientClassRecord *GetNetworkClass() override;
	static ReceivePropTable *GetReceiveTable();

	int m_GameType = 0;
};

// The current game configuration, or none.
C_ZyrGameConfig *CurrentGameConfig();

// The fields a data access point and a control point share.
class C_ZyrNamedObjective : public C_BaseEntity
{
public:
	typedef C_BaseEntity BaseClass;

	// The name, terminated at its last byte first.
	const char *ObjectiveName();

	char m_Name[ZYR_OBJECTIVE_NAME_LENGTH] = {};
	int m_ID = 0;
	Vector m_Position{0, 0, 0};
	int m_Icon = 0;
	int m_Status = 0;
};

class C_ZyrDataAccessPoint : public C_ZyrNamedObjective
{
public:
	typedef C_ZyrNamedObjective BaseClass;
	DECLARE_DATADESC()

	const char *GetDeclaredClassName() override { return "CZyrDataAccessPoint"; }
	const char *GetNetworkClassName() override { return "CZyrDataAccessPoint"; }
	CClientClassRecord *GetNetworkClass() override;
	static ReceivePropTable *GetReceiveTable();
	// Prints "Client DAP %s Activated" with the name it holds now.
	bool InitNetworkedEntity(int entityIndex, int serialNumber) override;

	int m_Radius = 0;
};

class C_ZyrControlPoint : public C_ZyrNamedObjective
{
public:
	typedef C_ZyrNamedObjective BaseClass;
	DECLARE_DATADESC()

	~C_ZyrControlPoint() override;

	const char *GetDeclaredClassName() override { return "CZyrControlPoint"; }
	const char *GetNetworkClassName() override { return "CZyrControlPoint"; }
	CClientClassRecord *GetNetworkClass() override;
	static ReceivePropTable *GetReceiveTable();
	// Prints "Client CP %s Activated" and joins the game rules' list.
	bool InitNetworkedEntity(int entityIndex, int serialNumber) override;

	int m_Owner = 0;
	int m_Radius = 0;
};

class C_ZyrGhostRetrievalPoint : public C_BaseEntity
{
public:
	C_ZyrGhostRetrievalPoint();
	~C_ZyrGhostRetrievalPoint() override;

	const char *GetDeclaredClassName() override { return "CZyrGhostRetrievalPoint"; }
	const char *GetNetworkClassName() override { return "CZyrGhostRetrievalPoint"; }
	CClientClassRecord *GetNetworkClass() override;
	static ReceivePropTable *GetReceiveTable();

	Vector m_Position{0, 0, 0};
	int m_OwningTeamNumber = 0;
	int m_Radius = 0;
};

class C_ZyrEscapePoint : public C_BaseEntity
{
public:
	C_ZyrEscapePoint();
	~C_ZyrEscapePoint() override;

	const char *GetDeclaredClassName() override { return "CZyrEscapePoint"; }
	const char *GetNetworkClassName() override { return "CZyrEscapePoint"; }
	CClientClassRecord *GetNetworkClass() override;
	static ReceivePropTable *GetReceiveTable();

	Vector m_Position{0, 0, 0};
	int m_Radius = 0;
};

// Every existing retrieval point and escape point, in construction order.
extern CUtlVector<C_ZyrGhostRetrievalPoint *> g_GhostRetrievalPoints;
extern CUtlVector<C_ZyrEscapePoint *> g_EscapePoints;
