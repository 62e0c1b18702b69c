/*
 * Exercises caches of bone matrices that are reached through handles and share one memory budget.
 * The fixture builds a sixty-bone model whose bones from the head on serve attachments only, so
 * different masks select different bones. Tests create caches from it, then check their contents,
 * their freshness and which one gives way when the budget is full.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "allocationcounter.h"
#include "game_shared/animation/bonecache.h"
#include "sixtybonemodel.h"
#include "studiofixture.h"

namespace
{
class BoneCacheTest : public StudioFixture
{
protected:
	BoneCacheTest()
	{
		MdlModel source = sixtybone::MakeModel();
		// Attachment bones only: the head and the face.
		for (int b = sixtybone::HEAD; b < sixtybone::BONE_COUNT; b++)
			source.bones[static_cast<size_t>(b)].flags = BONE_USED_BY_ATTACHMENT;
		source.bones[sixtybone::HEAD].flags = BONE_USED_BY_ATTACHMENT;
		for (int b = sixtybone::L_CLAVICLE; b < sixtybone::FACE; b++)
			source.bones[static_cast<size_t>(b)].flags = BONE_USED_BY_ATTACHMENT;
		m_pModel = &AddAndWrap("models/sixty.mdl", source);
		for (int b = 0; b < MAXSTUDIOBONES; b++)
		{
			SetIdentityMatrix3x4(m_Matrices[b]);
			// The x translation holds the bone's own index, so a matrix read back tells which bone
			// it came from.
			m_Matrices[b][0][3] = static_cast<float>(b);
		}
	}
	// The list may name caches already evicted or destroyed; destroying such a handle again does
	// nothing.
	~BoneCacheTest() override
	{
		for (memhandle_t handle : m_Handles)
			BoneCacheDestroy(handle);
	}

	memhandle_t Create(int32 mask, float time = 1.0f)
	{
		const bonecacheparams_t params = {m_pModel, m_Matrices, time, mask};
		m_Handles.push_back(BoneCacheCreate(params));
		return m_Handles.back();
	}

	StudioModelHeader *m_pModel = nullptr;
	Matrix3x4 m_Matrices[MAXSTUDIOBONES];
	std::vector<memhandle_t> m_Handles;
};

TEST_F(BoneCacheTest, ACacheHoldsBoneZeroAndTheMasksBones)
{
	const memhandle_t all = Create(BONE_USED_BY_ANYTHING);
	CBoneCache *cache = BoneCacheLookup(all);
	ASSERT_NE(cache, nullptr);
	EXPECT_EQ(cache->CachedBoneCount(), 60);
	EXPECT_EQ(cache->Size(), 20u + 2 * 60 + 50 * 60);  // 3140
	EXPECT_EQ(cache->CachedBoneMatrix(59)->m_flMatVal[0][3], 59.0f);

	// An empty mask still caches bone 0.
	cache = BoneCacheLookup(Create(0));
	ASSERT_NE(cache, nullptr);
	EXPECT_EQ(cache->CachedBoneCount(), 1);
	// The 2 x 60 part stays although one bone is cached, so it follows the model's bone count: 20
	// + 120 + 50 = 190 bytes.
	EXPECT_EQ(cache->Size(), 20u + 2 * 60 + 50);

	// The hit-box mask leaves the attachment bones out.
	cache = BoneCacheLookup(Create(BONE_USED_BY_HITBOX));
	ASSERT_NE(cache, nullptr);
	EXPECT_EQ(cache->CachedBoneCount(), sixtybone::HEAD);
	EXPECT_EQ(cache->CachedBoneMatrix(sixtybone::HEAD), nullptr);
	EXPECT_EQ(cache->CachedBoneMatrix(sixtybone::NECK)->m_flMatVal[0][3], static_cast<float>(sixtybone::NECK));
	// Left uninitialised: the null expected for the head must be written by the mapping itself.
	const Matrix3x4 *table[MAXSTUDIOBONES];
	cache->MapBonesToTable(table, 60);
	EXPECT_EQ(table[sixtybone::HEAD], nullptr);
	EXPECT_EQ(table[sixtybone::NECK], cache->CachedBoneMatrix(sixtybone::NECK));

	// Copying out leaves the bones not cached alone; storing refreshes in place.
	Matrix3x4 out[MAXSTUDIOBONES];
	// A marker value that survives only if the copy skips bones outside the cache.
	out[sixtybone::HEAD][0][3] = -1.0f;
	m_Matrices[sixtybone::NECK][0][3] = 100.0f;
	cache->StoreBones(m_Matrices, 60, 2.0f);
	cache->CopyBonesOut(out);
	EXPECT_EQ(out[sixtybone::NECK][0][3], 100.0f);
	EXPECT_EQ(out[sixtybone::HEAD][0][3], -1.0f);
	EXPECT_EQ(cache->ValidTime(), 2.0f);
}

TEST_F(BoneCacheTest, FreshnessHoldsAtExactlyTheToleranceAndInvalidationEndsIt)
{
	const memhandle_t handle = Create(BONE_USED_BY_ANYTHING, 10.0f);
	CBoneCache *cache = BoneCacheLookup(handle);
	// The age is 10.5 - 10 = 0.5, and an age equal to the tolerance still counts as fresh.
	EXPECT_TRUE(cache->IsFresh(10.5f, 0.5f));
	EXPECT_FALSE(cache->IsFresh(10.5f, 0.4999f));
	EXPECT_FALSE(cache->IsFresh(NAN, 1.0f));
	EXPECT_EQ(BoneCacheInvalidate(handle), cache);  // the block stays
	// Invalidation sets the valid time to -1 and frees nothing: at 10.5 the age is 11.5, so only a
	// tolerance that large accepts it.
	EXPECT_FALSE(cache->IsFresh(10.5f, 11.4999f));
	EXPECT_TRUE(cache->IsFresh(10.5f, 11.5f));
}

TEST_F(BoneCacheTest, TheBudgetEvictsTheLeastRecentlyUsedAndTheirHandlesStopResolving)
{
	// 16384 bytes hold five full sixty-bone caches (3140 each); making room
	// for a sixth (52 x 60 bytes estimated) evicts the least recently used.
	std::vector<memhandle_t> handles;
	// Five take 15700 bytes. With the estimated 3120 more the total would be 18820; evicting one
	// brings it to 15680, which fits.
	for (int i = 0; i < 5; i++)
		handles.push_back(Create(BONE_USED_BY_ANYTHING));
	// A lookup counts as a use, which leaves handles[1] as the oldest and so the one evicted.
	BoneCacheLookup(handles[0]);  // now the most recent
	const memhandle_t sixth = Create(BONE_USED_BY_ANYTHING);
	EXPECT_NE(BoneCacheLookup(handles[0]), nullptr);
	EXPECT_EQ(BoneCacheLookup(handles[1]), nullptr);
	EXPECT_EQ(BoneCacheInvalidate(handles[1]), nullptr);
	// A new cache must not get the evicted one's handle, or a stale handle would resolve to it.
	EXPECT_NE(sixth, handles[1]);
	EXPECT_NE(BoneCacheLookup(sixth), nullptr);
	EXPECT_LE(g_BoneCacheManager.UsedSize(), 16384u);

	BoneCacheDestroy(sixth);
	EXPECT_EQ(BoneCacheLookup(sixth), nullptr);
	BoneCacheDestroy(sixth);  // gone already: nothing happens
	BoneCacheDestroy(0);
}
TEST_F(BoneCacheTest, ACacheMadeInAFullStoreTakesTheBlockOfTheOneItEvicted)
{
	// 16384 bytes hold five sixty-bone caches: the sixth evicts the first.
	std::vector<memhandle_t> handles;
	for (int i = 0; i < 5; i++)
		handles.push_back(Create(BONE_USED_BY_ANYTHING));
	// Create appends to this vector; without the reserve its growth could be counted as an
	// allocation below.
	m_Handles.reserve(m_Handles.size() + 1);
	// Differs from the 7 stored by the first five caches, so old contents left in a reused block
	// would show.
	m_Matrices[7][0][3] = 700.0f;
	memhandle_t sixth = 0;
	{
		CAllocationCounter allocations;
		sixth = Create(BONE_USED_BY_ANYTHING, 3.0f);
		EXPECT_EQ(allocations.Count(), 0);
	}
	EXPECT_EQ(BoneCacheLookup(handles[0]), nullptr);
	CBoneCache *cache = BoneCacheLookup(sixth);
	ASSERT_NE(cache, nullptr);
	EXPECT_EQ(cache->CachedBoneCount(), 60);
	EXPECT_EQ(cache->ValidTime(), 3.0f);
	EXPECT_EQ(cache->CachedBoneMatrix(7)->m_flMatVal[0][3], 700.0f);
	EXPECT_EQ(cache->CachedBoneMatrix(59)->m_flMatVal[0][3], 59.0f);
}
} // namespace
