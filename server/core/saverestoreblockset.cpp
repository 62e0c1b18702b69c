/*
 * Implements a named list of save/restore block handlers and defines the game's one set along with
 * the handlers for its blocks. Each handler here overrides only the block name and takes the rest
 * of its behaviour from CDefSaveRestoreBlockHandler. Defining a handler does not put it in the
 * set; that takes a call to AddBlockHandler with the pointer from its getter.
 */
#include "server/core/saverestoreblockset.h"

#include "tier1/strtools.h"

CSaveRestoreBlockSet::CSaveRestoreBlockSet(const char *name)
{
	V_CopyString(m_Name, name, sizeof(m_Name));
}

void CSaveRestoreBlockSet::AddBlockHandler(ISaveRestoreBlockHandler *handler)
{
	// Only the pointer is stored, so the handler must outlive its place in the set. Duplicates are
	// not filtered: a handler added twice is listed twice.
	m_Handlers.AddToTail(handler);
}

void CSaveRestoreBlockSet::RemoveBlockHandler(ISaveRestoreBlockHandler *handler)
{
	// Takes out the first match only and does not delete the handler; one that was never added is
	// ignored. The remaining handlers keep their order.
	int index = m_Handlers.Find(handler);
	if (index != -1)
		m_Handlers.Remove(index);
}

namespace
{
CSaveRestoreBlockSet g_GameSaveRestoreBlockSet("Game");

// The blocks' own handlers, by block name.
class CEntitySaveRestoreBlockHandler final : public CDefSaveRestoreBlockHandler
{
public:
	const char *GetBlockName() override { return "Entities"; }
};

class CPhysSaveRestoreBlockHandler final : public CDefSaveRestoreBlockHandler
{
public:
	const char *GetBlockName() override { return "Physics"; }
};

class CAI_SaveRestoreBlockHandler final : public CDefSaveRestoreBlockHandler
{
public:
	const char *GetBlockName() override { return "AI"; }
};

class CTemplate_SaveRestoreBlockHandler final : public CDefSaveRestoreBlockHandler
{
public:
	const char *GetBlockName() override { return "Templates"; }
};

class CDefaultResponseSystemSaveRestoreBlockHandler final : public CDefSaveRestoreBlockHandler
{
public:
	const char *GetBlockName() override { return "ResponseSystem"; }
};

class CCommentary_SaveRestoreBlockHandler final : public CDefSaveRestoreBlockHandler
{
public:
	const char *GetBlockName() override { return "Commentary"; }
};

class CEventQueue_SaveRestoreBlockHandler final : public CDefSaveRestoreBlockHandler
{
public:
	const char *GetBlockName() override { return "EventQueue"; }
};

// The handlers are static objects that live until the library is unloaded, so pointers from the
// getters below stay valid until then and must not be deleted.
CEntitySaveRestoreBlockHandler g_EntitySaveRestoreBlockHandler;
CPhysSaveRestoreBlockHandler g_PhysSaveRestoreBlockHandler;
CAI_SaveRestoreBlockHandler g_AISaveRestoreBlockHandler;
CTemplate_SaveRestoreBlockHandler g_TemplateSaveRestoreBlockHandler;
CDefaultResponseSystemSaveRestoreBlockHandler g_DefaultResponseSystemSaveRestoreBlockHandler;
CCommentary_SaveRestoreBlockHandler g_CommentarySaveRestoreBlockHandler;
CEventQueue_SaveRestoreBlockHandler g_EventQueueSaveRestoreBlockHandler;
} // namespace

// The address is a constant, so this pointer is set before constructors of static objects run,
// though the set itself may still be unconstructed at that point.
CSaveRestoreBlockSet *g_pGameSaveRestoreBlockSet = &g_GameSaveRestoreBlockSet;

// The handler classes are local to this file, so other code reaches them only through the
// interface pointer that this and the following getters return.
ISaveRestoreBlockHandler *GetEntitySaveRestoreBlockHandler()
{
	return &g_EntitySaveRestoreBlockHandler;
}

ISaveRestoreBlockHandler *GetPhysSaveRestoreBlockHandler()
{
	return &g_PhysSaveRestoreBlockHandler;
}

ISaveRestoreBlockHandler *GetAISaveRestoreBlockHandler()
{
	return &g_AISaveRestoreBlockHandler;
}

ISaveRestoreBlockHandler *GetTemplateSaveRestoreBlockHandler()
{
	return &g_TemplateSaveRestoreBlockHandler;
}

ISaveRestoreBlockHandler *ResponseSystemSaveRestoreHandler()
{
	return &g_DefaultResponseSystemSaveRestoreBlockHandler;
}

ISaveRestoreBlockHandler *GetCommentaryBlockHandler()
{
	return &g_CommentarySaveRestoreBlockHandler;
}

ISaveRestoreBlockHandler *GetEventQueueBlockHandler()
{
	return &g_EventQueueSaveRestoreBlockHandler;
}
