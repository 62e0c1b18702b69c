#include "server/nav/navmesh.h"

CNavMesh *g_pNavMesh = nullptr;

CNavMesh::CNavMesh() = default;

CNavMesh::~CNavMesh() = default;
