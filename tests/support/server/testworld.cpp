/*
 * Loads map text into a host world, points the tracer at it, and swaps the global trace and
 * partition pointers until destruction.
 */
#include "testworld.h"

#include <string>

#include "engine/iengineserver.h"
#include "host/world/tmap.h"
#include "server/core/engineinterfaces.h"

CTestWorld::CTestWorld(const char *mapBody, const char *mapName)
{
	const std::string text = std::string("tmap 1\n") + (mapBody ? mapBody : "");
	m_nProblems = CTmapLoader::Load(text.data(), text.size(), "test.tmap", mapName, m_World);
	m_Tracer.SetWorld(&m_World);
	m_Tracer.SetPartition(&m_Partition);
	// Without an engine the tracer gets no edicts; index 0 is the world entity.
	if (engine)
		m_Tracer.SetEdicts(engine->PEntityOfEntIndex(0));

	m_pOldTrace = enginetrace;
	m_pOldPartition = partition;
	enginetrace = &m_Tracer;
	partition = &m_Partition;
}

// Nested worlds must end in reverse order, or a dead one's pointers are put back.
CTestWorld::~CTestWorld()
{
	enginetrace = m_pOldTrace;
	partition = m_pOldPartition;
}
