// The save/restore block set.
#include "game_shared/save/saverestoreblockset.h"

#include <cstring>

#include "game_shared/save/saverestore.h"
#include "tier0/dbg.h"
#include "tier1/strtools.h"

BEGIN_SIMPLE_DATADESC(SaveRestoreBlockHeader_t)
	DEFINE_ARRAY(szName, FIELD_CHARACTER, 32),
	DEFINE_FIELD(locHeader, FIELD_INTEGER),
	DEFINE_FIELD(locBody, FIELD_INTEGER),
END_DATADESC()

namespace
{
// The table of contents is saved as a vector of described records.
CUtlVectorDataOps<SaveRestoreBlockHeader_t> s_BlockHeaderVectorOps;

void SaveHeaders(ISave *save, CUtlVector<SaveRestoreBlockHeader_t> &headers)
{
	const SaveRestoreFieldInfo fieldInfo = {&headers, nullptr, nullptr};
	s_BlockHeaderVectorOps.Save(fieldInfo, save);
}

void RestoreHeaders(IRestore *restore, CUtlVector<SaveRestoreBlockHeader_t> &headers)
{
	const SaveRestoreFieldInfo fieldInfo = {&headers, nullptr, nullptr};
	s_BlockHeaderVectorOps.Restore(fieldInfo, restore);
}

// The buffer behind a writer or reader of this library, null for another
// implementation of the interfaces.
CSaveRestoreBuffer *BlockSetBufferOf(ISave *save)
{
	CSaveRestoreSegment *segment = dynamic_cast<CSaveRestoreSegment *>(save);
	return segment ? segment->GetBuffer() : nullptr;
}

CSaveRestoreBuffer *BlockSetBufferOf(IRestore *restore)
{
	CSaveRestoreSegment *segment = dynamic_cast<CSaveRestoreSegment *>(restore);
	return segment ? segment->GetBuffer() : nullptr;
}

// Moves to a position, the end of the data included: a block that ends the
// data leaves the position there, and setting the position to the buffer's
// size would be refused (leaving it where the last handler stopped).
void MoveTo(ISave *save, int position)
{
	if (CSaveRestoreBuffer *buffer = BlockSetBufferOf(save))
		buffer->ReturnToPosition(position);
	else
		save->SetWritePos(position);
}

void MoveTo(IRestore *restore, int position)
{
	if (CSaveRestoreBuffer *buffer = BlockSetBufferOf(restore))
		buffer->ReturnToPosition(position);
	else
		restore->SetReadPos(position);
}

// The end of the data a reader can reach; without a known buffer, every
// 32-bit position.
int64 DataEnd(IRestore *restore)
{
	if (CSaveRestoreBuffer *buffer = BlockSetBufferOf(restore))
		return buffer->m_nBufferSize;
	return INT32_MAX;
}

const char *BlockName(ISaveRestoreBlockHandler *handler)
{
	const char *name = handler->GetBlockName();
	return name ? name : "";
}
} // namespace

CSaveRestoreBlockSet::CSaveRestoreBlockSet(const char *name) : m_SizeHeaders(0), m_SizeBodies(0)
{
	V_CopyString(m_Name, name, sizeof(m_Name));
}

// ---------------------------------------------------------------------------
// Saving

void CSaveRestoreBlockSet::PreSave(CSaveRestoreBuffer *buffer)
{
	m_BlockHeaders.SetCount(m_Handlers.Count());
	for (int i = 0; i < m_Handlers.Count(); ++i)
	{
		SaveRestoreBlockHeader_t &header = m_BlockHeaders[i];
		memset(&header, 0, sizeof(header));
		V_CopyString(header.szName, BlockName(m_Handlers[i]), sizeof(header.szName));
	}
	m_SizeHeaders = 0;
	m_SizeBodies = 0;

	for (int i = 0; i < m_Handlers.Count(); ++i)
		m_Handlers[i]->PreSave(buffer);
}

void CSaveRestoreBlockSet::Save(ISave *save)
{
	if (!save)
		return;
	const int base = save->GetWritePos();
	// A handler added after PreSave has no header: its body could never be
	// found again, so it is not asked for one.
	const int count = m_Handlers.Count() < m_BlockHeaders.Count() ? m_Handlers.Count() : m_BlockHeaders.Count();
	for (int i = 0; i < count; ++i)
	{
		m_BlockHeaders[i].locBody = save->GetWritePos() - base;
		m_Handlers[i]->Save(save);
	}
	m_SizeBodies = save->GetWritePos() - base;
}

void CSaveRestoreBlockSet::WriteSaveHeaders(ISave *save)
{
	if (!save)
		return;
	const int start = save->GetWritePos();

	// Room for the sizes and the table: a table of the same length whose
	// bytes are all 0xFF has no empty field, so it takes at least the room
	// of the real one, which is written over it once the positions are known.
	CUtlVector<SaveRestoreBlockHeader_t> scratch;
	scratch.SetCount(m_BlockHeaders.Count());
	if (scratch.Count())
		memset(scratch.Base(), 0xFF, sizeof(SaveRestoreBlockHeader_t) * scratch.Count());
	const int32 placeholder = -1;
	save->WriteInt(&placeholder, 1);
	save->WriteInt(&placeholder, 1);
	SaveHeaders(save, scratch);

	const int count = m_Handlers.Count() < m_BlockHeaders.Count() ? m_Handlers.Count() : m_BlockHeaders.Count();
	for (int i = 0; i < count; ++i)
	{
		m_BlockHeaders[i].locHeader = save->GetWritePos() - start;
		m_Handlers[i]->WriteSaveHeaders(save);
	}

	m_SizeHeaders = save->GetWritePos() - start;
	const int end = save->GetWritePos();

	MoveTo(save, start);
	save->WriteInt(&m_SizeHeaders, 1);
	save->WriteInt(&m_SizeBodies, 1);
	SaveHeaders(save, m_BlockHeaders);
	MoveTo(save, end);

	scratch.Purge();
}

void CSaveRestoreBlockSet::PostSave()
{
	for (int i = 0; i < m_Handlers.Count(); ++i)
		m_Handlers[i]->PostSave();
	m_BlockHeaders.Purge();
}

// ---------------------------------------------------------------------------
// Restoring

void CSaveRestoreBlockSet::PreRestore()
{
	for (int i = 0; i < m_Handlers.Count(); ++i)
		m_Handlers[i]->PreRestore();
}

void CSaveRestoreBlockSet::ReadRestoreHeaders(IRestore *restore)
{
	m_BlockHeaders.Purge();
	m_SizeHeaders = 0;
	m_SizeBodies = 0;
	if (!restore)
		return;

	const int start = restore->GetReadPos();
	int32 sizeHeaders = 0;
	int32 sizeBodies = 0;
	restore->ReadInt(&sizeHeaders, 1, 0);
	restore->ReadInt(&sizeBodies, 1, 0);
	RestoreHeaders(restore, m_BlockHeaders);
	const int tableEnd = restore->GetReadPos() - start;

	// Everything below comes from the saved file. The header data follow
	// the table and the bodies follow the header area, all inside the data.
	const int64 dataEnd = DataEnd(restore);
	if (sizeHeaders < tableEnd || sizeBodies < 0 ||
		static_cast<int64>(start) + sizeHeaders + static_cast<int64>(sizeBodies) > dataEnd)
	{
		Warning("Saved game has a damaged block table (header area %d bytes, bodies %d bytes): no block is "
				"restored\n",
			static_cast<int>(sizeHeaders), static_cast<int>(sizeBodies));
		m_BlockHeaders.Purge();
		return;
	}
	m_SizeHeaders = sizeHeaders;
	m_SizeBodies = sizeBodies;

	for (int i = m_BlockHeaders.Count() - 1; i >= 0; --i)
	{
		SaveRestoreBlockHeader_t &header = m_BlockHeaders[i];
		header.szName[sizeof(header.szName) - 1] = '\0';
		if (header.locHeader < tableEnd || header.locHeader > sizeHeaders || header.locBody < 0 ||
			header.locBody > sizeBodies)
		{
			Warning("Saved game block \"%s\" has damaged positions (header %d, body %d): it is not restored\n",
				header.szName, static_cast<int>(header.locHeader), static_cast<int>(header.locBody));
			m_BlockHeaders.Remove(i);
		}
	}

	for (int i = 0; i < m_Handlers.Count(); ++i)
	{
		const int location = LocateHeader(BlockName(m_Handlers[i]));
		if (location < 0)
			continue;
		MoveTo(restore, start + location);
		m_Handlers[i]->ReadRestoreHeaders(restore);
	}

	MoveTo(restore, start + m_SizeHeaders);
}

void CSaveRestoreBlockSet::Restore(IRestore *restore, bool createPlayers)
{
	if (!restore)
		return;
	const int base = restore->GetReadPos();
	for (int i = 0; i < m_Handlers.Count(); ++i)
		CallBlockHandlerRestore(m_Handlers[i], base, restore, createPlayers);
	const int64 end = static_cast<int64>(base) + m_SizeBodies;
	if (end <= INT32_MAX)
		MoveTo(restore, static_cast<int>(end));
}

void CSaveRestoreBlockSet::PostRestore()
{
	for (int i = 0; i < m_Handlers.Count(); ++i)
		m_Handlers[i]->PostRestore();
	m_BlockHeaders.Purge();
}

void CSaveRestoreBlockSet::CallBlockHandlerRestore(ISaveRestoreBlockHandler *handler, int basePosition,
	IRestore *restore, bool createPlayers)
{
	if (!handler || !restore)
		return;
	const int location = LocateBody(BlockName(handler));
	if (location < 0)
		return;
	const int64 position = static_cast<int64>(basePosition) + location;
	if (basePosition < 0 || position > DataEnd(restore))
	{
		Warning("Saved game block \"%s\" lies outside the data: it is not restored\n", BlockName(handler));
		return;
	}
	MoveTo(restore, static_cast<int>(position));
	handler->Restore(restore, createPlayers);
}

// ---------------------------------------------------------------------------
// Handlers and headers

void CSaveRestoreBlockSet::AddBlockHandler(ISaveRestoreBlockHandler *handler)
{
	m_Handlers.AddToTail(handler);
}

void CSaveRestoreBlockSet::RemoveBlockHandler(ISaveRestoreBlockHandler *handler)
{
	const int index = m_Handlers.Find(handler);
	if (index != -1)
		m_Handlers.Remove(index);
}

int CSaveRestoreBlockSet::FindHeader(const char *name) const
{
	for (int i = 0; i < m_BlockHeaders.Count(); ++i)
	{
		if (strcmp(m_BlockHeaders[i].szName, name) == 0)
			return i;
	}
	return -1;
}

int CSaveRestoreBlockSet::LocateHeader(const char *name) const
{
	const int index = FindHeader(name);
	return index < 0 ? -1 : m_BlockHeaders[index].locHeader;
}

int CSaveRestoreBlockSet::LocateBody(const char *name) const
{
	const int index = FindHeader(name);
	return index < 0 ? -1 : m_BlockHeaders[index].locBody;
}

// ---------------------------------------------------------------------------
// The engine's requests.

void SaveRestore_WriteFields(CSaveRestoreBuffer *buffer, const char *name, void *baseObject, DataDescMap *map,
	FieldDesc *fields, int fieldCount)
{
	CSave save(buffer);
	save.WriteFields(name, baseObject, map, fields, fieldCount);
}

void SaveRestore_ReadFields(CSaveRestoreBuffer *buffer, const char *name, void *baseObject, DataDescMap *map,
	FieldDesc *fields, int fieldCount)
{
	CRestore restore(buffer);
	restore.ReadFields(name, baseObject, map, fields, fieldCount);
}

void SaveRestore_PrepareSave(CSaveRestoreBuffer *buffer)
{
	g_pGameSaveRestoreBlockSet->PreSave(buffer);
}

void SaveRestore_SaveBlocks(CSaveRestoreBuffer *buffer)
{
	CSave save(buffer);
	g_pGameSaveRestoreBlockSet->Save(&save);
}

void SaveRestore_WriteBlockHeaders(CSaveRestoreBuffer *buffer)
{
	CSave save(buffer);
	g_pGameSaveRestoreBlockSet->WriteSaveHeaders(&save);
	g_pGameSaveRestoreBlockSet->PostSave();
}

void SaveRestore_ReadBlockHeaders(CSaveRestoreBuffer *buffer)
{
	CRestore restore(buffer);
	g_pGameSaveRestoreBlockSet->PreRestore();
	g_pGameSaveRestoreBlockSet->ReadRestoreHeaders(&restore);
}

void SaveRestore_RestoreBlocks(CSaveRestoreBuffer *buffer, bool createPlayers)
{
	CRestore restore(buffer);
	g_pGameSaveRestoreBlockSet->Restore(&restore, createPlayers);
	g_pGameSaveRestoreBlockSet->PostRestore();
}

// ---------------------------------------------------------------------------
// The library's set and, on the server, the blocks start-up registers.

#ifdef CLIENT_DLL
namespace
{
// The client's set has no name.
CSaveRestoreBlockSet g_GameSaveRestoreBlockSet("");
} // namespace

CSaveRestoreBlockSet *g_pGameSaveRestoreBlockSet = &g_GameSaveRestoreBlockSet;
#else
namespace
{
CSaveRestoreBlockSet g_GameSaveRestoreBlockSet("Game");
} // namespace

CSaveRestoreBlockSet *g_pGameSaveRestoreBlockSet = &g_GameSaveRestoreBlockSet;
#endif
