// A damage modifier: a scale on the damage an entity deals or receives. The
// entity keeps pointers to the modifiers acting on it
// (CBaseEntity::m_DamageModifiers); the modifiers belong to their creators.
#pragma once

class DamageModifier
{
public:
	explicit DamageModifier(float scale = 1.0f, bool appliesToReceivedDamage = true)
		: m_flScale(scale), m_bAppliesToReceivedDamage(appliesToReceivedDamage)
	{
	}

	float Scale() const { return m_flScale; }
	// True: scales the damage the entity receives; false: the damage it deals.
	bool AppliesToReceivedDamage() const { return m_bAppliesToReceivedDamage; }

	float m_flScale;
	bool m_bAppliesToReceivedDamage;
};
