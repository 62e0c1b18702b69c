// CAsyncCaptionResourceManager: the block cache of the compiled caption
// files. A block is read only when a queued caption needs one of its texts,
// in the background through the engine's file system, and kept in the data
// cache's section "Captions" (at most 16384 bytes, each block counted as
// its size + 24), so recently used blocks stay and old ones go.
//
// A block's life: not requested; requested (its object in the cache, no
// flag); pending (flag 1, locked while the read runs); read (flags 1 and 2,
// still locked) until the next poll hands its texts to the caption display
// and unlocks it; loaded (flag 2, unlocked: the cache may drop it). A
// dropped block is made and read again under a new handle, in the same
// entry, at its next poll.
//
// Every read is taken as loaded, whatever its outcome: a block's buffer is
// zero-filled when made, so a failed or short read gives empty texts.
//
// One object, built at load, a client game system ("cc_flush" drops the
// unlocked blocks while the HUD has its caption display).
#pragma once

#include "game_shared/core/gamesystem.h"
#include "client/hud/closecaptionfile.h"
#include "client/hud/datacacheclient.h"

class CHudCloseCaption;

struct asynccaptionparams_t
{
	const char *filename;
	int fileindex;
	int blocknum;
	int fileoffset;
	int blocksize;
};

// One cached block: the object is the cache item's client id and data.
struct AsyncCaptionData_t
{
	enum
	{
		LOAD_PENDING = 0x01,
		LOAD_COMPLETE = 0x02,
	};

	int m_nBlockNum = 0;
	uint8 *m_pBlockData = nullptr;
	int m_nFileIndex = 0;
	int m_nBlockSize = 0;
	uint8 m_Flags = 0;
	FSAsyncControl_t m_hAsyncControl = nullptr;

	static AsyncCaptionData_t *CreateResource(const asynccaptionparams_t &params);
	static unsigned int EstimatedSize(const asynccaptionparams_t &params)
	{
		return static_cast<unsigned int>(params.blocksize) + 24;
	}
	unsigned int Size() const { return static_cast<unsigned int>(m_nBlockSize) + 24; }
	// Waits for a read still running, releases the read's handle, frees the
	// buffer and the object.
	void DestroyResource();
	// Queues the read of the block (file name, offset and size of the params).
	void StartAsyncLoading(const asynccaptionparams_t &params);
	// The read's completion: marks the block read.
	static void OnAsyncCompletion(const FileAsyncRequest_t &request, int bytesRead, FSAsyncStatus_t status);
};

class CAsyncCaptionResourceManager : public CAutoGameSystem,
									 public CManagedDataCacheClient<AsyncCaptionData_t, asynccaptionparams_t>
{
public:
	static constexpr uint32 SECTION_BYTES = 0x4000;

	CAsyncCaptionResourceManager();
	~CAsyncCaptionResourceManager() override;

	bool InitSystem() override;
	void ShutdownSystem() override;

	// The loaded files: the manager keeps its own copies (their
	// requested-block maps are used only here).
	void SetCaptionFiles(const CUtlVector<CaptionFileRecord> &files);
	const CUtlVector<CaptionFileRecord> &CaptionFiles() const { return m_CaptionFiles; }
	// Removes every block with notification and empties the maps.
	void ClearBlocks();
	// The index of the block's entry in its file's map, made (with its
	// object in the cache) when new; the invalid index for a file or block
	// the files lack, or without a section.
	unsigned int RequestBlock(int fileIndex, int blockNum);
	// Requests the block and moves it along: issues its read once, and once
	// it is read hands it to the element (when given) and unlocks it.
	void PollBlock(CHudCloseCaption *element, int fileIndex, int blockNum);
	// Whether the block was requested, is pending (its read issued, or read
	// but not polled since) or is loaded.
	void GetBlockState(int fileIndex, int blockNum, bool &requested, bool &pending, bool &loaded);
	// "cc_flush": drops the unlocked blocks while the HUD has the caption
	// display.
	void FlushUnlocked();

private:
	// The params of a block of a file; false for a file or block out of range.
	bool BlockParams(int fileIndex, int blockNum, asynccaptionparams_t &params, char *fileName, int size) const;

	CUtlVector<CaptionFileRecord> m_CaptionFiles;
};

extern CAsyncCaptionResourceManager g_AsyncCaptionResourceManager;
