// For fuzz targets that keep the client's objects for the whole run: the
// program ends without exit-time destructors, since the client library's
// static objects (its entity list, panels, bone cache) would otherwise be
// torn down in no defined order, each after ones it still uses. A target
// registers it again with every input, so that it runs before any exit
// handler registered since.
#pragma once

#include <cstdio>
#include <unistd.h>

inline void EndWithoutDestructors()
{
	fflush(nullptr);
	_exit(0);
}
