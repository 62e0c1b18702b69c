// Console lines to the client's input commands, each followed by a user
// command built and written: the input is lines of "<command> <arguments>"
// (at most 64), where the command is one of the client's "+"/"-" button
// commands, "impulse", "force_centerview", "pwatchent" or "pwatchvar" (a
// name the client does not register is skipped). After every line the next
// command number is built, encoded, decoded into the ring and written as a
// delta against the one before. Whatever the lines:
//   - no button holds a state bit beyond held, pressed and released;
//   - the command carries none of the bits the client never sets, its seed is
//     MD5_SeedFromInt(n) with bit 31 clear, its pitch and roll stay within
//     their limits and its moves within the keys' speeds;
//   - the decoded ring entry encodes and decodes to itself again (an angle
//     that quantizes to zero may be sent the first time and not the second:
//     the values agree, not always the bits), and the delta against the
//     previous command reads back as that entry.
#include <cmath>
#include <cstdio>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "client/core/engineinterfaces.h"
#include "client/input/input.h"
#include "client/input/keybutton.h"
#include "fakeengineclient.h"
#include "fuzzlines.h"
#include "game_shared/player/usercmd.h"
#include "spewcapture.h"
#include "tier1/bitbuf.h"
#include "tier1/checksum_md5.h"
#include "tier1/convar.h"

namespace
{
// A property that failed names itself before the abort.
#define Check(condition)                                                                                               \
	do                                                                                                                 \
	{                                                                                                                  \
		if (!(condition))                                                                                              \
		{                                                                                                              \
			fprintf(stderr, "fuzz_inputcommands: %s\n", #condition);                                                  \
			abort();                                                                                                   \
		}                                                                                                              \
	} while (0)

bool IsInputCommand(const std::string &word)
{
	if (word.size() > 1 && (word[0] == '+' || word[0] == '-'))
		return true;
	return word == "impulse" || word == "force_centerview" || word == "pwatchent" || word == "pwatchvar";
}

struct Encoded
{
	uint8 bytes[64] = {};
	int bits = 0;
};

Encoded Encode(int number)
{
	Encoded e;
	CBitWriter writer(e.bytes, sizeof(e.bytes));
	input->EncodeCommand(&writer, number);
	Check(!writer.IsOverflowed());
	e.bits = writer.m_iCurBit;
	return e;
}

bool SameCommand(const CUserCmd &a, const CUserCmd &b)
{
	return a.command_number == b.command_number && a.tick_count == b.tick_count && a.viewangles == b.viewangles &&
		   a.forwardmove == b.forwardmove && a.sidemove == b.sidemove && a.upmove == b.upmove &&
		   a.buttons == b.buttons && a.impulse == b.impulse && a.weaponselect == b.weaponselect &&
		   a.random_seed == b.random_seed && a.mousedx == b.mousedx && a.mousedy == b.mousedy;
}

void CheckButtons()
{
	int count = 0;
	const ButtonBit *bits = ButtonBits(count);
	for (int i = 0; i < count; ++i)
		Check((bits[i].button->state & ~(KEY_HELD | KEY_PRESSED | KEY_RELEASED)) == 0);
}

void CheckCommand(const CUserCmd &cmd, int number)
{
	Check(cmd.command_number == number);
	Check((cmd.buttons & (0x40 | 0x1000 | 0x400000 | static_cast<int32>(0x80000000u))) == 0);
	Check(cmd.random_seed == static_cast<int32>(MD5_SeedFromInt(static_cast<uint32>(number)) & 0x7FFFFFFFu));
	Check(std::fabs(cmd.viewangles.x) <= 89.0f && std::fabs(cmd.viewangles.z) <= 50.0f);
	Check(std::fabs(cmd.forwardmove) <= 400.0f && std::fabs(cmd.sidemove) <= 800.0f && std::fabs(cmd.upmove) <= 320.0f);
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
	SpewOutputFunc(QuietSpew);
	static CFakeEngineClient fake;
	static CEngineGlobals globals{};
	static bool started = false;
	engine = &fake;
	gpGlobals = &globals;
	if (!started)
	{
		input->InitInput();
		started = true;
	}
	ResetKeyButtons();
	fake.m_ViewAngles = QAngle(0.0f, 0.0f, 0.0f);

	const std::vector<std::string> lines = FuzzLines(data, size, 64);
	int number = 0;
	std::string word, rest;
	for (const std::string &line : lines)
	{
		SplitFirstWord(line, word, rest);
		ConCommandBase *base = IsInputCommand(word) ? ConVar_FindCommandBase(word.c_str()) : nullptr;
		if (base && base->IsExecutable())
		{
			fake.m_Args.assign(1, word);
			size_t at = 0;
			while (at < rest.size() && fake.m_Args.size() < 8)
			{
				const size_t end = rest.find(' ', at);
				const std::string argument = rest.substr(at, end == std::string::npos ? std::string::npos : end - at);
				if (!argument.empty())
					fake.m_Args.push_back(argument);
				at = end == std::string::npos ? rest.size() : end + 1;
			}
			static_cast<ConCommand *>(base)->Run();
			fake.m_Args.clear();
		}
		CheckButtons();

		++number;
		globals.m_nTickCount = number;
		input->BuildCommand(number, 0.015f, true);
		const CUserCmd *built = input->GetCommandBySequence(number);
		Check(built != nullptr);
		CheckCommand(*built, number);

		// Through its encoding into the ring, and out again the same.
		const Encoded first = Encode(number);
		CBitReader reader(first.bytes, sizeof(first.bytes), first.bits);
		input->DecodeCommand(&reader, number);
		Check(!reader.IsOverflowed());
		const Encoded second = Encode(number);
		CBitReader again(second.bytes, sizeof(second.bytes), second.bits);
		const CUserCmd cleared;
		CUserCmd reread;
		ReadUserCmdDelta(&again, &reread, &cleared);
		Check(SameCommand(reread, *input->GetCommandBySequence(number)));

		// The delta against the one before reads back as the ring entry.
		uint8 packet[128];
		CBitWriter writer(packet, sizeof(packet));
		Check(input->WriteCommandDelta(&writer, number - 1, number, true));
		CBitReader delta(packet, sizeof(packet), writer.m_iCurBit);
		const CUserCmd *previous = input->GetCommandBySequence(number - 1);
		CUserCmd read;
		ReadUserCmdDelta(&delta, &read, previous ? previous : &cleared);
		Check(SameCommand(read, *input->GetCommandBySequence(number)));
	}
	ResetKeyButtons();
	return 0;
}
