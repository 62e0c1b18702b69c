// The client's beams: the beam record (Beam_t), the follow beam's trail
// point, the creation record (BeamCreateParams) and the one beam manager
// (CViewRenderBeams behind IViewRenderBeams, reached through
// g_pViewRenderBeams).
//
// The manager owns every short-lived beam of the client. Records come from a
// free list (at most 32 spares kept), are filled from a creation record or
// an argument list, follow the entities they are attached to, regenerate
// their noise, compute their bounds, register with the client leaf system as
// translucent renderables and are released when they expire or their entity
// goes away. Follow beams lay trail points from one pool made at start-up:
// "-particles" on the command line sets its size (absent or negative: 2048
// points; otherwise at least 512). Drawing is in beamdraw.cpp.
//
// Bad input: a creation whose model index names no model returns null and
// its record expires at the next advance; a released beam is unlinked from
// the active list and every trail point it held goes back to the pool; the
// frame of a sprite without frames is 0. Main thread only.
#pragma once

// CDefaultClientRenderable, the base of renderables that are no entities.
#include "client/effects/particleeffectbinding.h"
#include "game_shared/entity/beam_shared.h"
#include "tier1/vector.h"
#include "vstdlib/random.h"

class C_BaseEntity;
class C_Beam;
struct EngineModel;

// Beam kinds.
enum BeamKind_t
{
	TE_BEAMPOINTS = 0,    // straight segmented beam between two points
	TE_SPRITETRAIL = 1,   // not drawable
	TE_BEAMDISK = 2,      // disk around the start point
	TE_BEAMCYLINDER = 3,  // cylinder around the start point
	TE_BEAMFOLLOW = 4,    // trail behind a moving entity
	TE_BEAMRING = 5,      // ring through two entities
	TE_BEAMSPLINE = 6,    // spline through up to ten points
	TE_BEAMRINGPOINT = 7, // ring around a fixed centre, sized over its life
	TE_BEAMLASER = 8,     // lights up when looked down
	TE_BEAMTESLA = 9,     // branching lightning
};

// Beam flags.
enum
{
	FBEAM_STARTENTITY = 0x00000001,
	FBEAM_ENDENTITY = 0x00000002,
	FBEAM_FADEIN = 0x00000004,
	FBEAM_FADEOUT = 0x00000008,
	FBEAM_SINENOISE = 0x00000010,
	FBEAM_SOLID = 0x00000020,
	FBEAM_SHADEIN = 0x00000040,
	FBEAM_SHADEOUT = 0x00000080,
	FBEAM_ONLYNOISEONCE = 0x00000100,
	FBEAM_NOTILE = 0x00000200,
	FBEAM_USE_HITBOXES = 0x00000400,
	FBEAM_STARTVISIBLE = 0x00000800,
	FBEAM_ENDVISIBLE = 0x00001000,
	FBEAM_ISACTIVE = 0x00002000,
	FBEAM_FOREVER = 0x00004000,
	FBEAM_HALOBEAM = 0x00008000,
};

constexpr int NOISE_DIVISIONS = 128;

// A follow beam's trail point (from the manager's pool).
struct BeamTrailPoint
{
	BeamTrailPoint *next; // toward older points
	float die;            // game time it expires
	Vector org;
	Vector vel;
};

// One beam.
class Beam_t : public CDefaultClientRenderable
{
public:
	Beam_t();

	// The reset a record gets on its way back to the free list.
	void Clear();
	// mins and maxs from the kind, the delta and the trail.
	void UpdateBounds();

	// IClientRenderable.
	const Vector &GetDrawOrigin() override;
	const QAngle &GetDrawAngles() override;
	bool WantsToBeDrawn() override { return true; }
	bool IsTranslucentModel() override { return true; }
	int DrawModelNow(int flags) override;
	void ComputeBlendAmount() override {}
	int GetBlendAmount() const override { return 255; }
	void GetDrawBounds(Vector &mins, Vector &maxs) override
	{
		mins = m_Mins;
		maxs = m_Maxs;
	}
	const Matrix3x4 &GetRenderToWorldMatrix() override;

	Vector m_Mins, m_Maxs;          // render bounds around the draw origin
	uint32_t m_queryHandleHalo;     // halo pixel-visibility query, 0 for none
	float m_haloProxySize;          // size of the halo's visibility test
	Beam_t *next;                   // active or free list
	int type;                       // BeamKind_t
	int flags;                      // FBEAM_ flags
	int numAttachments;             // control points of a spline
	Vector attachment[MAX_BEAM_ENTS];
	Vector delta;                   // end - start
	float t;                        // fade fraction
	float freq;                     // phase, a time accumulator
	float die;                      // game time it expires
	float width, endWidth, fadeLength, amplitude, life;
	float r, g, b, brightness;      // 0..255
	float speed, frameRate, frame;
	int segments;
	CBaseHandle entity[MAX_BEAM_ENTS]; // none: -1
	int attachmentIndex[MAX_BEAM_ENTS];
	int modelIndex, haloIndex;
	float haloScale;
	int frameCount;                 // frames of the beam sprite
	float rgNoise[NOISE_DIVISIONS + 1];
	BeamTrailPoint *trail;          // newest point, null for none
	float start_radius, end_radius; // kind 7
	bool m_bCalculatedNoise;
	float m_flHDRColorScale;
};

// The creation record.
struct BeamCreateParams
{
	int m_nType = 0;
	C_BaseEntity *m_pStartEnt = nullptr;
	int m_nStartAttachment = 0;
	C_BaseEntity *m_pEndEnt = nullptr;
	int m_nEndAttachment = 0;
	Vector m_vecStart{0.0f, 0.0f, 0.0f};
	Vector m_vecEnd{0.0f, 0.0f, 0.0f};
	int m_nModelIndex = -1;
	const char *m_pszModelName = nullptr;
	int m_nHaloIndex = -1;
	const char *m_pszHaloName = nullptr;
	float m_flHaloScale = 0.0f;
	float m_flLife = 0.0f;
	float m_flWidth = 0.0f;
	float m_flEndWidth = 0.0f;
	float m_flFadeLength = 0.0f;
	float m_flAmplitude = 0.0f;
	float m_flBrightness = 0.0f;
	float m_flSpeed = 0.0f;
	int m_nStartFrame = 0;
	float m_flFrameRate = 0.0f;
	float m_flRed = 0.0f;
	float m_flGreen = 0.0f;
	float m_flBlue = 0.0f;
	bool m_bRenderable = true;
	int m_nSegments = -1;
	int m_nFlags = 0;
	Vector m_vecCenter{0.0f, 0.0f, 0.0f};
	float m_flStartRadius = 0.0f;
	float m_flEndRadius = 0.0f;
};

class IViewRenderBeams
{
public:
	virtual void StartUp() = 0;
	virtual void ShutDown() = 0;
	virtual void RemoveAllBeams() = 0;
	virtual void AdvanceBeams() = 0;
	virtual void DrawBeam(Beam_t *beam) = 0;
	virtual void DrawBeamEntity(C_Beam *beam) = 0;
	virtual void ReleaseEntityBeams(C_BaseEntity *entity) = 0;
	// Packed entities: the entity index in the low 12 bits, the attachment
	// in the next 4.
	virtual Beam_t *MakeEntityBeam(int startEnt, int endEnt, int modelIndex, int haloIndex, float haloScale,
		float life, float width, float endWidth, float fadeLength, float amplitude, float brightness, float speed,
		int startFrame, float frameRate, float r, float g, float b, int type = -1) = 0;
	virtual Beam_t *MakeEntityBeam(BeamCreateParams &params) = 0;
	virtual Beam_t *MakeEntityPointBeam(int startEnt, const Vector *start, int endEnt, const Vector *end,
		int modelIndex, int haloIndex, float haloScale, float life, float width, float endWidth, float fadeLength,
		float amplitude, float brightness, float speed, int startFrame, float frameRate, float r, float g,
		float b) = 0;
	virtual Beam_t *MakeEntityPointBeam(BeamCreateParams &params) = 0;
	virtual Beam_t *MakePointBeam(const Vector &start, const Vector &end, int modelIndex, int haloIndex,
		float haloScale, float life, float width, float endWidth, float fadeLength, float amplitude,
		float brightness, float speed, int startFrame, float frameRate, float r, float g, float b) = 0;
	virtual Beam_t *MakePointBeam(BeamCreateParams &params) = 0;
	virtual Beam_t *MakeEntityRing(int startEnt, int endEnt, int modelIndex, int haloIndex, float haloScale,
		float life, float width, float endWidth, float fadeLength, float amplitude, float brightness, float speed,
		int startFrame, float frameRate, float r, float g, float b, int flags) = 0;
	virtual Beam_t *MakeEntityRing(BeamCreateParams &params) = 0;
	virtual Beam_t *MakePointRing(const Vector &center, float startRadius, float endRadius, int modelIndex,
		int haloIndex, float haloScale, float life, float width, float endWidth, float fadeLength, float amplitude,
		float brightness, float speed, int startFrame, float frameRate, float r, float g, float b, int flags) = 0;
	virtual Beam_t *MakePointRing(BeamCreateParams &params) = 0;
	virtual Beam_t *MakeCircleBeam(int type, const Vector &start, const Vector &end, int modelIndex, int haloIndex,
		float haloScale, float life, float width, float endWidth, float fadeLength, float amplitude,
		float brightness, float speed, int startFrame, float frameRate, float r, float g, float b) = 0;
	virtual Beam_t *MakeCircleBeam(BeamCreateParams &params) = 0;
	virtual Beam_t *MakeFollowBeam(int startEnt, int modelIndex, int haloIndex, float haloScale, float life,
		float width, float endWidth, float fadeLength, float r, float g, float b, float brightness) = 0;
	virtual Beam_t *MakeFollowBeam(BeamCreateParams &params) = 0;
	// Releases a beam: on the active list it is unlinked first.
	virtual void ReleaseBeam(Beam_t *beam) = 0;
	virtual void RefreshBeamFromParams(Beam_t *beam, BeamCreateParams &params) = 0;

protected:
	~IViewRenderBeams() = default;
};

class CViewRenderBeams final : public IViewRenderBeams
{
public:
	CViewRenderBeams() = default;
	~CViewRenderBeams();
	CViewRenderBeams(const CViewRenderBeams &) = delete;
	CViewRenderBeams &operator=(const CViewRenderBeams &) = delete;

	void StartUp() override;
	void ShutDown() override;
	void RemoveAllBeams() override;
	void AdvanceBeams() override;
	void DrawBeam(Beam_t *beam) override;
	void DrawBeamEntity(C_Beam *beam) override;
	void ReleaseEntityBeams(C_BaseEntity *entity) override;
	Beam_t *MakeEntityBeam(int startEnt, int endEnt, int modelIndex, int haloIndex, float haloScale, float life,
		float width, float endWidth, float fadeLength, float amplitude, float brightness, float speed,
		int startFrame, float frameRate, float r, float g, float b, int type = -1) override;
	Beam_t *MakeEntityBeam(BeamCreateParams &params) override;
	Beam_t *MakeEntityPointBeam(int startEnt, const Vector *start, int endEnt, const Vector *end, int modelIndex,
		int haloIndex, float haloScale, float life, float width, float endWidth, float fadeLength, float amplitude,
		float brightness, float speed, int startFrame, float frameRate, float r, float g, float b) override;
	Beam_t *MakeEntityPointBeam(BeamCreateParams &params) override;
	Beam_t *MakePointBeam(const Vector &start, const Vector &end, int modelIndex, int haloIndex, float haloScale,
		float life, float width, float endWidth, float fadeLength, float amplitude, float brightness, float speed,
		int startFrame, float frameRate, float r, float g, float b) override;
	Beam_t *MakePointBeam(BeamCreateParams &params) override;
	Beam_t *MakeEntityRing(int startEnt, int endEnt, int modelIndex, int haloIndex, float haloScale, float life,
		float width, float endWidth, float fadeLength, float amplitude, float brightness, float speed,
		int startFrame, float frameRate, float r, float g, float b, int flags) override;
	Beam_t *MakeEntityRing(BeamCreateParams &params) override;
	Beam_t *MakePointRing(const Vector &center, float startRadius, float endRadius, int modelIndex, int haloIndex,
		float haloScale, float life, float width, float endWidth, float fadeLength, float amplitude,
		float brightness, float speed, int startFrame, float frameRate, float r, float g, float b,
		int flags) override;
	Beam_t *MakePointRing(BeamCreateParams &params) override;
	Beam_t *MakeCircleBeam(int type, const Vector &start, const Vector &end, int modelIndex, int haloIndex,
		float haloScale, float life, float width, float endWidth, float fadeLength, float amplitude,
		float brightness, float speed, int startFrame, float frameRate, float r, float g, float b) override;
	Beam_t *MakeCircleBeam(BeamCreateParams &params) override;
	Beam_t *MakeFollowBeam(int startEnt, int modelIndex, int haloIndex, float haloScale, float life, float width,
		float endWidth, float fadeLength, float r, float g, float b, float brightness) override;
	Beam_t *MakeFollowBeam(BeamCreateParams &params) override;
	void ReleaseBeam(Beam_t *beam) override;
	void RefreshBeamFromParams(Beam_t *beam, BeamCreateParams &params) override;

	// Building blocks, also used by the beam entity's drawing.
	void InitBeamFromParams(Beam_t *beam, BeamCreateParams &params);
	void AdvanceBeam(Beam_t *beam, float frameTime);
	Beam_t *MakeBeamFromParams(BeamCreateParams &params);

	// For tests and the benchmark: the lists and the pool.
	Beam_t *ActiveBeams() const { return m_pActiveBeams; }
	int ActiveBeamCount() const;
	int SpareBeamCount() const { return m_nNumFreeBeams; }
	int TrailPointPoolSize() const { return m_nNumParticles; }
	int FreeTrailPointCount() const;

private:
	Beam_t *ObtainBeam(bool renderable);
	// Takes a beam off the active list; false when it is not there.
	bool UnlinkActiveBeam(Beam_t *beam);
	// Returns the trail's points that expired before now to the pool and
	// keeps the others; every point when `all`.
	void ReturnTrailPoints(Beam_t *beam, bool all);
	bool RefreshBeamEndpoints(Beam_t *beam);
	bool BeamPassesCull(const Vector &start, const Vector &end, bool visibleSetOnly);
	void SetBeamAttributes(Beam_t *beam, const BeamCreateParams &params, bool mayBeForever);
	void DeleteAllRecords(bool leaveLeafSystem);
	// Every pool point on the free list, in array order.
	void ChainTrailPool();
	// 24.118's drawing steps (beamdraw.cpp).
	void DrawHaloBeam(Beam_t *beam, float frame, int renderMode, const Vector &colour, const Vector &baseColour,
		const EngineModel *sprite, const EngineModel *haloSprite, float hdrColourScale);
	void DrawLaserBeam(Beam_t *beam, float frame, int renderMode, const Vector &colour, const EngineModel *sprite,
		const EngineModel *haloSprite);
	void DrawFollowTrail(const EngineModel *sprite, Beam_t *beam, float frame, int renderMode, float frameTime,
		const Vector &colour);
	void DrawTeslaBeam(Beam_t *beam, float frame, int renderMode, const Vector &colour, const EngineModel *sprite);

	Beam_t *m_pActiveBeams = nullptr;
	Beam_t *m_pFreeBeams = nullptr;
	int m_nNumFreeBeams = 0;
	BeamTrailPoint *m_pBeamTrails = nullptr;
	BeamTrailPoint *m_pActiveTrails = nullptr; // head of the free points
	int m_nNumParticles = 0;
};

// The client's one manager (a CViewRenderBeams).
extern IViewRenderBeams *g_pViewRenderBeams;
// The manager's random stream (noise and phase steps).
extern CUniformRandomStream g_BeamRandomStream;

// An endpoint of a beam attached to an entity: a hit box's point nearest the
// view, an attachment's origin, or the entity's centre (players) or draw
// origin. False only without an entity.
bool FindBeamEndpoint(C_BaseEntity *entity, int attachmentIndex, bool useHitboxes, Vector &out);
// The halo visibility proxy of a beam entity: halo scale / end width *
// width + 1, within 1..8; 8 for an end width of 0.
float BeamEntityHaloProxySize(float haloScale, float width, float endWidth);
// Half a sine wave over `divisions` segments (both ends 0 ... values 0..127).
void FillSineNoise(float *noise, int divisions);
// Midpoint displacement over `divisions` segments from the beam's stream,
// both ends 0.
void FillFractalNoise(float *noise, int divisions, float scale);
