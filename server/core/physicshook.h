// The physics hook: the per-frame game system through which the physics
// environment follows the server's levels and frames. At library start-up
// it takes the physics factory from the kept factories; the environment, its
// level hooks and the physics step after the entities think come with the
// physics code.
#pragma once

#include "server/core/gamesystem.h"
#include "tier1/interface.h"

class CPhysicsHook : public CBaseGameSystemPerFrame
{
public:
	const char *GetSystemName() override { return "CPhysicsHook"; }
	// Reads the kept factories (FactoryList_Get) and keeps the physics one.
	bool InitSystem() override;

	InterfaceFactory GetPhysicsFactory() const { return m_pPhysicsFactory; }

	// The step flag: pushed hierarchies are checked against their physics
	// shadows only while it is set. The physics step sets it.
	bool StepFlag() const { return m_bStepFlag; }
	void SetStepFlag(bool set) { m_bStepFlag = set; }

private:
	InterfaceFactory m_pPhysicsFactory = nullptr;
	bool m_bStepFlag = false;
};

// The library's one physics hook (start-up adds it to the game systems).
CPhysicsHook *GetPhysicsHook();
// The physics hook's step flag.
bool PhysicsHook_StepFlag();
