// The networked record embedded in particle-trail entities: lifetime and
// start and end size of the trail's particles. The entities receive it
// through a data-table property over "DT_EntityParticleTrailInfo".
#pragma once

#include "tier0/platform.h"

struct ReceivePropTable;

class EntityParticleTrailInfo_t
{
public:
	EntityParticleTrailInfo_t();
	virtual ~EntityParticleTrailInfo_t() = default;

	virtual const char *GetClassName() const { return "EntityParticleTrailInfo_t"; }
	// Told before a field takes a new value, and when the whole record
	// changed; neither does anything on the client.
	virtual void NetworkFieldChanged(void *field) {}
	virtual void NetworkRecordChanged() {}

	float GetLifetime() const { return m_flLifetime; }
	float GetStartSize() const { return m_flStartSize; }
	float GetEndSize() const { return m_flEndSize; }
	// A value that differs from the stored one is announced, then stored.
	void SetLifetime(float value) { Assign(m_flLifetime, value); }
	void SetStartSize(float value) { Assign(m_flStartSize, value); }
	void SetEndSize(float value) { Assign(m_flEndSize, value); }

	// "DT_EntityParticleTrailInfo": the three floats, received with
	// ReceiveProxy_FloatToFloat at their offsets in the record.
	static ReceivePropTable *ReceiveTable();

	int32 m_nReserved;       // 0
	float m_flLifetime;      // seconds, 4.0
	float m_flStartSize;     // 2.0
	float m_flEndSize;       // 3.0

private:
	void Assign(float &field, float value)
	{
		if (field != value)
		{
			NetworkFieldChanged(&field);
			field = value;
		}
	}
};
