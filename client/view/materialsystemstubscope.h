// The material-system stub scope: while "mat_stub" is on, the views of each
// frame are drawn through the engine's stub material system in place of the
// real one. A scope built at the start of CViewRender::Render swaps the
// library's material-system pointer to the stub (the real one goes into its
// stub mode and is handed to the stub, and the engine draws through the
// stub); End (or the destructor, whichever comes first) puts the real one
// back before the frame's last step and clears its colour and depth.
// Without a stub from the engine a frame keeps the real material system.
#pragma once

class IMaterialSystem;
class IMaterialSystemStub;

class CMaterialSystemStubScope
{
public:
	CMaterialSystemStubScope();
	~CMaterialSystemStubScope() { End(); }
	CMaterialSystemStubScope(const CMaterialSystemStubScope &) = delete;
	CMaterialSystemStubScope &operator=(const CMaterialSystemStubScope &) = delete;

	void End();
	bool IsStubbing() const { return m_pSavedMaterialSystem != nullptr; }

private:
	IMaterialSystem *m_pSavedMaterialSystem = nullptr;
};

// The stub the engine gave at start-up (none when it has none).
IMaterialSystemStub *GetMaterialSystemStub();
// Whether "mat_stub" is on (whatever a scope is doing now).
bool IsMaterialSystemStubRequested();
