/*
 * Registers the light entity and maps its keys to fields; a key left out keeps the class default.
 */
#include "server/mapents/particlelight.h"

#include "server/core/level/entityfactory.h"

REGISTER_ENTITY_FACTORY(env_particlelight, CParticleLight);

BEGIN_DATADESC(CParticleLight)
	DEFINE_KEYFIELD(m_flIntensity, FIELD_FLOAT, "Intensity"),
	DEFINE_KEYFIELD(m_vColor, FIELD_VECTOR, "Color"),
	DEFINE_KEYFIELD(m_PSName, FIELD_STRING, "PSName"),
	DEFINE_KEYFIELD(m_bDirectional, FIELD_BOOLEAN, "Directional"),
END_DATADESC()
