// A client renderable that is not an entity (a beam, a particle effect's
// binding, an envelope effect): it holds its leaf-system render handle
// (0xFFFF for none) and answers every renderable and unknown operation that
// such an object does not draw with: no model, no shadow, no attachments,
// body and skin 0, blend 255, colour modulation (1, 1, 1), level-of-detail
// and bone set-up passed, world and shadow bounds from the draw bounds moved
// to the draw origin. A derived class supplies its draw origin, angles,
// bounds, render-to-world matrix and drawing.
#pragma once

#include "engine/basehandle.h"
#include "game/icliententity.h"
#include "tier1/vector.h"

class CDefaultClientRenderable : public IClientUnknown, public IClientRenderable
{
public:
	CDefaultClientRenderable() = default;
	~CDefaultClientRenderable() override = default;

	// IHandleEntity: such an object is in no entity list.
	void SetEntityHandle(const CBaseHandle &) override {}
	const CBaseHandle &GetEntityHandle() const override
	{
		static const CBaseHandle s_None;
		return s_None;
	}

	// IClientUnknown: only the renderable face.
	ICollideable *GetCollisionObject() override { return nullptr; }
	IClientNetworkable *GetNetworkObject() override { return nullptr; }
	IClientRenderable *GetRenderObject() override { return this; }
	IClientEntity *GetClientEntityObject() override { return nullptr; }
	C_BaseEntity *GetEntityObject() override { return nullptr; }
	IClientThinkable *GetThinkObject() override { return nullptr; }

	// IClientRenderable.
	IClientUnknown *GetUnknownObject() override { return this; }
	bool ReadsFrameBuffer() override { return false; }
	ClientShadowHandle_t GetShadowHandleValue() const override { return 0xFFFF; }
	ClientRenderHandle_t &GetRenderHandleRef() override { return m_hRenderHandle; }
	const EngineModel *GetModelPointer() const override { return nullptr; }
	int GetBodyGroupValue() override { return 0; }
	void ComputeBlendAmount() override {}
	int GetBlendAmount() const override { return 255; }
	void GetColourModulation(float *colour) override { colour[0] = colour[1] = colour[2] = 1.0f; }
	bool PassesLodTest() override { return true; }
	bool BuildBoneTransforms(Matrix3x4 *, int, int, float) override { return true; }
	void BuildFlexWeights(int, float *) override {}
	void RunAnimationEvents() override {}
	IVisibilityNotifier *GetVisibilityNotifier() override { return nullptr; }
	void GetDrawBoundsWorld(Vector &mins, Vector &maxs) override
	{
		GetDrawBounds(mins, maxs);
		const Vector &origin = GetDrawOrigin();
		mins += origin;
		maxs += origin;
	}
	void GetShadowDrawBounds(Vector &mins, Vector &maxs, int) override { GetDrawBounds(mins, maxs); }
	bool AcceptsProjectedTextures(int) override { return false; }
	bool GetShadowDistance(float *, int) override { return false; }
	bool GetShadowDirection(Vector *, int) override { return false; }
	bool IsShadowStale() override { return false; }
	void SetShadowStale(bool) override {}
	IClientRenderable *GetShadowParentRenderable() override { return nullptr; }
	IClientRenderable *GetFirstShadowChild() override { return nullptr; }
	IClientRenderable *GetNextShadowSibling() override { return nullptr; }
	int GetShadowKind() override { return 0; }
	ModelInstanceHandle_t CreateModelInstanceHandle() override { return GetModelInstanceHandle(); }
	ModelInstanceHandle_t GetModelInstanceHandle() const override { return static_cast<ModelInstanceHandle_t>(-1); }
	int FindAttachment(const char *) override { return -1; }
	bool GetAttachmentMatrix(int, Matrix3x4 &) override { return false; }
	bool GetAttachmentPlacement(int, Vector &, QAngle &) override { return false; }
	float *GetClipPlane() override { return nullptr; }
	int GetSkinIndex() override { return 0; }

protected:
	ClientRenderHandle_t m_hRenderHandle = 0xFFFF;
};
