// The client's face for the engine's tools ("VCLIENTTOOLS001"): stable tool
// handles for client entities (issued once, never reused in a run, 0 for
// none), queries and changes of the entities and renderables they name, and
// a recording switch. While recording, the client posts "created" and
// "deleted" messages for its entities to the tools (IClientEngineTools).
// An unknown handle, or one whose entity is gone, answers the neutral value
// given with each operation.
#pragma once

#include "tier0/platform.h"
#include "tier1/color.h"
#include "tier1/vector.h"

class IClientEntity;
class KeyValues;
class IClientRenderable;

#define VCLIENTTOOLS_INTERFACE_VERSION "VCLIENTTOOLS001"

typedef uint32 ToolHandle_t;

class IClientTools
{
public:
	virtual ~IClientTools() = default;
	// The entity's handle, issued on first ask; 0 for null.
	virtual ToolHandle_t HandleForEntity(IClientEntity *entity) = 0;
	virtual bool IsKnownHandle(ToolHandle_t handle) = 0;
	// The handles in the order they were issued.
	virtual int RecordableCount() = 0;
	virtual ToolHandle_t RecordableAt(int index) = 0;
	// The entity after the given one in the entity list (the first for null).
	virtual IClientEntity *NextEntity(IClientEntity *entity) = 0;
	// Allows or forbids drawing the entity (never entity 0).
	virtual void SetEntityDrawing(ToolHandle_t handle, bool allow) = 0;
	// Puts the entity on the recording list or takes it off.
	virtual void SetEntityRecording(ToolHandle_t handle, bool enable) = 0;
	// The handle held by the entity of that index; 0 without one.
	virtual ToolHandle_t HandleForEntityIndex(int index) = 0;
	virtual int ModelNumberOf(ToolHandle_t handle) = 0;
	virtual const char *ModelNameOf(ToolHandle_t handle) = 0;
	virtual const char *ClassnameOf(ToolHandle_t handle) = 0;
	// A renderable's entity as a client-only entity in the leaf system's
	// render group; its removal; a new group; a change report.
	virtual void AddClientRenderable(IClientRenderable *renderable, int renderGroup) = 0;
	virtual void RemoveClientRenderable(IClientRenderable *renderable) = 0;
	virtual void SetRenderGroup(IClientRenderable *renderable, int renderGroup) = 0;
	virtual void MarkRenderableDirty(IClientRenderable *renderable) = 0;
	// Draws a frame of the renderable's sprite model at its origin, a glow
	// (render modes 3 and 9) faded by how much of it the view sees through
	// the pixel-visibility handle; false when nothing was drawn (no sprite,
	// or a glow not seen).
	virtual bool DrawSprite(IClientRenderable *renderable, float scale, float frame, int renderMode, int renderFx,
		const Color &colour, uint32 *pixelVisHandle) = 0;
	// The local player (null without one); its eye position, eye angles and
	// field of view (false, nothing written, without one).
	virtual IClientEntity *LocalPlayer() = 0;
	virtual bool LocalPlayerEyePosition(Vector &origin, QAngle &angles, float &fov) = 0;
	// The shadow manager's shadows: made for an entity handle's value with
	// flags (answering the shadow), removed, updated, marked dirty.
	virtual unsigned short CreateShadow(uint32 entityHandle, int flags) = 0;
	virtual void DestroyShadow(unsigned short shadow) = 0;
	virtual void UpdateShadow(unsigned short shadow, bool force) = 0;
	virtual void MarkShadowDirty(unsigned short shadow) = 0;
	virtual void SetRecordingMode(bool recording) = 0;
	virtual bool IsRecordingMode() = 0;
	// A temp entity made by the temp-entity system from a key-value message.
	virtual void TriggerTempEntity(KeyValues *message) = 0;
	// The index of the weapon that owns the view model at that entity index;
	// -1 when the entity is not a view model or has no weapon.
	virtual int OwningWeaponIndex(int entityIndex) = 0;
	// The entity's index; 0 for null.
	virtual int EntityIndexOf(IClientEntity *entity) = 0;
	// The library-wide flex controller numbering.
	virtual int FindGlobalFlexController(const char *name) = 0;
	virtual const char *GlobalFlexControllerNameOf(int index) = 0;
	// The entity the owner handle names; null for null or a stale handle.
	virtual IClientEntity *OwnerEntityOf(IClientEntity *entity) = 0;
	// Class tests; false for null.
	virtual bool IsPlayer(IClientEntity *entity) = 0;
	virtual bool IsCombatCharacter(IClientEntity *entity) = 0;
	virtual bool IsNPC(IClientEntity *entity) = 0;
	// Zero when the handle names no entity.
	virtual Vector AbsOriginOf(ToolHandle_t handle) = 0;
	virtual QAngle AbsAnglesOf(ToolHandle_t handle) = 0;
};
