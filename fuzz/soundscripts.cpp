// Sound-script text through the host's sound-script service: the entries
// that parse are kept (bad keys and values reported and skipped), and every
// lookup an emission makes answers within the entry: a wave name that fits
// its buffer, a volume of 0 .. 1, a pitch of 1 .. 255, a delay within the
// limit. The same text as a level's overrides comes and goes cleanly.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "host/sound/hostsound.h"
#include "spewcapture.h"
#include "tier0/dbg.h"

namespace
{
void CheckEmitter(CHostSoundEmitter &sounds)
{
	for (int index = sounds.First(); index != sounds.InvalidIndex(); index = sounds.Next(index))
	{
		const char *name = sounds.GetSoundName(index);
		if (sounds.GetSoundIndex(name) != index)
			abort();
		for (bool emitted : {false, true})
		{
			SoundScriptParams params;
			int handle = -1;
			if (!sounds.GetParametersForSoundEx(name, handle, params, GENDER_NONE, emitted) || handle != index)
				abort();
			if (strnlen(params.m_szSoundName, sizeof(params.m_szSoundName)) >= sizeof(params.m_szSoundName))
				abort();
			if (!(params.m_flVolume >= 0.0f && params.m_flVolume <= 1.0f) || params.m_nPitch < 1 ||
				params.m_nPitch > 255 || params.m_nDelayMsec < 0 ||
				params.m_nDelayMsec > CHostSoundEmitter::MAX_DELAY_MSEC)
				abort();
			if (params.m_nCount != sounds.GetWaveCount(index) || params.m_nCount > CHostSoundEmitter::MAX_WAVES)
				abort();
		}
		sounds.GetWavFileForSound(name, "models/female.mdl");
		sounds.GetSoundLevel(name, nullptr);
	}
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
	if (size > 65536)
		return 0;
	SpewOutputFunc(QuietSpew);
	const std::string text(reinterpret_cast<const char *>(data), size);
	CHostSoundEmitter sounds;
	sounds.LoadScriptText("scripts/fuzz.txt", text.c_str());
	CheckEmitter(sounds);
	const int count = sounds.GetSoundCount();
	// The text again as a level's overrides (read from no file: nothing),
	// then the entries a second load would add on top.
	sounds.AddSoundOverrides("maps/none_level_sounds.txt");
	sounds.ClearSoundOverrides();
	if (sounds.GetSoundCount() != count)
		abort();
	sounds.LoadScriptText("scripts/fuzz.txt", text.c_str());
	if (sounds.GetSoundCount() != count)
		abort();
	CheckEmitter(sounds);
	SpewOutputFunc(nullptr);
	return 0;
}
