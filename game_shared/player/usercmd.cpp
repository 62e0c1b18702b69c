// Delta coding of user commands on the bit streams.
#include "game_shared/player/usercmd.h"

#include <cmath>

#include "tier1/bitbuf.h"
#include "tier1/checksum_md5.h"

namespace
{
constexpr int kPitchYawBits = 16;
constexpr int kRollBits = 8;
constexpr int kWeaponSelectBits = 11;
constexpr int kWeaponSubtypeBits = 6;

// The command number and tick count a receiver predicts: the base's plus 1,
// wrapping at the end of the 32-bit range.
inline int32 NextOf(int32 base)
{
	return static_cast<int32>(static_cast<uint32>(base) + 1u);
}

// Changed when not equal; a comparison with a NaN is never equal.
inline bool FloatChanged(float a, float b)
{
	return !(a == b);
}

// (angle / 360 * 2^n) truncated toward zero, modulo 2^n. The quotient is
// computed in double, where its truncation matches the real-number result for
// every float angle below 10^11 degrees; the remainder is taken before the
// integer conversion so that no angle is out of range for it. Angles that are
// not finite numbers give 0.
inline uint32 EncodeAngle(float angle, int bits)
{
	const double scale = std::ldexp(1.0, bits);
	const double scaled = static_cast<double>(angle) / 360.0 * scale;
	const double wrapped = std::fmod(scaled, scale); // exact, |wrapped| < 2^n, NaN for non-finite input
	if (!(std::fabs(wrapped) < scale))
		return 0;
	const uint32 mask = (1u << bits) - 1u;
	return static_cast<uint32>(static_cast<int32>(wrapped)) & mask;
}

// u * 360 / 2^n: exact in float for the widths used here.
inline float DecodeAngle(uint32 v, int bits)
{
	return static_cast<float>(v) * (360.0f / static_cast<float>(1u << bits));
}

// Signed 16 from its parts: the low 15 bits of the two's-complement value, then
// the sign bit.
inline void WriteSigned16(CBitWriter *buf, uint32 low15, bool negative)
{
	buf->WriteUBits(low15 & 0x7FFFu, 15);
	buf->WriteOneBit(negative ? 1 : 0);
}

inline void WriteSigned16(CBitWriter *buf, int32 value)
{
	WriteSigned16(buf, static_cast<uint32>(value), value < 0);
}

inline int32 ReadSigned16(CBitReader *buf)
{
	const int32 u = static_cast<int32>(buf->ReadUBits(15));
	const int s = buf->ReadOneBit();
	return s ? u - 32768 : u;
}

// A move value: the float truncated toward zero, sent as signed 16. Integers
// beyond 16 bits keep their low 15 bits and their sign; a value that is not a
// finite number is sent as 0.
inline void WriteMoveValue(CBitWriter *buf, float f)
{
	if (!std::isfinite(f))
	{
		WriteSigned16(buf, 0u, false);
		return;
	}
	const double t = std::trunc(static_cast<double>(f));
	// The remainder is exact and keeps the sign of t: |r| < 32768, congruent to
	// t modulo 2^15, so its two's-complement low bits are t's.
	const double r = std::fmod(t, 32768.0);
	WriteSigned16(buf, static_cast<uint32>(static_cast<int32>(r)), t < 0.0);
}

inline void WriteAngleField(CBitWriter *buf, float value, float base, int bits)
{
	if (FloatChanged(value, base))
	{
		buf->WriteOneBit(1);
		buf->WriteUBits(EncodeAngle(value, bits), bits);
	}
	else
	{
		buf->WriteOneBit(0);
	}
}

inline void WriteMoveField(CBitWriter *buf, float value, float base)
{
	if (FloatChanged(value, base))
	{
		buf->WriteOneBit(1);
		WriteMoveValue(buf, value);
	}
	else
	{
		buf->WriteOneBit(0);
	}
}

inline void WriteUnsignedField(CBitWriter *buf, bool changed, uint32 value, int bits)
{
	if (changed)
	{
		buf->WriteOneBit(1);
		buf->WriteUBits(value, bits);
	}
	else
	{
		buf->WriteOneBit(0);
	}
}

inline void WriteSigned16Field(CBitWriter *buf, int16 value, int16 base)
{
	if (value != base)
	{
		buf->WriteOneBit(1);
		WriteSigned16(buf, value);
	}
	else
	{
		buf->WriteOneBit(0);
	}
}
} // namespace

void WriteUserCmdDelta(CBitWriter *buf, const CUserCmd *cmd, const CUserCmd *base)
{
	WriteUnsignedField(buf, cmd->command_number != NextOf(base->command_number),
					   static_cast<uint32>(cmd->command_number), 32);
	WriteUnsignedField(buf, cmd->tick_count != NextOf(base->tick_count), static_cast<uint32>(cmd->tick_count), 32);

	WriteAngleField(buf, cmd->viewangles.x, base->viewangles.x, kPitchYawBits);
	WriteAngleField(buf, cmd->viewangles.y, base->viewangles.y, kPitchYawBits);
	WriteAngleField(buf, cmd->viewangles.z, base->viewangles.z, kRollBits);

	WriteMoveField(buf, cmd->forwardmove, base->forwardmove);
	WriteMoveField(buf, cmd->sidemove, base->sidemove);
	WriteMoveField(buf, cmd->upmove, base->upmove);

	WriteUnsignedField(buf, cmd->buttons != base->buttons, static_cast<uint32>(cmd->buttons), 32);
	WriteUnsignedField(buf, cmd->impulse != base->impulse, cmd->impulse, 8);

	// The subtype goes only behind a changed weapon selection.
	if (cmd->weaponselect != base->weaponselect)
	{
		buf->WriteOneBit(1);
		buf->WriteUBits(static_cast<uint32>(cmd->weaponselect), kWeaponSelectBits);
		WriteUnsignedField(buf, cmd->weaponsubtype != base->weaponsubtype, static_cast<uint32>(cmd->weaponsubtype),
						   kWeaponSubtypeBits);
	}
	else
	{
		buf->WriteOneBit(0);
	}

	WriteSigned16Field(buf, cmd->mousedx, base->mousedx);
	WriteSigned16Field(buf, cmd->mousedy, base->mousedy);
}

void ReadUserCmdDelta(CBitReader *buf, CUserCmd *cmd, const CUserCmd *base)
{
	// From here on cmd holds the base's values, so cmd may be base itself.
	*cmd = *base;

	cmd->command_number =
		buf->ReadOneBit() ? static_cast<int32>(buf->ReadUBits(32)) : NextOf(cmd->command_number);
	cmd->tick_count = buf->ReadOneBit() ? static_cast<int32>(buf->ReadUBits(32)) : NextOf(cmd->tick_count);

	if (buf->ReadOneBit())
		cmd->viewangles.x = DecodeAngle(buf->ReadUBits(kPitchYawBits), kPitchYawBits);
	if (buf->ReadOneBit())
		cmd->viewangles.y = DecodeAngle(buf->ReadUBits(kPitchYawBits), kPitchYawBits);
	if (buf->ReadOneBit())
		cmd->viewangles.z = DecodeAngle(buf->ReadUBits(kRollBits), kRollBits);

	if (buf->ReadOneBit())
		cmd->forwardmove = static_cast<float>(ReadSigned16(buf));
	if (buf->ReadOneBit())
		cmd->sidemove = static_cast<float>(ReadSigned16(buf));
	if (buf->ReadOneBit())
		cmd->upmove = static_cast<float>(ReadSigned16(buf));

	if (buf->ReadOneBit())
		cmd->buttons = static_cast<int32>(buf->ReadUBits(32));
	if (buf->ReadOneBit())
		cmd->impulse = static_cast<uint8>(buf->ReadUBits(8));

	if (buf->ReadOneBit())
	{
		cmd->weaponselect = static_cast<int32>(buf->ReadUBits(kWeaponSelectBits));
		if (buf->ReadOneBit())
			cmd->weaponsubtype = static_cast<int32>(buf->ReadUBits(kWeaponSubtypeBits));
	}

	// Client and server derive the same seed from the command number.
	cmd->random_seed = static_cast<int32>(MD5_SeedFromInt(static_cast<uint32>(cmd->command_number)) & 0x7FFFFFFFu);

	if (buf->ReadOneBit())
		cmd->mousedx = static_cast<int16>(ReadSigned16(buf));
	if (buf->ReadOneBit())
		cmd->mousedy = static_cast<int16>(ReadSigned16(buf));
}
