// The client's owner of every projected texture: the shadows that models and
// brush entities cast, and the projected lights (flashlights, headlights).
// Each has a record mirrored into the engine's shadow manager and the client
// leaf system. A caster shadow is either blobby (a fixed material stretched
// over a rectangle under the caster) or rendered to texture (the caster's
// silhouette drawn into a fragment of the shared shadow page); the switch
// follows "r_shadowrendertotexture" every frame.
#pragma once

#include "client/view/shadowtexturepacker.h"
#include "engine/basehandle.h"
#include "engine/ishadowmgr.h"
#include "game_shared/core/gamesystem.h"
#include "game_shared/util/matrix4x4.h"
#include "tier1/materialref.h"
#include "tier1/utllinkedlist.h"
#include "tier1/utlvector.h"
#include "tier1/vector.h"
#include "tier1/vector2d.h"

class IClientRenderable;
struct CViewSetupRecord;

// An index into the manager's list of records. It must be compared with
// CLIENTSHADOW_INVALID_HANDLE or checked with IsValidShadow, since 0 is an ordinary handle.
typedef unsigned short ClientShadowHandle_t;
#define CLIENTSHADOW_INVALID_HANDLE static_cast<ClientShadowHandle_t>(0xFFFF)

// Flags of a shadow record.
enum ShadowFlags
{
	// Separates the two kinds of record: CreateShadow clears this bit and sets the next one, while
	// CreateFlashlight passes this bit alone.
	SHADOW_FLAGS_FLASHLIGHT = 0x0001,
	SHADOW_FLAGS_SHADOW = 0x0002,
	// Asks for a silhouette. It stays set while render to texture is off, and the shadow is then
	// treated as blobby.
	SHADOW_FLAGS_USE_RENDER_TO_TEXTURE = 0x0004,
	SHADOW_FLAGS_ANIMATING_SOURCE = 0x0008,
	SHADOW_FLAGS_USE_DEPTH_TEXTURE = 0x0010,
	// The silhouette has to be drawn again. Set at creation, when the render state is restored,
	// when the mode is switched on, and when the shadow or a child of it is reported dirty.
	SHADOW_FLAGS_TEXTURE_DIRTY = 0x0020,
	// Set at creation when the caster's model is a brush model.
	SHADOW_FLAGS_BRUSH_MODEL = 0x0040,
	SHADOW_FLAGS_USING_LOD_SHADOW = 0x0080,
};

// Cast types of a shadow.
enum ShadowType
{
	// Also the answer for an invalid handle. A parent of this type is passed over when the shadow
	// hierarchy is climbed.
	SHADOWS_NONE = 0,
	// Covers shadows that asked for render to texture while that mode is off.
	SHADOWS_SIMPLE = 1,
	SHADOWS_RENDER_TO_TEXTURE = 2,
	SHADOWS_RENDER_TO_DEPTH_TEXTURE = 4,
};

// The kinds of shadow receivers.
enum ShadowReceiverKind
{
	SHADOW_RECEIVER_BRUSH_MODEL = 0,
	SHADOW_RECEIVER_STATIC_PROP = 1,
	SHADOW_RECEIVER_STUDIO_MODEL = 2,
};

// What the rest of the client uses to create, change and destroy projected textures. Shadows are
// named by handle throughout, so callers hold no pointers to records that may vanish during a
// rebuild.
class IClientShadowMgr : public IGameSystemPerFrame
{
public:
	virtual ClientShadowHandle_t CreateShadow(const CBaseHandle &entity, int flags) = 0;
	virtual void DestroyShadow(ClientShadowHandle_t handle) = 0;
	virtual ClientShadowHandle_t CreateFlashlight(const FlashlightState &state) = 0;
	virtual void UpdateFlashlightState(ClientShadowHandle_t handle, const FlashlightState &state) = 0;
	virtual void DestroyFlashlight(ClientShadowHandle_t handle) = 0;
	virtual void UpdateProjectedTexture(ClientShadowHandle_t handle, bool force) = 0;
	// Reports a caster as changed. The work is put off to the next PreRender, and force makes it
	// project again even if the caster did not move.
	virtual void AddStaleShadow(IClientRenderable *renderable, bool force) = 0;
	// For callers that have the handle but not the renderable. Unlike AddStaleShadow it neither
	// checks nor sets the caster's own stale mark.
	virtual void AddStaleShadowHandle(ClientShadowHandle_t handle, bool force) = 0;
	virtual void AttachShadowToReceiver(ClientShadowHandle_t handle, IClientRenderable *receiver, int kind) = 0;
	virtual void DetachShadowsFromReceiver(IClientRenderable *receiver, int kind) = 0;
	virtual void ComputeShadowTextures(const CViewSetupRecord *view, int leafCount,
		const unsigned short *leaves) = 0;
	virtual void RenderShadowTexture(int width, int height) = 0;
	virtual void SetShadowDirection(const Vector &direction) = 0;
	virtual const Vector &GetShadowDirection() const = 0;
	virtual void SetShadowColor(unsigned char r, unsigned char g, unsigned char b) = 0;
	virtual void SetShadowDistance(float distance) = 0;
	virtual void SetShadowBlobbyCutoff(float cutoff) = 0;
	virtual void SetFalloffBias(ClientShadowHandle_t handle, unsigned char bias) = 0;
	virtual void MarkRenderToTextureShadowDirty(ClientShadowHandle_t handle) = 0;
	virtual void AdvanceFrame() = 0;
	virtual void SetFlashlightTarget(ClientShadowHandle_t handle, const CBaseHandle &target) = 0;
	virtual void SetFlashlightLightsWorld(ClientShadowHandle_t handle, bool lightsWorld) = 0;
	virtual void SetShadowsDisabled(bool disabled) = 0;

protected:
	// Protected, so a manager cannot be deleted through this interface; the single instance is a
	// static object.
	~IClientShadowMgr() override = default;
};

// The one implementation, reached through ClientShadowMgr(). It owns the records, the shared
// shadow page and the materials, and it must be told through the stale methods when a caster
// changes.
class CClientShadowMgr final : public IClientShadowMgr
{
public:
	CClientShadowMgr();
	~CClientShadowMgr() override;
	// Not copyable: the engine shadows and page fragments named in the records belong to a single
	// manager.
	CClientShadowMgr(const CClientShadowMgr &) = delete;
	CClientShadowMgr &operator=(const CClientShadowMgr &) = delete;

	// IGameSystem / IGameSystemPerFrame
	const char *GetSystemName() override { return "CCLientShadowMgr"; }
	bool InitSystem() override;
	void ShutdownSystem() override;
	void OnLevelLoadBeforeEntities() override;
	void OnLevelLoadAfterEntities() override {}
	void OnLevelUnloadBeforeEntities() override {}
	void OnLevelUnloadAfterEntities() override;
	void OnSaveGame() override {}
	void OnRestoreGame() override {}
	void RemoveSelfIfRequested() override {}
	bool HasFrameHooks() override { return true; }
	// Of the frame hooks this one does the work: it rebuilds the stale shadows or switches the
	// rendering mode.
	void PreRender() override;
	void FrameUpdate(float frameTime) override {}
	void AfterRender() override {}

	// IClientShadowMgr
	ClientShadowHandle_t CreateShadow(const CBaseHandle &entity, int flags) override;
	void DestroyShadow(ClientShadowHandle_t handle) override;
	ClientShadowHandle_t CreateFlashlight(const FlashlightState &state) override;
	void UpdateFlashlightState(ClientShadowHandle_t handle, const FlashlightState &state) override;
	// Flashlights live in the same list as caster shadows, so one way of destroying serves both.
	void DestroyFlashlight(ClientShadowHandle_t handle) override { DestroyShadow(handle); }
	void UpdateProjectedTexture(ClientShadowHandle_t handle, bool force) override;
	void AddStaleShadow(IClientRenderable *renderable, bool force) override;
	void AddStaleShadowHandle(ClientShadowHandle_t handle, bool force) override;
	void AttachShadowToReceiver(ClientShadowHandle_t handle, IClientRenderable *receiver, int kind) override;
	void DetachShadowsFromReceiver(IClientRenderable *receiver, int kind) override;
	void ComputeShadowTextures(const CViewSetupRecord *view, int leafCount, const unsigned short *leaves) override;
	void RenderShadowTexture(int width, int height) override;
	void SetShadowDirection(const Vector &direction) override;
	const Vector &GetShadowDirection() const override;
	void SetShadowColor(unsigned char r, unsigned char g, unsigned char b) override;
	void SetShadowDistance(float distance) override;
	// Just stores the value. Unlike SetShadowDistance it starts no rebuild.
	void SetShadowBlobbyCutoff(float cutoff) override { m_flBlobbyCutoff = cutoff; }
	void SetFalloffBias(ClientShadowHandle_t handle, unsigned char bias) override;
	void MarkRenderToTextureShadowDirty(ClientShadowHandle_t handle) override;
	void AdvanceFrame() override;
	void SetFlashlightTarget(ClientShadowHandle_t handle, const CBaseHandle &target) override;
	void SetFlashlightLightsWorld(ClientShadowHandle_t handle, bool lightsWorld) override;
	void SetShadowsDisabled(bool disabled) override;

	// Cast type of a shadow, by handle or through a renderable's handle.
	int GetCastType(ClientShadowHandle_t handle) const;
	int GetCastType(IClientRenderable *renderable) const;
	// The direction a renderable's shadow falls in, from a ring of 128.
	const Vector &GetCastDirection(IClientRenderable *renderable) const;
	float GetCastDistance(IClientRenderable *renderable) const;
	void ComputeBoundingSphere(IClientRenderable *renderable, Vector &centre, float &radius) const;
	bool ParentDrawsTextureShadow(IClientRenderable *renderable) const;
	bool ParentDrawsBlobbyShadow(IClientRenderable *renderable) const;
	// The nearest ancestor with a shadow handle, provided that the child is covered by a texture
	// shadow further up; otherwise null.
	IClientRenderable *GetShadowParent(ClientShadowHandle_t handle) const;
	bool ShouldCullReceiver(ClientShadowHandle_t handle, IClientRenderable *receiver, IClientRenderable *caster);
	bool IsFlashlightTarget(ClientShadowHandle_t handle, IClientRenderable *receiver) const;

	// Silhouettes (see ComputeShadowTextures).
	bool DrawRenderToTextureShadow(ClientShadowHandle_t handle, float area);
	void UseBlobbyFallback(ClientShadowHandle_t handle);
	void SetShadowTexCoords(ClientShadowHandle_t handle, int x, int y, int width, int height);

	// Read back by the view, the shadow proxies and tests.
	bool IsRenderToTextureActive() const { return m_bRenderToTextureActive; }
	const CShadowTexturePacker &Packer() const { return m_ShadowAllocator; }
	ITexture *GetShadowTexture() const { return m_ShadowAllocator.GetPage(); }
	ShadowHandle_t GetEngineShadow(ClientShadowHandle_t handle) const;
	bool IsValidShadow(ClientShadowHandle_t handle) const { return m_Shadows.IsValidIndex(handle); }
	int ShadowCount() const { return m_Shadows.Count(); }
	int FlagsOf(ClientShadowHandle_t handle) const;
	int FalloffBiasOf(ClientShadowHandle_t handle) const;
	const CBaseHandle &EntityOf(ClientShadowHandle_t handle) const;
	unsigned short TextureOf(ClientShadowHandle_t handle) const;
	// Needs a valid handle, unlike the neighbouring getters, which have a fallback value.
	const Matrix4x4 &WorldToShadowOf(ClientShadowHandle_t handle) const;
	Vector2D WorldSizeOf(ClientShadowHandle_t handle) const;
	// Looks in the manager's stale set, not at the mark that the renderable itself carries.
	bool IsStale(ClientShadowHandle_t handle) const;
	// The engine frame the shadow was last listed as visible in (-1: never).
	int RenderFrameOf(ClientShadowHandle_t handle) const
	{
		return m_Shadows.IsValidIndex(handle) ? m_Shadows[handle].m_nRenderFrame : -1;
	}
	// The handle must be valid; the record is written without a check.
	void SetRenderFrame(ClientShadowHandle_t handle, int frame) { m_Shadows[handle].m_nRenderFrame = frame; }
	int StaleCount() const { return m_StaleShadows.Count(); }
	// Counts the rebuilds begun for valid handles, including those that end early because the
	// caster has no model or a parent casts for it.
	int RebuildCount() const { return m_nRebuilds; }
	const unsigned char *ShadowColor() const { return m_AmbientLightColor; }
	float ShadowDistance() const { return m_flShadowDistance; }
	float BlobbyCutoff() const { return m_flBlobbyCutoff; }

	// Steps of the caster projection: the local axes ordered by how closely
	// they follow a local direction, and the offset that starts the
	// projection at the back of the caster (its local origin written out).
	static void DominantAxisTriple(const Vector &direction, int triple[3]);
	static float ComputeCasterOffset(const Vector &mins, const Vector &maxs, const Vector &direction, float scale,
		Vector &localOrigin);

private:
	// One projected texture. Its index in the list is the ClientShadowHandle_t that callers hold.
	// CreateProjectedTexture sets the fields by hand, so a field added here needs its start value
	// there.
	struct ClientShadowRecord
	{
		CBaseHandle m_Entity;
		// The engine's counterpart of this record, or SHADOW_HANDLE_INVALID if there was no shadow
		// manager at creation.
		ShadowHandle_t m_ShadowHandle;
		unsigned short m_ClientLeafShadowHandle;
		// A combination of ShadowFlags bits, which must fit into 16 bits.
		unsigned short m_Flags;
		Matrix4x4 m_WorldToShadow;
		Vector2D m_WorldSize;
		// The position and angles of the last projection. RebuildShadow compares them with the
		// caster's current ones; FLT_MAX in either makes the next rebuild project again.
		Vector m_LastOrigin;
		QAngle m_LastAngles;
		// The packer's handle for this shadow's fragment of the page. It is INVALID_HANDLE for
		// shadows that do not use render to texture, and while that mode is off.
		unsigned short m_ShadowTexture;
		CTextureRef m_ShadowDepthTexture;
		int m_nRenderFrame;
		// The entity a flashlight is aimed at; it stays empty for caster shadows.
		CBaseHandle m_hTargetEntity;
		// True for a new flashlight until SetFlashlightLightsWorld changes it, and false for
		// caster shadows.
		bool m_bLightWorld;
	};

	ClientShadowHandle_t CreateProjectedTexture(const CBaseHandle &entity, int flags);
	// Resets the references without releasing them, so it belongs at the beginning of a start and
	// nowhere else.
	void ForgetEngineObjects();
	void AllocateShadowTexture(ClientShadowHandle_t handle);
	void RemoveStaleShadow(ClientShadowHandle_t handle);
	// May destroy the record, so references to it must not be used after the call.
	void RebuildShadow(ClientShadowHandle_t handle, bool force);
	void UpdateAllShadows();
	void InitRenderToTextureShadows();
	void ShutdownRenderToTextureShadows();
	void ApplyMaterialColors();
	// Static, so that it can be registered with the material system as a plain function.
	static void RestoreRenderState();
	IClientRenderable *CasterOf(ClientShadowHandle_t handle) const;
	// Picks the render materials or the blobby one for the engine shadow; it changes neither the
	// record's flags nor its fragment.
	void SetEngineMaterials(ClientShadowRecord &shadow, ClientShadowHandle_t handle, bool textured);

	// Projection.
	void BuildProjection(IClientRenderable *renderable, ClientShadowHandle_t handle);
	void ComputeCasterBounds(IClientRenderable *renderable, Vector &mins, Vector &maxs) const;
	void BuildBlobbyProjection(ClientShadowHandle_t handle, IClientRenderable *renderable, const Vector &mins,
		const Vector &maxs);
	void BuildTextureProjection(ClientShadowHandle_t handle, IClientRenderable *renderable, const Vector &mins,
		const Vector &maxs);
	void UpdateFlashlightShadow(ClientShadowHandle_t handle);
	void AttachToTarget(ClientShadowHandle_t handle, IClientRenderable *renderable);
	bool DrawShadowHierarchy(IClientRenderable *renderable, const ClientShadowRecord &shadow, bool child);

	// Normalised by SetShadowDirection. Read it through GetShadowDirection, which answers straight
	// down while render to texture is off.
	Vector m_ShadowDirection{0.0f, 0.0f, -1.0f};
	// The shadow colour as bytes, kept so that it can be applied again to materials that are
	// loaded later or restored.
	unsigned char m_AmbientLightColor[3] = {0, 0, 0};
	CMaterialRef m_SimpleShadow;
	CMaterialRef m_RenderShadow;
	CMaterialRef m_RenderModelShadow;
	// Indexed by the same 16-bit type as the handles, so the list's invalid index and range checks
	// apply to handles directly.
	CUtlLinkedList<ClientShadowRecord, unsigned short> m_Shadows;
	CShadowTexturePacker m_ShadowAllocator;
	// What is really set up at the moment. It can differ from "r_shadowrendertotexture" until the
	// next PreRender brings the two together.
	bool m_bRenderToTextureActive = false;
	// Set when the page is created, when a level starts and after the render state is restored, as
	// the page then holds nothing worth keeping.
	bool m_bRenderTargetNeedsClear = false;
	// True while the stale set or the whole list is being walked. Additions to the set are refused
	// meanwhile, so it can shrink during a walk but not grow.
	bool m_bUpdatingStaleShadows = false;
	float m_flShadowDistance = 0.0f;
	float m_flBlobbyCutoff = 0.0f;
	// The shadows to rebuild before the next frame: each handle once, in
	// ascending order.
	CUtlVector<ClientShadowHandle_t> m_StaleShadows;
	int m_nRebuilds = 0;
};

CClientShadowMgr *ClientShadowMgr();
