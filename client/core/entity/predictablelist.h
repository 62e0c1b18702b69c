// The list of predicted entities and of entities prediction created, kept as
// handles. Entities with an entity index come first, in ascending index
// order, followed by those without one (client-only, index -1); adding
// re-sorts the whole list.
#pragma once

#include "engine/basehandle.h"
#include "tier1/utlvector.h"

class C_BaseEntity;

class IPredictableList
{
public:
	// The entity at the index (through the entity list; null when the handle
	// is stale).
	virtual C_BaseEntity *GetPredictable(int index) const = 0;
	virtual int GetPredictableCount() const = 0;

protected:
	~IPredictableList() = default;
};

class CPredictableList final : public IPredictableList
{
public:
	C_BaseEntity *GetPredictable(int index) const override;
	int GetPredictableCount() const override { return m_Predictables.Count(); }

	// The index of the handle: the existing one when present, else appended
	// and the list re-sorted (answers its place after the sort).
	int AddToPredictableList(const CBaseHandle &handle);
	// Removes the handle (nothing when absent), closing the gap.
	void RemoveFromPredictablesList(const CBaseHandle &handle);

private:
	CUtlVector<CBaseHandle> m_Predictables;
};

CPredictableList *PredictableList();
