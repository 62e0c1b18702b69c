// Header-only, for programs that link the client's code: the client's block
// set saved and restored as the engine host does it. A save keeps the header
// area first, then the bodies, with the names the records use; a restore
// reads the headers, fills each entity-table record's restore index (the
// networked entity now at its saved index, -1 for the rest: the client
// recreates those) and reads the bodies.
#pragma once

#include <cstring>
#include <deque>
#include <string>
#include <utility>
#include <vector>

#include "client/core/cliententitylist.h"
#include "engine/iengineclient.h"
#include "game_shared/save/saverestore.h"
#include "game_shared/save/saverestoreblockset.h"

struct ClientSaveImage
{
	std::vector<uint8> m_Data;
	int m_nHeaderArea = 0;
	std::vector<std::pair<int, std::string>> m_Symbols;
	// A write of the save did not fit.
	bool m_bFailed = false;
};

// Gives back a buffer of InitSaveRestoreBuffer and the table attached to it.
inline void FreeClientSaveBuffer(CSaveRestoreBuffer *buffer)
{
	if (buffer->m_GameInfo.pTable)
		engine->SaveFreeMemory(buffer->m_GameInfo.pTable);
	FreeSaveRestoreBuffer(buffer);
}

// size: the data area (below 1: the default). Empty when no buffer is had.
inline ClientSaveImage SaveClientBlocks(int size = 0)
{
	ClientSaveImage image;
	CSaveRestoreBuffer *buffer = InitSaveRestoreBuffer(size);
	if (!buffer)
	{
		image.m_bFailed = true;
		return image;
	}
	g_pGameSaveRestoreBlockSet->PreSave(buffer);
	{
		CSave save(buffer);
		g_pGameSaveRestoreBlockSet->Save(&save);
		image.m_bFailed = save.HasFailed();
	}
	const int bodies = buffer->m_nUsedSize;
	{
		CSave save(buffer);
		g_pGameSaveRestoreBlockSet->WriteSaveHeaders(&save);
		image.m_bFailed = image.m_bFailed || save.HasFailed();
	}
	g_pGameSaveRestoreBlockSet->PostSave();
	const int end = buffer->m_nUsedSize;
	image.m_nHeaderArea = end - bodies;
	image.m_Data.assign(buffer->m_pBaseData + bodies, buffer->m_pBaseData + end);
	image.m_Data.insert(image.m_Data.end(), buffer->m_pBaseData, buffer->m_pBaseData + bodies);
	for (int slot = 0; slot < buffer->m_nSymbolCount; ++slot)
	{
		if (buffer->m_pSymbols[slot])
			image.m_Symbols.emplace_back(slot, buffer->m_pSymbols[slot]);
	}
	FreeClientSaveBuffer(buffer);
	return image;
}

// Restores an image (the header area is clamped to the data); the table as
// the restore left it goes to tableOut when given. Answers the number of
// records whose restore index the header pass left other than -1.
inline int RestoreClientBlocks(const ClientSaveImage &image, bool useLandmark = false,
	std::vector<entitytable_t> *tableOut = nullptr)
{
	const int size = static_cast<int>(image.m_Data.size());
	CSaveRestoreBuffer *buffer = InitSaveRestoreBuffer(size > 0 ? size : 1);
	if (!buffer)
		return 0;
	if (size > 0)
		memcpy(buffer->m_pBaseData, image.m_Data.data(), image.m_Data.size());
	buffer->m_nBufferSize = size;
	std::deque<std::string> names;
	for (const auto &[slot, text] : image.m_Symbols)
	{
		if (slot < 0 || slot >= buffer->m_nSymbolCount)
			continue;
		names.push_back(text);
		buffer->m_pSymbols[slot] = names.back().c_str();
	}
	buffer->m_GameInfo.fUseLandmark = useLandmark ? 1 : 0;
	g_pGameSaveRestoreBlockSet->PreRestore();
	{
		CRestore restore(buffer);
		g_pGameSaveRestoreBlockSet->ReadRestoreHeaders(&restore);
	}
	const int headerArea = image.m_nHeaderArea < 0 ? 0 : (image.m_nHeaderArea > size ? size : image.m_nHeaderArea);
	char *const base = buffer->m_pBaseData;
	buffer->m_pBaseData += headerArea;
	buffer->m_nBufferSize -= headerArea;
	buffer->m_pCurrentData = buffer->m_pBaseData;
	buffer->m_nUsedSize = 0;
	SaveRestoreGameInfo &info = buffer->m_GameInfo;
	int preset = 0;
	for (int i = 0; info.pTable && i < info.tableCount; ++i)
	{
		preset += info.pTable[i].restoreentityindex != -1 ? 1 : 0;
		const int index = info.pTable[i].saveentityindex;
		info.pTable[i].restoreentityindex = index >= 0 && cl_entitylist->GetEntityAtIndex(index) ? index : -1;
	}
	{
		CRestore restore(buffer);
		g_pGameSaveRestoreBlockSet->Restore(&restore, false);
	}
	g_pGameSaveRestoreBlockSet->PostRestore();
	if (tableOut)
		tableOut->assign(info.pTable, info.pTable + (info.pTable ? info.tableCount : 0));
	buffer->m_pBaseData = base;
	FreeClientSaveBuffer(buffer);
	return preset;
}
