// CFixedBlockPool: hands out memory blocks of one size from large blobs.
//
// Each blob is one allocation of the engine allocator: a header (previous
// blob, next blob, data size) followed by its blocks back to back. Free
// blocks are chained through their first bytes; freeing puts a block at the
// head of that chain, so allocation and release cost no heap call.
//
// Growth modes: GROW_NONE keeps the single blob made at construction (an
// exhausted pool returns null), GROW_FAST adds blobs of 1, 2, 3 ... times the
// base size, GROW_SLOW adds blobs of the base size.
//
// The block size is at least 4 bytes, and requests above it are refused. A
// free block must hold a pointer, so blocks are laid out at a stride of the
// block size rounded up to a multiple of the pointer size; this also keeps
// every block pointer-aligned.
#pragma once

#include <cstddef>

#include "tier0/platform.h"

// printf-like function that receives the pool's leak report.
typedef void (*MemoryPoolReportFunc_t)(const char *fmt, ...);

class CFixedBlockPool
{
public:
	enum MemoryPoolGrowType_t
	{
		GROW_NONE = 0,
		GROW_FAST = 1,
		GROW_SLOW = 2
	};

	// The name is kept by pointer: it must outlive the pool.
	CFixedBlockPool(int blockSize, int numElements, int growMode = GROW_FAST, const char *pszAllocOwner = nullptr);
	~CFixedBlockPool();

	CFixedBlockPool(const CFixedBlockPool &) = delete;
	CFixedBlockPool &operator=(const CFixedBlockPool &) = delete;

	// A block for amount bytes, or null when amount exceeds the block size or
	// the pool cannot grow.
	void *Alloc(size_t amount);
	// Alloc, with the requested bytes cleared.
	void *AllocZero(size_t amount);
	// One block without a size check; AllocOne also clears the whole block.
	void *AllocUnchecked();
	void *AllocOne();

	// Returns a block to the pool; null is ignored.
	void Free(void *memBlock);

	// Frees every blob; counts and blob count become 0.
	void Clear();

	// Library-wide function that receives leak reports (none by default).
	static void SetReportFunction(MemoryPoolReportFunc_t func);

	int Count() const { return m_BlocksAllocated; }
	int PeakCount() const { return m_PeakAlloc; }
	int BlockSize() const { return m_BlockSize; }
	int BlobCount() const { return m_NumBlobs; }
	const char *Name() const { return m_pszAllocOwner; }

private:
	struct CBlob
	{
		CBlob *m_pPrev;
		CBlob *m_pNext;
		int32 m_NumBytes; // size of the blocks that follow the header
	};

	// Distance between blocks inside a blob.
	size_t Stride() const;
	static char *BlobData(CBlob *blob);
	void AddNewBlob();
	void Init();

	int32 m_BlockSize;
	int32 m_BlocksPerBlob;
	int32 m_GrowMode;
	CBlob m_BlobHead; // sentinel of the circular blob list
	void *m_pHeadOfFreeList;
	int32 m_BlocksAllocated;
	int32 m_PeakAlloc;
	uint16 m_NumBlobs;
	const char *m_pszAllocOwner;

	static MemoryPoolReportFunc_t g_ReportFunc;
};
