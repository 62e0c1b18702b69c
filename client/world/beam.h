// The networked beam entity, C_Beam, in its least form: the received fields
// the beam manager draws it from and its start and end positions, set by
// whoever places it. Its receive table and its own model drawing (which
// calls CViewRenderBeams::DrawBeamEntity) come with the beam entity itself.
#pragma once

#include "client/core/entity/baseentity.h"
#include "client/view/pixelvisibility.h"

class C_Beam : public C_BaseEntity
{
public:
	static constexpr int kMaxAttachments = 10;

	int GetType() const { return m_nBeamType; }
	int GetFlags() const { return m_nBeamFlags; }
	float GetWidth() const { return m_fWidth; }
	float GetEndWidth() const { return m_fEndWidth; }
	float GetFadeLength() const { return m_fFadeLength; }
	float GetNoise() const { return m_fAmplitude; }
	float GetScrollRate() const { return m_fSpeed; }
	float GetHDRColorScale() const { return m_flHDRColorScale; }
	const Vector &GetAbsStartPos() const { return m_vecStartPos; }
	const Vector &GetAbsEndPos() const { return m_vecEndPos; }
	PixelVisHandle *GetHaloQuery() { return &m_queryHandleHalo; }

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
	Vector m_vecStartPos{0.0f, 0.0f, 0.0f};
	Vector m_vecEndPos{0.0f, 0.0f, 0.0f};
	PixelVisHandle m_queryHandleHalo = 0;
};
