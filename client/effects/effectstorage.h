// Storage for the effect objects made by the dozen every frame and let go of
// soon after (an explosion's flash overlay and its emitters): a class that
// routes its operator new and delete here gets its memory from a block pool
// of its own size. A deleted object's block goes back on the pool's free
// list and the next object of the class is built in it, so that once the
// pool has grown to the most objects alive at once, making and deleting
// them costs no heap call. Every object is still constructed and destroyed
// as usual: a reused block starts as a new object.
//
// A class derived from one using the storage, being larger, goes to the
// heap. The pool keeps the most blocks that were ever in use at once, for
// the library's life: it is freed with the library's statics (at unload or
// exit) when no object holds a block of it, and otherwise stays, since
// objects may still be deleted while the statics are torn down.
//
// Main client thread only.
#pragma once

#include <cstddef>
#include <new>

#include "tier1/mempool.h"

template <class T>
class CEffectStorage
{
public:
	static void *Allocate(size_t size)
	{
		void *block = AllocateNoThrow(size);
		if (!block)
			throw std::bad_alloc();
		return block;
	}

	static void *AllocateNoThrow(size_t size) noexcept
	{
		if (size != sizeof(T))
			return ::operator new(size, std::nothrow);
		return Pool().Alloc(size);
	}

	static void Release(void *block, size_t size) noexcept
	{
		if (!block)
			return;
		if (size != sizeof(T))
			::operator delete(block);
		else
			Pool().Free(block);
	}

private:
	static_assert(alignof(T) <= alignof(void *), "the pool's blocks are pointer-aligned");
	// Blocks are added 32 at a time.
	static constexpr int kBlocksPerBlob = 32;

	static inline CFixedBlockPool *s_pPool = nullptr;

	// Frees the pool when the library's statics go, if it is empty: left
	// behind, its blocks would outlive the library that points at them.
	struct Reaper
	{
		~Reaper()
		{
			if (s_pPool && s_pPool->Count() == 0)
			{
				delete s_pPool;
				s_pPool = nullptr;
			}
		}
	};

	static CFixedBlockPool &Pool()
	{
		static Reaper s_Reaper;
		if (!s_pPool)
			s_pPool = new CFixedBlockPool(static_cast<int>(sizeof(T)), kBlocksPerBlob, CFixedBlockPool::GROW_SLOW,
				nullptr);
		return *s_pPool;
	}
};

// In the class's declaration: its objects live in a CEffectStorage.
#define DECLARE_EFFECT_STORAGE(className)                                                        \
	static void *operator new(size_t size) { return CEffectStorage<className>::Allocate(size); } \
	static void *operator new(size_t size, const std::nothrow_t &) noexcept                     \
	{                                                                                            \
		return CEffectStorage<className>::AllocateNoThrow(size);                                \
	}                                                                                            \
	static void operator delete(void *block, size_t size) noexcept                              \
	{                                                                                            \
		CEffectStorage<className>::Release(block, size);                                        \
	}
