#include "client/hud/hudelement.h"

#include "client/hud/hud.h"

#include "client/core/engineinterfaces.h"

CHudElement::CHudElement(const char *elementName) : m_pElementName(elementName)
{
}

CHudElement::~CHudElement()
{
	if (m_bRegistered)
		gHUD.DropElement(this);
	if (gameeventmanager)
		gameeventmanager->RemoveListener(this);
}

bool CHudElement::WantsToDraw()
{
	return !gHUD.IsHudHidden(m_iHiddenBits);
}

HudElementRegistration *&HudElementRegistration::HeadRef()
{
	static HudElementRegistration *s_pHead = nullptr;
	return s_pHead;
}

HudElementRegistration *HudElementRegistration::Head()
{
	return HeadRef();
}

HudElementRegistration::HudElementRegistration(Factory factory, int depth) : m_pFactory(factory), m_Depth(depth)
{
	Insert(HeadRef(), this);
}

HudElementRegistration::HudElementRegistration(Factory factory, int depth, bool unlinked)
	: m_pFactory(factory), m_Depth(depth)
{
}

void HudElementRegistration::Insert(HudElementRegistration *&head, HudElementRegistration *record)
{
	if (!head || record->m_Depth >= head->m_Depth)
	{
		record->m_pNext = head;
		head = record;
		return;
	}
	HudElementRegistration *walk = head;
	while (walk->m_pNext && record->m_Depth < walk->m_pNext->m_Depth)
		walk = walk->m_pNext;
	record->m_pNext = walk->m_pNext;
	walk->m_pNext = record;
}
