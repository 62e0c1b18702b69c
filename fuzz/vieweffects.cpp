// The view effects' saved block read back (CViewEffects::RestoreState through
// the "ViewEffects" handler). The first byte chooses:
//   bit 0x01: a saved image of a few fades and shakes is written first and the
//     rest of the input overwrites bytes of it (records of a byte offset and a
//     byte), so that well-formed field lists reach the fields' readers;
//   otherwise: the rest is the block's header and body as they stand;
//   bit 0x02: the restore crosses a level transition (nothing is read).
// Whatever the bytes: the reader stays inside the data, a count the data do
// not back ends at the first missing record, what was restored saves and
// reads back the same, and the next fade colour and shake update run on it
// (NaN and infinite times and amounts included).
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "client/core/engineinterfaces.h"
#include "client/view/vieweffects.h"
#include "client/view/vieweffectssaverestore.h"
#include "engine/edict.h"
#include "fakeengineclient.h"
#include "game_shared/save/saverestore.h"
#include "game_shared/save/saverestoreblockset.h"
#include "spewcapture.h"
#include "vstdlib/random.h"

namespace
{
#define Check(condition)                                                                                               \
	do                                                                                                                 \
	{                                                                                                                  \
		if (!(condition))                                                                                              \
		{                                                                                                              \
			fprintf(stderr, "fuzz_vieweffects: %s\n", #condition);                                                    \
			abort();                                                                                                   \
		}                                                                                                              \
	} while (0)

CFakeEngineClient s_Engine;
CEngineGlobals s_Globals{};
CUniformRandomStream s_Random;

void Setup()
{
	engine = &s_Engine;
	gpGlobals = &s_Globals;
	random_stream = &s_Random;
}

// The handler's header and body written into a buffer of the given size.
int WriteBlock(CSaveRestoreBuffer *buffer)
{
	ISaveRestoreBlockHandler *handler = GetViewEffectsSaveRestoreBlockHandler();
	CSave save(buffer);
	handler->WriteSaveHeaders(&save);
	handler->Save(&save);
	return buffer->m_nUsedSize;
}

// Reads the handler's header and body from the buffer's start.
void ReadBlock(CSaveRestoreBuffer *buffer, int size)
{
	buffer->m_nBufferSize = size;
	buffer->m_nUsedSize = 0;
	buffer->m_pCurrentData = buffer->m_pBaseData;
	ISaveRestoreBlockHandler *handler = GetViewEffectsSaveRestoreBlockHandler();
	CRestore restore(buffer);
	handler->ReadRestoreHeaders(&restore);
	handler->Restore(&restore, false);
	Check(restore.GetReadPos() >= 0 && restore.GetReadPos() <= size);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
	static bool s_bSetUp = (Setup(), true);
	(void)s_bSetUp;
	if (size == 0)
		return 0;
	CSpewCapture quiet;
	const uint8_t mode = data[0];
	data += 1;
	size -= 1;
	CViewEffects *effects = ViewEffects();
	effects->ResetForLevel();
	s_Globals.m_flCurTime = 10.0f;
	s_Globals.m_flFrameTime = 0.015f;

	const int capacity = static_cast<int>(size) + 4096;
	CSaveRestoreBuffer *buffer = InitSaveRestoreBuffer(capacity);
	Check(buffer);
	int length = 0;
	if (mode & 0x01)
	{
		effects->HandleFade(ScreenFadeRecord{1024, 512, FFADE_OUT, 10, 20, 30, 255});
		effects->HandleFade(ScreenFadeRecord{0, 256, FFADE_STAYOUT | FFADE_MODULATE, 1, 2, 3, 4});
		effects->HandleShake(ScreenShakeRecord{SHAKE_START, 5.0f, 10.0f, 2.0f});
		effects->UpdateShake();
		length = WriteBlock(buffer);
		effects->ResetForLevel();
		for (size_t i = 0; i + 1 < size; i += 2)
			buffer->m_pBaseData[data[i] % length] = static_cast<char>(data[i + 1]);
	}
	else
	{
		memcpy(buffer->m_pBaseData, data, size);
		length = static_cast<int>(size);
	}
	buffer->m_GameInfo.fUseLandmark = (mode & 0x02) ? 1 : 0;
	ReadBlock(buffer, length);
	if (mode & 0x02)
		Check(effects->FadeCount() == 0 && effects->ShakeCount() == 0);

	// What was restored saves and reads back the same once it has been saved
	// (times are written with markers and relative to the save's time, so a
	// time read from damaged data may come back as another value once).
	buffer->m_GameInfo.fUseLandmark = 0;
	std::vector<char> images[3];
	for (std::vector<char> &image : images)
	{
		buffer->m_nBufferSize = capacity;
		buffer->m_nUsedSize = 0;
		buffer->m_pCurrentData = buffer->m_pBaseData;
		const int written = WriteBlock(buffer);
		image.assign(buffer->m_pBaseData, buffer->m_pBaseData + written);
		ReadBlock(buffer, written);
	}
	Check(images[1] == images[2]);

	uint8 r, g, b, a;
	bool modulate;
	effects->GetFadeColor(nullptr, &r, &g, &b, &a, &modulate);
	effects->UpdateShake();
	Vector origin(0.0f, 0.0f, 0.0f);
	QAngle angles(0.0f, 0.0f, 0.0f);
	effects->ApplyShakeToView(origin, angles, 1.0f);
	effects->ResetForLevel();
	FreeSaveRestoreBuffer(buffer);
	return 0;
}
