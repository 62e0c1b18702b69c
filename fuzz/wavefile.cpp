// Wave-file bytes through the host's readers: the duration reader answers
// without reading past the buffer, and a duration only for a file it
// accepts; the sentence reader leaves a sentence only for a file whose
// sentence chunk it read, and that sentence is all runtime phonemes.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "game_shared/sound/speechsentence.h"
#include "host/sound/wavefile.h"
#include "spewcapture.h"
#include "tier0/dbg.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
	float duration = -1.0f;
	const bool read = ReadWaveDuration(data, size, duration);
	if (!std::isfinite(duration) || duration < 0.0f || (!read && duration != 0.0f))
		abort();
	if (size > 65536)
		return 0;
	SpewOutputFunc(QuietSpew);
	CSpeechSentence sentence;
	const bool spoken = ReadWaveSentence(data, size, sentence);
	if (spoken != sentence.m_bValid || sentence.m_Words.Count() != 0 ||
		(!spoken && sentence.RuntimePhonemeCount() != 0))
		abort();
	return 0;
}
