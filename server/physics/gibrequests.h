// Gibs thrown from a dying body: a number of pieces of one model at speeds
// between two bounds, removed after a lifetime, or the VIP's three pieces.
//
// The thrown "gib" entities come with the physics gibs. Until then every
// request is handed to the installed listener (the tests', a tool's), and
// without one it is reported at developer level 2; nothing is thrown.
#pragma once

class CBaseEntity;

// One gib request, as the dying body asked for it.
struct GibRequest
{
	CBaseEntity *m_pVictim;
	int m_iCount;
	float m_flMinSpeed;
	float m_flMaxSpeed;
	// The model path; the VIP's pieces name "models/zk/vip_gib01.mdl" to
	// "models/zk/vip_gib03.mdl" and have no speeds or lifetime of their own.
	const char *m_pModel;
	float m_flLifetime;
	bool m_bVIPGibs;
};

class IGibRequestListener
{
public:
	virtual void OnGibRequest(const GibRequest &request) = 0;

protected:
	~IGibRequestListener() = default;
};

// Installs the listener (none: requests are only reported); the previous one.
IGibRequestListener *SetGibRequestListener(IGibRequestListener *listener);

// Count pieces of the model from the victim, each at a speed between the
// bounds, removed after the lifetime in seconds. Nothing for no victim, no
// model or a count below 1.
void SpawnModelGibs(CBaseEntity *victim, int count, float minSpeed, float maxSpeed, const char *model,
	float lifetime);
// The VIP's three pieces from the victim, at random speeds.
void SpawnVIPGibs(CBaseEntity *victim);
