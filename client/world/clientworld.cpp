#include "client/world/clientworld.h"

#include "client/hud/panelmetaclassmgr.h"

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
	// Making a panel of the type loads what its definition names (scheme,
	// images, fonts) now rather than when a screen first shows it.
	IPanelMetaClassMgr *manager = GetPanelMetaClassManager();
	if (vgui::Panel *panel = manager->CreatePanel(screenType, 100, nullptr, nullptr, nullptr))
		manager->DestroyPanel(panel);
}
