#include "game_shared/animation/bonecache.h"

#include <cstring>
#include <new>

#include "engine/studio.h"
#include "game_shared/animation/studiomodelheader.h"
#include "tier0/memalloc.h"

namespace
{
constexpr unsigned int kHeaderSize = sizeof(CBoneCache);

// Blocks of caches the store destroyed, kept for the next cache of the same
// size: the store is full in a match (its budget holds a few players'
// caches), so making room for a cache evicts one of the same model, and its
// block serves the new cache without a call to the allocator. Few blocks
// are kept, the most recently freed; the rest go back to the allocator.
class CSpareBlocks
{
public:
	CSpareBlocks() = default;
	CSpareBlocks(const CSpareBlocks &) = delete;
	CSpareBlocks &operator=(const CSpareBlocks &) = delete;
	~CSpareBlocks()
	{
		for (int i = 0; i < m_nCount; i++)
			g_pMemAlloc->Free(m_Blocks[i].m_pMemory);
	}

	// A kept block of exactly the size, or null.
	void *Take(unsigned int size)
	{
		for (int i = m_nCount - 1; i >= 0; i--)
		{
			if (m_Blocks[i].m_nSize != size)
				continue;
			void *memory = m_Blocks[i].m_pMemory;
			for (int k = i; k + 1 < m_nCount; k++)
				m_Blocks[k] = m_Blocks[k + 1];
			--m_nCount;
			return memory;
		}
		return nullptr;
	}
	// Keeps the block; the oldest kept one is freed when there is no room.
	void Keep(void *memory, unsigned int size)
	{
		if (m_nCount == kMaxBlocks)
		{
			g_pMemAlloc->Free(m_Blocks[0].m_pMemory);
			for (int k = 0; k + 1 < m_nCount; k++)
				m_Blocks[k] = m_Blocks[k + 1];
			--m_nCount;
		}
		m_Blocks[m_nCount++] = {memory, size};
	}

private:
	static constexpr int kMaxBlocks = 4;
	struct Block
	{
		void *m_pMemory;
		unsigned int m_nSize;
	};
	Block m_Blocks[kMaxBlocks] = {};
	int m_nCount = 0;
};

// Made before the store, so that it outlives the store's destruction of
// the caches left at exit.
CSpareBlocks g_SpareBlocks;
} // namespace

CBoneCacheManager g_BoneCacheManager(0x4000);

unsigned int CBoneCache::EstimatedSize(const bonecacheparams_t &params)
{
	return BYTES_PER_BONE_ESTIMATE * static_cast<unsigned int>(params.m_pModel->BoneCount());
}

CBoneCache *CBoneCache::CreateForModel(const bonecacheparams_t &params)
{
	StudioModelHeader *model = params.m_pModel;
	int bones = model->BoneCount();
	if (bones > MAXSTUDIOBONES)
		bones = MAXSTUDIOBONES;
	int16 modelToCached[MAXSTUDIOBONES];
	int16 cachedToModel[MAXSTUDIOBONES];
	int cached = 0;
	for (int b = 0; b < bones; b++)
	{
		if (b == 0 || (model->BoneAt(b)->m_nFlags & params.m_nBoneMask))
		{
			modelToCached[b] = static_cast<int16>(cached);
			cachedToModel[cached++] = static_cast<int16>(b);
		}
		else
			modelToCached[b] = -1;
	}
	if (bones <= 0)
	{
		// A model without bones still has its bone 0 slot.
		bones = 1;
		modelToCached[0] = 0;
		cachedToModel[0] = 0;
		cached = 1;
	}
	const unsigned int size = kHeaderSize + 2u * static_cast<unsigned int>(bones) + 50u * static_cast<unsigned int>(cached);
	void *memory = g_SpareBlocks.Take(size);
	if (!memory)
		memory = g_pMemAlloc->Alloc(size);
	CBoneCache *cache = new (memory) CBoneCache();
	cache->Fill(params, size, modelToCached, cachedToModel, cached);
	return cache;
}

void CBoneCache::Fill(const bonecacheparams_t &params, unsigned int size, const int16 *modelToCached,
	const int16 *cachedToModel, int cachedCount)
{
	m_flValidTime = params.m_flTime;
	m_nBoneMask = params.m_nBoneMask;
	m_nSize = size;
	m_nCachedBoneCount = static_cast<uint16>(cachedCount);
	m_nUnused = 0;
	// The table sizes follow from the block's size.
	const int bones = static_cast<int>((size - kHeaderSize - 50u * static_cast<unsigned int>(cachedCount)) / 2);
	m_nMatrixOffset = 0;
	m_nCachedToModelOffset = static_cast<uint16>(48 * cachedCount + 2 * bones);
	uint8 *base = reinterpret_cast<uint8 *>(this) + kHeaderSize;
	memcpy(base + 48 * cachedCount, modelToCached, 2 * static_cast<size_t>(bones));
	memcpy(base + m_nCachedToModelOffset, cachedToModel, 2 * static_cast<size_t>(cachedCount));
	StoreBones(params.m_pBoneToWorld, bones, params.m_flTime);
}

int CBoneCache::ModelBoneCount() const
{
	return (m_nCachedToModelOffset - 48 * m_nCachedBoneCount) / 2;
}

Matrix3x4 *CBoneCache::Matrices()
{
	return reinterpret_cast<Matrix3x4 *>(reinterpret_cast<uint8 *>(this) + kHeaderSize + m_nMatrixOffset);
}

const Matrix3x4 *CBoneCache::Matrices() const
{
	return reinterpret_cast<const Matrix3x4 *>(reinterpret_cast<const uint8 *>(this) + kHeaderSize + m_nMatrixOffset);
}

const int16 *CBoneCache::ModelToCached() const
{
	return reinterpret_cast<const int16 *>(reinterpret_cast<const uint8 *>(this) + kHeaderSize +
		48 * m_nCachedBoneCount);
}

const int16 *CBoneCache::CachedToModel() const
{
	return reinterpret_cast<const int16 *>(reinterpret_cast<const uint8 *>(this) + kHeaderSize +
		m_nCachedToModelOffset);
}

bool CBoneCache::IsFresh(float now, float tolerance) const
{
	return now - m_flValidTime <= tolerance;
}

void CBoneCache::StoreBones(const Matrix3x4 *matrices, int boneCount, float time)
{
	(void)boneCount;
	Matrix3x4 *cached = Matrices();
	const int16 *toModel = CachedToModel();
	for (int i = 0; i < m_nCachedBoneCount; i++)
		cached[i] = matrices[toModel[i]];
	m_flValidTime = time;
}

Matrix3x4 *CBoneCache::CachedBoneMatrix(int bone)
{
	if (bone < 0 || bone >= ModelBoneCount())
		return nullptr;
	const int slot = ModelToCached()[bone];
	return slot >= 0 ? &Matrices()[slot] : nullptr;
}

void CBoneCache::CopyBonesOut(Matrix3x4 *matrices) const
{
	const Matrix3x4 *cached = Matrices();
	const int16 *toModel = CachedToModel();
	for (int i = 0; i < m_nCachedBoneCount; i++)
		matrices[toModel[i]] = cached[i];
}

void CBoneCache::MapBonesToTable(const Matrix3x4 **table, int count)
{
	for (int i = 0; i < count; i++)
		table[i] = nullptr;
	const Matrix3x4 *cached = Matrices();
	const int16 *toModel = CachedToModel();
	for (int i = 0; i < m_nCachedBoneCount; i++)
	{
		if (toModel[i] < count)
			table[toModel[i]] = &cached[i];
	}
}

void CBoneCache::DestroyResource(CBoneCache *cache)
{
	g_SpareBlocks.Keep(cache, cache->Size());
}

memhandle_t BoneCacheCreate(const bonecacheparams_t &params)
{
	return g_BoneCacheManager.CreateResource(params);
}

CBoneCache *BoneCacheLookup(memhandle_t handle)
{
	return g_BoneCacheManager.LookupResource(handle);
}

CBoneCache *BoneCacheInvalidate(memhandle_t handle)
{
	CBoneCache *cache = BoneCacheLookup(handle);
	if (cache)
		cache->Invalidate();
	return cache;
}

void BoneCacheDestroy(memhandle_t handle)
{
	g_BoneCacheManager.DestroyByHandle(handle);
}
