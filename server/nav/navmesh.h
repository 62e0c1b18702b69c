// The navigation mesh of the current map. There is one instance, created at
// the end of library start-up and deleted at shutdown, reached through
// g_pNavMesh. Its areas, generation, file and editing come with the
// navigation code.
#pragma once

class CNavMesh
{
public:
	CNavMesh();
	virtual ~CNavMesh();

	// Once per server frame (the server frame calls it after the game rules).
	virtual void Update() {}
	// Loads the mesh of the level being activated.
	virtual void Load() {}

	CNavMesh(const CNavMesh &) = delete;
	CNavMesh &operator=(const CNavMesh &) = delete;
};

// The one navigation mesh, or null (before start-up, after shutdown, or when
// it could not be allocated).
extern CNavMesh *g_pNavMesh;
