// Navigation files through the loader: the input is the map's ".nav" file,
// once as it is and once behind a good header of the version its first byte
// picks (0 to 9), so that every version's records are reached. Nothing may
// crash, hang or overrun; a refused file leaves the mesh empty; a loaded mesh
// answers area queries, saves, and its saved file loads again. Each input
// frees what it made, its files and the file system's log of opened files
// with the mesh, so that libFuzzer's leak check has nothing to rerun; the
// heap balance (heapbalance.h) fails the run when inputs keep memory.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "entitytestcontext.h"
#include "heapbalance.h"
#include "memoryfilesystem.h"
#include "server/core/engineinterfaces.h"
#include "server/nav/navarea.h"
#include "server/nav/navfile.h"
#include "server/nav/navladder.h"
#include "server/nav/navmesh.h"
#include "spewcapture.h"
#include "testworld.h"
#include "tier0/dbg.h"
#include "tier1/appsystems.h"

namespace
{
// Loads the bytes as maps/fuzz.nav: the result.
int LoadFile(CMemoryFileSystem &files, const std::string &bytes)
{
	files.AddFile("maps/fuzz.nav", bytes, "MOD");
	return g_pNavMesh->Load();
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
	if (size > 64 * 1024)
		return 0;
	SpewOutputFunc(QuietSpew);
	CHeapBalance::Begin();
	// The engine, the world and the files stay for the whole run (made once,
	// never freed); each input gets a mesh of its own.
	static CEntityTestContext *s_pContext = new CEntityTestContext;
	static CTestWorld *s_pWorld = new CTestWorld("box -1024 -1024 -64 1024 1024 0\nbox 0 0 0 100 100 30\n");
	static CMemoryFileSystem *s_pFiles = new CMemoryFileSystem;
	{
		CMemoryFileSystem &files = *s_pFiles;
		s_pContext->Globals().m_pszMapName = "fuzz";
		s_pContext->Globals().m_flCurTime = 10.0f;
		(void)s_pWorld;
		IFileSystem *savedFiles = g_pFullFileSystem;
		g_pFullFileSystem = &files;
		files.RemoveAllFiles();
		files.AddFile("NavPlace.db", "Bridge\nBridgeEast\nBunker\n");
		files.AddFile("maps/fuzz.bsp", "a map of 19 bytes.\n", "GAME");
		CNavMesh *savedMesh = g_pNavMesh;
		g_pNavMesh = new CNavMesh;

		std::string inputs[2] = {std::string(reinterpret_cast<const char *>(data), size), std::string()};
		if (size >= 1)
		{
			const uint32_t header[2] = {NAV_MAGIC_NUMBER, static_cast<uint32_t>(data[0] % 10)};
			inputs[1].assign(reinterpret_cast<const char *>(header), sizeof(header));
			inputs[1].append(reinterpret_cast<const char *>(data + 1), size - 1);
		}
		for (const std::string &input : inputs)
		{
			const int result = LoadFile(files, input);
			if (result != NAV_OK)
			{
				if (g_NavAreaList.Count() != 0 || g_pNavMesh->GetLadders().Count() != 0)
					abort();
				continue;
			}
			// Queries over whatever loaded.
			const Vector points[] = {Vector(0, 0, 0), Vector(50, 50, 40), Vector(-500, 300, 10), Vector(1e6f, -1e6f, 0)};
			for (const Vector &point : points)
			{
				g_pNavMesh->GetNavArea(point, 120.0f);
				g_pNavMesh->GetNearestNavArea(point, 10000.0f);
			}
			// Every area is found by its id (0, which a file may hold, names
			// no area).
			for (CNavArea *area : g_NavAreaList)
			{
				if (area->GetID() != 0 && g_pNavMesh->GetNavAreaByID(area->GetID()) == nullptr)
					abort();
			}
			// What loaded saves, and the saved file loads again.
			if (!g_pNavMesh->Save())
				abort();
			const std::string saved = files.FileContents("maps/fuzz.nav", "");
			if (LoadFile(files, saved) != NAV_OK)
				abort();
		}

		delete g_pNavMesh;
		g_pNavMesh = savedMesh;
		g_pFullFileSystem = savedFiles;
		files.RemoveAllFiles();
		files.ClearOpenLog();
	}
	CHeapBalance::End("fuzz_navfile");
	SpewOutputFunc(nullptr);
	return 0;
}
