// A world to move in, for tests and benchmarks that link the server's code
// directly: the host's own world (read from map text), its spatial partition
// and its trace service, installed as the server's `enginetrace` and
// `partition` for the life of the object (what was installed before is put
// back afterwards).
//
// Construct it after the CFakeEngine (whose edict array the traces use for
// the world entity) and after any CFakeSpatialPartition it should replace.
//
//   CFakeEngine engine;
//   CTestWorld world(
//       "brush solid 0 box -512 -512 -64 512 512 0 floor\n");
//   ASSERT_EQ(world.Problems(), 0);
#pragma once

#include "host/world/spatialpartition.h"
#include "host/world/tracer.h"
#include "host/world/world.h"

class IEngineTrace;
class ISpatialPartition;

class CTestWorld
{
public:
	// mapBody: the map's text after its "tmap 1" line (host/TMAP.md).
	explicit CTestWorld(const char *mapBody, const char *mapName = "test");
	~CTestWorld();
	CTestWorld(const CTestWorld &) = delete;
	CTestWorld &operator=(const CTestWorld &) = delete;

	// Problems the loader reported (0 for a good map).
	int Problems() const { return m_nProblems; }
	CHostWorld &World() { return m_World; }
	CTracer &Tracer() { return m_Tracer; }
	CSpatialPartition &Partition() { return m_Partition; }

private:
	CHostWorld m_World;
	CSpatialPartition m_Partition;
	CTracer m_Tracer;
	int m_nProblems = 0;
	IEngineTrace *m_pOldTrace = nullptr;
	ISpatialPartition *m_pOldPartition = nullptr;
};
