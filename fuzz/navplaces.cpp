// Place names: the input is "NavPlace.db", read when the mesh is made, and
// every line of it is also looked up whole, by prefix, and completed after
// "nav_use_place ". Nothing may crash, hang or overrun; every place's name
// finds a place of that name; a prefix answers a place whose name starts
// with it, or none; completions are bounded and start with the command.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <strings.h>
#include <string>

#include "entitytestcontext.h"
#include "fuzzlines.h"
#include "memoryfilesystem.h"
#include "server/core/engineinterfaces.h"
#include "server/nav/navmesh.h"
#include "spewcapture.h"
#include "tier0/dbg.h"
#include "tier1/appsystems.h"
#include "tier1/convar.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
	if (size > 64 * 1024)
		return 0;
	SpewOutputFunc(QuietSpew);
	{
		CEntityTestContext context;
		CMemoryFileSystem files;
		IFileSystem *savedFiles = g_pFullFileSystem;
		g_pFullFileSystem = &files;
		files.AddFile("NavPlace.db", std::string(reinterpret_cast<const char *>(data), size));
		CNavMesh *savedMesh = g_pNavMesh;
		CNavMesh *mesh = new CNavMesh;
		g_pNavMesh = mesh;

		for (int place = 1; place <= mesh->PlaceCount(); ++place)
		{
			const char *name = mesh->PlaceToName(static_cast<unsigned int>(place));
			const unsigned int found = mesh->NameToPlace(name);
			if (!name || found == 0 || found > static_cast<unsigned int>(place) ||
				strcasecmp(mesh->PlaceToName(found), name) != 0)
				abort();
		}
		mesh->PrintAllPlaces();

		ConCommand *usePlace = static_cast<ConCommand *>(ConVar_FindCommandBase("nav_use_place"));
		static char completions[COMMAND_COMPLETION_MAXITEMS][COMMAND_COMPLETION_ITEM_LENGTH];
		for (const std::string &line : FuzzLines(data, size, 64))
		{
			const unsigned int place = mesh->PartialNameToPlace(line.c_str());
			if (place != 0)
			{
				const char *name = mesh->PlaceToName(place);
				if (!name || strncasecmp(name, line.c_str(), strlen(line.c_str())) != 0)
					abort();
			}
			const std::string partial = "nav_use_place " + line;
			for (const std::string &text : {partial, line})
			{
				const int count = usePlace->CompleteArguments(text.c_str(), completions);
				if (count < 0 || count > COMMAND_COMPLETION_MAXITEMS)
					abort();
				for (int i = 0; i < count; ++i)
				{
					if (memchr(completions[i], '\0', COMMAND_COMPLETION_ITEM_LENGTH) == nullptr ||
						strncmp(completions[i], "nav_use_place ", 14) != 0)
						abort();
				}
			}
		}

		delete mesh;
		g_pNavMesh = savedMesh;
		g_pFullFileSystem = savedFiles;
	}
	SpewOutputFunc(nullptr);
	return 0;
}
