// Building a user command and writing it into a packet, per command: the
// input object's BuildCommand (keys held: forward and a turn, the engine's
// view angles read and written, the seed's MD5) with WriteCommandDelta
// against the command before, beside the writer alone (WriteUserCmdDelta of
// the same two commands). The first checks that the written delta reads back
// as the ring's command.
#include <benchmark/benchmark.h>

#include <cstdlib>

#include "client/core/engineinterfaces.h"
#include "client/input/input.h"
#include "client/input/keybutton.h"
#include "fakeengineclient.h"
#include "game_shared/player/usercmd.h"
#include "spewcapture.h"
#include "tier1/bitbuf.h"

namespace
{
struct InputScope
{
	CFakeEngineClient fake;
	CEngineGlobals globals{};
	InputScope()
	{
		SpewOutputFunc(QuietSpew);
		engine = &fake;
		gpGlobals = &globals;
		ResetKeyButtons();
		input->InitInput();
		// Forward and a turn held with keys.
		in_forward = KeyButton{{87, 0}, KEY_HELD};
		in_left = KeyButton{{65, 0}, KEY_HELD};
	}
	~InputScope()
	{
		input->ShutdownInput();
		ResetKeyButtons();
		engine = nullptr;
		gpGlobals = nullptr;
	}
};

void BM_BuildAndWriteCommand(benchmark::State &state)
{
	InputScope scope;
	uint8 packet[64];
	int number = 1;
	input->BuildCommand(number, 0.015f, true);
	{
		input->BuildCommand(++number, 0.015f, true);
		CBitWriter writer(packet, sizeof(packet));
		if (!input->WriteCommandDelta(&writer, number - 1, number, true))
			std::abort();
		CBitReader reader(packet, sizeof(packet), writer.m_iCurBit);
		CUserCmd read;
		ReadUserCmdDelta(&reader, &read, input->GetCommandBySequence(number - 1));
		if (read.forwardmove != 400.0f || read.buttons != (0x8 | 0x80) || read.command_number != number)
			std::abort();
	}
	for (auto _ : state)
	{
		++number;
		scope.globals.m_nTickCount = number;
		input->BuildCommand(number, 0.015f, true);
		CBitWriter writer(packet, sizeof(packet));
		input->WriteCommandDelta(&writer, number - 1, number, true);
		benchmark::DoNotOptimize(packet);
	}
	state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_BuildAndWriteCommand);

void BM_WriterAlone(benchmark::State &state)
{
	InputScope scope;
	input->BuildCommand(1, 0.015f, true);
	input->BuildCommand(2, 0.015f, true);
	const CUserCmd from = *input->GetCommandBySequence(1);
	const CUserCmd to = *input->GetCommandBySequence(2);
	uint8 packet[64];
	for (auto _ : state)
	{
		CBitWriter writer(packet, sizeof(packet));
		WriteUserCmdDelta(&writer, &to, &from);
		benchmark::DoNotOptimize(packet);
	}
	state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_WriterAlone);
} // namespace
