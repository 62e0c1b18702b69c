// The binary scene form: what playback needs of a scene, without what only
// the editing tools use, through the byte buffer in binary mode.
//
// Encoding: u8 one byte; int16 and int32 signed little-endian; float IEEE
// single little-endian; string: its bytes and one zero byte. No padding.
//
//   scene:   int32 magic 0x64637678 ("xvcd"), u8 version 1, int32 stamp (the
//            writer's caller's; skipped by the reader), int16 global event
//            count + event records (events without actor, in event-list
//            order), int16 actor count + actor records, ramp (scene ramp)
//   actor:   string name, int16 channel count + channel records, u8 active
//   channel: string name, int16 event count + event records, u8 active
//   ramp:    int32 sample count, per sample float time, float value
//   event:   u8 type, string name, float start, float end (-1 none),
//            string parameters, string parameters 2, ramp, u8 resume
//            condition, u8 lock body facing, float distance to target,
//            u8 fixed length, then four tag lists (relative, timing,
//            "playback_time", "shifted_time"), each int16 count + per tag
//            string name, float fraction; gestures only: float sequence
//            duration (-1 for none); u8 uses relative tag (then string tag
//            name, string wav name); int16 track count + track records;
//            loops only: u8 loop count (top bit set: without limit);
//            speech only: u8 caption type, string caption token, u8 flags
//            (1 combined file, 2 combined uses gender, 4 no attenuation)
//   track:   string controller name, u8 active, u8 combo, float min,
//            float max, int16 count + samples (float time, float value) of
//            the amount curve, and for a combo track of the balance curve
//
// Flags are true exactly when the byte is 1. Not stored: curve types,
// selected marks and edges of every ramp and curve, timing-tag locks,
// absolute-tag flags, pitch, yaw, force short movement, sync to following
// gesture, marked-for-save flags, actor models, and the scene's map name,
// fps, snap and scale settings.
//
// Reading bad data: a wrong magic or version answers false before anything
// is added; a count of 0 or less is an empty list; a count larger than the
// bytes left answers false at once (the scene keeps what was read, and the
// caller discards it), and so does an entry of a list that would start past
// the end of the data: nested counts, each within the bytes left, would
// otherwise build lists of empty entries out of nothing, quadratic in the
// size of the data. Reads past the end give zeros, so a record cut off
// inside its last entry reads as a shorter scene. Strings are cut to the
// reader's limits.
#include <algorithm>
#include <cstring>

#include "engine/ifilesystem.h"
#include "game_shared/choreography/choreoactor.h"
#include "game_shared/choreography/choreochannel.h"
#include "game_shared/choreography/choreoevent.h"
#include "game_shared/choreography/choreoscene.h"
#include "game_shared/choreography/flexanimationtrack.h"
#include "tier0/dbg.h"
#include "tier1/appsystems.h"
#include "tier1/utlbytebuffer.h"

namespace
{
// Reader limits (bytes, with the terminating zero).
constexpr int kNameSize = 256;
constexpr int kParameterSize = 2048;
// Files are padded with zeros to a multiple of this.
constexpr int kFileBlock = 512;

int BytesLeft(const CUtlByteBuffer &buffer)
{
	if (!buffer.IsValid())
		return 0;
	return std::max(0, buffer.TellMaxPut() - buffer.TellGet());
}

// A count read from the data: 0 or less is an empty list; more than the
// bytes left cannot be right and fails the read.
bool CheckCount(const CUtlByteBuffer &buffer, int read, int &count)
{
	count = read > 0 ? read : 0;
	return count <= BytesLeft(buffer);
}

// Every entry of a list takes at least one byte: one that would start past
// the end of the data is not there.
bool EntryFollows(const CUtlByteBuffer &buffer)
{
	return BytesLeft(buffer) > 0;
}

bool ReadCount16(CUtlByteBuffer &buffer, int &count)
{
	return CheckCount(buffer, buffer.ReadInt16(), count);
}

// Counts are 16 bits: a longer list is written up to what the count holds.
int WriteCount16(CUtlByteBuffer &buffer, int count)
{
	count = std::min(count, 0x7FFF);
	buffer.WriteInt16(static_cast<int16>(count));
	return count;
}

void PutFlag(CUtlByteBuffer &buffer, bool flag)
{
	buffer.PutUnsignedChar(flag ? 1 : 0);
}

bool GetFlag(CUtlByteBuffer &buffer)
{
	return buffer.GetUnsignedChar() == 1;
}

void WriteSamples(CUtlByteBuffer &buffer, CFlexAnimationTrack *track, int sampleType)
{
	const int count = WriteCount16(buffer, track->NumSamples(sampleType));
	for (int i = 0; i < count; ++i)
	{
		const CRampSample *sample = track->SampleAt(i, sampleType);
		buffer.PutFloat(sample->m_flTime);
		buffer.PutFloat(sample->m_flValue);
	}
}

bool ReadSamples(CUtlByteBuffer &buffer, CFlexAnimationTrack *track, int sampleType)
{
	int count;
	if (!ReadCount16(buffer, count))
		return false;
	for (int i = 0; i < count; ++i)
	{
		if (!EntryFollows(buffer))
			return false;
		const float time = buffer.GetFloat();
		const float value = buffer.GetFloat();
		track->AddSample(time, value, sampleType);
	}
	return true;
}

void WriteRamp(CUtlByteBuffer &buffer, const CUtlVector<CRampSample> &samples)
{
	buffer.PutInt(samples.Count());
	for (const CRampSample &sample : samples)
	{
		buffer.PutFloat(sample.m_flTime);
		buffer.PutFloat(sample.m_flValue);
	}
}

template <class AddFunc>
bool ReadRamp(CUtlByteBuffer &buffer, AddFunc add)
{
	int count;
	if (!CheckCount(buffer, buffer.ReadInt32(), count))
		return false;
	for (int i = 0; i < count; ++i)
	{
		if (!EntryFollows(buffer))
			return false;
		const float time = buffer.GetFloat();
		const float value = buffer.GetFloat();
		add(time, value);
	}
	return true;
}

// One tag list: int16 count, then name and fraction per tag.
template <class AddFunc>
bool ReadTags(CUtlByteBuffer &buffer, AddFunc add)
{
	int count;
	if (!ReadCount16(buffer, count))
		return false;
	for (int i = 0; i < count; ++i)
	{
		if (!EntryFollows(buffer))
			return false;
		char name[kNameSize];
		buffer.ReadString(name, sizeof(name));
		const float fraction = buffer.GetFloat();
		add(name, fraction);
	}
	return true;
}

uint32 LittleEndian32(const unsigned char *bytes)
{
	return static_cast<uint32>(bytes[0]) | (static_cast<uint32>(bytes[1]) << 8) |
		   (static_cast<uint32>(bytes[2]) << 16) | (static_cast<uint32>(bytes[3]) << 24);
}
} // namespace

// ---------------------------------------------------------------------------
// Events

void CChoreoEvent::WriteRampBinary(CUtlByteBuffer &buffer) const
{
	WriteRamp(buffer, m_Ramp);
}

bool CChoreoEvent::ReadRampBinary(CUtlByteBuffer &buffer)
{
	return ReadRamp(buffer, [this](float time, float value) { AddRampSample(time, value, false); });
}

void CChoreoEvent::WriteFlexAnimationsBinary(CUtlByteBuffer &buffer) const
{
	const int count = WriteCount16(buffer, m_FlexAnimationTracks.Count());
	for (int i = 0; i < count; ++i)
	{
		CFlexAnimationTrack *track = m_FlexAnimationTracks[i];
		buffer.PutText(track->FlexControllerName());
		PutFlag(buffer, track->IsTrackActive());
		PutFlag(buffer, track->IsComboType());
		buffer.PutFloat(track->Min());
		buffer.PutFloat(track->Max());
		WriteSamples(buffer, track, CFlexAnimationTrack::SAMPLE_AMOUNT);
		if (track->IsComboType())
			WriteSamples(buffer, track, CFlexAnimationTrack::SAMPLE_BALANCE);
	}
}

bool CChoreoEvent::ReadFlexAnimationsBinary(CUtlByteBuffer &buffer)
{
	int count;
	if (!ReadCount16(buffer, count))
		return false;
	for (int i = 0; i < count; ++i)
	{
		if (!EntryFollows(buffer))
			return false;
		char name[kNameSize];
		buffer.ReadString(name, sizeof(name));
		CFlexAnimationTrack *track = AddFlexAnimationTrack(name);
		track->SetTrackActive(GetFlag(buffer));
		track->SetComboType(GetFlag(buffer));
		track->SetMin(buffer.GetFloat());
		track->SetMax(buffer.GetFloat());
		if (!ReadSamples(buffer, track, CFlexAnimationTrack::SAMPLE_AMOUNT))
			return false;
		if (track->IsComboType() && !ReadSamples(buffer, track, CFlexAnimationTrack::SAMPLE_BALANCE))
			return false;
	}
	return true;
}

void CChoreoEvent::WriteBinary(CUtlByteBuffer &buffer) const
{
	buffer.PutUnsignedChar(m_fType);
	buffer.PutText(Name());
	buffer.PutFloat(m_flStartTime);
	buffer.PutFloat(m_flEndTime);
	buffer.PutText(Parameters());
	buffer.PutText(Parameters2());
	WriteRampBinary(buffer);
	PutFlag(buffer, m_bResumeCondition);
	PutFlag(buffer, m_bLockBodyFacing);
	buffer.PutFloat(m_flDistanceToTarget);
	PutFlag(buffer, m_bFixedLength);

	int count = WriteCount16(buffer, m_RelativeTags.Count());
	for (int i = 0; i < count; ++i)
	{
		buffer.PutText(m_RelativeTags[i].Name());
		buffer.PutFloat(m_RelativeTags[i].Fraction());
	}
	count = WriteCount16(buffer, m_TimingTags.Count());
	for (int i = 0; i < count; ++i)
	{
		buffer.PutText(m_TimingTags[i].Name());
		buffer.PutFloat(m_TimingTags[i].Fraction());
	}
	for (int type = 0; type < NUM_ABS_TAG_TYPES; ++type)
	{
		count = WriteCount16(buffer, m_AbsoluteTags[type].Count());
		for (int i = 0; i < count; ++i)
		{
			buffer.PutText(m_AbsoluteTags[type][i].Name());
			buffer.PutFloat(m_AbsoluteTags[type][i].Fraction());
		}
	}

	if (m_fType == GESTURE)
		buffer.PutFloat(m_flGestureSequenceDuration != 0.0f ? m_flGestureSequenceDuration : -1.0f);

	PutFlag(buffer, m_bUsesTag);
	if (m_bUsesTag)
	{
		buffer.PutText(RelativeTagName());
		buffer.PutText(RelativeTagWavName());
	}

	WriteFlexAnimationsBinary(buffer);

	if (m_fType == LOOP)
		buffer.PutUnsignedChar(static_cast<unsigned char>(m_nLoopCount & 0xFF));

	if (m_fType == SPEAK)
	{
		buffer.PutUnsignedChar(m_ccType);
		buffer.PutText(CaptionToken());
		unsigned char flags = 0;
		if (m_ccType != CC_DISABLED && m_bUsingCombinedSoundFile)
			flags |= 1;
		if (m_bCombinedUsesGender)
			flags |= 2;
		if (m_bSuppressCaptionAttenuation)
			flags |= 4;
		buffer.PutUnsignedChar(flags);
	}
}

bool CChoreoEvent::ReadBinary(CUtlByteBuffer &buffer, CChoreoScene *scene)
{
	// The type first: it sets the fixed-length default the record overrides.
	SetEventType(buffer.GetUnsignedChar());
	char text[kParameterSize];
	buffer.ReadString(text, kNameSize);
	SetName(text);
	NotePlaybackEdit();
	m_flStartTime = buffer.GetFloat();
	SetEndTime(buffer.GetFloat());
	buffer.ReadString(text, kParameterSize);
	SetParameters(text);
	buffer.ReadString(text, kParameterSize);
	SetParameters2(text);
	if (!ReadRampBinary(buffer))
		return false;
	m_bResumeCondition = GetFlag(buffer);
	m_bLockBodyFacing = GetFlag(buffer);
	m_flDistanceToTarget = buffer.GetFloat();
	m_bFixedLength = GetFlag(buffer);

	if (!ReadTags(buffer, [this](const char *name, float fraction) { AddRelativeTag(name, fraction); }) ||
		!ReadTags(buffer, [this](const char *name, float fraction) { AddTimingTag(name, fraction, false); }))
		return false;
	for (int type = 0; type < NUM_ABS_TAG_TYPES; ++type)
	{
		if (!ReadTags(buffer, [this, type](const char *name, float fraction) { AddAbsoluteTag(type, name, fraction); }))
			return false;
	}

	if (m_fType == GESTURE)
	{
		const float duration = buffer.GetFloat();
		if (duration != -1.0f)
			m_flGestureSequenceDuration = duration;
	}

	if (GetFlag(buffer))
	{
		char tagName[kNameSize], wavName[kNameSize];
		buffer.ReadString(tagName, sizeof(tagName));
		buffer.ReadString(wavName, sizeof(wavName));
		SetUsingRelativeTag(true, tagName, wavName);
	}

	if (!ReadFlexAnimationsBinary(buffer))
		return false;

	if (m_fType == LOOP)
	{
		const unsigned char loops = buffer.GetUnsignedChar();
		SetLoopCount((loops & 0x80) ? -1 : loops);
	}

	if (m_fType == SPEAK)
	{
		m_ccType = buffer.GetUnsignedChar();
		buffer.ReadString(text, kNameSize);
		SetCaptionToken(text);
		const unsigned char flags = buffer.GetUnsignedChar();
		if (flags & 1)
			m_bUsingCombinedSoundFile = true;
		if (flags & 2)
			m_bCombinedUsesGender = true;
		if (flags & 4)
			m_bSuppressCaptionAttenuation = true;
	}
	return true;
}

// ---------------------------------------------------------------------------
// Actors and channels

void CChoreoChannel::WriteBinary(CUtlByteBuffer &buffer, CChoreoScene *scene) const
{
	buffer.PutText(m_szName);
	const int count = WriteCount16(buffer, m_Events.Count());
	for (int i = 0; i < count; ++i)
		m_Events[i]->WriteBinary(buffer);
	PutFlag(buffer, m_bActive);
}

bool CChoreoChannel::ReadBinary(CUtlByteBuffer &buffer, CChoreoScene *scene, CChoreoActor *actor)
{
	char name[kNameSize];
	buffer.ReadString(name, sizeof(name));
	SetName(name);
	int count;
	if (!ReadCount16(buffer, count))
		return false;
	for (int i = 0; i < count; ++i)
	{
		if (!EntryFollows(buffer))
			return false;
		CChoreoEvent *event = scene->NewEvent();
		if (!event->ReadBinary(buffer, scene))
			return false;
		AddEvent(event);
		event->SetChannel(this);
		event->SetActor(actor);
	}
	m_bActive = GetFlag(buffer);
	return true;
}

void CChoreoActor::WriteBinary(CUtlByteBuffer &buffer, CChoreoScene *scene) const
{
	buffer.PutText(m_szName);
	const int count = WriteCount16(buffer, m_Channels.Count());
	for (int i = 0; i < count; ++i)
		m_Channels[i]->WriteBinary(buffer, scene);
	PutFlag(buffer, m_bActive);
}

bool CChoreoActor::ReadBinary(CUtlByteBuffer &buffer, CChoreoScene *scene)
{
	char name[kNameSize];
	buffer.ReadString(name, sizeof(name));
	SetName(name);
	int count;
	if (!ReadCount16(buffer, count))
		return false;
	for (int i = 0; i < count; ++i)
	{
		if (!EntryFollows(buffer))
			return false;
		CChoreoChannel *channel = scene->NewChannel();
		if (!channel->ReadBinary(buffer, scene, this))
			return false;
		AddChannel(channel);
		channel->SetActor(this);
	}
	m_bActive = GetFlag(buffer);
	return true;
}

// ---------------------------------------------------------------------------
// Scenes

void CChoreoScene::WriteSceneRampBinary(CUtlByteBuffer &buffer) const
{
	WriteRamp(buffer, m_SceneRamp);
}

bool CChoreoScene::ReadSceneRampBinary(CUtlByteBuffer &buffer)
{
	return ReadRamp(buffer, [this](float time, float value) { AddRampSample(time, value, false); });
}

void CChoreoScene::WriteBinary(CUtlByteBuffer &buffer, uint32 stamp) const
{
	buffer.PutInt(SCENE_BINARY_MAGIC);
	buffer.PutUnsignedChar(SCENE_BINARY_VERSION);
	buffer.PutInt(static_cast<int32>(stamp));

	CUtlVector<CChoreoEvent *> globals;
	for (CChoreoEvent *event : m_Events)
	{
		if (!event->Actor())
			globals.AddToTail(event);
	}
	int count = WriteCount16(buffer, globals.Count());
	for (int i = 0; i < count; ++i)
		globals[i]->WriteBinary(buffer);

	CUtlVector<CChoreoActor *> actors;
	for (CChoreoActor *actor : m_Actors)
	{
		if (actor)
			actors.AddToTail(actor);
	}
	count = WriteCount16(buffer, actors.Count());
	for (int i = 0; i < count; ++i)
		actors[i]->WriteBinary(buffer, const_cast<CChoreoScene *>(this));

	WriteSceneRampBinary(buffer);
}

bool CChoreoScene::ReadBinary(CUtlByteBuffer &buffer, const char *fileName)
{
	SetFilename(fileName);
	if (buffer.ReadInt32() != SCENE_BINARY_MAGIC)
		return false;
	if (buffer.GetUnsignedChar() != SCENE_BINARY_VERSION)
		return false;
	buffer.ReadInt32(); // the stamp

	int count;
	if (!ReadCount16(buffer, count))
		return false;
	for (int i = 0; i < count; ++i)
	{
		if (!EntryFollows(buffer))
			return false;
		if (!NewEvent()->ReadBinary(buffer, this))
			return false;
	}
	if (!ReadCount16(buffer, count))
		return false;
	for (int i = 0; i < count; ++i)
	{
		if (!EntryFollows(buffer))
			return false;
		if (!NewActor()->ReadBinary(buffer, this))
			return false;
	}
	if (!ReadSceneRampBinary(buffer))
		return false;

	ReconcileCloseCaptions();
	// Users ask a restored scene which event types it has, as they ask a
	// scene read from text.
	ComputeEventTypes();
	if (s_bCacheDurations)
		m_flPrecomputedDuration = Duration();
	return true;
}

bool CChoreoScene::WriteBinaryFile(const char *path, const char *pathID, uint32 stamp) const
{
	CUtlByteBuffer buffer;
	WriteBinary(buffer, stamp);

	IFileSystem *fileSystem = g_pFullFileSystem;
	if (fileSystem && fileSystem->FileExists(path, pathID) && !fileSystem->IsFileWritable(path, pathID))
	{
		Warning("Forcing '%s' to be writable!!!\n", path);
		fileSystem->SetFileWritable(path, true, pathID);
	}
	FileHandle_t file = fileSystem ? fileSystem->Open(path, "wb", pathID) : FILESYSTEM_INVALID_HANDLE;
	if (file == FILESYSTEM_INVALID_HANDLE)
	{
		Warning("Unable to open '%s' for writing!!!\n", path);
		return false;
	}
	const int size = buffer.TellMaxPut();
	fileSystem->Write(buffer.Base(), size, file);
	static const char zeros[kFileBlock] = {};
	const int padding = (kFileBlock - size % kFileBlock) % kFileBlock;
	if (padding)
		fileSystem->Write(zeros, padding, file);
	fileSystem->Close(file);
	return true;
}

bool PeekBinarySceneHeader(CUtlByteBuffer &buffer, uint32 &stamp)
{
	// Peeks leave the read position and the buffer's state as they were.
	const unsigned char *magic = static_cast<const unsigned char *>(buffer.PeekRead(4, 0));
	if (!magic || LittleEndian32(magic) != SCENE_BINARY_MAGIC)
		return false;
	const unsigned char *version = static_cast<const unsigned char *>(buffer.PeekRead(1, 4));
	if (!version || *version != SCENE_BINARY_VERSION)
		return false;
	const unsigned char *stampBytes = static_cast<const unsigned char *>(buffer.PeekRead(4, 5));
	stamp = stampBytes ? LittleEndian32(stampBytes) : 0;
	return true;
}
