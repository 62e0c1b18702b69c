// CChoreoScene: one choreographed scene in memory: its actors, their
// channels, the events on those channels, events of no actor (global
// events), a scene-wide intensity ramp, named scale settings, and the state
// of one playback. The scene owns all of its events, actors and channels.
//
// A scene is read from its text form (".vcd", choreoscene_text.cpp: the
// reader never fails, it reports through the token source and keeps what it
// read) or its binary form (choreoscene_binary.cpp: a wrong magic or version
// or a count that does not fit the bytes left answers false), and is played
// by an owner that calls Advance once per frame and learns through
// IChoreoEventCallback which events start, run and end. The scene never acts
// on actors itself.
//
// Texts given to the scene are bounded: the map and file names keep at most
// 127 characters, names read from files their stated limits.
#pragma once

#include <vector>

#include "game_shared/choreography/choreoramp.h"
#include "tier0/platform.h"
#include "tier1/utlvector.h"

class CChoreoActor;
class CChoreoChannel;
class CChoreoEvent;
class CEventRelativeTag;
class CUtlByteBuffer;
class IChoreoEventCallback;
class ISceneTokenProcessor;

// Magic and version of the binary scene record ("xvcd" in file order).
#define SCENE_BINARY_MAGIC 0x64637678
#define SCENE_BINARY_VERSION 1

class CChoreoScene final : public ICurveDataAccessor
{
public:
	static constexpr int MAX_NAME = 127;
	// Frames per second read from a file are kept within these.
	static constexpr int MIN_FPS = 10;
	static constexpr int MAX_FPS = 240;
	static constexpr int DEFAULT_FPS = 60;

	typedef void (*PrintFunc_t)(const char *text);

	explicit CChoreoScene(IChoreoEventCallback *callback);
	~CChoreoScene();
	CChoreoScene(const CChoreoScene &) = delete;
	CChoreoScene &operator=(const CChoreoScene &) = delete;

	// Makes this scene a copy of another (nothing when it is this scene).
	void CopyFrom(const CChoreoScene *other);
	// Adds the other scene's global events, actors, channels and events,
	// matching actors and channels by name (letter case ignored); prints the
	// counts and answers whether anything was added.
	bool MergeFrom(const CChoreoScene *other);

	// Curve of the scene ramp (always with an end: the scene's duration).
	bool HasCurveEnd() override { return true; }
	int CurveSampleCount() override { return RampSampleCount(); }
	CRampSample CurveSampleAt(int index, bool &synthetic) override { return RampSample(index, synthetic); }
	int DefaultCurveType() override { return CURVE_TYPE_DEFAULT; }

	// Settings.
	void SetEventCallback(IChoreoEventCallback *callback) { m_pEventCallback = callback; }
	IChoreoEventCallback *EventCallback() const { return m_pEventCallback; }
	void SetPrintFunction(PrintFunc_t function) { m_pfnPrint = function; }
	// Speech events start this much earlier (seconds).
	void SetSoundLatency(float seconds) { m_flSoundSystemLatency = seconds; }
	float CurrentTime() const { return m_flCurrentTime; }
	void SetCurrentTime(float time) { m_flCurrentTime = time; }
	// The same (the scene entity uses it for loop jumps).
	void JumpToTime(float time) { m_flCurrentTime = time; }
	void PlaybackWindow(float &start, float &end) const;
	void SetSubScene(bool subScene) { m_bSubScene = subScene; }
	bool IsSubScene() const { return m_bSubScene; }
	// Kept for the scene's users; the scene itself never reads it.
	void SetBackground(bool background) { m_bIsBackground = background; }
	bool IsBackground() const { return m_bIsBackground; }
	int Fps() const { return m_nSceneFPS; }
	void SetFps(int fps) { m_nSceneFPS = fps; }
	bool IsSnapEnabled() const { return m_bUseFrameSnap; }
	void SetSnapEnabled(bool snap) { m_bUseFrameSnap = snap; }
	const char *MapName() const { return m_szMapname; }
	void SetMapName(const char *name);
	const char *Filename() const { return m_szFileName; }
	void SetFilename(const char *name);

	// When on, reading a scene caches its duration (off at start; the scene
	// file cache turns it on).
	static void SetCacheDurations(bool cache) { s_bCacheDurations = cache; }
	static bool CacheDurations() { return s_bCacheDurations; }

	// Lists (none or -1 outside the list).
	int EventCount() const { return m_Events.Count(); }
	int ActorCount() const { return m_Actors.Count(); }
	int ChannelCount() const { return m_Channels.Count(); }
	CChoreoEvent *EventAt(int index) const;
	CChoreoActor *ActorAt(int index) const;
	CChoreoChannel *ChannelAt(int index) const;
	CChoreoActor *FindActor(const char *name) const;
	int FindActorIndex(const CChoreoActor *actor) const;
	// Valid indices only.
	void SwapActors(int i, int j);

	// New content, appended to the scene's lists and owned by it; the caller
	// links channels into actors and events into channels.
	CChoreoEvent *NewEvent();
	CChoreoActor *NewActor();
	CChoreoChannel *NewChannel();
	// Remove every occurrence from the scene's lists and destroy the object
	// (actors and channels do not destroy their members). A destroyed event
	// also leaves the playback lists (sections, waiting, resume-condition and
	// held-back events).
	void DestroyEvent(CChoreoEvent *event);
	void DeleteEvent(CChoreoEvent *event);
	void DeleteChannel(CChoreoChannel *channel);
	void DeleteActor(CChoreoActor *actor);
	// Takes the actor out of the list without destroying it.
	void RemoveActor(CChoreoActor *actor);
	void DeleteChannelAndEvents(CChoreoChannel *channel);
	void DeleteActorAndContents(CChoreoActor *actor);
	// Deletes every channel event and global event whose type is not listed.
	void KeepOnlyEventTypes(const int *types, int count);
	void MarkAllForSave(bool mark);

	// Playback.
	void ResetPlayback(bool forward = true, float windowStart = 0.0f, float windowEnd = 0.0f);
	// Plays from the current time to the new one through the callback.
	void Advance(float newTime);
	bool IsFinished() const;
	bool AreWaitingEventsFinished();
	// Starts the speech events the last started section held back.
	void ResumeAfterSection();
	bool HasSpeechAhead() const;
	bool IsFlexAnimationActive() const;
	// The cached duration, else the latest end (start without end) of all
	// events, at least 0.
	float Duration() const;
	// The earliest start (speech less the latency), at most 0.
	float EarliestTime() const;
	// The latest end (speech plus the latency), at least 0.
	float LatestTime() const;
	// The time snapped to the scene's frames when snapping is on.
	float SnapTime(float time) const;
	// Events started or running in the last advance.
	int ActiveEventCount() const { return m_nActiveEvents; }
	// Events the scene waits for (started with the resume-condition flag).
	int WaitingEventCount() const { return m_PauseEvents.Count(); }

	// Event types of channel events (global events do not count).
	void ComputeEventTypes();
	bool HasEventsOfType(int type) const;

	// Scene ramp.
	int RampSampleCount() const { return m_SceneRamp.Count(); }
	CRampSample RampSample(int index, bool &synthetic) const;
	CRampSample *RampSampleAt(int index);
	// Appended; the caller re-sorts.
	CRampSample *AddRampSample(float time, float value, bool selected);
	void DeleteRampSample(int index);
	void ClearRamp() { m_SceneRamp.RemoveAll(); }
	void SortRamp();
	void TrimRamp();
	void SetRampEdgeActive(bool left, bool active) { m_SceneRampEdges[left ? 0 : 1].m_bActive = active ? 1 : 0; }
	bool IsRampEdgeActive(bool left) const { return m_SceneRampEdges[left ? 0 : 1].m_bActive != 0; }
	void SetRampEdge(bool left, int curveType, float value);
	void RampEdge(bool left, int &curveType, float &value) const;
	int RampEdgeCurveType(bool left) const;
	float RampEdgeValue(bool left) const;
	// 0 the left edge, 1 the right (the readers fill it).
	CRampEdgeInfo *RampEdgeRecord(int index) { return &m_SceneRampEdges[index ? 1 : 0]; }
	float RampIntensityAt(float time);

	// Scale settings: an unknown name is added with 100.
	int ScaleSetting(const char *name);
	void SetScaleSetting(const char *name, int value);
	int ScaleSettingCount() const { return m_ScaleSettings.Count(); }

	// Messages: formatted into 2048 bytes, to the print function or the
	// console.
	void SceneMsg(const char *format, ...) __attribute__((format(printf, 2, 3)));
	// Two spaces per level, then the line: to the print function (without
	// one, to standard output) and always to the console.
	void PrintIndented(int level, const char *format, ...) __attribute__((format(printf, 3, 4)));
	// The console dump: global events, then actors.
	void Print();

	// Text form (choreoscene_text.cpp).
	bool ParseText(const char *fileName, ISceneTokenProcessor *tokenizer);
	void ImportEvents(ISceneTokenProcessor *tokenizer, CChoreoActor *actor, CChoreoChannel *channel);
	bool WriteTextFile(const char *path);
	bool WriteMarkedText(const char *path);
	void ExportEvents(const char *path, const CUtlVector<CChoreoEvent *> &events);

	// Binary form (choreoscene_binary.cpp).
	void WriteBinary(CUtlByteBuffer &buffer, uint32 stamp) const;
	bool ReadBinary(CUtlByteBuffer &buffer, const char *fileName);
	bool WriteBinaryFile(const char *path, const char *pathID, uint32 stamp) const;
	void WriteSceneRampBinary(CUtlByteBuffer &buffer) const;
	bool ReadSceneRampBinary(CUtlByteBuffer &buffer);

	// Load-time steps (the text reader runs all three, the binary reader the
	// last, the import the first).
	void ReconcileRelativeTags();
	void ReconcileGestureTimes();
	void ReconcileCloseCaptions();
	// The relative tag of that name (letter case ignored) of the first speech
	// event whose sound contains the wav name.
	CEventRelativeTag *FindRelativeTag(const char *wavName, const char *tagName);
	CChoreoEvent *FindEventUsingRelativeTag(const char *wavName, const char *tagName);

private:
	struct ScaleSetting_t
	{
		char *name;
		int value;
	};
	enum EventAction_t
	{
		ACTION_NONE = 0,
		ACTION_START,
		ACTION_START_AND_WAIT,
		ACTION_PROCESS,
		ACTION_END,
	};

	void Clear();
	void ResetToDefaults(IChoreoEventCallback *callback);
	void ForgetEvent(CChoreoEvent *event);
	void ClassifyEvent(CChoreoEvent *event, float oldTime, float newTime, bool forward, int &action,
		int &running);

	// What playback reads of each event at every step, one entry per event
	// of m_Events in its order (events are records of their own, the fields
	// far apart): the scan of a step then walks a compact array. Built again
	// whenever any event's count of playback edits has moved.
	struct PlaybackEntry_t
	{
		float m_flStart;
		float m_flEnd;     // the start when the event has no end time
		uint8 m_nType;
		uint8 m_nFlags;    // PLAYBACK_*
	};
	enum
	{
		PLAYBACK_HAS_END = 0x1,
		PLAYBACK_RESUME_CONDITION = 0x2,
		PLAYBACK_PROCESSING = 0x4,
		PLAYBACK_NO_EVENT = 0x8, // a null entry of the list
	};
	static PlaybackEntry_t PlaybackEntryOf(const CChoreoEvent *event);
	void UpdatePlaybackIndex();
	void ClassifyEntry(const PlaybackEntry_t &entry, CChoreoEvent *const *slot, float oldTime, float newTime,
		bool forward, int &action, int &running);
	int FindScaleSetting(const char *name) const;

	// Text reading pieces (choreoscene_text.cpp).
	void ParseActorBlock();
	void ParseChannelBlock(CChoreoActor *actor);
	void ParseEventBlock(CChoreoActor *actor, CChoreoChannel *channel);
	void ParseFps();
	void FinishLoad();

	CUtlVector<CChoreoEvent *> m_Events;
	CUtlVector<CChoreoActor *> m_Actors;
	CUtlVector<CChoreoChannel *> m_Channels;
	CUtlVector<CChoreoEvent *> m_ResumeConditions;
	CUtlVector<CChoreoEvent *> m_PauseEvents; // the waiting list
	CUtlVector<CChoreoEvent *> m_SectionEvents;
	float m_flCurrentTime;
	float m_flStartLoopTime; // window start
	float m_flStartTime;     // window end
	float m_flEarliestTime;
	float m_flLatestTime;
	int m_nActiveEvents;
	float m_flSoundSystemLatency;
	float m_flLastActiveTime;
	PrintFunc_t m_pfnPrint;
	IChoreoEventCallback *m_pEventCallback;
	ISceneTokenProcessor *m_pTokenizer;
	char m_szMapname[MAX_NAME + 1];
	bool m_bSubScene;
	bool m_bUseFrameSnap;
	int m_nSceneFPS;
	CUtlVector<CRampSample> m_SceneRamp;
	CRampEdgeInfo m_SceneRampEdges[2]; // left, right
	CUtlVector<ScaleSetting_t> m_ScaleSettings;
	char m_szFileName[MAX_NAME + 1];
	uint32 m_nEventTypes;
	bool m_bIsBackground : 1;
	int m_nLastPauseEvent; // the resume section
	float m_flPrecomputedDuration;

	std::vector<PlaybackEntry_t> m_PlaybackIndex;
	uint32 m_nPlaybackIndexEdits = 0; // the count of edits it was built at
	bool m_bPlaybackIndexBuilt = false;

	static bool s_bCacheDurations;
};

// Constructs a scene with the callback, reads the text from the token source
// and sets the print function; the scene is returned even when the text had
// errors.
CChoreoScene *LoadChoreoSceneText(const char *fileName, IChoreoEventCallback *callback,
	ISceneTokenProcessor *tokenizer, CChoreoScene::PrintFunc_t printFunction);

// Whether the buffer starts with a binary scene header, with its stamp; the
// read position is left where it was.
bool PeekBinarySceneHeader(CUtlByteBuffer &buffer, uint32 &stamp);
