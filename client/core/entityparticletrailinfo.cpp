/*
 * Sets the defaults of an entity's particle trail settings and describes their three float fields
 * to the receive code. The property table is built on the first request, and every later call
 * returns the same one.
 */
#include "client/core/entityparticletrailinfo.h"

#include "client/core/receivetable.h"

EntityParticleTrailInfo_t::EntityParticleTrailInfo_t()
	: m_nReserved(0), m_flLifetime(4.0f), m_flStartSize(2.0f), m_flEndSize(3.0f)
{
}

ReceivePropTable *EntityParticleTrailInfo_t::ReceiveTable()
{
	// Static storage keeps the returned table and its properties alive after the call.
	static ReceiveProp s_Props[4];
	static ReceivePropTable s_Table;
	static bool s_bBuilt = false;
	if (!s_bBuilt)
	{
		s_bBuilt = true;
		// Offsets within the record, taken from a record (it is not a
		// standard-layout class).
		const EntityParticleTrailInfo_t probe;
		const char *base = reinterpret_cast<const char *>(&probe);
		auto offsetOf = [base](const float &field) {
			return static_cast<int>(reinterpret_cast<const char *>(&field) - base);
		};
		MakeReceivePropInteger(s_Props[0], "should_never_see_this", 0, 4);
		MakeReceivePropFloat(s_Props[1], "m_flLifetime", offsetOf(probe.m_flLifetime), 4, 0, ReceiveProxy_FloatToFloat);
		MakeReceivePropFloat(s_Props[2], "m_flStartSize", offsetOf(probe.m_flStartSize), 4, 0,
			ReceiveProxy_FloatToFloat);
		MakeReceivePropFloat(s_Props[3], "m_flEndSize", offsetOf(probe.m_flEndSize), 4, 0, ReceiveProxy_FloatToFloat);
		// The table starts at the second slot, so the placeholder in slot 0 is not among its 3
		// properties.
		s_Table.Setup(&s_Props[1], 3, "DT_EntityParticleTrailInfo");
	}
	return &s_Table;
}
