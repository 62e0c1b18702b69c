/*
 * Plays a host's save and load within one process. SaveAndRestoreLevel saves through a block set,
 * puts the header bytes ahead of the bodies, and reads them back through a CSavedLevelBuffer in a
 * fixed order: symbols, ReadHeaders, RebaseAtBodies, bodies. The two entity functions need no such
 * layout and copy bytes and symbol pointers into a second buffer. Symbols are passed on as bare
 * pointers, so the strings behind them must outlive the reading.
 */
#include "savedlevelbuffer.h"

#include <cstdlib>
#include <cstring>

#include "engine/iengineserver.h"
#include "server/core/engineinterfaces.h"
#include "server/core/entity/baseentity.h"
#include "game_shared/save/saverestore.h"
#include "game_shared/save/saverestoreblockset.h"

CSavedLevelBuffer::CSavedLevelBuffer(const void *bytes, size_t size, int headerAreaSize,
	const std::vector<std::pair<uint16, std::string>> &symbols)
	: m_nHeaderAreaSize(headerAreaSize)
{
	m_pBuffer = InitSaveRestoreBuffer(1);
	// malloc(0) may return null, so an empty level still gets one byte.
	m_pArea = static_cast<char *>(malloc(size ? size : 1));
	if (size)
		memcpy(m_pArea, bytes, size);
	// The buffer's own area and size are kept so the destructor can put them back before freeing
	// it.
	m_pOwnBase = m_pBuffer->m_pBaseData;
	m_nOwnSize = m_pBuffer->m_nBufferSize;
	m_pBuffer->m_pBaseData = m_pArea;
	m_pBuffer->m_pCurrentData = m_pArea;
	m_pBuffer->m_nUsedSize = 0;
	m_pBuffer->m_nBufferSize = static_cast<int32>(size);
	for (const auto &[slot, text] : symbols)
	{
		// Slots beyond the buffer's symbol count are dropped.
		if (slot < m_pBuffer->m_nSymbolCount)
			m_pBuffer->m_pSymbols[slot] = text.c_str();
	}
}

CSavedLevelBuffer::~CSavedLevelBuffer()
{
	if (m_pBuffer->m_GameInfo.pTable)
		engine->SaveFreeMemory(m_pBuffer->m_GameInfo.pTable);
	m_pBuffer->m_GameInfo.pTable = nullptr;
	// The slots point at strings owned elsewhere, so they are emptied before the buffer is freed.
	for (int i = 0; i < m_pBuffer->m_nSymbolCount; ++i)
		m_pBuffer->m_pSymbols[i] = nullptr;
	// FreeSaveRestoreBuffer must meet the area the buffer came with; m_pArea is malloc's and is
	// freed separately.
	m_pBuffer->m_pBaseData = m_pOwnBase;
	m_pBuffer->m_nBufferSize = m_nOwnSize;
	FreeSaveRestoreBuffer(m_pBuffer);
	free(m_pArea);
}

void CSavedLevelBuffer::CopySymbolsFrom(const CSaveRestoreBuffer *saved)
{
	// Null slots are copied too, so symbols given to the constructor are replaced.
	for (int i = 0; i < m_pBuffer->m_nSymbolCount && i < saved->m_nSymbolCount; ++i)
		m_pBuffer->m_pSymbols[i] = saved->m_pSymbols[i];
}

void CSavedLevelBuffer::ReadHeaders(CSaveRestoreBlockSet &set)
{
	// Rewinds to the current base, so this must run before RebaseAtBodies moves that base.
	m_pBuffer->m_nUsedSize = 0;
	m_pBuffer->m_pCurrentData = m_pBuffer->m_pBaseData;
	set.PreRestore();
	CRestore headers(m_pBuffer);
	set.ReadRestoreHeaders(&headers);
}

void CSavedLevelBuffer::RebaseAtBodies()
{
	// Clamped to the data: a header area of 400 over 300 bytes moves the base by 300 and leaves
	// size 0. A second call would move it again.
	const int rebase = m_nHeaderAreaSize < m_pBuffer->m_nBufferSize ? m_nHeaderAreaSize : m_pBuffer->m_nBufferSize;
	m_pBuffer->m_pBaseData += rebase > 0 ? rebase : 0;
	m_pBuffer->m_nBufferSize -= rebase > 0 ? rebase : 0;
	m_pBuffer->m_nUsedSize = 0;
	m_pBuffer->m_pCurrentData = m_pBuffer->m_pBaseData;
}

bool SaveAndRestoreState(CBaseEntity *source, CBaseEntity *target, const std::function<void(char *, int)> &edit)
{
	CSaveRestoreBuffer *buffer = InitSaveRestoreBuffer(0);
	if (!buffer)
		return false;
	bool restored = false;
	if (CSave save(buffer); source->SaveState(save))
	{
		CSaveRestoreBuffer *copy = InitSaveRestoreBuffer(buffer->GetPosition());
		if (copy)
		{
			memcpy(copy->m_pBaseData, buffer->m_pBaseData, static_cast<size_t>(buffer->GetPosition()));
			memcpy(static_cast<void *>(copy->m_pSymbols), buffer->m_pSymbols,
				sizeof(char *) * SAVERESTORE_SYMBOL_COUNT);
			// The edit touches the copy, not the buffer the source saved into.
			if (edit)
				edit(copy->m_pBaseData, buffer->GetPosition());
			CRestore restore(copy);
			restore.PrecacheOnRestore(false);
			restored = target->RestoreState(restore) == 1;
			FreeSaveRestoreBuffer(copy);
		}
	}
	FreeSaveRestoreBuffer(buffer);
	return restored;
}

bool SaveAndRestoreEntity(CBaseEntity *source, CBaseEntity *target)
{
	CSaveRestoreBuffer *buffer = InitSaveRestoreBuffer(0);
	if (!buffer)
		return false;
	bool restored = false;
	// Writes the described fields directly, without the source's SaveState, though the target
	// still reads them with RestoreState.
	if (CSave(buffer).WriteAll(source, source->GetDataDescription()))
	{
		CSaveRestoreBuffer *copy = InitSaveRestoreBuffer(buffer->GetPosition());
		if (copy)
		{
			memcpy(copy->m_pBaseData, buffer->m_pBaseData, static_cast<size_t>(buffer->GetPosition()));
			memcpy(static_cast<void *>(copy->m_pSymbols), buffer->m_pSymbols,
				sizeof(char *) * SAVERESTORE_SYMBOL_COUNT);
			CRestore restore(copy);
			restore.PrecacheOnRestore(false);
			restored = target->RestoreState(restore) == 1;
			FreeSaveRestoreBuffer(copy);
		}
	}
	FreeSaveRestoreBuffer(buffer);
	return restored;
}

bool SaveAndRestoreLevel(CSaveRestoreBlockSet &set, CSaveRestoreBuffer *buffer, const std::function<void()> &between,
	const std::function<void()> &beforeBodies, const std::vector<std::pair<const char *, const char *>> &renamedSymbols)
{
	set.PreSave(buffer);
	int bodies = 0;
	{
		CSave save(buffer);
		set.Save(&save);
		bodies = save.GetWritePos();
		set.WriteSaveHeaders(&save);
	}
	set.PostSave();
	const int end = buffer->GetPosition();
	// Swaps the two stretches: with bodies = 100 and end = 140, the 40 header bytes come first,
	// then the 100 body bytes.
	std::vector<char> saved(buffer->m_pBaseData + bodies, buffer->m_pBaseData + end);
	saved.insert(saved.end(), buffer->m_pBaseData, buffer->m_pBaseData + bodies);
	if (between)
		between();

	bool renamed = true;
	CSavedLevelBuffer level(saved.data(), saved.size(), end - bodies);
	level.CopySymbolsFrom(buffer);
	for (const auto &[name, oldName] : renamedSymbols)
	{
		bool found = false;
		for (int i = 0; i < level.Get()->m_nSymbolCount; ++i)
		{
			// Each matching slot is repointed, as the search does not stop at the first.
			if (level.Get()->m_pSymbols[i] && !strcmp(level.Get()->m_pSymbols[i], name))
			{
				level.Get()->m_pSymbols[i] = oldName;
				found = true;
			}
		}
		renamed = renamed && found;
	}
	// Both buffers now hold the same entity table. The level's destructor frees it on return, so
	// the caller's pointer is cleared below to prevent a second free.
	level.Get()->m_GameInfo = buffer->m_GameInfo;
	level.ReadHeaders(set);
	if (beforeBodies)
		beforeBodies();
	level.RebaseAtBodies();
	{
		CRestore restore(level.Get());
		set.Restore(&restore, false);
	}
	set.PostRestore();
	buffer->m_GameInfo.pTable = nullptr;
	buffer->m_GameInfo.tableCount = 0;
	return renamed;
}
