// IScorer: an entity that kills on someone's behalf (a placed device, a
// thrown object) names the entity whose score the kill counts toward.
#pragma once

class CBaseEntity;

class IScorer
{
public:
	// The entity the kill is credited to; none when nobody is.
	virtual CBaseEntity *GetScorer() = 0;

protected:
	~IScorer() = default;
};
