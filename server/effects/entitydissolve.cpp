#include "server/effects/entitydissolve.h"

#include "server/core/level/entityfactory.h"
#include "game_shared/gamestringpool.h"
#include "server/core/level/mapentities.h"

REGISTER_ENTITY_FACTORY(env_entity_dissolver, CEntityDissolve);

BEGIN_DATADESC(CEntityDissolve)
	DEFINE_FIELD(m_flStartTime, FIELD_TIME),
	DEFINE_FIELD(m_flFadeInLength, FIELD_FLOAT),
	DEFINE_FIELD(m_flFadeOutModelStart, FIELD_FLOAT),
	DEFINE_FIELD(m_flFadeOutModelLength, FIELD_FLOAT),
	DEFINE_FIELD(m_flFadeOutStart, FIELD_FLOAT),
	DEFINE_KEYFIELD(m_nDissolveType, FIELD_INTEGER, "dissolvetype"),
	DEFINE_FIELD(m_vDissolverOrigin, FIELD_VECTOR),
	DEFINE_KEYFIELD(m_nMagnitude, FIELD_INTEGER, "magnitude"),
END_DATADESC()

CEntityDissolve *CEntityDissolve::DissolveEntity(CBaseEntity *target, const char *material, float startTime,
	int dissolveType, bool *ragdollCreated)
{
	if (ragdollCreated)
		*ragdollCreated = false;
	if (!target)
		return nullptr;
	if (!material)
		material = "sprites/blueglow1.vmt";
	CEntityDissolve *dissolver = dynamic_cast<CEntityDissolve *>(CreateEntityByName("env_entity_dissolver"));
	if (!dissolver)
		return nullptr;
	dissolver->m_nDissolveType = dissolveType;
	dissolver->m_ModelName = MakePooledString(material);
	dissolver->RefreshTransmitState();
	dissolver->AttachToParent(target, -1);
	dissolver->AssignLocalOrigin(Vector(0.0f, 0.0f, 0.0f));
	dissolver->AssignLocalAngles(QAngle(0.0f, 0.0f, 0.0f));
	dissolver->m_flStartTime = startTime;
	dissolver->AddEngineFlags(EFL_FORCE_CHECK_TRANSMIT);
	dissolver->RefreshTransmitState();
	return dissolver;
}

void CEntityDissolve::StoreDissolverOrigin(const Vector &origin)
{
	if (m_vDissolverOrigin == origin)
		return;
	NoteNetworkVarChanged(&m_vDissolverOrigin);
	m_vDissolverOrigin = origin;
}

void CEntityDissolve::StoreMagnitude(int magnitude)
{
	if (m_nMagnitude == magnitude)
		return;
	NoteNetworkVarChanged(&m_nMagnitude);
	m_nMagnitude = magnitude;
}

CEntityDissolve *CEntityDissolve::DissolveLikeSource(CBaseEntity *target, CBaseEntity *source)
{
	if (!source)
		return nullptr;
	for (CBaseEntity *child = source->FirstMoveChild(); child; child = child->NextMovePeer())
	{
		if (CEntityDissolve *dissolver = dynamic_cast<CEntityDissolve *>(child))
			return DissolveEntity(target, dissolver->m_ModelName, dissolver->m_flStartTime, dissolver->m_nDissolveType);
	}
	return nullptr;
}

namespace
{
template <class T>
void StoreNetworked(CEntityDissolve *dissolver, T &field, T value)
{
	if (field == value)
		return;
	dissolver->NoteNetworkVarChanged(&field);
	field = value;
}
} // namespace

void CEntityDissolve::StoreDissolveType(int type)
{
	StoreNetworked(this, m_nDissolveType, static_cast<int32>(type));
}

void CEntityDissolve::StoreFadeInLength(float seconds)
{
	StoreNetworked(this, m_flFadeInLength, seconds);
}

void CEntityDissolve::StoreFadeOutModelStart(float seconds)
{
	StoreNetworked(this, m_flFadeOutModelStart, seconds);
}

void CEntityDissolve::StoreFadeOutModelLength(float seconds)
{
	StoreNetworked(this, m_flFadeOutModelLength, seconds);
}

void CEntityDissolve::StoreFadeOutStart(float seconds)
{
	StoreNetworked(this, m_flFadeOutStart, seconds);
}
