// Navigation ladders: a ladder joins areas vertically, knowing the area at
// its foot and up to four areas at its top; the areas list it in their up or
// down ladder lists. Ladders come from the map's "info_ladder" boxes, from
// the editor and from the navigation file; the mesh's ladder list owns them.
#pragma once

#include "server/core/entity/baseentity.h"
#include "server/nav/nav.h"
#include "tier1/vector.h"

class CNavArea;
class CBasePlayer;
class CNavFileReader;
class CNavFileWriter;
struct CTraceResult;

class CNavLadder
{
public:
	// The next identifier, no area links.
	CNavLadder();
	CNavLadder(const CNavLadder &) = delete;
	CNavLadder &operator=(const CNavLadder &) = delete;

	// Sets the facing and the normal: the axis of the direction, or the
	// climbable surface's own normal found behind the ladder's middle.
	void SetDir(NavDirection dir);
	NavDirection GetDir() const { return m_dir; }
	// Finds the foot and top areas of a new ladder.
	void ConnectGeneratedLadder();
	// Finishes a new ladder from its ends and facing: each end moves along
	// the ladder (10 units a step) to the first point with 32 units of room in
	// front of it, the length and normal follow, and it finds its areas.
	void TrimAndConnect();
	// The editor's link of an area to the end it is nearer.
	void ConnectTo(CNavArea *area);
	// Clears the first link (in slot order) that names the area.
	void Disconnect(CNavArea *area);
	// Re-points the links of a split area to the nearer part.
	void OnSplit(CNavArea *split, CNavArea *first, CNavArea *second);
	// direction 1: the foot; 0: a top link; other: either.
	bool IsConnected(const CNavArea *area, int direction) const;
	void DisconnectFromAllAreas();
	// The number of the five links that are set.
	int ConnectedAreaCount() const;
	// The link of a slot (0 top-forward .. 4 bottom).
	CNavArea *&LinkSlot(int slot);
	CNavArea *LinkSlot(int slot) const;
	Vector GetPosAtHeight(float height) const;
	bool IsInUse(const CBasePlayer *ignore) const;

	// The file record.
	void Save(CNavFileWriter &out) const;
	bool Load(CNavFileReader &in, unsigned int version, unsigned int areaIds[5]);

	// Editor drawing.
	void Draw() const;
	void DrawConnectedAreas() const;

	static unsigned int NextID() { return s_nextID; }
	static void SetNextID(unsigned int id) { s_nextID = id; }
	// Renumbers the mesh's ladders 1..N in list order.
	static void RenumberAll();

	static constexpr int NUM_LINKS = 5;

	Vector m_top;
	Vector m_bottom;
	float m_length;
	float m_width;
	CNavArea *m_topForwardArea;
	CNavArea *m_topLeftArea;
	CNavArea *m_topRightArea;
	CNavArea *m_topBehindArea;
	CNavArea *m_bottomArea;
	NavDirection m_dir;
	Vector m_normal;
	unsigned int m_id;

private:
	static unsigned int s_nextID;
};

// The map entity "info_ladder": a box that marks a ladder (keys "mins.x" ..
// "maxs.z").
class CInfoLadder : public CBaseEntity
{
public:
	typedef CBaseEntity BaseClass;

	~CInfoLadder() override = default;
	const char *GetDeclaredClassName() override { return "CInfoLadder"; }
	bool ApplyKeyValue(const char *key, const char *value) override;

	Vector mins{0.0f, 0.0f, 0.0f};
	Vector maxs{0.0f, 0.0f, 0.0f};
};

// Whether a trace hit a climbable surface: its surface property says players
// climb it, or its contents carry the ladder bit.
bool IsClimbableHit(const CTraceResult &trace);
// The facing of a climbable surface from its normal: east or west when the
// normal points more along x, else south or north.
NavDirection DirectionFromNormal(const Vector &normal);

// Probes outward from start, 25 units a step for about range units, for the
// first area within the beneath limit whose probe point a line reaches; its
// landing point (probe x and y at the area's height) when asked.
CNavArea *FindFirstAreaInDirection(const Vector &start, NavDirection direction, float range, float beneathLimit,
	CBaseEntity *ignore, Vector *landing);
