// The sound envelope controller under random commands: each input is a
// series of operations (one byte picks the operation, the next bytes pick
// its patch and values from a table of ordinary and hostile floats: 0, the
// limits, negatives, huge values, infinities and NaN): create, play, ramp
// the volume or pitch, fade out, queue commands, play envelopes
// of up to eight points, clear, stop, destroy, run frames, and save the
// patch-holding entity and restore it into a copy in the middle of its
// ramps. Nothing may crash, hang or overrun; after every frame each live
// patch reports a finite volume and pitch; at the end, with every patch
// destroyed, no patch is alive, playing or queued.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <limits>
#include <vector>

#include "entitytestcontext.h"
#include "fakeengine.h"
#include "game_shared/core/gamestringpool.h"
#include "game_shared/sound/soundvocabulary.h"
#include "game_shared/util/recipientfilter.h"
#include "savedlevelbuffer.h"
#include "server/core/level/entityfactory.h"
#include "server/core/util/entityutils.h"
#include "game_shared/sound/soundemittersystem.h"
#include "game_shared/sound/soundenvelope.h"
#include "spewcapture.h"
#include "tier0/dbg.h"

namespace
{
class CFuzzLoopHolder : public CBaseEntity
{
public:
	typedef CBaseEntity BaseClass;
	DECLARE_DATADESC();
	CSoundPatch *m_pLoop = nullptr;
};
} // namespace

BEGIN_DATADESC(CFuzzLoopHolder)
	DEFINE_SOUNDPATCH(m_pLoop),
END_DATADESC()

namespace
{
REGISTER_ENTITY_FACTORY(fuzz_loop_holder, CFuzzLoopHolder);

const float kValues[] = {0.0f, 0.05f, 0.5f, 1.0f, 1.5f, 2.0f, 10.0f, 100.0f, 150.0f, 255.0f, 256.0f, -1.0f, -100.0f,
	1e30f, -1e30f, std::numeric_limits<float>::infinity(), std::numeric_limits<float>::quiet_NaN(), 0.015f, 3.0f,
	101.0f};
const size_t kMaxOperations = 256;
const size_t kMaxPatches = 8;

class CReader
{
public:
	CReader(const uint8_t *data, size_t size) : m_pData(data), m_nSize(size) {}
	bool More() const { return m_nAt < m_nSize; }
	uint8_t Byte() { return m_nAt < m_nSize ? m_pData[m_nAt++] : 0; }
	float Value() { return kValues[Byte() % (sizeof(kValues) / sizeof(kValues[0]))]; }

private:
	const uint8_t *m_pData;
	size_t m_nSize;
	size_t m_nAt = 0;
};

CSoundEnvelopeController &Controller()
{
	return CSoundEnvelopeController::Instance();
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
	if (size > 4096)
		return 0;
	SpewOutputFunc(QuietSpew);
	{
		CEntityTestContext context;
		CFakeEngine &engine = context.Engine();
		engine.Globals().m_nMaxClients = 2;
		engine.Globals().m_flCurTime = 10.0f;
		GetSoundEmitterSystem()->InitSystem();
		Controller().UpdateAll();
		const int livePatches = CSoundEnvelopeController::LivePatchCount();
		CFuzzLoopHolder *holder = context.Make<CFuzzLoopHolder>("fuzz_loop_holder");
		// holder->m_pLoop is one of the patches (slot 0) when set.
		std::vector<CSoundPatch *> patches;

		CReader reader(data, size);
		for (size_t op = 0; op < kMaxOperations && reader.More(); ++op)
		{
			const uint8_t kind = reader.Byte() % 13;
			CSoundPatch *patch = patches.empty() ? nullptr : patches[reader.Byte() % patches.size()];
			switch (kind)
			{
			case 0:
				if (patches.size() < kMaxPatches)
				{
					CBroadcastRecipientFilter filter;
					patches.push_back(Controller().CreatePatch(filter, holder->EntityIndex(), CHAN_STATIC,
						(reader.Byte() & 1) ? "loop.wav" : "hum.wav", static_cast<int>(reader.Byte())));
					if (!holder->m_pLoop)
						holder->m_pLoop = patches.back();
				}
				break;
			case 1:
				if (patch)
					Controller().Play(patch, reader.Value(), reader.Value(), (reader.Byte() & 1) ? reader.Value() : 0.0f);
				break;
			case 2:
				if (patch)
					Controller().ChangeVolume(patch, reader.Value(), reader.Value());
				break;
			case 3:
				if (patch)
					Controller().ChangePitch(patch, reader.Value(), reader.Value());
				break;
			case 4:
				if (patch)
					Controller().FadeOut(patch, reader.Value(), false);
				break;
			case 5:
				if (patch)
				{
					const soundcommands_t command = static_cast<soundcommands_t>(reader.Byte() % 3);
					Controller().QueueCommand(patch, reader.Value(), command, reader.Value(), reader.Value());
				}
				break;
			case 6:
				if (patch)
				{
					EnvelopePoint points[8];
					const int count = reader.Byte() % 9;
					for (int i = 0; i < count; ++i)
						points[i] = {reader.Value(), reader.Value(), reader.Value(), reader.Value()};
					const soundcommands_t command = (reader.Byte() & 1) ? SOUNDCTRL_CHANGE_PITCH
																		: SOUNDCTRL_CHANGE_VOLUME;
					const float length = Controller().PlayEnvelope(patch, command, points, count);
					(void)length;
				}
				break;
			case 7:
				if (patch)
					Controller().ClearCommands(patch);
				break;
			case 8:
				if (patch)
					Controller().StopPatch(patch);
				break;
			case 9:
				if (patch)
				{
					Controller().DestroyPatch(patch);
					if (holder->m_pLoop == patch)
						holder->m_pLoop = nullptr;
					std::erase(patches, patch);
				}
				break;
			case 10:
			case 11:
			{
				engine.Globals().m_flCurTime += 0.015f * static_cast<float>(1 + reader.Byte() % 200);
				Controller().UpdateAll();
				for (CSoundPatch *live : patches)
				{
					if (!std::isfinite(Controller().GetVolume(live)) || !std::isfinite(Controller().GetPitch(live)))
						abort();
				}
				break;
			}
			case 12:
				if (holder->m_pLoop)
				{
					// Saved mid-ramp and restored into a copy, which takes
					// the original's place.
					CFuzzLoopHolder *copy = context.Make<CFuzzLoopHolder>("fuzz_loop_holder");
					if (!SaveAndRestoreEntity(holder, copy) || !copy->m_pLoop)
						abort();
					CSoundPatch *original = holder->m_pLoop;
					Controller().DestroyPatch(original);
					std::erase(patches, original);
					patches.push_back(copy->m_pLoop);
					holder->m_pLoop = nullptr;
					UTIL_RemoveEntity(holder);
					holder = copy;
				}
				break;
			}
		}

		Controller().ResetAll();
		for (CSoundPatch *patch : patches)
			Controller().DestroyPatch(patch);
		if (CSoundEnvelopeController::LivePatchCount() != livePatches || Controller().PlayingCount() != 0 ||
			Controller().QueuedCount() != 0)
			abort();
		GetSoundEmitterSystem()->ShutdownSystem();
		context.RemoveEntities();
		if (!context.Leftovers().empty())
			abort();
	}
	GetGameStringPool()->FreeAll();
	return 0;
}
