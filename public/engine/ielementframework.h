// The engine's element framework over the data model.
// No operation of it is called by the libraries yet.
#pragma once

#define ELEMENT_FRAMEWORK_INTERFACE_VERSION "VDmElementFrameworkVersion001"

class IElementFramework
{
protected:
	~IElementFramework() = default;
};
