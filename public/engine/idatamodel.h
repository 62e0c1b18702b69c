// The engine's data model of editable elements.
// No operation of it is called by the libraries yet.
#pragma once

#define DATAMODEL_INTERFACE_VERSION "VDataModelVersion001"

class IDataModel
{
protected:
	~IDataModel() = default;
};
