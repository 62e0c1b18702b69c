/*
 * Carves blobs from g_pMemAlloc into equal blocks and serves them from one chain, the block freed
 * last going out first. Each allocation call goes through AllocUnchecked, which adds a blob only
 * when the chain is empty. The circular blob list exists so that Clear can release the blobs; none
 * is returned earlier. Nothing here locks, so threads sharing a pool must take turns.
 */
#include "tier1/mempool.h"

#include <cstring>

#include "tier0/memalloc.h"

MemoryPoolReportFunc_t CFixedBlockPool::g_ReportFunc = nullptr;

namespace
{
// The blocks start after the header, kept pointer-aligned.
constexpr size_t BLOB_HEADER_SIZE = (sizeof(void *) * 2 + sizeof(int32) + sizeof(void *) - 1) / sizeof(void *) * sizeof(void *);

void *NextFree(void *block)
{
	void *next;
	memcpy(&next, block, sizeof(next));
	return next;
}

void SetNextFree(void *block, void *next)
{
	memcpy(block, &next, sizeof(next));
}
} // namespace

CFixedBlockPool::CFixedBlockPool(int blockSize, int numElements, int growMode, const char *pszAllocOwner)
	: m_BlockSize(blockSize < 4 ? 4 : blockSize), m_BlocksPerBlob(numElements), m_GrowMode(growMode),
	  m_pHeadOfFreeList(nullptr), m_BlocksAllocated(0), m_PeakAlloc(0), m_NumBlobs(0), m_pszAllocOwner(pszAllocOwner)
{
	Init();
	AddNewBlob();
}

CFixedBlockPool::~CFixedBlockPool()
{
	// Must come before Clear, which resets the count being reported.
	if (m_BlocksAllocated > 0 && g_ReportFunc)
		g_ReportFunc("Memory leak: mempool blocks left in memory: %d\n", m_BlocksAllocated);
	Clear();
}

// Drops the blob list without freeing it, so it may run only on a new pool or after Clear's loop.
void CFixedBlockPool::Init()
{
	m_BlobHead.m_pPrev = &m_BlobHead;
	m_BlobHead.m_pNext = &m_BlobHead;
	m_BlobHead.m_NumBytes = 0;
	m_pHeadOfFreeList = nullptr;
	m_BlocksAllocated = 0;
	m_PeakAlloc = 0;
	m_NumBlobs = 0;
}

// With 8-byte pointers a 20-byte block takes (20 + 7) / 8 * 8 = 24 bytes.
size_t CFixedBlockPool::Stride() const
{
	return (static_cast<size_t>(m_BlockSize) + sizeof(void *) - 1) / sizeof(void *) * sizeof(void *);
}

char *CFixedBlockPool::BlobData(CBlob *blob)
{
	return reinterpret_cast<char *>(blob) + BLOB_HEADER_SIZE;
}

void CFixedBlockPool::SetReportFunction(MemoryPoolReportFunc_t func)
{
	g_ReportFunc = func;
}

void CFixedBlockPool::AddNewBlob()
{
	// Fast blobs grow linearly with the number of blobs; slow ones stay at
	// the base size.
	int64 multiple = (m_GrowMode == GROW_SLOW) ? 1 : static_cast<int64>(m_NumBlobs) + 1;
	// With 64 blocks per blob, GROW_FAST makes blobs of 64, 128, then 192 blocks.
	int64 blocks = static_cast<int64>(m_BlocksPerBlob) * multiple;
	int64 bytes = blocks * static_cast<int64>(Stride());
	// A blob without blocks, or one whose size does not fit its header, is
	// not made: the allocation that asked for it fails instead.
	if (blocks <= 0 || bytes > 0x7FFFFFFF)
		return;

	CBlob *blob = static_cast<CBlob *>(g_pMemAlloc->Alloc(BLOB_HEADER_SIZE + static_cast<size_t>(bytes)));
	if (!blob)
		return;
	blob->m_NumBytes = static_cast<int32>(bytes);
	// Links in before the sentinel; an empty list needs no special case because the sentinel then
	// points to itself.
	blob->m_pPrev = m_BlobHead.m_pPrev;
	blob->m_pNext = &m_BlobHead;
	m_BlobHead.m_pPrev->m_pNext = blob;
	m_BlobHead.m_pPrev = blob;

	// Chain the blocks in address order ahead of whatever is free.
	char *data = BlobData(blob);
	size_t stride = Stride();
	for (int64 i = 0; i < blocks - 1; ++i)
		SetNextFree(data + i * stride, data + (i + 1) * stride);
	SetNextFree(data + (blocks - 1) * stride, m_pHeadOfFreeList);
	m_pHeadOfFreeList = data;
	++m_NumBlobs;
}

void *CFixedBlockPool::Alloc(size_t amount)
{
	if (amount > static_cast<size_t>(m_BlockSize))
		return nullptr;
	return AllocUnchecked();
}

// Bytes past amount keep whatever the block held before.
void *CFixedBlockPool::AllocZero(size_t amount)
{
	void *mem = Alloc(amount);
	if (mem)
		memset(mem, 0, amount);
	return mem;
}

void *CFixedBlockPool::AllocUnchecked()
{
	if (!m_pHeadOfFreeList)
	{
		// The blob count test lets a GROW_NONE pool make its one blob again after Clear.
		if (m_GrowMode == GROW_NONE && m_NumBlobs > 0)
			return nullptr;
		AddNewBlob();
		if (!m_pHeadOfFreeList)
			return nullptr;
	}
	void *block = m_pHeadOfFreeList;
	m_pHeadOfFreeList = NextFree(block);
	++m_BlocksAllocated;
	if (m_BlocksAllocated > m_PeakAlloc)
		m_PeakAlloc = m_BlocksAllocated;
	return block;
}

void *CFixedBlockPool::AllocOne()
{
	void *mem = AllocUnchecked();
	if (mem)
		memset(mem, 0, static_cast<size_t>(m_BlockSize));
	return mem;
}

// The block must be one this pool handed out and still in use; the link overwrites its first
// bytes.
void CFixedBlockPool::Free(void *memBlock)
{
	if (!memBlock)
		return;
	SetNextFree(memBlock, m_pHeadOfFreeList);
	m_pHeadOfFreeList = memBlock;
	--m_BlocksAllocated;
}

// Blocks still held by callers become invalid, and the peak is reset too.
void CFixedBlockPool::Clear()
{
	CBlob *blob = m_BlobHead.m_pNext;
	while (blob != &m_BlobHead)
	{
		CBlob *next = blob->m_pNext;
		g_pMemAlloc->Free(blob);
		blob = next;
	}
	Init();
}
