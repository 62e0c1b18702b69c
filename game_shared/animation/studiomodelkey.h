#pragma once

#include "game_shared/animation/studiomodelheader.h"

// Identifies the model data an entity had when something was looked up in
// it by name: the model object, its header, its virtual model and the
// entity's model number. A lookup kept with a key answers again only while
// all four are the same.
struct StudioModelKey
{
	const void *m_pModel = nullptr;
	const void *m_pHeader = nullptr;
	const void *m_pVirtualModel = nullptr;
	int m_nModelNumber = -1;

	bool Matches(const StudioModelHeader *model, int modelNumber) const
	{
		return m_pModel == model && m_pHeader == model->Header() && m_pVirtualModel == model->GetVirtualModel() &&
			   m_nModelNumber == modelNumber;
	}
	void Assign(const StudioModelHeader *model, int modelNumber)
	{
		m_pModel = model;
		m_pHeader = model->Header();
		m_pVirtualModel = model->GetVirtualModel();
		m_nModelNumber = modelNumber;
	}
};
