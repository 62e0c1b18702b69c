// CBaseEntity: the root class of every server entity, under the engine's
// entity interfaces (IHandleEntity, IServerUnknown, IServerEntity).
//
// Its virtual operations are named once here, in the slot order the engine
// and every derived class share, each with the base class's behaviour. The
// bodies live by area in the baseentity_*.cpp files beside this header
// (construction and removal, hierarchy, state and restore, inputs, damage,
// movement, physics objects, networking, debug displays, ...); what the
// client's entity shares is in game_shared/entity/.
//
// Entities live in engine entity memory (operator new/delete go through the
// engine server interface), which is zero-filled.
#pragma once

#include "engine/contents.h"

#include "engine/checktransmitinfo.h"
#include "engine/ienginetrace.h"
#include "game/iserverentity.h"
#include "game/sendtable.h"
#include "game_shared/entity/collisionproperty.h"
#include "game_shared/entity/effectflags.h"
#include "game_shared/entity/entityflags.h"
#include "game_shared/entity/movekinds.h"
#include "server/core/entity/ehandle.h"
#include "server/core/entity/networkproperty.h"
#include "game_shared/entity/predictableid.h"
#include "server/core/io/entityoutput.h"
#include "game_shared/core/gamestringpool.h"
#include "server/core/save/datadesc.h"
#include "tier1/convar.h"
#include "tier1/matrix3x4.h"
#include "tier1/utllinkedlist.h"
#include "tier1/utlvector.h"
#include "tier1/vector.h"

class CBaseAnimating;
class CBaseCombatCharacter;
class CTeam;
class CSkyCamera;
class CRecipientFilter;
struct physicspushlist_t;
class CAI_BaseNPC;
class IResponseSystem;
class IEntitySaveUtils;
class ISave;
class IRestore;
class CTakeDamageInfo;
class DamageScaleEntry;
struct BulletVolleyInfo;
class IPhysicsObject;
struct PhysSolid;
class CBasePlayer;
class IServerVehicle;
class CEntityMapData;
class AI_ResponseCriteria;
struct CGameCollisionEvent;
struct EntityMessageLogEntry;
struct EngineModel;
struct StepSimulationData;
struct touchlink_t;
struct groundlink_t;
class CServerClassRecord;
struct SendPropTable;
class IRecipientFilter;
struct EmitSoundParams;
struct SoundScriptParams;

// Engine flags (m_iEFlags), entity flags (m_fFlags), capability flags and
// collision groups: game_shared/entity/entityflags.h. Effect flags
// (m_fEffects): game_shared/entity/effectflags.h.

// Debug-overlay bits (m_debugOverlays), set by the developer commands.
#define OVERLAY_TEXT_BIT 0x00000001            // overlay text (DrawDebugText)
#define OVERLAY_NAME_BIT 0x00000002            // the name
#define OVERLAY_BBOX_BIT 0x00000004            // the collision box
#define OVERLAY_PIVOT_BIT 0x00000008           // the pivot axes
#define OVERLAY_MESSAGE_BIT 0x00000010         // the message log, input and output trace
#define OVERLAY_ABSBOX_BIT 0x00000020          // the surrounding box
#define OVERLAY_RBOX_BIT 0x00000040            // the other surrounding-box display
#define OVERLAY_SHOW_BLOCKSLOS 0x00000080      // highlighted as a line-of-sight blocker
#define OVERLAY_ATTACHMENTS_BIT 0x00000100     // attachment points
#define OVERLAY_AUTOAIM_BIT 0x00000200         // the auto-aim radius

// Use types (ReceiveUse).
enum USE_TYPE
{
	USE_OFF = 0,
	USE_ON = 1,
	USE_SET = 2,
	USE_TOGGLE = 3,
};

// Move types and move-collide modes: game_shared/entity/movekinds.h.

// Life states of an entity (m_lifeState).
enum
{
	LIFE_ALIVE = 0,
	LIFE_DYING = 1,
	LIFE_DEAD = 2,
};

// Change kinds of InvalidatePhysicsRecursive.
enum InvalidatePhysicsBits_t
{
	POSITION_CHANGED = 0x1,
	ANGLES_CHANGED = 0x2,
	VELOCITY_CHANGED = 0x4,
	ANIMATION_CHANGED = 0x8,  // only what hangs on the entity's attachments moves
};

class CBaseEntity : public IServerEntity
{
public:
	DECLARE_DATADESC_MAP()

	// Engine entity memory.
	static void *operator new(size_t size);
	static void operator delete(void *memory);

	// A networked entity, or one that lives only on the server.
	explicit CBaseEntity(bool serverOnly = false);
	~CBaseEntity() override;
	CBaseEntity(const CBaseEntity &) = delete;
	CBaseEntity &operator=(const CBaseEntity &) = delete;

	// Destroys the entity and returns its memory to the engine, with the
	// in-destructor flag set while the destructors run.
	void DestroyAndFree();

	// ------------------------------------------------------------------
	// Virtual operations, in slot order.

	// IHandleEntity (after the destructor)
	void SetEntityHandle(const CBaseHandle &handle) override;
	const CBaseHandle &GetEntityHandle() const override { return m_RefEHandle; }
	// IServerUnknown
	ICollideable *GetCollisionObject() override { return &m_Collision; }
	IServerNetworkable *GetNetworkObject() override { return &m_Network; }
	CBaseEntity *GetEntityObject() override { return this; }
	// IServerEntity
	int GetModelNumber() const override { return m_nModelIndex; }
	const char *GetModelPath() const override { return m_ModelName; }
	void SetModelNumber(int index) override;

	virtual const char *GetDeclaredClassName() { return "CBaseEntity"; }
	virtual CServerClassRecord *GetNetworkClass();
	virtual const char *GetNetworkClassName() { return "CBaseEntity"; }
	virtual int NetworkClassDeclared() { return 0; }
	virtual DataDescMap *GetDataDescription() { return &m_DataMap; }
	virtual bool RayTestCollision(const CTraceRay &ray, unsigned int contentsMask, CTraceResult &trace) { return false; }
	virtual bool RayTestHitboxes(const CTraceRay &ray, unsigned int contentsMask, CTraceResult &trace) { return false; }
	virtual void ComputeWorldBounds(Vector *mins, Vector *maxs) {}
	virtual bool CollidesWithGroup(int collisionGroup, int contentsMask) const;
	virtual void AssignOwner(CBaseEntity *owner);
	virtual int DecideTransmit(const CCheckTransmitInfo *info);
	virtual int RecomputeTransmitState();
	virtual void MarkForTransmit(CCheckTransmitInfo *info, bool always);
	virtual const char *GetTracerEffectName() { return nullptr; }
	virtual void SpawnEntity() {}
	virtual void PrecacheAssets() {}
	virtual void AssignModel(const char *modelPath);
	virtual void FinishConstruction(const char *classname);
	virtual void OnClientActivated() {}
	virtual bool ParseEntityKeys(CEntityMapData *mapData);
	virtual bool ApplyKeyVector(const char *key, const Vector &value);
	virtual bool ApplyKeyFloat(const char *key, float value);
	virtual bool ApplyKeyValue(const char *key, const char *value);
	virtual void ActivateOnLevelStart();
	virtual void AttachToParent(CBaseEntity *parent, int attachment);
	virtual int GetCapabilityFlags();
	virtual bool ReceiveInput(const char *inputName, CBaseEntity *activator, CBaseEntity *caller, variant_t value,
		int outputID);
	virtual void GetInputEffectPosition(const char *text, Vector &origin, QAngle &angles);
	// Draws what the debug-overlay bits select (baseentity_debug.cpp).
	virtual void DrawDebugShapes();
	// Without bit OVERLAY_TEXT_BIT 1; else draws "(%d) Name: %s (%s)" and
	// "Model:%s" on lines 1 and 2 and answers the next free line (3).
	virtual int DrawDebugText();
	virtual int SaveState(ISave &save);
	virtual int RestoreState(IRestore &restore);
	virtual bool WantsPhysicsSaved() { return true; }
	virtual void BeforeSave(IEntitySaveUtils *utils);
	// After a restore: back on the simulation list, touches checked again
	// (without firing), a body handed to a client ragdoll hidden, and the
	// link to a parent that did not come back with it rebuilt.
	virtual void AfterRestore();
	virtual int GetRequiredEdictSlot() { return -1; }
	virtual void RunMoveDone();
	virtual void RunThink();
	virtual void NextThinkTickChangedAt(const void *field) {}
	virtual void NextThinkTickChanged() {}
	virtual CBaseAnimating *AsAnimating() { return nullptr; }
	virtual IResponseSystem *GetResponseRules() { return nullptr; }
	virtual void DispatchConceptResponse(const char *conceptName);
	virtual int GetRelationshipClass() { return 0; }
	virtual void NoticeEntityDeath(CBaseEntity *victim) {}
	virtual bool AttractsAutoAim(CBaseEntity *player) { return false; }
	virtual float AutoAimRadius() { return 24.0f; }
	virtual Vector AutoAimCentre() { return GetWorldCentre(); }
	virtual bool DamageFilterAllows(const CTakeDamageInfo &info);
	virtual void TakeTracedHit(const CTakeDamageInfo &info, const Vector &direction, CTraceResult *trace);
	virtual bool MeleeCanHit(CBaseEntity *attacker) { return true; }
	virtual int ApplyDamage(const CTakeDamageInfo &info);
	// Adds health up to the maximum when the entity takes damage; 1 when
	// any was added.
	virtual int GainHealth(float amount, int damageKind);
	virtual void HandleKilled(const CTakeDamageInfo &info);
	virtual void HandleKilledOther(CBaseEntity *victim, const CTakeDamageInfo &info) {}
	virtual int GetBloodKind() { return -1; }
	virtual bool IsTriggeredBy(CBaseEntity *activator) { return true; }
	virtual bool IsNonPlayerCharacter() { return false; }
	virtual CBaseCombatCharacter *AsCombatCharacter() { return nullptr; }
	virtual float GetActionDelay() { return 0.0f; }
	virtual bool IsMovingNow();
	virtual const char *GetDamageDecalName(int damageType, char surfaceMaterial);
	virtual void ApplyDecalTrace(CTraceResult *trace, const char *decalName);
	virtual void ApplyImpactTrace(CTraceResult *trace, int damageType, const char *customImpactName);
	virtual bool IsControlledBy(CBaseEntity *player) { return false; }
	// The top speed of a train a player drives (0: none).
	virtual float TrainMaxSpeed() { return 0.0f; }
	virtual bool TargetsName(const char *name);
	virtual bool IsPlayerClass() const { return false; }
	virtual bool ReservedQueryA() { return false; }
	virtual bool IsConnectedClient() { return false; }
	virtual bool IsTemplateEntity() { return false; }
	virtual bool ReservedQueryB() { return false; }
	virtual IServerVehicle *GetVehicleInterface() { return nullptr; }
	virtual bool CanBeViewed();
	virtual void ChangeTeam(int team);
	virtual void HandleEntityEvent(int event, int data);
	virtual bool MayStandOnEdict(ServerEdict *edict);
	virtual bool MayStandOn(CBaseEntity *surface);
	virtual CBaseEntity *GetTargetEnemy() { return nullptr; }
	virtual const CBaseEntity *GetTargetEnemyConst() const { return nullptr; }
	virtual void ReceiveUse(CBaseEntity *activator, CBaseEntity *caller, int useType, float value);
	virtual void TouchBegins(CBaseEntity *other);
	virtual void HandleTouch(CBaseEntity *other);
	virtual void TouchEnds(CBaseEntity *other);
	virtual void BlockBegins(CBaseEntity *blocker) {}
	virtual void HandleBlocked(CBaseEntity *blocker);
	virtual void BlockEnds(CBaseEntity *blocker) {}
	virtual void PhysicsSimulate();
	virtual void PrepareForRemoval();
	virtual void StopLoopedSounds() {}
	virtual bool MayFadeOut();
	virtual void TeleportTo(const Vector *origin, const QAngle *angles, const Vector *velocity);
	virtual void OnSystemEvent(CBaseEntity *watched, int eventType, void *params) {}
	virtual void EmitTracer(const Vector &start, const CTraceResult &trace, int tracerType);
	virtual void FireBulletVolley(const BulletVolleyInfo &info);
	virtual void PlayImpactEffect(CTraceResult &trace, int damageType);
	virtual CBaseEntity *RespawnCopy() { return nullptr; }
	virtual bool IsMasterLocked() { return false; }
	virtual void AddResponseCriteria(AI_ResponseCriteria &criteria);
	virtual void MaxHealthChangedAt(const void *field) {}
	virtual void MaxHealthChanged() {}
	virtual void HealthChangedAt(const void *field) {}
	virtual void HealthChanged() {}
	virtual void LifeStateChangedAt(const void *field) {}
	virtual void LifeStateChanged() {}
	virtual void TakeDamageModeChangedAt(const void *field) {}
	virtual void TakeDamageModeChanged() {}
	virtual int ReservedQueryC() { return 0; }
	virtual float GetDamageAmount() { return 0.0f; }
	virtual void SetDamageAmount(float amount) {}
	virtual Vector GetEyePoint();
	virtual const QAngle &GetEyeOrientation();
	virtual const QAngle &GetLocalEyeOrientation() { return m_angRotation; }
	virtual Vector GetHearingPoint() { return GetEyePoint(); }
	virtual Vector GetAimPointBody(const Vector &source, bool noisy) { return GetWorldCentre(); }
	virtual Vector GetAimPointHead() { return GetEyePoint(); }
	virtual void GetDirectionVectors(Vector *forward, Vector *right, Vector *up);
	virtual const Vector &GetEyeOffset() { return m_vecViewOffset; }
	virtual Vector GetSmoothVelocity();
	virtual void QueryVelocity(Vector *velocity, Vector *angularVelocity);
	virtual bool CanSeePoint(const Vector &point, int mask, CBaseEntity **blocker);
	virtual bool CanSeeEntity(CBaseEntity *other, int mask, CBaseEntity **blocker);
	virtual bool VisibleToNpc(CAI_BaseNPC *npc) { return true; }
	virtual float GetOutgoingDamageScale(CBaseEntity *victim);
	virtual float GetIncomingDamageScale(CBaseEntity *attacker);
	virtual bool ReservedQueryD() { return false; }
	virtual bool ReservedQueryE() { return false; }
	virtual Vector GetGroundVelocityForRiders() { return Vector(0.0f, 0.0f, 0.0f); }
	virtual bool ReservedQueryF() { return false; }
	virtual void ReservedHookG() {}
	virtual Vector GetWorldCentre();
	virtual Vector GetSoundOrigin() { return GetWorldCentre(); }
	virtual bool BuildPhysicsObject() { return false; }
	virtual bool ForcePhysicsCollision(IPhysicsObject *object, IPhysicsObject *otherObject) { return false; }
	virtual void ReleasePhysicsObject();
	virtual void SyncFromPhysics(IPhysicsObject *object);
	virtual int PhysicsApplyDamage(const CTakeDamageInfo &info);
	virtual void ShadowPhysicsCollided(int index, CGameCollisionEvent *event) {}
	virtual void ShadowPhysicsUpdated(IPhysicsObject *object) {}
	virtual void PhysicsCollided(int index, CGameCollisionEvent *event);
	virtual void PhysicsFrictionEvent(IPhysicsObject *object, float energy, int surface, int otherSurface);
	virtual void MoveShadowToCurrent(float timeStep);
	virtual int ListPhysicsObjects(IPhysicsObject **list, int capacity);
	virtual CBaseEntity *GetRecentPhysicsAttacker(float window) { return nullptr; }
	virtual unsigned int GetSolidMask() { return MASK_SOLID_BASE; }
	virtual void ResolveFlyCollision(CTraceResult &trace, Vector &velocity);
	virtual void CustomPhysicsStep(Vector &origin, Vector &velocity, QAngle &angles, QAngle &angularVelocity) {}
	virtual const Vector &GetSteppedOrigin() { return m_vecOrigin; }
	virtual const QAngle &GetSteppedAngles() { return m_angRotation; }
	virtual bool WantsWaterImpacts() { return true; }
	virtual void EntityFlagsChangedAt(const void *field) {}
	virtual void EntityFlagsChanged() {}
	virtual void WaterLevelChangedAt(const void *field);
	virtual void WaterLevelChanged() {}
	virtual void GroundEntityChangedAt(const void *field) {}
	virtual void GroundEntityChanged() {}
	virtual void BaseVelocityChangedAt(const void *field) {}
	virtual void BaseVelocityChanged() {}
	virtual void FrictionChangedAt(const void *field);
	virtual void FrictionChanged() {}
	virtual void VelocityChangedAt(const void *field);
	virtual void VelocityChanged() {}
	virtual void ViewOffsetChangedAt(const void *field);
	virtual void ViewOffsetChanged() {}

	// ------------------------------------------------------------------
	// Names and matching.

	// '*' in the pattern matches any rest of the name; "!player" (target names
	// only) matches every player. An entity without the name matches only an
	// empty pattern or one that begins with '*'. Case is ignored.
	bool TargetNameMatches(const char *pattern);
	bool ClassnameMatches(const char *pattern);
	void SetClassnameText(const char *text);
	const char *GetClassname() const { return m_iClassname ? m_iClassname : ""; }
	const char *GetEntityName() const { return m_iName ? m_iName : ""; }
	// "<<null>>" for no entity; else its target name, else its classname, else "".
	static const char *GetDebugLabel(const CBaseEntity *entity);

	// Debug displays (baseentity_debug.cpp). One overlay text line of the
	// entity, at the centre of its collision box.
	void DrawOverlayText(int line, const char *text, float duration, int r, int g, int b, int a);
	// The message log: lines of text, newest first, each with its start and
	// expiry time in whole seconds; drawn and aged by DrawMessageLog (bit
	// OVERLAY_MESSAGE_BIT), at most ten kept; freed with the entity.
	void AddToMessageLog(const char *text, float lifetime);
	// An accepted input and a fired connection, logged for 10 s and printed
	// at developer level 2.
	void LogInputMessage(const char *inputName, CBaseEntity *caller, const variant_t &value);
	void LogOutputMessage(const CEventAction *connection);
	void DrawMessageLog();
	void FreeMessageLog();
	int MessageLogCount() const;
	// The first entity whose name matches m_target; none without a target.
	CBaseEntity *FindMyTarget();
	// The first entry of the description chain with the key or output flag
	// whose external name equals the name ignoring case, read into the value.
	bool ReadKeyField(const char *externalName, variant_t *value);

	// ------------------------------------------------------------------
	// Engine side.

	ServerEdict *GetEdict() const { return m_Network.GetEdictRecord(); }
	CServerNetworkProperty *NetworkProp() { return &m_Network; }
	const CServerNetworkProperty *NetworkProp() const { return &m_Network; }
	CCollisionProperty *CollisionProp() { return &m_Collision; }
	const CCollisionProperty *CollisionProp() const { return &m_Collision; }
	// The edict's index in the engine's edict array; -1 without an edict.
	int EntityIndex() const { return m_Network.EntityIndex(); }
	// The engine's model record of the model index.
	const EngineModel *ModelHandle() const;
	bool IsBrushModel() const;

	// State flags.
	int GetEngineFlags() const { return m_iEFlags; }
	void AddEngineFlags(int flags);
	void RemoveEngineFlags(int flags) { m_iEFlags &= ~flags; }
	bool IsDormant() const { return (m_iEFlags & EFL_DORMANT) != 0; }
	bool IsMarkedForDeletion() const { return (m_iEFlags & EFL_KILLME) != 0; }

	// ------------------------------------------------------------------
	// Transmission.

	// Replaces the transmit bits (0x38) of the edict's flags; with "never",
	// tells the engine the edict's flags changed. The edict's flags, or 0
	// without an edict.
	int SetEdictTransmitFlags(int state);
	// Recomputes the transmit state unless its owner count is above 0.
	int RefreshTransmitState();

	// ------------------------------------------------------------------
	// Networked-field change reports.

	// The field at this address inside the entity changed: the pending flag
	// while changes are deferred, else the edict notes its offset; nothing
	// without an edict.
	void NoteNetworkVarChanged(const void *field);
	// The whole networked state changed.
	void MarkEdictChanged();

	// Networked-field setters: each compares first (floats by their bits,
	// vectors all three components) and reports a change before storing.
	void StoreSimulationTime(float time);
	void StoreAnimTime(float time);
	void OrSpawnFlags(int bits);
	void AndSpawnFlags(int mask);
	void AndEffects(int mask);
	void AddEffectFlags(int bits);
	void SetEffectFlags(int word);
	void StoreRenderColor(uint8 r, uint8 g, uint8 b);
	void StoreRenderColor(uint8 r, uint8 g, uint8 b, uint8 a);
	// The colour as one 32-bit value: red in the low byte, then green, blue
	// and alpha.
	void StoreRenderColorWord(uint32 colour);
	void SetRenderAlpha(uint8 alpha);
	void StoreRenderMode(uint8 mode);
	void StoreRenderFX(uint8 fx);
	void StoreTextureFrameIndex(uint8 index);
	void StoreModelIndex(int index);
	void StoreMoveType(uint8 moveType);
	void StoreMoveCollide(uint8 moveCollide);
	void StoreParentAttachment(uint8 attachment);
	void StoreCollisionGroup(int group);
	void StoreTeamNumber(int team);
	void StoreShadowCastDistance(float distance);
	void StoreElasticity(float elasticity);
	void StoreSimulatedEveryTick(bool value);
	void StoreAnimatedEveryTick(bool value);
	void StoreAlternateSorting(bool value);
	void StoreLocalOriginValue(const Vector &origin);
	void AddToLocalOriginValue(const Vector &delta);
	void StoreLocalRotationValue(const QAngle &angles);
	void StoreVelocityValue(const Vector &velocity);
	void AssignViewOffset(const Vector &offset);
	void SetWaterLevelTo(uint8 level);
	void StoreFriction(float friction);
	void StoreOwnerEntity(CBaseEntity *owner);
	void StoreMoveParent(CBaseEntity *parent);
	void StoreEffectEntity(CBaseEntity *entity);
	// Health: new = old - amount truncated towards zero, through HealthChangedAt.
	void SubtractHealth(float amount);
	void StoreHealth(int health);
	void StoreTakeDamageMode(uint8 mode);

	// ------------------------------------------------------------------
	// Position and hierarchy.

	const Vector &GetLocalOrigin() const { return m_vecOrigin; }
	const QAngle &GetLocalAngles() const { return m_angRotation; }
	const Vector &GetLocalVelocity() const { return m_vecVelocity; }
	// The absolute origin, angles and velocity, recomputed first when stale.
	const Vector &CurrentAbsOrigin();
	const QAngle &CurrentAbsAngles();
	const Vector &CurrentAbsVelocity();
	// Brings the absolute transform (origin, angles, coordinate frame) up to
	// date from the local values and the move parent's transform.
	void RecomputeAbsoluteTransform();
	void RecomputeAbsoluteVelocity();
	// The entity-to-world matrix, recomputed first when stale.
	const Matrix3x4 &EntityToWorld();
	// The matrix the local values are relative to: the world matrix of the
	// parent's attachment when the entity hangs on one and the parent yields
	// it, else the parent's entity-to-world matrix; the identity without a
	// move parent.
	void GetParentToWorldTransform(Matrix3x4 &out);
	// Absolute setters: each stops when the value is unchanged, else marks
	// the subtree stale and derives the local value against the parent.
	void SetAbsoluteOrigin(const Vector &origin);
	void SetAbsoluteAngles(const QAngle &angles);
	void SetAbsoluteVelocity(const Vector &velocity);
	// Local setters: on a change, mark the subtree stale and store (a local
	// origin with a non-finite component is ignored).
	void AssignLocalOrigin(const Vector &origin);
	void AssignLocalAngles(const QAngle &angles);
	void AssignLocalVelocity(const Vector &velocity);
	// Marks the cached absolute values of the entity and its children stale
	// for the change kinds (POSITION_CHANGED ...).
	void InvalidatePhysicsRecursive(int changeFlags);
	// Following the parent's bones (effect 0x1, move type 0, a move parent).
	bool IsFollowingEntity();
	CBaseEntity *FollowedEntity();
	void StopFollowing();
	// Holds a pusher back to where the children its physics shadows move
	// could follow it.
	void UpdatePushedHierarchy(IPhysicsObject *object);
	// Every physics object of the entity reads its collision rules again.
	void RefreshCollisionRules();
	// Engine flag 0x10: the entity or one of its descendants is a player.
	void UpdatePlayerChildFlag();

	// Simulation by move type (baseentity_movement.cpp). Each step runs the
	// entity's due thinks first and stops when a think removed the entity.
	void MoveStepNone();
	// Fly (4) and fly with gravity (5): the due thinks, then TossMove.
	void MoveStepFly();
	void MoveStepNoclip();
	void MoveStepCustom();
	// Moves the absolute origin along push by a swept hull trace.
	void SweepMove(const Vector &push, CTraceResult &trace);
	// Whether the hull is stuck where it stands; stuckIn gets what it is in.
	bool IsStuckInPlace(CBaseEntity **stuckIn);
	bool IsDeepInWater() const;
	// On a conveyor ground entity: its velocity becomes the base velocity.
	void TakeConveyorVelocity();
	// After a move from previousOrigin (none: in place): asks for the touch
	// check and tells the engine the solid or trigger moved.
	void TouchTriggersHere(const Vector *previousOrigin);
	// Depth first through the children: each solid child or trigger touches
	// its triggers where it is, each child not of move type 6 moves its
	// physics shadow there.
	void RelinkChildren(float timeStep);

	CBaseEntity *OwnerEntity() const { return m_hOwnerEntity.Get(); }
	CBaseEntity *MoveParentEntity() const { return m_hMoveParent.Get(); }
	CBaseEntity *FirstMoveChild() const { return m_hMoveChild.Get(); }
	CBaseEntity *NextMovePeer() const { return m_hMovePeer.Get(); }
	// The top of the parent chain; the entity itself without a parent
	// (game_shared/entity/baseentity_hierarchy.cpp, one source with the
	// client's).
	CBaseEntity *RootOfParentChain();
	// Finds the first entity of that name and attaches to it; a null name
	// detaches. A name that finds nothing prints the "bad parent" message; a
	// doubled name the "ambigious parent" message and uses the first.
	void SetParentByName(const char *name, CBaseEntity *activator = nullptr, int attachment = -1);

	void SetCollisionBounds(const Vector &mins, const Vector &maxs);
	void AssignSize(const Vector &mins, const Vector &maxs);
	void AssignAngularVelocity(const QAngle &angularVelocity);
	void SetMoveKind(int moveType, int moveCollide = 0);
	// m_flMoveDoneTime = local time + delay (delay >= 0), else -1.
	void ScheduleMoveDone(float delay);
	// True for use types 3 and 2; otherwise, with the state on, unless the use
	// type is 1; with the state off, unless it is 0.
	static bool ShouldToggle(int useType, bool currentState);
	// Queues the entity for removal at the end of the frame.
	void RemoveMe();

	// Creation, removal, precache and fading (baseentity_construct.cpp).
	// An entity of the class at a place, owned by owner: created (and
	// announced to the entity list's listeners), then spawned or not; none
	// for a class that cannot be made.
	static CBaseEntity *CreateUnspawned(const char *classname, const Vector &origin, const QAngle &angles,
		CBaseEntity *owner = nullptr);
	static CBaseEntity *CreateSpawned(const char *classname, const Vector &origin, const QAngle &angles,
		CBaseEntity *owner = nullptr);
	// An entity of the class made for the user command being run, with the
	// predictable id the client's prediction of that command gives its own
	// copy (player index - 1 and command number, 0 outside a command; the
	// class, source module and line); none for a class that cannot be made.
	// The persist flag only matters to the client. Defined with the
	// player's command processing (server/player/playermove.cpp), which
	// owns the command being run.
	static CBaseEntity *CreatePredicted(const char *classname, const char *module, int line, bool persist);
	// Dormant (level activation and the spawn order skip it), thinking no
	// more; with an edict also not solid, not moving and not drawn.
	void MakeDormant();
	// Hidden and not solid at once, removed 0.1 s later.
	void HideAndScheduleRemoval();
	// False when a coordinate of the absolute origin is at or beyond +-16384,
	// or a component of the absolute velocity at or beyond +-2000; true
	// without an edict.
	bool InsideWorldBounds();
	// The model's precache index, -1 for an empty path or when the engine
	// refuses it; outside the precache window it warns "Late precache".
	static int PrecacheModelFile(const char *path);
	// Sound (server/effects/soundemittersystem*.cpp, beside the shared
	// operations of game_shared/entity/baseentity_shared.h); raw waves
	// (".wav", ".mp3") are precached directly.
	// One wave through the engine's sound precache ("Direct precache of %s\n"
	// unless the sound code precaches an entry's waves).
	static bool PrecacheRawSound(const char *wave);
	// The engine prefetches the waves of a script entry, or a raw wave.
	static void PrefetchSoundWaves(const char *name);
	// With a handle (kept by the caller, filled on first use) the record's
	// name is always a script sound.
	static void EmitSound(IRecipientFilter &filter, int entityIndex, const EmitSoundParams &params, int16 &handle);
	// From this entity to the players within earshot of the name's sound
	// level, through the caller's handle.
	void EmitSound(const char *soundName, int16 &handle, float soundTime = 0.0f, float *duration = nullptr);
	void StopSound(const char *soundName, int16 &handle);
	// The length in seconds of the wave the name plays for the actor model.
	static float LookupSoundDuration(const char *soundName, const char *actorModel);
	// The text with its gender token expanded for this entity's model.
	void ExpandGenderToken(const char *in, char *out, int size);
	// The caption of the token, from the entity of the index (spoken by a
	// player when it or one of its owners is one).
	static void SendCloseCaption(IRecipientFilter &filter, int entityIndex, const char *token,
		const CUtlVector<Vector> &origins, float duration, bool warnIfMissing);
	// The sound level of a sound-script entry, asked of the engine's sound
	// emitter (with the handle, when given); the normal level without one.
	static int LookupSoundLevel(const char *soundName, int *soundHandle = nullptr);
	// Fades out after the delay (think SUB_FadeOut), optionally not solid.
	void BeginFadeOut(float delay, bool makeNotSolid);
	// The shadow-cast distance becomes the distance after the delay.
	void SetShadowCastDistance(float distance, float delay);
	// The entity when IsNonPlayerCharacter is true, else none.
	CBaseEntity *AsNonPlayerCharacter() { return IsNonPlayerCharacter() ? this : nullptr; }
	// Whether the entity can be stood on: not with solid flag 0x10; yes for
	// solid types 1, 2 and 6.
	bool CanBeStoodOn() const;
	IPhysicsObject *PhysicsObject() const { return m_pPhysicsObject; }
	// Touches a fluid (EFL_TOUCHING_FLUID) and its physics object's material
	// is lighter than water (density below 1000).
	bool IsFloatingInFluid() const;

	// Physics binding (storing, making, following, impulses: game_shared/
	// entity/baseentity_physics.cpp, one source with the client's; releasing
	// objects: baseentity_physicsobject.cpp). The entity owns its
	// physics object from AssignPhysicsObject until ReleasePhysicsObject;
	// every creation releases the previous object first.
	// Stores the object ("Overwriting physics object for %s\n" when one is
	// set and the new one is not none).
	void AssignPhysicsObject(IPhysicsObject *object);
	// False without an edict or when marked for removal; else releases the
	// current object.
	bool PreparePhysicsObject();
	// A movable object from the entity's model (move type 6), awake unless
	// startAsleep; none when the solid type is 0 or the model has none.
	IPhysicsObject *CreatePhysicsFromModel(int solidType, int solidFlags, bool startAsleep,
		PhysSolid *solid = nullptr);
	// A shadow object that follows the entity (a box for solid types 2 and 3,
	// else the model).
	IPhysicsObject *CreatePhysicsShadow(bool allowMovement, bool allowRotation, PhysSolid *solid = nullptr);
	// An immovable object (a shadow when the entity has a move parent).
	IPhysicsObject *CreateStaticPhysicsObject();
	// Stores the collision group; on a change the physics objects re-read
	// their collision rules.
	void SetCollisionGroupValue(int group);
	// Velocity impulses (nothing for a zero vector): through the physics
	// object for move type 6, else on the entity's own velocities.
	void AddVelocityImpulse(const Vector &impulse);
	void AddLocalVelocityImpulse(const Vector &impulse);
	void AddAngularImpulse(const Vector &impulse);

	// Flag and state helpers (baseentity_state.cpp). The m_fFlags setters
	// tell the entity list the old and new words after every call.
	void AddEntityFlags(int bits);
	void RemoveEntityFlags(int bits);
	void ClearEntityFlags();
	void ToggleEntityFlags(int bits);
	// true clears EFL_DONTBLOCKLOS, false sets it.
	void ClearOrSetEngineFlagBit25(bool blocksSight);
	bool BlocksSight() const { return (m_iEFlags & EFL_DONTBLOCKLOS) == 0; }
	// true clears EFL_DONTWALKON, false sets it.
	void SetWalkableByCharacters(bool walkable);
	bool IsWalkableByCharacters() const { return (m_iEFlags & EFL_DONTWALKON) == 0; }
	// Contents bits of the liquid the entity is in (m_nWaterType bit 0:
	// CONTENTS_WATER, bit 1: CONTENTS_SLIME), and the reverse.
	int GetWaterContents() const;
	void SetWaterContents(int contents);
	// Whether the entity takes part in game physics simulation, kept in
	// EFL_NO_SIMULATION (and the simulation and think list told of changes).
	void CheckGamePhysicsSimulation();
	// Follows the entity (parented, move type 0, not solid, at its origin;
	// bone merging when asked); none stops following
	// (game_shared/entity/baseentity_hierarchy.cpp).
	void AttachAndFollow(CBaseEntity *entity, bool boneMerge);
	// The player simulates the entity (it goes on the player's list), or no
	// longer does.
	void MarkPlayerSimulated(CBasePlayer *player);
	void ClearPlayerSimulated();

	// Pushers (baseentity_pusher.cpp): entities of move type 7 move along
	// their local velocity and turn with their local angular velocity until
	// their move-done time, carrying their hierarchy and pushing what stands
	// on them or lies in their way; a push that cannot be made is undone.
	// The step of move type 7 for this tick.
	void MovePusher();
	// Pushes for the move time (nothing at or below 0), keeps m_pBlocker with
	// the block notifications, and ends the move at the move-done time.
	void PerformPush(float moveTime);
	// Advance the local clock and push along the velocity, or turn with the
	// angular velocity; the blocking entity (the clock taken back) or none.
	CBaseEntity *PushMoveLinear(float moveTime);
	CBaseEntity *PushMoveRotate(float moveTime);

	// Step movement (baseentity_step.cpp): entities of move type 3 integrate
	// the whole time since their last main think when that think runs, and
	// keep a step-simulation record (StepSimulationData) from which the
	// origin and angles sent to clients are interpolated tick by tick.
	// The step of move type 3 for this tick.
	void MoveStepStepping();
	// Runs one interval and records the step around it (when recording).
	void StepRecordAndRun(float timeStep);
	// Integrates one interval: gravity in two halves, ground friction, the
	// clip move and the ground probe under the corners.
	void StepRunInterval(float timeStep);
	void AddHalfGravity(float timeStep);
	// Stands the entity on what lies within 1 unit under a bottom corner.
	void StepFindGroundUnderCorners();
	// Brings m_bSimulatedEveryTick and the step-simulation record in line with
	// the test flag (g_bTestStepSimulation).
	void StepCheckTestFlag();
	// The interpolated network origin or angles for the current tick, stored
	// in the record; false when the record is not usable.
	bool StepNetworkOrigin(StepSimulationData *record);
	bool StepNetworkAngles(StepSimulationData *record);
	// Stores a planned jump of a step entity; false unless it has move type 3
	// and a step-simulation record.
	bool RecordStepDiscontinuity(float time, const Vector &origin, const QAngle &angles);

	// Touch and ground links (baseentity_touch.cpp). Each entity keeps the
	// entities it touches, each link stamped with the touch stamp under which
	// the contact was last confirmed, and the entities standing on it. Touch
	// functions fire on the transitions: TouchBegins once, HandleTouch each
	// time the contact is confirmed, TouchEnds at the first touch check that
	// finds it unconfirmed (EndStaleTouches).
	// Records the contact both ways, the trace becoming the current touch
	// trace (CurrentTouchTrace).
	void LinkMutualTouch(CBaseEntity *other, const CTraceResult &trace);
	// The same for a contact of the physics engine: both links get the stamp
	// -1 and last until the physics engine ends them (UnlinkToucher).
	void LinkMutualTouchFromPhysics(CBaseEntity *other, const CTraceResult &trace);
	// A move of this entity hit other (none, or either being removed: nothing).
	void NoteImpact(CBaseEntity *other, const CTraceResult &trace);
	// Records or confirms that this entity touches other, firing the touch
	// functions; none when the two may not touch or no link could be had.
	touchlink_t *LinkTouch(CBaseEntity *other);
	bool HasTouchLinks() const;
	// Off clears the touch-check request; on starts a new touch stamp and
	// puts the entity once on the touch-check list.
	void SetCheckUntouch(bool on);
	// The entity this one stands on; none when its handle no longer resolves.
	CBaseEntity *GroundEntity() const { return m_hGroundEntity.Get(); }
	// Stands the entity on ground (none: on nothing), keeping the ground
	// links and the on-ground flag in step.
	void AssignGroundEntity(CBaseEntity *ground);
	// Set and clear the on-ground flag.
	void StartGroundContact();
	void EndGroundContact();

	// Data objects (entitydataobjects.cpp): state kept outside the entity by
	// type (DataObjectType_t), marked present by one bit per type.
	bool HasAttachedDataObject(int type) const;
	// The record when the bit is set and the type has a store; else none.
	void *FindAttachedDataObject(int type);
	// Sets the bit and makes the record (an existing one is returned
	// unchanged); none without a store, the bit staying set.
	void *CreateAttachedDataObject(int type);
	// Frees the record and clears the bit (nothing when the bit is clear).
	void DestroyAttachedDataObject(int type);
	void DestroyAllAttachedDataObjects();
	// The bit alone, for callers that create or destroy through the store.
	void MarkDataObjectType(int type);
	void ClearDataObjectType(int type);

	// Damage intake (baseentity_damage.cpp). Every hit enters through
	// TakeDamage: the zero force and position reports, the damage filter and
	// the game rules' veto, the physics callback deferral, the attacker's
	// outgoing and this entity's incoming damage scales, then ApplyDamage.
	// What ApplyDamage answers; 0 for a refused hit.
	int TakeDamage(const CTakeDamageInfo &info);

	// Bullets (baseentity_bullets.cpp, bullets.h).
	// TakeTracedHit when the damage filter allows the hit.
	void FilteredTracedHit(const CTakeDamageInfo &info, const Vector &direction, CTraceResult *trace);
	// Whether the bullet to bulletEnd crossed water or slime: then the splash
	// effect (when WantsWaterImpacts) and tracerEnd becomes the surface point.
	bool HandleWaterShotImpact(const BulletVolleyInfo &info, const Vector &bulletEnd, ITraceFilter *filter,
		Vector &tracerEnd);
	// Where the tracer of a bullet from the source starts.
	void ComputeTracerStart(const Vector &source, Vector &start);
	// Blood decals sprayed behind a hit of this damage along the direction.
	void SprayBloodDecals(float damage, const Vector &direction, CTraceResult *trace, int damageType);
	// A bullet that hit breakable glass: impacts at the entry and the exit,
	// and one more bullet from the exit with the distance left.
	void ContinueShotThroughGlass(const BulletVolleyInfo &info, const CTraceResult &trace, const Vector &direction,
		ITraceFilter *filter);
	// A character's shot, for the AI shot statistics.
	void RecordShotStatistics(const CTraceResult &trace);

	// Entity utility services (baseentity_services.cpp).
	int TeamNumber() const { return m_iTeamNum; }
	// The team entity of the team number; none when it is out of range.
	CTeam *TeamEntity() const;
	// The team entity's name, "" without one.
	const char *TeamNameText() const;
	// False for none; else whether both team numbers give the same team
	// entity (two numbers without a team entity count as the same team).
	bool SameTeamAs(const CBaseEntity *other) const;
	// Tells the entity's client-side object to remove its model's decals.
	void RemoveDecals();
	// With EFL_FLOATS_BY_DENSITY and a physics object: whether its material's
	// density is below that of water (1000).
	bool FloatsInFluid();
	// Whether the oriented collision boxes of two entities with edicts meet.
	bool Intersects(CBaseEntity *other);
	// The first sky camera whose sky box's area is connected to the area of
	// the entity's centre; none when no camera qualifies.
	CSkyCamera *FindSkyCamera();
	// Engine flag EFL_IN_SKYBOX set when a sky camera sees the entity's area
	// (FindSkyCamera), cleared otherwise, the transmit state brought up to
	// date unless another owns it; whether one was found.
	bool UpdateSkyCameraFlag();
	// A point in the move parent's space transformed to the world (the
	// point itself without a move parent).
	void ComputeAbsPosition(const Vector &localPoint, Vector *out);
	// Whether the entity or an entity below it in its move-child tree is a
	// player.
	bool HasPlayerInHierarchy();
	// Stores the object as the entity's physics object without destroying
	// the old one; a null object also leaves the shadow-entity list.
	void SwapPhysicsObject(IPhysicsObject *object);
	// Drops from the filter the players whose "closecaption" setting reads 0.
	static void RemoveNonCaptionedRecipients(CRecipientFilter &filter);

	// Response contexts (baseentity_responses.cpp): named values with an
	// optional expiry (0 never) that the response rules match as criteria.
	// Adds or updates the contexts of a list "name:value[:seconds],...".
	void AddContexts(const char *contextList);
	// The index of the context of that name (letter case ignored), -1 for none.
	int FindContext(const char *name) const;
	// "" for an index out of range or no text.
	const char *ContextName(int index) const;
	const char *ContextValue(int index) const;
	// True for an index out of range, or an expiry that is not 0 and not after now.
	bool ContextExpired(int index) const;
	// Removes the expired contexts, keeping the order of the others.
	void PruneExpiredContexts();
	// One criterion (weight 1) per live context, named prefix + context name.
	void AppendContextCriteria(AI_ResponseCriteria &criteria, const char *prefix);

	// ------------------------------------------------------------------
	// Core inputs.

	void InputSetTeam(inputdata_t &data);
	void InputKill(inputdata_t &data);
	void InputKillHierarchy(inputdata_t &data);
	void InputUse(inputdata_t &data);
	void InputClearParent(inputdata_t &data);
	void InputSetDamageFilter(inputdata_t &data);
	void InputDispatchEffect(inputdata_t &data);
	void InputDispatchResponse(inputdata_t &data);
	void InputDisableShadow(inputdata_t &data);
	void InputAddOutput(inputdata_t &data);
	void InputFireUser1(inputdata_t &data);
	void InputFireUser2(inputdata_t &data);
	void InputFireUser3(inputdata_t &data);
	void InputFireUser4(inputdata_t &data);
	// Rendering, parenting, damage-force and response-context inputs (the
	// context inputs are in baseentity_responses.cpp).
	// "SetParentAttachment..." hang the entity on an attachment of its named
	// parent, found by name; without a parent, with a parent that is not
	// animated or lacks the attachment, they print an error and change
	// nothing.
	void InputAlpha(inputdata_t &data);
	void InputAlternativeSorting(inputdata_t &data);
	void InputColor(inputdata_t &data);
	void InputSetParent(inputdata_t &data);
	void InputSetParentAttachment(inputdata_t &data);
	void InputSetParentAttachmentMaintainOffset(inputdata_t &data);
	void InputEnableDamageForces(inputdata_t &data);
	void InputDisableDamageForces(inputdata_t &data);
	void InputAddContext(inputdata_t &data);
	void InputRemoveContext(inputdata_t &data);
	void InputClearContext(inputdata_t &data);
	void InputEnableShadow(inputdata_t &data);
	// Clears effect bit 0x8 (no interpolation) and brings the transmit state
	// up to date unless someone else owns it.
	void ClearEffectBit8();

	// Function-table entries (think, touch and use functions named in saves).
	void SUB_Remove();
	void SUB_DoNothing();
	void SUB_StartFadeOut();
	void SUB_StartFadeOutInstant();
	void SUB_FadeOut();
	void SUB_Vanish();
	void SUB_CallUseToggle();
	void ShadowCastDistThink();

	// The touch, use, blocked and move-done functions (think functions:
	// SetThinkContext below).
	void SetTouch(ENTITYFUNCPTR function) { m_pfnTouch = function; }
	void SetUse(USEPTR function) { m_pfnUse = function; }
	void SetBlocked(ENTITYFUNCPTR function) { m_pfnBlocked = function; }
	void SetMoveDone(BASEPTR function) { m_pfnMoveDone = function; }

	// The think schedule (running it: baseentity_thinkrun.cpp), the
	// movement steps, the sound emission and the prediction seed, declared
	// once for both libraries' entity classes.
#include "game_shared/entity/baseentity_shared.h"

	// ------------------------------------------------------------------
	// Fields, in the order of the description.

	string_t m_iClassname;
	string_t m_iGlobalname;
	string_t m_iParent;
	float m_flSpeed;
	uint8 m_nRenderFX;
	uint8 m_nRenderMode;
	float m_flPrevAnimTime;
	float m_flAnimTime;
	float m_flSimulationTime;
	int32 m_nLastThinkTick;
	int32 m_nNextThinkTick;
	int32 m_fEffects;
	color32 m_clrRender;
	int16 m_nModelIndex;
	int32 touchStamp;
	CUtlVector<thinkfunc_t> m_aThinkFunctions;
	CUtlVector<ResponseContext_t> m_ResponseContexts;
	string_t m_iszResponseContext;
	BASEPTR m_pfnThink;
	ENTITYFUNCPTR m_pfnTouch;
	USEPTR m_pfnUse;
	ENTITYFUNCPTR m_pfnBlocked;
	BASEPTR m_pfnMoveDone;
	uint8 m_lifeState;
	uint8 m_takedamage;
	int32 m_iMaxHealth;
	int32 m_iHealth;
	string_t m_target;
	string_t m_iszDamageFilterName;
	CHandle<CBaseEntity> m_hDamageFilter;
	int32 m_debugOverlays;
	CHandle<CBaseEntity> m_pParent;
	uint8 m_iParentAttachment;
	CHandle<CBaseEntity> m_hMoveParent;
	CHandle<CBaseEntity> m_hMoveChild;
	CHandle<CBaseEntity> m_hMovePeer;
	int32 m_iEFlags;
	string_t m_iName;

	// The embedded collision property reports its networked changes as a
	// change of the whole entity.
	class CEntityCollisionProperty : public CCollisionProperty
	{
	public:
		void NetworkFieldChanged(const void *field) override;
	};
	CEntityCollisionProperty m_Collision;

	uint8 m_MoveType;
	uint8 m_MoveCollide;
	CHandle<CBaseEntity> m_hOwnerEntity;
	int32 m_CollisionGroup;
	IPhysicsObject *m_pPhysicsObject;
	float m_flElasticity;
	float m_flShadowCastDistance;
	float m_flDesiredShadowCastDistance;
	int32 m_iInitialTeamNum;
	int32 m_iTeamNum;
	CHandle<CBaseEntity> m_hGroundEntity;
	float m_flGroundChangeTime;
	string_t m_ModelName;
	Vector m_vecBaseVelocity;
	Vector m_vecAbsVelocity;
	QAngle m_vecAngVelocity;
	Matrix3x4 m_rgflCoordinateFrame;
	uint8 m_nWaterLevel;
	uint8 m_nWaterType;
	CHandle<CBaseEntity> m_pBlocker;
	float m_flGravity;
	float m_flFriction;
	float m_flLocalTime;
	float m_flVPhysicsUpdateLocalTime;
	float m_flMoveDoneTime;
	Vector m_vecAbsOrigin;
	Vector m_vecVelocity;
	uint8 m_iTextureFrameIndex;
	bool m_bSimulatedEveryTick;
	bool m_bAnimatedEveryTick;
	bool m_bAlternateSorting;
	int32 m_spawnflags;
	uint8 m_nTransmitStateOwnedCounter;  // not 0: someone else owns the transmit state
	QAngle m_angAbsRotation;
	Vector m_vecOrigin;
	QAngle m_angRotation;
	Vector m_vecViewOffset;
	int32 m_fFlags;
	int32 m_nSimulationTick;
	float m_flNavIgnoreUntilTime;
	CBaseEntityOutput m_OnUser1;
	CBaseEntityOutput m_OnUser2;
	CBaseEntityOutput m_OnUser3;
	CBaseEntityOutput m_OnUser4;
	CHandle<CBaseEntity> m_hEffectEntity;

	// Networked, not described.
	CPredictableEntityId m_PredictableID;
	bool m_bIsPlayerSimulated;
	// The player that simulates the entity while m_bIsPlayerSimulated is set.
	CHandle<CBaseEntity> m_hPlayerSimulationOwner;

	// Water and slime volumes the entity touches (HandleEntityEvent).
	int32 m_nWaterTouch;
	int32 m_nSlimeTouch;

	// Head of the entity's debug message log.
	EntityMessageLogEntry *m_pMessageLog;

	// The damage modifier records attached to the entity, in attachment
	// order (damagemodifier.h); not owned.
	CUtlLinkedList<DamageScaleEntry *> m_DamageModifiers;

	// Data-object presence bits: bit n set, the entity has a data object of
	// type n (entitydataobjects.h).
	uint32 m_fDataObjectTypes = 0;

	// The pushers' blocker search that last added this entity (its number).
	int32 m_nPushEnumCount;

protected:
	CServerNetworkProperty m_Network;
	CBaseHandle m_RefEHandle;

private:
	void KillEntity(CBaseEntity *entity);
	void KillHierarchyOf(CBaseEntity *entity);
};

// Services of the game-logic code the entity core calls, installed when that
// code starts; an empty entry answers false.
struct EntityCoreServices
{
	// The player adds its own response criteria (CBasePlayer::AddPlayerCriteria).
	void (*m_pfnAddPlayerCriteria)(CBaseEntity *player, AI_ResponseCriteria &criteria);
	// Bullets and entity utility services (baseentity_bullets.cpp,
	// baseentity_services.cpp).
	// A character's shot for the AI shot statistics ("ai_shot_stats").
	void (*m_pfnNpcRecordShot)(CBaseEntity *npc, const CTraceResult &trace);
	// The player drops the physics object it carries (the player's pickup
	// code).
	void (*m_pfnPlayerDropCarriedObject)(CBasePlayer *player, CBaseEntity *object);
};
extern EntityCoreServices g_EntityCoreServices;

// Player forwards (baseentity_services.cpp): each calls the player operation
// when the entity is a player, and does nothing otherwise.
void AddPlayerScore(CBaseEntity *entity, int points, bool allowNegative);
void AddPlayerTeamScore(CBaseEntity *entity, int points);
void AddPlayerViewPunch(CBaseEntity *entity, const QAngle &angles);
// The entity among the physics object's contacts that blocks a push along
// the direction: the first contact's entity, replaced by a later one that is
// not in the push list and presses harder against the direction; none
// without contacts.
CBaseEntity *FindPhysicsContactBlocker(IPhysicsObject *object, physicspushlist_t *pushList,
	const Vector &direction);

// The direction of the last hit, normalised, from the victim's centre towards
// the inflictor's ((1, 0, 0) without an inflictor); every ApplyDamage writes it.
extern Vector g_vecAttackDir;
// "zu2_episodic" (default "0", replicated): the episodic rule set.
extern ConVar zu2_episodic;

// ---------------------------------------------------------------------------
// Times and ticks (game_shared/entity/baseentity_think.cpp), thinking
// (baseentity_thinkrun.cpp).

// The tick of a game time: truncate(time / tick interval + 0.5); the time -1
// (never) gives the tick -1; a time beyond the tick range gives INT32_MIN;
// without a tick length (no globals yet) every time gives the tick 0.
int TimeToTick(float time);
// The game time of a tick: tick x tick interval.
float TickToTime(int tick);

// The thinks PhysicsRunDueThinks runs.
enum ThinkMethod_t
{
	THINK_RUN_ALL = 0,            // the main think, then every context
	THINK_RUN_MAIN_ONLY = 1,
	THINK_RUN_CONTEXTS_ONLY = 2,
};
// Runs the entity's thinks that are due at the engine's tick count, each
// unscheduled before it runs. False when a think marked the entity for
// removal: nothing more may be done with it this tick.
bool PhysicsRunDueThinks(CBaseEntity *entity, int method);
// Runs one think (index -1: the main think) when due; false when the entity
// is marked for removal afterwards.
bool PhysicsRunOneThink(CBaseEntity *entity, int index, BASEPTR function);
// Calls the function (none: nothing) inside a profiling scope and the model
// cache's lock, timed against "think_limit".
void PhysicsDispatchThink(CBaseEntity *entity, BASEPTR function);

// The think-time checker ("sv_thinktimecheck"): collects, during one tick,
// which entities thought at which think time, and prints the report at the
// first think of the next tick.
class ThinkTimeChecker
{
public:
	static void RecordThink(int tick, CBaseEntity *entity, float thinkTime, int nextTick);
	static void PrintReport();
};

// "think_limit", "sv_thinktimecheck", "vprof_scope_entity_thinks".
extern ConVar think_limit;
extern ConVar sv_thinktimecheck;
extern ConVar vprof_scope_entity_thinks;

// ---------------------------------------------------------------------------
// The move-parent tree. Each entity has at most one move parent; a parent's
// children are the chain from its m_hMoveChild along each child's
// m_hMovePeer, newest first. A handle that no longer names an entity ends a
// walk. An entity is never linked below itself or one of its descendants.

// Whether ancestor is above entity in its move-parent chain (the entity
// itself does not count).
bool IsAncestorOf(CBaseEntity *ancestor, CBaseEntity *entity);
// Links the child at the front of the parent's child list (unlinking it from
// a current parent first); refused when the child is the parent or one of its
// ancestors.
void AttachChild(CBaseEntity *parent, CBaseEntity *child);
// Unlinks the child from the parent's list; a child not in it is left alone.
void DetachChild(CBaseEntity *parent, CBaseEntity *child);
// Moves every child of the old parent to the new one keeping each child's
// world place, angles and velocity.
void MoveChildrenTo(CBaseEntity *oldParent, CBaseEntity *newParent);
// Unlinks the entity from its move parent keeping its world place.
void DetachFromParentKeepPlace(CBaseEntity *entity);
void DetachAllChildrenKeepPlace(CBaseEntity *parent);
// Appends every descendant depth first (a child, its descendants, then its
// next peer); returns the list's count afterwards.
int CollectDescendants(CBaseEntity *entity, CUtlVector<CBaseEntity *> &list);
// Appends the entity, then its descendants.
void CollectHierarchy(CBaseEntity *entity, CUtlVector<CBaseEntity *> &list);
// For an entity just read from a saved game, whose parent handles are
// outside input: when its chain of named parents or of move parents comes
// back to it or is longer than any chain of entities can be, it loses its
// named parent and its move parent with the warning "Restored entity %s(%s)
// has a parent chain that loops: it loses its parent\n" (classname, name).
// True when it did. Every walk up the hierarchy relies on chains that end.
bool BreakRestoredParentLoop(CBaseEntity *entity);

// Hangs the entity on the named attachment of its named parent ("operation"
// names the caller in the error messages); unless keepOffset, the entity
// sits exactly on the attachment.
void SetParentAttachmentByName(CBaseEntity *entity, const char *operation, const char *attachmentName,
	bool keepOffset);

// The parameters of the teleport system event (event type 0) that watchers
// of a teleported entity receive through the notify list.
struct TeleportEventParams_t
{
	Vector prevOrigin;
	QAngle prevAngles;
	bool physicsRotate;  // the physics object took the absolute angles (not zero angles)
};

// The library-wide count of nested transmit-state recomputations.
extern int32 g_nTransmitStateRecomputeNesting;

// The entity of an edict (a null edict stands for index 0, the world); none
// when the edict has no entity.
CBaseEntity *EntityFromEdict(ServerEdict *edict);
// The entity of the engine's edict of that index (an index without an edict
// gives the world).
CBaseEntity *EntityFromIndex(int index);

// Edict reserved for the next entity made (set by creation at a given index);
// FinishConstruction takes it.
void ReserveEdictForNextEntity(ServerEdict *edict);
ServerEdict *ReservedEdictForNextEntity();

// "ai_LOS_mode": not 0 uses the simple line trace for line of sight.
extern ConVar ai_LOS_mode;

// The network tables of the entity root.
extern SendPropTable DT_BaseEntity;
extern SendPropTable DT_AnimTimeMustBeFirst;
extern SendPropTable DT_PredictableId;
void BuildBaseEntitySendTable();
void BuildAnimTimeSendTable();
void BuildPredictableIdSendTable();

// The step-simulation test flag (copied from "sv_teststepsimulation" each frame).
extern bool g_bTestStepSimulation;
// "sv_teststepsimulation" (default "1") and "npc_vphysics" (default "0":
// not 0 lets a step entity follow its physics shadow when that was pushed).
extern ConVar sv_teststepsimulation;
extern ConVar npc_vphysics;

// Movement by move type (baseentity_movement.cpp).
// "sv_gravity" and "sv_maxvelocity"; "sv_teststepsimulation" (step movement).
extern ConVar sv_gravity;
// "step_spline": steps are smoothed along a spline.
extern ConVar step_spline;
// "sv_stopspeed": the speed below which ground friction stops a mover.
extern ConVar sv_stopspeed;
// "sv_friction" (ground friction), "sv_bounce" (bounce of a first impact in
// the air) and "sv_stepsize" (the height a walker climbs): the step mover's
// and the players' movement.
extern ConVar sv_friction;
extern ConVar sv_bounce;
extern ConVar sv_stepsize;
extern ConVar sv_maxvelocity;
extern ConVar sv_teststepsimulation;
// Sweeps the entity's hull from start to end with its own solid mask (mask is
// replaced); a not-solid entity with a move parent traces nothing.
void TraceEntityMove(CBaseEntity *entity, const Vector &start, const Vector &end, unsigned int mask,
	CTraceResult &trace);
// out = in minus its part along the normal times overbounce; tiny components
// become 0. Returns 1 for a floor (normal z above 0), 2 for a wall (z 0).
int ClipVelocityToPlane(const Vector &in, const Vector &normal, Vector &out, float overbounce);
// "sv_gravity" times the entity's gravity scale (0 counts as 1).
float EffectiveGravity(CBaseEntity *entity);
// Sets the base velocity; a change goes through BaseVelocityChangedAt first.
void StoreBaseVelocity(CBaseEntity *entity, const Vector &velocity);

// ---------------------------------------------------------------------------
// Touch and ground links (baseentity_touch.cpp). The records touchlink_t and
// groundlink_t are in entitydataobjects.h.

// The touch events: skipped when other is none or either entity is marked
// for removal. FireTouchBegins calls TouchBegins then HandleTouch.
void FireTouchBegins(CBaseEntity *entity, CBaseEntity *other);
void FireTouch(CBaseEntity *entity, CBaseEntity *other);
// The touch check of one entity: contacts of the physics engine touch again,
// contacts not confirmed since the last request end (on both sides).
void EndStaleTouches(CBaseEntity *entity);
// Removes entity from other's touch list, other's touch end fired when its
// start was.
void UnlinkToucher(CBaseEntity *entity, CBaseEntity *other);
// Frees one link of the entity's list, firing the entity's touch end when
// the start was fired and the other entity still exists.
void FreeTouchLinkNotifying(CBaseEntity *entity, touchlink_t *link);
// Ends every touch of an entity that goes away: the others get their touch
// end, the entity none; its touch stamp becomes 0.
void RemoveAllTouchLinks(CBaseEntity *entity);
// The trace of the contact being reported.
const CTraceResult &CurrentTouchTrace();
// A block from the link pools (none when a pool is exhausted); the caller
// counts and links it.
touchlink_t *AllocTouchLink();
groundlink_t *AllocGroundLink();
// Records that stander stands on ground; the link, or none.
groundlink_t *LinkGround(CBaseEntity *ground, CBaseEntity *stander);
// Removes stander from ground's list, clearing the stander's on-ground flag.
void UnlinkGround(CBaseEntity *stander, CBaseEntity *ground);
// Frees every ground link of an entity that goes away.
void RemoveAllGroundLinks(CBaseEntity *entity);
// The touch and ground links in use.
int TouchLinksInUse();
int GroundLinksInUse();
// Calls visit for the other entity of each of the entity's touch links
// (none for a link whose entity is gone).
void ForEachTouchLink(CBaseEntity *entity, void (*visit)(CBaseEntity *other, void *context), void *context);
// Calls visit for each entity standing on ground (none for a link whose
// entity is gone).
void ForEachGroundLink(CBaseEntity *ground, void (*visit)(CBaseEntity *stander, void *context), void *context);
// Set by CBaseEntity::AfterRestore around its trigger touching: new and
// confirmed contacts are linked without firing touch functions.
extern bool g_bTouchingAfterRestore;

// Blocked bits of PhysicsTryMove.
#define STEPMOVE_BLOCKED_FLOOR 0x1   // hit a floor (plane normal z above 0.7)
#define STEPMOVE_BLOCKED_WALL 0x2    // hit a wall or step (plane normal z exactly 0)
#define STEPMOVE_BLOCKED_STUCK 0x4   // started all-solid, or the trace hit no entity
// Moves the entity along its absolute velocity for the time, clipping the
// velocity against up to four surfaces hit; the last wall or step hit is
// copied into stepTrace when one is given. Returns the blocked bits.
int PhysicsTryMove(CBaseEntity *entity, float time, CTraceResult *stepTrace);

// Network proxies of the entity root.
void SendProxyAnimTime(const SendProp *prop, const void *structBase, const void *data, SendProxyValue *out,
	int element, int objectID);
void SendProxySimulationTime(const SendProp *prop, const void *structBase, const void *data, SendProxyValue *out,
	int element, int objectID);
void SendProxyStepOrigin(const SendProp *prop, const void *structBase, const void *data, SendProxyValue *out,
	int element, int objectID);
void SendProxyStepAngles(const SendProp *prop, const void *structBase, const void *data, SendProxyValue *out,
	int element, int objectID);
const void *SendProxyAnimTimeTable(const SendProp *prop, const void *structBase, const void *data,
	SendProxyRecipients *recipients, int objectID);
// a + (b - a) * t per component.
Vector LerpVector(const Vector &a, const Vector &b, float t);
// An angular impulse (x, y, z) as angles: pitch y, yaw z, roll x.
QAngle AngularImpulseToAngles(const Vector &impulse);

// "ent_debugkeys": the classname (or a class of the description chain) whose
// map keys are listed as they are applied; empty lists none.
extern ConVar ent_debugkeys;

const void *SendProxyPredictableIdTable(const SendProp *prop, const void *structBase, const void *data,
	SendProxyRecipients *recipients, int objectID);
