// Reads arbitrary bytes as a packet of user commands the way the server's
// intake does (each command against the one read before, the first against an
// all-zero command), checks every decoded command, then writes the decoded
// commands back as a client would and reads them again: the second reading
// must give back exactly the same commands and use exactly the bits written.
// The same bytes also serve as the raw fields of one command (any floats,
// NaNs and out-of-range integers included) for the writer.
//
// Input: byte 0 picks the number of commands (0 to 30); the rest is the
// stream, held in an exact-size heap block so that any access past it is
// caught by the sanitizers.
#include <cmath>
#include <cstdint>
#include <cstring>
#include <memory>

#include "fuzzcheck.h"
#include "game_shared/player/usercmd.h"
#include "tier1/bitbuf.h"
#include "tier1/checksum_md5.h"

namespace
{
constexpr int kMaxCommands = 30;
// Far more than the widest command (about 260 bits) times the commands.
constexpr int kWriteBytes = 2048;

bool SameFloat(float a, float b)
{
	return std::memcmp(&a, &b, sizeof(float)) == 0;
}

bool SameCommand(const CUserCmd &a, const CUserCmd &b)
{
	return a.command_number == b.command_number && a.tick_count == b.tick_count &&
		   SameFloat(a.viewangles.x, b.viewangles.x) && SameFloat(a.viewangles.y, b.viewangles.y) &&
		   SameFloat(a.viewangles.z, b.viewangles.z) && SameFloat(a.forwardmove, b.forwardmove) &&
		   SameFloat(a.sidemove, b.sidemove) && SameFloat(a.upmove, b.upmove) && a.buttons == b.buttons &&
		   a.impulse == b.impulse && a.weaponselect == b.weaponselect && a.weaponsubtype == b.weaponsubtype &&
		   a.random_seed == b.random_seed && a.mousedx == b.mousedx && a.mousedy == b.mousedy &&
		   a.hasbeenpredicted == b.hasbeenpredicted;
}

bool IsAngle(float a, int bits)
{
	if (!(a >= 0.0f && a < 360.0f))
		return false;
	const float steps = a / (360.0f / static_cast<float>(1 << bits));
	return steps == std::trunc(steps);
}

bool IsMoveValue(float f)
{
	return f >= -32768.0f && f <= 32767.0f && f == std::trunc(f) && !(f == 0.0f && std::signbit(f));
}

// What any decoded command satisfies, whatever the bits, given a base that
// satisfies it too (or the all-zero command).
void CheckDecoded(const CUserCmd &c)
{
	FuzzCheck(IsAngle(c.viewangles.x, 16) && IsAngle(c.viewangles.y, 16) && IsAngle(c.viewangles.z, 8));
	FuzzCheck(IsMoveValue(c.forwardmove) && IsMoveValue(c.sidemove) && IsMoveValue(c.upmove));
	FuzzCheck(c.weaponselect >= 0 && c.weaponselect < 2048);
	FuzzCheck(c.weaponsubtype >= 0 && c.weaponsubtype < 64);
	FuzzCheck(c.random_seed == static_cast<int32>(MD5_SeedFromInt(static_cast<uint32>(c.command_number)) & 0x7FFFFFFFu));
	FuzzCheck(!c.hasbeenpredicted);
}

// The format sends the subtype only behind a changed weapon selection, so a
// subtype that changed alone cannot travel: the receiver keeps the previous
// one. Applied in order, this gives the commands a writer can reproduce.
void KeepUnsendableSubtypes(CUserCmd *cmds, int count)
{
	for (int i = 0; i < count; ++i)
	{
		const int32 prevWeapon = i ? cmds[i - 1].weaponselect : 0;
		const int32 prevSubtype = i ? cmds[i - 1].weaponsubtype : 0;
		if (cmds[i].weaponselect == prevWeapon)
			cmds[i].weaponsubtype = prevSubtype;
	}
}

// Writes the commands against each other, reads them back and compares.
void CheckRoundTrip(const CUserCmd *cmds, int count)
{
	std::unique_ptr<uint8[]> out(new uint8[kWriteBytes]());
	CBitWriter w(out.get(), kWriteBytes);
	const CUserCmd zero;
	for (int i = 0; i < count; ++i)
		WriteUserCmdDelta(&w, &cmds[i], i ? &cmds[i - 1] : &zero);
	FuzzCheck(!w.IsOverflowed());
	FuzzCheck(w.m_iCurBit >= 13 * count);

	CBitReader r(out.get(), kWriteBytes, w.m_iCurBit);
	CUserCmd back[kMaxCommands];
	for (int i = 0; i < count; ++i)
	{
		ReadUserCmdDelta(&r, &back[i], i ? &back[i - 1] : &zero);
		FuzzCheck(SameCommand(back[i], cmds[i]));
	}
	FuzzCheck(!r.IsOverflowed());
	FuzzCheck(r.m_iCurBit == w.m_iCurBit);
}

// One command from raw bytes: every field as it lies in memory.
CUserCmd RawCommand(const uint8 *p)
{
	CUserCmd c;
	std::memcpy(&c.command_number, p + 0, 4);
	std::memcpy(&c.tick_count, p + 4, 4);
	std::memcpy(&c.viewangles.x, p + 8, 4);
	std::memcpy(&c.viewangles.y, p + 12, 4);
	std::memcpy(&c.viewangles.z, p + 16, 4);
	std::memcpy(&c.forwardmove, p + 20, 4);
	std::memcpy(&c.sidemove, p + 24, 4);
	std::memcpy(&c.upmove, p + 28, 4);
	std::memcpy(&c.buttons, p + 32, 4);
	c.impulse = p[36];
	std::memcpy(&c.weaponselect, p + 37, 4);
	std::memcpy(&c.weaponsubtype, p + 41, 4);
	std::memcpy(&c.random_seed, p + 45, 4);
	std::memcpy(&c.mousedx, p + 49, 2);
	std::memcpy(&c.mousedy, p + 51, 2);
	c.hasbeenpredicted = (p[53] & 1) != 0;
	return c;
}
constexpr size_t kRawCommandBytes = 54;
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
	if (size < 1)
		return 0;
	const int count = data[0] % (kMaxCommands + 1);
	const size_t n = size - 1;
	std::unique_ptr<uint8[]> stream(new uint8[n ? n : 1]);
	if (n)
		std::memcpy(stream.get(), data + 1, n);
	const int32 nBytes = static_cast<int32>(n);

	// The intake: oldest first, each against the previous command.
	CBitReader r(stream.get(), nBytes);
	const CUserCmd zero;
	CUserCmd cmds[kMaxCommands];
	for (int i = 0; i < count; ++i)
	{
		const CUserCmd &base = i ? cmds[i - 1] : zero;
		const bool wasOverflowed = r.IsOverflowed();
		const int32 before = r.m_iCurBit;
		ReadUserCmdDelta(&r, &cmds[i], &base);
		FuzzCheck(r.m_iCurBit >= 0 && r.m_iCurBit <= r.m_nDataBits && r.m_nDataBits <= 8 * nBytes);
		FuzzCheck(!wasOverflowed || r.IsOverflowed());
		if (wasOverflowed)
		{
			// Past the end: every field as predicted from the base.
			FuzzCheck(r.m_iCurBit == before);
			CUserCmd predicted = base;
			predicted.command_number = static_cast<int32>(static_cast<uint32>(base.command_number) + 1u);
			predicted.tick_count = static_cast<int32>(static_cast<uint32>(base.tick_count) + 1u);
			predicted.random_seed = cmds[i].random_seed;
			FuzzCheck(SameCommand(cmds[i], predicted));
		}
		else if (!r.IsOverflowed())
		{
			FuzzCheck(r.m_iCurBit - before >= 13);
		}
		CheckDecoded(cmds[i]);
	}

	// The client's side: the decoded commands written back and read again.
	KeepUnsendableSubtypes(cmds, count);
	CheckRoundTrip(cmds, count);

	// The writer with raw fields; what it sends decodes to valid values, and
	// those travel unchanged from then on.
	if (n >= kRawCommandBytes)
	{
		const CUserCmd raw = RawCommand(stream.get());
		uint8 out[64] = {};
		CBitWriter w(out, sizeof(out));
		WriteUserCmdDelta(&w, &raw, &zero);
		FuzzCheck(!w.IsOverflowed());
		CBitReader back(out, sizeof(out), w.m_iCurBit);
		CUserCmd decoded;
		ReadUserCmdDelta(&back, &decoded, &zero);
		FuzzCheck(!back.IsOverflowed() && back.m_iCurBit == w.m_iCurBit);
		CheckDecoded(decoded);
		KeepUnsendableSubtypes(&decoded, 1);
		CheckRoundTrip(&decoded, 1);
	}
	return 0;
}
