// The world services the client entry starts and stops: the client world
// entity, the early load of in-world panel types and the load-time list of
// declared user-message hooks.
#pragma once

#include "client/core/calljournal.h"
#include "game_shared/core/usermessages.h"

// Start-up makes the library's one world entity (client/world/
// worldentities.h), shutdown deletes it and forgets it; each call is also
// recorded in the call journal.
void CreateClientWorldEntity();
void DestroyClientWorldEntity();

// Loads the definition of an in-world panel type: a panel of the type is
// made (sort order 100, no data, no parent) and destroyed again.
void LoadScreenPanelDefinition(const char *screenType);

// A user-message hook declared at load: (name, hook) joins the list.
class CUserMessageHookDeclaration
{
public:
	CUserMessageHookDeclaration(const char *name, UserMessageHook_t hook);

	const char *m_pName;
	UserMessageHook_t m_pHook;
	CUserMessageHookDeclaration *m_pNext;
};
// Hooks every declared pair through the library's user-message registry.
// No hook is declared in this system: the list is empty.
void HookDeclaredUserMessages();
