// The client's share of saved games: the engine makes the client's buffer
// through InitSaveData and runs the block set's passes over it through the
// slots below.
#include "client/core/hlclient.h"

#include "game_shared/physics/physicssaverestore.h"
#include "client/view/vieweffectssaverestore.h"
#include "game_shared/save/entitysaverestore.h"
#include "game_shared/save/saverestore.h"
#include "game_shared/save/saverestoreblockset.h"

// Hands the engine's save and restore calls straight to the shared SaveRestore_ functions, and
// adds the client's block handlers to the global block set or takes them out. The slots keep no
// state and check nothing, so a valid buffer and the right order of passes are up to the caller.
// The handlers have to be in the set before a pass starts if their blocks are to take part in it.
CSaveRestoreBuffer *CHLClient::InitSaveData(int size)
{
	return InitSaveRestoreBuffer(size);
}

void CHLClient::WriteSaveFields(CSaveRestoreBuffer *save, const char *name, void *baseObject, DataDescMap *map,
	FieldDesc *fields, int fieldCount)
{
	SaveRestore_WriteFields(save, name, baseObject, map, fields, fieldCount);
}

void CHLClient::ReadSaveFields(CSaveRestoreBuffer *save, const char *name, void *baseObject, DataDescMap *map,
	FieldDesc *fields, int fieldCount)
{
	SaveRestore_ReadFields(save, name, baseObject, map, fields, fieldCount);
}

void CHLClient::PrepareSave(CSaveRestoreBuffer *save)
{
	SaveRestore_PrepareSave(save);
}

void CHLClient::SaveBlocks(CSaveRestoreBuffer *save)
{
	SaveRestore_SaveBlocks(save);
}

void CHLClient::WriteBlockHeaders(CSaveRestoreBuffer *save)
{
	SaveRestore_WriteBlockHeaders(save);
}

void CHLClient::ReadBlockHeaders(CSaveRestoreBuffer *save)
{
	SaveRestore_ReadBlockHeaders(save);
}

void CHLClient::RestoreBlocks(CSaveRestoreBuffer *save, bool createPlayers)
{
	SaveRestore_RestoreBlocks(save, createPlayers);
}

void AddClientSaveRestoreBlockHandlers()
{
	// The block set must already exist here. Entities go in first, then physics, then view
	// effects.
	g_pGameSaveRestoreBlockSet->AddBlockHandler(GetEntitySaveRestoreBlockHandler());
	g_pGameSaveRestoreBlockSet->AddBlockHandler(GetPhysSaveRestoreBlockHandler());
	g_pGameSaveRestoreBlockSet->AddBlockHandler(GetViewEffectsSaveRestoreBlockHandler());
}

void RemoveClientSaveRestoreBlockHandlers()
{
	// Undoes the additions last in, first out, so entities, added first, leave last.
	g_pGameSaveRestoreBlockSet->RemoveBlockHandler(GetViewEffectsSaveRestoreBlockHandler());
	g_pGameSaveRestoreBlockSet->RemoveBlockHandler(GetPhysSaveRestoreBlockHandler());
	g_pGameSaveRestoreBlockSet->RemoveBlockHandler(GetEntitySaveRestoreBlockHandler());
}
