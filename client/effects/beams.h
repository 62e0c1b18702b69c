// The beam renderer (CViewRenderBeams). It stands in for the client's beams
// until they are built: it holds no beam, counts the entities whose beams it
// was told to drop, so that entity teardown can be checked, and records its
// per-frame update in the call journal.
#pragma once

class C_BaseEntity;

class CViewRenderBeams
{
public:
	// Every beam attached to the entity ends (none are held yet).
	void DropBeamsOfEntity(C_BaseEntity *entity);
	// The per-frame update of the temp-entity beams.
	void UpdateTempEntBeams();
	// Every beam ends (level unload).
	void ClearBeams();
	// The renderer's start-up and shutdown (the view renderer's).
	void InitBeams();
	void ShutdownBeams();
	int DropRequests() const { return m_nDropRequests; }

private:
	int m_nDropRequests = 0;
};
CViewRenderBeams *ViewRenderBeams();
