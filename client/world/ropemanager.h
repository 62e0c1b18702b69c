// The rope manager: ropes are drawn in batches, not one by one. In a view's
// entity pass each visible rope only registers (AddToRenderCache); after the
// pass the manager turns every registered rope into a strip of camera-facing
// segments (nodes plus Catmull-Rom points between them, lit, textured) and
// draws all the ropes of one pair of materials (main and "_back") in one
// dynamic mesh: with smoothing on and a back material, a widened faded back
// strip first (a cheap antialiasing), then the solid strip.
//
// Limits: 128 ropes per material pair and pass (the 129th is dropped with
// "CRopeManager::AddToRenderCache count to large for cache!"); a rope has at
// most 82 segments (10 nodes, 8 inserted points in each of 9 spans). A rope
// without a main material is never registered. Registered ropes must live
// until the pass is drawn. Groups live as long as the library; the segment
// cache keeps its memory between passes, so a warm frame allocates nothing.
//
// Also here: the rope console variables, the library-wide rope list (client/
// world/ropekeyframe.h), and the client effect "ShakeRopes", which nudges
// every rope near the effect's origin upward. Engine thread only.
#pragma once

#include <vector>

#include "client/world/beamsegdraw.h"

class C_RopeKeyframe;
class IMaterial;

constexpr int MAX_ROPE_SUBDIVS = 8;
constexpr int MAX_ROPE_SEGMENTS_DRAWN = (10 - 1) * (MAX_ROPE_SUBDIVS + 1) + 1;  // 82
constexpr int MAX_ROPE_RENDER_CACHE = 128;

class IRopeManager
{
public:
	virtual ~IRopeManager() = default;
	virtual void ClearRenderCache() = 0;
	virtual void AddToRenderCache(C_RopeKeyframe *rope) = 0;
	virtual void DrawRenderCache() = 0;
};

// The strip of one rope.
struct RopeSegmentList
{
	int m_nSegments = 0;
	BeamSegment m_Segments[MAX_ROPE_SEGMENTS_DRAWN];
	// Per segment: the width left for the solid pass after a back pass, or
	// -1 when no back pass was prepared.
	float m_BackWidths[MAX_ROPE_SEGMENTS_DRAWN];
	float m_flMaxBackWidth = 0.0f;
	// The strip's side and tangent vectors, computed once for both passes.
	BeamSegFrame m_Frames[MAX_ROPE_SEGMENTS_DRAWN];
};

// The ropes of one pair of materials registered in this pass.
struct RopeRenderGroup
{
	IMaterial *m_pMaterial = nullptr;
	IMaterial *m_pBackMaterial = nullptr;
	int m_nCount = 0;
	C_RopeKeyframe *m_Ropes[MAX_ROPE_RENDER_CACHE] = {};
};

class CRopeManager final : public IRopeManager
{
public:
	void ClearRenderCache() override;
	void AddToRenderCache(C_RopeKeyframe *rope) override;
	void DrawRenderCache() override;

	// The next free list of the cache, null (with a warning) when it is used up.
	RopeSegmentList *GetNextSegmentFromCache();
	void RenderBackRopes(IMaterial *backMaterial, int vertexTotal, int indexTotal);
	void RenderSolidRopes(IMaterial *material, int vertexTotal, int indexTotal, bool backPassDrawn);

	const std::vector<RopeRenderGroup> &Groups() const { return m_Groups; }
	// The segment lists the last drawn group took (valid until the next draw).
	int SegmentListsInUse() const { return m_nSegmentListsInUse; }
	const RopeSegmentList &SegmentList(int i) const { return m_SegmentCache[static_cast<size_t>(i)]; }
	void ResetFrameCounters() { m_nSegmentListsInUse = 0; }

private:
	void RenderLists(IMaterial *material, int vertexTotal, int indexTotal, bool solidAfterBack);

	std::vector<RopeRenderGroup> m_Groups;
	int m_nSegmentListsInUse = 0;
	std::vector<RopeSegmentList> m_SegmentCache;
	CBeamSegDraw m_SegDraw;
};

// The one rope manager.
CRopeManager *GetRopeManager();

// Whether ropes with this back material get the back (antialiasing) pass:
// a back material, "rope_smooth" on, DirectX level above 70 and no hardware
// antialiasing.
bool UsesRopeFakeAntialiasing(IMaterial *backMaterial);

// The rope renderer's per-frame counters go back to zero (render start).
void ResetRopeFrameCounters();
