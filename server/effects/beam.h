// "beam" (CBeam): a networked beam of sprite segments that the client draws
// between two points, a point and an entity, two entities, or along a spline
// through up to ten entities. Other entities make one (BeamCreate) and shape
// it; the server keeps the bounds around both ends, sends the beam with the
// entities it runs between (never while it is hidden), and can hurt what a
// trace along it hits: the damage grows with the time since the last call.
//
// "info_target" is a plain point entity, found by name (a beam end, a
// speaker).
//
// Network table "DT_Beam" (no base table): m_nBeamType (3 bits),
// m_nBeamFlags (16), m_nNumBeamEnts (5), m_hAttachEntity (10 handles),
// m_nAttachIndex (10 x 5 bits), m_nHaloIndex (16), m_fHaloScale (raw),
// m_fWidth and m_fEndWidth (10 bits, 0..102.3 rounded up), m_fFadeLength
// (raw), m_fAmplitude (8 bits, 0..64 rounded down), m_fStartFrame (8 bits,
// 0..256 rounded down), m_fSpeed (raw), m_nRenderFX, m_nRenderMode (8 bits),
// m_flFrameRate (10 bits, -25..25 rounded up), m_flHDRColorScale (raw),
// m_flFrame (20 bits, 0..256 rounded down), m_clrRender (32 bits),
// m_vecEndPos (coordinates), m_nModelIndex (11 bits signed), m_vecOrigin
// (19 bits, -16384..16384), moveparent (handle), and "beampredictable_id"
// ("DT_BeamPredictableId": m_PredictableID, m_bIsPlayerSimulated), sent only
// to the player who owns a predicted beam.
#pragma once

#include "game_shared/entity/beam_shared.h"
#include "server/core/entity/baseentity.h"

struct CTraceResult;

// The widest a beam is drawn.
#define MAX_BEAM_WIDTH 102.3f

// Beam types.
#define BEAM_POINTS 0
#define BEAM_ENTPOINT 1
#define BEAM_ENTS 2
#define BEAM_HOSE 3
#define BEAM_SPLINE 4
#define BEAM_LASER 5

// Spawn flags.
#define SF_BEAM_SPARKSTART 0x0010
#define SF_BEAM_SPARKEND 0x0020
#define SF_BEAM_DECALS 0x0040
#define SF_BEAM_TEMPORARY 0x8000

class CBeam : public CBaseEntity
{
public:
	typedef CBaseEntity BaseClass;
	DECLARE_DATADESC();

	CBeam();

	const char *GetDeclaredClassName() override { return "CBeam"; }
	CServerClassRecord *GetNetworkClass() override;
	const char *GetNetworkClassName() override { return "CBeam"; }
	int DecideTransmit(const CCheckTransmitInfo *info) override;
	int RecomputeTransmitState() override;
	void MarkForTransmit(CCheckTransmitInfo *info, bool always) override;
	void SpawnEntity() override;
	// Links the start and end entities again (after a restore).
	void PrecacheAssets() override;
	void AssignModel(const char *modelPath) override;
	int GetCapabilityFlags() override;
	int DrawDebugText() override;
	Vector GetWorldCentre() override;
	virtual const char *GetDecalName() { return "BigShot"; }

	// A beam of the sprite and width, made through the factory; none (with
	// a warning) when "beam" makes another class.
	static CBeam *BeamCreate(const char *spriteName, float width);
	void BeamInit(const char *spriteName, float width);

	void PointsInit(const Vector &start, const Vector &end);
	void HoseInit(const Vector &start, const Vector &end);
	void PointEntInit(const Vector &start, CBaseEntity *endEntity);
	void EntsInit(CBaseEntity *startEntity, CBaseEntity *endEntity);
	void LaserInit(CBaseEntity *startEntity, CBaseEntity *endEntity);
	// More than MAX_BEAM_ENTS entities: an error message, and the first ten
	// are taken.
	void SplineInit(int count, CBaseEntity **entities, int *attachments);

	void SetStartEntity(CBaseEntity *entity);
	void SetEndEntity(CBaseEntity *entity);
	void SetStartPos(const Vector &position);
	void SetEndPos(const Vector &position);
	Vector GetStartPos();
	Vector GetEndPos();
	CBaseEntity *GetStartEntityPtr() const { return m_hAttachEntity[0].Get(); }
	CBaseEntity *GetEndEntityPtr() const { return m_hEndEntity.Get(); }

	void SetWidth(float width);
	void StoreEndWidth(float width);
	void SetFadeLength(float length);
	void SetHaloTexture(int index);
	void SetHaloScale(int scale);
	void SetNoise(float amplitude);
	void SetStartFrame(float frame);
	void SetScrollRate(int speed);
	void SetFrameRate(float rate);
	void SetBrightness(int brightness);
	void SetColor(int r, int g, int b);
	void SetType(int type);
	void SetFlags(int flags);
	void AddFlags(int flags);
	void SetStartAttachment(int attachment);
	void SetEndAttachment(int attachment);
	void SetFrame(float frame);

	void TurnOn();
	void TurnOff();

	// The bounds around both ends, relative to the beam's origin.
	void RelinkBeam();
	// Damage along a trace: (now - last fire time) x m_flDamage to what it hit.
	void BeamDamage(CTraceResult *trace);
	// Exactly that damage to what the trace hit.
	void BeamDamageInstant(CTraceResult *trace, float damage);
	void DoSparks(const Vector &start, const Vector &end);
	// One entity of that name, each with equal chance; none without one.
	CBaseEntity *RandomTargetname(const char *name);
	// A point that never moves: no parent, and no model or one of the marker
	// classes.
	static bool IsStaticPointEntity(CBaseEntity *entity);

	void InputWidth(inputdata_t &data);
	void InputNoise(inputdata_t &data);
	void InputColorRedValue(inputdata_t &data);
	void InputColorGreenValue(inputdata_t &data);
	void InputColorBlueValue(inputdata_t &data);

	float m_flFrameRate = 0.0f;
	float m_flHDRColorScale = 1.0f;
	float m_flFireTime = 0.0f;
	float m_flDamage = 0.0f;
	int32 m_nNumBeamEnts = 0;
	int32 m_nHaloIndex = 0;
	int32 m_nBeamType = 0;
	int32 m_nBeamFlags = 0;
	CHandle<CBaseEntity> m_hAttachEntity[MAX_BEAM_ENTS];
	int32 m_nAttachIndex[MAX_BEAM_ENTS] = {};
	float m_fWidth = 0.0f;
	float m_fEndWidth = 0.0f;
	float m_fFadeLength = 0.0f;
	float m_fHaloScale = 0.0f;
	float m_fAmplitude = 0.0f;
	float m_fStartFrame = 0.0f;
	float m_fSpeed = 0.0f;
	float m_flFrame = 0.0f;
	Vector m_vecEndPos;
	CHandle<CBaseEntity> m_hEndEntity;
	int32 m_nDissolveType = -1;

private:
	template <class T>
	void StoreNetworked(T &field, T value)
	{
		if (field == value)
			return;
		NoteNetworkVarChanged(&field);
		field = value;
	}
	void SetAttachEntity(int slot, CBaseEntity *entity);
	// A world point in the move parent's space (unchanged without a parent).
	Vector ParentSpacePoint(const Vector &position);
	// A two-ended shape: each end a point when given, else the entity.
	void InitEnds(int type, const Vector *startPoint, CBaseEntity *startEntity, const Vector *endPoint,
		CBaseEntity *endEntity);
};
