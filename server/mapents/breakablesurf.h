// "func_breakable_surf": a flat four-cornered brush of glass or ceiling tile
// that breaks piece by piece. Whole, it is a solid breakable brush; the
// first damage turns it into a grid of square panes of about 12 units (at
// most 16 x 16), a non-solid trigger from then on. Bullets, clubs,
// explosions, touching bodies and "Shatter" knock out single panes or
// patches; each knocked-out pane sends a shatter temp entity. Glass then
// recomputes tick by tick how well each pane is held by its neighbours and
// the frame: weakly held panes shatter or fall out whole as a "window_pane"
// that bursts when it touches something.
#pragma once

#include "server/animation/baseanimating.h"
#include "server/mapents/breakable.h"

#define BREAKSURF_MAX_WIDE 16
#define BREAKSURF_MAX_HIGH 16
#define BREAKSURF_MAX_PANES (BREAKSURF_MAX_WIDE * BREAKSURF_MAX_HIGH)

// Surface types.
#define SHATTERSURFACE_GLASS 0
#define SHATTERSURFACE_TILE 1

// Spawn flags.
#define SF_BREAKABLESURF_CRACK_DECALS 0x1
#define SF_BREAKABLESURF_DAMAGE_FROM_HELD_OBJECTS 0x2

class CBreakableSurface : public CBreakable
{
public:
	typedef CBreakable BaseClass;
	DECLARE_DATADESC();

	CBreakableSurface();

	const char *GetDeclaredClassName() override { return "CBreakableSurface"; }
	CServerClassRecord *GetNetworkClass() override;
	const char *GetNetworkClassName() override { return "CBreakableSurface"; }
	void SpawnEntity() override;
	void PrecacheAssets() override;
	void TakeTracedHit(const CTakeDamageInfo &info, const Vector &direction, CTraceResult *trace) override;
	int ApplyDamage(const CTakeDamageInfo &info) override;

	// Pane grid operations; indices outside the grid are ignored.
	bool PaneBroken(int w, int h) const;
	// The point's position on the grid in panes (fractions kept); outside
	// the grid (-1) in a direction that has no panes.
	void PaneCoordinates(const Vector &point, float &w, float &h) const;
	float ComputeSupport(int w, int h) const;
	void StoreSupport(int w, int h, float value);
	float Support(int w, int h) const { return m_flSupport[w * BREAKSURF_MAX_HIGH + h]; }
	void MarkPaneBroken(int w, int h);
	bool ShatterPaneAt(int w, int h, const Vector &force, const Vector &forcePosition);
	void DropPaneAt(int w, int h);
	void MarkAllPanesBroken();
	void BreakIntoPanes(CBaseEntity *breaker);
	void SendShards(const Vector &position, const QAngle &angles, const Vector &force, const Vector &forcePosition,
		float width, float height, float shardSize);
	Vector PanePosition(int w, int h) const;
	bool PanePresent(int w, int h) const { return m_RawPanelBitVec[w + h * m_nNumWide]; }

	void BreakThink();
	void SurfaceTouch(CBaseEntity *other);
	void InputShatter(inputdata_t &data);

	int m_nSurfaceType = SHATTERSURFACE_GLASS;
	int m_nFragility = 0;
	Vector m_vLLVertex = Vector(0, 0, 0);
	Vector m_vULVertex = Vector(0, 0, 0);
	Vector m_vLRVertex = Vector(0, 0, 0);
	Vector m_vURVertex = Vector(0, 0, 0);
	int m_nQuadError = 0;
	int m_nNumWide = 0;
	int m_nNumHigh = 0;
	float m_flPanelWidth = 0.0f;
	float m_flPanelHeight = 0.0f;
	Vector m_vNormal = Vector(0, 0, 0);
	Vector m_vCorner = Vector(0, 0, 0);
	bool m_bIsBroken = false;
	int m_nNumBrokenPanes = 0;
	float m_flSupport[BREAKSURF_MAX_PANES];
	bool m_RawPanelBitVec[BREAKSURF_MAX_PANES];

private:
	void PaneAxes(Vector &right, Vector &up) const;
	QAngle PaneAngles() const;
	void StorePresent(int index, bool present);
	void ShatterRandomNeighbours(int w, int h, const Vector &direction, const Vector &position);
};

DECLARE_SEND_TABLE(DT_BreakableSurface)

// A whole pane falling out of a glass surface; bursts into shards when it
// touches anything but glass.
class CWindowPane : public CBaseAnimating
{
public:
	typedef CBaseAnimating BaseClass;
	DECLARE_DATADESC();

	const char *GetDeclaredClassName() override { return "CWindowPane"; }
	void SpawnEntity() override;
	void PrecacheAssets() override;

	void Die();
	void PaneTouch(CBaseEntity *other);

	static CWindowPane *CreateAt(const Vector &origin, const QAngle &angles);
};
