// The bone cache: per animated entity, a copy of the bone-to-world matrices
// of the bones a bone mask selects, stamped with the simulation time they
// were computed for. Every cache lives in one library-wide least-recently-
// used store with a memory budget of 16384 bytes; an entity keeps only a
// 32-bit handle (slot serial in the high 16 bits, slot + 1 in the low 16
// bits; 0 none), so a cache the store has evicted simply stops resolving
// and is built again on the next request.
//
// One cache is one block from the engine allocator: a 20-byte header, the
// matrices of the cached bones (48 bytes each, in slot order, so they keep
// the allocator's alignment), the model-to-cached table (a signed 16-bit
// slot per model bone, -1 for a bone not cached) and the cached-to-model
// table (the model bone of each slot): 20 + 2 x bones + 50 x cached bytes.
// The block of a cache the store destroys is kept for the next cache of the
// same size (a few such blocks at most).
//
// Engine thread only; the store takes no lock.
#pragma once

#include "tier0/platform.h"
#include "tier1/datamanager.h"
#include "tier1/matrix3x4.h"

class StudioModelHeader;

// A request to cache a model's matrices.
struct bonecacheparams_t
{
	StudioModelHeader *m_pModel;       // bone count and flags are read through it (at most 128 bones)
	const Matrix3x4 *m_pBoneToWorld;   // one per model bone, by bone number
	float m_flTime;                    // the simulation time they were computed for
	int32 m_nBoneMask;                 // bone 0 and the bones whose flags share a bit with it are cached
};

class CBoneCache
{
public:
	// The bytes one model bone is estimated at when making room.
	static constexpr unsigned int BYTES_PER_BONE_ESTIMATE = 52;

	// A new block for the request (bone 0 always cached), matrices stored.
	static CBoneCache *CreateForModel(const bonecacheparams_t &params);
	// Fills a new block's header and tables and stores the matrices.
	void Fill(const bonecacheparams_t &params, unsigned int size, const int16 *modelToCached,
		const int16 *cachedToModel, int cachedCount);

	// now - valid time <= tolerance (false when that is not a number).
	bool IsFresh(float now, float tolerance) const;
	// Copies every cached bone's matrix from the caller's array (by model
	// bone number) and stamps the time.
	void StoreBones(const Matrix3x4 *matrices, int boneCount, float time);
	// The cached matrix of a model bone, or null when it is not cached.
	Matrix3x4 *CachedBoneMatrix(int bone);
	// Copies every cached matrix out to its model bone's entry; the others
	// are left untouched.
	void CopyBonesOut(Matrix3x4 *matrices) const;
	// Clears the table (count entries) to null, then points every cached
	// bone's entry at its matrix.
	void MapBonesToTable(const Matrix3x4 **table, int count);

	// Marks the cache stale; the block and its handle stay.
	void Invalidate() { m_flValidTime = -1.0f; }
	// Stamps the time without storing (the caller stores the matrices).
	void MarkValid(float time) { m_flValidTime = time; }
	int CachedBoneCount() const { return m_nCachedBoneCount; }
	int32 BoneMask() const { return m_nBoneMask; }
	float ValidTime() const { return m_flValidTime; }

	// The store's side of the resource.
	static unsigned int EstimatedSize(const bonecacheparams_t &params);
	static CBoneCache *CreateResource(const bonecacheparams_t &params) { return CreateForModel(params); }
	static void DestroyResource(CBoneCache *cache);
	unsigned int Size() const { return m_nSize; }

private:
	CBoneCache() = default;
	Matrix3x4 *Matrices();
	const Matrix3x4 *Matrices() const;
	const int16 *ModelToCached() const;
	const int16 *CachedToModel() const;
	int ModelBoneCount() const;

	float m_flValidTime;              // the time of the last store; -1 marks it stale
	int32 m_nBoneMask;
	uint32 m_nSize;                   // the whole block in bytes
	uint16 m_nCachedBoneCount;
	uint16 m_nMatrixOffset;           // from the end of the header
	uint16 m_nCachedToModelOffset;    // from the end of the header
	uint16 m_nUnused;
};

static_assert(sizeof(CBoneCache) == 20, "the 20-byte bone-cache header");

typedef CDataManager<CBoneCache, bonecacheparams_t, CBoneCache *> CBoneCacheManager;
// The library's store, budget 16384 bytes.
extern CBoneCacheManager g_BoneCacheManager;

// Makes room, builds a cache and stores it; its handle.
memhandle_t BoneCacheCreate(const bonecacheparams_t &params);
// The cache of a handle (it becomes the most recently used), or null for a
// stale handle.
CBoneCache *BoneCacheLookup(memhandle_t handle);
// As BoneCacheLookup, and the cache found is marked stale.
CBoneCache *BoneCacheInvalidate(memhandle_t handle);
// Destroys the cache; a handle that resolves to nothing is ignored.
void BoneCacheDestroy(memhandle_t handle);
