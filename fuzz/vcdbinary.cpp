// Binary scenes as the scene cache hands them over: any bytes read without
// crashing, hanging or leaking, and counts that the data cannot hold are
// refused. A scene read in full writes a record that reads again, in full,
// into a scene of the same shape.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "game_shared/choreography/choreoactor.h"
#include "game_shared/choreography/choreochannel.h"
#include "game_shared/choreography/choreoevent.h"
#include "game_shared/choreography/choreoscene.h"
#include "game_shared/choreography/flexanimationtrack.h"
#include "spewcapture.h"
#include "tier1/utlbytebuffer.h"

namespace
{
// Events, actors, channels and tracks of a scene, summed into one number
// per kind.
struct Shape
{
	int events = 0, actors = 0, channels = 0, tracks = 0, samples = 0;
	bool operator!=(const Shape &other) const
	{
		return events != other.events || actors != other.actors || channels != other.channels ||
			   tracks != other.tracks || samples != other.samples;
	}
};

Shape ShapeOf(const CChoreoScene &scene)
{
	Shape shape;
	shape.events = scene.EventCount();
	shape.actors = scene.ActorCount();
	shape.channels = scene.ChannelCount();
	shape.samples = scene.RampSampleCount();
	for (int i = 0; i < scene.EventCount(); ++i)
	{
		CChoreoEvent *event = scene.EventAt(i);
		shape.tracks += event->NumFlexAnimationTracks();
		shape.samples += event->NumRampSamples();
	}
	return shape;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
	static const bool quiet = (SpewOutputFunc(QuietSpew), true);
	(void)quiet;

	CUtlByteBuffer input(data, static_cast<int>(size), CUtlByteBuffer::READ_ONLY);
	uint32 stamp = 0;
	const bool header = PeekBinarySceneHeader(input, stamp);
	if (input.TellGet() != 0)
		abort();

	CChoreoScene first(nullptr);
	const bool read = first.ReadBinary(input, "scenes/fuzz.vcd");
	if (read && !header)
		abort();
	if (!read)
		return 0;

	CUtlByteBuffer written;
	first.WriteBinary(written, stamp);
	CUtlByteBuffer again(written.Base(), written.TellMaxPut(), CUtlByteBuffer::READ_ONLY);
	uint32 stampAgain = 0;
	if (!PeekBinarySceneHeader(again, stampAgain) || stampAgain != stamp)
		abort();
	CChoreoScene second(nullptr);
	if (!second.ReadBinary(again, "scenes/fuzz.vcd") || ShapeOf(second) != ShapeOf(first))
		abort();

	first.ResetPlayback();
	first.Advance(first.LatestTime());
	first.Advance(first.EarliestTime());
	return 0;
}
