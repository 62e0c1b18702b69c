/*
 * Loads blocks of caption files in the background and keeps them in a data cache section. Each
 * file record holds a tree of its requested blocks with their cache handles; the block's bytes and
 * load flags live in the cached item. PollBlock drives the work: repeated calls create the block,
 * start its read, wait for it and hand the loaded data to the caption element. The cache may drop
 * an unlocked block at any time, so a handle in the tree can be stale, and the data is reached
 * only through a lock.
 */
#include "client/hud/asynccaptionresourcemanager.h"

#include <cstring>

#include "client/core/engineinterfaces.h"
#include "client/hud/hud.h"
#include "client/hud/hudclosecaption.h"
#include "engine/ifilesystem.h"
#include "tier1/appsystems.h"
#include "tier1/convar.h"
#include "tier1/strtools.h"

CAsyncCaptionResourceManager g_AsyncCaptionResourceManager;

namespace
{
void CC_CaptionFlush()
{
	g_AsyncCaptionResourceManager.FlushUnlocked();
}
ConCommand cc_flush("cc_flush", CC_CaptionFlush, "Flushes async'd captions.", 0);
} // namespace

// ---------------------------------------------------------------------------
// AsyncCaptionData_t

AsyncCaptionData_t *AsyncCaptionData_t::CreateResource(const asynccaptionparams_t &params)
{
	AsyncCaptionData_t *data = new AsyncCaptionData_t;
	data->m_nBlockNum = params.blocknum;
	data->m_nFileIndex = params.fileindex;
	data->m_nBlockSize = params.blocksize > 0 ? params.blocksize : 0;
	// Zero-filled: a read that fails or ends early leaves empty texts.
	data->m_pBlockData = new uint8[static_cast<size_t>(data->m_nBlockSize) + 1]();
	return data;
}

void AsyncCaptionData_t::DestroyResource()
{
	if (g_pFullFileSystem)
	{
		// A read still running writes into the buffer and its callback sets a flag on this object,
		// so it is waited for before either is freed.
		if ((m_Flags & LOAD_PENDING) && !(m_Flags & LOAD_COMPLETE) && m_hAsyncControl)
			g_pFullFileSystem->AsyncFinish(m_hAsyncControl, true);
		g_pFullFileSystem->AsyncRelease(m_hAsyncControl);
	}
	delete[] m_pBlockData;
	delete this;
}

void AsyncCaptionData_t::OnAsyncCompletion(const FileAsyncRequest_t &request, int bytesRead, FSAsyncStatus_t status)
{
	// Every finished read counts as loaded: the buffer was zero-filled.
	if (AsyncCaptionData_t *data = static_cast<AsyncCaptionData_t *>(request.pContext))
		data->m_Flags |= LOAD_COMPLETE;
}

void AsyncCaptionData_t::StartAsyncLoading(const asynccaptionparams_t &params)
{
	if (!g_pFullFileSystem)
		return;
	FileAsyncRequest_t request{};
	request.pszFilename = params.filename;
	request.pData = m_pBlockData;
	request.nOffset = params.fileoffset;
	// One byte less than the buffer holds: a block size of 100 reads 100 bytes into 101, and the
	// last stays zero to end a text that runs to the block's end.
	request.nBytes = m_nBlockSize;
	request.pfnCallback = &AsyncCaptionData_t::OnAsyncCompletion;
	request.pContext = this;
	request.priority = -1;
	request.flags = 8;
	request.pszPathID = "GAME";
	request.hSpecificAsyncFile = FS_INVALID_ASYNC_FILE;
	request.pfnAlloc = nullptr;
	g_pFullFileSystem->AsyncReadMultiple(&request, 1, &m_hAsyncControl);
}

// ---------------------------------------------------------------------------
// CAsyncCaptionResourceManager

CAsyncCaptionResourceManager::CAsyncCaptionResourceManager() : CAutoGameSystem("CAsyncCaptionResourceManager") {}

CAsyncCaptionResourceManager::~CAsyncCaptionResourceManager()
{
	m_CaptionFiles.Purge();
	Shutdown();
}

bool CAsyncCaptionResourceManager::InitSystem()
{
	if (!m_pCache)
	{
		// The section is limited by bytes; the item limit is the largest unsigned value, so it
		// does not bind.
		const DataCacheLimits_t limits{SECTION_BYTES, 0xFFFFFFFFu, 0, 0};
		Init(datacache, "Captions", limits);
	}
	return true;
}

void CAsyncCaptionResourceManager::ShutdownSystem()
{
	// The blocks are removed while the cache section still exists; Shutdown gives it up.
	ClearBlocks();
	Shutdown();
}

void CAsyncCaptionResourceManager::SetCaptionFiles(const CUtlVector<CaptionFileRecord> &files)
{
	// The request trees go with the old records. ClearBlocks finds the cached blocks through those
	// trees, so it has to run before the records are replaced.
	m_CaptionFiles.Purge();
	for (int i = 0; i < files.Count(); ++i)
		m_CaptionFiles.AddToTail(files[i]);
}

void CAsyncCaptionResourceManager::ClearBlocks()
{
	for (int i = 0; i < m_CaptionFiles.Count(); ++i)
	{
		CaptionFileRecord::RequestTree &requests = m_CaptionFiles[i].m_RequestedBlocks;
		for (unsigned int j = requests.FirstInorder(); j != CaptionFileRecord::RequestTree::InvalidIndex();
			 j = requests.NextInorder(j))
			CacheRemove(requests[j].handle);
		requests.RemoveAll();
	}
}

bool CAsyncCaptionResourceManager::BlockParams(int fileIndex, int blockNum, asynccaptionparams_t &params,
	char *fileName, int size) const
{
	if (fileIndex < 0 || fileIndex >= m_CaptionFiles.Count())
		return false;
	const CaptionFileRecord &file = m_CaptionFiles[fileIndex];
	const int64 offset = file.BlockOffset(blockNum);
	// The read request takes a 32-bit offset, so a block starting beyond 0x7FFFFFFF is refused
	// before the cast below could cut its offset short.
	if (blockNum < 0 || blockNum >= file.m_Header.blockCount || offset < 0 || offset > 0x7FFFFFFF)
		return false;
	V_CopyString(fileName, file.m_FileName.GetText(), size);
	V_SetPathSeparators(fileName, '\\');
	V_ToLower(fileName);
	// Points into the caller's buffer, so the parameters are good only while that buffer lives.
	params.filename = fileName;
	params.fileindex = fileIndex;
	params.blocknum = blockNum;
	params.fileoffset = static_cast<int>(offset);
	params.blocksize = file.m_Header.blockSize;
	return true;
}

unsigned int CAsyncCaptionResourceManager::RequestBlock(int fileIndex, int blockNum)
{
	asynccaptionparams_t params;
	char fileName[256];
	if (!m_pCache || !BlockParams(fileIndex, blockNum, params, fileName, sizeof(fileName)))
		return CaptionFileRecord::RequestTree::InvalidIndex();
	CaptionFileRecord::RequestTree &requests = m_CaptionFiles[fileIndex].m_RequestedBlocks;
	// The handle is not known yet, so the tree's order must rest on file and block alone for this
	// key to match a stored request.
	const CaptionBlockRequest key{fileIndex, blockNum, DC_INVALID_HANDLE};
	const unsigned int found = requests.Find(key);
	if (found != CaptionFileRecord::RequestTree::InvalidIndex())
	{
		// Marks the block as recently used, which makes the cache less likely to drop it.
		CacheTouch(requests[found].handle);
		return found;
	}
	CaptionBlockRequest request = key;
	request.handle = CacheCreate(params);
	return requests.Insert(request);
}

// Meant to be called again until the block is loaded. The first call starts the read, calls during
// the read change nothing, and the first call after it finishes passes the data on. Later calls
// pass it on again, reading it anew if the cache has dropped it.
void CAsyncCaptionResourceManager::PollBlock(CHudCloseCaption *element, int fileIndex, int blockNum)
{
	const unsigned int entry = RequestBlock(fileIndex, blockNum);
	if (entry == CaptionFileRecord::RequestTree::InvalidIndex())
		return;
	CaptionBlockRequest &request = m_CaptionFiles[fileIndex].m_RequestedBlocks[entry];
	AsyncCaptionData_t *data = CacheLock(request.handle);
	if (!data)
	{
		// The cache dropped the block: it is made again under a new handle.
		asynccaptionparams_t params;
		char fileName[256];
		if (!BlockParams(fileIndex, blockNum, params, fileName, sizeof(fileName)))
			return;
		// The request is a reference into the tree, so the new handle replaces the stale one
		// there.
		request.handle = CacheCreate(params);
		data = CacheLock(request.handle);
		if (!data)
			return;
	}
	if (data->m_Flags & AsyncCaptionData_t::LOAD_COMPLETE)
	{
		data->m_Flags &= static_cast<uint8>(~AsyncCaptionData_t::LOAD_PENDING);
		if (element)
			element->ResolveTokensFromBlock(fileIndex, blockNum, data);
		// Drops all locks at once: the one taken by this call and the one kept since the read
		// began. A plain unlock would leave the block pinned in the cache.
		CacheBreakLock(request.handle);
	}
	else if (data->m_Flags & AsyncCaptionData_t::LOAD_PENDING)
	{
		// Gives back this call's lock only; the one from the call that started the read remains.
		CacheUnlock(request.handle);
	}
	else
	{
		// The lock stays while the read runs: the cache cannot drop the
		// block under it.
		data->m_Flags |= AsyncCaptionData_t::LOAD_PENDING;
		asynccaptionparams_t params;
		char fileName[256];
		if (BlockParams(fileIndex, blockNum, params, fileName, sizeof(fileName)))
		{
			// The read names the file by its record's name, which outlives it.
			params.filename = m_CaptionFiles[fileIndex].m_FileName.GetText();
			data->StartAsyncLoading(params);
		}
	}
}

void CAsyncCaptionResourceManager::GetBlockState(int fileIndex, int blockNum, bool &requested, bool &pending,
	bool &loaded)
{
	requested = pending = loaded = false;
	if (fileIndex < 0 || fileIndex >= m_CaptionFiles.Count())
		return;
	const CaptionFileRecord::RequestTree &requests = m_CaptionFiles[fileIndex].m_RequestedBlocks;
	const unsigned int found = requests.Find(CaptionBlockRequest{fileIndex, blockNum, DC_INVALID_HANDLE});
	if (found == CaptionFileRecord::RequestTree::InvalidIndex())
		return;
	requested = true;
	const DataCacheHandle_t handle = requests[found].handle;
	AsyncCaptionData_t *data = CacheLock(handle);
	if (!data)
		return;
	// Pending is tested first because its flag is cleared by PollBlock, not by the end of the
	// read: a finished block that has not been polled since still counts as pending.
	if (data->m_Flags & AsyncCaptionData_t::LOAD_PENDING)
		pending = true;
	else if (data->m_Flags & AsyncCaptionData_t::LOAD_COMPLETE)
		loaded = true;
	CacheUnlock(handle);
}

void CAsyncCaptionResourceManager::FlushUnlocked()
{
	// Blocks being read are locked and survive the flush. The trees keep their entries for dropped
	// blocks, and the next PollBlock makes those blocks again.
	if (gHUD.FindHudElement("CHudCloseCaption"))
		CacheFlush();
}
