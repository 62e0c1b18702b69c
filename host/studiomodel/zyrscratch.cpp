// zyrscratch: prints the records of a debug scratch-pad file (the format is
// in game_shared/util/scratchpad3d.h), read the way the viewer reads it.
//   zyrscratch FILE
// prints one line per record: "point", "line", "polygon <n>", "matrix",
// "renderstate <state> <value>" or "text \"<text>\"". Exit status 1 when the
// file cannot be read or is not a whole sequence of good records (the
// records before the bad one are printed, then "zyrscratch: FILE: bad record
// after N records").
#include <cstdio>

#include "game_shared/util/scratchpad3d.h"
#include "host/studiomodel/plainfilesystem.h"
#include "tier0/dbg.h"

namespace
{
SpewRetval_t ToStdout(const SpewInfo_t &info, const char *text)
{
	fputs(text, stdout);
	fflush(stdout);
	return info.type == SPEW_ERROR ? SPEW_ABORT : SPEW_CONTINUE;
}
} // namespace

int main(int argc, char **argv)
{
	if (argc != 2 || argv[1][0] == '-')
	{
		fprintf(stderr, "usage: zyrscratch FILE\n");
		return 1;
	}
	SpewOutputFunc(ToStdout);
	const char *path = argv[1];
	CPlainFileSystem fileSystem;
	if (!fileSystem.FileExists(path, nullptr))
	{
		fprintf(stderr, "zyrscratch: cannot read %s\n", path);
		return 1;
	}
	CScratchPad3D pad(path, &fileSystem);
	const bool whole = pad.ScratchPadLoad();
	for (const CScratchPad3D::CBaseCommand *command : pad.Commands())
		printf("%s\n", ScratchPadDescribeCommand(*command).c_str());
	if (!whole)
	{
		// The records go out before the message about the bad one.
		fflush(stdout);
		fprintf(stderr, "zyrscratch: %s: bad record after %d records\n", path, pad.Commands().Count());
		return 1;
	}
	return 0;
}
