// Choreographed scenes: reading the text form of a 1 MB scene beside the
// foundation library's key-value text reader on a text of the same size,
// reading its binary form beside a plain copy of the same bytes, one
// playback step over 100, 1,000 and 10,000 events (the cost per event should
// not grow with the count), and one curve evaluation over 20 samples.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "game_shared/choreography/choreoactor.h"
#include "game_shared/choreography/choreochannel.h"
#include "game_shared/choreography/choreoevent.h"
#include "game_shared/choreography/choreoscene.h"
#include "game_shared/choreography/ichoreoeventcallback.h"
#include "host/studiomodel/scenetokens.h"
#include "spewcapture.h"
#include "tier1/keyvalues.h"
#include "tier1/utlbytebuffer.h"

namespace
{
// A lower bound rather than an exact size: both generators stop at the first whole entry that
// reaches it and then add their closing lines.
constexpr size_t kTextBytes = 1024 * 1024;

// A scene text shaped like the game's scenes: actors with speech (tags and
// captions), expressions with ramps, gestures with absolute tags and flex
// animations with a few tracks.
std::string MakeSceneText(size_t targetBytes)
{
	std::string text = "// Choreo version 1\n";
	// Each formatted piece has to fit in 2047 characters. snprintf would silently cut a longer
	// one, losing its closing braces and unbalancing the rest of the text.
	char block[2048];
	// The size is tested only between actors, so the last actor is always written complete and the
	// text overshoots the target by part of one actor at most, before the closing lines.
	for (int actor = 0; text.size() < targetBytes; ++actor)
	{
		snprintf(block, sizeof(block), "actor \"actor%d\"\n{\n  channel \"audio\"\n  {\n", actor);
		text += block;
		for (int i = 0; i < 8; ++i)
		{
			const float start = static_cast<float>(i) * 1.5f;
			snprintf(block, sizeof(block),
				"    event speak \"line%d\"\n    {\n      time %f %f\n      param \"Actor%d.Line%d\"\n"
				"      fixedlength\n      tags\n      {\n        \"beat\" 0.250000\n        \"end\" 0.900000\n      }\n"
				"      cctype \"cc_master\"\n      cctoken \"#Actor%d_Line%d\"\n    }\n",
				i, start, start + 1.25f, actor, i, actor, i);
			text += block;
		}
		text += "  }\n  channel \"face\"\n  {\n";
		for (int i = 0; i < 4; ++i)
		{
			// The expression lasts 2.75 s and the flex animation 2.5 s, so the last ramp sample at
			// 2.5 and the last track sample at 2.0 both fall inside their events.
			const float start = static_cast<float>(i) * 3.0f;
			snprintf(block, sizeof(block),
				"    event expression \"mood%d\"\n    {\n      time %f %f\n      param \"phonemes\"\n      param2 \"AE\"\n"
				"      event_ramp\n      {\n        0.2500 0.5000\n        1.0000 1.0000 \"curve_linear_interp_to_curve_linear_interp\"\n"
				"        2.5000 0.2500\n      }\n    }\n"
				"    event flexanimation \"talk%d\"\n    {\n      time %f %f\n      param \"\"\n"
				"      flexanimations samples_use_time\n      {\n"
				"        \"jaw_drop\"\n        {\n          0.1000 0.0000\n          0.5000 0.8000\n          1.0000 0.2000\n"
				"          1.5000 0.6000\n          2.0000 0.0000\n        }\n"
				"        \"lid_raiser\" combo\n        {\n          0.0000 0.5000\n          2.0000 0.5000\n        }\n"
				"        {\n          0.0000 0.5000\n          2.0000 0.7000\n        }\n      }\n    }\n",
				i, start, start + 2.75f, i, start, start + 2.5f);
			text += block;
		}
		text += "  }\n  channel \"body\"\n  {\n";
		for (int i = 0; i < 6; ++i)
		{
			// Gestures start every 2 s and last 1.75 s, leaving a quarter second between
			// neighbours.
			const float start = static_cast<float>(i) * 2.0f;
			snprintf(block, sizeof(block),
				"    event gesture \"gesture%d\"\n    {\n      time %f %f\n      param \"gesture_point\"\n"
				"      absolutetags playback_time\n      {\n        \"apex\" 0.400000\n        \"end\" 0.900000\n      }\n"
				"      absolutetags shifted_time\n      {\n        \"apex\" 0.500000\n        \"end\" 0.900000\n      }\n"
				"      sequenceduration 1.250000\n    }\n",
				i, start, start + 1.75f);
			text += block;
		}
		text += "  }\n  faceposermodel \"models/walker.mdl\"\n}\n\n";
	}
	text += "fps 60\nsnap off\n";
	return text;
}

// A key-value text of about the same size, shaped like the sound scripts.
std::string MakeKeyValuesText(size_t targetBytes)
{
	std::string text = "// generated sound scripts\n\"Sounds\"\n{\n";
	char block[512];
	for (int entry = 0; text.size() < targetBytes; ++entry)
	{
		// The numbers vary with the entry but stay in range: volume 0.5 to 0.9, level 60 to 89.
		// Entry 37 gives 0.7 and 67. The bare pitch key and the trailing comment make the reader
		// handle unquoted tokens and comments too.
		snprintf(block, sizeof(block),
			"\t\"Walker.Line%d\"\n\t{\n\t\t\"channel\"\t\t\"CHAN_VOICE\"\n\t\t\"volume\"\t\t\"0.%d\"\n"
			"\t\t\"soundlevel\"\t\"SNDLVL_%ddB\"\t// speech\n\t\tpitch 100\n"
			"\t\t\"rndwave\"\n\t\t{\n\t\t\t\"wave\"\t\"vo/walker/line%d_a.wav\"\n\t\t\t\"wave\"\t\"vo/walker/line%d_b.wav\"\n\t\t}\n\t}\n",
			entry, 5 + entry % 5, 60 + entry % 30, entry, entry);
		text += block;
	}
	text += "}\n";
	return text;
}

// The caller owns the returned scene and must delete it. The token reader lives only for this
// call, so the scene must not use it afterwards.
CChoreoScene *ReadText(const std::string &text)
{
	CHostSceneTokens tokens(text);
	CChoreoScene *scene = new CChoreoScene(nullptr);
	scene->ParseText("scenes/bench.vcd", &tokens);
	return scene;
}

void BM_SceneParseText(benchmark::State &state)
{
	SpewOutputFunc(QuietSpew);
	const std::string text = MakeSceneText(kTextBytes);
	// One untimed read proves that the generated text yields actors and events; otherwise a parse
	// that gave up early would show as a very fast one.
	CChoreoScene *check = ReadText(text);
	if (check->EventCount() == 0 || check->ActorCount() == 0)
		state.SkipWithError("the generated scene did not read");
	delete check;
	for (auto _ : state)
	{
		CChoreoScene *scene = ReadText(text);
		benchmark::DoNotOptimize(scene->EventCount());
		// Deleting the scene is part of the timed work, as Destroy is in
		// BM_KeyValuesParseSameSize, so both rates cover building and tearing down.
		delete scene;
	}
	// The rate uses the real length of the text, since it is somewhat above kTextBytes.
	state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(text.size()));
	SpewOutputFunc(nullptr);
}
BENCHMARK(BM_SceneParseText)->Unit(benchmark::kMillisecond);

void BM_KeyValuesParseSameSize(benchmark::State &state)
{
	const std::string text = MakeKeyValuesText(kTextBytes);
	for (auto _ : state)
	{
		// Reading moves the buffer's position, so each pass needs a new buffer that starts at the
		// beginning.
		CUtlByteBuffer buffer(text.data(), static_cast<int>(text.size()),
			CUtlByteBuffer::READ_ONLY | CUtlByteBuffer::TEXT_BUFFER);
		KeyValues *values = new KeyValues("bench");
		const bool ok = values->LoadFromBuffer("bench.txt", buffer);
		benchmark::DoNotOptimize(ok);
		values->Destroy();
	}
	state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(text.size()));
}
BENCHMARK(BM_KeyValuesParseSameSize)->Unit(benchmark::kMillisecond);

std::string BinaryOf(const std::string &text)
{
	CChoreoScene *scene = ReadText(text);
	CUtlByteBuffer buffer;
	scene->WriteBinary(buffer, 0);
	delete scene;
	// The length is passed explicitly because binary data may hold zero bytes, at which a plain
	// C-string copy would stop. The string is a copy, so it outlives the local buffer.
	return std::string(static_cast<const char *>(buffer.Base()), static_cast<size_t>(buffer.TellMaxPut()));
}

void BM_SceneReadBinary(benchmark::State &state)
{
	SpewOutputFunc(QuietSpew);
	// Generating, parsing and writing the scene all happen before the loop; only the binary read
	// is timed.
	const std::string bytes = BinaryOf(MakeSceneText(kTextBytes));
	SpewOutputFunc(nullptr);
	for (auto _ : state)
	{
		CUtlByteBuffer buffer(bytes.data(), static_cast<int>(bytes.size()), CUtlByteBuffer::READ_ONLY);
		CChoreoScene scene(nullptr);
		if (!scene.ReadBinary(buffer, "scenes/bench.vcd"))
			state.SkipWithError("the binary scene did not read");
		benchmark::DoNotOptimize(scene.EventCount());
	}
	state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(bytes.size()));
}
BENCHMARK(BM_SceneReadBinary)->Unit(benchmark::kMicrosecond);

void BM_MemcpySameBytes(benchmark::State &state)
{
	SpewOutputFunc(QuietSpew);
	// Built by the same steps as in BM_SceneReadBinary, so the two byte rates can be compared
	// directly.
	const std::string bytes = BinaryOf(MakeSceneText(kTextBytes));
	SpewOutputFunc(nullptr);
	// Allocated once before the loop, so the timing holds the copy alone.
	std::vector<char> copy(bytes.size());
	for (auto _ : state)
	{
		memcpy(copy.data(), bytes.data(), bytes.size());
		benchmark::ClobberMemory();
	}
	state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(bytes.size()));
}
BENCHMARK(BM_MemcpySameBytes)->Unit(benchmark::kMicrosecond);

// Counts what a scene's playback tells: every event should start once and
// end once over a whole play.
class CCountingCallback final : public IChoreoEventCallback
{
public:
	void OnEventStart(float, CChoreoScene *, CChoreoEvent *) override { ++m_nStarts; }
	void OnEventEnd(float, CChoreoScene *, CChoreoEvent *) override { ++m_nEnds; }
	void OnEventProcess(float, CChoreoScene *, CChoreoEvent *) override { ++m_nProcessed; }
	// Nothing outside the scene is being played that an event would have to wait for, so the
	// answer is a constant yes.
	bool IsEventFinished(float, CChoreoScene *, CChoreoEvent *) override { return true; }

	int m_nStarts = 0;
	int m_nEnds = 0;
	// The fastest-growing count: at about 30 steps per event, 10,000 events give about 300,000.
	long m_nProcessed = 0;
};

// One actor's 10-second scene of N half-second events spread evenly over 16
// channels: about a twentieth of them act in each step. Before the timing,
// one whole play with a callback that counts: every event starts and ends
// once, and each runs in the steps its half second spans.
void BM_SceneAdvance(benchmark::State &state)
{
	const int count = static_cast<int>(state.range(0));
	CChoreoScene scene(nullptr);
	CChoreoActor *actor = scene.NewActor();
	actor->SetName("walker");
	for (int c = 0; c < 16; ++c)
	{
		CChoreoChannel *channel = scene.NewChannel();
		channel->SetName(("channel" + std::to_string(c)).c_str());
		actor->AddChannel(channel);
		// The link is set in both directions, channel to actor as well as actor to channel; the
		// events below are linked to their channel and actor in the same way.
		channel->SetActor(actor);
	}
	for (int i = 0; i < count; ++i)
	{
		CChoreoEvent *event = scene.NewEvent();
		event->SetEventType(CChoreoEvent::GESTURE);
		event->SetName(("event" + std::to_string(i)).c_str());
		// Starts lie in 0 up to but not including 10 s, whatever the count: event 50 of 100 starts
		// at 5.0. With half-second events about 5, 50 or 500 are active at once for the three
		// sizes.
		const float start = 10.0f * static_cast<float>(i) / static_cast<float>(count);
		event->SetStartTime(start);
		event->SetEndTime(start + 0.5f);
		// Deals events out in turn, so event 17 goes to channel 1. The 16 must match the number of
		// channels made above.
		CChoreoChannel *channel = actor->ChannelAt(i % 16);
		channel->AddEvent(event);
		event->SetChannel(channel);
		event->SetActor(actor);
	}
	const float step = 1.0f / 60.0f;
	// Read after all events are in place, since both the check and the timed loop use it as the
	// end of the play.
	const float latest = scene.LatestTime();
	{
		CCountingCallback counting;
		scene.SetEventCallback(&counting);
		scene.ResetPlayback();
		// Runs up to two steps past the end, so that the last events are also stepped over their
		// end time and report it despite rounding in the summed time.
		for (float time = step; time <= latest + 2.0f * step; time += step)
			scene.Advance(time);
		// The callback is local to this block, so it is detached before it is destroyed; the timed
		// steps then run without one.
		scene.SetEventCallback(nullptr);
		// Half a second is 30 steps: each event runs in 29 to 31 of them.
		if (counting.m_nStarts != count || counting.m_nEnds != count || counting.m_nProcessed < 29L * count ||
			counting.m_nProcessed > 31L * count)
		{
			fprintf(stderr, "bench_choreoscene: %d events played as %d starts, %d ends, %ld steps run\n", count,
				counting.m_nStarts, counting.m_nEnds, counting.m_nProcessed);
			abort();
		}
	}
	scene.ResetPlayback();
	for (auto _ : state)
	{
		float next = scene.CurrentTime() + step;
		// Past the end the scene starts over, so the loop can run for any number of iterations.
		// With 100 events the scene ends near 10.4 s, which makes one reset in roughly 620 steps.
		if (next > latest)
		{
			scene.ResetPlayback();
			next = step;
		}
		scene.Advance(next);
	}
	// The rate is events per second, and inverting it gives seconds per event: 1,000 steps over
	// 100 events in 1 ms make 1e-8, or 10 ns. All events of the scene count, not just the active
	// ones.
	state.counters["ns_per_event"] = benchmark::Counter(static_cast<double>(state.iterations()) * count,
		benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_SceneAdvance)->Arg(100)->Arg(1000)->Arg(10000);

void BM_EvaluateCurve20Samples(benchmark::State &state)
{
	CChoreoEvent event(nullptr);
	event.SetEndTime(20.0f);
	// Samples sit at 0.5, 1.5 and so on up to 19.5, inside the 20 s set above. The values run 0,
	// 0.7, 0.4, 0.1, 0.8 and onward, so neighbours always differ and no stretch of the curve is
	// flat between samples.
	for (int i = 0; i < 20; ++i)
		event.AddRampSample(static_cast<float>(i) + 0.5f, static_cast<float>((i * 7) % 10) / 10.0f, false);
	float time = 0.0f;
	for (auto _ : state)
	{
		benchmark::DoNotOptimize(EvaluateCurve(&event, time));
		// The step is shorter than the spacing of the samples, so a sweep visits every segment.
		// Subtracting 20 instead of resetting to 0 keeps the remainder: the 55th step reaches
		// 20.35 and wraps to 0.35, so the next sweep falls on other points.
		time += 0.37f;
		if (time > 20.0f)
			time -= 20.0f;
	}
}
BENCHMARK(BM_EvaluateCurve20Samples);
} // namespace
