// A physics object's contacts as the test lists them, walked as the engine's
// contact snapshot: the other object, the contact point, the normal from the
// object to the other, and the normal force.
#pragma once

#include <vector>

#include "engine/ivphysics.h"

struct ListedContact
{
	IPhysicsObject *pOther;
	Vector point;
	Vector normal;
	float force;
};

class CListContactSnapshot final : public IPhysicsContactSnapshot
{
public:
	explicit CListContactSnapshot(const std::vector<ListedContact> &contacts) : m_Contacts(contacts) {}
	bool IsValid() const override { return m_nCurrent < m_Contacts.size(); }
	IPhysicsObject *GetOtherObject() const override { return m_Contacts[m_nCurrent].pOther; }
	void GetContactPoint(Vector &point) const override { point = m_Contacts[m_nCurrent].point; }
	void GetSurfaceNormal(Vector &normal) const override { normal = m_Contacts[m_nCurrent].normal; }
	float GetNormalForce() const override { return m_Contacts[m_nCurrent].force; }
	void NextContact() override { ++m_nCurrent; }

	// For objects that hand these out: CreateContactSnapshot makes one of
	// their list, DestroyContactSnapshot frees it.
	static IPhysicsContactSnapshot *Create(const std::vector<ListedContact> &contacts)
	{
		return new CListContactSnapshot(contacts);
	}
	static void Destroy(IPhysicsContactSnapshot *snapshot) { delete static_cast<CListContactSnapshot *>(snapshot); }

private:
	std::vector<ListedContact> m_Contacts;
	size_t m_nCurrent = 0;
};
