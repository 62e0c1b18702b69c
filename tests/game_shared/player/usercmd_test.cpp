#include "game_shared/player/usercmd.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <new>
#include <string>
#include <vector>

#include "tier1/bitbuf.h"

namespace
{
// Random seeds of known command numbers: bytes 6 to 9 of the MD5 digest of
// the number's four little-endian bytes, computed independently, bit 31 clear.
constexpr int32 kSeedOf1 = 0x770b7539;
constexpr int32 kSeedOf42 = 0x6ff0f37c;

struct Encoded
{
	std::vector<uint8> bytes;
	int bits = 0;
	bool overflowed = false;
};

Encoded Encode(const CUserCmd &cmd, const CUserCmd &base)
{
	Encoded e;
	e.bytes.assign(64, 0);
	CBitWriter w(e.bytes.data(), static_cast<int32>(e.bytes.size()));
	WriteUserCmdDelta(&w, &cmd, &base);
	e.bits = w.m_iCurBit;
	e.overflowed = w.IsOverflowed();
	return e;
}

// The stream's bits in stream order, bit n being bit (n mod 8) of byte (n div 8).
std::string StreamBits(const Encoded &e)
{
	std::string s;
	for (int i = 0; i < e.bits; ++i)
		s += ((e.bytes[i >> 3] >> (i & 7)) & 1) ? '1' : '0';
	return s;
}

// An n-bit value as it appears in a stream, least significant bit first.
std::string Field(uint32 v, int n)
{
	std::string s;
	for (int i = 0; i < n; ++i)
		s += ((v >> i) & 1) ? '1' : '0';
	return s;
}

CUserCmd Decode(const Encoded &e, const CUserCmd &base, int *pBitsRead = nullptr, bool *pOverflow = nullptr)
{
	CBitReader r(e.bytes.data(), static_cast<int32>(e.bytes.size()), e.bits);
	CUserCmd out;
	ReadUserCmdDelta(&r, &out, &base);
	if (pBitsRead)
		*pBitsRead = r.m_iCurBit;
	if (pOverflow)
		*pOverflow = r.IsOverflowed();
	return out;
}

bool SameFloat(float a, float b)
{
	return std::memcmp(&a, &b, sizeof(float)) == 0;
}

// Field by field, floats bit for bit.
::testing::AssertionResult SameCommand(const CUserCmd &a, const CUserCmd &b)
{
	std::string diff;
	auto check = [&](bool same, const char *name) {
		if (!same)
			diff += std::string(" ") + name;
	};
	check(a.command_number == b.command_number, "command_number");
	check(a.tick_count == b.tick_count, "tick_count");
	check(SameFloat(a.viewangles.x, b.viewangles.x), "pitch");
	check(SameFloat(a.viewangles.y, b.viewangles.y), "yaw");
	check(SameFloat(a.viewangles.z, b.viewangles.z), "roll");
	check(SameFloat(a.forwardmove, b.forwardmove), "forwardmove");
	check(SameFloat(a.sidemove, b.sidemove), "sidemove");
	check(SameFloat(a.upmove, b.upmove), "upmove");
	check(a.buttons == b.buttons, "buttons");
	check(a.impulse == b.impulse, "impulse");
	check(a.weaponselect == b.weaponselect, "weaponselect");
	check(a.weaponsubtype == b.weaponsubtype, "weaponsubtype");
	check(a.random_seed == b.random_seed, "random_seed");
	check(a.mousedx == b.mousedx, "mousedx");
	check(a.mousedy == b.mousedy, "mousedy");
	check(a.hasbeenpredicted == b.hasbeenpredicted, "hasbeenpredicted");
	if (diff.empty())
		return ::testing::AssertionSuccess();
	return ::testing::AssertionFailure() << "fields differ:" << diff;
}

// A command with every field set to a value the wire carries exactly.
CUserCmd FullCommand()
{
	CUserCmd c;
	c.command_number = 100;
	c.tick_count = 200;
	c.viewangles.Init(350.00244140625f, 90.0f, 4.21875f);
	c.forwardmove = 450.0f;
	c.sidemove = -1.0f;
	c.upmove = -32768.0f;
	c.buttons = static_cast<int32>(0x80000001u);
	c.impulse = 201;
	c.weaponselect = 2047;
	c.weaponsubtype = 63;
	c.mousedx = -32768;
	c.mousedy = 32767;
	return c;
}
} // namespace

TEST(UserCmd, DefaultIsAllZeroAndCopyTakesEveryField)
{
	// Built over dirty memory, so that a field left unset shows.
	alignas(CUserCmd) unsigned char storage[sizeof(CUserCmd)];
	std::memset(storage, 0xAB, sizeof(storage));
	const CUserCmd *zero = new (storage) CUserCmd;
	EXPECT_EQ(zero->command_number, 0);
	EXPECT_EQ(zero->tick_count, 0);
	EXPECT_TRUE(zero->viewangles == QAngle(0.0f, 0.0f, 0.0f));
	EXPECT_EQ(zero->forwardmove, 0.0f);
	EXPECT_EQ(zero->sidemove, 0.0f);
	EXPECT_EQ(zero->upmove, 0.0f);
	EXPECT_EQ(zero->buttons, 0);
	EXPECT_EQ(zero->impulse, 0);
	EXPECT_EQ(zero->weaponselect, 0);
	EXPECT_EQ(zero->weaponsubtype, 0);
	EXPECT_EQ(zero->random_seed, 0);
	EXPECT_EQ(zero->mousedx, 0);
	EXPECT_EQ(zero->mousedy, 0);
	EXPECT_FALSE(zero->hasbeenpredicted);
	zero->~CUserCmd();

	CUserCmd src = FullCommand();
	src.random_seed = 12345;
	src.hasbeenpredicted = true;
	CUserCmd dst;
	dst = src;
	EXPECT_TRUE(SameCommand(dst, src));
	const CUserCmd constructed(src);
	EXPECT_TRUE(SameCommand(constructed, src));
}

TEST(UserCmd, PredictedCommandCostsThirteenZeroBits)
{
	CUserCmd base = FullCommand();
	base.random_seed = 999;
	base.hasbeenpredicted = true;
	CUserCmd cmd = base;
	cmd.command_number = 42; // base 100: not predicted, so first from a base of 41
	base.command_number = 41;
	cmd.tick_count = base.tick_count + 1;

	const Encoded e = Encode(cmd, base);
	EXPECT_EQ(e.bits, 13);
	EXPECT_EQ(StreamBits(e), std::string(13, '0'));

	int bitsRead = 0;
	bool overflow = true;
	const CUserCmd out = Decode(e, base, &bitsRead, &overflow);
	EXPECT_EQ(bitsRead, 13);
	EXPECT_FALSE(overflow);
	CUserCmd expected = cmd;
	expected.random_seed = kSeedOf42; // derived afresh, not the base's
	expected.hasbeenpredicted = true; // not sent: the base's
	EXPECT_TRUE(SameCommand(out, expected));
}

TEST(UserCmd, EveryFieldChangedHasExactWireLayout)
{
	CUserCmd cmd = FullCommand();
	cmd.viewangles.Init(-10.0f, 90.0f, 5.0f);
	cmd.forwardmove = 450.9f;
	const CUserCmd base; // all zero

	const std::string expected = "1" + Field(100, 32) // command number
								 + "1" + Field(200, 32) // tick count
								 + "1" + Field(63716, 16) // pitch -10
								 + "1" + Field(16384, 16) // yaw 90
								 + "1" + Field(3, 8) // roll 5
								 + "1" + Field(450, 15) + "0" // forward 450.9
								 + "1" + Field(0x7FFF, 15) + "1" // side -1
								 + "1" + Field(0, 15) + "1" // up -32768
								 + "1" + Field(0x80000001u, 32) // buttons
								 + "1" + Field(201, 8) // impulse
								 + "1" + Field(2047, 11) + "1" + Field(63, 6) // weapon, subtype
								 + "1" + Field(0, 15) + "1" // mouse x -32768
								 + "1" + Field(0x7FFF, 15) + "0"; // mouse y 32767
	const Encoded e = Encode(cmd, base);
	EXPECT_FALSE(e.overflowed);
	EXPECT_EQ(StreamBits(e), expected);

	int bitsRead = 0;
	const CUserCmd out = Decode(e, base, &bitsRead);
	EXPECT_EQ(bitsRead, static_cast<int>(expected.size()));
	CUserCmd want = FullCommand(); // quantised values
	want.random_seed = out.random_seed; // seeds are checked against known values elsewhere
	EXPECT_TRUE(SameCommand(out, want));
}

TEST(UserCmd, EveryFieldRoundTripsAloneAndTogether)
{
	const CUserCmd base = FullCommand();
	struct Change
	{
		const char *name;
		void (*apply)(CUserCmd &);
	} changes[] = {
		{"command_number", [](CUserCmd &c) { c.command_number = -5; }},
		{"tick_count", [](CUserCmd &c) { c.tick_count = 0x7FFFFFFF; }},
		{"pitch", [](CUserCmd &c) { c.viewangles.x = 0.0054931640625f; }},
		{"yaw", [](CUserCmd &c) { c.viewangles.y = 359.9945068359375f; }},
		{"roll", [](CUserCmd &c) { c.viewangles.z = 358.59375f; }},
		{"forwardmove", [](CUserCmd &c) { c.forwardmove = 32767.0f; }},
		{"sidemove", [](CUserCmd &c) { c.sidemove = 0.0f; }},
		{"upmove", [](CUserCmd &c) { c.upmove = 320.0f; }},
		{"buttons", [](CUserCmd &c) { c.buttons = 0x7FFFFFFF; }},
		{"impulse", [](CUserCmd &c) { c.impulse = 255; }},
		{"weapon", [](CUserCmd &c) { c.weaponselect = 1, c.weaponsubtype = 0; }},
		{"mousedx", [](CUserCmd &c) { c.mousedx = 1; }},
		{"mousedy", [](CUserCmd &c) { c.mousedy = -1; }},
	};
	CUserCmd all = base;
	all.command_number = base.command_number + 1;
	all.tick_count = base.tick_count + 1;
	for (const Change &ch : changes)
	{
		CUserCmd cmd = base;
		cmd.command_number = base.command_number + 1;
		cmd.tick_count = base.tick_count + 1;
		ch.apply(cmd);
		ch.apply(all);
		const Encoded e = Encode(cmd, base);
		CUserCmd out = Decode(e, base);
		cmd.random_seed = out.random_seed;
		EXPECT_TRUE(SameCommand(out, cmd)) << ch.name;
		EXPECT_GT(e.bits, 13) << ch.name;
	}
	const Encoded e = Encode(all, base);
	const CUserCmd out = Decode(e, base);
	all.random_seed = out.random_seed;
	EXPECT_TRUE(SameCommand(out, all));
}

TEST(UserCmd, AngleEncodingsAtTheirEdges)
{
	struct Case
	{
		int field; // 0 pitch, 1 yaw, 2 roll
		float angle;
		uint32 code;
		float arrives;
	} cases[] = {
		{1, -10.0f, 63716, 350.00244140625f},
		{0, 360.0f, 0, 0.0f},
		{2, 5.0f, 3, 4.21875f},
		{0, 180.0f, 32768, 180.0f},
		{0, 359.999f, 65535, 359.9945068359375f}, // just below a full turn: the last step
		{2, 359.999f, 255, 358.59375f},
		{1, -0.001f, 0, 0.0f}, // truncation toward zero, not down
		{1, -360.0f, 0, 0.0f},
		{1, 450.0f, 16384, 90.0f}, // beyond a turn: wraps
		{1, -725.0f, 64626, 355.001220703125f},
		{0, 0.0054931640625f, 1, 0.0054931640625f}, // exactly one step
		{0, 0.00549316f, 0, 0.0f}, // a hair below one step
		{1, 1e30f, 0, 0.0f}, // far out of range: a multiple of a full turn in 16 bits
		{1, std::numeric_limits<float>::quiet_NaN(), 0, 0.0f},
		{1, std::numeric_limits<float>::infinity(), 0, 0.0f},
	};
	const int bits[3] = {16, 16, 8};
	for (const Case &c : cases)
	{
		CUserCmd base;
		base.viewangles.Init(12.0f, 12.0f, 12.0f); // differs from every angle above
		CUserCmd cmd = base;
		cmd.command_number = 1;
		cmd.tick_count = 1;
		cmd.viewangles[c.field] = c.angle;
		const Encoded e = Encode(cmd, base);
		ASSERT_EQ(e.bits, 13 + bits[c.field]) << c.angle;
		std::string expected = "00";
		for (int f = 0; f < 3; ++f)
			expected += f == c.field ? "1" + Field(c.code, bits[f]) : "0";
		expected += std::string(8, '0');
		EXPECT_EQ(StreamBits(e), expected) << c.angle;
		const CUserCmd out = Decode(e, base);
		EXPECT_TRUE(SameFloat(out.viewangles[c.field], c.arrives))
			<< c.angle << " arrived as " << out.viewangles[c.field];
		for (int f = 0; f < 3; ++f)
		{
			if (f != c.field)
			{
				EXPECT_EQ(out.viewangles[f], 12.0f);
			}
		}
	}
}

TEST(UserCmd, MoveAndSigned16EncodingsAtTheirEdges)
{
	struct Case
	{
		float move;
		uint32 low15;
		int sign;
		float arrives;
	} cases[] = {
		{450.9f, 450, 0, 450.0f},
		{-0.5f, 0, 0, 0.0f}, // truncates to 0: positive zero, sign bit clear
		{-450.9f, 0x7FFF - 449, 1, -450.0f},
		{32767.0f, 0x7FFF, 0, 32767.0f},
		{-32768.0f, 0, 1, -32768.0f},
		{-1.0f, 0x7FFF, 1, -1.0f},
		{0.999f, 0, 0, 0.0f},
		{std::numeric_limits<float>::quiet_NaN(), 0, 0, 0.0f},
		{-std::numeric_limits<float>::infinity(), 0, 0, 0.0f},
	};
	for (const Case &c : cases)
	{
		CUserCmd base;
		base.forwardmove = 7.0f;
		CUserCmd cmd = base;
		cmd.command_number = 1;
		cmd.tick_count = 1;
		cmd.forwardmove = c.move;
		const Encoded e = Encode(cmd, base);
		const std::string expected = "00000" + ("1" + Field(c.low15, 15) + (c.sign ? "1" : "0")) + std::string(7, '0');
		EXPECT_EQ(StreamBits(e), expected) << c.move;
		const CUserCmd out = Decode(e, base);
		EXPECT_TRUE(SameFloat(out.forwardmove, c.arrives)) << c.move << " arrived as " << out.forwardmove;
	}

	// A NaN on either side counts as a change; equal values, and zeros of
	// either sign, do not.
	const float nan = std::numeric_limits<float>::quiet_NaN();
	struct Pair
	{
		float value, base;
		bool sent;
	} pairs[] = {{nan, nan, true}, {nan, 0.0f, true}, {0.0f, nan, true}, {-0.0f, 0.0f, false}, {3.0f, 3.0f, false}};
	for (const Pair &p : pairs)
	{
		CUserCmd base;
		base.sidemove = p.base;
		base.viewangles.y = p.base;
		CUserCmd cmd = base;
		cmd.command_number = 1;
		cmd.tick_count = 1;
		cmd.sidemove = p.value;
		cmd.viewangles.y = p.value;
		EXPECT_EQ(Encode(cmd, base).bits, p.sent ? 13 + 16 + 16 : 13) << p.value << " vs " << p.base;
	}

	// Mouse deltas at the ends of their range, and a change sent only when the
	// 16-bit values differ.
	for (int16 d : {int16(-32768), int16(-1), int16(0), int16(1), int16(32767)})
	{
		CUserCmd base;
		base.mousedx = base.mousedy = 5;
		CUserCmd cmd = base;
		cmd.command_number = 1;
		cmd.tick_count = 1;
		cmd.mousedx = d;
		cmd.mousedy = static_cast<int16>(-d - 1);
		const Encoded e = Encode(cmd, base);
		const CUserCmd out = Decode(e, base);
		EXPECT_EQ(out.mousedx, d);
		EXPECT_EQ(out.mousedy, static_cast<int16>(-d - 1));
		const std::string tail = StreamBits(e).substr(11);
		const std::string x = "1" + Field(static_cast<uint32>(d) & 0x7FFF, 15) + (d < 0 ? "1" : "0");
		const std::string y = "1" + Field(static_cast<uint32>(-d - 1) & 0x7FFF, 15) + (-d - 1 < 0 ? "1" : "0");
		EXPECT_EQ(tail, x + y) << d;
	}
}

TEST(UserCmd, CommandNumberAndTickPredictedAsBasePlusOne)
{
	struct Case
	{
		int32 baseValue, value;
		bool sent;
	} cases[] = {
		{0, 1, false}, // first command of a packet, against the all-zero command
		{0, 0, true},
		{0, 2, true},
		{41, 42, false},
		{41, 41, true}, // repeating the base is a change
		{0x7FFFFFFF, std::numeric_limits<int32>::min(), false}, // the prediction wraps
		{-1, 0, false},
	};
	for (const Case &c : cases)
	{
		for (int field = 0; field < 2; ++field)
		{
			CUserCmd base;
			base.command_number = base.tick_count = c.baseValue;
			CUserCmd cmd; // the other field predicted
			cmd.command_number = cmd.tick_count = static_cast<int32>(static_cast<uint32>(c.baseValue) + 1u);
			(field == 0 ? cmd.command_number : cmd.tick_count) = c.value;
			const Encoded e = Encode(cmd, base);
			ASSERT_EQ(e.bits, c.sent ? 13 + 32 : 13) << c.baseValue << " -> " << c.value << " field " << field;
			const CUserCmd out = Decode(e, base);
			EXPECT_EQ(out.command_number, cmd.command_number);
			EXPECT_EQ(out.tick_count, cmd.tick_count);
		}
	}
}

TEST(UserCmd, WeaponSubtypeTravelsOnlyWithAChangedWeapon)
{
	CUserCmd base;
	base.weaponselect = 7;
	base.weaponsubtype = 2;

	// Subtype alone: not transmitted, the receiver keeps the base's.
	CUserCmd cmd = base;
	cmd.command_number = cmd.tick_count = 1;
	cmd.weaponsubtype = 5;
	Encoded e = Encode(cmd, base);
	EXPECT_EQ(e.bits, 13);
	EXPECT_EQ(Decode(e, base).weaponsubtype, 2);

	// New weapon, same subtype: the subtype's own change bit is 0.
	cmd.weaponselect = 9;
	cmd.weaponsubtype = 2;
	e = Encode(cmd, base);
	EXPECT_EQ(StreamBits(e), std::string(10, '0') + "1" + Field(9, 11) + "0" + "00");
	CUserCmd out = Decode(e, base);
	EXPECT_EQ(out.weaponselect, 9);
	EXPECT_EQ(out.weaponsubtype, 2);

	// Values wider than their fields are cut to them.
	cmd.weaponselect = 2048 + 9;
	cmd.weaponsubtype = 64 + 3;
	out = Decode(Encode(cmd, base), base);
	EXPECT_EQ(out.weaponselect, 9);
	EXPECT_EQ(out.weaponsubtype, 3);
}

TEST(UserCmd, StreamCutShortKeepsBaseValuesAndSetsOverflow)
{
	CUserCmd base = FullCommand();
	base.hasbeenpredicted = true;
	CUserCmd cmd = base;
	cmd.command_number = 7;
	cmd.tick_count = 8;
	cmd.buttons = 0x11;
	cmd.impulse = 100;
	cmd.weaponselect = 3;
	cmd.weaponsubtype = 1;
	cmd.mousedx = 10;
	cmd.mousedy = -10;
	Encoded e = Encode(cmd, base);

	// Cut right after the buttons (rows 1, 2, 3 unchanged angles, 3 moves, buttons).
	const int cut = (1 + 32) * 2 + 3 + 3 + (1 + 32);
	e.bits = cut;
	int bitsRead = 0;
	bool overflow = false;
	const CUserCmd out = Decode(e, base, &bitsRead, &overflow);
	EXPECT_TRUE(overflow);
	EXPECT_EQ(bitsRead, cut);
	CUserCmd expected = base;
	expected.command_number = 7;
	expected.tick_count = 8;
	expected.buttons = 0x11;
	expected.random_seed = out.random_seed;
	EXPECT_TRUE(SameCommand(out, expected));

	// Nothing at all: every field predicted from the base.
	e.bits = 0;
	const CUserCmd empty = Decode(e, base, nullptr, &overflow);
	EXPECT_TRUE(overflow);
	expected = base;
	expected.command_number = base.command_number + 1;
	expected.tick_count = base.tick_count + 1;
	expected.random_seed = empty.random_seed;
	EXPECT_TRUE(SameCommand(empty, expected));

	// Cut inside a value: the value reads as 0.
	e.bits = 1 + 16;
	const CUserCmd mid = Decode(e, base, nullptr, &overflow);
	EXPECT_TRUE(overflow);
	EXPECT_EQ(mid.command_number, 0);
	EXPECT_EQ(mid.tick_count, base.tick_count + 1);
}

TEST(UserCmd, WriterOverflowIsRecordedInTheWriter)
{
	const CUserCmd cmd = FullCommand();
	const CUserCmd base;
	uint8 buffer[8] = {};
	CBitWriter w(buffer, sizeof(buffer));
	WriteUserCmdDelta(&w, &cmd, &base);
	EXPECT_TRUE(w.IsOverflowed());
	EXPECT_LE(w.m_iCurBit, 64);
}

TEST(UserCmd, BatchReadOldestFirstAgainstThePreviousCommand)
{
	// Three commands as a client sends them: each against the one before, the
	// first against an all-zero command; read back in place the way the
	// server's intake does, into slots newest first.
	CUserCmd sent[3];
	for (int i = 0; i < 3; ++i)
	{
		sent[i].command_number = 1 + i;
		sent[i].tick_count = 500 + i;
		sent[i].viewangles.Init(0.0f, 90.0f * i, 0.0f);
		sent[i].forwardmove = i == 1 ? 400.0f : 0.0f;
		sent[i].buttons = i == 2 ? 1 : 0;
	}
	uint8 buffer[64] = {};
	CBitWriter w(buffer, sizeof(buffer));
	const CUserCmd zero;
	for (int i = 0; i < 3; ++i)
		WriteUserCmdDelta(&w, &sent[i], i == 0 ? &zero : &sent[i - 1]);
	ASSERT_FALSE(w.IsOverflowed());
	// 1: tick sent; 2: yaw and forward; 3: yaw, forward back to 0, buttons.
	EXPECT_EQ(w.m_iCurBit, (13 + 32) + (13 + 16 + 16) + (13 + 16 + 16 + 32));

	CBitReader r(buffer, sizeof(buffer), w.m_iCurBit);
	CUserCmd slots[3];
	const CUserCmd *prev = &zero;
	for (int i = 2; i >= 0; --i)
	{
		ReadUserCmdDelta(&r, &slots[i], prev);
		prev = &slots[i];
	}
	EXPECT_FALSE(r.IsOverflowed());
	EXPECT_EQ(r.m_iCurBit, w.m_iCurBit);
	EXPECT_EQ(slots[2].random_seed, kSeedOf1);
	for (int i = 0; i < 3; ++i)
	{
		CUserCmd want = sent[i];
		want.random_seed = slots[2 - i].random_seed;
		EXPECT_TRUE(SameCommand(slots[2 - i], want)) << i;
		EXPECT_GE(slots[2 - i].random_seed, 0);
	}

	// Reading into the base itself gives the same command.
	CBitReader again(buffer, sizeof(buffer), w.m_iCurBit);
	CUserCmd rolling;
	for (int i = 0; i < 3; ++i)
	{
		ReadUserCmdDelta(&again, &rolling, &rolling);
		EXPECT_TRUE(SameCommand(rolling, slots[2 - i])) << i;
	}
}
