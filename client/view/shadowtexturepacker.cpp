/*
 * Hands out square pieces of a fixed texture page to shadows and takes them back, least recently
 * used first. Init cuts the blocks into fragments and links each into the list of its power; from
 * then on a fragment stays in that list, and only its place, owner and last frame change. Record
 * and fragment refer to each other by index, so both links must be changed together. The frame
 * counter keeps a fragment handed out in this frame from being taken again before the next, unless
 * its record is freed.
 */
#include "client/view/shadowtexturepacker.h"

#include "tier0/dbg.h"

namespace
{
// The fragment power of each block: one of 16 texels, one of 32, two of 64,
// six of 128 and six of 256.
constexpr unsigned short kBlockPowers[CShadowTexturePacker::BLOCK_COUNT] = {
	4, 5, 6, 6, 7, 7, 7, 7, 7, 7, 8, 8, 8, 8, 8, 8};
}

CShadowTexturePacker::CShadowTexturePacker() : m_Fragments(0, 0, true)
{
	// Until Init creates them the lists are invalid, and UseTexture and CountFragments skip such
	// lists.
	for (unsigned short &list : m_PowerLists)
		list = decltype(m_Fragments)::InvalidList();
	for (int b = 0; b < BLOCK_COUNT; ++b)
		m_BlockPower[b] = kBlockPowers[b];
}

void CShadowTexturePacker::Reset()
{
	m_Textures.RemoveAll();
	m_Fragments.RemoveAll();
	for (unsigned short &list : m_PowerLists)
	{
		if (m_Fragments.IsValidList(list))
			m_Fragments.DestroyList(list);
		// Forgetting the handle keeps a second Reset from destroying the same list again.
		list = decltype(m_Fragments)::InvalidList();
	}
}

void CShadowTexturePacker::Init()
{
	Reset();
	m_Textures.EnsureCapacity(256);
	m_Fragments.EnsureCapacity(256);
	for (int b = 0; b < BLOCK_COUNT; ++b)
		m_BlockPower[b] = kBlockPowers[b];
	// Lists are made for powers 0 to 8, but the blocks use 4 to 8, so the first four stay empty.
	for (unsigned short &list : m_PowerLists)
		list = m_Fragments.CreateList();
	for (int b = 0; b < BLOCK_COUNT; ++b)
		InitBlock(b);
	m_nCurrentFrame = 0;
}

void CShadowTexturePacker::InitBlock(int block)
{
	const int power = m_BlockPower[block];
	// Power 6 gives 256 >> 6 = 4 fragments a row, 16 in the block.
	const int perRow = BLOCK_SIZE >> power;
	const int count = perRow * perRow;
	// Created from the last index down and linked at the head, so that each
	// list runs by ascending index within a block.
	for (int i = count - 1; i >= 0; --i)
	{
		const unsigned short f = m_Fragments.Alloc();
		ShadowFragment &fragment = m_Fragments[f];
		fragment.m_Block = static_cast<unsigned short>(block);
		fragment.m_Index = static_cast<unsigned short>(i);
		fragment.m_Texture = INVALID_HANDLE;
		// No frame is numbered -1, so a new fragment can be taken even in frame 0.
		fragment.m_FrameUsed = -1;
		m_Fragments.LinkToHead(m_PowerLists[power], f);
	}
}

unsigned short CShadowTexturePacker::AllocateTexture(int size)
{
	if (size < MIN_TEXTURE_SIZE)
		size = MIN_TEXTURE_SIZE;
	else if (size > MAX_TEXTURE_SIZE)
		size = MAX_TEXTURE_SIZE;
	unsigned short power = 0;
	// Rounds up to a power of two: a size of 100 ends at power 7 (128 texels), while m_Size keeps
	// 100.
	while ((1 << power) < size)
		++power;
	return m_Textures.AddToTail(
		ShadowTextureRecord{INVALID_HANDLE, static_cast<unsigned short>(size), power});
}

void CShadowTexturePacker::DeallocateTexture(unsigned short handle)
{
	if (!m_Textures.IsValidIndex(handle))
		return;
	const unsigned short f = m_Textures[handle].m_Fragment;
	if (f != INVALID_HANDLE && m_Fragments.IsValidIndex(f))
	{
		ShadowFragment &fragment = m_Fragments[f];
		const unsigned short list = m_PowerLists[m_BlockPower[fragment.m_Block]];
		m_Fragments.Unlink(list, f);
		// At the head and with frame -1, the fragment can be handed out again within the same
		// frame.
		m_Fragments.LinkToHead(list, f);
		fragment.m_FrameUsed = -1;
		fragment.m_Texture = INVALID_HANDLE;
	}
	m_Textures.Remove(handle);
}

// Moving a used fragment to the tail keeps the frames in a list rising from head to tail.
// UseTexture relies on this: if the head was used in this frame, so was the rest of the list.
void CShadowTexturePacker::MarkUsed(unsigned short f)
{
	const unsigned short list = m_PowerLists[m_BlockPower[m_Fragments[f].m_Block]];
	m_Fragments.Unlink(list, f);
	m_Fragments.LinkToTail(list, f);
	m_Fragments[f].m_FrameUsed = m_nCurrentFrame;
}

bool CShadowTexturePacker::UseTexture(unsigned short handle, bool willRedraw, float area)
{
	if (!m_Textures.IsValidIndex(handle))
		return false;
	ShadowTextureRecord &texture = m_Textures[handle];

	// The size the screen area calls for, never above the record's own.
	int power = 4;
	int size = 1 << power;
	// For an area of 5000 the size grows from 16 to 128, the first whose square (16384) covers it;
	// a record of power 6 stops at 64.
	if (area > static_cast<float>(size * size))
	{
		while (power < texture.m_Power)
		{
			size *= 2;
			++power;
			if (static_cast<float>(size * size) >= area)
				break;
		}
	}

	// A fragment of the wanted size, or one size smaller when nothing will be
	// redrawn anyway, is kept.
	int currentPower = -1;
	if (texture.m_Fragment != INVALID_HANDLE)
	{
		currentPower = m_BlockPower[m_Fragments[texture.m_Fragment].m_Block];
		// The difference is negative for a fragment larger than wanted, so that one is kept too
		// when nothing is redrawn. A wanted power of 8 accepts only an exact match here.
		if (currentPower == power || (!willRedraw && power < 8 && power - currentPower <= 1))
		{
			MarkUsed(texture.m_Fragment);
			return false;
		}
	}

	// The least recently used fragment of the wanted size or smaller that
	// was not handed out this frame.
	unsigned short found = INVALID_HANDLE;
	int foundPower = -1;
	for (int q = power; q >= 0; --q)
	{
		const unsigned short list = m_PowerLists[q];
		if (!m_Fragments.IsValidList(list))
			continue;
		const unsigned short head = m_Fragments.Head(list);
		if (head != INVALID_HANDLE && m_Fragments[head].m_FrameUsed != m_nCurrentFrame)
		{
			found = head;
			foundPower = q;
			break;
		}
	}

	if (texture.m_Fragment != INVALID_HANDLE)
	{
		// A fragment is given up only for a larger one. This also covers the search finding the
		// record's own fragment.
		if (found == INVALID_HANDLE || foundPower <= currentPower)
		{
			MarkUsed(texture.m_Fragment);
			return false;
		}
		// If the old fragment still named this record, its next taker would clear the record's
		// link to the new one.
		m_Fragments[texture.m_Fragment].m_Texture = INVALID_HANDLE;
		texture.m_Fragment = INVALID_HANDLE;
	}
	if (found == INVALID_HANDLE)
		return false;

	ShadowFragment &fragment = m_Fragments[found];
	// The previous owner loses its fragment and has to search again at its next UseTexture.
	if (fragment.m_Texture != INVALID_HANDLE && m_Textures.IsValidIndex(fragment.m_Texture))
		m_Textures[fragment.m_Texture].m_Fragment = INVALID_HANDLE;
	fragment.m_Texture = handle;
	texture.m_Fragment = found;
	MarkUsed(found);
	return true;
}

bool CShadowTexturePacker::HasFragment(unsigned short handle) const
{
	return m_Textures.IsValidIndex(handle) && m_Textures[handle].m_Fragment != INVALID_HANDLE;
}

void CShadowTexturePacker::GetTextureRect(unsigned short handle, int &x, int &y, int &width, int &height) const
{
	const ShadowFragment &fragment = m_Fragments[m_Textures[handle].m_Fragment];
	const int size = 1 << m_BlockPower[fragment.m_Block];
	const int perRow = BLOCK_SIZE / size;
	// Blocks lie four to a row. Block 6 (power 7), index 3: x = 128 * 1 + 256 * 2 = 640, y = 128 *
	// 1 + 256 * 1 = 384.
	x = size * (fragment.m_Index % perRow) + BLOCK_SIZE * (fragment.m_Block % 4);
	y = size * (fragment.m_Index / perRow) + BLOCK_SIZE * (fragment.m_Block / 4);
	width = height = size;
}

int CShadowTexturePacker::CountFragments() const
{
	int count = 0;
	// After Init the lists of powers 4 to 8 hold 256 + 64 + 32 + 24 + 6 fragments.
	for (const unsigned short list : m_PowerLists)
	{
		if (m_Fragments.IsValidList(list))
			count += m_Fragments.Count(list);
	}
	return count;
}

void CShadowTexturePacker::DumpFragments() const
{
	const int total = m_Fragments.MaxElement();
	Warning("Fragments (%d):\n===============\n", CountFragments());
	int invalid = 0;
	for (int i = 0; i < total; ++i)
	{
		const unsigned short f = static_cast<unsigned short>(i);
		if (!m_Fragments.IsValidIndex(f))
			continue;
		const ShadowFragment &fragment = m_Fragments[f];
		// Fragments without an owner, or last used in frame 0, are only counted.
		if (fragment.m_FrameUsed != 0 && fragment.m_Texture != INVALID_HANDLE)
		{
			Warning("Fragment %d, Block: %d, Index: %d, Texture: %d Frame Used: %d\n", i, fragment.m_Block,
				fragment.m_Index, fragment.m_Texture, fragment.m_FrameUsed);
		}
		else
		{
			++invalid;
		}
	}
	Warning("Invalid Fragments: %d\n", invalid);
}
