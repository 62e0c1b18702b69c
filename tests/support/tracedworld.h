// A world of boxes (the host's test-map text after its "tmap 1" line) traced
// as the client traces: the host's world, partition and tracer, client
// side, with the client's entity list, installed as the client's engine
// tracer for the scope and the previous one put back after.
//
//   CTracedWorld world("box -2048 -2048 -64 2048 2048 0\n");  // a floor
//   ASSERT_TRUE(world.m_bLoaded);
//   UTIL_TraceLineIgnore(...);  // meets the floor
#pragma once

#include <string>

#include "client/core/cliententitylist.h"
#include "client/core/engineinterfaces.h"
#include "host/world/spatialpartition.h"
#include "host/world/tmap.h"
#include "host/world/tracer.h"
#include "host/world/world.h"

struct CTracedWorld
{
	explicit CTracedWorld(const char *boxes)
	{
		const std::string text = std::string("tmap 1\n") + boxes;
		m_bLoaded = CTmapLoader::Load(text.c_str(), text.size(), "traced.tmap", "traced", m_World) == 0;
		m_Tracer.SetWorld(&m_World);
		m_Tracer.SetPartition(&m_Partition);
		m_Tracer.SetClientSide(true);
		m_Tracer.SetClientEntities(cl_entitylist);
		enginetrace = &m_Tracer;
	}
	~CTracedWorld() { enginetrace = m_pTraceBefore; }
	CTracedWorld(const CTracedWorld &) = delete;
	CTracedWorld &operator=(const CTracedWorld &) = delete;

	IEngineTrace *m_pTraceBefore = enginetrace;
	bool m_bLoaded = false; // the text was a valid map
	CHostWorld m_World;
	CSpatialPartition m_Partition;
	CTracer m_Tracer;
};
