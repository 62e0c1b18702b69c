// The prop-data file in the client's build, as a level start reads it: the
// text becomes "scripts/propdata.txt", every root section is applied to a
// client-side prop as a base and a chunk model is picked from every chunk
// type. Nothing may crash, hang or overrun, whatever bases name each other.
#include <cstddef>
#include <cstdint>
#include <string>

#include "client/core/engineinterfaces.h"
#include "client/physics/physpropclientside.h"
#include "game_shared/physics/propdata.h"
#include "memoryfilesystem.h"
#include "spewcapture.h"
#include "testglobals.h"
#include "tier0/dbg.h"
#include "tier1/appsystems.h"
#include "tier1/keyvalues.h"

namespace
{
// Sections and chunk types looked at per input, so that a long file stays fast.
constexpr int kMaxSections = 64;

struct PropDataSetup
{
	PropDataSetup()
	{
		SpewOutputFunc(QuietSpew);
		g_pFullFileSystem = &files;
	}
	CMemoryFileSystem files;
};
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
	static PropDataSetup setup;
	CScopedTestGlobals globals(gpGlobals);
	const std::string text(reinterpret_cast<const char *>(data), size);
	setup.files.AddFile("scripts/propdata.txt", text, "GAME");
	g_PropDataSystem.OnLevelLoadBeforeEntities();

	C_PhysPropClientside *prop = new C_PhysPropClientside;
	prop->SetCollisionBounds(Vector(-8, -8, -8), Vector(8, 8, 8));
	KeyValues *tree = new KeyValues("PropDatafile");
	if (tree->LoadFromText("propdata", text.c_str()))
	{
		int sections = 0;
		for (KeyValues *section = tree->FirstChild(); section && sections < kMaxSections;
			 section = section->NextSibling(), ++sections)
		{
			prop->SetBasePropData(nullptr);
			g_PropDataSystem.ParsePropBase(prop, section->GetKeyNameText());
			g_PropDataSystem.ParsePropSection(prop, section, tree);
		}
	}
	tree->Destroy();

	const CUtlVector<ChunkType> &chunks = g_PropDataSystem.ChunkTypes();
	for (int i = 0; i < chunks.Count() && i < kMaxSections; ++i)
	{
		g_PropDataSystem.PickChunkModel(chunks[i].m_iszName, -1);
		g_PropDataSystem.PickChunkModel(chunks[i].m_iszName, prop->GetMaxBreakableSize());
	}
	prop->ReleaseObject();
	g_PropDataSystem.OnLevelUnloadAfterEntities();
	return 0;
}
