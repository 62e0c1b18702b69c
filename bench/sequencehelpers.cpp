// The per-tick sequence questions on a model of 200 sequences: picking a
// sequence of an activity by weight (every fourth of the 200 plays it) and
// finding the events a cycle interval passes (each sequence carries four
// events, one of them across the loop's end). Aim: at most 1 microsecond a
// call.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "game_shared/animation/activityregistry.h"
#include "game_shared/animation/sequencehelpers.h"
#include "game_shared/animation/studiomodelheader.h"
#include "game_shared/animation/animeventregistry.h"
#include "host/studiomodel/studiomodel.h"
#include "tests/support/levelregistries.h"
#include "vstdlib/random.h"

namespace
{
const int SEQUENCES = 200;

struct Model
{
	testlevel::CWorld m_World;
	std::vector<uint8> bytes;
	StudioModelHeader *wrapper = nullptr;

	Model()
	{
		m_World.Precache();

		MdlModel model;
		model.name = "crowd";
		model.bones.push_back(MdlBone());
		model.bones[0].name = "root";
		model.animations.push_back(MdlAnimation());
		model.animations[0].name = "a";
		const char *activities[] = {"ACT_IDLE", "ACT_WALK", "ACT_RUN", "ACT_JUMP"};
		for (int i = 0; i < SEQUENCES; i++)
		{
			MdlSequence sequence;
			sequence.label = "s" + std::to_string(i);
			sequence.activity = activities[i % 4];
			sequence.activityWeight = 1 + i % 5;
			sequence.flags = STUDIO_LOOPING;
			sequence.events = {{0.1f, 100, 0, "", ""}, {0.4f, 0, 0, "", "AE_NPC_LEFTFOOT"},
				{0.6f, 5001, 0, "", ""}, {0.95f, 0, 0, "", "AE_NPC_RIGHTFOOT"}};
			model.sequences.push_back(sequence);
		}
		if (!WriteStudioModel(model, bytes) || !ValidateStudioModel(bytes.data(), bytes.size()).IsValid())
			abort();
		wrapper = new StudioModelHeader(reinterpret_cast<const StudioHeader *>(bytes.data()), nullptr);
		IndexModelActivities(wrapper);
		IndexAllSequenceEvents(wrapper);
	}
};

Model &TheModel()
{
	static Model s_Model;
	return s_Model;
}

void BM_SelectWeightedSequence(benchmark::State &state)
{
	StudioModelHeader *model = TheModel().wrapper;
	RandomSeed(1);
	const int sequence = SelectWeightedSequence(model, 10, -1);
	if (sequence < 0 || sequence % 4 != 2)
		abort();
	for (auto _ : state)
		benchmark::DoNotOptimize(SelectWeightedSequence(model, 10, -1));
	state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_SelectWeightedSequence);

void BM_NextSequenceEvent(benchmark::State &state)
{
	StudioModelHeader *model = TheModel().wrapper;
	AnimEvent event;
	if (NextSequenceEvent(model, 7, &event, 0.9f, 0.2f, 0) != 1 || event.m_nEvent != 100 ||
		NextSequenceEvent(model, 7, &event, 0.9f, 0.2f, 1) != 4 || event.m_nEvent != 2)
		abort();
	int sequence = 0;
	int64_t calls = 0;
	for (auto _ : state)
	{
		// One tick's walk over an interval: every event it passes (three,
		// then the call that finds none). Items are calls.
		int index = 0;
		do
		{
			index = NextSequenceEvent(model, sequence, &event, 0.3f, 0.15f, index);
			benchmark::DoNotOptimize(event.m_nEvent);
			++calls;
		} while (index != 0);
		if (++sequence == SEQUENCES)
			sequence = 0;
	}
	state.SetItemsProcessed(calls);
}
BENCHMARK(BM_NextSequenceEvent);
} // namespace
