#include "client/view/viewrender.h"

CViewRender *view = nullptr;

void CViewRender::Initialize()
{
	CallJournal_Record("CViewRender::Initialize");
}

void CViewRender::ShutDownRenderer()
{
	CallJournal_Record("CViewRender::ShutDownRenderer");
}

CViewRender *DefaultViewRender()
{
	static CViewRender s_ViewRender;
	return &s_ViewRender;
}

void CViewEffects::Init()
{
	CallJournal_Record("CViewEffects::Init");
}

namespace
{
CViewEffects s_ViewEffects;
}
CViewEffects *vieweffects = &s_ViewEffects;

CClientLeafSystem::CClientLeafSystem()
	: CJournaledGameSystem("CClientLeafSystem", "CClientLeafSystem::InitSystem", "CClientLeafSystem::ShutdownSystem")
{
}

CClientLeafSystem *ClientLeafSystem()
{
	static CClientLeafSystem s_System;
	return &s_System;
}

CDetailObjectSystem::CDetailObjectSystem()
	: CJournaledGameSystem("CDetailObjectSystem", "CDetailObjectSystem::InitSystem",
		  "CDetailObjectSystem::ShutdownSystem")
{
}

CDetailObjectSystem *DetailObjectSystem()
{
	static CDetailObjectSystem s_System;
	return &s_System;
}

CClientShadowMgr::CClientShadowMgr()
	: CJournaledGameSystem("CClientShadowMgr", "CClientShadowMgr::InitSystem", "CClientShadowMgr::ShutdownSystem")
{
}

CClientShadowMgr *ClientShadowMgr()
{
	static CClientShadowMgr s_System;
	return &s_System;
}
