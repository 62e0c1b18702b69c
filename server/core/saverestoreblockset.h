// The blocks of a saved game and the set that holds their handlers.
//
// A saved game of the server is made of independent blocks, one per
// subsystem that has something to save, each produced and consumed by a
// block handler. The server has one block set, "Game"; start-up registers
// seven handlers with it and shutdown removes them again.
//
// This is the registration side of the set only: the handlers below answer
// their block names and do nothing in every save and restore phase, and the
// set keeps them in order. Writing and reading the blocks (the phases, the
// table of contents, the block bodies) come with the saved-game code, which
// replaces these handlers with the subsystems' own.
#pragma once

#include "tier1/utlvector.h"

class CSaveRestoreBuffer;
class ISave;
class IRestore;

class ISaveRestoreBlockHandler
{
public:
	// The block's name (at most 31 characters).
	virtual const char *GetBlockName() = 0;
	virtual void PreSave(CSaveRestoreBuffer *buffer) = 0;
	virtual void Save(ISave *save) = 0;
	virtual void WriteSaveHeaders(ISave *save) = 0;
	virtual void PostSave() = 0;
	virtual void PreRestore() = 0;
	virtual void ReadRestoreHeaders(IRestore *restore) = 0;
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

class CSaveRestoreBlockSet
{
public:
	explicit CSaveRestoreBlockSet(const char *name);

	const char *GetBlockName() const { return m_Name; }

	// Appends the handler (not owned).
	void AddBlockHandler(ISaveRestoreBlockHandler *handler);
	// Removes the first entry equal to the handler, keeping the others'
	// order; nothing when it is absent.
	void RemoveBlockHandler(ISaveRestoreBlockHandler *handler);

	int GetBlockHandlerCount() const { return m_Handlers.Count(); }
	ISaveRestoreBlockHandler *GetBlockHandler(int index) const { return m_Handlers[index]; }

private:
	char m_Name[32];
	CUtlVector<ISaveRestoreBlockHandler *> m_Handlers;
};

// The server's block set, "Game".
extern CSaveRestoreBlockSet *g_pGameSaveRestoreBlockSet;

// The seven block handlers start-up registers, in that order: "Entities",
// "Physics", "AI", "Templates", "ResponseSystem", "Commentary", "EventQueue".
ISaveRestoreBlockHandler *GetEntitySaveRestoreBlockHandler();
ISaveRestoreBlockHandler *GetPhysSaveRestoreBlockHandler();
ISaveRestoreBlockHandler *GetAISaveRestoreBlockHandler();
ISaveRestoreBlockHandler *GetTemplateSaveRestoreBlockHandler();
ISaveRestoreBlockHandler *ResponseSystemSaveRestoreHandler();
ISaveRestoreBlockHandler *GetCommentaryBlockHandler();
ISaveRestoreBlockHandler *GetEventQueueBlockHandler();
