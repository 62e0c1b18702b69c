// Received temp entities into every receiver of the client, as the engine
// hands them over: the first byte picks the receiver (the class list of
// C_BaseTempEntity, from the last built to the first), then 5-byte records
// each give a property of its flattened receive table (one byte) and a
// 32-bit value (an integer, a float's bits, a vector's x, or a text's
// length) handed to that property's proxy. The receiver then plays
// (PostDataUpdate) and the client runs ten frames of its effects. At most 64
// records a run, and each receiver's play bounded by its own limits: nothing
// may crash, hang, or read or write out of bounds.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "client/core/hlclient.h"
#include "client/effects/basetempentity.h"
#include "client/input/prediction.h"
#include "fuzz/clientreceive.h"
#include "fuzz/endwithoutdestructors.h"
#include "game/clientclass.h"
#include "game/icliententity.h"
#include "host/core/enginehost.h"
#include "tier0/dbg.h"

namespace
{
using FuzzReceive::FlatProp;

constexpr size_t kMaxRecords = 64;
constexpr int kFrames = 10;

struct Receiver
{
	C_BaseTempEntity *entity;
	std::vector<FlatProp> props;
};

struct Client
{
	CEngineHost host;
	CPrediction predicting;
	std::vector<Receiver> receivers;

	Client()
	{
		FuzzReceive::StartClient(host, predicting);
		if (!HLClient()->InitLibrary(CEngineHost::ClientFactory, CEngineHost::ClientPhysicsFactory,
				&host.GetClientGlobals()))
			abort();
		gpGlobals = &host.GetClientGlobals();
		gpGlobals->m_flIntervalPerTick = 0.015f;
		gpGlobals->m_flCurTime = 1.0f;
		for (C_BaseTempEntity *entity = C_BaseTempEntity::GetClassList(); entity; entity = entity->GetNextClass())
		{
			CClientClassRecord *record = entity->GetNetworkClass();
			Receiver receiver{entity, {}};
			if (record && record->GetTable())
				FuzzReceive::Flatten(record->GetTable(), 0, receiver.props, true);
			receivers.push_back(std::move(receiver));
		}
		if (receivers.empty())
			abort();
	}
};

void RunFrames()
{
	for (int frame = 0; frame < kFrames; ++frame)
	{
		gpGlobals->m_flCurTime += gpGlobals->m_flIntervalPerTick;
		gpGlobals->m_flFrameTime = gpGlobals->m_flIntervalPerTick;
		++gpGlobals->m_nTickCount;
		HLClient()->OnFrameStage(FRAME_RENDER_START);
		HLClient()->OnFrameStage(FRAME_RENDER_END);
	}
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
	static Client *client = new Client;
	if (size < 1 || size > 1 + 5 * kMaxRecords)
		return 0;
	SpewOutputFunc(FuzzReceive::Quiet);
	atexit(EndWithoutDestructors);
	Receiver &receiver = client->receivers[data[0] % client->receivers.size()];
	void *object = receiver.entity->GetNetworkDataBase();
	for (size_t at = 1; at + 5 <= size && !receiver.props.empty(); at += 5)
	{
		const FlatProp &prop = receiver.props[data[at] % receiver.props.size()];
		const int32_t value = static_cast<int32_t>(static_cast<uint32_t>(data[at + 1]) |
												   static_cast<uint32_t>(data[at + 2]) << 8 |
												   static_cast<uint32_t>(data[at + 3]) << 16 |
												   static_cast<uint32_t>(data[at + 4]) << 24);
		FuzzReceive::Receive(object, prop, value);
	}
	receiver.entity->PostDataUpdate(DATA_UPDATE_CREATED);
	RunFrames();
	return 0;
}
