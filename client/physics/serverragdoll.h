// Ragdolls the server simulates ("CRagdollProp", "CRagdollPropAttached"):
// up to 24 element positions and angles arrive with each update and are
// interpolated; the elements' bones are built from them and the model's
// other bones from its pose. The attached form keeps the ragdoll pinned to a
// bone of its move parent and, once detached, slides back to its own pose
// over 0.2 s.
//
// Received indices are outside input: an attached element or parent bone
// out of range leaves the attachment out (the ragdoll keeps its own pose).
#pragma once

#include "client/animation/baseanimating.h"
#include "client/core/entity/interpolatedvar.h"
#include "game_shared/physics/ragdoll.h"

class C_ServerRagdoll : public C_BaseAnimating
{
	typedef C_BaseAnimating BaseClass;

public:
	C_ServerRagdoll();

	const char *GetDeclaredClassName() override { return "C_ServerRagdoll"; }
	const char *GetNetworkClassName() override { return "C_ServerRagdoll"; }
	CClientClassRecord *GetNetworkClass() override;
	static ReceivePropTable *GetReceiveTable();

	// Both histories take a sample at the current time.
	void PostDataUpdate(int updateType) override;
	// Once a model is known: the element count and each element's bone from
	// its collision data; without it "*** ERROR: C_ServerRagdoll::InitModel:
	// %s missing vcollide data ***\n" and no element.
	void OnModelChanged() override;
	// The blend weight moves towards m_flBlendWeight by frame time x 5.
	void UpdateFrameEffects() override;
	void BuildTransformations(StudioModelHeader *model, Vector *positions, Quaternion *rotations,
		const Matrix3x4 &parentTransform, int mask, BoneVisitedSet &computed) override;
	// The overlay sequence (a valid one) mixed into the pose at the entity's
	// cycle with the current blend weight.
	void AccumulateLayers(StudioModelHeader *model, Vector *positions, Quaternion *rotations,
		const float *poseParameters, float time, int mask) override;
	// A ragdoll's face shows nothing.
	void BuildFlexWeights(int flexCount, float *weights) override;
	// The collision box in the entity's space (a world-aligned box brought
	// into it through the entity's transform).
	void GetDrawBounds(Vector &mins, Vector &maxs) override;
	// As it goes, the entity m_hUnragdoll names (of the same model) takes
	// this ragdoll's pose to blend out of.
	void PrepareForRemoval() override;

	int ElementCount() const { return m_elementCount; }
	int ElementBone(int element) const { return m_boneIndex[element]; }
	float CurrentBlendWeight() const { return m_flCurrentBlendWeight; }

	Vector m_ragPos[RAGDOLL_MAX_ELEMENTS];
	QAngle m_ragAngles[RAGDOLL_MAX_ELEMENTS];
	CInterpolatedVarArray<Vector, RAGDOLL_MAX_ELEMENTS> m_iv_ragPos{"C_ServerRagdoll::m_iv_ragPos"};
	CInterpolatedVarArray<QAngle, RAGDOLL_MAX_ELEMENTS> m_iv_ragAngles{"C_ServerRagdoll::m_iv_ragAngles"};
	int m_elementCount = 0;
	int m_boneIndex[RAGDOLL_MAX_ELEMENTS];
	CBaseHandle m_hUnragdoll;
	float m_flBlendWeight = 0.0f;
	float m_flCurrentBlendWeight = 0.0f;
	int m_nOverlaySequence = -1;

protected:
	bool OverlayIsValid(StudioModelHeader *model) const;
	// The element bones of the mask from the received placements, the rest
	// from the pose; marks the simulated bones.
	void BuildRagdollBones(StudioModelHeader *model, Vector *positions, Quaternion *rotations,
		const Matrix3x4 &parentTransform, int mask, BoneVisitedSet &computed);
};

class C_ServerRagdollAttached : public C_ServerRagdoll
{
	typedef C_ServerRagdoll BaseClass;

public:
	const char *GetDeclaredClassName() override { return "C_ServerRagdollAttached"; }
	const char *GetNetworkClassName() override { return "C_ServerRagdollAttached"; }
	CClientClassRecord *GetNetworkClass() override;
	static ReceivePropTable *GetReceiveTable();

	// A change from attached to detached starts the slide back.
	void OnDataChanged(int updateType) override;
	// Pinned to the parent's bone, then every bone shifted by what is left
	// of the offset.
	void BuildTransformations(StudioModelHeader *model, Vector *positions, Quaternion *rotations,
		const Matrix3x4 &parentTransform, int mask, BoneVisitedSet &computed) override;

	// Whether the received indices name an element of this ragdoll and a
	// bone of the parent's model.
	bool AttachmentInRange(C_BaseAnimating *parent) const;

	Vector m_attachmentPointBoneSpace{0.0f, 0.0f, 0.0f};
	Vector m_vecOffset{0.0f, 0.0f, 0.0f};
	Vector m_attachmentPointRagdollSpace{0.0f, 0.0f, 0.0f};
	int m_ragdollAttachedObjectIndex = 0;
	int m_boneIndexAttached = 0;
	float m_parentTime = 0.0f;
	bool m_bHasParent = false;
};
