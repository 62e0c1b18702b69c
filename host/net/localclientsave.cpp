// The local client's share of saved games (see localclient.h).
#include <algorithm>
#include <cstring>
#include <deque>
#include <string>

#include "game/ibaseclientdll.h"
#include "game/icliententity.h"
#include "game/saverestoretypes.h"
#include "host/core/clientservices.h"
#include "host/core/savefile.h"
#include "host/net/localclient.h"
#include "tier0/dbg.h"

namespace
{
// One buffer of the client's, given back to the engine client's save memory
// (with its symbol array and the entity table the client attached) when it
// goes. The names of a filled buffer live here as long as the buffer.
class CClientSaveBuffer
{
public:
	CClientSaveBuffer(IBaseClientDLL *client, CHostEngineClient &memory, CEngineGlobals &globals, int size)
		: m_Memory(memory), m_Globals(globals), m_pBuffer(client->InitSaveData(size))
	{
		if (m_pBuffer && (!m_pBuffer->m_pBaseData || !m_pBuffer->m_pSymbols || m_pBuffer->m_nBufferSize < size))
		{
			Free();
			m_pBuffer = nullptr;
		}
	}
	~CClientSaveBuffer()
	{
		if (m_pBuffer)
			Free();
	}
	CClientSaveBuffer(const CClientSaveBuffer &) = delete;
	CClientSaveBuffer &operator=(const CClientSaveBuffer &) = delete;

	CSaveRestoreBuffer *Get() const { return m_pBuffer; }
	// Holds the name's text for as long as the buffer.
	const char *Keep(const std::string &text)
	{
		m_Names.push_back(text);
		return m_Names.back().c_str();
	}

private:
	void Free()
	{
		if (m_Globals.m_pSaveData == m_pBuffer)
			m_Globals.m_pSaveData = nullptr;
		if (m_pBuffer->m_GameInfo.pTable)
			m_Memory.SaveFreeMemory(m_pBuffer->m_GameInfo.pTable);
		m_Memory.SaveFreeMemory(static_cast<void *>(m_pBuffer->m_pSymbols));
		m_Memory.SaveFreeMemory(m_pBuffer);
	}

	CHostEngineClient &m_Memory;
	CEngineGlobals &m_Globals;
	CSaveRestoreBuffer *m_pBuffer;
	std::deque<std::string> m_Names;
};
} // namespace

bool CHostLocalClient::CaptureSavedBlocks(SavedClientBlocks &blocks, const char *command)
{
	if (!m_pClientDLL || !m_pEngineClient || !IsInGame())
		return false;
	CClientSaveBuffer buffer(m_pClientDLL, *m_pEngineClient, m_ClientGlobals, 0);
	CSaveRestoreBuffer *save = buffer.Get();
	if (!save)
	{
		Warning("%s: the client library gave no save buffer\n", command);
		return false;
	}
	m_pClientDLL->PrepareSave(save);
	m_pClientDLL->SaveBlocks(save);
	const int bodies = save->m_nUsedSize;
	m_pClientDLL->WriteBlockHeaders(save);
	const int end = save->m_nUsedSize;
	// A write that did not fit leaves the buffer full.
	if (end >= save->m_nBufferSize || bodies < 0 || end - bodies < CSaveFile::MIN_HEADER_AREA ||
		static_cast<uint32>(end) > CSaveFile::MAX_SECTION_DATA)
	{
		Warning("%s: the client's blocks did not fit in its save buffer\n", command);
		return false;
	}
	blocks = SavedClientBlocks();
	blocks.m_nHeaderAreaSize = end - bodies;
	// Kept as a restore reads it: the header area, then the bodies.
	blocks.m_Section.m_Data.assign(save->m_pBaseData + bodies, save->m_pBaseData + end);
	blocks.m_Section.m_Data.insert(blocks.m_Section.m_Data.end(), save->m_pBaseData, save->m_pBaseData + bodies);
	for (int slot = 0; slot < save->m_nSymbolCount; ++slot)
	{
		const char *text = save->m_pSymbols[slot];
		if (!text)
			continue;
		const size_t length = strnlen(text, CSaveFile::MAX_SYMBOL_LENGTH + 1);
		if (slot >= static_cast<int>(CSaveFile::SYMBOL_SLOTS) || length > CSaveFile::MAX_SYMBOL_LENGTH)
		{
			Warning("%s: the client's name in symbol slot %d cannot be kept\n", command, slot);
			return false;
		}
		blocks.m_Section.m_Symbols.emplace_back(static_cast<uint16>(slot), std::string(text, length));
	}
	std::string problem;
	if (!CSaveFile::CheckClientBlocks(blocks, problem))
	{
		Warning("%s: %s\n", command, problem.c_str());
		return false;
	}
	return true;
}

void CHostLocalClient::QueueSavedBlocks(const SavedClientBlocks &blocks, const std::map<int, int> &restoredIndices)
{
	m_pQueuedBlocks = std::make_unique<SavedClientBlocks>(blocks);
	m_RestoredIndices = restoredIndices;
}

void CHostLocalClient::RestoreQueuedBlocks()
{
	const std::unique_ptr<SavedClientBlocks> blocks = std::move(m_pQueuedBlocks);
	if (!m_pClientDLL || !m_pEngineClient)
		return;
	const SavedSection &section = blocks->m_Section;
	const int size = static_cast<int>(section.m_Data.size());
	CClientSaveBuffer buffer(m_pClientDLL, *m_pEngineClient, m_ClientGlobals, size > 0 ? size : 1);
	CSaveRestoreBuffer *save = buffer.Get();
	if (!save)
	{
		Warning("load: the client library gave no save buffer for %d bytes\n", size);
		return;
	}
	if (size > 0)
		memcpy(save->m_pBaseData, section.m_Data.data(), static_cast<size_t>(size));
	save->m_nBufferSize = size;
	save->m_nUsedSize = 0;
	save->m_pCurrentData = save->m_pBaseData;
	for (const auto &[slot, text] : section.m_Symbols)
	{
		if (slot >= save->m_nSymbolCount)
		{
			Warning("load: the client's symbol slot %d is outside its table\n", slot);
			return;
		}
		save->m_pSymbols[slot] = buffer.Keep(text);
	}

	m_pClientDLL->ReadBlockHeaders(save);
	// The positions the client saved count from its first body.
	char *const base = save->m_pBaseData;
	save->m_pBaseData += blocks->m_nHeaderAreaSize;
	save->m_nBufferSize -= blocks->m_nHeaderAreaSize;
	save->m_nUsedSize = 0;
	save->m_pCurrentData = save->m_pBaseData;

	// A networked entity's record is restored into that entity where the
	// server's restore put it back (its index may differ from the saved
	// one); one the server did not bring back has nothing to restore (a
	// networked entity is never made again on the client). -1 (the
	// client-only entities) has the client recreate it.
	SaveRestoreGameInfo &info = save->m_GameInfo;
	const std::map<int, int> restored = std::move(m_RestoredIndices);
	m_RestoredIndices.clear();
	for (int i = 0; info.pTable && i < info.tableCount; ++i)
	{
		entitytable_t &record = info.pTable[i];
		if (record.saveentityindex < 0)
		{
			record.restoreentityindex = -1;
			continue;
		}
		const auto found = restored.find(record.saveentityindex);
		if (found == restored.end())
		{
			record.restoreentityindex = -1;
			record.size = 0;
			continue;
		}
		record.restoreentityindex = found->second;
	}
	m_pClientDLL->RestoreBlocks(save, false);
	m_pClientDLL->NotifyEntitiesRestored();
	save->m_pBaseData = base;
}

void CHostLocalClient::WriteSaveScreenshot(const char *fileName)
{
	if (!m_pClientDLL || !IsInGame())
		return;
	if (m_BeforePicture)
		m_BeforePicture();
	m_pClientDLL->WriteSaveScreenshot(fileName);
	if (m_AfterPicture)
		m_AfterPicture();
}
