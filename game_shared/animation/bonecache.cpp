#include "game_shared/animation/bonecache.h"

#include <cstring>
#include <new>

#include "engine/studio.h"
#include "game_shared/animation/studiomodelheader.h"
#include "tier0/memalloc.h"

CBoneCacheManager g_BoneCacheManager(0x4000);

namespace
{
constexpr unsigned int kHeaderSize = sizeof(CBoneCache);
} // namespace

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
	CBoneCache *cache = new (g_pMemAlloc->Alloc(size)) CBoneCache();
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
	g_pMemAlloc->Free(cache);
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
