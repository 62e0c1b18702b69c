// Network events into a predicting client: the input is records of four
// bytes (at most 256), each one event of the local player's connection:
//   0 the input builds 1..8 new commands (moving at a speed of the bytes);
//   1 an entity packet acknowledges some of the commands not yet
//     acknowledged (by the second byte; 0 acknowledges none), with the
//     server's origin of the player moved by the third and fourth bytes;
//   2 a frame: CPrediction::Update with the newest packet's frame (or an
//     older one), valid or not, and the acknowledged and built numbers, or
//     numbers shifted by the third byte (a late, lost or repeated packet);
//   3 a full update (OnUncompressedPacket);
//   4 "cl_pred_optimize" 0..2 and "cl_predict" on or off.
// Whatever the events: no pass runs more than 89 commands, and the
// player's origin and the engine's globals stay finite and unchanged by a
// pass.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "client/core/engineinterfaces.h"
#include "client/input/input.h"
#include "client/input/prediction.h"
#include "client/player/baseplayer.h"
#include "fakeengineclient.h"
#include "fuzzcheck.h"
#include "game_shared/movement/igamemovement.h"
#include "game_shared/movement/moverecord.h"
#include "game_shared/player/usercmd.h"
#include "tier1/convar.h"

namespace
{
#define Check(condition)                                                                                               \
	do                                                                                                                 \
	{                                                                                                                  \
		if (!(condition))                                                                                              \
		{                                                                                                              \
			fprintf(stderr, "fuzz_prediction: %s\n", #condition);                                                     \
			abort();                                                                                                   \
		}                                                                                                              \
	} while (0)

// Moves the player along x by its command's forward move for a tick.
class CCountingMovement : public IGameMovement
{
public:
	void MovePlayer(C_BasePlayer *player, CMoveRecord *record) override
	{
		++m_nSteps;
		record->m_vecAbsOrigin.x += record->m_flForwardMove * 0.015f;
	}
	Vector StandardHullMins(bool ducked) override { return Vector(-16, -16, 0); }
	Vector StandardHullMaxs(bool ducked) override { return Vector(16, 16, 70); }
	Vector StandardViewOffset(bool ducked) override { return Vector(0, 0, 60); }
	int m_nSteps = 0;
};

ConVar *Var(const char *name)
{
	return static_cast<ConVar *>(ConVar_FindCommandBase(name));
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
	const size_t kMaxEvents = 256;
	CFakeEngineClient fakeEngine;
	CEngineGlobals globals{};
	globals.m_flIntervalPerTick = 0.015f;
	globals.m_flCurTime = 10.0f;
	globals.m_nTickCount = 666;
	globals.m_nMaxClients = 2;
	IEngineClient *engineBefore = engine;
	CEngineGlobals *globalsBefore = gpGlobals;
	IGameMovement *movementBefore = g_pGameMovement;
	engine = &fakeEngine;
	gpGlobals = &globals;
	CCountingMovement movement;
	g_pGameMovement = &movement;

	input->InitInput();
	C_BasePlayer *player = new C_BasePlayer;
	player->InitNetworkedEntity(1, 1);
	C_BaseEntity::SetLocalPlayerEntity(player);
	player->m_flLaggedMovementValue = 1.0f;
	player->InitPredictable();
	prediction->OnUncompressedPacket();
	prediction->InitPrediction();

	int built = 0;
	int acknowledged = 0;
	int packet = 0;
	for (size_t at = 0; at + 4 <= size && at / 4 < kMaxEvents; at += 4)
	{
		const uint8_t op = data[at] % 5;
		const uint8_t a = data[at + 1];
		const uint8_t b = data[at + 2];
		const uint8_t c = data[at + 3];
		switch (op)
		{
		case 0:
			for (int n = 0; n <= a % 8; ++n)
			{
				input->BuildCommand(++built, 0.015f, true);
				if (CUserCmd *command = input->GetCommandBySequence(built))
					command->forwardmove = static_cast<float>(static_cast<int8_t>(b)) * 4.0f;
			}
			break;
		case 1:
		{
			const int pending = built - acknowledged;
			const int count = pending > 0 ? a % (pending + 1) : 0;
			prediction->BeforeEntityPacket(count, ++packet);
			player->m_vecNetworkOrigin.x += static_cast<float>(static_cast<int8_t>(b)) / 4.0f;
			player->m_vecNetworkOrigin.y += static_cast<float>(static_cast<int8_t>(c)) / 4.0f;
			prediction->AfterEntityPacket();
			prediction->AfterNetworkData(count);
			acknowledged += count;
			break;
		}
		case 2:
		{
			const int shift = static_cast<int8_t>(c);
			const int incoming = (b & 2) ? acknowledged + shift : acknowledged;
			const int outgoing = (b & 4) ? built - shift : built;
			const int frame = (b & 8) ? packet - (a % 4) : packet;
			CEngineGlobals before;
			std::memcpy(&before, &globals, sizeof(before));
			movement.m_nSteps = 0;
			prediction->Update(frame, (b & 1) == 0, incoming, outgoing);
			Check(movement.m_nSteps <= MAX_PREDICTED_COMMANDS);
			Check(std::memcmp(&before, &globals, sizeof(before)) == 0);
			Check(IsFinite(player->GetLocalPosition()));
			break;
		}
		case 3:
			prediction->OnUncompressedPacket();
			break;
		case 4:
			Var("cl_pred_optimize")->SetIntValue(a % 3);
			Var("cl_predict")->SetIntValue((b & 1) ? 0 : 1);
			break;
		}
		++globals.m_nTickCount;
	}

	player->ReleaseObject();
	ProcessDataChangedEvents();
	C_BaseEntity::SetLocalPlayerEntity(nullptr);
	input->ShutdownInput();
	Var("cl_pred_optimize")->Revert();
	Var("cl_predict")->Revert();
	prediction->OnUncompressedPacket();
	g_pGameMovement = movementBefore;
	gpGlobals = globalsBefore;
	engine = engineBefore;
	return 0;
}
