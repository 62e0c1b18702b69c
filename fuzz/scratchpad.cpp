// Loads arbitrary bytes as a scratch-pad file, through the file system the
// way the viewer does. The load must never read past the file or allocate
// what a count or length claims beyond the bytes there. Property: whatever
// loaded (all of it or the records before a fault) encodes to bytes that load
// again completely, and encoding those gives the same bytes (padding and
// flag bytes normalise on the first round, never after).
//
// Input: the file's bytes.
#include <cstdint>
#include <cstring>
#include <string>

#include "fuzzcheck.h"
#include "game_shared/util/scratchpad3d.h"
#include "memoryfilesystem.h"
#include "spewcapture.h"

namespace
{

std::string Encode(const CScratchPad3D &pad)
{
	CUtlVector<unsigned char> bytes;
	for (const CScratchPad3D::CBaseCommand *command : pad.Commands())
		CScratchPad3D::EncodeCommand(*command, bytes);
	return std::string(reinterpret_cast<const char *>(bytes.Base()), static_cast<size_t>(bytes.Count()));
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
	SpewOutputFunc(QuietSpew);
	CMemoryFileSystem fileSystem;
	fileSystem.AddFile("in.dat", std::string(reinterpret_cast<const char *>(data), size));
	CScratchPad3D pad("in.dat", &fileSystem);
	const bool whole = pad.ScratchPadLoad();

	const std::string first = Encode(pad);
	// A whole load keeps every byte's worth (a text without its zero gains one).
	FuzzCheck(!whole || first.size() >= size);
	fileSystem.AddFile("again.dat", first);
	CScratchPad3D again("again.dat", &fileSystem);
	FuzzCheck(again.ScratchPadLoad());
	FuzzCheck(again.Commands().Count() == pad.Commands().Count());
	FuzzCheck(Encode(again) == first);
	return 0;
}
