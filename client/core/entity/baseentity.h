// C_BaseEntity: every client entity, networked or client-only. It owns the
// state every client entity has (model, position and angles in local,
// absolute and networked form, velocity, render settings, team, flags,
// hierarchy links, interpolation histories) and implements the engine-facing
// faces through which the engine, the entity list and the think list reach
// it: network updates (baseentity_network.cpp), hierarchy, absolute
// transforms and the spatial partition (baseentity_hierarchy.cpp),
// interpolation (baseentity_interpolation.cpp), rendering, decals and debug
// boxes (baseentity_render.cpp), data objects and ground links
// (baseentity_links.cpp). Its collision property is the shared one
// (game_shared/entity/collisionproperty.h).
#pragma once

#include <new>

#include "client/core/entity/interpolatedvar.h"
#include "game_shared/save/datadesc.h"
#include "game_shared/entity/collisionproperty.h"
#include "game_shared/entity/effectflags.h"
#include "game_shared/entity/entityflags.h"
#include "game_shared/entity/movekinds.h"
#include "game_shared/entity/predictableid.h"
#include "engine/ivmodelrender.h"
#include "game/icliententity.h"
#include "tier1/matrix3x4.h"
#include "tier1/utlvector.h"
#include "tier1/vector.h"

// Capability flag of client entities that a saved game keeps although the
// server does not send them (client ragdolls).
#define FCAP_SAVE_NON_NETWORKABLE 0x00000400
// Engine-side bits of m_iEFlags that only client entities use (the shared
// ones are in game_shared/entity/entityflags.h).
#define EFL_DIRTY_SHADOWUPDATE 0x20
#define EFL_KEEP_PARTITION_CURRENT 0x40000 // the partition element follows while not solid

// Which of an entity's due thinks a simulation runs.
enum ThinkMethod_t
{
	THINK_RUN_ALL = 0,            // the default think, then every context
	THINK_RUN_MAIN_ONLY = 1,
	THINK_RUN_CONTEXTS_ONLY = 2,
};

// Change kinds of the hierarchy invalidation.
#define POSITION_CHANGED 0x1
#define ANGLES_CHANGED 0x2
#define VELOCITY_CHANGED 0x4
#define ANIMATION_CHANGED 0x8

// Render options: draw bounds are asked for a shadow; keep the entity in the
// interpolation list every frame.
#define RENDER_OPTION_SHADOW_BOUNDS 0x1
#define RENDER_OPTION_ALWAYS_INTERPOLATE 0x4

// Debug box flags (cl_ent_bbox, cl_ent_absbox, cl_ent_rbox).
#define DEBUG_BBOX_BOUNDING 0x1
#define DEBUG_BBOX_ABSOLUTE 0x2
#define DEBUG_BBOX_RENDER 0x4

// "No entry" of the 16-bit list handles.
#define INVALID_LIST_HANDLE 0xFFFF

class C_BaseEntity;
class CEntityMapData;
class C_BasePlayer;
class IClientVehicle;
class C_BaseAnimating;
class C_BaseCombatCharacter;
class C_BaseCombatWeapon;
class C_Team;
class CTakeDamageInfo;
class ITraceFilter;
struct BulletVolleyInfo;
class IPhysicsObject;
struct PhysSolid;
struct ReceivePropTable;

// Snapshots each predicted entity keeps: one per user command of the ring.
#define MULTIPLAYER_BACKUP 90

// What an entity made by prediction keeps of its making.
struct EmitSoundParams;
struct SoundScriptParams;
struct touchlink_t;
class IRecipientFilter;
class KeyValues;
class ISave;
class IRestore;

struct PredictionCreationRecord
{
	bool m_bActive;            // always set while the record exists
	int m_nCreationCommandNumber;
	const char *m_pszCreationModule;
	int m_nCreationLineNumber;
	CBaseHandle m_hServerEntity; // the server's copy that took it over; none until then
};

// The client-side twin of the server's handle template: a handle that
// resolves through the client entity list.
C_BaseEntity *ResolveClientHandle(const CBaseHandle &handle);

// An entity of the map classname from the class map; null, with the warning
// "Can't find factory for entity: %s\n", when it has no factory for it.
C_BaseEntity *CreateClientEntityByName(const char *classname);

class C_BaseEntity : public IClientEntity
{
public:
	// Entities live in the engine allocator's memory, zero-filled before the
	// constructor runs.
	static void *operator new(size_t size);
	static void *operator new(size_t size, const std::nothrow_t &) noexcept;
	static void operator delete(void *memory);
	static void operator delete(void *memory, const std::nothrow_t &) noexcept;
	// Construction in storage the caller owns (pooled temp entities, the
	// world made again in its place): the storage is taken as it is.
	static void *operator new(size_t, void *place) noexcept { return place; }
	static void operator delete(void *, void *) noexcept {}

	C_BaseEntity();
	~C_BaseEntity() override;
	C_BaseEntity(const C_BaseEntity &) = delete;
	C_BaseEntity &operator=(const C_BaseEntity &) = delete;

	// The base's receive table "DT_BaseEntity".
	static ReceivePropTable *GetReceiveTable();
	// Creates a networked base entity for index and serial (the create
	// function of the "CBaseEntity" class record).
	static IClientNetworkable *CreateNetworked(int entityIndex, int serialNumber);

	// Class names: the declared class and the network class; whether the
	// class declares its own network class (0 here).
	virtual const char *GetDeclaredClassName() { return "C_BaseEntity"; }
	virtual int NetworkClassDeclared() { return 0; }
	virtual const char *GetNetworkClassName() { return "C_BaseEntity"; }
	// The fields prediction copies and compares ("C_BaseEntity").
	DECLARE_PREDICTION_MAP()
	virtual DataDescMap *GetPredictionDescription();

	// IHandleEntity: the entity list sets the handle.
	void SetEntityHandle(const CBaseHandle &handle) override { m_RefEHandle = handle; }
	const CBaseHandle &GetEntityHandle() const override { return m_RefEHandle; }

	// IClientUnknown: an entity is all of its faces.
	ICollideable *GetCollisionObject() override { return &m_Collision; }
	IClientNetworkable *GetNetworkObject() override { return this; }
	IClientRenderable *GetRenderObject() override { return this; }
	IClientEntity *GetClientEntityObject() override { return this; }
	C_BaseEntity *GetEntityObject() override { return this; }
	IClientThinkable *GetThinkObject() override { return this; }

	// IClientEntity
	const Vector &GetAbsoluteOrigin() override;
	const QAngle &GetAbsoluteAngles() override;
	// An entity without a model has no mouth.
	CMouthInfo *GetMouthInfo() override { return nullptr; }

	// IClientRenderable (the answers of an entity without a studio model;
	// the rest of the renderable's operations are in the Rendering group).
	const Vector &GetDrawOrigin() override { return GetAbsoluteOrigin(); }
	const QAngle &GetDrawAngles() override { return GetAbsoluteAngles(); }
	bool ReadsFrameBuffer() override { return false; }
	ClientShadowHandle_t GetShadowHandleValue() const override { return m_ShadowHandle; }
	ClientRenderHandle_t &GetRenderHandleRef() override { return m_hRender; }
	int GetBodyGroupValue() override { return 0; }
	void GetColourModulation(float *colour) override;
	bool PassesLodTest() override { return true; }
	bool BuildBoneTransforms(Matrix3x4 *boneToWorld, int maxBones, int boneMask, float currentTime) override
	{
		return true;
	}
	void BuildFlexWeights(int flexCount, float *weights) override {}
	void RunAnimationEvents() override {}
	IVisibilityNotifier *GetVisibilityNotifier() override { return nullptr; }
	void GetDrawBoundsWorld(Vector &mins, Vector &maxs) override;
	// The draw bounds with render option 0x1 (shadow bounds) set meanwhile.
	void GetShadowDrawBounds(Vector &mins, Vector &maxs, int shadowKind) override;
	// The cast distance when one was received (not 0).
	bool GetShadowDistance(float *distance, int shadowKind) override;
	// The shadow-direction entity's answer; false without one.
	bool GetShadowDirection(Vector *direction, int shadowKind) override;
	bool IsShadowStale() override { return (m_iEFlags & EFL_DIRTY_SHADOWUPDATE) != 0; }
	void SetShadowStale(bool stale) override;
	IClientRenderable *GetShadowParentRenderable() override;
	IClientRenderable *GetFirstShadowChild() override;
	IClientRenderable *GetNextShadowSibling() override;
	int FindAttachment(const char *name) override { return -1; }
	// The entity's own transform and placement (it has no attachments).
	bool GetAttachmentMatrix(int number, Matrix3x4 &matrix) override;
	bool GetAttachmentPlacement(int number, Vector &origin, QAngle &angles) override;
	float *GetClipPlane() override { return m_bEnableClipPlane ? m_fClipPlane : nullptr; }
	int GetSkinIndex() override { return 0; }
	// The entity whose renderable answers this one's shadow direction (null
	// when none or gone).
	C_BaseEntity *GetShadowDirectionEntity() const;
	void SetShadowDirectionEntity(C_BaseEntity *entity);

	// IClientNetworkable
	// Unlinks the entity from the hierarchy, prepares it for removal and
	// deletes it.
	void ReleaseObject() override;
	CClientClassRecord *GetNetworkClass() override;
	void NotifyTransmitState(int state) override;
	void BeforeDataChange(int updateType) override;
	void OnDataChanged(int updateType) override;
	void BeforeDataUpdate(int updateType) override;
	void PostDataUpdate(int updateType) override;
	bool IsDormantNow() override { return m_nEntityIndex == -1 ? false : m_bDormant; }
	int GetEntityIndex() const override { return m_nEntityIndex; }
	void ReceiveEntityMessage(int classID, CBitReader &message) override;
	void *GetNetworkDataBase() override { return this; }

	// IClientThinkable
	void RunClientThink() override {}
	int GetThinkListHandle() override { return m_ThinkListHandle; }
	void SetThinkListHandle(int handle) override { m_ThinkListHandle = handle; }

	// Collision (the embedded property).
	CCollisionProperty *CollisionProp() { return &m_Collision; }
	const CCollisionProperty *CollisionProp() const { return &m_Collision; }
	int GetModelNumber() const { return m_nModelIndex; }
	const EngineModel *GetModelPointer() const override { return m_pModel; }
	void SetRenderModeValue(int mode) { m_nRenderMode = static_cast<unsigned char>(mode); }
	// The networked placement, stored without marking anything out of date.
	void SetNetworkedOrigin(const Vector &origin) { m_vecNetworkOrigin = origin; }
	void SetNetworkedAngles(const QAngle &angles) { m_angNetworkAngles = angles; }
	IPhysicsObject *PhysicsObject() const { return m_pPhysicsObject; }
	virtual bool RayTestCollision(const CTraceRay &ray, unsigned int contentsMask, CTraceResult &trace)
	{
		return false;
	}
	virtual bool RayTestHitboxes(const CTraceRay &ray, unsigned int contentsMask, CTraceResult &trace)
	{
		return false;
	}
	virtual void ComputeWorldBounds(Vector *mins, Vector *maxs) {}
	// The top of the parent chain; the entity itself without a parent
	// (game_shared/entity/baseentity_hierarchy.cpp, one source with the
	// server's).
	C_BaseEntity *RootOfParentChain();
	// The leaf system and shadow manager learn that the renderable moved or
	// changed shape (nothing while the entity is not in them).
	void NotifyRenderableChanged();
	void QueueShadowUpdate();
	void MarkTextureShadowDirty();

	// Spatial registration: 1 when traces test the entity (a solid brush or
	// studio model with a box), 0 when not; subclasses may answer 2.
	virtual int GetCollisionTestKind();
	// Files the partition element in the client list the test kind asks for.
	void MovePartitionEntry();
	// Re-files the element and queues it for a refresh of its box.
	virtual void UpdatePartitionEntry();
	void SetCollisionBounds(const Vector &mins, const Vector &maxs) { m_Collision.SetCollisionBox(mins, maxs); }
	const Vector &GetBoxMins() const { return m_Collision.BoxMins(); }
	const Vector &GetBoxMaxs() const { return m_Collision.BoxMaxs(); }
	// The centre of the bounds in world space (in the collision property's
	// scratch ring); classes with a centre of their own override it.
	virtual const Vector &GetWorldCentre() { return m_Collision.WorldCentre(); }
	SolidType_t GetSolidKind() const { return m_Collision.SolidKind(); }
	int GetSolidFlagBits() const { return m_Collision.SolidFlagBits(); }
	// Stops following the parent's bones: detached, bone merge off, solid
	// again (flag 0x4 cleared), move type and collide mode 0.
	void StopFollowingEntity();

	// The model: the index and the engine's record for it. A changed record
	// destroys the model instance, is stored, announced (OnModelChanged) and
	// the visibility refreshed; SetModelPointer does that from a record (the
	// index unchanged). AssignModel looks a model path up (-1 when unknown),
	// applies that index and answers whether the model was known.
	void SetModelByNumber(int modelIndex);
	void SetModelPointer(const EngineModel *model);
	bool AssignModel(const char *modelPath);
	void RefreshModelFromIndex() { SetModelByNumber(m_nModelIndex); }
	virtual void OnModelChanged() {}

	// Data objects (game_shared/entity/entitydataobjects.h): the record of a
	// type only while the entity's bit for it is set.
	void *GetDataObjectOf(int type);
	void *CreateDataObjectOf(int type);
	void DestroyDataObjectOf(int type);
	void DestroyAllDataObjects();
	bool HasDataObjectOf(int type) const;
	// The ground it stands on: links it as a stander of the new ground (none
	// for no ground) and keeps the on-ground flag in step.
	void AssignGroundEntity(C_BaseEntity *ground);

	// State the shared movement changes. Nothing here is sent anywhere: the
	// client only keeps the values.
	int EntityIndex() const { return m_nEntityIndex; }
	void StoreMoveType(uint8 moveType) { m_MoveType = moveType; }
	void StoreMoveCollide(uint8 moveCollide) { m_MoveCollide = moveCollide; }
	void AssignViewOffset(const Vector &offset) { m_vecViewOffset = offset; }
	void StoreFriction(float friction) { m_flFriction = friction; }
	void StoreHealth(int health) { m_iHealth = health; }
	void StoreTakeDamageMode(uint8 mode) { m_takedamage = mode; }
	void StoreRenderFX(uint8 fx) { m_nRenderFX = fx; }
	void SetWaterLevelTo(uint8 level) { m_nWaterLevel = level; }
	void AddEntityFlags(int bits) { m_fFlags |= bits; }
	void RemoveEntityFlags(int bits) { m_fFlags &= ~bits; }
	// Contents bits of the liquid the entity is in (m_nWaterType bit 0:
	// CONTENTS_WATER, bit 1: CONTENTS_SLIME), and the reverse.
	int GetWaterContents() const;
	void SetWaterContents(int contents);
	// With EFL_FLOATS_BY_DENSITY and a physics object: whether its material's
	// density is below that of water (1000).
	bool FloatsInFluid();
	// The owner (m_hOwnerEntity); none when the handle does not resolve.
	C_BaseEntity *OwnerEntity() const { return ResolveClientHandle(m_hOwnerEntity); }
	// The entity becomes the owner (m_hOwnerEntity; none for null).
	void SetReferencedEntity(C_BaseEntity *entity) { m_hOwnerEntity = entity ? entity->GetRefEHandle() : CBaseHandle(); }
	// An entity of the debris group collides only with traces whose mask
	// holds CONTENTS_DEBRIS; any other entity with every group.
	virtual bool CollidesWithGroup(int collisionGroup, int contentsMask) const;
	C_BaseEntity *GroundEntity() const;
	bool IsMarkedForDeletion() const { return (m_iEFlags & EFL_KILLME) != 0; }

	// The entity's team number (m_iTeamNum); a class keeping its own
	// answers that.
	virtual int GetTeamNumberValue() const { return m_iTeamNum; }
	// The team object of the entity's team number; none when no team has it.
	virtual C_Team *GetTeamObject();
	virtual void ChangeTeam(int team) { m_iTeamNum = team; }
	// The team the entity is drawn as (its own).
	virtual int GetTeamForRendering() { return GetTeamNumberValue(); }
	// Whether the other entity's team number leads to the same team object
	// as this one's (two entities without a team object count as one team);
	// false without another entity.
	virtual bool InSameTeamAs(C_BaseEntity *other);
	// Whether the entity's team object is the local player's.
	virtual bool IsOnLocalTeam();
	// Slots answering fixed values in the base.
	virtual bool SpareQueryI() { return false; }
	virtual const char *SpareTextQueryJ() { return ""; }
	virtual bool SpareQueryX() { return false; }
	// The divisor of the health the target identification shows: 1 here,
	// and no client class answers otherwise.
	virtual float SpareQueryQ() { return 1.0f; }
	virtual bool ReservedQueryD() { return false; }
	virtual bool ReservedQueryE(int, int, int, int, int) { return false; }
	// Whether the entity runs its own animation: yes here.
	virtual bool AnimatesItself() { return true; }
	// Whether the model is a brush model of the map ("*<n>").
	virtual bool UsesBrushModel();
	// The networked origin before the current update.
	virtual Vector *GetAuxPointer() { return &m_vecOldOrigin; }

	// FCAP_ bits.
	virtual int GetCapabilityFlags() const { return 0; }
	// Whether the entity is a client-only ragdoll.
	virtual bool IsClientRagdoll() const { return false; }
	// Whether the entity is a player (the sound emitter's caption asks).
	virtual bool IsPlayerClass() const { return false; }

	// Saved games (client/core/entity/baseentity_save.cpp). The description
	// "C_BaseEntity": the model name, the absolute origin and angles, the
	// coordinate frame and the flags.
	DECLARE_DATADESC_MAP()
	virtual DataDescMap *GetDataDescription() { return &m_DataMap; }
	// Writes every described field of the entity's description chain; false
	// when the save has failed.
	virtual bool SaveState(ISave &save);
	// Reads them back, then puts the coordinate frame's translation at the
	// absolute origin; false when the saved data are missing or bad.
	virtual bool RestoreState(IRestore &restore);
	// Recomputes the absolute transform and the absolute velocity.
	virtual void RefreshAbsoluteState();
	// Sets up an entity that exists only on the client: the model of that
	// name (none for null; an unknown name answers false and changes
	// nothing), its histories, a non-networkable slot in the entity list,
	// the leaf system under the render group, its partition handle, index
	// -1; then its client-only spawn. True when set up.
	bool InitClientSideEntity(const char *modelName, int renderGroup);
	virtual void SpawnClientOnly() {}
	// The map classname: the class map's name for the class of the
	// prediction description, else the dynamic type's name; never empty.
	// The text lives in one buffer that the next call overwrites.
	// GetClassname is the same, by its shorter name.
	const char *GetMapClassname();
	const char *GetClassname() { return GetMapClassname(); }
	string_t GetModelNameString() const { return m_ModelName; }
	void SetModelNameString(string_t name) { m_ModelName = name; }

	// Lifetime.
	// Stores the index, enters the entity list under index and serial and
	// binds the histories; answers true.
	virtual bool InitNetworkedEntity(int entityIndex, int serialNumber);
	// The entity as an animated model; none for the base.
	virtual C_BaseAnimating *AsAnimating() { return nullptr; }
	virtual void SpawnEntity() {}
	// Keeps the classname text (the caller's pointer).
	virtual void AssignClassname(const char *classname) { m_pszClassname = classname; }
	// The scale of the damage this entity deals: 1 here.
	virtual float GetOutgoingDamageScale() { return 1.0f; }
	// What the entity precaches when it spawns; the base nothing.
	virtual void PrecacheAssets() {}
	// A set-up hook no client entity uses; kept in its place in the table.
	virtual void SetupHookA() {}
	virtual void ClearState();
	virtual void SetDormantState(bool dormant);
	virtual bool WasCreatedByPrediction() const { return m_pPredictionContext != nullptr; }
	// Run by the release before the entity is deleted: it leaves the
	// hierarchy and its ground. Classes that hold on to other entities or
	// sounds let go of them here, then call this.
	virtual void PrepareForRemoval();
	// Removes the entity now; an entity still above 0 health is set to 0
	// first, which is reported at developer level 2.
	virtual void SUB_Remove();

	// ------------------------------------------------------------------
	// Prediction support (baseentity_prediction.cpp). A predicted entity
	// keeps 90 snapshots of its predicted fields, one per command modulo 90,
	// and one of the state last received (slot -1), each of the
	// description's packed size (at least 4 bytes).

	// Whether this entity wants to be predicted (the local player does).
	virtual bool WantsPrediction() { return false; }
	virtual void SetPredictionActive(bool active);
	bool IsPredictionActive() const { return m_bIsPredictionActive; }
	bool GetPredictionEligible() const { return m_bPredictionEligible; }
	void SetPredictionEligible(bool eligible) { m_bPredictionEligible = eligible; }
	bool HasPredictionSlots() const { return m_pOriginalData != nullptr; }
	// Frame (number modulo 90) of the snapshots; null without snapshots and
	// for a negative number.
	void *GetPredictionSlot(int commandNumber);
	void *GetNetworkedSnapshot() { return m_pOriginalData; }
	// Copies the predicted fields into slot -1 or frame (slot modulo 90),
	// and back; answers the copy's error count. Nothing without snapshots.
	int SaveData(const char *context, int slot, int copyType);
	int RestoreData(const char *context, int slot, int copyType);
	// After a restore: the hierarchy is invalidated, the entity goes back on
	// its parent's list, and a changed model index is applied.
	virtual void AfterPredictionRestore();
	// The packet hooks of predicted entities.
	void PreEntityPacketReceived(int commandsAcknowledged);
	void PostEntityPacketReceived();
	bool PostNetworkDataReceived(int commandsAcknowledged);
	// Starts prediction when the entity is eligible and wants it.
	void MaybeStartPrediction(const char *context);
	void InitPredictable();
	void ReleasePredictedEntity();
	void AllocatePredictionSlots();
	void FreePredictionSlots();
	// The record of an entity made by prediction (none for others).
	PredictionCreationRecord *GetPredictionContext() const { return m_pPredictionContext; }
	// Makes an entity of the classname for the command being run (the first
	// time the command is predicted), or, predicted again and with persist,
	// finds the one made then; null for an unknown classname ("Can't find
	// factory for entity: %s\n") or none found.
	static C_BaseEntity *CreatePredictedEntity(const char *classname, const char *module, int line, bool persist);
	// The first entity prediction made whose identifier matches; null.
	static C_BaseEntity *FindPredictedEntityById(const CPredictableEntityId &id);
	// The server's copy starts being sent: it takes over from the predicted
	// copy, which is marked for removal; answers true (the caller releases
	// the copy).
	virtual bool OnPredictedEntityRemove(bool removing, C_BaseEntity *predicted);
	bool IsRemovalPending() const { return m_bRemovalPending; }
	int GetRemovalPacket() const { return m_nRemovalPacket; }
	// The player whose command prediction runs, and that command's number
	// (none and 0 outside a command).
	static C_BaseEntity *GetPredictionPlayer();
	static int GetPredictionCommandNumber();
	static void SetPredictionPlayer(C_BaseEntity *player, int commandNumber = 0);
	// The think schedule, the movement steps, the sound emission and the
	// prediction seed, declared once for both libraries' entity classes.
#include "game_shared/entity/baseentity_shared.h"

	// The client's own player (C_BasePlayer::LocalPlayer); none until its
	// entity is created, cleared when it goes.
	static C_BaseEntity *GetLocalPlayerEntity();
	static void SetLocalPlayerEntity(C_BaseEntity *player);

	// Hierarchy and absolute transforms.
	const Vector &GetLocalPosition() const { return m_vecOrigin; }
	const QAngle &GetLocalOrientation() const { return m_angRotation; }
	void SetLocalPosition(const Vector &origin);
	void SetLocalOrientation(const QAngle &angles);
	void SetLocalVelocity(const Vector &velocity);
	// One component (0 x, 1 y, 2 z) of the local origin or angles; an angle
	// is held to [-180, 180] first. An index outside 0..2 is refused (0 read).
	void SetLocalOriginComponent(int index, float value);
	float GetLocalOriginComponent(int index) const;
	void SetLocalAngleComponent(int index, float value);
	float GetLocalAngleComponent(int index) const;
	// Stored when it differs; nothing is marked out of date.
	void SetLocalAngularVelocity(const QAngle &angularVelocity);
	// The local origin and angles of a rigid transform.
	void SetLocalTransform(const Matrix3x4 &transform);
	// A point (or a direction) in the parent's frame, in world space: the
	// parent's frame at its attachment when the entity is attached at one;
	// a copy without a parent.
	void ParentToWorldPoint(const Vector &in, Vector &out);
	void ParentToWorldDirection(const Vector &in, Vector &out);
	// The frame the local placement is relative to: the parent's attachment
	// when the entity is attached at one (and the parent can place it), else
	// the parent's own; identity without a parent.
	void ParentToWorldTransform(Matrix3x4 &out);
	// Widens mins and maxs by the length of the box's diagonal on every
	// axis; no entity state is used. A class may widen differently: the leaf
	// system grows a bone-merged entity's parent box by its reach through it.
	virtual void ComputeBoundsFromBox(Vector &mins, Vector &maxs, const Vector &boxMins, const Vector &boxMaxs);
	void SetAbsoluteOrigin(const Vector &origin);
	void SetAbsoluteAngles(const QAngle &angles);
	void SetAbsoluteVelocity(const Vector &velocity);
	const Vector &CurrentAbsVelocity();
	// The absolute origin and angles under the names the shared game code
	// uses (the engine's interface asks for GetAbsoluteOrigin and
	// GetAbsoluteAngles).
	const Vector &CurrentAbsOrigin() { return GetAbsoluteOrigin(); }
	const QAngle &CurrentAbsAngles() { return GetAbsoluteAngles(); }
	const Matrix3x4 &GetRenderToWorldMatrix() override;
	void InvalidateHierarchy(int changeKinds);
	// Invalidates with the kinds of the local placement's changes since the
	// values given.
	void InvalidateIfMoved(const Vector &oldOrigin, const QAngle &oldAngles);
	void RecomputeAbsoluteTransform();
	void RecomputeAbsoluteVelocity();
	C_BaseEntity *GetMoveParentEntity() const;
	C_BaseEntity *GetFirstChildEntity() const;
	C_BaseEntity *GetNextSiblingEntity() const;
	bool IsBoneMergedToParent() const;
	// The parent the entity follows by its bones (IsBoneMergedToParent);
	// none otherwise.
	C_BaseEntity *GetFollowedEntity() const;
	// Where an entity that follows another is placed: that entity's
	// absolute origin and angles.
	virtual void GetFollowedEntityPlacement(C_BaseEntity *followed, Vector &origin, QAngle &angles);
	void AttachToParent(C_BaseEntity *parent, int attachment);
	void ApplyNetworkMoveParent(C_BaseEntity *parent);
	void UnlinkFromHierarchy();
	bool HierarchyChangedSinceUpdate() const;
	void AddToParentedList();

	// Interpolation.
	void ChangeInterpolationEntry(void *value, IInterpolatedVar *history, int typeFlags, bool bindNow);
	void DropInterpolationEntry(void *value);
	void SetupHistories();
	void RefreshInterpolationAmounts();
	void RefreshInterpolationAmountsRecursive();
	float ComputeInterpolationDelay(int typeFlags) const;
	float GetLatchTime(int typeFlags) const;
	virtual void LatchHistories(int typeFlags);
	virtual void ResetHistories();
	// Seeds every history from its current value, even for an entity that
	// prediction made (after its placement was copied from another entity).
	void ClearAllHistories();
	void MarkAllHistoriesChanged();
	// The origin and angles of the second-newest sample; the current ones
	// with fewer than two samples.
	const Vector &GetPreviousLocalPosition() const;
	const QAngle &GetPreviousLocalOrientation() const;
	// The velocity the entity is seen to move at: the local player's own
	// absolute velocity; for any other entity the smoothed rate of its origin
	// history at the current time (extrapolation allowed), zero without
	// samples.
	void EstimateAbsoluteVelocity(Vector &velocity);
	bool InterpolateWatchedValues(float time);
	virtual bool InterpolateForTime(float time);
	virtual bool WantsInterpolation();
	virtual bool IsNonPlayerCharacter() const { return false; }
	virtual bool IsCombatCharacterClass() const { return false; }
	virtual C_BaseCombatCharacter *AsCombatCharacter() { return nullptr; }
	// The entity as a weapon; none for any other entity (typed handles to
	// weapons check what they name through it).
	virtual C_BaseCombatWeapon *AsCombatWeapon() { return nullptr; }
	// The entity as a vehicle a player sits in; none but for vehicles.
	virtual IClientVehicle *GetVehicleInterface() { return nullptr; }

	// Bullets (game_shared/entity/baseentity_bullets.cpp, built for both
	// libraries under the server's names): the volley, the hooks on the
	// shooter (water test, tracers) and on what is hit (traced hits, blood,
	// impacts).
	virtual void FireBulletVolley(const BulletVolleyInfo &info);
	// Whether the volley asks if it starts under water.
	virtual bool SpareQueryH() { return false; }
	// Whether splashes are drawn where bullets enter water.
	virtual bool WantsWaterImpacts() { return true; }
	// A bullet whose end lies in water: the splash where it entered (when
	// WantsWaterImpacts), tracerEnd the surface point; whether it crossed the
	// surface.
	virtual bool HandleWaterShotImpact(const BulletVolleyInfo &info, const Vector &bulletEnd, ITraceFilter *filter,
		Vector &tracerEnd);
	// A bullet's hit on this entity: TakeTracedHit (the client has no damage
	// filters).
	virtual void FilteredTracedHit(const CTakeDamageInfo &info, const Vector &direction, CTraceResult *trace);
	// Gathers the hit (nothing when the entity takes no damage), then blood.
	virtual void TakeTracedHit(const CTakeDamageInfo &info, const Vector &direction, CTraceResult *trace);
	virtual void PlayImpactEffect(CTraceResult &trace, int damageType);
	virtual void EmitTracer(const Vector &start, const CTraceResult &trace, int tracerType);
	// The blood colour: -1 (none) here; characters answer their own.
	virtual int GetBloodKind() { return -1; }
	virtual const char *GetTracerEffectName() { return nullptr; }
	virtual const char *GetDamageDecalName(int damageType, char surfaceMaterial);
	// The decal of that name at the trace's end, from the engine's decal list
	// (nothing for a name not in it).
	virtual void ApplyDecalTrace(CTraceResult *trace, const char *decalName);
	// The impact effect ("Impact" for no name) at the trace's end.
	virtual void ApplyImpactTrace(CTraceResult *trace, int damageType, const char *customImpactName);
	// Where this entity's tracers start.
	void ComputeTracerStart(const Vector &source, Vector &start);
	// Blood sprayed back from a hit onto what lies behind.
	void SprayBloodDecals(float damage, const Vector &direction, CTraceResult *trace, int damageType);

	void MoveToLastNetworkedPosition();
	void AddToInterpolationList();
	void RemoveFromInterpolationList();
	void AddToTeleportList();
	void RemoveFromTeleportList();
	bool IsOnInterpolationList() const { return m_InterpolationListHandle != INVALID_LIST_HANDLE; }
	bool IsOnTeleportList() const { return m_TeleportListHandle != INVALID_LIST_HANDLE; }
	// The per-frame pass over the teleport and interpolation lists.
	static void InterpolateServerEntities();
	// Render start: entities on the parented list that follow their
	// parent's animation (effect 0x1 or 0x200) get a stale absolute
	// transform; later, bone-merged ones (0x1) recompute theirs.
	static void MarkParentedEntitiesDirty();
	static void RecomputeParentedEntities();
	// Render start: tool recording of the recording list (each pass is
	// also recorded in the call journal), and the visibility of entities
	// prediction created (recorded in the call journal only).
	static void ToolRecordEnties();
	static void AddVisibleEntities();
	// Once a frame on every entity: the frame's effects (lights).
	virtual void SimulateFrame() { UpdateFrameEffects(); }
	virtual void UpdateFrameEffects();
	// Recomputes every client entity's delays (cl_interp changed).
	static void RecomputeAllInterpolationDelays();

	// Rendering.
	void SetEffectFlags(int effects);
	int GetEffectFlags() const { return m_fEffects; }
	// In the leaf system while drawable, not dormant and allowed to draw;
	// else out of it, without a shadow.
	void RefreshVisibility();
	void AllowDrawing(bool allowed);
	void EnterLeafSystem(int renderGroup);
	void LeaveLeafSystem();
	void DestroyShadow();
	// The leaf system's group for this frame's blend and translucency.
	virtual int ChooseRenderGroup();
	// Creates or destroys the shadow as the shadow kind asks.
	void RefreshShadow();
	bool WantsToBeDrawn() override;
	bool IsTranslucentModel() override;
	// The render effect's alpha for this frame, stored as the render blend.
	void ComputeBlendAmount() override;
	int GetBlendAmount() const override { return m_nRenderFXBlend; }
	virtual int GetFadeAlpha() { return 255; }
	// 0 none, 2 rendered to texture (studio models).
	int GetShadowKind() override;
	bool AcceptsProjectedTextures(int flags) override;
	void GetDrawBounds(Vector &mins, Vector &maxs) override;
	// Where the entity's sounds on the channel come from, as heard from the
	// listener's position (null: unknown): false while dormant.
	virtual bool GetSoundPlacement(Vector *origin, QAngle *angles, float *radius,
		const Vector *listenerOrigin = nullptr, int channel = 0);
	// The debug boxes its flags (or "r_drawrenderboxes") ask for, 0.01 s each.
	void DrawDebugBoxes();
	// Draws a brush model (through the engine) and then the debug boxes;
	// other models are drawn by their own classes. Answers 1 when drawn.
	int DrawModelNow(int flags) override;
	int DrawBrushModel(bool sort);
	// The lights effect bits 0x2 and 0x4 ask for, for this frame.
	void EmitLightEffects();
	// The model renderer's instance: made once, destroyed with the entity or
	// its model; handed over with its decals to another entity.
	ModelInstanceHandle_t CreateModelInstanceHandle() override;
	ModelInstanceHandle_t GetModelInstanceHandle() const override { return m_ModelInstance; }
	void DestroyModelInstance();
	bool HandOverModelInstance(C_BaseEntity *other);
	// A studio model's instance (made when missing) loses every decal.
	void RemoveAllModelDecals();
	// A decal along the ray from start to end (lengthened by a tenth): on a
	// brush model through the effects, on a studio model through its
	// instance; with traceFirst the ray is clipped against the entity first
	// and a miss places nothing.
	void AddDecalAlongRay(const Vector &start, const Vector &end, const Vector &decalCentre, int hitbox,
		int decalIndex, bool traceFirst, CTraceResult &trace, int maxLevelOfDetail);
	virtual int SpareQueryZ(int query) { return 0; }
	// The start time of the entity's texture animation (its creation time),
	// and the notice that the animation wrapped (nothing here).
	virtual float GetAuxFloat() { return m_flCreateTime; }
	virtual void SpareHookN() {}
	bool HasModel() const { return m_nModelIndex != 0; }
	int GetDebugBoxFlags() const { return m_DebugBoxFlags; }
	void ToggleDebugBox(int bits) { m_DebugBoxFlags ^= static_cast<unsigned char>(bits); }

	// Tools recording (baseentity_toolrecording.cpp): fills the library-wide
	// BaseEntityRecordingState (time, model name, owner, effects, whether it
	// is drawn, draw placement) and stores it under "baseentity" in the
	// message; the clear releases what a class stored (nothing here).
	virtual void GetToolRecordingState(KeyValues *message);
	virtual void ClearToolRecordingState(KeyValues *message) {}

	// Think scheduling through the client think list.
	void ScheduleClientThink(float time);

	// Eyes and hearing: the eye point is the absolute origin plus the view
	// offset, the eye orientation the absolute angles (the local eye
	// orientation the local ones); the entity hears at its eye point.
	virtual Vector GetEyePoint() { return GetAbsoluteOrigin() + m_vecViewOffset; }
	virtual const QAngle &GetEyeOrientation() { return GetAbsoluteAngles(); }
	virtual const QAngle &GetLocalEyeOrientation() { return m_angRotation; }
	virtual Vector GetHearingPoint() { return GetEyePoint(); }
	// The direction vectors of the absolute angles (each optional), the
	// absolute transform brought up to date first.
	void GetDirectionVectors(Vector *forward, Vector *right, Vector *up);
	// Health as materials see it: the health over the maximum the entity
	// answers (GetMaxHealth), limited to 0..1; 1 when that maximum is 0.
	virtual int GetHealthValue() { return m_iHealth; }
	virtual void SetHealthValue(int health) { m_iHealth = health; }
	virtual int GetMaxHealth() { return 1; }
	float GetHealthFraction();
	// The per-entity random number material proxies read.
	float GetProxyRandomValue() const { return m_flProxyRandomValue; }
	bool IsAlive() const { return m_lifeState == 0; }

	// The physics object (game_shared/entity/baseentity_physics.cpp, one
	// source with the server's). Assigning one over another warns
	// "Overwriting physics object for %s\n" (the network class).
	// SyncFromPhysics takes a physics-moved entity's placement from its
	// object (not in a hierarchy; non-finite angles become zero, a non-finite
	// position is not taken); a sleeping interactive-debris object turns to
	// debris. The impulses (nothing for a zero vector) go to the physics
	// object of a physics-moved entity, else to the entity's own velocities.
	void AssignPhysicsObject(IPhysicsObject *object);
	virtual void SyncFromPhysics(IPhysicsObject *object);
	// The entity's physics objects, at most capacity of them, into the list;
	// their count. The base lists its one object, if it has one.
	virtual int ListPhysicsObjects(IPhysicsObject **list, int capacity);
	void AddVelocityImpulse(const Vector &impulse);
	void AddLocalVelocityImpulse(const Vector &impulse);
	void AddAngularImpulse(const Vector &impulse);
	// A changed collision group is stored and the entity's physics objects
	// (each listed one, up to 32) re-read their collision rules.
	void SetCollisionGroupValue(int group);
	void RefreshCollisionRules();
	// Whether a saved game keeps the physics objects whole: no here; client
	// ragdolls answer yes.
	virtual bool WantsPhysicsSaved() const { return false; }
	// Making the object (game_shared/entity/baseentity_physics.cpp, one source
	// with the server's; each releases the previous object first): a movable
	// object from the model with the solid kind and flags (move type 6, awake
	// unless asked to start asleep; none for solid kind 0); a shadow that
	// follows the entity (speeds 10000, moved and turned by the physics only
	// when allowed; a box for solid kinds 2 and 3, else the model) placed at
	// the entity; an immovable object (a box for solid kind 2, else the
	// model). Each answers the object, none when it cannot be made.
	IPhysicsObject *CreatePhysicsFromModel(int solidType, int solidFlags, bool startAsleep,
		PhysSolid *solid = nullptr);
	IPhysicsObject *CreatePhysicsShadow(bool allowMovement, bool allowRotation, PhysSolid *solid = nullptr);
	IPhysicsObject *CreateStaticPhysicsObject();
	// Releases the current object; the client always may (true).
	bool PreparePhysicsObject();
	// Destroys the physics object and forgets it (nothing without one).
	virtual void ReleasePhysicsObject();
	// Stores the move type and the move-collide mode, nothing else.
	void SetMoveKind(int moveType, int moveCollide = 0)
	{
		m_MoveType = moveType;
		m_MoveCollide = moveCollide;
	}
	// Following (game_shared/entity/baseentity_hierarchy.cpp, one source
	// with the server's): follows the parent's bones (attachment 0, not
	// moving, not solid, at the parent's origin; bone-merged when asked);
	// without a parent stops following. The effect entity and alternate
	// ticks: baseentity_state.cpp.
	void AttachAndFollow(C_BaseEntity *parent, bool boneMerge);
	void AttachEffectEntity(C_BaseEntity *entity);
	// Single player with "sv_alternateticks" on.
	static bool UsesAlternateTicks();
	// The player simulates the entity (game_shared/entity/
	// baseentity_playersimulation.cpp, one source with the server's): the
	// flag is raised, the entity goes on the player's list and the player is
	// kept as its simulating player (m_hPlayerSimulationOwner); or no longer
	// does: it leaves the list of that player when it still resolves.
	void MarkPlayerSimulated(C_BasePlayer *player);
	void ClearPlayerSimulated();
	// After an update: a player-simulated entity owned by the local player
	// joins that player's list. Before the entity goes: it leaves the local
	// player's list.
	void JoinLocalPlayerSimulation();
	void LeaveLocalPlayerSimulation();
	// Nothing on the client opens the precache window.
	static bool PrecacheWindowOpen() { return false; }

	// Map keys of client-only entities (game_shared/entity/
	// baseentity_keyvalues.cpp, one source with the server's). The key
	// is cut at its first '#'; keys compare ignoring case: "rendercolor" and
	// "rendercolor32" (red, green, blue; the alpha kept), "renderamt",
	// "disableshadows", "disablereceiveshadows", "nodamageforces" (a
	// nonzero integer sets their bit), "mins", "maxs" (one corner of the
	// collision box), "angle" (a yaw: -1 straight up, other negatives
	// straight down), "angles", "origin". False for any other key. Values
	// are outside input: numbers are read as decimal numbers only.
	// ParseEntityKeys hands every pair of an entity's map text to
	// ApplyKeyValue (keys and values in buffers of 2048 characters) and
	// answers false.
	virtual bool ParseEntityKeys(CEntityMapData *mapData);
	virtual bool ApplyKeyValue(const char *key, const char *value);
	bool ApplyKeyVector(const char *key, const Vector &value);
	bool ApplyKeyFloat(const char *key, float value);
	// Render colour and alpha (baseentity_render.cpp; stored only on a
	// change); the three-byte form keeps the alpha.
	void SetRenderColour(uint8 r, uint8 g, uint8 b, uint8 a);
	void SetRenderColour(uint8 r, uint8 g, uint8 b);
	void SetRenderAlpha(uint8 a);
	void AddEffectFlags(int effects) { SetEffectFlags(m_fEffects | effects); }

	// Named think contexts (game_shared/entity/baseentity_think.cpp, one
	// source with the server's): each a think function, a name (compared in
	// its first 32 characters, letter case included), its next think tick
	// (-1 never; 0 or less: nothing scheduled) and last think tick. A think
	// time t is the tick (int)(t / tick interval + 0.5), -1 never (TimeToTick).
	// "index" is a context's position; one that names no context (-1) means
	// the main think.
	typedef BASEPTR THINKPTR;
	struct thinkfunc_t
	{
		THINKPTR m_pfnThink;
		string_t m_iszContext;
		int m_nNextThinkTick;
		int m_nLastThinkTick;
	};
	THINKPTR GetThinkFunction() const { return m_pfnThink; }
	const CUtlVector<thinkfunc_t> &GetThinkContexts() const { return m_aThinkFunctions; }

	// Simulation (baseentity_simulate.cpp). One engine tick of an entity the
	// client simulates itself: at most once per tick (its simulation tick),
	// a move parent first, thinks before movement, then the move of its move
	// type: 0 thinks only (after bringing its transform up to date), 3 the
	// contexts then the default think, 4 and 5 a tossed or flying move with
	// gravity (5 without FL_FLY) swept against the world, 6 thinks only (the
	// physics engine moves it), 7 and 8 think only, 11 the class's
	// CustomPhysicsStep swept the same way. Any other type prints
	// "PhysicsSimulate: %s bad movetype %d" (a warning) every tick and does
	// nothing. Players override it to run their commands.
	virtual void PhysicsSimulate();
	// The contents mask of the entity's movement traces (0x0200400B).
	virtual unsigned int GetSolidMask();
	// The step of move type 11: position, velocity, angles and angular
	// velocity in and out; the base leaves them as they are.
	virtual void CustomPhysicsStep(Vector &position, Vector &velocity, QAngle &angles, Vector &angularVelocity) {}
	// The players' start of a simulation: the move parent simulates; false
	// when the entity already simulated in this engine tick, else the tick
	// is stored.
	bool BeginTickSimulation();
	// The due thinks of a kind (THINK_RUN_ALL: the default think, then each
	// context in order; THINK_RUN_MAIN_ONLY; THINK_RUN_CONTEXTS_ONLY). A
	// think is due when its tick is above 0 and not past the engine's tick
	// count; it is unscheduled before it runs (so it may schedule itself
	// again) and its last-think tick stamped after. False when a think marked
	// the entity for removal or released it (nothing of it is read then);
	// nothing runs while EFL_NO_THINK_FUNCTION is set.
	bool RunThinkFunctions(int kind);
	// One think (context index, -1 the default) when due; false as above.
	bool RunOneThink(int index, THINKPTR function);
	// Calls the think; with "think_limit" above 0 it is timed on the
	// platform clock, and a think longer than the limit (strictly) prints
	// "CLIENT:  %s(%s) thinking for %.02f ms!!!\n".
	void DispatchThinkTimed(THINKPTR function);
	// The default think: the think function when one is set.
	virtual void RunThink();
	// The entity's box swept from start by delta with its solid mask, in its
	// collision group, passing over itself; a non-solid entity (solid 0,
	// FSOLID_NOT_SOLID or FSOLID_VOLUME_CONTENTS) does not stop at monsters.
	void SweepEntityBox(const Vector &start, const Vector &delta, CTraceResult &trace);
	// Moves the entity by push as far as the sweep allows; its network
	// origin and angles become its local ones (interpolation starts from the
	// simulated place), and what it hit is reported as an impact.
	void SweepMove(const Vector &push, CTraceResult &trace);
	// Whether the entity can be stood on: not with FSOLID_NOT_STANDABLE; yes
	// for boxes, brushes and physics solids; otherwise when its model is a
	// brush model.
	bool CanBeStoodOn() const;
	// Base velocity from the water current when the water type carries one
	// (only without a move parent); whether the water level is above 1.
	bool ApplyWaterCurrent();
	// The class's own response to a hit of move-collide mode 2 (the other
	// movement steps: game_shared/entity/baseentity_shared.h).
	virtual void ResolveFlyCollision(CTraceResult &trace, Vector &velocity);
	void AssignAngularVelocity(const QAngle &angularVelocity)
	{
		m_vecAngVelocity = Vector(angularVelocity.x, angularVelocity.y, angularVelocity.z);
	}
	void AssignLocalAngles(const QAngle &angles) { SetLocalOrientation(angles); }

private:
	void SimulateParentedNone();
	void SimulateStepThinks();
	void SimulateThinkOnly();
	// Move types 4 and 5: the water current, the thinks, then TossMove.
	void SimulateTossMove();
	void SimulateCustomMove();

public:
	// Takes the last networked origin and angles as the local ones (when
	// they differ, or always when forced).
	void ApplyNetworkedPlacement(bool force);
	// Touches (baseentity_touch.cpp). Each entity's touch list names the
	// entities it touches (links from one pool of 1024 that never grows).
	// MarkAsTouched records or re-stamps the contact with other (none for
	// itself, its parent or child, a no-touch entity, two non-solid triggers
	// or one marked for removal; none when the pool is empty); a new contact
	// of a solid entity or trigger with a non-trigger fires TouchBegins, and
	// every seen contact HandleTouch. SetCheckUntouch(true) starts a new
	// stamp; CheckForUntouch ends the contacts not seen since (TouchEnds on
	// both sides) and switches the check off. Callbacks may end, start and
	// tear down anything: the link answered is the one still in the list
	// after them, or none.
	touchlink_t *MarkAsTouched(C_BaseEntity *other);
	void MarkTouchingBoth(C_BaseEntity *other);
	// A move hit other: both mark the contact, unless either is being removed
	// (FL_KILLME) or there is no other.
	void ReportImpact(C_BaseEntity *other, const CTraceResult &trace);
	// Whether the entity has a touch list now.
	virtual bool SpareQueryS();
	void SetCheckUntouch(bool check);
	bool CheckUntouchPending() const { return (m_iEFlags & EFL_CHECK_UNTOUCH) != 0; }
	void CheckForUntouch();
	virtual void TouchBegins(C_BaseEntity *other) {}
	// A contact continues: runs the touch function with other when one is
	// set (nothing is passed to the move parent on the client).
	virtual void HandleTouch(C_BaseEntity *other);
	virtual void TouchEnds(C_BaseEntity *other) {}
	// The touch function HandleTouch runs (none at first).
	void SetTouch(ENTITYFUNCPTR function) { m_pfnTouch = function; }

	const CBaseHandle &GetRefEHandle() const { return m_RefEHandle; }
	int GetEngineFlags() const { return m_iEFlags; }
	void SetEngineFlags(int flags) { m_iEFlags = flags; }
	int GetDataChangeEvent() const { return m_DataChangeEventRef; }

	// Library-wide recompute switch of absolute transforms and its stack.
	static void SetAbsoluteRecomputeAllowed(bool allowed);
	static bool IsAbsoluteRecomputeAllowed();
	static void PushAbsoluteRecomputeState(bool allowed);
	static void PopAbsoluteRecomputeState();

	// The fields the receive tables and the frame code address.
	struct WatchedVariable
	{
		unsigned short m_Type;
		unsigned short m_bNeedsToInterpolate;
		void *m_pValue;
		IInterpolatedVar *m_pHistory;
	};
	// The classname text AssignClassname stored (the caller's; none at first).
	const char *m_pszClassname = nullptr;
	CUtlVector<WatchedVariable> m_VarMap;
	int m_nAutoInterpolated;
	int m_nEntityIndex;
	unsigned char m_nRenderFX;
	unsigned char m_nRenderFXBlend;
	unsigned short m_nRenderOptions;
	uint32 m_clrRender;
	float m_flAnimTime;
	float m_flOldAnimTime;
	float m_flSimulationTime;
	float m_flOldSimulationTime;
	int m_fEffects;
	unsigned char m_nRenderMode;
	unsigned char m_nOldRenderMode;
	bool m_bReadyToDraw;
	int m_nCreationTick;
	short m_nModelIndex;
	unsigned char m_lifeState;
	// Whether bullets' hits are gathered: 0 no, otherwise yes (players 2).
	unsigned char m_takedamage;
	int m_iHealth;
	int m_iTeamNum;
	CPredictableEntityId m_PredictableID;
	float m_flCreateTime;
	float m_flLastMessageTime;
	Vector m_vecViewOffset;
	Vector m_vecVelocity;
	Vector m_vecAbsVelocity;
	Vector m_vecAngVelocity;
	float m_flProxyRandomValue;
	int m_ThinkListHandle;
	int m_iEFlags;
	int m_MoveType;
	int m_MoveCollide;
	unsigned char m_iParentAttachment;
	unsigned char m_iOldParentAttachment;
	bool m_bDormant;
	CBaseHandle m_pMoveParent;
	CBaseHandle m_pMoveChild;
	CBaseHandle m_pMovePeer;
	CBaseHandle m_pMovePrevPeer;
	CBaseHandle m_hNetworkMoveParent;
	CBaseHandle m_hOldMoveParent;
	// The embedded collision property. Its change notifications stay empty on
	// the client: writing a networked field here notifies nobody.
	class NetworkVar_m_Collision : public CCollisionProperty
	{
	};
	NetworkVar_m_Collision m_Collision;
	const EngineModel *m_pModel;
	IPhysicsObject *m_pPhysicsObject;
	unsigned short m_hRender;     // the leaf system's handle, INVALID_LIST_HANDLE for none
	unsigned short m_ShadowHandle; // the shadow manager's handle, INVALID_LIST_HANDLE for none
	bool m_bDrawingAllowed;
	ModelInstanceHandle_t m_ModelInstance;
	uint32 m_fDataObjectTypes;
	CBaseHandle m_hGroundEntity;
	float m_flElasticity;
	float m_flShadowCastDistance;
	CBaseHandle m_ShadowDirUseOtherEntity;
	Vector m_vecAbsOrigin;
	QAngle m_angAbsRotation;
	Vector m_vecOldOrigin;
	QAngle m_vecOldAngRotation;
	Vector m_vecOrigin;
	CInterpolatedVar<Vector> m_iv_vecOrigin;
	QAngle m_angRotation;
	CInterpolatedVar<QAngle> m_iv_angRotation;
	Matrix3x4 m_rgflCoordinateFrame;
	string_t m_ModelName = nullptr; // pooled model name (saved)
	Vector m_vecNetworkOrigin;
	QAngle m_angNetworkAngles;
	int m_fFlags;
	int m_CollisionGroup;
	bool m_bIsPlayerSimulated;
	// The player that simulates the entity while m_bIsPlayerSimulated is set.
	CBaseHandle m_hPlayerSimulationOwner;
	bool m_bSimulatedEveryTick;
	bool m_bAnimatedEveryTick;
	bool m_bAlternateSorting;
	unsigned char m_iTextureFrameIndex;
	unsigned char m_DebugBoxFlags;
	int m_DataChangeEventRef;
	CBaseHandle m_hOwnerEntity;
	CBaseHandle m_hEffectEntity;
	int m_ParentedListIndex;
	float m_fClipPlane[4];
	bool m_bEnableClipPlane;
	unsigned short m_InterpolationListHandle;
	unsigned short m_TeleportListHandle;
	// Movement state the shared movement and the receive tables write.
	float m_flFriction;
	float m_flGravity;
	Vector m_vecBaseVelocity;
	unsigned char m_nWaterLevel;
	unsigned char m_nWaterType;
	int m_nNextThinkTick;
	int m_nLastThinkTick = 0;
	THINKPTR m_pfnThink = nullptr;
	ENTITYFUNCPTR m_pfnTouch = nullptr;
	CUtlVector<thinkfunc_t> m_aThinkFunctions;
	// The stamp of the contacts seen since the last untouch check.
	int m_nTouchStamp;
	// The engine tick of the last simulation; -1 lets it simulate again.
	int m_nSimulationTick;
	// Prediction.
	bool m_bPredictionEligible;
	bool m_bIsPredictionActive;
	void *m_pOriginalData;
	void *m_pIntermediateData[MULTIPLAYER_BACKUP];
	PredictionCreationRecord *m_pPredictionContext;
	bool m_bRemovalPending;
	int m_nRemovalPacket;
	// The tools' handle of the entity (CClientTools); 0 while it has none.
	uint32 m_ToolHandle = 0;
	// Tool recording: the flag puts the entity's handle on the recording
	// list or takes it off. While the tools record, each frame every
	// flagged entity on the list posts its state ("entity_state", filled by
	// GetToolRecordingState) under its tool handle, once a frame.
	void EnableToolRecording(bool enable);
	bool IsToolRecording() const { return m_bToolRecording; }
	void RecordToolState();
	bool m_bToolRecording = false;
	int m_nLastRecordedFrame = -1;

protected:
	// The removal step of SUB_Remove without its health check: a predicted
	// entity is made not solid, marked for deletion and stopped, then every
	// entity is released.
	void RemoveNow();

	CBaseHandle m_RefEHandle;
};

// Movement helpers shared with the server (game_shared/entity/
// baseentity_movement.cpp): "sv_gravity" times the entity's gravity scale
// (1 for 0); the velocity with its component into the plane taken away,
// overbounce times (near-zero components 0; answers 1 for a floor, 2 for a
// wall); the base velocity set.
float EffectiveGravity(C_BaseEntity *entity);
int ClipVelocityToPlane(const Vector &in, const Vector &normal, Vector &out, float overbounce);
void StoreBaseVelocity(C_BaseEntity *entity, const Vector &velocity);

// Touch links. UnlinkToucher ends other's contact with the entity (other's
// TouchEnds when the contact had started); RemoveTouchLink ends one contact
// of the owner and frees the link; RemoveAllTouchLinks, at teardown, ends
// every contact of the entity on the other side (its own TouchEnds does not
// run) and leaves no link naming it. AllocTouchLink prints "AllocTouchLink:
// failed to allocate touchlink_t.\n" (developer) when all 1024 are in use.
void UnlinkToucher(C_BaseEntity *entity, C_BaseEntity *other);
void RemoveTouchLink(C_BaseEntity *owner, touchlink_t *link);
void RemoveAllTouchLinks(C_BaseEntity *entity);
touchlink_t *AllocTouchLink();
void FreeTouchLink(touchlink_t *link);
int TouchLinksInUse();

// Ground links: the entities standing on an entity, in the ground's list.
struct groundlink_t;
// Links the stander to the ground's list (the link there already, or none
// when the pool is exhausted); the stander gets the on-ground flag.
groundlink_t *LinkGround(C_BaseEntity *ground, C_BaseEntity *stander);
// Unlinks the stander from the ground's list; an emptied list goes.
void UnlinkGround(C_BaseEntity *stander, C_BaseEntity *ground);
// Frees every link of the entity's own list (it is going away).
void RemoveAllGroundLinks(C_BaseEntity *entity);
// Unlinks one link of the ground's list; the entity it names leaves the ground.
void FreeGroundLink(C_BaseEntity *ground, groundlink_t *link);
// Ground links in use, of the pool's 2048.
int GroundLinksInUse();

// The entity a debug-box command's argument names (its index); null for no
// argument, -1 (the entity under the crosshair) and unknown indices.
C_BaseEntity *DebugBoxCommandTarget(const char *argument);

// The data-changed queue of the frame: each entity whose data changed gets
// one OnDataChanged at render start, a creation winning over a change.
// Answers true when a record was queued (the stored index was -1).
bool QueueDataChangedEvent(IClientNetworkable *entity, int updateType, int *storedEvent);
// Unlinks a queued record (an entity deleted before the pass).
void CancelDataChangedEvent(int *storedEvent);
// Calls each queued entity's OnDataChanged once and empties the queue.
void ProcessDataChangedEvents();

// The engine's time stamp of the last received update, kept at the start of
// each network update.
extern float g_flLastReceivedTimeStamp;

// Times and ticks of the think schedule (game_shared/entity/
// baseentity_think.cpp): truncate(time / tick interval + 0.5); the time -1
// (never) gives the tick -1, a time beyond the tick range INT32_MIN, and
// without a tick length every time gives the tick 0. A tick's time is tick x
// tick interval.
int TimeToTick(float time);
float TickToTime(int tick);

// Received tick folding: the full tick of the low bits of a tick number the
// server sent, near the client's tick count, in seconds.
float FoldReceivedTickTime(int received, int clientTick, float tickInterval);

class CUserCmd;
// The prediction random seed from the command (its random seed), or -1 for
// no command.
void SetPredictionSeedFromCommand(const CUserCmd *command);
