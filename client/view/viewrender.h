// The view rendering services the client entry starts and stops: the view
// renderer, the view effects, and the game systems of the leaf system, the
// detail props and the shadow manager. They stand in for the view rendering
// until it is built: each records its start and stop in the call journal.
#pragma once

#include "client/core/calljournal.h"

class CViewRender
{
public:
	virtual ~CViewRender() = default;
	virtual void Initialize();
	virtual void ShutDownRenderer();
};

// The installed view renderer (null until start-up installs the library's
// own when none is).
extern CViewRender *view;
// The library's own view renderer.
CViewRender *DefaultViewRender();

class CViewEffects
{
public:
	virtual ~CViewEffects() = default;
	virtual void Init();
};
extern CViewEffects *vieweffects;

// The leaf system's game-system base.
class CClientLeafSystem : public CJournaledGameSystem
{
public:
	CClientLeafSystem();
};
CClientLeafSystem *ClientLeafSystem();

class CDetailObjectSystem : public CJournaledGameSystem
{
public:
	CDetailObjectSystem();
};
CDetailObjectSystem *DetailObjectSystem();

class CClientShadowMgr : public CJournaledGameSystem
{
public:
	CClientShadowMgr();
};
CClientShadowMgr *ClientShadowMgr();
