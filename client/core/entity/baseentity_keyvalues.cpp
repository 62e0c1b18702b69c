// C_BaseEntity: map keys of the entities that exist only on the client, and
// the render colour they set.
#include <cstring>

#include "client/core/entity/baseentity.h"
#include "game_shared/textparsing.h"
#include "tier1/color.h"
#include "tier1/strtools.h"

namespace
{
// The "angle" key's text, "%f %f %f" of three angles.
const int kAngleTextSize = 64;
// The formatting buffer of ApplyKeyFloat and ApplyKeyVector.
const int kNumberTextSize = 256;
// The longest key kept when a '#' cuts it.
const int kKeySize = 2048;

int KeyInt(const char *value)
{
	int result;
	UTIL_ParseInts(&result, 1, value);
	return result;
}

Vector KeyVector(const char *value)
{
	Vector result;
	UTIL_ParseVector(result, value);
	return result;
}
} // namespace

bool C_BaseEntity::ApplyKeyVector(const char *key, const Vector &value)
{
	char text[kNumberTextSize];
	V_FormatToBuffer(text, sizeof(text), "%f %f %f", static_cast<double>(value.x), static_cast<double>(value.y),
		static_cast<double>(value.z));
	return ApplyKeyValue(key, text);
}

bool C_BaseEntity::ApplyKeyFloat(const char *key, float value)
{
	char text[kNumberTextSize];
	V_FormatToBuffer(text, sizeof(text), "%f", static_cast<double>(value));
	return ApplyKeyValue(key, text);
}

bool C_BaseEntity::ApplyKeyValue(const char *key, const char *value)
{
	if (!key)
		return false;
	if (!value)
		value = "";
	// A key may carry a '#' and a suffix (one entity holding the same key
	// several times); it applies under the part before the '#'. The cut is
	// made in a copy: the caller's text may be read-only.
	char cutKey[kKeySize];
	if (strchr(key, '#'))
	{
		UTIL_CopyBeforeHash(key, cutKey, sizeof(cutKey));
		key = cutKey;
	}

	if (!V_CompareNoCase(key, "rendercolor") || !V_CompareNoCase(key, "rendercolor32"))
	{
		color32 colour;
		UTIL_ParseColor32(colour, value);
		SetRenderColour(colour.r, colour.g, colour.b);
		return true;
	}
	if (!V_CompareNoCase(key, "renderamt"))
	{
		SetRenderAlpha(static_cast<uint8>(KeyInt(value)));
		return true;
	}
	if (!V_CompareNoCase(key, "disableshadows"))
	{
		if (KeyInt(value) != 0)
			AddEffectFlags(EF_NOSHADOW);
		return true;
	}
	if (!V_CompareNoCase(key, "mins"))
	{
		m_Collision.SetCollisionBox(KeyVector(value), m_Collision.BoxMaxs());
		return true;
	}
	if (!V_CompareNoCase(key, "maxs"))
	{
		m_Collision.SetCollisionBox(m_Collision.BoxMins(), KeyVector(value));
		return true;
	}
	if (!V_CompareNoCase(key, "disablereceiveshadows"))
	{
		if (KeyInt(value) != 0)
			AddEffectFlags(EF_NORECEIVESHADOW);
		return true;
	}
	if (!V_CompareNoCase(key, "nodamageforces"))
	{
		if (KeyInt(value) != 0)
			m_iEFlags = static_cast<int>(static_cast<unsigned>(m_iEFlags) | EFL_NO_DAMAGE_FORCES);
		return true;
	}
	if (!V_CompareNoCase(key, "angle"))
	{
		// A yaw alone; -1 looks straight up and any other negative value
		// straight down.
		float yaw;
		UTIL_ParseFloats(&yaw, 1, value);
		char text[kAngleTextSize];
		if (yaw >= 0.0f)
		{
			V_FormatToBuffer(text, sizeof(text), "%f %f %f", static_cast<double>(m_angRotation.x),
				static_cast<double>(yaw), static_cast<double>(m_angRotation.z));
		}
		else if (yaw > -2.0f && yaw <= -1.0f)
		{
			// The yaw truncated to an integer is -1.
			V_CopyString(text, "-90 0 0", sizeof(text));
		}
		else
		{
			V_CopyString(text, "90 0 0", sizeof(text));
		}
		return ApplyKeyValue("angles", text);
	}
	if (!V_CompareNoCase(key, "angles"))
	{
		const Vector angles = KeyVector(value);
		SetAbsoluteAngles(QAngle(angles.x, angles.y, angles.z));
		return true;
	}
	if (!V_CompareNoCase(key, "origin"))
	{
		SetAbsoluteOrigin(KeyVector(value));
		return true;
	}
	return false;
}

void C_BaseEntity::SetRenderColour(uint8 r, uint8 g, uint8 b, uint8 a)
{
	const uint32 colour = static_cast<uint32>(r) | (static_cast<uint32>(g) << 8) | (static_cast<uint32>(b) << 16) |
						  (static_cast<uint32>(a) << 24);
	if (colour != m_clrRender)
		m_clrRender = colour;
}

void C_BaseEntity::SetRenderColour(uint8 r, uint8 g, uint8 b)
{
	SetRenderColour(r, g, b, static_cast<uint8>(m_clrRender >> 24));
}

void C_BaseEntity::SetRenderAlpha(uint8 a)
{
	SetRenderColour(static_cast<uint8>(m_clrRender), static_cast<uint8>(m_clrRender >> 8),
		static_cast<uint8>(m_clrRender >> 16), a);
}
