// Surface-property text through the host's parser, and the game's manifest
// reader over it: blocks of keys with numbers, game materials, hardness
// values and sound names. Nothing may crash, hang or overrun; every property
// read back must have sound values in range and names of bounded length.
//
// An input holding a zero byte is a manifest (before it) and the script
// every "file" entry of the manifest names (after it): the reader must hand
// the script over once per entry, so every property of one parse of the
// script is known afterwards (a later parse may add properties whose base
// only the earlier one defined), and none without a "file" entry.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "game_shared/physics/physicsglue.h"
#include "host/physics/physicssurfaceprops.h"
#include "memoryfilesystem.h"
#include "spewcapture.h"
#include "tier0/dbg.h"
#include "tier1/keyvalues.h"
#include "tier1/strtools.h"

namespace
{
void CheckProperties(CPhysicsSurfaceProps &props)
{
	for (int i = 0; i < props.SurfacePropCount(); ++i)
	{
		float density, thickness, friction, elasticity;
		props.GetPhysicsProperties(i, &density, &thickness, &friction, &elasticity);
		if (!(density > 0.0f) || !std::isfinite(friction) || friction < 0.0f || elasticity < 0.0f)
			abort();
		const SurfaceSoundData *sounds = props.GetSurfaceSounds(i);
		if (!sounds || sounds->hardness < 0.0f || !std::isfinite(sounds->hardVelocityThreshold))
			abort();
		for (const char *name : sounds->names)
		{
			if (!name || strlen(name) > 127)
				abort();
		}
		if (props.GetSurfaceIndex(props.GetPropName(i)) != i)
			abort();
	}
}

// The manifest's "file" entries all name a script the file system holds;
// false when the reader would stop the library instead (nothing read, or an
// entry without a name), which its tests cover.
bool AddManifestFiles(const std::string &manifest, const std::string &script, CMemoryFileSystem &files, int &entries,
	std::string &first)
{
	entries = 0;
	KeyValues *tree = new KeyValues(SURFACEPROP_MANIFEST_FILE);
	tree->LoadFromText(SURFACEPROP_MANIFEST_FILE, manifest.c_str());
	bool usable = !tree->IsEmpty();
	for (KeyValues *entry = tree->FirstChild(); usable && entry; entry = entry->NextSibling())
	{
		if (V_CompareNoCase(entry->GetKeyNameText(), "file"))
			continue;
		const std::string name = entry->ReadString(nullptr, "");
		if (name.empty())
			usable = false;
		else
		{
			files.AddFile(name, script, "GAME");
			if (entries++ == 0)
				first = name;
		}
	}
	tree->Destroy();
	files.AddFile(SURFACEPROP_MANIFEST_FILE, manifest, "GAME");
	return usable;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
	if (size > 64 * 1024)
		return 0;
	SpewOutputFunc(QuietSpew);
	const std::string text(reinterpret_cast<const char *>(data), size);
	CPhysicsSurfaceProps props;
	props.ParseSurfaceData("fuzz.txt", text.c_str());
	CheckProperties(props);

	const size_t split = text.find('\0');
	if (split == std::string::npos)
		return 0;
	const std::string manifest = text.substr(0, split);
	const std::string script = text.substr(split + 1);
	CMemoryFileSystem files;
	int entries = 0;
	std::string first;
	if (!AddManifestFiles(manifest, script, files, entries, first))
		return 0;
	// One parse under the first entry's name (the parser may name what it
	// reads after its file).
	CPhysicsSurfaceProps once;
	once.ParseSurfaceData(first.c_str(), script.c_str());
	CPhysicsSurfaceProps loaded;
	LoadSurfacePropertyManifest(&loaded, &files);
	CheckProperties(loaded);
	if (entries == 0 && loaded.SurfacePropCount() != 0)
		abort();
	for (int i = 0; entries > 0 && i < once.SurfacePropCount(); ++i)
	{
		if (loaded.GetSurfaceIndex(once.GetPropName(i)) < 0)
			abort();
	}
	if (files.OpenFiles() != 0)
		abort();
	return 0;
}
