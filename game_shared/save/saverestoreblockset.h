// The blocks of a saved game and the set that holds their handlers.
//
// A saved game of the server is made of independent blocks, one per
// subsystem that has something to save, each produced and consumed by a
// block handler. The block set keeps the handlers in registration order,
// drives them through the phases of a save and of a restore, and writes a
// table of contents, so that on restore every handler finds its own header
// data and its own body by its block name, whatever other blocks the saved
// game holds.
//
// Saved form, at the position H where the set writes its headers (integers
// bare, 32-bit):
//   header area size   bytes from H to the end of the last handler's header data
//   bodies size        bytes of all bodies
//   block headers      count, then each SaveRestoreBlockHeader_t (vector operations)
//   header data        each handler's WriteSaveHeaders output, at H + its locHeader
// The bodies follow the header area: each handler's Save output at the
// bodies' start B + its locBody.
//
// Each library has one set: the server's "Game", to which start-up
// registers seven handlers, and the client's, with three (entities,
// "Physics", "ViewEffects"); shutdown removes them again in reverse.
#pragma once

#include "game_shared/save/utlvectordataops.h"
#include "tier0/platform.h"
#include "tier1/utlvector.h"

class CSaveRestoreBuffer;
class ISave;
class IRestore;

// One block of a saved game.
class ISaveRestoreBlockHandler
{
public:
	// The block's name (at most 31 characters are kept).
	virtual const char *GetBlockName() = 0;
	// Before a save, with the save's buffer.
	virtual void PreSave(CSaveRestoreBuffer *buffer) = 0;
	// Writes the block's body.
	virtual void Save(ISave *save) = 0;
	// Writes the block's header data.
	virtual void WriteSaveHeaders(ISave *save) = 0;
	virtual void PostSave() = 0;
	virtual void PreRestore() = 0;
	// Reads the block's header data.
	virtual void ReadRestoreHeaders(IRestore *restore) = 0;
	// Reads the block's body; createPlayers comes from the engine.
	virtual void Restore(IRestore *restore, bool createPlayers) = 0;
	virtual void PostRestore() = 0;

protected:
	~ISaveRestoreBlockHandler() = default;
};

// A handler whose phases all do nothing; handlers derive from it and
// override what they need.
class CDefSaveRestoreBlockHandler : public ISaveRestoreBlockHandler
{
public:
	void PreSave(CSaveRestoreBuffer *buffer) override {}
	void Save(ISave *save) override {}
	void WriteSaveHeaders(ISave *save) override {}
	void PostSave() override {}
	void PreRestore() override {}
	void ReadRestoreHeaders(IRestore *restore) override {}
	void Restore(IRestore *restore, bool createPlayers) override {}
	void PostRestore() override {}

protected:
	~CDefSaveRestoreBlockHandler() = default;
};

// A set of handlers that is itself a handler.
class ISaveRestoreBlockSet : public ISaveRestoreBlockHandler
{
public:
	// Appends the handler (not owned).
	virtual void AddBlockHandler(ISaveRestoreBlockHandler *handler) = 0;
	// Removes the first entry equal to the handler, keeping the others'
	// order; nothing when it is absent.
	virtual void RemoveBlockHandler(ISaveRestoreBlockHandler *handler) = 0;
	// Restores the handler's block from its body at basePosition + its
	// locBody; nothing when the saved game has no block of that name.
	virtual void CallBlockHandlerRestore(ISaveRestoreBlockHandler *handler, int basePosition, IRestore *restore,
		bool createPlayers) = 0;

protected:
	~ISaveRestoreBlockSet() = default;
};

// One entry of the table of contents (saved by the description
// "SaveRestoreBlockHeader_t").
struct SaveRestoreBlockHeader_t
{
	char szName[32];   // the block's name, terminated, cut to 31 characters
	int32 locHeader;   // position of the block's header data from the start of the header area
	int32 locBody;     // position of the block's body from the start of the bodies

	DECLARE_DATADESC_MAP()
};

class CSaveRestoreBlockSet : public ISaveRestoreBlockSet
{
public:
	explicit CSaveRestoreBlockSet(const char *name);

	// The set's name.
	const char *GetBlockName() override { return m_Name; }

	// A save: one header per handler, named after it; then each handler's
	// PreSave.
	void PreSave(CSaveRestoreBuffer *buffer) override;
	// Each handler's body, noting where it starts.
	void Save(ISave *save) override;
	// The header area (above) with each handler's header data.
	void WriteSaveHeaders(ISave *save) override;
	// Each handler's PostSave; the headers are freed.
	void PostSave() override;

	// Each handler's PreRestore.
	void PreRestore() override;
	// Reads the header area and gives each handler whose block the saved
	// game holds its header data; the position ends at the first body.
	// Sizes and positions read back are checked: a damaged table of contents
	// is reported and no block is restored from it; a damaged header is
	// reported and its block skipped.
	void ReadRestoreHeaders(IRestore *restore) override;
	// Gives each handler its body; the position ends after the bodies.
	void Restore(IRestore *restore, bool createPlayers) override;
	// Each handler's PostRestore; the headers are freed.
	void PostRestore() override;

	void AddBlockHandler(ISaveRestoreBlockHandler *handler) override;
	void RemoveBlockHandler(ISaveRestoreBlockHandler *handler) override;
	void CallBlockHandlerRestore(ISaveRestoreBlockHandler *handler, int basePosition, IRestore *restore,
		bool createPlayers) override;

	int GetBlockHandlerCount() const { return m_Handlers.Count(); }
	ISaveRestoreBlockHandler *GetBlockHandler(int index) const { return m_Handlers[index]; }

private:
	// The index of the first header of exactly that name; -1 when none.
	int FindHeader(const char *name) const;
	// That header's locHeader or locBody; -1 when there is none.
	int LocateHeader(const char *name) const;
	int LocateBody(const char *name) const;

	char m_Name[32];
	CUtlVector<ISaveRestoreBlockHandler *> m_Handlers;
	int32 m_SizeHeaders;
	int32 m_SizeBodies;
	CUtlVector<SaveRestoreBlockHeader_t> m_BlockHeaders;
};

// The library's block set: the server's "Game", the client's unnamed one.
extern CSaveRestoreBlockSet *g_pGameSaveRestoreBlockSet;

// The engine's requests over the library's saved games, as both libraries'
// entry slots answer them: each runs its own writer or reader over the
// buffer. Field lists of a description; the block set's pre-save, bodies,
// and block headers (which end the save); its pre-restore with the block
// headers, and its bodies (which end the restore).
void SaveRestore_WriteFields(CSaveRestoreBuffer *buffer, const char *name, void *baseObject, DataDescMap *map,
	FieldDesc *fields, int fieldCount);
void SaveRestore_ReadFields(CSaveRestoreBuffer *buffer, const char *name, void *baseObject, DataDescMap *map,
	FieldDesc *fields, int fieldCount);
void SaveRestore_PrepareSave(CSaveRestoreBuffer *buffer);
void SaveRestore_SaveBlocks(CSaveRestoreBuffer *buffer);
void SaveRestore_WriteBlockHeaders(CSaveRestoreBuffer *buffer);
void SaveRestore_ReadBlockHeaders(CSaveRestoreBuffer *buffer);
void SaveRestore_RestoreBlocks(CSaveRestoreBuffer *buffer, bool createPlayers);

#ifndef CLIENT_DLL
// The seven block handlers start-up registers, in that order: "Entities",
// "Physics", "AI", "Templates", "ResponseSystem", "Commentary", "EventQueue".
// The entity block (entitysaverestore.h), the AI's (server/ai/ai_saverestore.cpp),
// the templates', the event
// queue's, the commentary's (server/mapents/commentarysystem.cpp) and the
// physics' (game_shared/physics/physicssaverestore.h) live with
// their code; until the other subsystems provide their
// own, each of the rest answers its block name and does nothing in every
// phase.
ISaveRestoreBlockHandler *GetPhysSaveRestoreBlockHandler();
ISaveRestoreBlockHandler *GetAISaveRestoreBlockHandler();
ISaveRestoreBlockHandler *ResponseSystemSaveRestoreHandler();
ISaveRestoreBlockHandler *GetCommentaryBlockHandler();
ISaveRestoreBlockHandler *GetEventQueueBlockHandler();
#endif
