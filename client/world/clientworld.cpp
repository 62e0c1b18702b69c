#include "client/world/clientworld.h"

namespace
{
CUserMessageHookDeclaration *s_pDeclaredHooks = nullptr;
}

CUserMessageHookDeclaration::CUserMessageHookDeclaration(const char *name, UserMessageHook_t hook)
	: m_pName(name), m_pHook(hook), m_pNext(s_pDeclaredHooks)
{
	s_pDeclaredHooks = this;
}

void HookDeclaredUserMessages()
{
	for (CUserMessageHookDeclaration *declaration = s_pDeclaredHooks; declaration; declaration = declaration->m_pNext)
		g_pUserMessageRegistry->HookMessage(declaration->m_pName, declaration->m_pHook);
}

void LoadScreenPanelDefinition(const char *screenType)
{
	CallJournal_Record("LoadScreenPanelDefinition");
}
