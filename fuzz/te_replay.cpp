// Tool records replayed under random input: the input is key-value text
// (a "TempEntity" tree: "te" and the kind's keys, or anything else), after
// one mode byte that switches the local player and the tools' recording.
// The root and each of its blocks is replayed through the client
// temp-entity system. Nothing may crash, hang or overrun; the recording
// mode is what it was after each replay; no particle is left at the end of
// an input.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "client/core/clienttools.h"
#include "client/effects/tempentssystem.h"
#include "clientreceive.h"
#include "effectsenvironment.h"
#include "endwithoutdestructors.h"
#include "tier1/keyvalues.h"

namespace
{
void Replay(KeyValues *record, bool recording)
{
	g_pTempEntsSystem->TriggerTempEntity(record);
	if (ClientTools()->IsRecordingMode() != recording)
		abort();
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
	SpewOutputFunc(FuzzReceive::Quiet);
	atexit(EndWithoutDestructors);
	if (size == 0 || size > 16384)
		return 0;
	// Kept for the whole run (never torn down at exit).
	static CEffectsFuzzEnvironment &environment = *new CEffectsFuzzEnvironment;
	{
		const bool recording = (data[0] & 2) != 0;
		environment.SetMode((data[0] & 1) != 0, recording);
		const std::string text(reinterpret_cast<const char *>(data + 1), size - 1);
		KeyValues *root = new KeyValues("TempEntity");
		root->LoadFromText("fuzz/te_replay.txt", text.c_str());
		Replay(root, recording);
		int blocks = 0;
		for (KeyValues *block = root->FirstBlockChild(); block && blocks < 64; block = block->NextBlockSibling())
		{
			Replay(block, recording);
			++blocks;
		}
		root->Destroy();
		environment.Reset();
	}
	if (ParticleMgr()->GetLiveParticleCount() != 0)
		abort();
	return 0;
}
