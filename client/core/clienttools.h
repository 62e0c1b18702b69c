// CClientTools: the client's face for the engine's tools ("VCLIENTTOOLS001",
// public/game/iclienttools.h). It keeps a map from tool handles to entity
// handles and the list of handles in the order they were issued; the
// entities keep their own handle (C_BaseEntity::m_ToolHandle). As a listener
// of the client entity list it posts "created" (issuing a handle) while
// recording, and at an entity's deletion drops its handle, posting
// "deleted" while recording.
//
// The tools' message and camera services of CToolFrameworkClient
// (client/core/toolframework.h) carry the messages to the engine.
#pragma once

#include "client/core/cliententitylist.h"
#include "engine/basehandle.h"
#include "game/iclienttools.h"
#include "tier1/utlmap.h"
#include "tier1/utlvector.h"

class C_BaseEntity;

class CClientTools : public IClientTools, public IClientEntityListener
{
public:
	// Listens to the client entity list.
	CClientTools();
	~CClientTools() override;
	CClientTools(const CClientTools &) = delete;
	CClientTools &operator=(const CClientTools &) = delete;

	ToolHandle_t HandleForEntity(IClientEntity *entity) override;
	bool IsKnownHandle(ToolHandle_t handle) override;
	int RecordableCount() override { return m_Handles.Count(); }
	ToolHandle_t RecordableAt(int index) override;
	IClientEntity *NextEntity(IClientEntity *entity) override;
	void SetEntityDrawing(ToolHandle_t handle, bool allow) override;
	void SetEntityRecording(ToolHandle_t handle, bool enable) override;
	ToolHandle_t HandleForEntityIndex(int index) override;
	int ModelNumberOf(ToolHandle_t handle) override;
	const char *ModelNameOf(ToolHandle_t handle) override;
	const char *ClassnameOf(ToolHandle_t handle) override;
	void AddClientRenderable(IClientRenderable *renderable, int renderGroup) override;
	void RemoveClientRenderable(IClientRenderable *renderable) override;
	void SetRenderGroup(IClientRenderable *renderable, int renderGroup) override;
	void MarkRenderableDirty(IClientRenderable *renderable) override;
	bool DrawSprite(IClientRenderable *renderable, float scale, float frame, int renderMode, int renderFx,
		const Color &colour, uint32 *pixelVisHandle) override;
	IClientEntity *LocalPlayer() override;
	bool LocalPlayerEyePosition(Vector &origin, QAngle &angles, float &fov) override;
	unsigned short CreateShadow(uint32 entityHandle, int flags) override;
	void DestroyShadow(unsigned short shadow) override;
	void UpdateShadow(unsigned short shadow, bool force) override;
	void MarkShadowDirty(unsigned short shadow) override;
	void TriggerTempEntity(KeyValues *message) override;
	int OwningWeaponIndex(int entityIndex) override;
	void SetRecordingMode(bool recording) override { m_bRecording = recording; }
	bool IsRecordingMode() override { return m_bRecording; }
	int EntityIndexOf(IClientEntity *entity) override;
	int FindGlobalFlexController(const char *name) override;
	const char *GlobalFlexControllerNameOf(int index) override;
	IClientEntity *OwnerEntityOf(IClientEntity *entity) override;
	bool IsPlayer(IClientEntity *entity) override;
	bool IsCombatCharacter(IClientEntity *entity) override;
	bool IsNPC(IClientEntity *entity) override;
	Vector AbsOriginOf(ToolHandle_t handle) override;
	QAngle AbsAnglesOf(ToolHandle_t handle) override;

	// IClientEntityListener
	void EntityCreated(C_BaseEntity *entity) override;
	void EntityDeleted(C_BaseEntity *entity) override;

private:
	// The entity a handle names; null for an unknown handle or a gone entity.
	C_BaseEntity *EntityOfHandle(ToolHandle_t handle);

	CUtlMap<ToolHandle_t, CBaseHandle, unsigned short> m_HandleMap;
	CUtlVector<ToolHandle_t> m_Handles;
	bool m_bRecording = false;
	// The next handle to issue: handles are never reused in a run, the
	// counter only grows (the library has one instance).
	ToolHandle_t m_NextToolHandle = 1;
};

// The library's one instance, made on first use (the interface's answer).
CClientTools *ClientTools();
