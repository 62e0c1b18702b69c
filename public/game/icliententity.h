// The engine's view of a client entity: the unknown (the entity as the lists
// hold it) and its networkable, renderable and thinkable faces. The client's
// C_BaseEntity implements them all; the engine and the client entity list
// call them by slot.
#pragma once

#include "engine/ivmodelrender.h"
#include "game/ihandleentity.h"
#include "tier1/matrix3x4.h"

class ICollideable;
class IClientNetworkable;
class IClientRenderable;
class IClientEntity;
class IClientThinkable;
class C_BaseEntity;
class CMouthInfo;
class CClientClassRecord;
class CBitReader;
struct EngineModel;
struct Vector;
struct QAngle;

// Update types of a network update: the entity was created by it, or its
// data changed.
enum DataUpdateType
{
	DATA_UPDATE_CREATED = 0,
	DATA_UPDATE_DATATABLE_CHANGED = 1,
};

// Transmit states the engine reports: the server started or stopped sending
// the entity.
enum TransmitStateChange
{
	SHOULDTRANSMIT_START = 0,
	SHOULDTRANSMIT_END = 1,
};

// Told when a renderable leaves the potentially visible set.
class IVisibilityNotifier
{
public:
	virtual void VisibilityChanged(bool inVisibleSet) = 0;

protected:
	~IVisibilityNotifier() = default;
};

class IClientUnknown : public IHandleEntity
{
public:
	// The entity's faces; each may be null.
	virtual ICollideable *GetCollisionObject() = 0;
	virtual IClientNetworkable *GetNetworkObject() = 0;
	virtual IClientRenderable *GetRenderObject() = 0;
	virtual IClientEntity *GetClientEntityObject() = 0;
	virtual C_BaseEntity *GetEntityObject() = 0;
	virtual IClientThinkable *GetThinkObject() = 0;
};

class IClientNetworkable
{
public:
	virtual IClientUnknown *GetUnknownObject() = 0;
	// Destroys the entity.
	virtual void ReleaseObject() = 0;
	// The class's network class record.
	virtual CClientClassRecord *GetNetworkClass() = 0;
	virtual void NotifyTransmitState(int state) = 0;
	virtual void BeforeDataChange(int updateType) = 0;
	// Once per frame, after all of the frame's updates.
	virtual void OnDataChanged(int updateType) = 0;
	// Around the decoding of one update's properties.
	virtual void BeforeDataUpdate(int updateType) = 0;
	virtual void PostDataUpdate(int updateType) = 0;
	// Whether the server has stopped sending the entity.
	virtual bool IsDormantNow() = 0;
	virtual int GetEntityIndex() const = 0;
	virtual void ReceiveEntityMessage(int classID, CBitReader &message) = 0;
	// The object the receive tables' offsets apply to.
	virtual void *GetNetworkDataBase() = 0;

protected:
	~IClientNetworkable() = default;
};

// A renderable: what the leaf system, the shadow manager and the model
// renderer ask of anything they draw. Slots in this order.
typedef unsigned short ClientRenderHandle_t; // the leaf system's handle, 0xFFFF for none
typedef unsigned short ClientShadowHandle_t; // the shadow manager's handle, 0xFFFF for none

class IClientRenderable
{
public:
	virtual IClientUnknown *GetUnknownObject() = 0;
	// Where and how the renderable is drawn (world space).
	virtual const Vector &GetDrawOrigin() = 0;
	virtual const QAngle &GetDrawAngles() = 0;
	virtual bool WantsToBeDrawn() = 0;
	virtual bool IsTranslucentModel() = 0;
	// Whether drawing reads the frame-buffer texture.
	virtual bool ReadsFrameBuffer() = 0;
	virtual ClientShadowHandle_t GetShadowHandleValue() const = 0;
	// The leaf system writes the handle it gives through this reference.
	virtual ClientRenderHandle_t &GetRenderHandleRef() = 0;
	virtual const EngineModel *GetModelPointer() const = 0;
	// Draws with the given flags; answers 1 when something was drawn.
	virtual int DrawModelNow(int flags) = 0;
	virtual int GetBodyGroupValue() = 0;
	// This frame's blend (0-255), kept for GetBlendAmount.
	virtual void ComputeBlendAmount() = 0;
	virtual int GetBlendAmount() const = 0;
	// Red, green and blue, each 0..1, into three floats.
	virtual void GetColourModulation(float *colour) = 0;
	virtual bool PassesLodTest() = 0;
	// Bone-to-world matrices for the bones of the mask at the time, at most
	// maxBones of them.
	virtual bool BuildBoneTransforms(Matrix3x4 *boneToWorld, int maxBones, int boneMask, float currentTime) = 0;
	virtual void BuildFlexWeights(int flexCount, float *weights) = 0;
	virtual void RunAnimationEvents() = 0;
	// The notifier to tell when the renderable leaves the visible set, or null.
	virtual IVisibilityNotifier *GetVisibilityNotifier() = 0;
	// Render bounds in the render frame, and in world space.
	virtual void GetDrawBounds(Vector &mins, Vector &maxs) = 0;
	virtual void GetDrawBoundsWorld(Vector &mins, Vector &maxs) = 0;
	// The bounds a shadow of that kind is cast from.
	virtual void GetShadowDrawBounds(Vector &mins, Vector &maxs, int shadowKind) = 0;
	// Flag 0x1 asks for the flashlight, none for shadows.
	virtual bool AcceptsProjectedTextures(int flags) = 0;
	// A shadow length and direction of the renderable's own; false for the
	// shadow manager's defaults.
	virtual bool GetShadowDistance(float *distance, int shadowKind) = 0;
	virtual bool GetShadowDirection(Vector *direction, int shadowKind) = 0;
	virtual bool IsShadowStale() = 0;
	virtual void SetShadowStale(bool stale) = 0;
	// The shadow hierarchy (the move hierarchy's renderables), null at ends.
	virtual IClientRenderable *GetShadowParentRenderable() = 0;
	virtual IClientRenderable *GetFirstShadowChild() = 0;
	virtual IClientRenderable *GetNextShadowSibling() = 0;
	// 0 none, 1 simple, 2 rendered to texture, 3 dynamic texture.
	virtual int GetShadowKind() = 0;
	// The model renderer's instance: made once when missing.
	virtual ModelInstanceHandle_t CreateModelInstanceHandle() = 0;
	virtual ModelInstanceHandle_t GetModelInstanceHandle() const = 0;
	virtual const Matrix3x4 &GetRenderToWorldMatrix() = 0;
	// Attachments: the number of a named one (below 1 for none) and the
	// world placement of a numbered one.
	virtual int FindAttachment(const char *name) = 0;
	virtual bool GetAttachmentMatrix(int number, Matrix3x4 &matrix) = 0;
	virtual bool GetAttachmentPlacement(int number, Vector &origin, QAngle &angles) = 0;
	// Four floats (normal, distance) of the user clip plane, or null.
	virtual float *GetClipPlane() = 0;
	virtual int GetSkinIndex() = 0;

protected:
	~IClientRenderable() = default;
};

class IClientThinkable
{
public:
	virtual IClientUnknown *GetUnknownObject() = 0;
	virtual void RunClientThink() = 0;
	// The entity's entry in the client think list, 0xFFFF for none.
	virtual int GetThinkListHandle() = 0;
	virtual void SetThinkListHandle(int handle) = 0;
	// Destroys the entity.
	virtual void ReleaseObject() = 0;

protected:
	~IClientThinkable() = default;
};

// All faces in one: what the engine's entity list hands out.
class IClientEntity : public IClientUnknown, public IClientRenderable, public IClientNetworkable,
					  public IClientThinkable
{
public:
	IClientUnknown *GetUnknownObject() override { return this; }
	// World-space origin and angles, recomputed when out of date.
	virtual const Vector &GetAbsoluteOrigin() = 0;
	virtual const QAngle &GetAbsoluteAngles() = 0;
	// The entity's mouth, which the engine's sound system feeds with the
	// voices it speaks; null for an entity without one.
	virtual CMouthInfo *GetMouthInfo() = 0;
};
