// The prop-data file as a level start reads it: the text becomes
// "scripts/propdata.txt", then every root section is applied to an entity as
// a base and a chunk model is picked from every chunk type. Nothing may
// crash, hang or overrun, whatever bases name each other.
#include <cstddef>
#include <cstdint>
#include <string>

#include "entitytestcontext.h"
#include "memoryfilesystem.h"
#include "propdataentity.h"
#include "game_shared/physics/propdata.h"
#include "spewcapture.h"
#include "tier0/dbg.h"
#include "tier1/appsystems.h"
#include "tier1/keyvalues.h"

namespace
{
// Sections and chunk types looked at per input, so that a long file stays fast.
constexpr int kMaxSections = 64;

struct Setup
{
	Setup()
	{
		SpewOutputFunc(QuietSpew);
		g_pFullFileSystem = &files;
	}
	CMemoryFileSystem files;
	CEntityTestContext context;
};
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
	static Setup setup;
	setup.files.AddFile("scripts/propdata.txt", std::string(reinterpret_cast<const char *>(data), size), "GAME");
	g_PropDataSystem.OnLevelLoadBeforeEntities();

	CPropDataEntity *prop = setup.context.Make<CPropDataEntity>("prop_physics");
	prop->SetCollisionBounds(Vector(-8, -8, -8), Vector(8, 8, 8));

	// The tree is private to the system: the sections' names come from a
	// second reading of the same text.
	KeyValues *tree = new KeyValues("PropDatafile");
	if (tree->LoadFromText("propdata", std::string(reinterpret_cast<const char *>(data), size).c_str()))
	{
		int sections = 0;
		for (KeyValues *section = tree->FirstChild(); section && sections < kMaxSections;
			 section = section->NextSibling(), ++sections)
		{
			prop->m_iszBasePropData = nullptr;
			g_PropDataSystem.ParsePropBase(prop, section->GetKeyNameText());
			g_PropDataSystem.ParsePropSection(prop, section, tree);
		}
	}
	tree->Destroy();

	const CUtlVector<ChunkType> &chunks = g_PropDataSystem.ChunkTypes();
	for (int i = 0; i < chunks.Count() && i < kMaxSections; ++i)
	{
		g_PropDataSystem.PickChunkModel(chunks[i].m_iszName, -1);
		g_PropDataSystem.PickChunkModel(chunks[i].m_iszName, prop->m_iMaxBreakableSize);
	}

	setup.context.RemoveEntities();
	g_PropDataSystem.OnLevelUnloadAfterEntities();
	// The file system's log of opened names would grow with every input:
	// cleared, an input frees what it allocated, so the fuzzer neither runs
	// it again nor scans the whole heap for leaks after it.
	setup.files.ClearOpenLog();
	return 0;
}
