// Schedule definition text through the loader, with the base NPC's names
// registered as at a level's start: names, tasks and parameters of every
// kind ("ACTIVITY:", "MEMORY:", "STATE:", "SCHEDULE:", "PATH:", "GOAL:",
// "TASK:", "HintFlags:", numbers), interrupts, and whatever else the text
// holds. Whatever the text, the load ends, no schedule holds more tasks
// than an entry may, and deleting them all gives their memory back. The
// level (its names and default schedules) is set up once for every input:
// setting it up took most of an input's time; each input loads into a
// manager of its own, and the level's schedules are checked to stay.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "ailevel.h"
#include "entitytestcontext.h"
#include "server/ai/ai_schedule.h"
#include "spewcapture.h"
#include "tier0/dbg.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
	if (size > 16384)
		return 0;
	SpewOutputFunc(QuietSpew);
	{
		static CEntityTestContext context;
		static CAILevel level;
		CAI_ScheduleManager manager;
		const std::string text(reinterpret_cast<const char *>(data), size);
		manager.LoadSchedulesFromBuffer("CFuzz", text.c_str(), nullptr);
		// Every word of the text that names a stored schedule finds a
		// well-formed one.
		size_t words = 0;
		for (size_t start = 0; start < text.size() && words < 256; ++words)
		{
			const size_t end = text.find_first_of(" \t\r\n", start);
			const std::string word = text.substr(start, end == std::string::npos ? std::string::npos : end - start);
			if (const CAI_Schedule *schedule = manager.GetScheduleByName(word.c_str()))
			{
				if (schedule->NumTasks() < 0 || schedule->NumTasks() > CAI_ScheduleManager::MAX_TASKS_PER_SCHEDULE ||
					(schedule->NumTasks() > 0 && !schedule->GetTaskList()))
					abort();
			}
			if (end == std::string::npos)
				break;
			start = end + 1;
		}
		// A second load over the first: repeated names are refused.
		manager.LoadSchedulesFromBuffer("CFuzz", text.c_str(), nullptr);
		// The default schedules stay as loaded by the level.
		if (!g_AI_SchedulesManager.GetScheduleByName("SCHED_IDLE_STAND"))
			abort();
		manager.DeleteAllSchedules();
	}
	SpewOutputFunc(nullptr);
	return 0;
}
