// The networked beam entity, C_Beam ("CBeam", table "DT_Beam"; "beam" in the
// class map). The server places and animates the beam; the client keeps its
// received endpoints, attached entities, widths, noise, frames and colour,
// keeps a box around it for visibility and, when the view draws it, hands
// the whole entity to the beam manager (CViewRenderBeams::DrawBeamEntity),
// which draws it with the beam routines. C_Beam writes no vertices itself.
//
// Kinds (m_nBeamType): 0 and 3 two fixed points (start the origin, end
// m_vecEndPos); 1 point to entity, 2 entity to entity, 4 spline through the
// attached entities, 5 laser: their ends follow the first and last attached
// entities, falling back to the origin and m_vecEndPos when those are gone.
// Received counts and attachment numbers are only read within the ten slots.
#pragma once

#include "client/core/entity/baseentity.h"
#include "client/view/pixelvisibility.h"

class C_Beam : public C_BaseEntity
{
public:
	typedef C_BaseEntity BaseClass;
	DECLARE_PREDICTION_DESC()

	static constexpr int kMaxAttachments = 10;

	C_Beam();

	const char *GetDeclaredClassName() override { return "CBeam"; }
	int NetworkClassDeclared() override { return 0; }
	const char *GetNetworkClassName() override { return "C_Beam"; }
	CClientClassRecord *GetNetworkClass() override;
	static ReceivePropTable *GetReceiveTable();

	// Not moving, not solid, additive glow (render mode 2), no shadows.
	void SpawnEntity() override;
	// An existing owner becomes the start entity.
	void PrecacheAssets() override;
	// While drawn with an attached start or end, the box follows them.
	void UpdateFrameEffects() override;
	bool IsTranslucentModel() override { return true; }
	bool AcceptsProjectedTextures(int) override { return false; }
	// Not drawn in thermal or motion vision, before it can interpolate, once
	// marked for removal, or (attached to a view model) while the view model
	// is hidden.
	int DrawModelNow(int flags) override;
	// Re-attaches ends on the local player's carried weapon to its view
	// model, then the box; the base's work is already done by PostDataUpdate.
	void OnDataChanged(int updateType) override;
	// The midpoint of the start and end points.
	const Vector &GetWorldCentre() override;
	// The base's hand-over; a beam replacing a beam that carries engine flag
	// 0x1 takes the flag and answers false.
	bool OnPredictedEntityRemove(bool removing, C_BaseEntity *predicted) override;

	// Sets a sprite model by name, reporting "Setting CBeam to non-sprite
	// model %s\n" for another kind (it is set all the same).
	virtual void SetBeamModel(const char *name);
	virtual int SpareBeamQuery() { return 0; }
	virtual const char *GetImpactDecalName() { return "BigShot"; }

	int GetBeamType() const { return m_nBeamType; }
	int GetBeamFlags() const { return m_nBeamFlags; }
	const Vector &ComputeStartPoint();
	const Vector &ComputeEndPoint();
	// The box around the beam relative to the origin.
	void ComputeBeamBounds(Vector &mins, Vector &maxs);
	void RelinkBounds();
	void AttachStartEntity(C_BaseEntity *entity);

	// The attached entity of slot i, null for none or a slot out of range.
	C_BaseEntity *AttachedEntity(int slot) const;
	PixelVisHandle *GetHaloQuery() { return &m_queryHandleHalo; }

	// The last centre asked for.
	Vector m_vecCentre{0.0f, 0.0f, 0.0f};
	int m_nBeamType = 0;
	int m_nBeamFlags = 0;
	int m_nNumBeamEnts = 0;
	CBaseHandle m_hAttachEntity[kMaxAttachments];
	int m_nAttachIndex[kMaxAttachments] = {};
	int m_nHaloIndex = 0;
	float m_fHaloScale = 0.0f;
	float m_fWidth = 0.0f;
	float m_fEndWidth = 0.0f;
	float m_fFadeLength = 0.0f;
	float m_fAmplitude = 0.0f;
	float m_fStartFrame = 0.0f;
	float m_fSpeed = 0.0f;
	float m_flFrameRate = 0.0f;
	float m_flHDRColorScale = 1.0f;
	float m_flFrame = 0.0f;
	Vector m_vecEndPos{0.0f, 0.0f, 0.0f};
	PixelVisHandle m_queryHandleHalo = 0;

private:
	// The used slots, held to 1..10 (a count of 0 or less uses slot 0).
	int LastSlot() const;
	Vector m_vecComputedStart{0.0f, 0.0f, 0.0f};
	Vector m_vecComputedEnd{0.0f, 0.0f, 0.0f};
};
