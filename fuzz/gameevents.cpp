// Game-event definition text through the host's event manager: whatever the
// text, the table stays consistent (dense ids, bounded names and fields).
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "host/core/gameeventmanager.h"
#include "spewcapture.h"
#include "tier0/dbg.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
	if (size > (1 << 20))
		return 0;
	SpewOutputFunc(QuietSpew);
	const std::string text(reinterpret_cast<const char *>(data), size);
	CGameEventManager events(nullptr);
	const int loaded = events.LoadEventsFromBuffer("fuzz.res", text.c_str());
	// A second load redefines what the first defined.
	const int again = events.LoadEventsFromBuffer("fuzz.res", text.c_str());
	if (loaded < 0 || loaded != again || events.GetEventCount() > CGameEventManager::MAX_EVENT_NUMBER ||
		events.GetEventCount() > loaded)
		abort();
	for (int id = 0; id < events.GetEventCount(); ++id)
	{
		const CGameEventManager::EventDescriptor *event = events.GetEventDescriptor(id);
		if (!event || event->eventid != id || event->name.empty() ||
			event->name.size() >= static_cast<size_t>(CGameEventManager::MAX_EVENT_NAME_LENGTH) ||
			event->keys.size() > static_cast<size_t>(CGameEventManager::MAX_EVENT_KEYS) ||
			events.FindEventDescriptor(event->name.c_str()) != event)
			abort();
		for (const CGameEventManager::EventKey &key : event->keys)
		{
			if (!CGameEventManager::GetTypeName(key.type) || key.name.empty())
				abort();
		}
	}
	SpewOutputFunc(nullptr);
	return 0;
}
