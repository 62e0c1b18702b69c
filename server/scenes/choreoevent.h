// The least of the choreography records the actors read while they play a
// scene: an event (type, name, two parameters, start and end time, a
// constant intensity, its actor and channel, flex animation tracks), the
// scene that owns it (its clock, channel count, file name, background flag),
// the actor with its channels and a flex animation track (controller names
// and indices per side, a constant value per side). Loading scene files,
// ramps, tags and playback are not built here; tests and the scene code
// fill the records directly.
#pragma once

#include <deque>
#include <string>
#include <vector>

class CChoreoActor;
class CChoreoChannel;
class CChoreoScene;

class CFlexAnimationTrack
{
public:
	explicit CFlexAnimationTrack(const char *controllerName = "") : m_Name(controllerName) {}

	const char *FlexControllerName() const { return m_Name.c_str(); }
	void SetFlexControllerName(const char *name) { m_Name = name; }
	// Side 0 (the right side of a combo track, else the only one) and 1.
	int FlexControllerIndex(int side) const { return side >= 0 && side < 2 ? m_nIndex[side] : -1; }
	void SetFlexControllerIndex(int index, int side)
	{
		if (side >= 0 && side < 2)
			m_nIndex[side] = index;
	}
	bool IsComboType() const { return m_bCombo; }
	void SetComboType(bool combo) { m_bCombo = combo; }
	bool IsTrackActive() const { return m_bActive; }
	void SetTrackActive(bool active) { m_bActive = active; }
	bool IsServerSide() const { return m_bServerSide; }
	void SetServerSide(bool serverSide) { m_bServerSide = serverSide; }
	// The track's value of a side at a scene time (constant here).
	float ValueAt(float time, int side) const { return side >= 0 && side < 2 ? m_flValue[side] : 0.0f; }
	void SetValue(float value, int side)
	{
		if (side >= 0 && side < 2)
			m_flValue[side] = value;
	}

private:
	std::string m_Name;
	int m_nIndex[2] = {-1, -1};
	float m_flValue[2] = {0.0f, 0.0f};
	bool m_bCombo = false;
	bool m_bActive = true;
	bool m_bServerSide = false;
};

// A named point of a gesture event, as a fraction of its duration.
class CEventAbsoluteTag
{
public:
	CEventAbsoluteTag(const char *name, float fraction) : m_Name(name), m_flFraction(fraction) {}
	const char *Name() const { return m_Name.c_str(); }
	float Fraction() const { return m_flFraction; }
	void SetFraction(float fraction) { m_flFraction = fraction; }
	bool IsLinear() const { return m_bLinear; }
	void SetLinear(bool linear) { m_bLinear = linear; }

private:
	std::string m_Name;
	float m_flFraction;
	bool m_bLinear = false;
};

// The two lists of absolute tags: where a tag falls during playback, and
// where it lies in the gesture's own sequence.
enum AbsTagType
{
	PLAYBACK = 0,
	SHIFTED = 1,
	NUM_ABS_TAG_TYPES = 2,
};

class CChoreoEvent
{
public:
	enum EVENTTYPE
	{
		UNSPECIFIED = 0,
		SECTION,
		EXPRESSION,
		LOOKAT,
		MOVETO,
		SPEAK,
		GESTURE,
		SEQUENCE,
		FACE,
		FIRETRIGGER,
		FLEXANIMATION,
		SUBSCENE,
		LOOP,
		INTERRUPT,
		STOPPOINT,
		PERMITRESPONSES,
		GENERIC,
	};

	explicit CChoreoEvent(CChoreoScene *scene = nullptr, int type = UNSPECIFIED, const char *name = "")
		: m_pScene(scene), m_nType(type), m_Name(name)
	{
	}

	int EventType() const { return m_nType; }
	void SetEventType(int type) { m_nType = type; }
	const char *Name() const { return m_Name.c_str(); }
	const char *Parameters() const { return m_Parameters.c_str(); }
	void SetParameters(const char *text) { m_Parameters = text; }
	const char *Parameters2() const { return m_Parameters2.c_str(); }
	void SetParameters2(const char *text) { m_Parameters2 = text; }
	float StartTime() const { return m_flStartTime; }
	void SetStartTime(float time) { m_flStartTime = time; }
	// -1 for an event without an end.
	float EndTime() const { return m_flEndTime; }
	void SetEndTime(float time) { m_flEndTime = time; }
	bool HasEndTime() const { return m_flEndTime != -1.0f; }
	float Duration() const { return HasEndTime() ? m_flEndTime - m_flStartTime : 0.0f; }
	float IntensityAt(float time) const { return m_flIntensity; }
	void SetIntensity(float intensity) { m_flIntensity = intensity; }
	// The playback fraction mapped to the source animation (no tags: itself).
	float SourceFractionOf(float fraction) const { return fraction; }
	float DistanceToTarget() const { return m_flDistanceToTarget; }
	void SetDistanceToTarget(float distance) { m_flDistanceToTarget = distance; }
	CChoreoActor *Actor() const { return m_pActor; }
	void SetActor(CChoreoActor *actor) { m_pActor = actor; }
	CChoreoChannel *Channel() const { return m_pChannel; }
	void SetChannel(CChoreoChannel *channel) { m_pChannel = channel; }
	CChoreoScene *Scene() const { return m_pScene; }
	void SetScene(CChoreoScene *scene) { m_pScene = scene; }

	int NumFlexAnimationTracks() const { return static_cast<int>(m_Tracks.size()); }
	CFlexAnimationTrack *FlexAnimationTrackAt(int i) { return &m_Tracks[static_cast<size_t>(i)]; }
	CFlexAnimationTrack *AddFlexAnimationTrack(const char *controllerName)
	{
		m_Tracks.emplace_back(controllerName);
		return &m_Tracks.back();
	}
	// Absolute tags (gesture events), each list sorted by fraction.
	void AddAbsoluteTag(int type, const char *name, float fraction);
	int NumAbsoluteTags(int type) const;
	CEventAbsoluteTag *AbsoluteTagAt(int type, int i);
	CEventAbsoluteTag *FindAbsoluteTag(int type, const char *name);
	// Reorders the playback list to follow the shifted list by name; false
	// when any name differed.
	bool VerifyTagOrder();

	bool FlexControllersResolved() const { return m_bControllersResolved; }
	void SetFlexControllersResolved(bool resolved) { m_bControllersResolved = resolved; }

private:
	CChoreoScene *m_pScene;
	int m_nType;
	std::string m_Name;
	std::string m_Parameters;
	std::string m_Parameters2;
	float m_flStartTime = 0.0f;
	float m_flEndTime = -1.0f;
	float m_flIntensity = 1.0f;
	float m_flDistanceToTarget = 0.0f;
	CChoreoActor *m_pActor = nullptr;
	CChoreoChannel *m_pChannel = nullptr;
	std::deque<CFlexAnimationTrack> m_Tracks;
	std::vector<CEventAbsoluteTag> m_AbsoluteTags[NUM_ABS_TAG_TYPES];  // tracks keep their place as more are added
	bool m_bControllersResolved = false;
};

class CChoreoChannel
{
public:
	explicit CChoreoChannel(const char *name = "") : m_Name(name) {}
	const char *Name() const { return m_Name.c_str(); }

private:
	std::string m_Name;
};

class CChoreoActor
{
public:
	explicit CChoreoActor(const char *name = "") : m_Name(name) {}
	const char *Name() const { return m_Name.c_str(); }
	void AddChannel(CChoreoChannel *channel) { m_Channels.push_back(channel); }
	int ChannelCount() const { return static_cast<int>(m_Channels.size()); }
	CChoreoChannel *ChannelAt(int i) const { return m_Channels[static_cast<size_t>(i)]; }
	// The channel's position in the actor's list, -1 when it is not there.
	int FindChannelIndex(const CChoreoChannel *channel) const
	{
		for (size_t i = 0; i < m_Channels.size(); ++i)
		{
			if (m_Channels[i] == channel)
				return static_cast<int>(i);
		}
		return -1;
	}

private:
	std::string m_Name;
	std::vector<CChoreoChannel *> m_Channels;
};

class CChoreoScene
{
public:
	explicit CChoreoScene(const char *fileName = "") : m_FileName(fileName) {}
	virtual ~CChoreoScene() = default;

	const char *FileName() const { return m_FileName.c_str(); }
	float CurrentTime() const { return m_flTime; }
	void SetCurrentTime(float time) { m_flTime = time; }
	float EndTime() const { return m_flEndTime; }
	void SetEndTime(float time) { m_flEndTime = time; }
	int ChannelCount() const { return m_nChannels; }
	void SetChannelCount(int count) { m_nChannels = count; }
	bool IsBackground() const { return m_bBackground; }
	void SetBackground(bool background) { m_bBackground = background; }
	// A message about the scene, on the console.
	void Print(const char *format, ...) __attribute__((format(printf, 2, 3)));

private:
	std::string m_FileName;
	float m_flTime = 0.0f;
	float m_flEndTime = 0.0f;
	int m_nChannels = 0;
	bool m_bBackground = false;
};
