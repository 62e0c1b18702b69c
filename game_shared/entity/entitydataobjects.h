// Entity data objects: per-entity state that few entities need at a time,
// kept outside the entity in one store per type and found through the
// entity's address. The entity marks each type it carries with one bit of
// its data-object bits (the server's CBaseEntity::HasAttachedDataObject, the
// client's C_BaseEntity::GetDataObjectOf and the related operations); the
// stores belong to one automatic game system that creates them at library
// start-up and destroys them at shutdown. Both libraries build the same six
// stores; the client uses only the first two.
//
// Six types exist:
//   0 groundlink_t          head of the list of entities standing on this one
//   1 touchlink_t           head of the list of entities this one touches
//   2 StepSimulationData    step-simulation record (the server's step move type)
//   3 ModelWidthScale       a running change of the model's width scale
//   4 CPositionWatcherList  the entities watching this one's position
//   5 physicspushlist_t     what the last push of a physics-driven pusher moved
//
// The library's main thread only.
#pragma once

#include "engine/basehandle.h"
#include "game_shared/core/gamesystem.h"
#include "sharedentitydata.h"
#include "tier0/platform.h"
#include "tier1/mempool.h"
#include "tier1/quaternion.h"
#include "tier1/utlvector.h"
#include "tier1/vector.h"

#ifdef CLIENT_DLL
class C_BaseEntity;
#else
class CBaseEntity;
#endif

// The data-object types.
enum DataObjectType_t
{
	DATAOBJECT_GROUNDLINK = 0,
	DATAOBJECT_TOUCHLINK = 1,
	DATAOBJECT_STEPSIMULATION = 2,
	DATAOBJECT_MODELWIDTHSCALE = 3,
	DATAOBJECT_POSITIONWATCHER = 4,
	DATAOBJECT_PHYSICSPUSHLIST = 5,
	NUM_DATAOBJECT_TYPES = 6,
	// Types 0 to 31 are addressable (one bit each).
	MAX_DATAOBJECT_TYPES = 32,
};

// Flag bit of touchlink_t::flags: the start-touch event was fired for the
// contact (so its end is reported too).
#define FTOUCHLINK_START_TOUCH 0x00000001

// One touch link. An entity's touch list is a circular doubly linked list
// whose head is the entity's touch-link data object itself: a record that
// names no contact and points to itself while the list is empty.
struct touchlink_t
{
#ifdef CLIENT_DLL
	C_BaseEntity *entityTouched;  // the client refers to the entity directly; teardown ends its links
#else
	CHandle<CBaseEntity> entityTouched;
#endif
	int32 touchStamp;      // the touch stamp under which the contact was last confirmed; -1: kept by the physics engine
	touchlink_t *nextLink;
	touchlink_t *prevLink;
	int32 flags;           // FTOUCHLINK_*
};

// One ground link: an entity standing on the list's owner. The list is built
// like the touch list, its head being the ground-link data object.
struct groundlink_t
{
#ifdef CLIENT_DLL
	CBaseHandle entity;
#else
	CHandle<CBaseEntity> entity;
#endif
	groundlink_t *nextLink;
	groundlink_t *prevLink;
};

// One recorded step of a stepping entity: the tick, the stepped origin and
// the stepped rotation.
struct StepSimulationStep
{
	int32 m_nTickCount;
	Vector m_vecOrigin;
	Quaternion m_qRotation;
};

// The step-simulation record: the last steps of an entity that moves in
// steps, so that what clients are sent can be interpolated tick by tick.
struct StepSimulationData
{
	uint8 m_bOriginActive;   // the network origin is interpolated
	uint8 m_bAnglesActive;   // the network angles are interpolated
	StepSimulationStep m_Previous;       // the step before the current one (tick 0: none yet)
	StepSimulationStep m_Current;        // the step recorded at the last main think
	StepSimulationStep m_Discontinuity;  // a planned jump (RecordStepDiscontinuity)
	StepSimulationStep m_Next;           // where the entity stands until its next main think
	QAngle m_angNextRotation;            // the next step's angles
	int32 m_nLastProcessTickCount;       // the tick the network values were last computed for
	Vector m_vecNetworkOrigin;           // the interpolated origin sent to clients
	QAngle m_angNetworkAngles;           // the interpolated angles sent to clients
};

// A running change of an animated model's width scale: linear from the
// start to the goal scale between the two times.
struct ModelWidthScale
{
	float m_flModelWidthScaleStart;
	float m_flModelWidthScaleGoal;
	float m_flModelWidthScaleEndTime;
	float m_flModelWidthScaleStartTime;
};

// The entity's list in the watcher table (positionwatcher.h).
struct CPositionWatcherList
{
	uint16 m_hWatcherList;
};

// The most entities one push of a physics-driven pusher records.
#define MAX_PHYSICSPUSHLIST_ENTITIES 32

// What the last push of a physics-driven pusher moved.
struct physicspushlist_t
{
	float localMoveTime;
	Vector localOrigin;
	QAngle localAngles;
	int32 pushedCount;  // at most MAX_PHYSICSPUSHLIST_ENTITIES
#ifdef CLIENT_DLL
	CBaseHandle pushedEnts[MAX_PHYSICSPUSHLIST_ENTITIES];
#else
	CHandle<CBaseEntity> pushedEnts[MAX_PHYSICSPUSHLIST_ENTITIES];
#endif
	Vector pushVec[MAX_PHYSICSPUSHLIST_ENTITIES];
};

// The store of one data-object type, keyed by the entity's address.
class IEntityDataInstantiator
{
public:
	virtual ~IEntityDataInstantiator() {}
	// The entity's record, or none.
	virtual void *GetObject(const void *entity) = 0;
	// The entity's record, made (all zero) when it has none yet.
	virtual void *CreateObject(const void *entity) = 0;
	// Frees the entity's record when it has one.
	virtual void DestroyObject(const void *entity) = 0;
};

// A store: a hash table keyed by the entity's address, 64 buckets, each an
// array of (entity, record) entries. The records come from the store's own
// block pool, made with the store: touch and ground links come and go every
// tick, and the store of each has room for them (records and bucket entries)
// from the start, so that a level's ticks neither allocate nor free records.
template <class T>
class CEntityDataInstantiator : public IEntityDataInstantiator
{
public:
	CEntityDataInstantiator();
	// Frees the table and every record still held.
	~CEntityDataInstantiator() override;
	CEntityDataInstantiator(const CEntityDataInstantiator &) = delete;
	CEntityDataInstantiator &operator=(const CEntityDataInstantiator &) = delete;

	void *GetObject(const void *entity) override;
	void *CreateObject(const void *entity) override;
	void DestroyObject(const void *entity) override;

	// The number of records held.
	int Count() const;

	static const int NUM_BUCKETS = 64;

private:
	struct Entry
	{
		const void *m_pEntity;
		T *m_pRecord;
	};

	static int Bucket(const void *entity);
	// Releases what the record refers to, then returns its block.
	void FreeRecord(T *record);

	CUtlVector<Entry> m_Buckets[NUM_BUCKETS];
	CFixedBlockPool m_Records;
};

// The game system that owns the stores, one slot per type.
class CDataObjectAccessSystem : public CAutoGameSystem
{
public:
	CDataObjectAccessSystem();
	~CDataObjectAccessSystem() override;

	// Creates the store of each of the six types into its slot when the slot
	// is empty.
	bool InitSystem() override;
	// Destroys every store (with the records it still holds) and empties the
	// slots.
	void ShutdownSystem() override;

	// The store operations for a type in 0 to 31: none or nothing without a
	// store.
	void *GetObject(int type, const void *entity);
	void *CreateObject(int type, const void *entity);
	void DestroyObject(int type, const void *entity);
	bool HasStore(int type) const;

private:
	IEntityDataInstantiator *m_Stores[MAX_DATAOBJECT_TYPES];
};

extern CDataObjectAccessSystem g_DataObjectAccessSystem;
