// The process command line, as tier0 keeps it.
#pragma once

#include "tier0/platform.h"

class ICommandLine
{
public:
	// Builds the command line from argv (argv[0] is kept as the program name).
	virtual void CreateCmdLine(int argc, const char *const *argv) = 0;
	// Builds it from one text, split at white space; double quotes group words.
	virtual void CreateCmdLine(const char *commandline) = 0;
	virtual const char *GetCmdLine() const = 0;

	// Finds a parameter by name (case-insensitive); returns the parameter text
	// or null, and in *value the following word when it is not itself a
	// parameter (starting with '-' or '+'), else null.
	virtual const char *CheckParm(const char *name, const char **value = nullptr) const = 0;
	virtual const char *ParmValue(const char *name, const char *defaultValue = nullptr) const = 0;
	virtual int ParmValue(const char *name, int defaultValue) const = 0;
	virtual float ParmValue(const char *name, float defaultValue) const = 0;

	virtual int ParmCount() const = 0;
	virtual int FindParm(const char *name) const = 0; // index, or 0 when absent
	virtual const char *GetParm(int index) const = 0;

	virtual void AppendParm(const char *name, const char *value) = 0;
	virtual void RemoveParm(const char *name) = 0;

protected:
	~ICommandLine() = default;
};

TIER0_API ICommandLine *CommandLine_Tier0();
