// Where in the shadow texture page each render-to-texture shadow's
// silhouette lives. The 1,024 x 1,024 page is cut once into sixteen blocks of
// 256 x 256 texels, each block into equal square fragments of one size (16 to
// 256 texels). A shadow owns a texture record that asks for a size; each
// frame it is drawn it gets a fragment no larger than asked, least recently
// used first, taken from other shadows when needed. Nothing ever moves: only
// the owner of each fragment changes.
#pragma once

#include "tier1/materialref.h"
#include "tier1/utllinkedlist.h"
#include "tier1/utlmultilist.h"

class CShadowTexturePacker
{
public:
	enum
	{
		PAGE_SIZE = 1024,
		BLOCK_SIZE = 256,
		BLOCK_COUNT = 16,
		POWER_COUNT = 9,
		MIN_TEXTURE_SIZE = 16,
		MAX_TEXTURE_SIZE = 256,
	};
	static constexpr unsigned short INVALID_HANDLE = 0xFFFF;

	CShadowTexturePacker();
	CShadowTexturePacker(const CShadowTexturePacker &) = delete;
	CShadowTexturePacker &operator=(const CShadowTexturePacker &) = delete;

	// Rebuilds the whole packing (texture records are lost) and restarts the
	// frame counter at 0.
	void Init();
	// Empties the texture records and the fragments.
	void Reset();

	// A texture record for a size (clamped to 16..256), holding no fragment yet.
	unsigned short AllocateTexture(int size);
	// Frees a record; its fragment becomes the first candidate for reuse.
	void DeallocateTexture(unsigned short handle);
	// Makes sure the record holds a fragment for this frame; true when it got
	// a new one, into which its silhouette must be drawn.
	bool UseTexture(unsigned short handle, bool willRedraw, float area);
	// The texel rectangle of the record's fragment (it must hold one).
	void GetTextureRect(unsigned short handle, int &x, int &y, int &width, int &height) const;
	bool HasFragment(unsigned short handle) const;
	bool IsValidTexture(unsigned short handle) const { return m_Textures.IsValidIndex(handle); }

	ITexture *GetPage() const { return m_PageTexture; }
	CTextureRef &Page() { return m_PageTexture; }
	void AdvanceFrame() { ++m_nCurrentFrame; }
	int CurrentFrame() const { return m_nCurrentFrame; }
	// The fragments of the page (382 after Init, 0 after Reset).
	int FragmentCount() const { return CountFragments(); }

	// Debug listing of the fragments in use through the warning output.
	void DumpFragments() const;

private:
	struct ShadowTextureRecord
	{
		unsigned short m_Fragment;
		unsigned short m_Size;
		unsigned short m_Power;
	};
	struct ShadowFragment
	{
		unsigned short m_Block;
		unsigned short m_Index;
		unsigned short m_Texture;
		int m_FrameUsed;
	};

	void InitBlock(int block);
	void MarkUsed(unsigned short fragment);
	void Unlink(unsigned short fragment);
	int CountFragments() const;

	CTextureRef m_PageTexture;
	CUtlLinkedList<ShadowTextureRecord, unsigned short> m_Textures;
	CUtlMultiList<ShadowFragment, unsigned short> m_Fragments;
	unsigned short m_PowerLists[POWER_COUNT];
	unsigned short m_BlockPower[BLOCK_COUNT];
	int m_nCurrentFrame = 0;
};
