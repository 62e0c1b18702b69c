// Pixel visibility: how much of a small light source (a glow, a sprite, a
// beam end, the sun) the view being rendered sees, 0 to 1, smoothed from
// frame to frame.
//
// It works with the material system's occlusion queries: at the end of each
// view every light asked for lately gets a small invisible proxy drawn at its
// position inside a query (4 triangles around the light, pulled towards the
// viewer by the proxy size), and one frame later the query's count of pixels
// that passed the depth test says how much of it was seen. In partial mode
// ("r_pixelvisibility_partial", on by default) the proxy is drawn a second
// time in front of everything, so the answer is visible / possible pixels
// (95% or more counts as all); otherwise any visible pixel fades the light
// in (at half the speed of fading out). The answer moves towards its target
// by frame time x fade rate per frame and is multiplied by the fraction of
// the proxy that lay on the screen.
//
// Handles: a caller keeps one PixelVisHandle per light (0 until the system
// writes it): serial << 16 | (set slot + 1). Behind each handle is a set,
// and behind a set one query per view identifier. Sets and queries live in
// two pools of 16-bit slots recycled through free lists; a set not asked for
// during the last two frames is freed at the scene's end and its serial
// counts up, so the old handle stops matching and a new set is made. Slot
// serials keep counting across levels too (the pools are emptied at each
// level's end), so a handle kept over a level change never names another
// light's set. A pool that is full refuses with a warning: the query then
// answers 0.
//
// Without hardware support (DirectX level below 80, "r_dopixelvisibility" 0
// at level start, or no occlusion query object to be had), while
// "building_cubemaps" is set, or for a null handle address, the answer is 1
// or 0 from a line trace to the light instead.
//
// The view renderer calls PixelVisibilityEndView after each view it draws
// and PixelVisibilityEndScene once per frame after all views. Rendering
// thread only; no allocation per frame once the pools have grown.
#pragma once

#include <cstdint>

#include "engine/imaterialsystem.h"
#include "game_shared/core/gamesystem.h"
#include "game_shared/util/tracefilter.h"
#include "tier1/utlmultilist.h"
#include "tier1/utlvector.h"
#include "tier1/vector.h"

class IMaterial;

class ConVar;

// A console variable of another part of the system, which may not be
// registered at all: looked up by name when first read and again at most
// once a frame while missing.
class CLateConVar
{
public:
	explicit CLateConVar(const char *name) : m_pName(name) {}
	// The value, or the fallback while the variable does not exist.
	int GetInt(int fallback);

private:
	const char *m_pName;
	ConVar *m_pVar = nullptr;
	int m_nLookedUpFrame = -1;
};

// The caller's description of one light source, filled before each query.
struct PixelVisQueryParams
{
	Vector m_vecPosition;         // world position of the source
	float m_flProxySize = 0.0f;   // radius of the proxy, world units (screen-space: see below)
	float m_flProxyAspect = 1.0f; // width over height of the proxy
	float m_flFadeTime = 0.0f;    // seconds of a full fade (0 or less: 0.125)
	// The proxy size is the diameter of a sphere one unit in front of the
	// view, whose on-screen size the proxy is scaled to cover.
	bool m_bSizeInScreenspace = false;
};

// Kept by the caller per light source; 0 until a set is made for it.
typedef uint32_t PixelVisHandle;

// The visible fraction of one light source for the view being rendered; a
// null handle address asks for the traced answer only.
float QueryPixelVisibility(const PixelVisQueryParams &params, PixelVisHandle *handle);
// Distance from the active view to the point, scaled by the local player's
// zoom; with trace, -1 when the line from the view to the point is blocked.
float GlowDistanceFromView(const Vector &position, bool trace);
// Whether occlusion queries answer (else glows trace).
bool PixelVisibilityAvailable();
// Issues the proxies of every active set for the view being rendered.
void PixelVisibilityEndView();
// Frees what was not asked for lately (once per frame after all views).
void PixelVisibilityEndScene();

// The diameter in pixels, on the current viewport, of a sphere of the radius
// at the point, as the active view sees it (0 at or behind the eye).
float PixelDiameterOfSphere(const Vector &centre, float radius);
// Draws one proxy into an occlusion query (4 triangles, 12 positions) with
// the material given and answers the fraction of the proxy's screen
// rectangle inside the screen (0 and nothing drawn when a corner is behind
// the view).
float DrawOcclusionProxy(OcclusionQueryObjectHandle_t query, const Vector &origin, float size, float aspect,
	IMaterial *material, bool sizeInScreenspace);
// A proxy as the active view sees it: the apex and the four corners in the
// world, the fraction of its screen rectangle inside the screen, and whether
// a corner lies behind the view (then it is not drawn). The counting pass and
// the main pass of a view draw the same shape.
struct OcclusionProxyShape
{
	Vector m_apex;
	Vector m_corners[4];
	float m_fraction = 0.0f;
	bool m_bBehind = true;
	bool m_bShaped = false;
};
void ShapeOcclusionProxy(const Vector &origin, float size, float aspect, bool sizeInScreenspace,
	OcclusionProxyShape &shape);
// Draws a shaped proxy into an occlusion query (nothing when it is behind);
// answers its fraction.
float DrawOcclusionProxyShape(OcclusionQueryObjectHandle_t query, const OcclusionProxyShape &shape,
	IMaterial *material);

// The trace of a glow: only solid kinds 1 (BSP) and 6 (physics model) stop
// it, then the simple filter's rules decide.
class CTraceFilterGlow : public CTraceFilterSimple
{
public:
	CTraceFilterGlow(const IHandleEntity *passEntity, int collisionGroup)
		: CTraceFilterSimple(passEntity, collisionGroup)
	{
	}
	bool AcceptsEntity(IHandleEntity *entity, int contentsMask) override;
	const char *GetDeclaredClassName() const override { return "CTraceFilterGlow"; }
};

// One (set, view identifier) pair.
struct PixelVisQuery
{
	enum
	{
		FLAG_READ_THIS_FRAME = 0x1,
		FLAG_FAILED = 0x2,
	};

	Vector m_origin;
	int m_frameIssued = -1;
	float m_brightness = 0.0f;
	float m_clipFraction = 1.0f;
	OcclusionQueryObjectHandle_t m_queryHandle = OCCLUSION_QUERY_INVALID;
	OcclusionQueryObjectHandle_t m_queryHandleCount = OCCLUSION_QUERY_INVALID;
	uint8 m_flags = 0;
	uint16 m_viewId = 0;

	void Init(int viewId);
	bool IsForView(int viewId) const { return m_viewId == static_cast<uint16>(viewId); }
	bool IsActive(int frame) const { return frame - m_frameIssued < 2; }
	float ReadFraction(float fadeRate);
	// The shape the counting pass drew, when given, is drawn again rather
	// than worked out anew.
	void IssueQuery(float proxySize, float proxyAspect, IMaterial *material, bool sizeInScreenspace,
		const OcclusionProxyShape *shaped = nullptr);
	// Keeps the shape it drew in the one given, if any.
	void IssueCountingQuery(float proxySize, float proxyAspect, IMaterial *material, bool sizeInScreenspace,
		OcclusionProxyShape *shape = nullptr);
};

struct PixelVisSet
{
	float m_proxySize = 0.0f;
	float m_proxyAspect = 1.0f;
	float m_fadeRate = 8.0f;
	uint16 m_queryList = 0xFFFF;
	uint16 m_serial = 0;
	bool m_sizeIsScreenSpace = false;
	int m_frameLastAsked = 0;

	void Init(const PixelVisQueryParams &params);
};

class CPixelVisibilitySystem : public CAutoGameSystem
{
public:
	CPixelVisibilitySystem();

	// Level start: the hardware-capable flag, the two materials, the lists.
	void OnLevelLoadBeforeEntities() override;
	// Level end: everything is freed; slot serials are remembered.
	void OnLevelUnloadAfterEntities() override;
	// Library shutdown empties both pools and forgets the slot serials.
	void ShutdownSystem() override;

	float GetFractionVisible(const PixelVisQueryParams &params, PixelVisHandle *handle);
	void EndView();
	void EndScene() { ReleaseStaleSets(false); }

	bool SupportsOcclusion() const { return m_hwCanTestGlows; }
	void ShowQueries(bool show) { m_drawQueries = show; }
	// "pixelvis_debug"'s line.
	void PrintDebugInfo() const;
	// Counts for tests: set and query slots ever used in this level, and the
	// lengths of the active and free lists.
	int SetSlotsUsed() const { return m_setList.MaxElement(); }
	int QuerySlotsUsed() const { return m_queryList.MaxElement(); }
	int ActiveSetCount() const;
	int FreeSetCount() const;
	int FreeQueryCount() const;
	// The query of a handle for a view (null when there is none).
	const PixelVisQuery *QueryOf(PixelVisHandle handle, int viewId) const;
	const PixelVisSet *SetOf(PixelVisHandle handle) const;

	// Slots a pool holds at most: the query pool's list records (one per set
	// slot and the free-queries list) are 16-bit too.
	static constexpr int kMaxSetSlots = 0xFFFE;
	static constexpr int kMaxQuerySlots = 0xFFFF;

private:
	bool LevelActive() const { return m_freeSetsList != 0xFFFF; }
	unsigned short FindSetForHandle(PixelVisHandle handle) const;
	unsigned short FindOrCreateSet(const PixelVisQueryParams &params, PixelVisHandle *handle);
	unsigned short AllocateSet();
	void FreeSet(unsigned short node);
	unsigned short FindQueryForView(const PixelVisSet &set, int viewId) const;
	unsigned short FindOrCreateQueryForView(PixelVisSet &set, int viewId);
	unsigned short AllocateQuery();
	void ReleaseStaleQueries(PixelVisSet &set, bool all, int frame);
	void ReleaseStaleSets(bool all);
	void ReleaseLevel();
	void DeleteUnusedQueries();
	void ReleaseMaterials();

	CUtlMultiList<PixelVisSet, unsigned short> m_setList;
	CUtlMultiList<PixelVisQuery, unsigned short> m_queryList;
	unsigned short m_freeQueriesList = 0xFFFF;
	unsigned short m_activeSetsList = 0xFFFF;
	unsigned short m_freeSetsList = 0xFFFF;
	IMaterial *m_pProxyMaterial = nullptr;
	IMaterial *m_pDrawMaterial = nullptr;
	bool m_hwCanTestGlows = true;
	bool m_drawQueries = false;
	// Set only while a pool refused: its warning is said once.
	bool m_bWarnedFull = false;
	// Each set slot's serial when the last level ended (fresh slots of the
	// next level carry on from it).
	CUtlVector<uint16> m_SlotSerials;
	// The shapes the counting pass drew, in the order of the main pass.
	CUtlVector<OcclusionProxyShape> m_CountedShapes;
};

CPixelVisibilitySystem &PixelVisibilitySystem();
