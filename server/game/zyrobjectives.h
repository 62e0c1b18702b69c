// The game's objective point entities. None has a model, a think of its own
// or a touch: they hold map data, copy their position into m_Position for
// the clients' HUD (their send tables carry no base-class table, so no
// origin reaches the clients) and register where the game's rules find
// them:
//   "zyr_game_config"           CZyrGameConfig          the map's game type
//   "zyr_datapoint"             CZyrDataAccessPoint     a HUD marker
//   "zyr_controlpoint"          CZyrControlPoint        a marker owned by the
//                                                       team standing in it
//   "zyr_ghostspawnpoint"       CZyrGhostSpawnPoint     where the ghost starts
//   "zyr_ghost_retrieval_point" CZyrGhostRetrievalPoint a capture zone (CTG)
//   "zyr_escape_point"          CZyrEscapePoint         the VIP's goal
// Control points and ghost spawn points register with the rules when they
// activate and leave the rules' lists again when removed; retrieval and
// escape points keep class-wide lists; the last game configuration made is
// the one the rules read. Every networked objective goes to every client.
#pragma once

#include "server/core/entity/pointentity.h"
#include "tier1/utlvector.h"

// Game types a configuration may name.
#define ZYR_GAMECONFIG_MAX_TYPE 2

class CZyrGameConfig : public CBaseEntity
{
public:
	typedef CBaseEntity BaseClass;

	// Becomes the configuration the rules read.
	CZyrGameConfig();
	// Clears g_pZyrGameConfig when it is this one.
	~CZyrGameConfig() override;

	const char *GetDeclaredClassName() override { return "CZyrGameConfig"; }
	const char *GetNetworkClassName() override { return "CZyrGameConfig"; }
	CServerClassRecord *GetNetworkClass() override;
	int RecomputeTransmitState() override;
	// "gametype" only (0 .. 2, else 0); every other key is taken and ignored.
	bool ApplyKeyValue(const char *key, const char *value) override;

	int32 m_GameType = 0;
};

// A named marker for the clients' HUD.
class CZyrDataAccessPoint : public CBaseEntity
{
public:
	typedef CBaseEntity BaseClass;
	DECLARE_DATADESC();

	const char *GetDeclaredClassName() override { return "CZyrDataAccessPoint"; }
	const char *GetNetworkClassName() override { return "CZyrDataAccessPoint"; }
	CServerClassRecord *GetNetworkClass() override;
	int RecomputeTransmitState() override;
	// Copies the position and clamps the icon (0 .. 11, else 0).
	void ActivateOnLevelStart() override;

	string_t m_Name = nullptr;
	int32 m_ID = 0;
	Vector m_Position{0.0f, 0.0f, 0.0f};
	int32 m_Icon = 0;
	int32 m_Status = 0;
	int32 m_Radius = 0;
};

// A data access point with an owner: the team of the first living player
// the sphere of its radius finds.
class CZyrControlPoint : public CBaseEntity
{
public:
	typedef CBaseEntity BaseClass;
	DECLARE_DATADESC();

	const char *GetDeclaredClassName() override { return "CZyrControlPoint"; }
	const char *GetNetworkClassName() override { return "CZyrControlPoint"; }
	CServerClassRecord *GetNetworkClass() override;
	int RecomputeTransmitState() override;
	// The position and icon as for the data access point; registers with
	// the rules.
	void ActivateOnLevelStart() override;
	// Leaves the rules' list.
	void PrepareForRemoval() override;

	// The first living player within the radius gives his team; with none
	// inside the owner stays.
	void UpdateOwner();

	string_t m_Name = nullptr;
	int32 m_ID = 0;
	Vector m_Position{0.0f, 0.0f, 0.0f};
	int32 m_Icon = 0;
	int32 m_Status = 0;
	int32 m_Owner = 0;
	int32 m_Radius = 0;
};

class CZyrGhostSpawnPoint : public CPointEntity
{
public:
	typedef CPointEntity BaseClass;

	const char *GetDeclaredClassName() override { return "CZyrGhostSpawnPoint"; }
	// Registers with the rules.
	void ActivateOnLevelStart() override;
	// Leaves the rules' list.
	void PrepareForRemoval() override;
	bool CanSpawnGhost() { return true; }
};

// What the capture zones and the escape points share: a position and a
// radius from the map ("radius" 48 .. 256, else 128), no movement and no
// collision, and a test whether a place lies within the radius (the
// distance cut to whole units).
class CZyrObjectiveZone : public CBaseEntity
{
public:
	typedef CBaseEntity BaseClass;

	int RecomputeTransmitState() override;
	int DecideTransmit(const CCheckTransmitInfo *info) override;
	bool ApplyKeyValue(const char *key, const char *value) override;
	// Not moving, not solid, a 4-unit box; the position copied.
	void SpawnEntity() override;
	// The position copied again.
	void ActivateOnLevelStart() override;

	bool Contains(const Vector &place);

protected:
	virtual Vector &ZonePosition() = 0;
	virtual int32 &ZoneRadius() = 0;
};

// The capture zone of one side in "CTG": the rules give it its team from
// the map's key (0 the attackers, 1 the defenders).
class CZyrGhostRetrievalPoint : public CZyrObjectiveZone
{
public:
	typedef CZyrObjectiveZone BaseClass;
	DECLARE_DATADESC();

	// Joins g_GhostRetrievalPoints.
	CZyrGhostRetrievalPoint();
	// Leaves g_GhostRetrievalPoints.
	~CZyrGhostRetrievalPoint() override;

	const char *GetDeclaredClassName() override { return "CZyrGhostRetrievalPoint"; }
	const char *GetNetworkClassName() override { return "CZyrGhostRetrievalPoint"; }
	CServerClassRecord *GetNetworkClass() override;
	// "team" (0 or 1, else 0), then the zone's keys.
	bool ApplyKeyValue(const char *key, const char *value) override;

	void SetOwningTeamNumber(int team);

	int32 m_iTeamKey = 0;
	Vector m_Position{0.0f, 0.0f, 0.0f};
	int32 m_OwningTeamNumber = 0;
	int32 m_Radius = 0;

protected:
	Vector &ZonePosition() override { return m_Position; }
	int32 &ZoneRadius() override { return m_Radius; }
};

// The VIP's goal.
class CZyrEscapePoint : public CZyrObjectiveZone
{
public:
	typedef CZyrObjectiveZone BaseClass;
	DECLARE_DATADESC();

	// Joins g_EscapePoints.
	CZyrEscapePoint();
	// Leaves g_EscapePoints.
	~CZyrEscapePoint() override;

	const char *GetDeclaredClassName() override { return "CZyrEscapePoint"; }
	const char *GetNetworkClassName() override { return "CZyrEscapePoint"; }
	CServerClassRecord *GetNetworkClass() override;

	Vector m_Position{0.0f, 0.0f, 0.0f};
	int32 m_Radius = 0;

protected:
	Vector &ZonePosition() override { return m_Position; }
	int32 &ZoneRadius() override { return m_Radius; }
};

// The configuration the rules read; none when the map has none.
extern CZyrGameConfig *g_pZyrGameConfig;
// Every live retrieval point and escape point, in construction order.
extern CUtlVector<CZyrGhostRetrievalPoint *> g_GhostRetrievalPoints;
extern CUtlVector<CZyrEscapePoint *> g_EscapePoints;
