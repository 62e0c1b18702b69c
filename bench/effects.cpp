// Sounds and named effects sent to a full server of 32 players: a script
// sound emitted by name (looked up every time) and by its kept handle, and a
// named effect dispatched to every player with its record encoded through
// the send table as the engine encodes temp entities. Against the 1.5 ms
// tick, a sound should cost at most about 1 us by handle and an effect 2 us.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <memory>
#include <vector>

#include "entitytestcontext.h"
#include "game/serverclass.h"
#include "host/net/tempentcodec.h"
#include "server/core/levellifecycle.h"
#include "game_shared/util/recipientfilter.h"
#include "server/effects/effectdispatch.h"
#include "game_shared/sound/soundemittersystem.h"
#include "server/player/baseplayer.h"
#include "spewcapture.h"
#include "tier0/dbg.h"
#include "tier1/bitbuf.h"

namespace
{
// The fake engine, but sounds are counted instead of kept and temp entities
// are encoded (and counted) as the engine does during playback.
class CBenchEngine final : public CFakeEngine
{
public:
	void EmitSound(IRecipientFilter &filter, int entityIndex, int channel, const char *wave, float volume,
		int soundLevel, int flags, int pitch, const Vector *origin, const Vector *direction,
		CUtlVector<Vector> *origins, bool updatePositions, float soundTime, int speakerEntity) override
	{
		m_nSounds += filter.RecipientCount();
	}
	void PlaybackTempEntity(IRecipientFilter &filter, float delay, const void *sender, const SendPropTable *sendTable,
		int classID) override
	{
		CBitWriter writer(m_Bytes, sizeof(m_Bytes));
		if (!TempEntityCodec::Encode(sendTable, sender, -1, writer))
			abort();
		m_nTempEntities += filter.RecipientCount();
	}
	long long m_nSounds = 0;
	long long m_nTempEntities = 0;
	uint8 m_Bytes[2048];
};

// 32 players on a server of 32 slots (no captions in multiplayer).
struct CFullServer
{
	CFullServer() : m_Context(std::make_unique<CBenchEngine>()), m_Engine(static_cast<CBenchEngine &>(m_Context.Engine()))
	{
		SpewOutputFunc(QuietSpew);
		m_Engine.Globals().m_nMaxClients = 32;
		m_Engine.Globals().m_flCurTime = 10.0f;
		std::vector<int> everyone;
		for (int slot = 1; slot <= 32; slot++)
		{
			m_Context.ReserveEdict(slot);
			m_Context.Make<CBasePlayer>("player");
			everyone.push_back(slot);
		}
		// Every player hears every point.
		m_Engine.SetClientsHearing(everyone);
		m_Engine.AddSoundScript("Weapon.Fire", {"weapons/fire1.wav", "weapons/fire2.wav"}).channel = CHAN_WEAPON;
		m_pSavedTable = g_pStringTableEffectDispatch;
		g_pStringTableEffectDispatch = &m_Table;
	}
	~CFullServer()
	{
		g_pStringTableEffectDispatch = m_pSavedTable;
		m_Context.RemoveEntities();
		SpewOutputFunc(nullptr);
	}
	CEntityTestContext m_Context;
	CBenchEngine &m_Engine;
	CFakeStringTable m_Table;
	INetworkStringTable *m_pSavedTable = nullptr;
};

void BM_EmitSoundByName(benchmark::State &state)
{
	CFullServer server;
	CBroadcastRecipientFilter filter;
	if (filter.RecipientCount() != 32)
		abort();
	for (auto _ : state)
		CBaseEntity::EmitSound(filter, 5, "Weapon.Fire");
	if (server.m_Engine.m_nSounds != static_cast<long long>(state.iterations()) * 32)
		abort();
	state.SetItemsProcessed(state.iterations());
}

void BM_EmitSoundByHandle(benchmark::State &state)
{
	CFullServer server;
	CBroadcastRecipientFilter filter;
	int16 handle = -1;
	CBaseEntity::EmitSound(filter, 5, "Weapon.Fire", handle);
	if (handle < 0)
		abort();
	for (auto _ : state)
		CBaseEntity::EmitSound(filter, 5, "Weapon.Fire", handle);
	if (server.m_Engine.m_nSounds != (static_cast<long long>(state.iterations()) + 1) * 32)
		abort();
	state.SetItemsProcessed(state.iterations());
}

void BM_DispatchEffectToClients(benchmark::State &state)
{
	CFullServer server;
	CEffectParams params;
	params.m_vOrigin = Vector(100, 200, 300);
	params.m_vNormal = Vector(0, 0, 1);
	params.m_flScale = 2.0f;
	params.m_nSurfaceProp = 3;
	for (auto _ : state)
		DispatchEffectToClients("Impact", params);
	if (server.m_Engine.m_nTempEntities != static_cast<long long>(state.iterations()) * 32)
		abort();
	state.SetItemsProcessed(state.iterations());
}
} // namespace

BENCHMARK(BM_EmitSoundByName);
BENCHMARK(BM_EmitSoundByHandle);
BENCHMARK(BM_DispatchEffectToClients);
