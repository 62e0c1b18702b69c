// For fuzz targets that keep the client's objects for the whole run: the
// program ends without exit-time destructors, since the client library's
// static objects (its entity list, panels, bone cache) would otherwise be
// torn down in no defined order, each after ones it still uses. A target
// registers it again with every input, so that it runs before any exit
// handler registered since, or registers it once with EndFirstAtExit.
#pragma once

#include <cstdio>
#include <unistd.h>

inline void EndWithoutDestructors()
{
	fflush(nullptr);
	_exit(0);
}

// Runs `end` when the program exits, before every exit handler, whenever it
// was registered: exit() runs the calling thread's thread-local destructors
// first, and this is one (of the thread that calls it: the fuzzer's). `end`
// should end as EndWithoutDestructors does. One call is enough, however
// many handlers the libraries register afterwards (a target that registered
// an exit handler with every input grew the exit table without bound).
// Thread-local objects first used after this call are destroyed before it
// runs, as they are before any exit handler.
inline void EndFirstAtExit(void (*end)())
{
	struct Guard
	{
		void (*m_pEnd)() = nullptr;
		~Guard()
		{
			if (m_pEnd)
				m_pEnd();
		}
	};
	static thread_local Guard s_Guard;
	s_Guard.m_pEnd = end;
}
