/*
 * Checks the binary form of a choreography scene by writing scenes to memory, reading the bytes
 * into a new scene and comparing the two. Bytes and Restore make up the round trip;
 * AddChannelEvent builds small scenes for it, and a text fixture gives a full one. Other tests
 * damage the bytes in the header or in a count, or cut off the end, then look at the reader's
 * answer and at the scene it leaves. They rely on a nine byte header (magic, version, stamp) and
 * on the scene ramp's count being the last four bytes of these scenes.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "game_shared/choreography/choreoactor.h"
#include "game_shared/choreography/choreochannel.h"
#include "game_shared/choreography/choreoevent.h"
#include "game_shared/choreography/choreoscene.h"
#include "game_shared/choreography/flexanimationtrack.h"
#include "memoryfilesystem.h"
#include "scenetestutil.h"
#include "spewcapture.h"
#include "testpaths.h"
#include "tier1/appsystems.h"
#include "tier1/utlbytebuffer.h"

namespace
{
// The length is taken from the highest put position and passed on explicitly, so zero bytes inside
// the data stay part of the string.
std::string Bytes(const CChoreoScene &scene, uint32 stamp = 0)
{
	CUtlByteBuffer buffer;
	scene.WriteBinary(buffer, stamp);
	return std::string(static_cast<const char *>(buffer.Base()), static_cast<size_t>(buffer.TellMaxPut()));
}

// Reads bytes into a new scene; the answer of the reader in *ok.
std::unique_ptr<CChoreoScene> Restore(const std::string &bytes, bool *ok = nullptr)
{
	CUtlByteBuffer buffer(bytes.data(), static_cast<int>(bytes.size()), CUtlByteBuffer::READ_ONLY);
	auto scene = std::make_unique<CChoreoScene>(nullptr);
	// The scene is handed back whether or not the read succeeded, so a caller can count what a
	// failed read left in it.
	const bool read = scene->ReadBinary(buffer, "scenes/restored.vcd");
	if (ok)
		*ok = read;
	return scene;
}

// A file that cannot be opened gives an empty string and no failure here; the test fails later, on
// the missing content.
std::string ReadFixture(const char *name)
{
	std::ifstream in(std::string(ZYR_SOURCE_DIR "/game/scenes/test/") + name);
	std::stringstream text;
	text << in.rdbuf();
	return text.str();
}

// Repeated calls fill one channel of one actor, so the events of a small scene read back in the
// order of the calls. The actor gets no name, which the binary form accepts.
CChoreoEvent *AddChannelEvent(CChoreoScene &scene, int type)
{
	CChoreoActor *actor = scene.ActorCount() ? scene.ActorAt(0) : scene.NewActor();
	CChoreoChannel *channel = actor->ChannelCount() ? actor->ChannelAt(0) : scene.NewChannel();
	// Still zero for a channel made just above, since NewChannel is given no actor. A reused
	// channel skips this block and is not added twice.
	if (!actor->ChannelCount())
	{
		actor->AddChannel(channel);
		channel->SetActor(actor);
	}
	CChoreoEvent *event = scene.NewEvent();
	event->SetEventType(type);
	event->SetName("e");
	event->SetEndTime(1.0f);
	// The link is made from both sides: the channel lists the event, and the event knows its
	// channel and actor. An event without these links would count as a global one.
	channel->AddEvent(event);
	event->SetChannel(channel);
	event->SetActor(actor);
	return event;
}
} // namespace

TEST(ChoreoSceneBinary, AnEmptySceneIsSeventeenBytes)
{
	CChoreoScene scene(nullptr);
	// Four different bytes in the stamp show its byte order: 0x04030201 is stored low byte first,
	// as 1, 2, 3, 4.
	const std::string bytes = Bytes(scene, 0x04030201);
	// Nine header bytes (4 magic, 1 version, 4 stamp) and eight zero bytes for the empty lists
	// make 17. Needing to edit this array means that the stored format has changed.
	const unsigned char expected[] = {0x78, 0x76, 0x63, 0x64, 1, 1, 2, 3, 4, 0, 0, 0, 0, 0, 0, 0, 0};
	ASSERT_EQ(bytes.size(), sizeof(expected));
	EXPECT_EQ(memcmp(bytes.data(), expected, sizeof(expected)), 0);

	bool ok = false;
	auto restored = Restore(bytes, &ok);
	EXPECT_TRUE(ok);
	EXPECT_EQ(restored->EventCount(), 0);
	EXPECT_STREQ(restored->Filename(), "scenes/restored.vcd");
	// The header alone reads as an empty scene.
	Restore(bytes.substr(0, 9), &ok);
	// Counts read past the end come out as zero, so the nine header bytes are enough.
	EXPECT_TRUE(ok);
}

TEST(ChoreoSceneBinary, WrongMagicOrVersionIsRefusedAndThePeekLeavesThePosition)
{
	CChoreoScene scene(nullptr);
	std::string bytes = Bytes(scene, 77);
	CUtlByteBuffer good(bytes.data(), static_cast<int>(bytes.size()), CUtlByteBuffer::READ_ONLY);
	uint32 stamp = 0;
	EXPECT_TRUE(PeekBinarySceneHeader(good, stamp));
	EXPECT_EQ(stamp, 77u);
	// The position is back at the start, so a full read can follow on the same buffer.
	EXPECT_EQ(good.TellGet(), 0);

	// Byte 4, right after the four magic bytes, holds the version.
	bytes[4] = 2;
	CUtlByteBuffer version2(bytes.data(), static_cast<int>(bytes.size()), CUtlByteBuffer::READ_ONLY);
	EXPECT_FALSE(PeekBinarySceneHeader(version2, stamp));
	EXPECT_EQ(version2.TellGet(), 0);
	// A refused peek must also leave no error on the buffer, or a caller could not go on to try
	// another format with it.
	EXPECT_TRUE(version2.IsValid());
	bool ok = true;
	auto refused = Restore(bytes, &ok);
	EXPECT_FALSE(ok);
	// The version is put back first, so the next refusal can only come from the magic.
	bytes[4] = 1;
	bytes[0] = 'y';
	Restore(bytes, &ok);
	EXPECT_FALSE(ok);

	// Two bytes end inside the magic: the peek has to answer false without marking the buffer as
	// overrun.
	CUtlByteBuffer shortBuffer("xv", 2, CUtlByteBuffer::READ_ONLY);
	EXPECT_FALSE(PeekBinarySceneHeader(shortBuffer, stamp));
	EXPECT_TRUE(shortBuffer.IsValid());
}

// The byte buffer's readers never reverse bytes, set to swap or not: the
// header peek reads the header as the scene reader does, so that it accepts
// exactly the buffers the reader takes.
TEST(ChoreoSceneBinary, ThePeekAndTheReaderAgreeOnABufferSetToSwapBytes)
{
	CChoreoScene scene(nullptr);
	CUtlByteBuffer swapping;
	// Unlike the readers, the writer does obey this setting, so these bytes hold a reversed header
	// that must be refused.
	swapping.SetSwapBytes(true);
	scene.WriteBinary(swapping, 77);
	const struct
	{
		std::string bytes;
		bool taken;
	} cases[] = {
		{Bytes(scene, 77), true},
		{std::string(static_cast<const char *>(swapping.Base()), static_cast<size_t>(swapping.TellMaxPut())), false},
	};
	for (const auto &c : cases)
	{
		CUtlByteBuffer peeked(c.bytes.data(), static_cast<int>(c.bytes.size()), CUtlByteBuffer::READ_ONLY);
		peeked.SetSwapBytes(true);
		uint32 stamp = 0;
		EXPECT_EQ(PeekBinarySceneHeader(peeked, stamp), c.taken);
		// A refusal leaves the caller's stamp at its 0, so a stamp is only meaningful after a true
		// answer.
		EXPECT_EQ(stamp, c.taken ? 77u : 0u);
		// The reader gets a buffer of its own, so nothing the peek did to the first one can affect
		// its answer.
		CUtlByteBuffer read(c.bytes.data(), static_cast<int>(c.bytes.size()), CUtlByteBuffer::READ_ONLY);
		read.SetSwapBytes(true);
		CChoreoScene restored(nullptr);
		EXPECT_EQ(restored.ReadBinary(read, "scenes/restored.vcd"), c.taken);
	}
}

TEST(ChoreoSceneBinary, LoopCountsGestureDurationsAndCaptionFlags)
{
	const struct
	{
		int written;
		// A count of 200 is beyond the range of a signed byte and comes back as -1, the same as a
		// written -1; 127, the top of that range, is kept.
		int read;
	} loops[] = {{200, -1}, {-1, -1}, {127, 127}, {3, 3}};
	for (const auto &c : loops)
	{
		CChoreoScene scene(nullptr);
		AddChannelEvent(scene, CChoreoEvent::LOOP)->SetLoopCount(c.written);
		auto restored = Restore(Bytes(scene));
		EXPECT_EQ(restored->EventAt(0)->LoopCount(), c.read) << c.written;
	}

	CChoreoScene scene(nullptr);
	// This gesture is given no duration, and the reader must keep that apart from a duration of
	// zero: the getter answers false for it and true for the next one.
	AddChannelEvent(scene, CChoreoEvent::GESTURE);
	CChoreoEvent *timed = AddChannelEvent(scene, CChoreoEvent::GESTURE);
	timed->SetGestureSequenceDuration(1.5f);
	CChoreoEvent *speech = AddChannelEvent(scene, CChoreoEvent::SPEAK);
	speech->SetCaptionType(CChoreoEvent::CC_DISABLED);
	// With captions disabled this setting is not stored, while the gender setting is; the flags
	// byte is therefore 2.
	speech->SetUsingCombinedFile(true);
	speech->SetCombinedUsesGender(true);
	const std::string bytes = Bytes(scene);
	// The speech record ends with its caption flags (before the channel's and
	// the actor's active flags and the scene ramp's count): no combined file.
	EXPECT_EQ(static_cast<unsigned char>(bytes[bytes.size() - 4 - 1 - 1 - 1]), 2);
	auto restored = Restore(bytes);
	float duration;
	EXPECT_FALSE(restored->EventAt(0)->GestureSequenceDuration(duration));
	EXPECT_TRUE(restored->EventAt(1)->GestureSequenceDuration(duration));
	EXPECT_EQ(duration, 1.5f);
	EXPECT_FALSE(restored->EventAt(2)->IsUsingCombinedFile());
	EXPECT_TRUE(restored->EventAt(2)->CombinedUsesGender());
}

TEST(ChoreoSceneBinary, WriteReadKeepsPlaybackContentAndDropsEditingSettings)
{
	auto scene = SceneFromText(ReadFixture("greet.vcd"));
	scene->SetMapName("test_room");
	scene->SetFps(30);
	scene->SetSnapEnabled(true);
	scene->SetScaleSetting("mouth", 80);
	scene->AddRampSample(1.0f, 0.5f, false)->SetCurveType(0x0606);
	scene->SetRampEdgeActive(true, true);
	// Made last and put in no channel, so it is a global event. The binary form stores those
	// first, which moves it to index 0 on reading.
	CChoreoEvent *global = scene->NewEvent();
	global->SetEventType(CChoreoEvent::SECTION);
	global->SetName("pause");
	global->SetStartTime(1.5f);
	CChoreoEvent *smile = scene->ActorAt(0)->ChannelAt(1)->EventAt(0);
	// Pitch, ramp edges and curve types are set here only to show that they are lost; body facing,
	// resume condition and target distance must survive.
	smile->SetPitch(5);
	smile->SetRampEdgeActive(true, true);
	smile->RampSampleAt(0)->SetCurveType(0x0606);
	smile->SetLockBodyFacing(true);
	smile->SetResumeCondition(true);
	smile->SetDistanceToTarget(12.5f);
	CChoreoEvent *point = scene->ActorAt(0)->ChannelAt(2)->EventAt(0);
	point->SetUsingRelativeTag(true, "beat", "Walker.Greet");
	// The tag is locked on purpose: the tag itself comes back, its lock does not.
	point->AddTimingTag("t", 0.5f, true);
	point->AddRelativeTag("r", 0.25f);

	bool ok = false;
	auto restored = Restore(Bytes(*scene, 9), &ok);
	ASSERT_TRUE(ok);
	ASSERT_EQ(restored->EventCount(), scene->EventCount());
	ASSERT_EQ(restored->ActorCount(), 1);
	CChoreoActor *actor = restored->ActorAt(0);
	EXPECT_STREQ(actor->Name(), "actor_a");
	EXPECT_STREQ(actor->FaceposerModel(), ""); // not stored
	ASSERT_EQ(actor->ChannelCount(), 4);
	EXPECT_STREQ(actor->ChannelAt(2)->Name(), "body");
	EXPECT_STREQ(restored->EventAt(0)->Name(), "pause"); // global events first
	EXPECT_EQ(restored->EventAt(0)->Actor(), nullptr);

	CChoreoEvent *smileBack = actor->ChannelAt(1)->EventAt(0);
	EXPECT_STREQ(smileBack->Parameters2(), "AE");
	EXPECT_EQ(smileBack->Pitch(), 0);
	EXPECT_FALSE(smileBack->IsRampEdgeActive(true));
	EXPECT_EQ(smileBack->RampSampleAt(0)->CurveType(), 0);
	EXPECT_EQ(smileBack->NumRampSamples(), 2);
	EXPECT_TRUE(smileBack->LockBodyFacing() && smileBack->HasResumeCondition());
	EXPECT_EQ(smileBack->DistanceToTarget(), 12.5f);
	EXPECT_EQ(smileBack->Actor(), actor);
	EXPECT_EQ(smileBack->Channel(), actor->ChannelAt(1));

	CChoreoEvent *talk = actor->ChannelAt(1)->EventAt(1);
	ASSERT_EQ(talk->NumFlexAnimationTracks(), 2);
	CFlexAnimationTrack *jaw = talk->FlexAnimationTrackAt(0);
	EXPECT_STREQ(jaw->FlexControllerName(), "jaw_drop");
	ASSERT_EQ(jaw->NumSamples(), 3);
	EXPECT_EQ(jaw->SampleAt(1)->CurveType(), 0);
	EXPECT_FLOAT_EQ(jaw->SampleAt(1)->Value(), 0.8f);
	CFlexAnimationTrack *lid = talk->FlexAnimationTrackAt(1);
	EXPECT_TRUE(lid->IsComboType());
	EXPECT_EQ(lid->NumSamples(CFlexAnimationTrack::SAMPLE_BALANCE), 2);

	CChoreoEvent *pointBack = actor->ChannelAt(2)->EventAt(0);
	EXPECT_EQ(pointBack->NumAbsoluteTags(PLAYBACK), 2);
	EXPECT_EQ(pointBack->NumAbsoluteTags(SHIFTED), 2);
	EXPECT_FALSE(pointBack->TimingTagAt(0)->IsLocked());
	EXPECT_STREQ(pointBack->RelativeTagAt(0)->Name(), "r");
	EXPECT_TRUE(pointBack->IsUsingRelativeTag());
	EXPECT_STREQ(pointBack->RelativeTagWavName(), "Walker.Greet");

	CChoreoEvent *hello = actor->ChannelAt(0)->EventAt(0);
	EXPECT_STREQ(hello->CaptionToken(), "Walker_Greet");
	EXPECT_TRUE(hello->IsFixedLength());
	EXPECT_EQ(actor->ChannelAt(3)->EventAt(0)->EndTime(), -1.0f);

	// The settings made above are gone and the reader leaves a new scene's defaults, so 30 frames
	// per second reads back as 60.
	EXPECT_EQ(restored->Fps(), 60);
	EXPECT_FALSE(restored->IsSnapEnabled());
	EXPECT_STREQ(restored->MapName(), "");
	EXPECT_EQ(restored->ScaleSettingCount(), 0);
	EXPECT_EQ(restored->RampSampleCount(), 1);
	EXPECT_FALSE(restored->IsRampEdgeActive(true));
	// This holds without a call to ComputeEventTypes, so the reader has to work out the types
	// itself.
	EXPECT_TRUE(restored->HasEventsOfType(CChoreoEvent::FLEXANIMATION));

	// And the same bytes once more.
	EXPECT_EQ(Bytes(*restored, 9), Bytes(*scene, 9));
}

TEST(ChoreoSceneBinary, CountsBeyondTheDataFailAndCutDataReadsShort)
{
	CChoreoScene scene(nullptr);
	AddChannelEvent(scene, CChoreoEvent::GESTURE)->AddRampSample(0.5f, 1.0f, false);
	const std::string bytes = Bytes(scene);

	// The scene ramp count (the last four bytes) claims 2^31 - 1 samples.
	std::string huge = bytes;
	// The bytes are 2^31 - 1 with the low byte first. The explicit length of 4 is the number of
	// bytes put in place of the count.
	huge.replace(huge.size() - 4, 4, "\xff\xff\xff\x7f", 4);
	bool ok = true;
	Restore(huge, &ok);
	EXPECT_FALSE(ok);

	// A negative count is an empty list.
	std::string negative = bytes;
	// These four bytes are -1 as a signed count.
	negative.replace(negative.size() - 4, 4, "\xff\xff\xff\xff", 4);
	auto empty = Restore(negative, &ok);
	EXPECT_TRUE(ok);
	EXPECT_EQ(empty->RampSampleCount(), 0);

	// 340 global events claimed, followed by 340 zero bytes: the count fits
	// the bytes left, the data holds the zero records of ten events (34
	// bytes each), and the rest would start past the end. They are not made
	// from nothing.
	std::string claimed("xvcd\x01\0\0\0\0\x54\x01", 11);
	// 340 zero bytes divided by 34 per event gives the ten events expected below, although the
	// read as a whole fails.
	claimed.append(340, '\0');
	auto partial = Restore(claimed, &ok);
	EXPECT_FALSE(ok);
	EXPECT_EQ(partial->EventCount(), 10);

	// Every cut reads short (zeros past the end) or stops at a count the
	// bytes left cannot hold; never more events than were written. Without a
	// whole magic and version the data is refused.
	for (size_t cut = 0; cut < bytes.size(); ++cut)
	{
		auto part = Restore(bytes.substr(0, cut), &ok);
		EXPECT_LE(part->EventCount(), 1) << cut;
		// Magic and version take 4 + 1 bytes. For longer cuts the answer depends on where the cut
		// falls, so only the event count is checked.
		if (cut < 5)
		{
			EXPECT_FALSE(ok) << cut;
		}
	}
}

TEST(ChoreoSceneBinary, FilesArePaddedToWholeBlocks)
{
	CMemoryFileSystem files;
	IFileSystem *previous = g_pFullFileSystem;
	// WriteBinaryFile goes through this global, so the test's files end up in memory and can be
	// read back.
	g_pFullFileSystem = &files;
	CChoreoScene scene(nullptr);
	EXPECT_TRUE(scene.WriteBinaryFile("scenes/empty.bin", "MOD", 1));
	const std::string empty = files.FileContents("scenes/empty.bin", "MOD");
	// The 17 bytes of an empty scene are filled up to one block of 512.
	ASSERT_EQ(empty.size(), 512u);
	EXPECT_EQ(empty.substr(0, 17), Bytes(scene, 1));
	// The search starts behind the scene's own bytes, so the 495 bytes of padding must all be
	// zero.
	EXPECT_EQ(empty.find_first_not_of('\0', 17), std::string::npos);

	// A file system that takes no writes makes the open fail, which has to give false and one
	// warning naming the file.
	files.SetReadOnly(true);
	CSpewCapture capture;
	EXPECT_FALSE(scene.WriteBinaryFile("scenes/no.bin", "MOD", 1));
	EXPECT_EQ(capture.Text(SPEW_WARNING), "Unable to open 'scenes/no.bin' for writing!!!\n");
	g_pFullFileSystem = previous;
}
