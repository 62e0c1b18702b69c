// CChoreoEvent: one timed action of a choreographed scene (an expression, a
// gesture, a line of speech, a look or a move, a sequence, a flex animation,
// a nested scene, a loop jump, a pause point, ...). Its scene owns it; an
// event on a channel also points to that channel and its actor, a global
// event to neither.
//
// An event holds its type, name and two text parameters, its start and end
// time in the scene (seconds; an end of exactly -1.0 means none: an
// instantaneous event), an intensity ramp, flex animation tracks, tags,
// close-caption settings and the flags that steer playback. It decides
// nothing during playback: the scene starts, processes and ends it through
// the processing operations below, which tell the scene's owner through
// IChoreoEventCallback.
//
// Setters do not validate, except that a loop count below 0 is stored as -1
// and an end time other than -1.0 is never stored below the start. Names not
// in the type tables give type 0 ("unspecified") and caption type 0
// ("cc_master"). Every copy into a caller's buffer is bounded by its size and
// terminated.
#pragma once

#include <atomic>
#include <string>

#include "game_shared/choreography/choreoramp.h"
#include "game_shared/choreography/eventtags.h"
#include "tier1/utlvector.h"

class CChoreoActor;
class CChoreoChannel;
class CChoreoScene;
class CFlexAnimationTrack;
class CUtlByteBuffer;
class IChoreoEventCallback;

class CChoreoEvent final : public ICurveDataAccessor
{
public:
	// Event types; the value is the position in g_NameMap.
	enum EVENTTYPE
	{
		UNSPECIFIED = 0,
		SECTION,         // a pause point: holds back the speech the scene defers to it
		EXPRESSION,
		LOOKAT,
		MOVETO,
		SPEAK,           // fixed length; the first parameter is the sound
		GESTURE,         // the first parameter names the gesture's sequence
		SEQUENCE,
		FACE,
		FIRETRIGGER,
		FLEXANIMATION,   // carries flex animation tracks
		SUBSCENE,        // fixed length; owns its subscene
		LOOP,            // the first parameter: the scene time to jump back to
		INTERRUPT,
		STOPPOINT,
		PERMITRESPONSES,
		GENERIC,
		NUM_TYPES,
	};

	// Caption types of speech events; the value is the position in g_CCNameMap.
	enum CLOSECAPTION
	{
		CC_MASTER = 0, // plays its own caption, leads the events sharing its token
		CC_SLAVE,      // a later speech event of such a group
		CC_DISABLED,   // no caption
		NUM_CC_TYPES,
	};

	explicit CChoreoEvent(CChoreoScene *scene);
	CChoreoEvent(CChoreoScene *scene, int type, const char *name);
	CChoreoEvent(CChoreoScene *scene, int type, const char *name, const char *parameters);
	~CChoreoEvent();
	CChoreoEvent(const CChoreoEvent &) = delete;
	CChoreoEvent &operator=(const CChoreoEvent &) = delete;

	// Makes this event a copy of another (usually a new event of another
	// scene): actor and channel none; tags and tracks re-created with this
	// event as owner; ramp samples copied without their curve types; the
	// sync-to-following-gesture and marked-for-save flags, the dependent
	// events and the subscene are not copied.
	void CopyFrom(const CChoreoEvent *other);

	// Curve of the intensity ramp.
	bool HasCurveEnd() override { return HasEndTime(); }
	int CurveSampleCount() override { return NumRampSamples(); }
	CRampSample CurveSampleAt(int index, bool &synthetic) override;
	int DefaultCurveType() override { return CURVE_TYPE_DEFAULT; }

	// Type: setting it also sets the fixed-length flag, on for speech and
	// subscenes, off for every other type.
	int EventType() const { return m_fType; }
	void SetEventType(int type);
	const char *Name() const { return m_Name.c_str(); }
	void SetName(const char *name) { m_Name = name ? name : ""; }
	const char *Parameters() const { return m_Parameters.c_str(); }
	void SetParameters(const char *text) { m_Parameters = text ? text : ""; }
	const char *Parameters2() const { return m_Parameters2.c_str(); }
	// Drops one trailing space.
	void SetParameters2(const char *text);
	// The second parameter before its first space (all of it without one).
	void Parameters2FirstWord(char *buffer, int size) const;
	// What follows the first space of the second parameter (empty without one).
	void Parameters2Rest(char *buffer, int size) const;

	// Times (seconds in the scene; comparisons with -1.0 are exact).
	float StartTime() const { return m_flStartTime; }
	// Also moves a real end time that lies before the new start up to it.
	void SetStartTime(float time);
	float EndTime() const { return m_flEndTime; }
	// -1.0 clears the end; any other end is raised to the start. A changed
	// end re-sorts and trims the flex animation tracks.
	void SetEndTime(float time);
	bool HasEndTime() const { return m_flEndTime != -1.0f; }
	// End - start, 0 without an end time.
	float Duration() const { return HasEndTime() ? m_flEndTime - m_flStartTime : 0.0f; }
	// (time - start) / duration clamped to 0..1; 0 for an event without an
	// end time or without duration.
	float CompletionAt(float time) const;
	void OffsetStartTime(float delta);
	void OffsetEndTime(float delta);
	// Moves start and (when there is one) end; the tracks are not touched.
	void OffsetTime(float delta);
	// The scene's snapped time (the time itself without a scene).
	float SnapTime(float time) const;
	// Snaps start and end to the scene's frames; a fixed-length event keeps
	// its duration.
	void SnapTimes();

	CChoreoActor *Actor() const { return m_pActor; }
	void SetActor(CChoreoActor *actor) { m_pActor = actor; }
	CChoreoChannel *Channel() const { return m_pChannel; }
	void SetChannel(CChoreoChannel *channel) { m_pChannel = channel; }
	CChoreoScene *Scene() const { return m_pScene; }
	void SetScene(CChoreoScene *scene) { m_pScene = scene; }
	CChoreoScene *SubScene() const { return m_pSubScene; }
	// Takes ownership; a previous subscene is not destroyed.
	void SetSubScene(CChoreoScene *scene) { m_pSubScene = scene; }

	bool IsFixedLength() const { return m_bFixedLength; }
	void SetFixedLength(bool fixed) { m_bFixedLength = fixed; }
	bool HasResumeCondition() const { return m_bResumeCondition; }
	void SetResumeCondition(bool resume)
	{
		m_bResumeCondition = resume;
		NotePlaybackEdit();
	}
	bool LockBodyFacing() const { return m_bLockBodyFacing; }
	void SetLockBodyFacing(bool lock) { m_bLockBodyFacing = lock; }
	bool ForceShortMovement() const { return m_bForceShortMovement; }
	void SetForceShortMovement(bool force) { m_bForceShortMovement = force; }
	bool SyncToFollowingGesture() const { return m_bSyncToFollowingGesture; }
	void SetSyncToFollowingGesture(bool sync) { m_bSyncToFollowingGesture = sync; }
	bool FlexControllersResolved() const { return m_bFlexControllersResolved; }
	void SetFlexControllersResolved(bool resolved) { m_bFlexControllersResolved = resolved; }
	bool IsMarkedForSave() const { return m_bMarkedForSave; }
	void SetMarkedForSave(bool mark) { m_bMarkedForSave = mark; }
	bool IsProcessing() const { return m_bProcessing; }
	// A count of the edits, to any event of this library, of what a scene's
	// playback reads of each event at every step (its type, start and end
	// times, resume condition and processing state), events made and
	// destroyed included: a scene keeps those per event in a compact index
	// and builds it again when the count has moved. Every call of
	// StartProcessing, StopProcessing and ResetProcessing counts one.
	static uint32 PlaybackEdits() { return s_nPlaybackEdits.load(std::memory_order_relaxed); }

	float DistanceToTarget() const { return m_flDistanceToTarget; }
	void SetDistanceToTarget(float distance) { m_flDistanceToTarget = distance; }
	int Pitch() const { return m_nPitch; }
	void SetPitch(int pitch) { m_nPitch = pitch; }
	int Yaw() const { return m_nYaw; }
	void SetYaw(int yaw) { m_nYaw = yaw; }

	// The stored duration of a gesture's sequence and true, or Duration()
	// and false when none was given (0).
	bool GestureSequenceDuration(float &seconds) const;
	void SetGestureSequenceDuration(float seconds) { m_flGestureSequenceDuration = seconds; }

	// Loop events: -1 is without limit (any value below 0 is stored so).
	int LoopCount() const { return m_nLoopCount; }
	void SetLoopCount(int count) { m_nLoopCount = count < 0 ? -1 : count; }
	int RemainingLoops() const { return m_nRemainingLoops; }
	void SetRemainingLoops(int loops) { m_nRemainingLoops = loops; }

	// An event tied to a relative tag of a speech event (the tag's name and
	// the sound that carries it); a missing name empties that text.
	bool IsUsingRelativeTag() const { return m_bUsesTag; }
	const char *RelativeTagName() const { return m_TagName.c_str(); }
	const char *RelativeTagWavName() const { return m_TagWavName.c_str(); }
	void SetUsingRelativeTag(bool use, const char *tagName = nullptr, const char *wavName = nullptr);

	// Captions (speech events).
	int CaptionType() const { return m_ccType; }
	void SetCaptionType(int type) { m_ccType = static_cast<uint8>(type); }
	const char *CaptionToken() const { return m_CCToken.c_str(); }
	void SetCaptionToken(const char *token) { m_CCToken = token ? token : ""; }
	bool IsUsingCombinedFile() const { return m_bUsingCombinedSoundFile; }
	void SetUsingCombinedFile(bool use) { m_bUsingCombinedSoundFile = use; }
	bool CombinedUsesGender() const { return m_bCombinedUsesGender; }
	void SetCombinedUsesGender(bool uses) { m_bCombinedUsesGender = uses; }
	bool NoCaptionAttenuation() const { return m_bSuppressCaptionAttenuation; }
	void SetNoCaptionAttenuation(bool no) { m_bSuppressCaptionAttenuation = no; }
	int SlaveCount() const { return m_nNumSlaves; }
	void SetSlaveCount(int count) { m_nNumSlaves = count; }
	float LastSlaveEndTime() const { return m_flLastSlaveEndTime; }
	void SetLastSlaveEndTime(float time) { m_flLastSlaveEndTime = time; }
	// The caption this event shows itself (its token, else its sound) and
	// true; false with an empty buffer when it shows none of its own.
	bool PlaybackCaptionToken(char *buffer, int size) const;
	// A caption master's combined sound:
	// "sound/combined/<scene directory>/<token>[_$gender].wav".
	bool CombinedSoundFileName(char *buffer, int size, bool withGender) const;

	// "global <name>", or "<actor> : <channel> : <name> -- <type> "<param>""
	// (and " "<param2>"" for expressions), in one buffer shared by all events
	// that the next call overwrites.
	const char *Description() const;

	// Processing (called by the scene; the callback may be none).
	void StartProcessing(IChoreoEventCallback *callback, CChoreoScene *scene, float time);
	void ContinueProcessing(IChoreoEventCallback *callback, CChoreoScene *scene, float time);
	void StopProcessing(IChoreoEventCallback *callback, CChoreoScene *scene, float time);
	// Whether the callback finds the event finished; true without one.
	bool CheckProcessing(IChoreoEventCallback *callback, CChoreoScene *scene, float time);
	// Not processing; a loop event gets its loop count back as remaining loops.
	void ResetProcessing();

	// Events a section holds back until the scene resumes after it (not owned).
	int AddDependentEvent(CChoreoEvent *event);
	void CopyDependentEvents(CUtlVector<CChoreoEvent *> &list) const;
	void ClearDependentEvents() { m_DependentEvents.RemoveAll(); }
	// Takes an event out of the held-back events (it is being destroyed).
	void RemoveDependentEvent(CChoreoEvent *event) { m_DependentEvents.FindAndRemove(event); }
	int NumDependentEvents() const { return m_DependentEvents.Count(); }

	// Intensity ramp.
	// The ramp at scene time (measured from the start) times the scene ramp.
	// Every caller passes the event itself as the curve.
	float IntensityAt(ICurveDataAccessor *curve, float time);
	// The ramp alone at scene time.
	float RampValueAt(ICurveDataAccessor *curve, float time);
	int NumRampSamples() const { return m_Ramp.Count(); }
	// None outside 0..count - 1.
	CRampSample *RampSampleAt(int index);
	// Appended with curve type 0; the caller re-sorts.
	CRampSample *AddRampSample(float time, float value, bool selected);
	void DeleteRampSample(int index);
	void ClearRamp() { m_Ramp.RemoveAll(); }
	// Sorts by time, then drops samples before 0 or past the duration + 0.01.
	void ResortRamp();
	void SetRampEdgeActive(bool left, bool active) { m_RampEdges[left ? 0 : 1].m_bActive = active ? 1 : 0; }
	bool IsRampEdgeActive(bool left) const { return m_RampEdges[left ? 0 : 1].m_bActive != 0; }
	void SetRampEdge(bool left, int curveType, float zeroValue);
	void RampEdge(bool left, int &curveType, float &zeroValue) const;
	// The stored value when the edge is active, else 0.
	int RampEdgeCurveType(bool left) const;
	float RampEdgeZeroValue(bool left) const;
	// 0 the left edge, 1 the right (the readers fill it).
	CRampEdgeInfo *RampEdgeRecord(int index) { return &m_RampEdges[index ? 1 : 0]; }

	// Flex animation tracks (owned).
	int NumFlexAnimationTracks() const { return m_FlexAnimationTracks.Count(); }
	CFlexAnimationTrack *FlexAnimationTrackAt(int index) const;
	// First track named so (letter case ignored), or none.
	CFlexAnimationTrack *FindFlexAnimationTrack(const char *name) const;
	CFlexAnimationTrack *AddFlexAnimationTrack(const char *name);
	void RemoveFlexAnimationTrack(int index);
	void RemoveAllFlexAnimationTracks();
	// Sorts every amount curve and trims both curves of every track.
	void ResortFlexAnimationTracks();

	// Relative tags, in the order given.
	void AddRelativeTag(const char *name, float fraction);
	int NumRelativeTags() const { return m_RelativeTags.Count(); }
	CEventRelativeTag *RelativeTagAt(int index) { return &m_RelativeTags[index]; }
	CEventRelativeTag *FindRelativeTag(const char *name);
	void RemoveRelativeTag(const char *name);
	void ClearRelativeTags() { m_RelativeTags.RemoveAll(); }

	// Timing tags, kept sorted by fraction.
	void AddTimingTag(const char *name, float fraction, bool locked);
	int NumTimingTags() const { return m_TimingTags.Count(); }
	CFlexTimingTag *TimingTagAt(int index) { return &m_TimingTags[index]; }
	CFlexTimingTag *FindTimingTag(const char *name);
	void RemoveTimingTag(const char *name);
	void ClearTimingTags() { m_TimingTags.RemoveAll(); }

	// Absolute tags of a list (AbsTagType), each list kept sorted by fraction.
	// A type outside the two lists adds, finds and counts nothing.
	void AddAbsoluteTag(int type, const char *name, float fraction);
	int NumAbsoluteTags(int type) const;
	CEventAbsoluteTag *AbsoluteTagAt(int type, int index) { return &m_AbsoluteTags[type][index]; }
	CEventAbsoluteTag *FindAbsoluteTag(int type, const char *name);
	void RemoveAbsoluteTag(int type, const char *name);
	void ClearAbsoluteTags(int type);

	// Gestures: the fraction of the sequence to show for a fraction of the
	// playback, and the reverse; unchanged for other events or when the two
	// lists differ in length or are empty.
	float ShiftedFractionFromPlayback(float fraction);
	float PlaybackFractionFromShifted(float fraction);
	// The tag's fraction; 0 below the list, 1 past it.
	float AbsoluteTagFractionBounded(int type, int index) const;
	// Keeps the playback tags at their scene times while a gesture's times
	// change to the new ones (the caller then sets the times).
	void RescalePlaybackTags(float newStart, float newEnd);
	// Keeps the playback tags at or below 1 and, walking backwards, a small
	// gap apart; whether any moved.
	bool PreventPlaybackTagOverlap();
	CEventAbsoluteTag *FindSyncInTag(int type);
	CEventAbsoluteTag *FindSyncOutTag(int type);
	// Reorders the playback list to follow the shifted list by name; false
	// when any name differed.
	bool VerifyTagOrder();

	// The binary event record (ramp and tracks through their own parts).
	// Reading appends to the ramp, tags and tracks; false when a count does
	// not fit the bytes left.
	void WriteBinary(CUtlByteBuffer &buffer) const;
	bool ReadBinary(CUtlByteBuffer &buffer, CChoreoScene *scene);
	void WriteRampBinary(CUtlByteBuffer &buffer) const;
	bool ReadRampBinary(CUtlByteBuffer &buffer);
	void WriteFlexAnimationsBinary(CUtlByteBuffer &buffer) const;
	bool ReadFlexAnimationsBinary(CUtlByteBuffer &buffer);

private:
	float MapFraction(int fromType, int toType, float fraction);
	static void NotePlaybackEdit() { s_nPlaybackEdits.fetch_add(1, std::memory_order_relaxed); }

	static std::atomic<uint32> s_nPlaybackEdits;

	uint8 m_fType;
	uint8 m_ccType;
	std::string m_Name;
	std::string m_Parameters;
	std::string m_Parameters2;
	float m_flStartTime;
	float m_flEndTime;
	float m_flGestureSequenceDuration;
	int m_nLoopCount;
	int m_nRemainingLoops;
	CUtlVector<CRampSample> m_Ramp;
	CRampEdgeInfo m_RampEdges[2]; // left, right
	std::string m_TagName;
	std::string m_TagWavName;
	CChoreoActor *m_pActor;
	CChoreoChannel *m_pChannel;
	CUtlVector<CEventRelativeTag> m_RelativeTags;
	CUtlVector<CFlexTimingTag> m_TimingTags;
	CUtlVector<CEventAbsoluteTag> m_AbsoluteTags[NUM_ABS_TAG_TYPES];
	CUtlVector<CFlexAnimationTrack *> m_FlexAnimationTracks;
	CChoreoScene *m_pSubScene;
	CChoreoScene *m_pScene;
	int m_nPitch;
	int m_nYaw;
	float m_flDistanceToTarget;
	std::string m_CCToken;
	int m_nNumSlaves;
	float m_flLastSlaveEndTime;
	CUtlVector<CChoreoEvent *> m_DependentEvents;

	bool m_bFixedLength : 1;
	bool m_bResumeCondition : 1;
	bool m_bUsesTag : 1;
	bool m_bFlexControllersResolved : 1;
	bool m_bProcessing : 1;
	bool m_bLockBodyFacing : 1;
	bool m_bMarkedForSave : 1;
	bool m_bUsingCombinedSoundFile : 1;
	bool m_bCombinedUsesGender : 1;
	bool m_bSuppressCaptionAttenuation : 1;
	bool m_bForceShortMovement : 1;
	bool m_bSyncToFollowingGesture : 1;
};

// The type of a name (letter case ignored), 0 for names not in the table.
int EventTypeFromName(const char *name);
// The name of a type; "unspecified" outside 0..16.
const char *EventTypeName(int type);
int CaptionTypeFromName(const char *name);
// "cc_master" outside 0..2.
const char *CaptionTypeName(int type);

// The name tables: the value of each entry equals its position.
struct ChoreoNameMap_t
{
	int value;
	const char *name;
};
extern const ChoreoNameMap_t g_NameMap[CChoreoEvent::NUM_TYPES];
extern const ChoreoNameMap_t g_CCNameMap[CChoreoEvent::NUM_CC_TYPES];

// Checks a name table position by position: an entry without a name or whose
// value is not its position ends the program through Error, with the table's
// messages (nullNameFormat takes the position, wrongValueFormat the position
// and the value). The two tables are checked when the library loads.
void CheckNameMap(const ChoreoNameMap_t *map, int count, const char *nullNameFormat, const char *wrongValueFormat);
void CheckEventTypeNames();
void CheckCaptionTypeNames();
