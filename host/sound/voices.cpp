/*
 * Keeps the playing voices in one list and the measured waves in a table keyed by lower-case name.
 * Starting a sound ends the entity's current voice, looks its waves up and queues them with start
 * times; Update then drops finished voices and copies the rest into the entities' mouths. The
 * engine client is given raw pointers to sentences the wave table owns, so a table entry must
 * outlive the voices that use it.
 */
#include "host/sound/voices.h"

#include <algorithm>
#include <cctype>

#include "game/icliententity.h"
#include "game/icliententitylist.h"
#include "game/mouthinfo.h"
#include "game_shared/sound/soundvocabulary.h"
#include "game_shared/sound/speechsentence.h"
#include "host/core/clientservices.h"
#include "host/sound/hostsound.h"
#include "host/sound/wavefile.h"

// Constructor and destructor are defined here because the wave table owns CSpeechSentence objects,
// a type the header only declares.
CHostVoices::CHostVoices() = default;

// The engine client may be gone first: the voices end without telling it.
CHostVoices::~CHostVoices() = default;

const CHostVoices::Wave *CHostVoices::FindWave(const char *wave)
{
	std::string key = wave;
	std::transform(key.begin(), key.end(), key.begin(), [](unsigned char c) { return std::tolower(c); });
	const auto found = m_Waves.find(key);
	if (found != m_Waves.end())
		return &found->second;
	std::string bytes;
	// Failures are not remembered, so an unreadable wave is tried again at its next start.
	if (!CHostEngineSound::ReadWaveFile(m_pFileSystem, wave, bytes))
		return nullptr;
	Wave read;
	const uint8 *data = reinterpret_cast<const uint8 *>(bytes.data());
	if (!ReadWaveDuration(data, bytes.size(), read.m_flLength))
		return nullptr;
	auto sentence = std::make_unique<CSpeechSentence>();
	if (ReadWaveSentence(data, bytes.size(), *sentence))
		read.m_pSentence = std::move(sentence);
	// The sentences of playing voices are the client's to read: the table
	// starts again only when nothing plays.
	if (static_cast<int>(m_Waves.size()) >= MAX_WAVES)
	{
		if (!m_Voices.empty())
			return nullptr;
		m_Waves.clear();
	}
	// Growth of an unordered_map does not move its elements, so pointers returned earlier stay
	// valid until the table is cleared.
	return &m_Waves.emplace(std::move(key), std::move(read)).first->second;
}

void CHostVoices::Start(int entity, int channel, const char *wave)
{
	if (!wave || !wave[0] || wave[0] == '!')
		return;
	StartSequence(entity, channel, {wave});
}

void CHostVoices::StartSequence(int entity, int channel, const std::vector<std::string> &waves)
{
	if (channel != CHAN_VOICE || entity <= 0)
		return;
	// Comes before the waves are looked up, so even an unreadable wave silences the old voice. It
	// also frees voice slots and may leave the list empty, which lets a full wave table be
	// cleared.
	Stop(entity, channel);
	float start = m_pCurTime ? *m_pCurTime : 0.0f;
	for (const std::string &wave : waves)
	{
		const Wave *found = wave.empty() ? nullptr : FindWave(wave.c_str());
		if (!found || found->m_flLength <= 0.0f || static_cast<int>(m_Voices.size()) >= MAX_VOICES)
			continue;
		const Voice voice{entity, channel, m_nNextSource, start, found->m_flLength};
		// Only waves that play move the start on: at time 10, lengths 1.5 and 2 start at 10 and
		// 11.5.
		start += found->m_flLength;
		// Source numbers run on past 0 and the negative numbers.
		m_nNextSource = m_nNextSource == 0x7fffffff ? 1 : m_nNextSource + 1;
		m_Voices.push_back(voice);
		if (m_pEngine && found->m_pSentence)
			m_pEngine->SetSentence(voice.m_nSource, found->m_pSentence.get(), found->m_flLength);
	}
}

void CHostVoices::End(const Voice &voice)
{
	if (m_pEngine)
		m_pEngine->SetSentence(voice.m_nSource, nullptr, 0.0f);
}

void CHostVoices::Stop(int entity, int channel)
{
	std::erase_if(m_Voices, [&](const Voice &voice) {
		if (voice.m_nEntity != entity || voice.m_nChannel != channel)
			return false;
		End(voice);
		return true;
	});
}

void CHostVoices::Update(float time, IClientEntityList *entities)
{
	std::erase_if(m_Voices, [&](const Voice &voice) {
		// A queued voice has a negative elapsed time here and so is kept.
		if (time - voice.m_flStart < voice.m_flLength)
			return false;
		End(voice);
		return true;
	});
	// Returning here leaves m_Speaking as it was, so a later update with a list can still silence
	// those mouths.
	if (!entities)
		return;
	// Mouths that spoke last frame and have no voice left fall silent.
	std::vector<int> speaking;
	// Includes entities whose voices have yet to begin; FillMouth gives those a count of 0.
	for (const Voice &voice : m_Voices)
	{
		if (std::find(speaking.begin(), speaking.end(), voice.m_nEntity) == speaking.end())
			speaking.push_back(voice.m_nEntity);
	}
	for (int entity : m_Speaking)
	{
		if (std::find(speaking.begin(), speaking.end(), entity) != speaking.end())
			continue;
		IClientEntity *client = entities->GetClientEntityAt(entity);
		CMouthInfo *mouth = client ? client->GetMouthInfo() : nullptr;
		if (mouth)
			mouth->m_nVoiceSources = 0;
	}
	for (int entity : speaking)
	{
		IClientEntity *client = entities->GetClientEntityAt(entity);
		CMouthInfo *mouth = client ? client->GetMouthInfo() : nullptr;
		if (!mouth)
			continue;
		FillMouth(entity, time, *mouth);
	}
	m_Speaking = std::move(speaking);
}

void CHostVoices::FillMouth(int entity, float time, CMouthInfo &mouth) const
{
	int16 count = 0;
	for (const Voice &voice : m_Voices)
	{
		// The list is in start order, so when the mouth is full it is the latest voices that are
		// left out.
		if (voice.m_nEntity != entity || time < voice.m_flStart || count >= CMouthInfo::MAX_VOICE_SOURCES)
			continue;
		mouth.m_VoiceSources[count++] = CVoiceSource{time - voice.m_flStart, voice.m_nSource};
	}
	mouth.m_nVoiceSources = count;
}

void CHostVoices::Clear()
{
	for (const Voice &voice : m_Voices)
		End(voice);
	m_Voices.clear();
	// With this list emptied, the next Update no longer resets the mouths that were speaking.
	m_Speaking.clear();
}
