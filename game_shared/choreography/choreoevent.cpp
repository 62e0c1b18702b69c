/*
 * Implements a scene event: type names, times, captions, the intensity ramp, flex tracks and the
 * callbacks that report its start, progress and end. An end time of -1 stands for none, and the
 * time methods keep a real end from falling before the start. Ramp times count from the event's
 * start, and the right ramp edge sits at its duration, so a change of length affects the curve
 * too. Changes to type, times or processing state call NotePlaybackEdit first. The event owns its
 * tracks and sub-scene, while actor, channel, scene and dependent events are only referred to.
 */
#include "game_shared/choreography/choreoevent.h"

#include <algorithm>
#include <cmath>

#include "game_shared/choreography/choreoactor.h"
#include "game_shared/choreography/choreochannel.h"
#include "game_shared/choreography/choreoscene.h"
#include "game_shared/choreography/flexanimationtrack.h"
#include "game_shared/choreography/ichoreoeventcallback.h"
#include "tier0/dbg.h"
#include "tier1/strtools.h"

// EventTypeName reads the row at the type's number, so rows must stand in enum order. A new type
// without its row leaves a null name at the end, which CheckNameMap reports at load.
const ChoreoNameMap_t g_NameMap[CChoreoEvent::NUM_TYPES] = {
	{CChoreoEvent::UNSPECIFIED, "unspecified"},
	{CChoreoEvent::SECTION, "section"},
	{CChoreoEvent::EXPRESSION, "expression"},
	{CChoreoEvent::LOOKAT, "lookat"},
	{CChoreoEvent::MOVETO, "moveto"},
	{CChoreoEvent::SPEAK, "speak"},
	{CChoreoEvent::GESTURE, "gesture"},
	{CChoreoEvent::SEQUENCE, "sequence"},
	{CChoreoEvent::FACE, "face"},
	{CChoreoEvent::FIRETRIGGER, "firetrigger"},
	{CChoreoEvent::FLEXANIMATION, "flexanimation"},
	{CChoreoEvent::SUBSCENE, "subscene"},
	{CChoreoEvent::LOOP, "loop"},
	{CChoreoEvent::INTERRUPT, "interrupt"},
	{CChoreoEvent::STOPPOINT, "stoppoint"},
	{CChoreoEvent::PERMITRESPONSES, "permitresponses"},
	{CChoreoEvent::GENERIC, "generic"},
};

// Indexed by caption type in the same way, so the order of the rows matters here too.
const ChoreoNameMap_t g_CCNameMap[CChoreoEvent::NUM_CC_TYPES] = {
	{CChoreoEvent::CC_MASTER, "cc_master"},
	{CChoreoEvent::CC_SLAVE, "cc_slave"},
	{CChoreoEvent::CC_DISABLED, "cc_disabled"},
};

// Each row must have a name and a value equal to its index. The first format receives the index,
// the second the index and the value found, so their placeholders must match.
void CheckNameMap(const ChoreoNameMap_t *map, int count, const char *nullNameFormat, const char *wrongValueFormat)
{
	for (int i = 0; i < count; ++i)
	{
		if (!map[i].name)
			Error(nullNameFormat, i);
		if (map[i].value != i)
			Error(wrongValueFormat, i, map[i].value);
	}
}

void CheckEventTypeNames()
{
	CheckNameMap(g_NameMap, CChoreoEvent::NUM_TYPES, "g_NameMap:  Event type at %i has NULL name string!",
		"g_NameMap:  Event type at %i has wrong value (%i)!");
}

void CheckCaptionTypeNames()
{
	CheckNameMap(g_CCNameMap, CChoreoEvent::NUM_CC_TYPES, "g_NameMap:  CC type at %i has NULL name string!",
		"g_CCNameMap:  Event type at %i has wrong value (%i)!");
}

namespace
{
// The two tables are verified when the library loads.
[[maybe_unused]] const bool s_bNameMapsChecked = (CheckEventTypeNames(), CheckCaptionTypeNames(), true);

// Null and unknown names give 0, so a caller cannot tell a misspelled name from the one in row 0:
// an unknown event type reads as "unspecified", an unknown caption type as "cc_master".
int TypeFromName(const ChoreoNameMap_t *map, int count, const char *name)
{
	if (!name)
		return 0;
	for (int i = 0; i < count; ++i)
	{
		if (!V_CompareNoCase(map[i].name, name))
			return map[i].value;
	}
	return 0;
}

// Copies at most size - 1 characters and terminates; nothing for size 0.
void CopyBounded(char *buffer, int size, const char *text)
{
	if (buffer && size > 0)
		V_CopyString(buffer, text ? text : "", size);
}

// The description shared by all events.
char s_szDescription[256];
} // namespace

int EventTypeFromName(const char *name)
{
	return TypeFromName(g_NameMap, CChoreoEvent::NUM_TYPES, name);
}

const char *EventTypeName(int type)
{
	// Numbers outside the table read row 0 instead of memory beyond it; -1 gives "unspecified".
	return (type >= 0 && type < CChoreoEvent::NUM_TYPES ? g_NameMap[type] : g_NameMap[0]).name;
}

int CaptionTypeFromName(const char *name)
{
	return TypeFromName(g_CCNameMap, CChoreoEvent::NUM_CC_TYPES, name);
}

const char *CaptionTypeName(int type)
{
	return (type >= 0 && type < CChoreoEvent::NUM_CC_TYPES ? g_CCNameMap[type] : g_CCNameMap[0]).name;
}

// ---------------------------------------------------------------------------
// Construction

std::atomic<uint32> CChoreoEvent::s_nPlaybackEdits{0};

// The other constructors delegate to this one, so its defaults hold for them all. The end time
// starts at -1, meaning the event has no end until one is set.
CChoreoEvent::CChoreoEvent(CChoreoScene *scene)
	: m_fType(UNSPECIFIED), m_ccType(CC_MASTER), m_flStartTime(0.0f), m_flEndTime(-1.0f),
	  m_flGestureSequenceDuration(0.0f), m_nLoopCount(-1), m_nRemainingLoops(0), m_pActor(nullptr),
	  m_pChannel(nullptr), m_pSubScene(nullptr), m_pScene(scene), m_nPitch(0), m_nYaw(0), m_flDistanceToTarget(0.0f),
	  m_nNumSlaves(0), m_flLastSlaveEndTime(0.0f), m_bFixedLength(false), m_bResumeCondition(false),
	  m_bUsesTag(false), m_bFlexControllersResolved(false), m_bProcessing(false), m_bLockBodyFacing(false),
	  m_bMarkedForSave(false), m_bUsingCombinedSoundFile(false), m_bCombinedUsesGender(false),
	  m_bSuppressCaptionAttenuation(false), m_bForceShortMovement(false), m_bSyncToFollowingGesture(false)
{
	NotePlaybackEdit();
}

CChoreoEvent::CChoreoEvent(CChoreoScene *scene, int type, const char *name) : CChoreoEvent(scene)
{
	SetEventType(type);
	SetName(name);
}

CChoreoEvent::CChoreoEvent(CChoreoScene *scene, int type, const char *name, const char *parameters)
	: CChoreoEvent(scene, type, name)
{
	SetParameters(parameters);
}

CChoreoEvent::~CChoreoEvent()
{
	NotePlaybackEdit();
	RemoveAllFlexAnimationTracks();
	// Drops only the list; the dependent events are not this event's to delete.
	m_DependentEvents.Purge();
	delete m_pSubScene;
	m_pSubScene = nullptr;
}

// Takes the other event's values but not its place: actor and channel become null for the caller
// to set. Dependent events and the sub-scene are left alone; each event deletes its own sub-scene,
// so a shared pointer would be freed twice.
void CChoreoEvent::CopyFrom(const CChoreoEvent *other)
{
	if (other == this)
		return;
	NotePlaybackEdit();
	m_pActor = nullptr;
	m_pChannel = nullptr;

	m_fType = other->m_fType;
	m_Name = other->m_Name;
	m_Parameters = other->m_Parameters;
	m_Parameters2 = other->m_Parameters2;
	m_flStartTime = other->m_flStartTime;
	m_flEndTime = other->m_flEndTime;
	m_flGestureSequenceDuration = other->m_flGestureSequenceDuration;
	m_flDistanceToTarget = other->m_flDistanceToTarget;
	m_TagName = other->m_TagName;
	m_TagWavName = other->m_TagWavName;
	m_pScene = other->m_pScene;
	m_nPitch = other->m_nPitch;
	m_nYaw = other->m_nYaw;
	m_nLoopCount = other->m_nLoopCount;
	m_nRemainingLoops = other->m_nRemainingLoops;
	m_RampEdges[0] = other->m_RampEdges[0];
	m_RampEdges[1] = other->m_RampEdges[1];
	m_ccType = other->m_ccType;
	m_CCToken = other->m_CCToken;
	m_nNumSlaves = other->m_nNumSlaves;
	m_flLastSlaveEndTime = other->m_flLastSlaveEndTime;
	m_bFixedLength = other->m_bFixedLength;
	m_bResumeCondition = other->m_bResumeCondition;
	m_bUsesTag = other->m_bUsesTag;
	m_bFlexControllersResolved = other->m_bFlexControllersResolved;
	m_bProcessing = other->m_bProcessing;
	m_bLockBodyFacing = other->m_bLockBodyFacing;
	m_bUsingCombinedSoundFile = other->m_bUsingCombinedSoundFile;
	m_bCombinedUsesGender = other->m_bCombinedUsesGender;
	m_bSuppressCaptionAttenuation = other->m_bSuppressCaptionAttenuation;
	m_bForceShortMovement = other->m_bForceShortMovement;

	// Tags and tracks refer to the event that holds them, so each copy below gets this event as
	// its owner. Left with the source as owner, they would point to freed memory once the source
	// is deleted.
	m_RelativeTags.RemoveAll();
	for (const CEventRelativeTag &tag : other->m_RelativeTags)
		m_RelativeTags.AddToTail(CEventRelativeTag(this, tag.Name(), tag.Fraction()));
	m_TimingTags.RemoveAll();
	for (const CFlexTimingTag &tag : other->m_TimingTags)
		m_TimingTags.AddToTail(CFlexTimingTag(this, tag.Name(), tag.Fraction(), tag.IsLocked()));
	for (int type = 0; type < NUM_ABS_TAG_TYPES; ++type)
	{
		m_AbsoluteTags[type].RemoveAll();
		for (const CEventAbsoluteTag &tag : other->m_AbsoluteTags[type])
		{
			CEventAbsoluteTag copy(tag);
			copy.SetOwner(this);
			m_AbsoluteTags[type].AddToTail(copy);
		}
	}

	// The old tracks are owned here and must be deleted before the list is refilled.
	RemoveAllFlexAnimationTracks();
	for (const CFlexAnimationTrack *track : other->m_FlexAnimationTracks)
	{
		CFlexAnimationTrack *copy = new CFlexAnimationTrack(track);
		copy->SetOwner(this);
		m_FlexAnimationTracks.AddToTail(copy);
	}

	m_Ramp.RemoveAll();
	for (const CRampSample &sample : other->m_Ramp)
	{
		CRampSample copy;
		copy.m_flTime = sample.m_flTime;
		copy.m_flValue = sample.m_flValue;
		copy.SetSelected(sample.IsSelected());
		m_Ramp.AddToTail(copy);
	}
}

// ---------------------------------------------------------------------------
// Fields

void CChoreoEvent::SetEventType(int type)
{
	NotePlaybackEdit();
	m_fType = static_cast<uint8>(type);
	// Recomputed on each change of type. SnapTimes moves fixed-length events as a whole instead of
	// snapping both ends.
	m_bFixedLength = type == SPEAK || type == SUBSCENE;
}

void CChoreoEvent::SetParameters2(const char *text)
{
	m_Parameters2 = text ? text : "";
	// Drops a single trailing space: "walk fast " is stored as "walk fast". The empty check comes
	// first because back() on an empty string is undefined.
	if (!m_Parameters2.empty() && m_Parameters2.back() == ' ')
		m_Parameters2.pop_back();
}

void CChoreoEvent::Parameters2FirstWord(char *buffer, int size) const
{
	if (!buffer || size <= 0)
		return;
	const size_t space = m_Parameters2.find(' ');
	// Without a space find returns npos, and substr then takes the whole text as the first word.
	const std::string word = m_Parameters2.substr(0, space);
	CopyBounded(buffer, size, word.c_str());
}

void CChoreoEvent::Parameters2Rest(char *buffer, int size) const
{
	if (!buffer || size <= 0)
		return;
	buffer[0] = '\0';
	const size_t space = m_Parameters2.find(' ');
	// For "walk fast now" this copies "fast now". With no space the buffer stays empty, as set
	// above.
	if (space != std::string::npos)
		CopyBounded(buffer, size, m_Parameters2.c_str() + space + 1);
}

void CChoreoEvent::SetUsingRelativeTag(bool use, const char *tagName, const char *wavName)
{
	m_bUsesTag = use;
	m_TagName = tagName ? tagName : "";
	m_TagWavName = wavName ? wavName : "";
}

bool CChoreoEvent::GestureSequenceDuration(float &seconds) const
{
	// 0 marks a duration that was not set. The event's own length is then given instead, and the
	// false result tells the caller so.
	if (m_flGestureSequenceDuration != 0.0f)
	{
		seconds = m_flGestureSequenceDuration;
		return true;
	}
	seconds = Duration();
	return false;
}

// ---------------------------------------------------------------------------
// Times

void CChoreoEvent::SetStartTime(float time)
{
	NotePlaybackEdit();
	m_flStartTime = time;
	// A start moved past the end takes the end with it: an event from 2 to 5 given start 7 becomes
	// 7 to 7, with no duration rather than a negative one.
	if (HasEndTime() && m_flEndTime < time)
		m_flEndTime = time;
}

void CChoreoEvent::SetEndTime(float time)
{
	NotePlaybackEdit();
	const bool changed = time != m_flEndTime;
	m_flEndTime = time;
	// -1 removes the end time. It has to return before the check below, which would raise it to
	// the start time and make it a real end.
	if (time == -1.0f)
		return;
	if (time < m_flStartTime)
		m_flEndTime = m_flStartTime;
	// The tracks' last synthetic sample sits at the event's duration.
	if (changed)
		ResortFlexAnimationTracks();
}

float CChoreoEvent::CompletionAt(float time) const
{
	// Without an end time there is nothing to complete; an event without
	// duration is complete from its start on.
	if (!HasEndTime())
		return 0.0f;
	const float duration = Duration();
	// Written as a negated test so that a NaN duration also ends here and is not divided by.
	if (!(duration > 0.0f))
		return time < m_flStartTime ? 0.0f : 1.0f;
	// An event from 2 to 6 is 0.25 complete at time 3; times before the start give 0 and times
	// after the end give 1.
	return std::clamp((time - m_flStartTime) / duration, 0.0f, 1.0f);
}

void CChoreoEvent::OffsetStartTime(float delta)
{
	NotePlaybackEdit();
	m_flStartTime += delta;
	if (HasEndTime() && m_flStartTime > m_flEndTime)
		m_flEndTime = m_flStartTime;
}

void CChoreoEvent::OffsetEndTime(float delta)
{
	// Goes through SetEndTime, so the new end is held at or after the start and the tracks are
	// sorted again.
	if (HasEndTime())
		SetEndTime(m_flEndTime + delta);
}

void CChoreoEvent::OffsetTime(float delta)
{
	NotePlaybackEdit();
	// A missing end must stay -1; adding the delta would turn the mark into a real time. Moving
	// both ends keeps the duration, so the tracks need no new sort.
	if (HasEndTime())
		m_flEndTime += delta;
	m_flStartTime += delta;
}

float CChoreoEvent::SnapTime(float time) const
{
	return m_pScene ? m_pScene->SnapTime(time) : time;
}

void CChoreoEvent::SnapTimes()
{
	NotePlaybackEdit();
	// An event of free length has both ends snapped separately, so its duration may change.
	if (HasEndTime() && !IsFixedLength())
		m_flEndTime = SnapTime(m_flEndTime);
	const float newStart = SnapTime(m_flStartTime);
	// A fixed-length event keeps its duration: if the scene snaps a start of 1.03 to 1.0, an end
	// of 2.5 moves to 2.47. The shift needs the old start, so the new one is stored last.
	if (IsFixedLength() && HasEndTime())
		m_flEndTime += newStart - m_flStartTime;
	m_flStartTime = newStart;
}

// ---------------------------------------------------------------------------
// Captions and description

bool CChoreoEvent::PlaybackCaptionToken(char *buffer, int size) const
{
	// Emptied first, so the buffer holds a terminated string when the result is false.
	CopyBounded(buffer, size, "");
	// Disabled captions and slaves inside a combined file have no caption of their own; in the
	// combined case the master's stands for the group.
	const bool own = m_ccType == CC_MASTER || (m_ccType == CC_SLAVE && !m_bUsingCombinedSoundFile);
	if (!own)
		return false;
	// An event without a caption token uses its first parameters text instead.
	CopyBounded(buffer, size, m_CCToken.empty() ? m_Parameters.c_str() : m_CCToken.c_str());
	return true;
}

// Builds the path from the scene's directory and the cleaned token. Scene file
// "scenes/town/intro.vcd" with token "town.hello" gives "sound/combined/town/town_hello.wav", or
// "town_hello_$gender.wav" at the end when gender is asked for.
bool CChoreoEvent::CombinedSoundFileName(char *buffer, int size, bool withGender) const
{
	if (m_fType != SPEAK || m_ccType != CC_MASTER || m_nNumSlaves == 0 || !m_pScene)
		return false;

	// The token with every character but letters, digits and '_' made '_'.
	char token[65];
	int length = 0;
	for (const char c : m_CCToken)
	{
		// Longer tokens are cut at 64 characters, leaving the last byte of the array for the
		// terminator.
		if (length >= 64)
			break;
		const bool keep = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
		token[length++] = keep ? c : '_';
	}
	token[length] = '\0';
	if (!length)
		return false;

	// The scene file's directory, with '/' separators, from after "scenes".
	char directory[512];
	directory[0] = '\0';
	const char *fileName = m_pScene->Filename();
	int cut = -1;
	// Starts at the last character but one, so a separator at the very end is not taken as the
	// cut. Names shorter than two characters skip the loop.
	for (int i = static_cast<int>(strlen(fileName)) - 2; i >= 0; --i)
	{
		if (fileName[i] == '/' || fileName[i] == '\\')
		{
			cut = i;
			break;
		}
	}
	if (cut > 0)
	{
		// The size includes the terminator, so cut + 1 copies just the characters before the
		// separator.
		V_CopyString(directory, fileName, std::min(cut + 1, static_cast<int>(sizeof(directory))));
		V_SetPathSeparators(directory, '/');
		if (const char *scenes = strstr(directory, "scenes"))
		{
			const char *rest = scenes + strlen("scenes");
			if (*rest == '/')
				++rest;
			// Source and target overlap in the same array, hence memmove; the extra byte carries
			// the terminator.
			memmove(directory, rest, strlen(rest) + 1);
		}
	}
	const int directoryLength = static_cast<int>(strlen(directory));
	// A scene directly in "scenes" leaves an empty directory, which must not add a second slash to
	// the path. The upper limit keeps room for the slash and the terminator.
	if (directoryLength > 0 && directoryLength < 510)
		V_AppendString(directory, "/", sizeof(directory));

	// Without a buffer the result is still true, so a caller can simply ask whether the event has
	// a combined file.
	if (buffer && size > 0)
	{
		if (withGender)
			V_FormatToBuffer(buffer, size, "sound/combined/%s%s_$gender.wav", directory, token);
		else
			V_FormatToBuffer(buffer, size, "sound/combined/%s%s.wav", directory, token);
	}
	return true;
}

// The text lives in one buffer shared by all events: the next call, on any event, overwrites it,
// so a caller that keeps it must copy it.
const char *CChoreoEvent::Description() const
{
	if (!m_pActor)
	{
		V_FormatToBuffer(s_szDescription, sizeof(s_szDescription), "global %s", Name());
		return s_szDescription;
	}
	V_FormatToBuffer(s_szDescription, sizeof(s_szDescription), "%s : %s : %s -- %s \"%s\"", m_pActor->Name(),
		m_pChannel ? m_pChannel->Name() : "", Name(), EventTypeName(m_fType), Parameters());
	if (m_fType == EXPRESSION)
	{
		char second[256];
		V_FormatToBuffer(second, sizeof(second), " \"%s\"", Parameters2());
		V_AppendString(s_szDescription, second, sizeof(s_szDescription));
	}
	return s_szDescription;
}

// ---------------------------------------------------------------------------
// Processing

void CChoreoEvent::StartProcessing(IChoreoEventCallback *callback, CChoreoScene *scene, float time)
{
	NotePlaybackEdit();
	// Set before the callback, so OnEventStart already sees the event as processing.
	// StopProcessing clears the flag after OnEventEnd for the same view at the other end.
	m_bProcessing = true;
	if (callback)
		callback->OnEventStart(time, scene, this);
}

void CChoreoEvent::ContinueProcessing(IChoreoEventCallback *callback, CChoreoScene *scene, float time)
{
	if (callback)
		callback->OnEventProcess(time, scene, this);
}

void CChoreoEvent::StopProcessing(IChoreoEventCallback *callback, CChoreoScene *scene, float time)
{
	NotePlaybackEdit();
	if (callback)
		callback->OnEventEnd(time, scene, this);
	m_bProcessing = false;
}

bool CChoreoEvent::CheckProcessing(IChoreoEventCallback *callback, CChoreoScene *scene, float time)
{
	// With no callback to ask, the event counts as finished, so nothing waits on it.
	return callback ? callback->IsEventFinished(time, scene, this) : true;
}

void CChoreoEvent::ResetProcessing()
{
	NotePlaybackEdit();
	m_bProcessing = false;
	// Gives a loop event its full count again; without this a replayed scene would go on with what
	// the last run left.
	if (m_fType == LOOP)
		m_nRemainingLoops = m_nLoopCount;
}

int CChoreoEvent::AddDependentEvent(CChoreoEvent *event)
{
	// An event is listed once; adding it again returns its existing index.
	const int existing = m_DependentEvents.Find(event);
	if (existing >= 0)
		return existing;
	return m_DependentEvents.AddToTail(event);
}

void CChoreoEvent::CopyDependentEvents(CUtlVector<CChoreoEvent *> &list) const
{
	// Appends to what the list already holds, so one list can gather the dependents of several
	// events.
	for (CChoreoEvent *event : m_DependentEvents)
		list.AddToTail(event);
}

// ---------------------------------------------------------------------------
// Intensity ramp

CRampSample CChoreoEvent::CurveSampleAt(int index, bool &synthetic)
{
	// Indices outside the ramp stand for its edges: below 0 the left one at time 0, from the count
	// up the right one at the event's duration. Even an empty ramp thus yields two points to
	// evaluate between.
	if (index >= 0 && index < m_Ramp.Count())
	{
		synthetic = false;
		return m_Ramp[index];
	}
	synthetic = true;
	return index < 0 ? RampEdgeSample(m_RampEdges[0], 0.0f) : RampEdgeSample(m_RampEdges[1], Duration());
}

float CChoreoEvent::IntensityAt(ICurveDataAccessor *curve, float time)
{
	// The scene's ramp is read at scene time, the event's own at time since its start. For an
	// event starting at 10, time 12.5 reads its ramp at 2.5; a value of 0.8 under a scene factor
	// of 0.5 gives 0.4.
	const float sceneFactor = m_pScene ? m_pScene->RampIntensityAt(time) : 1.0f;
	return EvaluateCurve(curve, time - m_flStartTime) * sceneFactor;
}

float CChoreoEvent::RampValueAt(ICurveDataAccessor *curve, float time)
{
	return EvaluateCurve(curve, time - m_flStartTime);
}

CRampSample *CChoreoEvent::RampSampleAt(int index)
{
	// Points into the vector's storage, so it holds only until samples are added or removed.
	return m_Ramp.IsValidIndex(index) ? &m_Ramp[index] : nullptr;
}

CRampSample *CChoreoEvent::AddRampSample(float time, float value, bool selected)
{
	CRampSample sample;
	sample.m_flTime = time;
	sample.m_flValue = value;
	sample.SetSelected(selected);
	// Goes to the tail whatever its time; ResortRamp puts the samples back in time order.
	const int index = m_Ramp.AddToTail(sample);
	return index >= 0 ? &m_Ramp[index] : nullptr;
}

void CChoreoEvent::DeleteRampSample(int index)
{
	if (m_Ramp.IsValidIndex(index))
		m_Ramp.Remove(index);
}

void CChoreoEvent::ResortRamp()
{
	SortRampSamples(m_Ramp);
	// The limit lies 0.01 past the duration, so rounding does not cost a sample placed right at
	// the end.
	TrimRampSamples(m_Ramp, Duration() + 0.01f);
}

void CChoreoEvent::SetRampEdge(bool left, int curveType, float zeroValue)
{
	// Edge 0 is the left one, edge 1 the right. The active flag is not touched here, and until it
	// is set RampEdgeCurveType and RampEdgeZeroValue go on answering 0.
	CRampEdgeInfo &edge = m_RampEdges[left ? 0 : 1];
	edge.m_nCurveType = static_cast<uint16>(curveType);
	edge.m_flZeroValue = zeroValue;
}

void CChoreoEvent::RampEdge(bool left, int &curveType, float &zeroValue) const
{
	// Gives the stored values even for an inactive edge, unlike the two readers below.
	const CRampEdgeInfo &edge = m_RampEdges[left ? 0 : 1];
	curveType = edge.m_nCurveType;
	zeroValue = edge.m_flZeroValue;
}

int CChoreoEvent::RampEdgeCurveType(bool left) const
{
	const CRampEdgeInfo &edge = m_RampEdges[left ? 0 : 1];
	return edge.m_bActive ? edge.m_nCurveType : 0;
}

float CChoreoEvent::RampEdgeZeroValue(bool left) const
{
	const CRampEdgeInfo &edge = m_RampEdges[left ? 0 : 1];
	return edge.m_bActive ? edge.m_flZeroValue : 0.0f;
}

// ---------------------------------------------------------------------------
// Flex animation tracks

CFlexAnimationTrack *CChoreoEvent::FlexAnimationTrackAt(int index) const
{
	return m_FlexAnimationTracks.IsValidIndex(index) ? m_FlexAnimationTracks[index] : nullptr;
}

CFlexAnimationTrack *CChoreoEvent::FindFlexAnimationTrack(const char *name) const
{
	for (CFlexAnimationTrack *track : m_FlexAnimationTracks)
	{
		if (!V_CompareNoCase(track->FlexControllerName(), name ? name : ""))
			return track;
	}
	return nullptr;
}

CFlexAnimationTrack *CChoreoEvent::AddFlexAnimationTrack(const char *name)
{
	// The event owns the new track and deletes it on removal or in its destructor; callers only
	// borrow the pointer.
	CFlexAnimationTrack *track = new CFlexAnimationTrack(this);
	track->SetFlexControllerName(name);
	m_FlexAnimationTracks.AddToTail(track);
	return track;
}

void CChoreoEvent::RemoveFlexAnimationTrack(int index)
{
	if (!m_FlexAnimationTracks.IsValidIndex(index))
		return;
	// Deleted while its slot still holds it; Remove only takes the pointer out of the list.
	delete m_FlexAnimationTracks[index];
	m_FlexAnimationTracks.Remove(index);
}

void CChoreoEvent::RemoveAllFlexAnimationTracks()
{
	m_FlexAnimationTracks.PurgeAndDeleteElements();
}

void CChoreoEvent::ResortFlexAnimationTracks()
{
	// Needed after a change of length, because the closing sample of each track follows the
	// event's duration; SetEndTime calls this for that reason.
	for (CFlexAnimationTrack *track : m_FlexAnimationTracks)
		track->Resort(CFlexAnimationTrack::SAMPLE_AMOUNT);
}
