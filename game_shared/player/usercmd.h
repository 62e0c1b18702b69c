// CUserCmd: one player's input for one simulation tick, and its bit-stream
// coding between the client and the server.
//
// Commands travel as deltas: each one is written against the command before
// it (the first of a packet against an all-zero command), every field behind
// one change bit, so an idle player costs 13 bits per command. The encoding is
// a wire format that client and server must produce and read bit for bit:
//
//   field              change bit is 1 when            value (when the bit is 1)
//   command number     != base + 1                     unsigned 32
//   tick count         != base + 1                     unsigned 32
//   pitch, yaw         != base                         angle 16
//   roll               != base                         angle 8
//   forward/side/up    != base                         move value
//   buttons            != base                         unsigned 32
//   impulse            != base                         unsigned 8
//   weapon select      != base                         unsigned 11, then:
//     weapon subtype   != base                         unsigned 6
//   mouse x, mouse y   != base (16-bit values)         signed 16
//
// A field whose bit is 0 takes the base's value (command number and tick
// count: the base's plus 1). The weapon subtype travels only behind a changed
// weapon selection. The random seed is not sent: the reader derives it from
// the command number; the predicted flag is not sent either.
//
// - angle n: (angle / 360 * 2^n) truncated toward zero, low n bits; read back
//   as v * 360 / 2^n, in [0, 360).
// - signed 16: the low 15 bits of the two's-complement value, then a sign bit
//   (1 for negative); read back as u - 32768 when the sign bit is set.
// - move value: the float truncated toward zero, sent as signed 16.
//
// A float field counts as changed when the two values are not equal, which
// includes either being not a number.
#pragma once

#include "tier0/platform.h"
#include "tier1/vector.h"

class CBitWriter;
class CBitReader;

class CUserCmd
{
public:
	// Every field zero.
	CUserCmd() = default;
	virtual ~CUserCmd() = default;

	// Copies every field; the virtual-table link stays the object's own.
	CUserCmd(const CUserCmd &other) = default;
	CUserCmd &operator=(const CUserCmd &other) = default;

	// Fields, in this order.
	int32 command_number = 0; // sequence number the engine gave the command
	int32 tick_count = 0; // the client's tick count when it was built
	QAngle viewangles{0.0f, 0.0f, 0.0f}; // pitch, yaw, roll in degrees
	float forwardmove = 0.0f; // wished movement, units per second: forward,
	float sidemove = 0.0f; // right
	float upmove = 0.0f; // and up positive
	int32 buttons = 0; // button bits
	uint8 impulse = 0;
	int32 weaponselect = 0; // entity index of the weapon to switch to, 0 for none
	int32 weaponsubtype = 0;
	int32 random_seed = 0; // 0 to 0x7FFFFFFF, derived from the command number
	int16 mousedx = 0; // mouse turn of this command, in mouse units
	int16 mousedy = 0;
	bool hasbeenpredicted = false; // set once client prediction has run the command
};

// Appends cmd, encoded against base, to the writer. Running out of room sets
// the writer's overflow flag (the caller decides what to do with the packet).
// The sender keeps values within their fields; one that does not fit is cut
// to the field's low bits (a weapon index of 2048 or more, a subtype of 64 or
// more; a move value outside -32768..32767 keeps its low 15 bits and its
// sign). A move value or angle that is not a finite number is sent as 0.
void WriteUserCmdDelta(CBitWriter *buf, const CUserCmd *cmd, const CUserCmd *base);

// Reads one command, encoded against base, into cmd (which may be the same
// object as base). Every field starts as the base's, including the seed and
// the predicted flag; the seed is then derived from the command number read.
// Reading past the end of the data sets the reader's overflow flag, which the
// caller tests: from there on every bit and value reads as 0, so the remaining
// fields take their base values (command number and tick count base + 1).
void ReadUserCmdDelta(CBitReader *buf, CUserCmd *cmd, const CUserCmd *base);

// Button bits of user commands, one per "+" command of the client's input.
#define IN_ATTACK (1 << 0)
#define IN_JUMP (1 << 1)
#define IN_DUCK (1 << 2)
#define IN_FORWARD (1 << 3)
#define IN_BACK (1 << 4)
#define IN_USE (1 << 5)
#define IN_LEFT (1 << 7)
#define IN_RIGHT (1 << 8)
#define IN_MOVELEFT (1 << 9)
#define IN_MOVERIGHT (1 << 10)
#define IN_ATTACK2 (1 << 11)
#define IN_RELOAD (1 << 13)
#define IN_ALT1 (1 << 14)
#define IN_ALT2 (1 << 15)
// Held while the scoreboard shows: it alone does not count as activity.
#define IN_SCORE (1 << 16)
#define IN_SPEED (1 << 17)
#define IN_WALK (1 << 18)
#define IN_ZOOM (1 << 19)
#define IN_AIM (1 << 23)
#define IN_LEAN_LEFT (1 << 24)
#define IN_LEAN_RIGHT (1 << 25)
#define IN_SPRINT (1 << 26)
#define IN_THERMOPTIC (1 << 27)
#define IN_VISION (1 << 28)
#define IN_TOSS (1 << 29)
#define IN_MELEE (1 << 30)
