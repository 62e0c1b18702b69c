// CHostVoices: the voice sounds the local client hears, which move the
// mouths of the entities that speak them.
//
// A sound started on an entity's voice channel whose wave file is readable
// becomes a voice of that entity, from the client time it started for the
// wave's length: a later start on the same entity's voice channel, a stop
// of that channel, the wave's end or the level's end end it. The wave's
// sentence (its "spch" chunk, host/sound/wavefile.h), read once a wave
// name, is what the client's faces read their phonemes from.
//
// A sentence's waves speak one after another, each from where the one
// before ends.
//
// Every client frame (Update, before the frame is drawn) each speaking
// entity's mouth (IClientEntity::GetMouthInfo) holds its voices that have
// begun as sources:
// the time since each began and its source number, at most
// CMouthInfo::MAX_VOICE_SOURCES, oldest first; an entity whose voices have
// all ended has none. The engine client answers a source's sentence and
// length (CHostEngineClient::GetSentence) while its voice plays.
#pragma once

#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "host/core/hostapi.h"

class IFileSystem;
class IClientEntityList;
class CHostEngineClient;
class CSpeechSentence;
class CMouthInfo;

class HOST_API CHostVoices
{
public:
	// Voices playing at once; a start beyond them is not heard.
	static constexpr int MAX_VOICES = 64;
	// Wave names whose sentences are kept; past them the table starts again.
	static constexpr int MAX_WAVES = 256;

	CHostVoices();
	~CHostVoices();
	CHostVoices(const CHostVoices &) = delete;
	CHostVoices &operator=(const CHostVoices &) = delete;

	// Waves are read through the file system (none: nothing is heard).
	void SetFileSystem(IFileSystem *fileSystem) { m_pFileSystem = fileSystem; }
	// The engine client that hands the sources' sentences to the client
	// library (none: the mouths get their sources without sentences).
	void SetEngineClient(CHostEngineClient *engine) { m_pEngine = engine; }

	// The client's clock, which times the voices (none: they start at 0).
	void SetClock(const float *curTime) { m_pCurTime = curTime; }

	// A sound started, at the client's current time. Only the voice channel
	// speaks; the wave's leading stream and spatial characters are skipped,
	// a sentence ("!" name) or a wave without length is not a voice.
	void Start(int entity, int channel, const char *wave);
	// A sentence started: its waves speak one after another from the
	// client's current time (a wave that cannot be read is passed over).
	void StartSequence(int entity, int channel, const std::vector<std::string> &waves);
	// A sound stopped: the entity's voice on that channel ends.
	void Stop(int entity, int channel);
	// Ends the voices past their length and fills the speaking entities'
	// mouths (entities: the client's list; none: only the ending).
	void Update(float time, IClientEntityList *entities);
	// Every voice ends (a level's end); mouths are left to their entities.
	void Clear();
	// An entity's voices as its mouth's sources at a time (Update's filling).
	void FillMouth(int entity, float time, CMouthInfo &mouth) const;

	int Count() const { return static_cast<int>(m_Voices.size()); }

private:
	struct Wave
	{
		float m_flLength = 0.0f;
		std::unique_ptr<CSpeechSentence> m_pSentence; // none: no sentence chunk
	};
	struct Voice
	{
		int m_nEntity;
		int m_nChannel;
		int m_nSource;
		float m_flStart;
		float m_flLength;
	};
	const Wave *FindWave(const char *wave);
	void End(const Voice &voice);

	IFileSystem *m_pFileSystem = nullptr;
	const float *m_pCurTime = nullptr;
	CHostEngineClient *m_pEngine = nullptr;
	std::unordered_map<std::string, Wave> m_Waves; // lower-case name
	std::vector<Voice> m_Voices;                   // in the order they started
	std::vector<int> m_Speaking;                   // entities the last update gave sources
	int m_nNextSource = 1;
};
