// The received named effect under random input: each round hands hostile
// values to the properties of "DT_EffectData" (origin, start, angles,
// normal, flags, sizes, attachment, surface property, name index, material,
// damage, hit box, entity, colour) as the engine would, then plays the
// received effect: the name index picks among the client's registered
// effects through the "EffectDispatch" string table, an index outside it
// plays nothing. The local player and the tools' recording switch on and
// off between rounds. Nothing may crash, hang or overrun; at the end of an
// input, with everything detached, no particle is left.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "client/core/hlclient.h"
#include "client/effects/clienteffects.h"
#include "client/effects/teeffectdispatch.h"
#include "clientreceive.h"
#include "effectsenvironment.h"
#include "endwithoutdestructors.h"
#include "stringlisttable.h"

namespace
{
// The client's effects with the effect names in place of the server's.
struct DispatchFuzzer
{
	CEffectsFuzzEnvironment m_Environment;
	INetworkStringTable *m_pSavedNames = g_pStringTableEffectDispatch;
	// The names of every registered effect, numbered from 0 as the server's
	// table numbers the names it sent.
	CStringListTable m_Names;

	DispatchFuzzer()
	{
		for (ClientEffectRegistration *effect = ClientEffectRegistration::First(); effect; effect = effect->m_pNext)
			m_Names.Append(effect->m_pEffectName);
		g_pStringTableEffectDispatch = &m_Names;
	}
	~DispatchFuzzer()
	{
		g_TEEffectDispatch.m_EffectData = CEffectParams();
		g_pStringTableEffectDispatch = m_pSavedNames;
	}
};

int32_t Word(const uint8_t *&data, size_t &size)
{
	uint8_t bytes[4] = {};
	const size_t n = size < 4 ? size : 4;
	memcpy(bytes, data, n);
	data += n;
	size -= n;
	int32_t value;
	memcpy(&value, bytes, sizeof(value));
	return value;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
	SpewOutputFunc(FuzzReceive::Quiet);
	atexit(EndWithoutDestructors);
	static std::vector<FuzzReceive::FlatProp> props;
	if (props.empty())
		FuzzReceive::Flatten(C_TEEffectDispatch::GetReceiveTable(), 0, props);
	// Kept for the whole run (never torn down at exit).
	static DispatchFuzzer &fuzzer = *new DispatchFuzzer;
	{
		// At most 64 rounds: a mode byte, then per property a selector byte
		// (keep, a small value, the name index, or the next four bytes).
		for (int round = 0; round < 64 && size > 0; ++round)
		{
			const uint8_t mode = *data++;
			--size;
			fuzzer.m_Environment.SetMode((mode & 1) != 0, (mode & 2) != 0);
			for (const FuzzReceive::FlatProp &prop : props)
			{
				if (size == 0)
					break;
				const uint8_t selector = *data++;
				--size;
				switch (selector & 3)
				{
				case 0:
					break;
				case 1:
					FuzzReceive::Receive(&g_TEEffectDispatch, prop, static_cast<int8_t>(selector) >> 2);
					break;
				case 2:
					FuzzReceive::Receive(&g_TEEffectDispatch, prop, selector >> 2);
					break;
				default:
					FuzzReceive::Receive(&g_TEEffectDispatch, prop, Word(data, size));
					break;
				}
			}
			g_TEEffectDispatch.PostDataUpdate(DATA_UPDATE_CREATED);
		}
		g_TEEffectDispatch.m_EffectData = CEffectParams();
		fuzzer.m_Environment.Reset();
	}
	if (ParticleMgr()->GetLiveParticleCount() != 0)
		abort();
	return 0;
}
