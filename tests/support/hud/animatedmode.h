// A client mode over a viewport whose animation controller a test makes, so
// that HUD code that plays sequences on the viewport's animator reaches it.
//
//   CAnimatedViewport viewport; CAnimatedMode mode(&viewport); ActiveClientMode = &mode;
//   viewport.m_pController = new vgui::AnimationController(Root());
#pragma once

#include "client/core/clientmode.h"
#include "client/menus/baseviewport.h"

class CAnimatedViewport final : public CBaseViewport
{
public:
	vgui::AnimationController *AnimationControllerOf() override { return m_pController; }
	vgui::AnimationController *m_pController = nullptr;
};

class CAnimatedMode final : public ClientModeShared
{
public:
	explicit CAnimatedMode(CBaseViewport *viewport) { m_pViewport = viewport; }
};
